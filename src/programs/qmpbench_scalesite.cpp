// The site of many years for qmpbench scale. The rows are made by one deterministic generator;
// on the server each table is streamed with COPY FROM STDIN in a pass of its own (the generator
// runs once per table and writes only that table, so nothing is held in memory), on the file
// database all tables are written in one pass through prepared statements in large transactions.
#include "qmpbench_scale.h"
#include "core/data/DbConn.h"
#include "demo/DemoData.h"
#include "demo/DemoTemplates.h"
#include "core/app/Startup.h"
#include "core/base/Globals.h"
#include "core/base/QmpError.h"
#include "core/data/Schema.h"
#include "core/data/SiteMove.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <libpq-fe.h>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace bench {

// Each entry pairs a table with the columns its rows carry, in the order the Generator writes
// values. RowOut counts the columns from the commas, and end() throws when a row gives a different
// number of values. The entries must stay in the order of TableId below.
const ScaleTable kScaleTables[] = {
    {"CUST", "CustNO, CustName, Contact, Tel, Remark1, CSales, UserID, TotalAmt, RecvAmt, CreditAmt, DiscRate, PreAmt, FileDate"},
    {"RSVBOOK", "BookDate, TimeCode, RsvType, RsvCode, DocDate, RsvCount, TblName, TblNum, CustNo, CorpName, Contact, Tel, Mobil, "
                "Amt, RsvName, RsvDate, DownPay, SpecialNote, TitlePrint, PriceCode, SpecFlag, RealAmt, TimeB, TimeE, FuncType, "
                "RsvCountMax, TblNumMax, ServiceRate, LayoutType, FeeA, FeeB, FeeC, FeeS, VegCount, KeepDay, UserID, TakeDate, "
                "FeeOver, FeeClean, FeeLow, FeePlace, CfmDate, CfmUserID, CancelDate, CancelUserID, FeePlaceNet, PaperOut, "
                "CancelRmk, FileDate, UpdDate, UpdUserID"},
    {"RSVTRITEM", "RsvCode, ItemNo, ItemName, ItemType, ForeignName, KPtype, ItemCode, Remark, DscpName, FileDate"},
    {"RSVRENT", "RsvCode, BookDate, EqptNo, EqptName, RentUnit, RentQty, RentPrice, RentAmt, RentTimeB, RentTimeE, Remark, FileDate"},
    {"DEPTNOTE", "RsvCode, PreDay, DeptNo, DeptName, DeptRmk, Remark, UserID, FileDate"},
    {"xxAPLOG", "UserID, LoginWS, ProgID, ActionID, LogMsg, Remark, FileDate"},
    {"RSVNote", "BookDate, RecDate, NoteText, Remark, UserID, FileDate"},
};
// Element count of kScaleTables. It sizes the arrays of RowOut pointers handed to Generator::run.
const int kScaleTableCount = int(sizeof(kScaleTables) / sizeof(kScaleTables[0]));
// These ids index both kScaleTables and the out array of Generator::run, so their order must match
// the table list: tCust is CUST, tBook is RSVBOOK, tDish is RSVTRITEM, tRent is RSVRENT, tNote is
// DEPTNOTE, tLog is xxAPLOG and tDayNote is RSVNote.
enum TableId { tCust, tBook, tDish, tRent, tNote, tLog, tDayNote };

// siteInfo compares this text with the first field of the stored mark, so changing its fields or
// format makes every existing site unreusable. The plan's today is not part of it; it is stored as
// a field of its own.
QString ScalePlan::tag() const
{
    return QStringLiteral("halls=%1 years=%2 bookings=%3 recent=%4 seed=%5").arg(halls).arg(years).arg(bookings).arg(recent).arg(seed);
}

