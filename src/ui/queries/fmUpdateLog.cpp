/*
 * Shows, read-only, the department notes and the change log of one booking in two grids stacked in
 * group boxes. Fill loads each grid through FGLoad with the query from DeptNotesOf or APLogOf. It
 * then reworks cells in place: note dates are computed from the booking date, log times are
 * rewritten, and helper columns are hidden. ShowForm fills first, then places the window and shows
 * it.
 */
#include "ui/queries/fmUpdateLog.h"
#include "core/booking_items/DeptNotes.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "core/queries/UpdateLog.h"
#include "ui/widgets/uiGridLoad.h"
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace qmp;

fmUpdateLog::fmUpdateLog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmUpdateLog"));
    setWindowTitle(QStringLiteral("修改記錄查詢"));
    auto *v = new QVBoxLayout(this);
    // Each grid sits in its own group box, added with stretch 1, so the two grids share the height
    // equally.
    auto grid = [&](const char *name, const QString &title) {
        auto *box = new QGroupBox(title);
        auto *l = new QVBoxLayout(box);
        auto *g = new FlexGrid;
        g->setObjectName(QString::fromLatin1(name));
        g->setEditable(false);
        l->addWidget(g);
        v->addWidget(box, 1);
        return g;
    };
    m_note = grid("fgDeptNote", QStringLiteral("部門備註"));
    m_log = grid("fgUpdateLog", QStringLiteral("修改記錄"));
    auto *close = new QPushButton(QStringLiteral("離開"));
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    v->addWidget(close, 0, Qt::AlignRight);
    resize(820, 560);
}

void fmUpdateLog::Fill(const QString &rsvCode)
{
    Guard(QStringLiteral("fmUpdateLog_ShowForm"), Reporter::Msg, [&] {
        const QDate bookDate = BookingDateOf(gvCnn, rsvCode);
        m_note->setRows(0);
        m_note->setFormatString(QStringLiteral("RNO|前置|日期|部門|部門名稱|事  項|備註|登錄者|建檔日期|修改日期"));
        const GridQuery notes = DeptNotesOf(rsvCode);
        FGLoad(m_note, notes.sql, nullptr, notes.params);
        // Column 2 of each note is replaced by due.of of its column 1 value, counted from the
        // booking date written as yyyy/MM/dd.
        const DueDates due(bookDate.toString(QStringLiteral("yyyy/MM/dd")));
        for (int r = 1; r < m_note->rows(); ++r)
            m_note->setTextMatrix(r, 2, due.of(m_note->textMatrix(r, 1)));
        for (int c : {0, 1, 2, 3, 6, 9})
            m_note->setColHidden(c, true);
        if (m_note->rows() > 1)
            m_note->setRow(1);
        m_log->setRows(0);
        m_log->setFormatString(QStringLiteral("使用者|狀態|修改內容|電腦名稱|修改時間"));
        const GridQuery log = APLogOf(gvExeName, rsvCode);
        FGLoad(m_log, log.sql, nullptr, log.params);
        // The time of a change in the site's date form and to the second, as the other windows show times.
        for (int r = m_log->fixedRows(); r < m_log->rows(); ++r) {
            const QString stamp = m_log->textMatrix(r, 4);
            // DateValue is tried first, then ISO form with the space between date and time turned
            // into "T"; a stamp that neither parses is left as it was read.
            QDateTime at = DateValue(stamp);
            if (!at.isValid())
                at = QDateTime::fromString(QString(stamp).replace(u' ', u'T'), Qt::ISODateWithMs);
            if (at.isValid())
                m_log->setTextMatrix(r, 4, DBDateDisp(QVariant(at)) + u' ' + at.time().toString(QStringLiteral("HH:mm:ss")));
        }
        m_log->setFixedAlignment(-1, FlexGrid::AlignCenterCenter);
        m_log->setColAlignment(-1, FlexGrid::AlignLeftCenter);
        for (FlexGrid *g : {m_note, m_log}) {
            // The loaders add one empty last column.
            if (g->cols() > 0 && g->textMatrix(0, g->cols() - 1).isEmpty())
                g->setColHidden(g->cols() - 1, true);
            g->autoSize(-1, -1, 120);
        }
    });
}

void fmUpdateLog::ShowForm(const QString &rsvCode)
{
    Fill(rsvCode);
    if (const QScreen *s = screen()) {
        const QRect a = s->availableGeometry();
        // The window's right edge meets the right of the available screen area. Its bottom sits
        // 375/15 = 25 pixels above the bottom of that area.
        move(a.right() - frameGeometry().width() + 1, a.bottom() - frameGeometry().height() - 375 / 15);
    }
    if (execHook)
        execHook(this);
    else
        exec();
}
