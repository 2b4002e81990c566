/*
 * Implements the day page's copy and move commands. Each button handler runs its work inside
 * Guard, under its own name with Reporter::Msg. The handler reads its choice from the day grid or
 * the processing date and asks the user through the pickers and dialogs. It then checks the target
 * span with uiCalendarPages::CheckDup, plus CheckTblTime when a hall is the target, and hands the
 * storing to the BookingCopy functions. Afterwards it refills the day grid from textProcDate.
 * Refusals from the store are shown by ShowRefusal, and both copy commands hold an InputLock for
 * their whole run.
 */
#include "ui/booking/uiDayCommands.h"
#include "core/booking/BookingCheck.h"
#include "core/booking/BookingCopy.h"
#include "core/booking/BookingSave.h"
#include "core/booking/BookingStore.h"
#include "core/data/DbConn.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/QmpError.h"
#include "ui/booking/fmQMP460.h"
#include "ui/queries/fmQryBook3.h"
#include "ui/queries/fmTblDisp.h"
#include "ui/booking/uiCalendarPages.h"
#include <QAbstractButton>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTabWidget>
#include <memory>

using namespace qmp;

namespace {

// Keeps the window from taking input while a copy runs (the dialogs it opens stay usable);
// the window takes input again however the command ends.
class InputLock
{
public:
    // The lock disables the central widget rather than the window; with no central widget it does
    // nothing, and the destructor enables it again on every exit from the enclosing scope, an
    // exception included.
    explicit InputLock(fmQMP460 *w) : m_w(w->centralWidget()) { if (m_w) m_w->setEnabled(false); }
    ~InputLock() { if (m_w) m_w->setEnabled(true); }
    // Copying is deleted so that no second lock can enable the widget again while the first still
    // holds it.
    InputLock(const InputLock &) = delete;
    InputLock &operator=(const InputLock &) = delete;

private:
    QWidget *m_w;
};

// Notice and Question differ only in the pvReturn given to sureShowMsg; Question returns the
// dialog's result, while Notice drops it.
void Notice(const QString &msg)
{
    SureRequest s;
    s.title = QStringLiteral("訊息視窗");
    s.msg = msg;
    s.pvReturn = QStringLiteral("N");
    Dialogs().sureShowMsg(s);
}

bool Question(const QString &msg)
{
    SureRequest s;
    s.title = QStringLiteral("訊息視窗");
    s.msg = msg;
    s.pvReturn = QStringLiteral("Y");
    return Dialogs().sureShowMsg(s);
}

// Used for bookings that are not found and for failed stores.
void TimedMessage(const QString &msg) { Dialogs().msgShowMsg(msg, 10); }

// The BookDate column goes through ToDateTime and its time part is dropped.
QDate RecordDate(const QSqlRecord &r) { return ToDateTime(r.value(QStringLiteral("BookDate"))).date(); }
// Trimmed cell text of the named column, e.g. "TimeB" gives the booking's start slot without
// padding.
QString RecordText(const QSqlRecord &r, const char *col) { return CellText(r.value(QString::fromLatin1(col))).trimmed(); }

// A date picked on the calendar window, opening at start (today when invalid); caption says
// which date is asked for. Invalid when left.
QDate PickDay(const QDate &start = QDate(), const QString &caption = QString())
{
    // The start date goes to the picker in display form, and the picked text is turned back into
    // save form and parsed as yyyy/MM/dd. A text that fails that parse gives an invalid date, the
    // same as leaving the picker.
    QString picked;
    if (!Dialogs().pickDate(DBDateDisp(QVariant(start.isValid() ? start : QDate::currentDate())), picked, caption))
        return QDate();
    return QDate::fromString(DBDateSave(picked), QStringLiteral("yyyy/MM/dd"));
}

// A date in questions and notices: the site's display form, whatever the workstation's locale.
QString ShortDate(const QDate &d) { return DBDateDisp(QVariant(d)); }

// Every stored copy or move carries the signed-in user and the program id QMP460.
CopyContext Context()
{
    CopyContext c;
    c.userId = gvUserID;
    c.progId = QStringLiteral("QMP460");
    return c;
}

// Tells why a copy or move stored nothing, in the window the command uses for it.
void ShowRefusal(fmQMP460 *w, const CopyResult &r)
{
    // NotMain goes to the window's message line, like the not-main check in cmdCopyBook_Click.
    // Missing, NumberingFailed and Failed use the timed message, and any other outcome uses the
    // notice dialog.
    switch (r.outcome) {
    case CopyOutcome::NotMain:
        w->DispMsg(r.message);
        break;
    case CopyOutcome::Missing:
    case CopyOutcome::NumberingFailed:
    case CopyOutcome::Failed:
        TimedMessage(r.message);
        break;
    default:
        Notice(r.message);
        break;
    }
}

} // namespace

