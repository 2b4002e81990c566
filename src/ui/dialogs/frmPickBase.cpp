#include "ui/dialogs/frmPickBase.h"
#include "core/data/DbConn.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Logs.h"
#include "ui/widgets/FormPosition.h"
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

frmPickBase::frmPickBase(QWidget *parent, const QString &name, const QString &title, Place place, int widthTwips,
                         int heightTwips)
    : QDialog(parent), m_place(place)
{
    setObjectName(name);
    setWindowTitle(title);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(6, 6, 6, 6);
    m_layout->setSpacing(4);
    fgCode = new FlexGrid(this);
    fgCode->setObjectName(QStringLiteral("fgCode"));
    fgCode->setSelectionMode(FlexGrid::SelectByRow);
    fgCode->setExtendLastCol(true);
    m_layout->addWidget(fgCode, 1);
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch(1);
    m_layout->addLayout(m_buttons);
    watchKeys(fgCode->view());
    resize(twipsX(widthTwips), twipsY(heightTwips));
}

int frmPickBase::twipsX(int t) const { return qRound(t * logicalDpiX() / 1440.0); }
int frmPickBase::twipsY(int t) const { return qRound(t * logicalDpiY() / 1440.0); }

QPushButton *frmPickBase::addButton(const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    // Enter belongs to the list: no button answers it.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setMinimumWidth(twipsX(1100));
    m_buttons->addWidget(b);
    return b;
}

void frmPickBase::watchKeys(QWidget *control)
{
    control->installEventFilter(this);
}

bool frmPickBase::LoadNoRedraw(FlexGrid *grid, DbConn &cnn, const QString &sql, const QVariantList &params)
{
    return qmp::Guard(QStringLiteral("FGLoad_NoRedraw\r\npvSQL:") + sql, Reporter::Msg, [&] {
        QSqlQuery q = cnn.query(sql, params);
        const int n = q.record().count();
        QVector<QStringList> rows;
        while (q.next()) {
            QStringList cells;
            cells.reserve(n);
            for (int i = 0; i < n; ++i)
                cells << qmp::CellText(q.value(i));
            rows.push_back(std::move(cells));
        }
        const bool was = grid->redraw();
        grid->setRedraw(false);
        grid->setCols(n);
        const bool any = !rows.isEmpty();
        grid->appendRows(std::move(rows));
        grid->setRedraw(was);
        return any;
    });
}

void frmPickBase::resetPick()
{
    m_picked = false;
    m_pickedRow = -1;
    m_code.clear();
    m_dscp.clear();
}

void frmPickBase::pickRow(int row)
{
    if (row < fgCode->fixedRows() || row >= fgCode->rows())
        return;
    m_code = fgCode->textMatrix(row, 0);
    m_dscp = fgCode->cols() > 1 ? fgCode->textMatrix(row, 1) : QString();
    m_pickedRow = row;
    m_picked = true;
    hide();
}

void frmPickBase::cancelPick()
{
    hide();
}

bool frmPickBase::clickOnDataRow() const
{
    const int fr = fgCode->fixedRows();
    return fgCode->mouseRow() >= fr && fgCode->row() >= fr && fgCode->row() < fgCode->rows();
}

void frmPickBase::rowUnderPointer()
{
    const int r = fgCode->mouseRow();
    if (r >= fgCode->fixedRows() && r < fgCode->rows())
        fgCode->setRow(r);
}

void frmPickBase::setHeadings(const std::optional<QString> &l1, const std::optional<QString> &l2)
{
    if (fgCode->fixedRows() == 0)
        return;
    if (l1 && fgCode->cols() > 0)
        fgCode->setTextMatrix(0, 0, *l1);
    if (l2 && fgCode->cols() > 1)
        fgCode->setTextMatrix(0, 1, *l2);
}

void frmPickBase::placeWindow()
{
    if (!m_anchor.isNull()) {
        // Dropped under the box; above it when the screen ends below, always on the screen.
        const QRect screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->availableGeometry();
        const QSize size = frameGeometry().size();
        int x = qBound(screen.left(), m_anchor.left(), qMax(screen.left(), screen.right() + 1 - size.width()));
        int y = m_anchor.bottom() + 1;
        if (y + size.height() > screen.bottom() + 1)
            y = qMax(screen.top(), m_anchor.top() - size.height());
        move(x, y);
        return;
    }
    if (m_place == Place::Center)
        SetFormCenter(this);
    else
        SetFormPosBR(this);
}

void frmPickBase::showModal()
{
    placeWindow();
    exec();
}

void frmPickBase::fillResult(PickResult &result) const
{
    result = PickResult();
    result.picked = m_picked;
    if (!m_picked)
        return;
    result.row = m_pickedRow >= 0 ? m_pickedRow - fgCode->fixedRows() : -1;
    result.code = m_code;
    result.dscp = m_dscp;
}

bool frmPickBase::eventFilter(QObject *watched, QEvent *event)
{
    // The window sees Escape before its controls do.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && watched->isWidgetType() && isAncestorOf(static_cast<QWidget *>(watched))) {
        cancelPick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmPickBase::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cancelPick();
        return;
    }
    // Enter reaching the window itself picks nothing (no default button).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmPickBase::showEvent(QShowEvent *event)
{
    // Placed again once the window has its frame, so that the frame ends at the corner.
    placeWindow();
    QDialog::showEvent(event);
}

void frmPickBase::closeEvent(QCloseEvent *event)
{
    // Closing from the title bar is leaving without a pick.
    event->ignore();
    cancelPick();
}

bool ShowPickInto(const PickRequest &request, QLineEdit *ptxt1, QLineEdit *ptxt2)
{
    PickResult res;
    const bool ok = Dialogs().pickList(request, res);
    if (res.picked) {
        if (ptxt1)
            ptxt1->setText(res.code);
        if (ptxt2)
            ptxt2->setText(res.dscp);
    }
    return ok;
}

QRect ScreenRectOf(const QWidget *box)
{
    return box ? QRect(box->mapToGlobal(QPoint(0, 0)), box->size()) : QRect();
}
