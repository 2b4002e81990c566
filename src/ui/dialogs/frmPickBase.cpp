#include "ui/dialogs/frmPickBase.h"
#include "core/data/DbConn.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Logs.h"
#include "ui/widgets/FormPosition.h"
#include <QCloseEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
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

namespace {

// A list dropped under a box is left by a click elsewhere, as a drop-down is: the press closes
// the list (nothing picked) and, once the list's caller is done, goes on to what it hit. A
// click on "確認" beside an open list is a click on "確認". (A modal window would swallow it:
// the press never reaches a window the list blocks.)
class ClickElsewhere : public QObject
{
public:
    ClickElsewhere(QDialog *list, QEventLoop *loop) : m_list(list), m_loop(loop) { qApp->installEventFilter(this); }

    // The list is closed: the press it was closed by goes on (and its release, when that came
    // meanwhile), from the event loop, after the caller of the list has finished.
    void listClosed()
    {
        m_loop = nullptr;
        if (!m_pressed) {
            delete this;
            return;
        }
        QTimer::singleShot(0, this, [this] {
            qApp->removeEventFilter(this);
            if (QWidget *target = m_target.data(); target && target->isVisible()) {
                QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, m_pos, m_globalPos, m_button,
                                                                    m_button, m_modifiers));
                if (m_released)
                    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, m_pos, m_globalPos, m_button,
                                                                        Qt::NoButton, m_modifiers));
            }
            deleteLater();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_list && type == QEvent::Hide && m_loop) {
            m_loop->quit();
            return false;
        }
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && !m_pressed && m_loop
            && widget->window() != m_list) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // The second click of a double-click whose first click opened the list (a pick in
            // the list before, for instance 取消 in the status list opening the reasons) is no
            // click elsewhere: it goes nowhere, with its release.
            if (type == QEvent::MouseButtonDblClick || (mouse->flags() & Qt::MouseEventCreatedDoubleClick)) {
                m_tail = true;
                return true;
            }
            m_pressed = true;
            m_target = widget;
            m_pos = mouse->position();
            m_globalPos = mouse->globalPosition();
            m_button = mouse->button();
            m_modifiers = mouse->modifiers();
            m_list->hide();
            return true;
        }
        if (type == QEvent::MouseButtonRelease && m_tail && !m_pressed && widget->window() != m_list) {
            m_tail = false;
            return true;
        }
        // The release of that press, while the list closes: passed on with it.
        if (type == QEvent::MouseButtonRelease && m_pressed && !m_released && widget->window() != m_list) {
            m_released = true;
            return true;
        }
        return false;
    }

private:
    QDialog *m_list;
    QEventLoop *m_loop;
    bool m_pressed = false, m_released = false, m_tail = false;
    QPointer<QWidget> m_target;
    QPointF m_pos, m_globalPos;
    Qt::MouseButton m_button = Qt::NoButton;
    Qt::KeyboardModifiers m_modifiers;
};

} // namespace

void frmPickBase::showModal()
{
    placeWindow();
    if (m_anchor.isNull()) {
        exec();
        return;
    }
    // Dropped under a box: open until a pick, Escape, "取消" or a click elsewhere.
    setProperty("dropDown", true);
    QEventLoop loop;
    auto *elsewhere = new ClickElsewhere(this, &loop);
    show();
    raise();
    activateWindow();
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    elsewhere->listClosed();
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