// Parented to the pages object, so the commands live exactly as long as the calendar pages do.
uiDayCommands::uiDayCommands(fmQMP460 *window, uiCalendarPages *pages) : QObject(pages), m_w(window), m_pages(pages)
{
    // Default source picker: the multi-day copy asks with withCopies and gets ShowForm5, the
    // single copy gets ShowForm; both fill code and hall.
    pickSource = [window](const QDate &date, bool withCopies, QString &code, QString &hall) {
        fmQryBook3 form(window);
        return withCopies ? form.ShowForm5(date, code, hall) : form.ShowForm(date, code, hall);
    };
    // Default hall picker: false when SelectTbl returns false, otherwise the chosen TblName.
    pickHall = [window](QString &hall) {
        fmTblDisp form(window);
        if (!form.SelectTbl(QStringLiteral("QMP")))
            return false;
        hall = form.TblName;
        return true;
    };
    const std::pair<const char *, void (uiDayCommands::*)()> buttons[] = {
        {"cmdCopyBook", &uiDayCommands::cmdCopyBook_Click},
        {"cmdCopyBook3", &uiDayCommands::cmdCopyBook3_Click},
        {"cmdChgDate", &uiDayCommands::cmdChgDate_Click},
        {"cmdChgTable", &uiDayCommands::cmdChgTable_Click}};
    // A button that control<> does not find is skipped, and its command is simply never wired.
    for (const auto &[name, handler] : buttons)
        if (auto *b = window->control<QAbstractButton>(QString::fromLatin1(name)))
            connect(b, &QAbstractButton::clicked, this, handler);
}

QString uiDayCommands::selectedBooking() const
{
    // The position comes from fgList, while the booking code is read from the same cell of
    // fgList2. Row 0 is the heading. With 10 columns, only columns 2 to 8 count; any cell beyond
    // the mirror's own size gives an empty code.
    auto *list = m_w->control<FlexGrid>(QStringLiteral("fgList"));
    auto *mirror = m_w->control<FlexGrid>(QStringLiteral("fgList2"));
    const int row = list->row(), col = list->col();
    // Slot columns: from column 2 to the second last (the last is the hidden parent row).
    if (row < 1 || row >= list->rows() || col < 2 || col > list->cols() - 2 || row >= mirror->rows() || col >= mirror->cols())
        return QString();
    return mirror->textMatrix(row, col).trimmed();
}

void uiDayCommands::redraw()
{
    // The date is taken as the text now in textProcDate, and DispTblBook's result is ignored.
    m_pages->DispTblBook(m_w->control<QLineEdit>(QStringLiteral("textProcDate"))->text());
}

void uiDayCommands::cmdCopyBook_Click()
{
    // The lock covers the whole command, pickers and question dialogs included.
    InputLock lock(m_w);
    Guard(QStringLiteral("fmQMP460_cmdCopyBook_Click"), Reporter::Msg, [&] {
        const QDate day = m_pages->procDate();
        auto *list = m_w->control<FlexGrid>(QStringLiteral("fgList"));
        // The target hall is column 0 of the current fgList row; the heading row and a row with an
        // empty hall end the command silently.
        const int row = list->row();
        if (!day.isValid() || row < 1 || row >= list->rows())
            return;
        const QString hall = list->textMatrix(row, 0).trimmed();
        if (hall.isEmpty())
            return;
        QString code, sourceHall;
        if (!pickSource || !pickSource(day, false, code, sourceHall))
            return;
        // The not-main check comes before LoadBooking, so a refused code is never read.
        if (!IsMainBooking(code)) {
            m_w->DispMsg(QString::fromUtf8(kNotMainMsg));
            return;
        }
        const auto src = LoadBooking(gvCnn, code);
        if (!src) {
            TimedMessage(MissingBookingMessage(code));
            return;
        }
        // The clash checks below use the stored source's date and times, not the processing date
        // the picker was opened with.
        const QString timeB = RecordText(*src, "TimeB"), timeE = RecordText(*src, "TimeE");
        const QDate date = RecordDate(*src);
        // The source's own hall first: its own booking would otherwise be named as the clash.
        sourceHall = RecordText(*src, "TblName");
        if (hall == sourceHall) {
            Notice(QStringLiteral("無法複製至同廳房,請檢查") + sourceHall);
            return;
        }
        // A copy leaves nothing out: the source stays where it is and holds its hall against the
        // copy, so a copy into a hall of its own family is refused like any other clash.
        if (!m_pages->CheckDup(date, hall, timeB, timeE, 0) || !CheckTblTime(gvCnn, Dialogs(), date, hall, timeB, timeE, 0, true))
            return;
        if (Dialogs().messageBox(DialogService::Icon::Question, AppTitle(),
                                 QStringLiteral("要將訂席資料複製到以下的廳別中嗎?\n要複製的廳別:") + sourceHall
                                     + QStringLiteral("\n複製到:") + hall,
                                 DialogService::Buttons::YesNo)
            != DialogService::Yes)
            return;
        const CopyResult r = CopyBookingToHall(gvCnn, code, hall, Context());
        if (!r.ok()) {
            ShowRefusal(m_w, r);
            redraw();
            return;
        }
        // On success the window goes to browse mode and the day page is shown with the new code in
        // the message line; a refusal only redraws.
        m_w->SetBrowseMode();
        redraw();
        m_w->pages()->setCurrentIndex(fmQMP460::PageDay);
        m_w->DispMsg(QStringLiteral("複製完成,訂席編號:") + r.code);
    });
}

