// One desk of "qmpbench chaos": the booking window opened offscreen as the worker's own user,
// driven only through its own commands (buttons by name, the day grid's cells, the pickers the
// window asks), a dialog service answering every question at random. Nothing here writes to the
// booking tables: the window does. What the worker reads is what a clerk sees, and, after each
// operation, which booking rows its own connection wrote (a trigger notes them inside the
// window's transaction, so a rolled-back save leaves no note) and the versions they got.
//   qmpbench chaos --worker --db CONN --index I --ops M --seed S --dates D1,D2,D3 --journal FILE
// Prints "count<TAB>op<TAB>outcome<TAB>n" lines at the end (outcome "committed" or the reason).
#include "qmpbench_chaos.h"
#include "qmpbench_support.h"
#include "core/app/BackupData.h"
#include "CommandRegistry.h"
#include "core/booking/BookingCopy.h"
#include "core/booking/BookingRecord.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/booking_items/DeptNotes.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/booking_items/MenuItems.h"
#include "core/data/PickRows.h"
#include "core/base/QmpError.h"
#include "core/booking_items/RentItems.h"
#include "ui/booking/fmQMP460.h"
#include "ui/booking/uiBookingPage.h"
#include "ui/booking/uiCalendarPages.h"
#include "ui/booking/uiDayCommands.h"
#include "ui/booking_items/uiDeptNoteTab.h"
#include "ui/booking/uiMenuPage.h"
#include "ui/booking_items/uiRentTab.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <map>
#include <memory>

namespace chaos {

namespace {

// Answers every question at random ("確定" and "取消" both), a notice with its only button;
// date picks and pick lists take the answers the worker queued (none left: the window is left).
class RandomDialogs : public DialogService
{
public:
    explicit RandomDialogs(quint32 seed) : m_rnd(seed) {}
    QList<QDate> dates;
    QList<int> rows;
    QString last;        // the last text shown or asked
    QStringList agreed;  // the questions of the operation answered "確定" / "是"
    bool saidNo = false; // the last question was answered "取消" / "否"

    int messageBox(Icon, const QString &, const QString &text, Buttons buttons, Button) override
    {
        last = text;
        if (buttons == Buttons::Ok)
            return Ok;
        const bool yes = answer();
        return buttons == Buttons::YesNo ? (yes ? Yes : No) : (yes ? Ok : Cancel);
    }
    bool sureShowMsg(const SureRequest &request) override
    {
        last = request.msg;
        return request.okOnly() || answer();
    }
    void msgShowMsg(const QString &msg, int) override { last = msg; }
    bool pickDate(const QString &, QString &datePicked, const QString &) override
    {
        if (dates.isEmpty())
            return false;
        datePicked = DBDateDisp(QVariant(dates.takeFirst()));
        return true;
    }
    bool showInput(QString &, const QString &) override { return false; }
    bool enterPWD(QString &, const QString &) override { return false; }
    bool pickList(const PickRequest &request, PickResult &result) override
    {
        result = PickResult();
        const QList<QStringList> offered = qmp::PickRows(gvCnn, request);
        if (rows.isEmpty() || offered.isEmpty())
            return request.form == PickRequest::Form::Code && !offered.isEmpty();
        const int row = rows.takeFirst() % int(offered.size());
        result.picked = true;
        result.row = row;
        result.code = offered[row].value(0);
        result.dscp = offered[row].value(1);
        return true;
    }
    bool pickColor(quint32 &) override { return false; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return QString(); }
    QString openFileName(const QString &, const QString &, const QString &) override { return QString(); }

private:
    bool answer()
    {
        // Now and then the clerk thinks before answering: other desks act meanwhile.
        if (m_rnd.bounded(100) < 20)
            QThread::msleep(m_rnd.bounded(150));
        const bool yes = m_rnd.bounded(100) < 80;
        saidNo = !yes;
        if (yes)
            agreed << last;
        return yes;
    }
    QRandomGenerator m_rnd;
};

// One row's writes within one operation, as the trigger noted them.
struct RowWrites
{
    QChar firstKind, lastKind;
    qint64 rno = 0;
    QString code, oldVersion, newVersion, bookDate, tblName, rsvType;
    double rsvCount = 0;
};

// The parent of a hall of the run (empty for one on top or alone).
QString parentOf(const QString &hall)
{
    for (const Hall &h : Halls())
        if (h.name == hall)
            return h.parent;
    return QString();
}

// The halls above and below a hall: one space with it.
QStringList familyOf(const QString &hall)
{
    QStringList family;
    for (const Hall &h : Halls()) {
        bool related = false;
        for (QString p = parentOf(hall); !p.isEmpty() && !related; p = parentOf(p))
            related = p == h.name;
        for (QString p = parentOf(h.name); !p.isEmpty() && !related; p = parentOf(p))
            related = p == hall;
        if (related)
            family << h.name;
    }
    return family;
}

// The n-th line down the ballroom (in turn): the ballroom, one of its sections and one of that
// section's partitions. Any two of them are one space, and two desks meet at one hall as often
// as at two.
QStringList rushBranch(int n)
{
    const QString top = Halls().front().name;
    QStringList partitions;
    for (const Hall &h : Halls())
        if (parentOf(h.parent) == top)
            partitions << h.name;
    const QString partition = partitions[n % int(partitions.size())];
    return {top, parentOf(partition), partition};
}

// A rush: the desks meet at a tick of the wall clock at least kRushLeadMs ahead (time to fill a
// booking in), pause kRushPauseMs to twice that between the checks and the save, and aim at a
// span of kRushSpanMin minutes.
constexpr qint64 kRushTickMs = 2000, kRushLeadMs = 1500;
constexpr int kRushPauseMs = 250, kRushSpanMin = 30;

const char *const kTimes[] = {"10:00", "11:00", "11:30", "12:00", "13:00", "14:00", "16:00", "17:00", "17:30", "18:00", "18:30", "19:00"};
const int kLengths[] = {90, 120, 180, 240};

class Worker
{
public:
    Worker(int index, quint32 seed, QList<QDate> dates, QFile *journal)
        : m_index(index), m_rnd(seed), m_dates(std::move(dates)), m_journal(journal)
    {
    }