namespace {

// The ParamID in xxPARAM under which a site records itself. The value is 'building' while rows are
// written, then the tag, today, busy day and a customer number joined by ';'.
const QString kMark = QStringLiteral("QMPBENCH_SCALE");

// Flushes after every line so progress shows at once, even when stdout is a pipe or a file.
void say(const QString &s)
{
    std::fputs(qUtf8Printable(s + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Zero-padded year, month and day joined by '-', the form both COPY text and the prepared
// statements accept for a date.
QByteArray isoDate(const QDate &d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return QByteArray(buf);
}

// secs counts seconds from midnight, and the hour is taken modulo 24. For example, 36000 gives
// 10:00:00 and 62399 gives 17:19:59.
QByteArray isoStamp(const QDate &d, int secs)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), secs / 3600 % 24, secs / 60 % 60, secs % 60);
    return QByteArray(buf);
}

// One table's rows on their way out: COPY text lines (to the server or to a file), or the bound
// values of a prepared INSERT on the file database.
class RowOut
{
public:
    // Server streams COPY text through libpq, File writes the same text to dumpDir/TABLE.copy, and
    // Statement binds each value to a prepared INSERT that runs once per row.
    enum class To { Server, File, Statement };
    // Server mode starts COPY FROM STDIN at once and leaves the connection in copy-in state until
    // finish() or the destructor ends it. Statement mode prepares an INSERT with one placeholder
    // per column.
    RowOut(To to, DbConn &c, const ScaleTable &t, const QString &dumpDir) : m_to(to), m_table(QString::fromLatin1(t.name))
    {
        const QString cols = QString::fromLatin1(t.columns);
        // CUST lists 13 names separated by 12 commas, so m_cols is 13.
        m_cols = int(cols.count(QLatin1Char(',')) + 1);
        if (to == To::Server) {
            m_pg = qmp::PgConnOf(c);
            if (!m_pg)
                throw QmpError(-1, QStringLiteral("no server connection for COPY"));
            PGresult *r = PQexec(m_pg, ("COPY " + m_table + " (" + cols + ") FROM STDIN").toUtf8().constData());
            // Only PGRES_COPY_IN means the server now waits for data; any other status means the
            // COPY was refused.
            const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
            PQclear(r);
            if (!ok)
                throw serverError();
            // Set only after the server accepted the COPY, so the destructor ends only a COPY that
            // is really open.
            m_open = true;
        } else if (to == To::File) {
            m_file.setFileName(dumpDir + QLatin1Char('/') + m_table + QStringLiteral(".copy"));
            if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw QmpError(-1, QStringLiteral("cannot write ") + m_file.fileName());
        } else {
            QStringList marks;
            for (int i = 0; i < m_cols; ++i)
                marks << QStringLiteral("?");
            m_q = QSqlQuery(c.db());
            if (!m_q.prepare(QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" (") + cols + QStringLiteral(") VALUES (")
                             + marks.join(QLatin1Char(',')) + QLatin1Char(')')))
                throw QmpError(-1, m_table + QStringLiteral(": ") + qmp::DbErrorText(m_q.lastError()));
        }
        // Room for one full piece plus a margin, so a row that crosses kPiece rarely reallocates
        // before end() flushes.
        m_buf.reserve(kPiece + 65536);
    }
    // Reached with m_open still set only when finish() was not called, for example after an
    // exception. Ending the COPY with an error message makes the server abort it, and draining the
    // results leaves the connection able to run the next command.
    ~RowOut()
    {
        if (m_open) {
            PQputCopyEnd(m_pg, "stopped");
            while (PGresult *r = PQgetResult(m_pg))
                PQclear(r);
        }
    }
    // Text value. In Statement mode it is bound by position m_i; otherwise it is escaped into the
    // current line.
    RowOut &t(const QByteArray &s)
    {
        if (m_to == To::Statement) {
            m_q.bindValue(m_i++, QString::fromUtf8(s));
            return *this;
        }
        sep();
        // Text as COPY reads it: the backslash and the control characters escaped.
        for (char ch : s) {
            // '\b' through '\r' are the bytes 8 to 13, and names[ch - '\b'] maps them to b, t, n,
            // v, f, r; a tab (9) becomes "\t". UTF-8 bytes of multibyte characters lie outside
            // this range and are copied unchanged.
            if (ch == '\\' || (ch >= '\b' && ch <= '\r')) {
                static const char names[] = "btnvfr";
                m_buf += '\\';
                m_buf += ch == '\\' ? '\\' : names[ch - '\b'];
            } else {
                m_buf += ch;
            }
        }
        return *this;
    }
    // Integer written in decimal, or bound as a 64-bit integer in Statement mode.
    RowOut &n(qint64 v)
    {
        if (m_to == To::Statement)
            m_q.bindValue(m_i++, v);
        else
            sep(), m_buf += QByteArray::number(v);
        return *this;
    }
    RowOut &raw(const QByteArray &s)   // dates and stamps (no escaping needed)
    {
        if (m_to == To::Statement)
            m_q.bindValue(m_i++, QString::fromLatin1(s));
        else
            sep(), m_buf += s;
        return *this;
    }
    // \N is COPY's text marker for NULL; in Statement mode an empty QVariant binds NULL.
    RowOut &null()
    {
        if (m_to == To::Statement)
            m_q.bindValue(m_i++, QVariant());
        else
            sep(), m_buf += "\\N";
        return *this;
    }
    // Closes a row and must follow exactly m_cols values. Statement mode executes the insert at
    // once. The other modes end the line and send the buffer whenever it reaches kPiece (1 MiB).
    void end()
    {
        if (m_i != m_cols)
            throw QmpError(-1, m_table + QStringLiteral(": %1 values for %2 columns").arg(m_i).arg(m_cols));
        m_i = 0;
        ++m_rows;
        if (m_to == To::Statement) {
            if (!m_q.exec())
                throw QmpError(-1, m_table + QStringLiteral(": ") + qmp::DbErrorText(m_q.lastError()));
            return;
        }
        m_buf += '\n';
        if (m_buf.size() >= kPiece)
            flush();
    }
    // Must be called once after the last row. m_open is cleared before ending the COPY, so the
    // destructor never ends it a second time even when this throws. A null error message to
    // PQputCopyEnd asks the server to complete the COPY, and the first result tells whether the
    // rows were accepted.
    void finish()
    {
        if (m_to == To::Statement)
            return;
        flush();
        if (m_to == To::File) {
            m_file.close();
            return;
        }
        m_open = false;
        if (PQputCopyEnd(m_pg, nullptr) != 1)
            throw serverError();
        PGresult *r = PQgetResult(m_pg);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString why = ok ? QString() : QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        // Remaining results are drained so the connection is ready for the next table's COPY or
        // statement.
        while (PGresult *rest = PQgetResult(m_pg))
            PQclear(rest);
        if (!ok)
            throw QmpError(-1, m_table + QStringLiteral(": ") + why);
    }
    qint64 rows() const { return m_rows; }

private:
    static constexpr qsizetype kPiece = 1 << 20;
    // Puts a tab before every value but the first. The post-increment also counts the values that
    // end() checks.
    void sep()
    {
        if (m_i++)
            m_buf += '\t';
    }
    // File mode fails on a short write; Server mode fails unless PQputCopyData reports 1 (queued).
    void flush()
    {
        if (m_buf.isEmpty())
            return;
        if (m_to == To::File) {
            if (m_file.write(m_buf) != m_buf.size())
                throw QmpError(-1, QStringLiteral("cannot write ") + m_file.fileName());
        } else if (PQputCopyData(m_pg, m_buf.constData(), int(m_buf.size())) != 1) {
            throw serverError();
        }
        m_buf.clear();
    }
    QmpError serverError() const { return QmpError(-1, m_table + QStringLiteral(": ") + QString::fromUtf8(PQerrorMessage(m_pg)).trimmed()); }