// The processing date only opens the source picker; the range is picked afterwards, and the
// last-day picker opens at the first day chosen.
void uiDayCommands::cmdCopyBook3_Click()
{
    InputLock lock(m_w);
    Guard(QStringLiteral("fmQMP460_cmdCopyBook3_Click"), Reporter::Msg, [&] {
        const QDate day = m_pages->procDate();
        if (!day.isValid())
            return;
        QString code, hall;
        if (!pickSource || !pickSource(day, true, code, hall))
            return;
        const auto src = LoadBooking(gvCnn, code);
        if (!src) {
            TimedMessage(MissingBookingMessage(code));
            return;
        }
        const QDate first = PickDay(day, QStringLiteral("複製起日"));
        if (!first.isValid())
            return;
        const QDate last = PickDay(first, QStringLiteral("複製迄日"));
        if (!last.isValid())
            return;
        // CopyRangeRefusal decides whether the range can be copied; a non-empty text is shown and
        // nothing is checked.
        if (const QString refusal = CopyRangeRefusal(first, last); !refusal.isEmpty()) {
            Notice(refusal);
            return;
        }
        // The source's RNo is passed to CheckDup, so a range covering the source's own day does
        // not clash with the source itself.
        const qint64 rno = src->value(QStringLiteral("RNo")).toLongLong();
        const QString timeB = RecordText(*src, "TimeB"), timeE = RecordText(*src, "TimeE");
        hall = RecordText(*src, "TblName");
        if (!Question(QStringLiteral("要將訂席資料複製到以下的日期中嗎?\n") + ShortDate(first) + QStringLiteral("-") + ShortDate(last)
                      + QStringLiteral("\n時段") + timeB + QStringLiteral("-") + timeE + QStringLiteral("\n廳別") + hall))
            return;
        // Days are counted inclusively: the 1st to the 3rd gives 3. The bar runs to 2*total:
        // checks use 0..total-1 and copies use total+done. With the default progressFrom of 31, a
        // 31-day range shows no bar and a 32-day range does.
        const int total = int(first.daysTo(last)) + 1;
        std::unique_ptr<QProgressDialog> progress;
        if (total > progressFrom) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("檢查各日期的時段..."), QStringLiteral("取消"), 0, 2 * total, m_w);
            progress->setObjectName(QStringLiteral("dlgCopyProgress"));
            progress->setWindowTitle(QStringLiteral("複製多日"));
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
        }
        // Every day checked before anything is written; the first clash stops the command.
        for (int i = 0; i < total; ++i) {
            // A cancel during the checks returns before anything is written.
            if (progress) {
                progress->setValue(i);
                if (progress->wasCanceled())
                    return;
            }
            if (!m_pages->CheckDup(first.addDays(i), hall, timeB, timeE, rno))
                return;
        }
        if (progress)
            progress->setLabelText(QStringLiteral("複製中..."));
        // The callback returns false once the bar is cancelled; without a bar it always lets the
        // copy go on. What a stop leaves stored is up to CopyBookingToDays.
        const CopyResult r = CopyBookingToDays(gvCnn, code, first, last, Context(), [&](int done, int) {
            if (!progress)
                return true;
            progress->setValue(total + done);
            return !progress->wasCanceled();
        });
        // The bar is closed before any refusal or result is shown.
        progress.reset();
        if (!r.ok()) {
            ShowRefusal(m_w, r);
            return;
        }
        m_w->SetBrowseMode();
        redraw();
        QString done = QStringLiteral("複製訂席資料完成");
        if (!r.codes.isEmpty())
            done += QStringLiteral("\n訂席編號:") + r.codes.join(QStringLiteral("、"));
        if (!r.skipped.isEmpty()) {
            done += QStringLiteral("\n以下日期的時段已被其他訂席佔用,未複製:");
            // Each skipped day is listed with the booking that holds its slot; skippedBy.value
            // gives an empty text when that list is shorter.
            for (int i = 0; i < r.skipped.size(); ++i)
                done += QStringLiteral("\n") + ShortDate(r.skipped[i]) + QStringLiteral(" (")
                        + r.skippedBy.value(i) + QStringLiteral(")");
        }
        Notice(done);
    });
}