    bool open(QString *error);
    void run(int ops);
    const std::map<QString, std::map<QString, int>> &counts() const { return m_counts; }

private:
    // ---- the window -------------------------------------------------------------------------
    QLineEdit *field(const char *name) const { return m_w->control<QLineEdit>(QString::fromLatin1(name)); }
    QString text(const char *name) const { return field(name)->text().trimmed(); }
    void type(const char *name, const QString &t) { field(name)->setText(t); }
    // A click on a button of the window; false when the button is not there or not enabled.
    bool click(const char *name)
    {
        auto *b = m_w->control<QAbstractButton>(QString::fromLatin1(name));
        if (!b || !b->isEnabled())
            return false;
        b->click();
        QCoreApplication::processEvents();
        return true;
    }
    FlexGrid *grid(const char *name) const { return m_w->control<FlexGrid>(QString::fromLatin1(name)); }
    void leaveEditing();
    void showDay(const QDate &d);
    int hallRow(const QString &hall) const;
    // A new booking from the hall's cell of the day grid (free: double-clicked; taken: the hall
    // picked, then the booking page); false (and counted) when the window did not begin one.
    bool newFromCell(const QDate &day, const QString &hall);
    // Fills in and saves the new booking on the booking page, and journals what was stored.
    void saveNew();
    // Opens the booking on the booking page as the day grid and the hold list do; false when it is not shown.
    bool openBooking(const QString &code);
    void fillNewBooking();
    void pause();

    // ---- the operations ---------------------------------------------------------------------
    void opNew();
    void opRush();
    void opChange(bool cancel);
    void opDelete();
    void opCopy();
    void opCopyDays();
    void opMove(bool hall);

    // ---- what happened ------------------------------------------------------------------------
    void begin(const QString &op);
    std::vector<RowWrites> writes();
    // Journals the rows the operation wrote (none: refused, with the reason the window gave).
    // primary: the booking the operation worked on; shownVersion: its version read with the shown
    // fields (change and cancel), intent: the values the user set on it.
    void finish(const QString &primary, const std::optional<QString> &shownVersion, const QJsonObject &intent,
                const QString &refusal = QString());
    QString reason(const QString &fallback) const;
    QDate randomDate() { return m_dates[int(m_rnd.bounded(int(m_dates.size())))]; }
    QString randomHall() { return Halls()[size_t(m_rnd.bounded(int(Halls().size())))].name; }
    // Half of the time a hall of the family of the hall (above or below it), else any hall.
    QString hallNear(const QString &hall);
    // The first span free in the ballroom and every hall below it on the day, as the bookings
    // stored now show it; none when the day is full.
    std::optional<std::pair<QString, QString>> freeFamilySpan(const QDate &day);
    // A booking of the run's dates and halls (empty when there is none), and its date.
    QString randomBooking(QDate *date = nullptr, bool occupyingOnly = false);
    bool startCopy(const QString &op, bool withCopies);

