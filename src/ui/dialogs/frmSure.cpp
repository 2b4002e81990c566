/*
 * Shows a yes/no question as a modal dialog, optionally with a transposed record set under it.
 * Prepare loads a SureRequest into the label, the grid, the button captions and the window size.
 * ShowMsg then runs exec until a button hides the window, and m_answer carries the result out.
 * m_okOnly, set by Prepare, decides whether Cancel is shown, where the buttons sit, and what
 * Escape and the close box answer.
 */
#include "ui/dialogs/frmSure.h"
#include "core/data/DbConn.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Logs.h"
#include "ui/widgets/FormPosition.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Converts twips to pixels at the widget's logical DPI (1440 twips per inch): at 96 dpi, 1200
// twips become 80 px and 7200 become 480 px.
int twips(const QWidget *w, int t) { return qRound(t * w->logicalDpiX() / 1440.0); }
int twipsY(const QWidget *w, int t) { return qRound(t * w->logicalDpiY() / 1440.0); }
}

frmSure::frmSure(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSure"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->setSpacing(4);

    msgArea = new QFrame(this);
    msgArea->setObjectName(QStringLiteral("fraMsg"));
    msgArea->setFrameShape(QFrame::StyledPanel);
    msgArea->setFrameShadow(QFrame::Sunken);
    auto *msgLayout = new QVBoxLayout(msgArea);
    elaMsg = new QLabel(msgArea);
    elaMsg->setObjectName(QStringLiteral("elaMsg"));
    elaMsg->setWordWrap(true);
    elaMsg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    elaMsg->setTextFormat(Qt::PlainText);
    QFont big = elaMsg->font();
    big.setPointSize(12);
    elaMsg->setFont(big);
    msgLayout->addWidget(elaMsg);
    layout->addWidget(msgArea, 1);

    elaList = new QFrame(this);
    elaList->setObjectName(QStringLiteral("elaList"));
    auto *listLayout = new QVBoxLayout(elaList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    fgList = new FlexGrid(elaList);
    fgList->setObjectName(QStringLiteral("fgList"));
    fgList->setFixedRows(0);
    fgList->setSelectionMode(FlexGrid::SelectFree);
    listLayout->addWidget(fgList);
    elaList->hide();
    layout->addWidget(elaList, 2);

    elaSure = new QWidget(this);
    elaSure->setObjectName(QStringLiteral("elaSure"));
    elaSure->setFixedHeight(twipsY(this, 700));
    cmdOK = new QPushButton(QStringLiteral("確定"), elaSure);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消"), elaSure);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(elaSure);
    // elaSure has no layout, so the filter lets PlaceButtons run again on each resize of the
    // panel.
    elaSure->installEventFilter(this);

    connect(cmdOK, &QPushButton::clicked, this, &frmSure::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSure::cmdCancel_Click);
}

void frmSure::PickRST(const DlgRecordSet &rst)
{
    qmp::Guard(QStringLiteral("frmSure_PickRST"), Reporter::Msg, [&] {
        // Transposed: one row per field, the field name in the fixed first column, one column per record.
        fgList->setRedraw(false);
        // Fixed columns are cleared before the counts change and set back to one afterwards. With
        // 3 fields and 2 records the grid gets 3 rows and 3 columns.
        fgList->setFixedCols(0);
        fgList->setCols(1 + int(rst.records.size()));
        fgList->setRows(int(rst.fields.size()));
        fgList->setFixedCols(1);
        for (int f = 0; f < rst.fields.size(); ++f) {
            fgList->setTextMatrix(f, 0, rst.fields[f]);
            for (int r = 0; r < rst.records.size(); ++r) {
                const QVariantList &rec = rst.records[r];
                // A record shorter than the field list leaves its missing cells empty.
                fgList->setTextMatrix(f, r + 1, f < rec.size() ? qmp::CellText(rec[f]) : QString());
            }
        }
        fgList->setColAlignment(-1, FlexGrid::AlignLeftCenter);
        fgList->setRedraw(true);
        fgList->autoSize();
        return true;
    });
}

void frmSure::Prepare(const SureRequest &r)
{
    // Pending non-input events are handled before the window is reloaded; user input stays queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    elaMsg->setText(r.msg);
    // The grid is emptied first, so a request without a record set shows no list left over from an
    // earlier question.
    fgList->setFixedCols(0);
    fgList->setRows(0);
    fgList->setCols(0);
    if (r.rst)
        PickRST(*r.rst);
    // The list shows only with at least one field row and one record column beside the name
    // column. A blank or whitespace-only message hides its panel.
    elaList->setVisible(fgList->rows() > 0 && fgList->cols() > 1);
    msgArea->setVisible(!r.msg.trimmed().isEmpty());

    cmdOK->setText(r.okTitle.isEmpty() ? QStringLiteral("確定") : r.okTitle);
    cmdCancel->setText(r.cancelTitle.isEmpty() ? QStringLiteral("取消") : r.cancelTitle);
    setWindowTitle(r.title);
    for (QPushButton *b : {cmdOK, cmdCancel})
        b->setFixedSize(qMax(twips(this, 1200), b->sizeHint().width()), qMax(twipsY(this, 450), b->sizeHint().height()));
    m_okOnly = r.okOnly();
    cmdCancel->setVisible(!m_okOnly);

    // The short height applies only when it is asked for and no list rows were loaded.
    const int height = r.shortSize && fgList->rows() == 0 ? kShortHeight : kFullHeight;
    setFixedSize(twips(this, kWidth), twipsY(this, height));
    // The layout is activated before PlaceButtons so that elaSure already has its final width.
    if (layout())
        layout()->activate();
    PlaceButtons();
    SetFormCenter(this);
    // Every question starts as not confirmed.
    m_answer = false;
}

void frmSure::PlaceButtons()
{
    const int panel = elaSure->width();
    const int top = qMax(0, (elaSure->height() - cmdOK->height()) / 2);
    if (m_okOnly) {
        cmdOK->move((panel - cmdOK->width()) / 2, top);
        return;
    }
    // The panel is split into three equal gaps: left edge, between the buttons, right edge. A 480
    // px panel with two 80 px buttons gives 106, so OK sits at 106 and Cancel at 292.
    const int left = qMax(0, (panel - cmdOK->width() - cmdCancel->width()) / 3);
    cmdOK->move(left, top);
    cmdCancel->move(2 * left + cmdOK->width(), top);
}

bool frmSure::ShowMsg(const SureRequest &request)
{
    return qmp::Guard(QStringLiteral("frmSure_ShowMsg"), Reporter::Msg, [&] {
        Prepare(request);
        exec();
        return m_answer;
    });
}

bool frmSure::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == elaSure && event->type() == QEvent::Resize)
        PlaceButtons();
    return QDialog::eventFilter(watched, event);
}

void frmSure::keyPressEvent(QKeyEvent *event)
{
    // Escape answers with the cancel button, or with OK when that is the only one.
    if (event->key() == Qt::Key_Escape) {
        m_okOnly ? cmdOK_Click() : cmdCancel_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmSure::closeEvent(QCloseEvent *event)
{
    // Closing from the title bar counts as OK only when OK is the sole button; otherwise it counts
    // as cancel.
    m_answer = m_okOnly;
    QDialog::closeEvent(event);
}

void frmSure::cmdOK_Click()
{
    m_answer = true;
    // Hiding the modal dialog ends exec, so ShowMsg returns with the answer just set.
    hide();
}

void frmSure::cmdCancel_Click()
{
    m_answer = false;
    hide();
}
