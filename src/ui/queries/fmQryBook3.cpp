/*
 * A modal picker that lists the bookings of one date, as read by CopySources, and returns the code
 * and hall of the chosen row. run fills the grid through Prepare and shows nothing when the list
 * is empty. Otherwise it blocks in exec(). cmdOK_Click and cmdExit_Click set m_chosen and hide the
 * window, which ends exec(). The grid has focus, so Enter and Esc reach it through the event
 * filter, and a double click on a data row acts like OK.
 */
#include "ui/queries/fmQryBook3.h"
#include "core/booking/BookingCopy.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/QmpError.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

fmQryBook3::fmQryBook3(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmQryBook3"));
    setWindowTitle(QStringLiteral("選擇要複製的記錄"));
    auto *v = new QVBoxLayout(this);
    // The heading shows today's date; the queried date goes in txtDate.
    auto *band = new QLabel(QStringLiteral("選擇要複製的記錄    ") + QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    band->setObjectName(QStringLiteral("lblHead"));
    band->setStyleSheet(QStringLiteral("background:#1f4e79;color:white;padding:4px;font-weight:bold"));
    v->addWidget(band);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查詢日期:")));
    txtDate = new QLineEdit(this);
    txtDate->setObjectName(QStringLiteral("txtDate"));
    txtDate->setReadOnly(true);
    txtDate->setFocusPolicy(Qt::NoFocus);
    txtDate->setMaximumWidth(130);
    top->addWidget(txtDate);
    top->addStretch();
    v->addLayout(top);
    fgList = new FlexGrid(this);
    fgList->setObjectName(QStringLiteral("fgList"));
    fgList->setSelectionMode(FlexGrid::SelectByRow);
    fgList->setEditable(false);
    fgList->setExtendLastCol(true);
    v->addWidget(fgList, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdOK = new QPushButton(QStringLiteral("確定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdExit = new QPushButton(QStringLiteral("&Z離開"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    for (QPushButton *b : {cmdOK, cmdExit}) {
        // With autoDefault off, neither button becomes the default, so Enter is left to the grid's
        // event filter.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    auto *status = new QLabel(QStringLiteral("Enter 或雙擊選擇, Esc 離開"));
    status->setObjectName(QStringLiteral("lblStatus"));
    v->addWidget(status);
    connect(cmdOK, &QPushButton::clicked, this, &fmQryBook3::cmdOK_Click);
    connect(cmdExit, &QPushButton::clicked, this, &fmQryBook3::cmdExit_Click);
    connect(fgList, &FlexGrid::doubleClicked, this, [this] {
        // Row 0 is the header, so a double click there is ignored.
        if (fgList->mouseRow() >= 1)
            cmdOK_Click();
    });
    fgList->view()->installEventFilter(this);
    resize(720, 420);
}

bool fmQryBook3::Prepare(const QDate &date, bool withCopies)
{
    // Clearing the previous choice first means a cancelled later run can't hand back an earlier
    // run's code.
    RsvCode.clear();
    TblName.clear();
    m_chosen = false;
    txtDate->setText(DBDateDisp(QVariant(date)));
    fgList->clear();
    fgList->setFormatString(QStringLiteral("< 桌 名|>桌數|聯絡人|宴客主題|桌金|訂席編號"));
    fgList->setRows(1);
    // The fifth column shows what the list holds there: the sales person.
    fgList->setTextMatrix(0, 4, QStringLiteral("訂席業務"));
    const auto rows = qmp::Guard(QStringLiteral("fmQryBook3_ShowForm"), Reporter::Msg,
                                 [&] { return qmp::CopySources(gvCnn, date, withCopies); });
    QVector<QStringList> cells;
    for (const qmp::CopySourceRow &r : rows)
        cells.push_back({r.tblName, r.rsvCount, r.contact, r.titlePrint, r.rsvName, r.rsvCode});
    fgList->appendRows(std::move(cells));
    fgList->setColHidden(5, true);
    fgList->autoSize(0, 4, 200);
    // Row 1 is preselected so Enter picks the first booking at once; with no rows the cursor stays
    // on the header, which cmdOK_Click refuses.
    fgList->setRow(rows.empty() ? 0 : 1);
    return !rows.empty();
}

bool fmQryBook3::run(const QDate &date, bool withCopies, QString &code, QString &hall)
{
    if (!Prepare(date, withCopies)) {
        // The window is not shown at all when the date has no bookings.
        Dialogs().msgShowMsg(QStringLiteral("當日無訂席記錄"), 10);
        return false;
    }
    fgList->view()->setFocus();
    exec();
    // code and hall change only when a row was chosen; on exit they keep their values.
    if (!m_chosen)
        return false;
    code = RsvCode;
    hall = TblName;
    return true;
}

// The two entries differ only in the withCopies flag passed to CopySources.
bool fmQryBook3::ShowForm(const QDate &date, QString &code, QString &hall) { return run(date, false, code, hall); }
bool fmQryBook3::ShowForm5(const QDate &date, QString &code, QString &hall) { return run(date, true, code, hall); }

void fmQryBook3::cmdOK_Click()
{
    const int row = fgList->row();
    // The header row and rows past the end are refused, and the window stays open.
    if (row < 1 || row >= fgList->rows())
        return;
    RsvCode = fgList->textMatrix(row, 5).trimmed();
    TblName = fgList->textMatrix(row, 0).trimmed();
    m_chosen = true;
    // hide() ends the exec() in run, which then reads m_chosen.
    hide();
}

void fmQryBook3::cmdExit_Click()
{
    m_chosen = false;
    hide();
}

bool fmQryBook3::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == fgList->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cmdOK_Click();
            // Returning true consumes the key, so the grid view doesn't handle it as well.
            return true;
        }
        if (key == Qt::Key_Escape) {
            cmdExit_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void fmQryBook3::keyPressEvent(QKeyEvent *event)
{
    // Escape outside the grid also goes through cmdExit_Click instead of the default reject, so
    // m_chosen is cleared the same way.
    if (event->key() == Qt::Key_Escape) {
        cmdExit_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}