    int m_index;
    QRandomGenerator m_rnd;
    QList<QDate> m_dates;
    QFile *m_journal;
    std::unique_ptr<fmQMP460> m_w;
    RandomDialogs *m_dlg = nullptr;
    QString m_op;
    int m_seq = 0;
    qint64 m_seenMark = 0;
    int m_pid = 0;
    std::map<QString, std::map<QString, int>> m_counts;
    // What the pickers the window asks will answer.
    QString m_sourceCode, m_targetHall;
    bool m_rushing = false;   // in a rush: always a pause between the checks and the save
    bool m_checked = false;   // the operation's 確認 passed its checks: a refusal came from the save
};

bool Worker::open(QString *error)
{
    // The rows this connection writes, noted inside its own transactions.
    if (gvCnn.isPg()) {
        m_pid = gvCnn.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        m_seenMark = gvCnn.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM chaos_seen")).toLongLong();
    } else {
        gvCnn.exec(QStringLiteral("CREATE TEMP TABLE chaos_seen (id INTEGER PRIMARY KEY AUTOINCREMENT, pid INTEGER, kind TEXT, rno INTEGER, "
                                  "code TEXT, old_upd TEXT, new_upd TEXT, bookdate TEXT, tblname TEXT, rsvcount TEXT, rsvtype TEXT)"));
        const QString cols = QStringLiteral("INSERT INTO chaos_seen (pid, kind, rno, code, old_upd, new_upd, bookdate, tblname, rsvcount, rsvtype) ");
        gvCnn.exec(QStringLiteral("CREATE TEMP TRIGGER chaos_seen_i AFTER INSERT ON RSVBOOK BEGIN ") + cols
                   + QStringLiteral("VALUES (0, 'I', NEW.RNo, NEW.RsvCode, NULL, NEW.UpdDate, NEW.BookDate, NEW.TblName, NEW.RsvCount, NEW.RsvType); END"));
        gvCnn.exec(QStringLiteral("CREATE TEMP TRIGGER chaos_seen_u AFTER UPDATE ON RSVBOOK BEGIN ") + cols
                   + QStringLiteral("VALUES (0, 'U', NEW.RNo, NEW.RsvCode, OLD.UpdDate, NEW.UpdDate, NEW.BookDate, NEW.TblName, NEW.RsvCount, NEW.RsvType); END"));
        gvCnn.exec(QStringLiteral("CREATE TEMP TRIGGER chaos_seen_d AFTER DELETE ON RSVBOOK BEGIN ") + cols
                   + QStringLiteral("VALUES (0, 'D', OLD.RNo, OLD.RsvCode, OLD.UpdDate, NULL, NULL, NULL, NULL, NULL); END"));
    }
    auto dlg = std::make_unique<RandomDialogs>(quint32(m_rnd.generate()));
    m_dlg = dlg.get();
    SetDialogService(std::move(dlg));
    gvGrpID = QStringLiteral("SALES");
    gvAFlag = QStringLiteral("Y");
    gvUserID = QStringLiteral("chaos%1").arg(m_index);
    m_w = std::make_unique<fmQMP460>();
    m_w->resize(1280, 860);
    if (!m_w->InitForm()) {
        *error = QStringLiteral("the booking window did not start: ") + m_dlg->last;
        return false;
    }
    m_w->show();
    QCoreApplication::processEvents();
    // Another desk may act between the checks of "&Y確認" and its save.
    m_w->afterChecks = [this] {
        m_checked = true;
        if (m_rushing)
            QThread::msleep(kRushPauseMs + m_rnd.bounded(kRushPauseMs));
        else
            pause();
    };
    // The pickers of the copy and move commands answer what the operation chose.
    uiDayCommands *commands = m_w->calendarPages()->dayCommands();
    commands->pickSource = [this](const QDate &, bool, QString &code, QString &hall) {
        code = m_sourceCode;
        hall = QString();
        return !code.isEmpty();
    };
    commands->pickHall = [this](QString &hall) {
        hall = m_targetHall;
        return !hall.isEmpty();
    };
    // The equipment picker: the items in turn.
    m_w->bookingPage()->rent()->pickEquipment = [this](const std::vector<qmp::EqptPickItem> &items, QString &code, QString &name) {
        std::vector<qmp::EqptPickItem> ours;
        for (const qmp::EqptPickItem &i : items)
            if (i.code.startsWith(QStringLiteral("CH")))
                ours.push_back(i);
        if (ours.empty())
            return false;
        const qmp::EqptPickItem &pick = ours[size_t(m_rnd.bounded(int(ours.size())))];
        code = pick.code;
        name = pick.name;
        return true;
    };
    return true;
}

void Worker::leaveEditing()
{
    for (int i = 0; i < 3 && (m_w->mode() == qmp::FormMode::AddNew || m_w->mode() == qmp::FormMode::Update); ++i)
        click("cmdCancel");
}

void Worker::showDay(const QDate &d)
{
    leaveEditing();
    type("textProcDate", DBDateDisp(QVariant(d)));
    if (m_w->pages()->currentIndex() == fmQMP460::PageDay)
        m_w->calendarPages()->DispTblBook(field("textProcDate")->text());
    else
        m_w->pages()->setCurrentIndex(fmQMP460::PageDay);
}

int Worker::hallRow(const QString &hall) const
{
    const auto &halls = m_w->calendarPages()->halls();
    for (size_t i = 0; i < halls.size(); ++i)
        if (halls[i].name == hall)
            return int(i) + 1;
    return -1;
}

bool Worker::openBooking(const QString &code)
{
    leaveEditing();
    m_w->GetRecDetail(code, QString(), QString());
    QCoreApplication::processEvents();
    return m_w->mode() == qmp::FormMode::Browse && text("txtRsvCode") == code;
}

void Worker::pause()
{
    // Another desk may act between the display and the next command.
    if (m_rnd.bounded(100) < 40)
        QThread::msleep(20 + m_rnd.bounded(400));
}

QString Worker::randomBooking(QDate *date, bool occupyingOnly)
{
    QStringList marks;
    QVariantList params;
    for (const QDate &d : m_dates) {
        marks << QStringLiteral("?");
        params << d;
    }
    QString sql = QStringLiteral("SELECT RsvCode, BookDate, RsvType FROM RSVBOOK WHERE BookDate IN (") + marks.join(u',') + QStringLiteral(")");
    QSqlQuery q = gvCnn.query(sql, params);
    QStringList codes;
    QList<QDate> days;
    while (q.next()) {
        const QString status = q.value(2).toString().trimmed();
        if (occupyingOnly && !(status.startsWith(u'已') || status.startsWith(u'確') || status.startsWith(u'保')))
            continue;
        codes << q.value(0).toString().trimmed();
        days << qmp::ToDateTime(q.value(1)).date();
    }
    if (codes.isEmpty())
        return QString();
    const int i = int(m_rnd.bounded(int(codes.size())));
    if (date)
        *date = days[i];
    return codes[i];
}

QString Worker::hallNear(const QString &hall)
{
    const QStringList family = familyOf(hall);
    if (family.isEmpty() || m_rnd.bounded(2) == 0)
        return randomHall();
    return family[int(m_rnd.bounded(int(family.size())))];
}

void Worker::fillNewBooking()
{
    const int start = int(m_rnd.bounded(int(std::size(kTimes))));
    const QTime b = QTime::fromString(QString::fromLatin1(kTimes[start]), QStringLiteral("HH:mm"));
    const QTime e = b.addSecs(60 * kLengths[m_rnd.bounded(int(std::size(kLengths)))]);
    type("txtTimeB", b.toString(QStringLiteral("HH:mm")));
    type("txtTimeE", e.toString(QStringLiteral("HH:mm")));
    type("txtTimeCode", qmp::SlotTimeCode(b.toString(QStringLiteral("HH:mm")), m_w->params().custApp));
    type("txtRsvType", Statuses()[int(m_rnd.bounded(int(Statuses().size())))]);
    type("txtFuncType", QStringLiteral("尾牙"));
    type("txtRsvDate", QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    type("txtAmt", QStringLiteral("12000"));
    type("txtRsvCount", QString::number(5 + m_rnd.bounded(40)));
    type("txtRsvName", gvUserID);
    type("txtCorpName", QStringLiteral("混沌測試公司%1").arg(m_index));
    type("txtContact", QStringLiteral("王小明"));
    type("txtTitlePrint", QStringLiteral("壓力測試尾牙 %1-%2").arg(m_index).arg(m_seq));
    // Dishes as a set menu puts them into the list; equipment and notes through the tabs' commands.
    qmp::menu::DishList dishes;
    for (int i = 1; i <= kDishes; ++i)
        dishes << qmp::menu::MakeDishRow({QString::number(i), QStringLiteral("測試菜式%1").arg(i), QString(), QString(),
                                          QString::number(1 + i % 4), QStringLiteral("K1"), QStringLiteral("D%1").arg(i, 3, 10, QLatin1Char('0'))});
    uiMenuPage::SetRows(grid("fg1"), dishes);
    for (int i = 0; i < kRents; ++i)
        click("cmdAddItem");
    FlexGrid *notes = m_w->bookingPage()->notes()->grid();
    for (int i = 0; i < kNotes; ++i) {
        m_dlg->rows = {i};
        click("cmdAddDeptNote");
        notes->setTextMatrix(notes->rows() - 1, qmp::NoteDeptRmk, QStringLiteral("第%1項:請配合辦理").arg(i + 1));
    }
    m_dlg->rows.clear();
}

// ---- operations -----------------------------------------------------------------------------------

void Worker::opNew()
{
    begin(QStringLiteral("new"));
    if (!newFromCell(randomDate(), randomHall()))
        return;
    fillNewBooking();
    saveNew();
}

bool Worker::newFromCell(const QDate &day, const QString &hall)
{
    showDay(day);
    FlexGrid *g = grid("fgList");
    const int row = hallRow(hall);
    const int col = 2 + int(m_rnd.bounded(qMax(1, g->cols() - 3)));
    if (grid("fgList2")->textMatrix(row, col).trimmed().isEmpty()) {
        // A free cell: double-clicked.
        m_w->calendarPages()->fgList_DblClick(row, col);
    } else {
        // A taken cell: the hall's name picked, then the booking page's tab.
        g->setRow(row);
        g->setCol(0);
        emit g->clicked();
        m_w->pages()->setCurrentIndex(fmQMP460::PageBooking);
    }
    if (m_w->mode() != qmp::FormMode::AddNew) {
        finish(QString(), std::nullopt, {}, reason(QStringLiteral("no new booking from the cell")));
        return false;
    }
    return true;
}

void Worker::saveNew()
{
    QJsonObject intent{{QStringLiteral("BookDate"), DBDateSave(text("txtBookDate"))},
                       {QStringLiteral("TblName"), text("txtTblName")},
                       {QStringLiteral("RsvCount"), qmp::Val(text("txtRsvCount"))},
                       {QStringLiteral("RsvType"), text("txtRsvType")}};
    click("cmdExec");
    // A slot of the hall already held: the user agreed to store the new booking as waiting.
    for (const QString &q : m_dlg->agreed)
        if (q.startsWith(QStringLiteral("時段重覆")) && q.contains(QStringLiteral("要繼續存檔嗎?")))
            intent.insert(QStringLiteral("RsvType"), QStringLiteral("候補"));
    finish(text("txtRsvCode"), std::nullopt, intent);
}

// A rush: the desks that roll one meet at the same moment (the next tick of the wall clock far
// enough ahead to fill a booking in), on the same date and the same line down the ballroom (the
// ballroom, a section, a partition), each at a hall of it picked at random. At the tick
// each reads the first span free in the whole family that day (the same one for all), enters it,
// and presses "&Y確認"; every desk pauses between the checks and the save, so several pass the
// checks before the first save is stored and only the check inside the save can keep two of them
// out of one space at one time.
void Worker::opRush()
{
    begin(QStringLiteral("rush"));
    const qint64 tick = (QDateTime::currentMSecsSinceEpoch() + kRushLeadMs) / kRushTickMs + 1;
    const QDate day = m_dates[int(tick % m_dates.size())];
    const QStringList branch = rushBranch(int(tick / m_dates.size()));
    if (!newFromCell(day, branch[int(m_rnd.bounded(int(branch.size())))]))
        return;
    fillNewBooking();
    const qint64 wait = tick * kRushTickMs - QDateTime::currentMSecsSinceEpoch();
    if (wait > 0)
        QThread::msleep(quint64(wait));
    const auto span = freeFamilySpan(day);
    if (!span) {
        finish(QString(), std::nullopt, {}, QStringLiteral("no free span in the ballroom's family"));
        return;
    }
    type("txtTimeB", span->first);
    type("txtTimeE", span->second);
    type("txtTimeCode", qmp::SlotTimeCode(span->first, m_w->params().custApp));
    // Mostly 已訂, which no other booking of the hall may share; now and then 確認.
    type("txtRsvType", m_rnd.bounded(100) < 85 ? QStringLiteral("已訂") : QStringLiteral("確認"));
    m_rushing = true;
    saveNew();
    m_rushing = false;
}

std::optional<std::pair<QString, QString>> Worker::freeFamilySpan(const QDate &day)
{
    // What the day grid shows a clerk: the spans the occupying bookings of the family hold.
    QStringList marks;
    QVariantList params{day};
    for (const QString &h : QStringList{Halls().front().name} + familyOf(Halls().front().name)) {
        marks << QStringLiteral("?");
        params << h;
    }
    QSqlQuery q = gvCnn.query(QStringLiteral("SELECT TimeB, TimeE, RsvType FROM RSVBOOK WHERE BookDate = ? AND TblName IN (") + marks.join(u',')
                                  + QStringLiteral(")"),
                              params);
    QList<QPair<QString, QString>> held;
    while (q.next())
        if (qmp::HoldsHall(q.value(2).toString()))
            held << qMakePair(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
    // Spans of kRushSpanMin minutes on a ten-minute step; closed spans, compared as text as the
    // clash queries compare them.
    for (QTime b(0, 0); b.isValid() && b.addSecs(60 * kRushSpanMin) > b; b = b.addSecs(600)) {
        const QString tb = b.toString(QStringLiteral("HH:mm")), te = b.addSecs(60 * kRushSpanMin).toString(QStringLiteral("HH:mm"));
        bool free = true;
        for (const auto &[hb, he] : held)
            free = free && !(hb <= te && he >= tb);
        if (free)
            return std::pair{tb, te};
    }
    return std::nullopt;
}

void Worker::opChange(bool cancel)
{
    begin(cancel ? QStringLiteral("cancel") : QStringLiteral("change"));
    const QString code = randomBooking();
    if (code.isEmpty() || !openBooking(code)) {
        finish(QString(), std::nullopt, {}, code.isEmpty() ? QStringLiteral("no booking yet") : reason(QStringLiteral("not shown")));
        return;
    }
    // The version of what the fields show, read right after they were filled.
    const auto readShown = [&] {
        return std::tuple{VersionText(gvCnn.scalar(QStringLiteral("SELECT UpdDate FROM RSVBOOK WHERE RsvCode = ?"), {code})),
                          DBDateSave(text("txtBookDate")), text("txtTblName"), text("txtRsvType"), qmp::Val(text("txtRsvCount"))};
    };
    auto [shown, shownDate, shownHall, shownType, shownCount] = readShown();
    pause();
    m_dlg->last.clear();
    if (!click("cmdUpdate") || m_w->mode() != qmp::FormMode::Update) {
        finish(QString(), std::nullopt, {}, reason(QStringLiteral("修正 refused")));
        return;
    }
    // A window that read the booking again at 修正 (and said so, or shows other values) is edited
    // from what it shows now.
    if (!m_dlg->last.isEmpty() || shownDate != DBDateSave(text("txtBookDate")) || shownHall != text("txtTblName")
        || shownType != text("txtRsvType") || shownCount != qmp::Val(text("txtRsvCount")))
        std::tie(shown, shownDate, shownHall, shownType, shownCount) = readShown();
    QJsonObject intent{{QStringLiteral("TblName"), shownHall}};
    if (cancel) {
        if (!field("txtRsvType")->isEnabled()) {
            finish(QString(), std::nullopt, {}, QStringLiteral("status locked"));
            return;
        }
        type("txtRsvType", QStringLiteral("取消"));
        intent.insert(QStringLiteral("RsvType"), QStringLiteral("取消"));
        intent.insert(QStringLiteral("RsvCount"), shownCount);
        intent.insert(QStringLiteral("BookDate"), DBDateSave(m_w->params().cclDate));
    } else {
        type("txtRsvCount", QString::number(shownCount + 1));
        intent.insert(QStringLiteral("RsvType"), shownType);
        intent.insert(QStringLiteral("RsvCount"), shownCount + 1);
        // A cancelled booking is stored on the cancellation date, whatever day it showed.
        intent.insert(QStringLiteral("BookDate"),
                      shownType.startsWith(QStringLiteral("取消")) ? DBDateSave(m_w->params().cclDate) : shownDate);
    }
    click("cmdExec");
    finish(code, shown, intent);
}

void Worker::opDelete()
{
    begin(QStringLiteral("delete"));
    const QString code = randomBooking();
    if (code.isEmpty() || !openBooking(code)) {
        finish(QString(), std::nullopt, {}, code.isEmpty() ? QStringLiteral("no booking yet") : reason(QStringLiteral("not shown")));
        return;
    }
    pause();
    click("cmdDelete");
    finish(code, std::nullopt, {});
}

// A copy begins on the day page of a random date with the source the copy picker offers there
// (main bookings only for the single copy); false (and counted) when it offers none.
bool Worker::startCopy(const QString &op, bool withCopies)
{
    begin(op);
    const QDate day = randomDate();
    showDay(day);
    const std::vector<qmp::CopySourceRow> offered = qmp::CopySources(gvCnn, day, withCopies);
    if (offered.empty()) {
        finish(QString(), std::nullopt, {}, QStringLiteral("no booking to copy"));
        return false;
    }
    m_sourceCode = offered[size_t(m_rnd.bounded(int(offered.size())))].rsvCode;
    return true;
}

void Worker::opCopy()
{
    if (!startCopy(QStringLiteral("copy"), false))
        return;
    // The target hall's row selected, then the command; the source picker answers the booking.
    const QString sourceHall = gvCnn.scalar(QStringLiteral("SELECT TblName FROM RSVBOOK WHERE RsvCode = ?"), {m_sourceCode}).toString().trimmed();
    grid("fgList")->setCurrentCell(hallRow(hallNear(sourceHall)), 0);
    click("cmdCopyBook");
    finish(QString(), std::nullopt, {{QStringLiteral("RsvCount"), 0}}, reason(QStringLiteral("nothing copied")));
}

void Worker::opCopyDays()
{
    if (!startCopy(QStringLiteral("copydays"), true))
        return;
    // The first and the last day of the range, both among the run's dates.
    const int a = int(m_rnd.bounded(int(m_dates.size()))), b = a + int(m_rnd.bounded(int(m_dates.size()) - a));
    m_dlg->dates = {m_dates[a], m_dates[b]};
    click("cmdCopyBook3");
    m_dlg->dates.clear();
    finish(m_sourceCode, std::nullopt, {{QStringLiteral("RsvCount"), 0}}, reason(QStringLiteral("nothing copied")));
}

void Worker::opMove(bool hall)
{
    begin(hall ? QStringLiteral("movehall") : QStringLiteral("movedate"));
    const QDate day = randomDate();
    showDay(day);
    // A cell of the day grid that shows a booking.
    FlexGrid *mirror = grid("fgList2");
    QList<QPair<int, int>> cells;
    for (const Hall &h : Halls()) {
        const int r = hallRow(h.name);
        for (int c = 2; r > 0 && c < mirror->cols() - 1; ++c)
            if (!mirror->textMatrix(r, c).trimmed().isEmpty())
                cells << qMakePair(r, c);
    }
    if (cells.isEmpty()) {
        finish(QString(), std::nullopt, {}, QStringLiteral("no booking in the day grid"));
        return;
    }
    const auto [r, c] = cells[int(m_rnd.bounded(int(cells.size())))];
    const QString code = mirror->textMatrix(r, c).trimmed();
    grid("fgList")->setCurrentCell(r, c);
    QJsonObject intent;
    if (hall) {
        m_targetHall = hallNear(grid("fgList")->textMatrix(r, 0).trimmed());
        intent.insert(QStringLiteral("TblName"), m_targetHall);
        click("cmdChgTable");
    } else {
        QDate to = randomDate();
        while (m_dates.size() > 1 && to == day)
            to = randomDate();
        m_dlg->dates = {to};
        intent.insert(QStringLiteral("BookDate"), to.toString(QStringLiteral("yyyy/MM/dd")));
        click("cmdChgDate");
        m_dlg->dates.clear();
    }
    finish(code, std::nullopt, intent, reason(QStringLiteral("not moved")));
}

// ---- outcomes ------------------------------------------------------------------------------------

void Worker::begin(const QString &op)
{
    m_op = op;
    ++m_seq;
    m_dlg->last.clear();
    m_dlg->agreed.clear();
    m_dlg->saidNo = false;
    m_checked = false;
    m_sourceCode.clear();
    m_targetHall.clear();
}

std::vector<RowWrites> Worker::writes()
{
    std::vector<RowWrites> out;
    std::map<qint64, size_t> at;
    QSqlQuery q = gvCnn.query(QStringLiteral("SELECT id, kind, rno, code, old_upd, new_upd, bookdate, tblname, rsvcount, rsvtype "
                                             "FROM chaos_seen WHERE id > ? AND pid = ? ORDER BY id"),
                              {m_seenMark, m_pid});
    while (q.next()) {
        m_seenMark = q.value(0).toLongLong();
        const QChar kind = q.value(1).toString().at(0);
        const qint64 rno = q.value(2).toLongLong();
        auto it = at.find(rno);
        if (it == at.end()) {
            RowWrites w;
            w.firstKind = kind;
            w.rno = rno;
            w.oldVersion = VersionText(q.value(4));
            it = at.emplace(rno, out.size()).first;
            out.push_back(w);
        }
        RowWrites &w = out[it->second];
        w.lastKind = kind;
        w.code = q.value(3).toString().trimmed();
        w.newVersion = VersionText(q.value(5));
        w.bookDate = DateText(q.value(6));
        w.tblName = q.value(7).toString().trimmed();
        w.rsvCount = qmp::Val(q.value(8));
        w.rsvType = q.value(9).toString().trimmed();
    }
    return out;
}

QString Worker::reason(const QString &fallback) const
{
    QString t = m_dlg->last.isEmpty() ? m_w->message() : m_dlg->last;
    if (m_dlg->saidNo)
        t = QStringLiteral("answered 取消: ") + t;
    t = t.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (m_checked)
        t = QStringLiteral("at the save: ") + t;
    static const QRegularExpression code(QStringLiteral("\\d{6}-\\d{4}(-\\d+)?")), date(QStringLiteral("\\d{4}/\\d{2}/\\d{2}")),
        user(QStringLiteral("chaos\\d+"));
    t.replace(code, QStringLiteral("<code>")).replace(date, QStringLiteral("<date>")).replace(user, QStringLiteral("<user>"));
    for (const Hall &h : Halls())
        t.replace(h.name, QStringLiteral("<hall>"));
    return t.isEmpty() ? fallback : t.left(60);
}

void Worker::finish(const QString &primary, const std::optional<QString> &shownVersion, const QJsonObject &intent, const QString &refusal)
{
    QCoreApplication::processEvents();
    const std::vector<RowWrites> rows = writes();
    if (rows.empty()) {
        ++m_counts[m_op][refusal.isEmpty() ? reason(QStringLiteral("nothing stored")) : refusal];
        leaveEditing();
        return;
    }
    ++m_counts[m_op][QStringLiteral("committed")];
    QByteArray out;
    for (const RowWrites &r : rows) {
        JournalLine l;
        l.worker = m_index;
        l.seq = m_seq;
        l.code = r.code;
        const bool inserted = r.firstKind == u'I', deleted = r.lastKind == u'D';
        l.before = inserted ? QString() : r.oldVersion;
        l.after = deleted ? QString() : r.newVersion;
        const QJsonObject stored{{QStringLiteral("BookDate"), r.bookDate},
                                 {QStringLiteral("TblName"), r.tblName},
                                 {QStringLiteral("RsvCount"), r.rsvCount},
                                 {QStringLiteral("RsvType"), r.rsvType}};
        if (inserted) {
            l.op = m_op == u"copy" || m_op == u"copydays" ? m_op : QStringLiteral("new");
            if (m_op == u"new" || m_op == u"rush") {
                l.set = intent;
            } else {
                // A copy: hall, date and status as stored; the quantities none, as the user expects.
                l.set = stored;
                for (auto it = intent.begin(); it != intent.end(); ++it)
                    l.set.insert(it.key(), it.value());
            }
        } else if (deleted) {
            l.op = m_op == u"delete" ? m_op : QStringLiteral("follow");
        } else if (r.code == primary && m_op != u"new" && m_op != u"rush") {
            l.op = m_op;
            if (shownVersion)
                l.before = *shownVersion;
            if (m_op != u"copydays")
                l.set = intent;
        } else {
            // A row that followed: its status (and, when cancelled, its date) as stored.
            l.op = QStringLiteral("follow");
            l.set = QJsonObject{{QStringLiteral("RsvType"), r.rsvType}, {QStringLiteral("BookDate"), r.bookDate}};
        }
        out += JournalText(l);
    }
    m_journal->write(out);
    m_journal->flush();
    leaveEditing();
}

void Worker::run(int ops)
{
    // Operation weights in percent: new bookings most of all, then changes, copies, moves and rushes.
    const int weights[] = {20, 14, 8, 12, 11, 6, 9, 8, 12};
    for (int i = 0; i < ops; ++i) {
        int roll = int(m_rnd.bounded(100));
        int k = 0;
        while (k < 8 && roll >= weights[k])
            roll -= weights[k++];
        try {
            switch (k) {
            case 0: opNew(); break;
            case 1: opChange(false); break;
            case 2: opChange(true); break;
            case 3: opDelete(); break;
            case 4: opCopy(); break;
            case 5: opCopyDays(); break;
            case 6: opMove(false); break;
            case 7: opMove(true); break;
            default: opRush(); break;
            }
        } catch (const QmpError &e) {
            ++m_counts[m_op][QStringLiteral("worker error: ") + e.description.left(60)];
            leaveEditing();
        }
    }
}

} // namespace

int RunWorker(const QStringList &args)
{
    const QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    const int index = qmp::OptionValue(args, QStringLiteral("--index")).toInt();
    const int ops = qmp::OptionValue(args, QStringLiteral("--ops")).toInt();
    const quint32 seed = qmp::OptionValue(args, QStringLiteral("--seed")).toUInt();
    QList<QDate> dates;
    for (const QString &d : qmp::OptionValue(args, QStringLiteral("--dates")).split(u',', Qt::SkipEmptyParts))
        dates << QDate::fromString(d, Qt::ISODate);
    QTemporaryDir tmp;
    gvErrFile = tmp.path() + QStringLiteral("/QMPBENCH.ERR");
    gvLogFile = tmp.path() + QStringLiteral("/QMPBENCH.LOG");
    qputenv("QMP_SETTINGS", (tmp.path() + QStringLiteral("/settings.ini")).toLocal8Bit());
    qmp::SetDefaultBackPath(tmp.path() + QStringLiteral("/QMPBAK"));
    QFile journal(qmp::OptionValue(args, QStringLiteral("--journal")));
    if (dates.isEmpty() || !journal.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fputs("chaos worker: no dates or no journal\n", stderr);
        return 2;
    }
    if (!gvCnn.open(db)) {
        std::fprintf(stderr, "chaos worker: %s\n", qUtf8Printable(gvCnn.lastError()));
        return 2;
    }
    SetDBType(&gvCnn);
    Worker worker(index, seed, dates, &journal);
    QString error;
    try {
        if (!worker.open(&error)) {
            std::fprintf(stderr, "chaos worker %d: %s\n", index, qUtf8Printable(error));
            return 2;
        }
    } catch (const QmpError &e) {
        std::fprintf(stderr, "chaos worker %d: %s\n", index, qUtf8Printable(e.description));
        return 2;
    }
    if (!bench::WaitForGo())
        return 3;
    worker.run(ops);
    journal.close();
    QString lines;
    for (const auto &[op, reasons] : worker.counts())
        for (const auto &[why, n] : reasons)
            lines += QStringLiteral("count\t%1\t%2\t%3\n").arg(op, QString(why).replace(u'\t', u' '), QString::number(n));
    std::fputs(qUtf8Printable(lines), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace chaos