    To m_to;
    QString m_table;
    // m_i counts the values given so far in the current row and is reset by end().
    int m_cols = 0, m_i = 0;
    qint64 m_rows = 0;
    PGconn *m_pg = nullptr;
    bool m_open = false;
    QFile m_file;
    QSqlQuery m_q;
    QByteArray m_buf;
};

struct HallDef
{
    QByteArray name;
    int seats = 100;
    // Index into readHalls' vector, or -1 for a hall without a parent.
    int parent = -1;
    // Bit i stands for the hall at index i, which is why a site holds at most 64 halls.
    quint64 family = 0;   // the hall, its ancestors and its descendants
};

// Ballrooms of ten (three sections of two partitions each), then single rooms, after the demo's
// sixteen halls until the count is reached.
void addHalls(DbConn &c, int count)
{
    // Each name adds ten halls (a top hall, three sections and two partitions under each section),
    // but only while at least ten are still needed. For example, with the demo's 16 halls and a
    // count of 40: 16 becomes 26, then 36, then the loop stops with 4 missing, and the single
    // rooms supply them.
    static const char *const ballrooms[] = {"國賓", "晶華", "麗晶", "君悅", "寶麗", "凱旋"};
    static const char *const rooms[] = {"雅竹廳", "松風廳", "梅香廳", "聽雨軒", "觀月軒", "清心閣", "聚賢閣", "春暉廳", "秋實廳", "冬陽廳"};
    c.exec(QStringLiteral("INSERT INTO TBLAREA (AreaNo, AreaName, Remark) VALUES ('E', ?, ?)"), {QStringLiteral("五樓宴會廳"), QStringLiteral("五樓")});
    c.exec(QStringLiteral("INSERT INTO TBLAREA (AreaNo, AreaName, Remark) VALUES ('F', ?, ?)"), {QStringLiteral("六樓包廂"), QStringLiteral("六樓")});
    // Counting starts from the halls already present, and TblNo continues after the highest one in
    // use.
    int have = c.scalar(QStringLiteral("SELECT count(*) FROM TblInfo")).toInt();
    int tblNo = c.scalar(QStringLiteral("SELECT max(TblNo) FROM TblInfo")).toInt();
    const QString ins = QStringLiteral("INSERT INTO TblInfo (TblName, TblType, AreaNo, TblNo, TblSeat, Remark) VALUES (?, 'R', ?, ?, ?, ?)");
    // Remark holds the parent hall's name (empty for none); readHalls rebuilds the tree from it.
    auto add = [&](const QString &name, const char *area, int seats, const QString &parent) {
        c.exec(ins, {name, QString::fromLatin1(area), ++tblNo, seats, parent});
        // The limits scale with seats. For 150 seats, base is 120000, which gives 360000, 300000,
        // 240000, 240000, 180000, 120000, 120000, 90000 and 60000.
        const int base = seats * 800;
        c.exec(QStringLiteral("INSERT INTO TBLLIMIT (TblName, A90UP, A90IN, A60IN, B90UP, B90IN, B60IN, C90UP, C90IN, C60IN) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {name, base * 3, base * 5 / 2, base * 2, base * 2, base * 3 / 2, base, base, base * 3 / 4, base / 2});
        ++have;
    };
    for (const char *b : ballrooms) {
        if (count - have < 10)
            break;
        const QString top = QString::fromUtf8(b) + QStringLiteral("廳");
        add(top, "E", 900, QString());
        for (const char *s : {"A", "B", "C"}) {
            const QString section = QString::fromUtf8(b) + QLatin1String(s) + QStringLiteral("廳");
            add(section, "E", 300, top);
            for (int p = 1; p <= 2; ++p)
                add(QString::fromUtf8(b) + QLatin1String(s) + QString::number(p) + QStringLiteral("廳"), "E", 150, section);
        }
    }
    for (const char *r : rooms) {
        if (have >= count)
            break;
        add(QString::fromUtf8(r), "F", 60, QString());
    }
    // Numbered rooms fill whatever remains. If the count is already reached, nothing is added.
    for (int i = 1; have < count; ++i)
        add(QStringLiteral("會議室%1").arg(i), "F", 30, QString());
}

// Halls come in TblNo order with seats raised to at least 20. Parents are found by name, and a
// Remark that names no hall gives -1.
std::vector<HallDef> readHalls(DbConn &c)
{
    std::vector<HallDef> h;
    QHash<QString, int> index;
    QSqlQuery q = c.query(QStringLiteral("SELECT TblName, TblSeat, Remark FROM TblInfo ORDER BY TblNo"));
    QStringList parents;
    while (q.next()) {
        index.insert(q.value(0).toString(), int(h.size()));
        h.push_back({q.value(0).toString().toUtf8(), qMax(20, q.value(1).toInt()), -1, 0});
        parents << q.value(2).toString();
    }
    for (size_t i = 0; i < h.size(); ++i)
        h[i].parent = index.value(parents[qsizetype(i)], -1);
    // From each hall the walk climbs through its parents and sets bits both ways: the hall gains
    // each ancestor's bit and each ancestor gains the hall's bit. A family is therefore the hall,
    // its ancestors and its descendants, while siblings stay apart. For a partition 2 under
    // section 1 under top 0, the partition's family is bits 0, 1 and 2, and the top's includes bit
    // 2.
    for (size_t i = 0; i < h.size(); ++i)
        for (int a = int(i); a >= 0; a = h[size_t(a)].parent) {   // the hall and each ancestor share each other's family
            h[i].family |= quint64(1) << a;
            h[size_t(a)].family |= quint64(1) << i;
        }
    return h;
}

// Read from the database once and shared, read-only, by every pass of the Generator.
struct Pools
{
    std::vector<HallDef> halls;
    // Keyed by yyyyMM; the value is the next free number in that month.
    QHash<QString, int> nextNo;   // booking counters per month, from xxNO
    int customers = 0;
};

QByteArray u(const char *s) { return QByteArray(s); }

const char *const kSurnames[] = {"陳", "林", "黃", "張", "李", "王", "吳", "劉", "蔡", "楊", "許", "鄭", "謝", "郭", "洪", "曾"};
const char *const kGiven[] = {"志明", "美玲", "家豪", "雅婷", "建宏", "淑芬", "俊傑", "怡君", "冠宇", "佳蓉", "宗翰", "欣怡"};
const char *const kCorp[] = {"宏達科技股份有限公司", "聯發電子股份有限公司", "華新建設股份有限公司", "統益貿易有限公司", "永豐食品股份有限公司"};
const char *const kFuncs[] = {"婚宴", "婚宴", "婚宴", "訂婚宴", "壽宴", "尾牙", "春酒", "會議", "謝師宴", "彌月", "家族聚餐"};
const char *const kDishes[] = {"鴻運八寶拼盤", "金湯燴魚翅", "XO醬炒龍蝦球", "北平烤鴨", "清蒸石斑", "蒜香排骨", "干貝蘆筍", "佛跳牆",
                               "櫻花蝦米糕", "時令鮮蔬", "精緻點心雙拼", "季節水果盤", "紅豆湯圓", "烏魚子拼盤", "花雕醉雞", "鮑魚燉雞湯"};
const char *const kEqpt[][3] = {{"E001", "單槍投影機", "台"}, {"E002", "投影布幕", "面"}, {"E003", "無線麥克風", "支"}, {"E004", "舞台", "座"},
                                {"E005", "紅地毯", "條"}, {"E006", "追蹤燈", "組"}, {"E007", "乾冰機", "台"}, {"E008", "講台", "座"}};
const char *const kDepts[][2] = {{"01", "餐飲部"}, {"02", "廚房"}, {"03", "工程部"}, {"04", "房務部"}, {"05", "花房"}, {"06", "音響燈光"}};
// The meal periods do not overlap, so that bookings of related halls in different periods never clash.
const char *const kSlotTimes[][2] = {{"08:30", "11:00"}, {"11:30", "14:30"}, {"18:00", "21:30"}};

// For example, i = 7 gives S1000007.
QByteArray customerNo(int i) { return QByteArray("S") + QByteArray::number(1000000 + i); }
// Takes two draws from r. Callers rely on this fixed count, since the later draws of the same
// stream follow it.
QByteArray personName(std::mt19937 &r)
{
    return u(kSurnames[r() % 16]) + u(kGiven[r() % 12]);
}

// The generator: the same rows in every pass for the same plan; out[t] is null for a table
// this pass does not write.
class Generator
{
public:
    // Keeps references only, so the plan and the pools must outlive the generator.
    Generator(const ScalePlan &plan, const Pools &pools) : m_plan(plan), m_pools(pools) {}

    // A Saturday of the coming days: its month lies inside the recent window.
    QDate busyDay() const
    {
        // Starts three days ahead and walks forward to Saturday (dayOfWeek 6), so the busy day
        // lies 3 to 9 days after today, well within kAhead.
        QDate d = m_plan.today.addDays(3);
        while (d.dayOfWeek() != 6)
            d = d.addDays(1);
        return d;
    }
    // 365 days per year, so leap days shorten the span slightly.
    QDate firstDay() const { return m_plan.today.addDays(-365 * m_plan.years); }
    // The recent window (a month back, six weeks ahead) holds the same bookings on every site
    // of a plan's recent count; the rest of the bookings are the older history.
    static constexpr int kBack = 30, kAhead = 45;

    // Every call reseeds from the plan and works on fresh local state, so each pass produces the
    // same bookings whichever tables its out entries select. Random draws never depend on which
    // out pointers are null.
    void run(RowOut *const *out)
    {
        const QDate first = firstDay();
        // Day indexes run from first to today + kAhead - 1; occupied holds one hall bitmask per
        // day and slot.
        const int days = int(first.daysTo(m_plan.today)) + kAhead;
        const int nh = int(m_pools.halls.size());
        std::vector<quint64> occupied(size_t(days) * 3, 0);
        // A copy, so each pass numbers its bookings from the same counters.
        QHash<QString, int> nextNo = m_pools.nextNo;
        // Cancelled bookings carry this fixed date as BookDate; see writeBooking.
        const QDate ccl(2009, 12, 12);
        const int today = int(first.daysTo(m_plan.today));
        const int busy = int(first.daysTo(busyDay()));

        if (out[tCust])
            for (int i = 0; i < m_pools.customers; ++i) {
                // Each customer has its own seed, so customer rows do not depend on the booking
                // stream.
                std::mt19937 cr(m_plan.seed * 7919u + quint32(i));
                const QByteArray contact = personName(cr);
                // Every third customer has a corporate name; the amounts start at zero and
                // FileDate is 10:00 on the first day.
                out[tCust]->t(customerNo(i)).t(i % 3 == 0 ? u(kCorp[cr() % 5]) : contact).t(contact).t(phone(cr)).t(mobile(cr))
                    .t("sales" + QByteArray::number(1 + cr() % 3)).t("admin").n(0).n(0).n(0).n(0).n(0).raw(isoStamp(first, 36000));
                out[tCust]->end();
            }
        if (out[tDayNote])
            for (int d = 0; d < days; d += 2) {
                const QDate day = first.addDays(d);
                out[tDayNote]->raw(isoDate(day)).raw(isoStamp(day.addDays(-3), 40000)).t(d % 4 ? "大廳花藝更換，請各廳配合" : "當日停車場部分施工，請提醒客人")
                    .t("").t("admin").raw(isoStamp(day.addDays(-3), 40000));
                out[tDayNote]->end();
            }

        // The busy day first: every hall and slot its family leaves free, booked or confirmed.
        std::vector<std::pair<int, int>> planted;   // (hall, slot)
        // Runs before any random booking, so the busy day is full whatever else the plan holds.
        // Halls are taken from last to first in each slot; with a ballroom's partitions listed
        // after its sections and top, the six partitions are booked first, and their families then
        // block the sections and the top.
        for (int slot = 0; slot < 3; ++slot)
            for (int h = nh - 1; h >= 0; --h)
                if (!(occupied[size_t(busy) * 3 + size_t(slot)] & m_pools.halls[size_t(h)].family)) {
                    occupied[size_t(busy) * 3 + size_t(slot)] |= quint64(1) << h;
                    planted.push_back({h, slot});
                }
        // The first recent bookings come from the seed stream; at i == recent the stream is
        // reseeded, so the older history does not depend on how many recent bookings came before
        // it.
        const int recent = qMin(m_plan.bookings, m_plan.recent);
        std::mt19937 r(m_plan.seed);
        for (int i = 0; i < m_plan.bookings; ++i) {
            if (i == recent)
                r.seed(m_plan.seed + 1);   // the older history: a stream of its own
            Booking b;
            // The first bookings occupy the planted cells and still draw their status from r. When
            // there are fewer bookings than cells, the remaining cells stay empty.
            if (i < int(planted.size())) {
                b.day = busy;
                b.hall = planted[size_t(i)].first;
                b.slot = planted[size_t(i)].second;
                b.status = r() % 2 ? "已訂" : "確認";
            } else {
                auto pickDay = [&] {
                    // Recent days fall in [today - 30, today + 45), older days in [0, today - 30).
                    // qMax keeps the modulus at least 1 when the history is shorter than kBack.
                    return i < recent ? today - kBack + int(r() % (kBack + kAhead)) : int(r() % quint32(qMax(1, today - kBack)));
                };
                b.day = pickDay();
                // A weekday is drawn again with 45% chance, which tilts bookings toward weekends
                // without excluding weekdays.
                if (first.addDays(b.day).dayOfWeek() < 6 && r() % 100 < 45)   // weekends are busier
                    b.day = pickDay();
                const int roll = int(r() % 100);
                // The slots get 15%, 30% and 55% of the bookings.
                b.slot = roll < 15 ? 0 : roll < 45 ? 1 : 2;
                const int s = int(r() % 100);
                if (b.day < today)
                    b.status = s < 45 ? "已訂" : s < 85 ? "確認" : s < 95 ? "取消" : s < 98 ? "延期" : "候補";
                else
                    b.status = s < 35 ? "保留" : s < 50 ? "候補" : s < 80 ? "已訂" : s < 95 ? "確認" : "取消";
                b.hall = int(r() % quint32(nh));
                // Only these three statuses claim their cell; the others may share a day and slot
                // with anything.
                const bool occupies = b.status == "已訂" || b.status == "確認" || b.status == "保留";
                if (occupies) {
                    quint64 &cell = occupied[size_t(b.day) * 3 + size_t(b.slot)];
                    int tries = 0;
                    // Up to eight more halls are tried. If the last one still clashes with its
                    // family, the booking falls back to the status set just below, which does not
                    // occupy.
                    while (cell & m_pools.halls[size_t(b.hall)].family && tries++ < 8)
                        b.hall = int(r() % quint32(nh));
                    if (cell & m_pools.halls[size_t(b.hall)].family)
                        b.status = "候補";
                    else
                        cell |= quint64(1) << b.hall;
                }
            }
            // The caller makes the customer count at least 50, so the modulus is never zero.
            b.customer = int(r() % quint32(m_pools.customers));
            // DocDate is 1 to 180 days before the event; for a future event it is counted back
            // from today instead.
            b.docDate = qMin(m_plan.today, first.addDays(b.day)).addDays(-1 - int(r() % 180));
            const QString month = b.docDate.toString(QStringLiteral("yyyyMM"));
            // An unseen month starts at 1. A counter of 37 gives the code yyyyMM-0037 and moves on
            // to 38.
            const int no = nextNo.value(month, 1);
            nextNo.insert(month, no + 1);
            b.code = month.toLatin1() + "-" + QByteArray::number(no).rightJustified(4, '0');
            b.func = int(r() % 11);
            // The details of each booking come from this seed, so the main stream takes the same
            // number of draws per booking in every pass.
            b.seed = quint32(r());
            writeBooking(b, out, first, ccl);
        }
        // Kept so that counters() can report where each month's numbering ended.
        m_nextNo = nextNo;
    }
    const QHash<QString, int> &counters() const { return m_nextNo; }

private:
    struct Booking
    {
        // day is an index from firstDay, and slot indexes kSlotTimes.
        int day = 0, hall = 0, slot = 0, customer = 0, func = 0;
        QByteArray status, code;
        QDate docDate;
        quint32 seed = 0;
    };
    static QByteArray phone(std::mt19937 &r) { return "02-" + QByteArray::number(2000 + r() % 8000) + "-" + QByteArray::number(1000 + r() % 9000); }
    static QByteArray mobile(std::mt19937 &r)
    {
        return "09" + QByteArray::number(10 + r() % 90) + "-" + QByteArray::number(100 + r() % 900) + "-" + QByteArray::number(100 + r() % 900);
    }

    // Everything drawn before the first table block is the same in every pass. The draws inside
    // the RSVBOOK block do not affect the other tables, since those use only the counts and values
    // fixed above.
    void writeBooking(const Booking &b, RowOut *const *out, const QDate &first, const QDate &ccl)
    {
        std::mt19937 r(b.seed);
        const QDate date = first.addDays(b.day);
        const HallDef &hall = m_pools.halls[size_t(b.hall)];
        const bool cancelled = b.status == "取消";
        const bool hold = b.status == "保留";
        const bool confirmed = b.status == "確認";
        const QByteArray func = u(kFuncs[b.func]);
        const bool meeting = func == "會議";
        // For 300 seats: 30 - r % 16, giving 15 to 30 tables, never fewer than 1; meetings have
        // none.
        const int tables = meeting ? 0 : qMax(1, hall.seats / 10 - int(r() % quint32(hall.seats / 20 + 1)));
        // 8800 to 22800 in steps of 2000, or 600 for a meeting.
        const int price = meeting ? 600 : 8800 + 2000 * int(r() % 8);
        const QByteArray sales = "sales" + QByteArray::number(1 + r() % 3);
        const QByteArray contact = personName(r);
        // Each surname is one CJK character, three bytes in UTF-8, so left(3) keeps just the
        // surname.
        const QByteArray title = func.contains("婚") ? personName(r).left(3) + personName(r).left(3) + "府聯姻喜宴" : contact + func;
        const QDate takeDate = hold ? m_plan.today.addDays(-int(r() % 12)) : b.docDate;
        // Between 09:00:00 and 17:19:59 on the document date.
        const QByteArray stamp = isoStamp(b.docDate, 32400 + int(r() % 30000));
        const QByteArray code = b.code;
        // 5 to 20 dishes, 0 to 10 rentals, 0 to 10 notes and 1 to 3 log entries.
        const int dishes = 5 + int(r() % 16), rents = int(r() % 11), notes = int(r() % 11), logs = 1 + int(r() % 3);
        if (RowOut *o = out[tBook]) {
            // Values follow the RSVBOOK column list in kScaleTables. A cancelled booking gets the
            // fixed date as BookDate and keeps its own date in DocDate.
            o->raw(isoDate(cancelled ? ccl : date)).t(QByteArray::number(b.slot)).t(b.status).t(code)
                .raw(isoDate(cancelled ? date : b.docDate)).n(tables).t(hall.name).n(meeting ? 0 : 10).t(customerNo(b.customer))
                .t(contact).t(contact).t(phone(r)).t(mobile(r)).n(price).t(sales);
            // RsvDate is filled for about half of the bookings, 0 to 9 days after the document
            // date.
            if (r() % 2)
                o->raw(isoDate(b.docDate.addDays(int(r() % 10))));
            else
                o->null();
            // KeepDay is 7 or 14 for held bookings and 0 otherwise.
            o->n(r() % 2 ? 20000 : 0).t(r() % 3 ? QByteArray() : u("主桌需加高，素食一桌另備")).t(title).t("W16800").t("一般").n(price)
                .t(kSlotTimes[b.slot][0]).t(kSlotTimes[b.slot][1]).t(func).n(tables + int(r() % 4)).n(12).t("10%")
                .t(meeting ? "課桌式" : "圓桌").n(0).n(0).n(0).n(0).n(r() % 4 ? 0 : 1).n(hold ? 7 + 7 * int(r() % 2) : 0).t(sales)
                .raw(isoDate(takeDate)).n(0).n(0).n(0).n(meeting ? 20000 : 0);
            // The confirmation stamp is three days after the document date, but never later than
            // today.
            if (confirmed)
                o->raw(isoStamp(qMin(m_plan.today, b.docDate.addDays(3)), 36000)).t(sales);
            else
                o->null().t("");
            // The cancel stamp is up to 59 days before the event, but never later than today.
            if (cancelled)
                o->raw(isoStamp(qMin(m_plan.today, date.addDays(-int(r() % 60))), 40000)).t(sales);
            else
                o->null().t("");
            o->n(0).n(0).t(cancelled ? u("預算考量") : QByteArray()).raw(stamp).raw(stamp).t(sales);
            o->end();
        }
        if (RowOut *o = out[tDish])
            for (int k = 0; k < dishes; ++k) {
                // 5 and 16 have no common factor, so the first 16 dishes of a booking differ; for
                // func 3 they run 3, 8, 13, 2, and so on. From the seventeenth on, they repeat.
                const int d = (b.func + k * 5) % 16;
                o->t(code).n(k + 1).t(kDishes[d]).t(QByteArray::number(1 + k % 5)).t("").t("K" + QByteArray::number(1 + d % 5))
                    .t("D" + QByteArray::number(d + 1).rightJustified(4, '0')).t("").t("").raw(stamp);
                o->end();
            }
        if (RowOut *o = out[tRent])
            for (int k = 0; k < rents; ++k) {
                // Equipment cycles through the eight entries, starting at the function index.
                const auto &e = kEqpt[(b.func + k) % 8];
                const int qty = 1 + k % 3;
                o->t(code).raw(isoDate(date)).t(e[0]).t(e[1]).t(e[2]).n(qty).n(500 * (1 + k % 6)).n(qty * 500 * (1 + k % 6))
                    .t(kSlotTimes[b.slot][0]).t(kSlotTimes[b.slot][1]).t("").raw(stamp);
                o->end();
            }
        if (RowOut *o = out[tNote])
            for (int k = 0; k < notes; ++k) {
                const auto &d = kDepts[k % 6];
                // PreDay counts down from notes to 1 as k rises.
                o->t(code).n(notes - k).t(d[0]).t(d[1]).t("請於宴前" + QByteArray::number(notes - k) + "天確認第" + QByteArray::number(k + 1) + "項")
                    .t("").t(sales).raw(stamp);
                o->end();
            }
        if (RowOut *o = out[tLog])
            for (int k = 0; k < logs; ++k) {
                // The first entry records creation; the last one of a cancelled booking records
                // the cancellation, and the rest are changes. The stamps are a week and one minute
                // apart.
                o->t(sales).t("DESK-01").t("QMP460").t(code).t(k == 0 ? u("新增") : cancelled && k == logs - 1 ? u("取消") : u("修改"))
                    .t(k == 0 ? u("") : u("人數、金額")).raw(isoStamp(b.docDate.addDays(k * 7), 36000 + k * 60));
                o->end();
            }
    }

    const ScalePlan &m_plan;
    const Pools &m_pools;
    QHash<QString, int> m_nextNo;
};

// Only the 'TR' counters are read, keyed by NoBy (the yyyyMM month).
QHash<QString, int> readCounters(DbConn &c)
{
    QHash<QString, int> next;
    QSqlQuery q = c.query(QStringLiteral("SELECT NoBy, NoNext FROM xxNO WHERE NoCode = 'TR'"));
    while (q.next())
        next.insert(q.value(0).toString(), q.value(1).toInt());
    return next;
}

// A 'building' mark left by an interrupted build splits into one part and is rejected, so that
// site gets rebuilt. A reused site keeps the today it was built with, not the plan's.
bool siteInfo(DbConn &c, const ScalePlan &plan, ScaleSite &out)
{
    const QString mark = c.scalar(QStringLiteral("SELECT ParamValue FROM xxPARAM WHERE ParamID = ?"), {kMark}).toString();
    const QStringList parts = mark.split(QLatin1Char(';'));
    if (parts.size() != 4 || parts[0] != plan.tag())
        return false;
    out.plan = plan;
    out.plan.today = QDate::fromString(parts[1], Qt::ISODate);
    out.busyDay = QDate::fromString(parts[2], Qt::ISODate);
    out.someCustomer = parts[3];
    return out.plan.today.isValid() && out.busyDay.isValid();
}

// The demo's document templates in their folder, which the site's DocPath names.
void setTemplates(DbConn &c, const QString &dir)
{
    QString why;
    if (!QDir().mkpath(dir) || (QDir(dir).isEmpty() && !qmp::WriteDemoTemplates(dir, &why)))
        throw QmpError(-1, QStringLiteral("templates in ") + dir + QStringLiteral(": ") + why);
    if (!SetParamValue(c, QStringLiteral("DocPath"), QDir(dir).absolutePath()))
        throw QmpError(-1, QStringLiteral("the parameter DocPath not set"));
}

} // namespace

bool BuildScaleSite(DbConn &c, const ScalePlan &plan, bool reuse, ScaleSite &out, const QString &templateDir, const QString &dumpDir)
{
    try {
        // The schema exists before any query below reads from it.
        qmp::CreateSchema(c, qmp::SchemaSet::Booking);
        // A dump always builds anew, since it must write files even when the database already
        // holds the site.
        if (reuse && dumpDir.isEmpty() && siteInfo(c, plan, out)) {
            setTemplates(c, templateDir);
            say(QStringLiteral("site reused: %1, today %2").arg(plan.tag(), out.plan.today.toString(Qt::ISODate)));
            return true;
        }
        // Clearing is refused when the bookings carry no mark of this tool.
        const bool marked = c.scalar(QStringLiteral("SELECT count(*) FROM xxPARAM WHERE ParamID = ?"), {kMark}).toInt() > 0;
        if (!marked && c.scalar(QStringLiteral("SELECT count(*) FROM RSVBOOK")).toInt() > 0) {
            std::fprintf(stderr, "qmpbench scale: the database holds bookings that this tool did not make; give it an empty database\n");
            return false;
        }
        QElapsedTimer t;
        t.start();
        // An earlier scale site (another plan, or a build that stopped): emptied first.
        for (const qmp::Table &table : qmp::SchemaTables(qmp::SchemaSet::Booking))
            c.exec(c.isPg() ? QStringLiteral("TRUNCATE ") + table.name + QStringLiteral(" RESTART IDENTITY") : QStringLiteral("DELETE FROM ") + table.name);
        // The demo's settings, codes, set menus, catalogue and halls, without its bookings.
        qmp::FillDemoBookingDb(c, plan.today, 0);
        c.exec(QStringLiteral("DELETE FROM RSVBOOK"));
        c.exec(QStringLiteral("DELETE FROM DEPTNOTE"));
        c.exec(QStringLiteral("DELETE FROM RSVRENT"));
        c.exec(QStringLiteral("DELETE FROM RSVNote"));
        addHalls(c, plan.halls);
        setTemplates(c, templateDir);
        // The mark goes in before any generated row. An interrupted build then passes the check
        // above on the next run, while siteInfo still rejects it.
        c.exec(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES (?, 'building')"), {kMark});

        Pools pools;
        pools.halls = readHalls(c);
        // Families are 64-bit masks, one bit per hall.
        if (pools.halls.size() > 64)
            throw QmpError(-1, QStringLiteral("at most 64 halls"));
        pools.nextNo = readCounters(c);
        // One customer per twenty bookings, with at least 50; 100000 bookings give 5000 customers.
        pools.customers = qMax(50, plan.bookings / 20);
        Generator gen(plan, pools);
        // Dump files when a folder is given, otherwise COPY on PostgreSQL, otherwise prepared
        // INSERTs.
        const RowOut::To to = !dumpDir.isEmpty() ? RowOut::To::File : c.isPg() ? RowOut::To::Server : RowOut::To::Statement;
        if (to == RowOut::To::Statement) {
            // One pass; the rows in a few large transactions.
            DbTransaction tx(c);
            std::vector<std::unique_ptr<RowOut>> outs;
            // Every entry is set, so the single run writes all the tables.
            RowOut *ptrs[kScaleTableCount];
            for (int i = 0; i < kScaleTableCount; ++i) {
                outs.push_back(std::make_unique<RowOut>(to, c, kScaleTables[i], dumpDir));
                ptrs[i] = outs.back().get();
            }
            gen.run(ptrs);
            tx.commit();
        } else {
            // One pass per table, each streamed on its own; on the server all in one transaction.
            if (to == RowOut::To::File && !QDir().mkpath(dumpDir))
                throw QmpError(-1, QStringLiteral("cannot create ") + dumpDir);
            DbTransaction tx(c);
            for (int i = 0; i < kScaleTableCount; ++i) {
                // Only table i is written. The whole plan is generated again, and the fixed seeds
                // make the codes in each table match those in RSVBOOK.
                RowOut *ptrs[kScaleTableCount] = {};
                RowOut o(to, c, kScaleTables[i], dumpDir);
                ptrs[i] = &o;
                gen.run(ptrs);
                // Each COPY is ended before the next table's begins, since a connection runs one
                // COPY at a time.
                o.finish();
                say(QStringLiteral("  %1 %2 rows, %3 s").arg(QLatin1String(kScaleTables[i].name)).arg(o.rows()).arg(t.elapsed() / 1000.0, 0, 'f', 1));
            }
            tx.commit();
        }
        // A dump leaves the counters, the mark (still 'building') and the statistics untouched.
        if (to == RowOut::To::File)
            return true;
        // The counters continue after the codes made here; the planner learns the new tables.
        {
            DbTransaction tx(c);
            // The generator's counters started from these, so each one already includes what the
            // database held.
            const QHash<QString, int> before = readCounters(c);
            for (auto it = gen.counters().cbegin(); it != gen.counters().cend(); ++it)
                if (before.contains(it.key()))
                    c.exec(QStringLiteral("UPDATE xxNO SET NoNext = ? WHERE NoCode = 'TR' AND NoBy = ?"), {it.value(), it.key()});
                else
                    c.exec(QStringLiteral("INSERT INTO xxNO (NoCode, NoBy, NoNext) VALUES ('TR', ?, ?)"), {it.key(), it.value()});
            out.plan = plan;
            out.busyDay = gen.busyDay();
            // The customer count is at least 50, so customer 7 always exists.
            out.someCustomer = QString::fromLatin1(customerNo(7));
            c.exec(QStringLiteral("UPDATE xxPARAM SET ParamValue = ? WHERE ParamID = ?"),
                   {QStringList{plan.tag(), plan.today.toString(Qt::ISODate), out.busyDay.toString(Qt::ISODate), out.someCustomer}.join(QLatin1Char(';')), kMark});
            tx.commit();
        }
        // The server's site settled as its housekeeping leaves a site in use: the rows marked
        // visible to all (so that indexes are read without the table) and the planner's figures.
        c.exec(c.isPg() ? QStringLiteral("VACUUM (ANALYZE)") : QStringLiteral("ANALYZE"));
        // Measured from before the tables were emptied, so it covers the whole build.
        out.buildMs = t.elapsed();
        return true;
    } catch (const QmpError &e) {
        std::fprintf(stderr, "qmpbench scale: %s\n", qUtf8Printable(e.description));
        return false;
    }
}

}