void uiDayCommands::cmdChgDate_Click()
{
    // No InputLock here. A selected code whose booking cannot be loaded ends the command without a
    // message, unlike the change of hall.
    Guard(QStringLiteral("fmQMP460_cmdChgDate_Click"), Reporter::Msg, [&] {
        const QString code = selectedBooking();
        if (code.isEmpty())
            return;
        const auto row = LoadBooking(gvCnn, code);
        if (!row)
            return;
        // The first argument false asks MoveRefusal about a change of date; custApp, the group and
        // RsvType decide the refusal.
        if (const QString refusal = MoveRefusal(false, m_w->params().custApp, gvGrpID, RecordText(*row, "RsvType"));
            !refusal.isEmpty()) {
            Notice(refusal);
            return;
        }
        const QDate oldDate = RecordDate(*row);
        const QDate newDate = PickDay(oldDate, QStringLiteral("換日"));
        if (!newDate.isValid())
            return;
        // Hall and span stay as stored, and only the date changes; the booking's own RNo is
        // skipped so its old place does not clash.
        if (!m_pages->CheckDup(newDate, RecordText(*row, "TblName"), RecordText(*row, "TimeB"), RecordText(*row, "TimeE"),
                               row->value(QStringLiteral("RNo")).toLongLong()))
            return;
        const CopyResult r = MoveBookingToDate(gvCnn, code, newDate, Context());
        if (!r.ok())
            ShowRefusal(m_w, r);
        // The grid is redrawn whether or not the move was stored, and the message line changes
        // only on success.
        redraw();
        if (r.ok())
            m_w->DispMsg(QStringLiteral("換日完成,訂席編號:") + code + QStringLiteral(" ") + ShortDate(oldDate) + QStringLiteral(" => ")
                         + ShortDate(newDate));
    });
}

void uiDayCommands::cmdChgTable_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdChgTable_Click"), Reporter::Msg, [&] {
        const QString code = selectedBooking();
        if (code.isEmpty())
            return;
        const auto row = LoadBooking(gvCnn, code);
        if (!row) {
            TimedMessage(MissingBookingMessage(code));
            return;
        }
        // True asks MoveRefusal about a change of hall.
        if (const QString refusal = MoveRefusal(true, m_w->params().custApp, gvGrpID, RecordText(*row, "RsvType"));
            !refusal.isEmpty()) {
            Notice(refusal);
            return;
        }
        QString hall;
        // A hall that trims to empty ends the command like a cancelled picker.
        if (!pickHall || !pickHall(hall) || hall.trimmed().isEmpty())
            return;
        const QDate date = RecordDate(*row);
        const qint64 rno = row->value(QStringLiteral("RNo")).toLongLong();
        const QString timeB = RecordText(*row, "TimeB"), timeE = RecordText(*row, "TimeE");
        // Date and span stay as stored. Both checks skip the booking's own RNo, so moving inside
        // its own family is judged without it.
        if (!m_pages->CheckDup(date, hall, timeB, timeE, rno) || !CheckTblTime(gvCnn, Dialogs(), date, hall, timeB, timeE, rno, true))
            return;
        const CopyResult r = MoveBookingToHall(gvCnn, code, hall, Context());
        if (!r.ok())
            ShowRefusal(m_w, r);
        redraw();
        // As the change of date is told: the redrawn grid alone left the date of the day there.
        if (r.ok())
            m_w->DispMsg(QStringLiteral("換廳完成,訂席編號:") + code + QStringLiteral(" ") + RecordText(*row, "TblName") + QStringLiteral(" => ")
                         + hall.trimmed());
    });
}
