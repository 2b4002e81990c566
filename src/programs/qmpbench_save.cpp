// qmpbench save: several processes store bookings at once into the halls of one hall family
// and the slots of one date, through the booking save path (code drawn, clash re-run inside the
// transaction under the date lock, booking with 20 dishes, 10 equipment rows and 10 notes).
//   qmpbench save --db "<connection string>" --workers 8 --bookings 400 [--runs 15]
// It asserts (exit code 1 on any failure): no two occupying bookings of related halls (the same
// hall, or one above the other) overlap; no booking code twice; every accepted save stored
// whole with all its child rows; every refused save left no row behind. It reports the saves
// per second, and the latency of one such save beside the floor: the same inserts in one bare
// transaction (goal: at most 2x).
// The schema is made where missing; each run adds its own ten halls (names tagged with the
// run) and leaves them and its bookings in the database. Codes are drawn in the month 2099/01
// so that the site's own numbering is not touched.
// Each worker is this program again with the hidden option --worker: it opens its own
// connection, waits for "go" on standard input and prints one line per save.
#include "core/booking/BookingRecord.h"
#include "core/booking/BookingSave.h"
#include "CommandRegistry.h"
#include "qmpbench_support.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/booking_items/DeptNotes.h"
#include "core/base/Globals.h"
#include "core/booking_items/MenuItems.h"
#include "core/base/QmpError.h"
#include "core/booking_items/RentItems.h"
#include "core/data/Schema.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

void out(const QString &s) { fputs(qUtf8Printable(s + QLatin1Char('\n')), stdout); }
void err(const QString &s) { fputs(qUtf8Printable(s + QLatin1Char('\n')), stderr); }

// Passed to the save as its "today" and used for the record's document dates, which keeps drawn
// codes in that month.
const QDate kBenchToday(2099, 1, 15);   // codes "209901-nnnn"
const int kDishes = 20, kRents = 10, kNotes = 10;
// The three slots are listed in order and never touch, so bookings in different slots never
// overlap in time.
const char *const kSlots[][2] = {{"11:00", "14:00"}, {"14:30", "16:30"}, {"18:00", "21:30"}};

// The ten halls of the family: a ballroom, three partitions, two sub-partitions of each.
struct BenchHall { QString name, parent; };
// Builds 1 + 3 * (1 + 2) = 10 halls in the order ballroom, A, A1, A2, B, B1, B2, C, C1, C2, each
// carrying its parent's name; the ballroom's parent is empty. The parent and every worker build
// this list from the same tag, so the names match the halls the parent inserted.
std::vector<BenchHall> benchHalls(const QString &tag)
{
    std::vector<BenchHall> h{{tag + QStringLiteral("大廳"), QString()}};
    for (const char *p : {"A", "B", "C"}) {
        const QString part = tag + QString::fromLatin1(p) + QStringLiteral("廳");
        h.push_back({part, h[0].name});
        for (int i = 1; i <= 2; ++i)
            h.push_back({part + QString::number(i), part});
    }
    return h;
}

// Same as the numbers command: only the parent passes create = true, and SetDBType follows a
// successful open.
bool openDb(const QString &connStr, bool create)
{
    if (!gvCnn.open(connStr, create)) {
        err(QStringLiteral("save: cannot open the database: ") + gvCnn.lastError());
        return false;
    }
    SetDBType(&gvCnn);
    return true;
}

// The times are "HH:mm" strings from kSlots, and TimeCode is the slot index. RsvType starts with
// one of the prefixes holds() treats as occupying, so every booking made here counts in the
// overlap check.
RsvBookRecord benchBooking(const QString &hall, const QDate &date, int slot, const QString &who)
{
    RsvBookRecord r;
    r.BookDate = date.toString(QStringLiteral("yyyy/MM/dd"));
    r.TimeB = QString::fromLatin1(kSlots[slot][0]);
    r.TimeE = QString::fromLatin1(kSlots[slot][1]);
    r.TimeCode = QString::number(slot);
    r.RsvType = QStringLiteral("已訂");
    r.TblName = hall;
    r.TitlePrint = QStringLiteral("壓力測試 ") + who;
    r.CorpName = QStringLiteral("測試公司");
    r.Contact = QStringLiteral("測試聯絡人");
    r.RsvName = who;
    r.FuncType = QStringLiteral("婚宴");
    r.RsvCount = 12;
    r.Amt = 15000;
    r.DocDate = kBenchToday.toString(QStringLiteral("yyyy/MM/dd"));
    r.TakeDate = r.DocDate;
    r.RsvDate = r.DocDate;
    return r;
}

// The row counts come from kDishes, kRents and kNotes, the same constants the completeness check
// later compares against. Each equipment row carries the booking's date and slot times.
qmp::BookingChildren benchChildren(const QDate &date, int slot)
{
    qmp::BookingChildren k;
    for (int i = 1; i <= kDishes; ++i)
        k.dishes << qmp::menu::MakeDishRow({QString::number(i), QStringLiteral("菜式 %1").arg(i), QStringLiteral("說明"), QString(),
                                            i % 5 == 0 ? QStringLiteral("S2") : QString::number(1 + i % 4), QStringLiteral("K1"),
                                            QStringLiteral("D%1").arg(i, 3, 10, QLatin1Char('0'))});
    for (int i = 0; i < kRents; ++i) {
        qmp::RentRow r = qmp::NewRentRow({QString(), date.toString(QStringLiteral("yyyy/MM/dd")), QString::fromLatin1(kSlots[slot][0]),
                                          QString::fromLatin1(kSlots[slot][1])});
        r[qmp::RentEqptNo] = QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0'));
        r[qmp::RentEqptName] = QStringLiteral("設備 %1").arg(i);
        r[qmp::RentQty] = QStringLiteral("2");
        r[qmp::RentPrice] = QStringLiteral("500");
        k.rents.push_back(r);
    }
    for (int i = 0; i < kNotes; ++i) {
        qmp::NoteRow n = qmp::NewNoteRow(QStringLiteral("部門%1").arg(i), QStringLiteral("bench"));
        n[qmp::NotePreDay] = QString::number(i);
        n[qmp::NoteDeptRmk] = QStringLiteral("備註 %1").arg(i);
        k.notes.push_back(n);
    }
    return k;
}

qmp::SaveContext benchContext(const QString &who)
{
    qmp::SaveContext c;
    c.userId = who;
    c.progId = QStringLiteral("QMPBENCH");
    return c;
}

// ---- a worker -----------------------------------------------------------------------------

int runWorker(const QStringList &args)
{
    const QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    const QString tag = qmp::OptionValue(args, QStringLiteral("--tag"));
    const QDate date = QDate::fromString(qmp::OptionValue(args, QStringLiteral("--date")), QStringLiteral("yyyy/MM/dd"));
    const int index = qmp::OptionValue(args, QStringLiteral("--index")).toInt();
    const int count = qmp::OptionValue(args, QStringLiteral("--count")).toInt();
    if (!openDb(db, false))
        return 2;
    if (!bench::WaitForGo())
        return 3;
    const std::vector<BenchHall> halls = benchHalls(tag);
    QRandomGenerator rnd(quint32(1000 + index));
    const QString who = QStringLiteral("W%1").arg(index);
    const qmp::SaveContext ctx = benchContext(who);
    QString lines;
    for (int i = 0; i < count; ++i) {
        const int slot = int(rnd.bounded(3));
        RsvBookRecord rec = benchBooking(halls[size_t(rnd.bounded(int(halls.size())))].name, date, slot, who);
        qmp::BookingChildren kids = benchChildren(date, slot);
        QElapsedTimer t;
        t.start();
        const qmp::SaveResult r = qmp::SaveNewBooking(gvCnn, rec, kids, ctx, qmp::SaveClashCheck(), kBenchToday);
        const qint64 us = t.nsecsElapsed() / 1000;
        // Each save produces one line: "ok code us", "clash code us" or "fail code us message".
        // Line breaks in the message become spaces so it stays on one line, and "-" stands in for
        // an empty code.
        switch (r.outcome) {
        case qmp::SaveOutcome::Saved: lines += QStringLiteral("ok %1 %2\n").arg(r.code).arg(us); break;
        case qmp::SaveOutcome::Clash: lines += QStringLiteral("clash %1 %2\n").arg(r.code).arg(us); break;
        default:
            lines += QStringLiteral("fail %1 %2 %3\n").arg(r.code.isEmpty() ? QStringLiteral("-") : r.code).arg(us)
                         .arg(QString(r.message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        }
    }
    // The worker exits 0 even when saves fail or clash; outcomes reach the parent only through
    // these lines.
    fputs(qUtf8Printable(lines), stdout);
    return 0;
}

// ---- latency beside the floor -----------------------------------------------------------------

// A bound value for every column kind, so that the floor inserts every column the writers insert.
QVariant sampleValue(const qmp::Column &c, int i)
{
    switch (c.type) {
    case qmp::ColType::Number: case qmp::ColType::Integer: case qmp::ColType::Money: return i;
    case qmp::ColType::Date: return QDate(2099, 2, 1);
    case qmp::ColType::DateTime: return QDateTime(QDate(2099, 2, 1), QTime(12, 0));
    default: return QStringLiteral("F%1").arg(i).left(c.len > 0 ? c.len : 40);
    }
}

// The floor: one booking row, its dishes, equipment rows and notes inserted with prepared
// statements in one transaction, every column bound, nothing read, no lock, no check. With
// perRow, each row goes through the connection layer as its own statement (prepared, run and
// dropped, as the record writers do): how much of the distance is the connection layer's.
qint64 floorSave(int i, bool perRow = false)
{
    QElapsedTimer t;
    t.start();
    DbTransaction tx(gvCnn);
    const std::pair<const char *, int> tables[] = {{"RSVBOOK", 1}, {"RSVTRITEM", kDishes}, {"RSVRENT", kRents}, {"DEPTNOTE", kNotes}};
    for (const auto &[name, rows] : tables) {
        const qmp::Table *table = qmp::FindTable(QString::fromLatin1(name));
        QStringList cols, marks;
        std::vector<const qmp::Column *> bound;
        for (const qmp::Column &c : table->columns) {
            if (c.type == qmp::ColType::Identity)
                continue;
            cols << c.name;
            marks << QStringLiteral("?");
            bound.push_back(&c);
        }
        QSqlQuery q(gvCnn.db());
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QString::fromLatin1(name), cols.join(u','), marks.join(u',')));
        for (int r = 0; r < rows; ++r) {
            QVariantList values;
            for (size_t k = 0; k < bound.size(); ++k)
                values << (bound[k]->name.compare(u"RsvCode", Qt::CaseInsensitive) == 0 ? QVariant(QStringLiteral("FLOOR-%1").arg(i))
                                                                                        : sampleValue(*bound[k], r));
            // In per-row mode the prepared statement is only used for its SQL text; gvCnn.exec
            // runs each row on its own.
            if (perRow) {
                gvCnn.exec(q.lastQuery(), values);
                continue;
            }
            for (const QVariant &v : values)
                q.addBindValue(gvCnn.bindValue(v));
            if (!q.exec())
                throw QmpError(-1, QStringLiteral("floor insert into %1 failed").arg(QString::fromLatin1(name)));
        }
    }
    tx.commit();
    return t.nsecsElapsed() / 1000;
}

// ---- checks over what the workers stored ----------------------------------------------------------

struct Stored { qint64 rno; QString code, hall, timeB, timeE, type; };

// A booking occupies its hall when its type begins with one of three prefixes; other types never
// take part in the overlap check.
bool holds(const QString &type)
{
    return type.startsWith(QStringLiteral("已")) || type.startsWith(QStringLiteral("確")) || type.startsWith(QStringLiteral("保"));
}

// The table name is spliced into the SQL, so only the four fixed table names are passed in.
int childCount(const char *table, const QString &code)
{
    return gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RsvCode = ?").arg(QString::fromLatin1(table)), {code}).toInt();
}

// Parent side: at least 3 latency runs are made. bookings must be at least workers so that every
// worker gets one save or more.
int runSave(const QStringList &args)
{
    if (args.contains(QStringLiteral("--worker")))
        return runWorker(args);
    const QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    const int workers = qmp::OptionValue(args, QStringLiteral("--workers"), QStringLiteral("8")).toInt();
    const int bookings = qmp::OptionValue(args, QStringLiteral("--bookings"), QStringLiteral("400")).toInt();
    const int runs = qMax(3, qmp::OptionValue(args, QStringLiteral("--runs"), QStringLiteral("15")).toInt());
    if (db.isEmpty() || workers < 1 || bookings < workers) {
        err(QStringLiteral("usage: qmpbench save --db \"<connection string>\" --workers N --bookings M [--runs R]"));
        return 64;
    }
    QTemporaryDir tmp;
    // The error and log file paths point into a temporary directory that QTemporaryDir removes
    // when runSave returns.
    gvErrFile = tmp.path() + QStringLiteral("/QMPBENCH.ERR");
    gvLogFile = tmp.path() + QStringLiteral("/QMPBENCH.LOG");
    if (!openDb(db, true))
        return 2;
    // The tag is "S", the month-to-second timestamp, a dash and the process id modulo 1000. It
    // makes this run's hall names distinct from those of earlier runs.
    const QString tag = QStringLiteral("S%1-%2").arg(QDateTime::currentDateTime().toString(QStringLiteral("MMddHHmmss")))
                            .arg(QCoreApplication::applicationPid() % 1000);
    const std::vector<BenchHall> halls = benchHalls(tag);
    const QDate date(2099, 6, 15);
    QHash<QString, QString> parentOf;
    QStringList hallNames;
    try {
        qmp::CreateSchema(gvCnn, qmp::SchemaSet::Booking);
        int no = 1;
        for (const BenchHall &h : halls) {
            // The halls are numbered 1..10 in list order, and Remark holds the parent's name.
            // parentOf keeps the same relation for the overlap check.
            gvCnn.exec(QStringLiteral("INSERT INTO TblInfo (TblName, TblType, AreaNo, TblNo, TblSeat, Remark) VALUES (?, 'R', 'SV', ?, 100, ?)"),
                       {h.name, no++, h.parent});
            parentOf.insert(h.name, h.parent);
            hallNames << h.name;
        }
    } catch (const QmpError &e) {
        err(QStringLiteral("save: cannot prepare the tables and halls: ") + e.description);
        return 2;
    }

    // Latency of one save (free hall and slot: a new date each time) beside the floor.
    std::vector<double> saveUs, floorUs, perRowUs;
    try {
        // Run i books the evening slot of halls[3] on 2099/08/01 plus i days, so each save finds
        // its hall free and never refuses. These dates also keep the latency bookings out of the
        // family's count on the concurrent date. Each save is followed by the bare floor and the
        // per-row floor with the same i.
        for (int i = 0; i < runs; ++i) {
            const QDate d = QDate(2099, 8, 1).addDays(i);
            RsvBookRecord rec = benchBooking(halls[3].name, d, 2, QStringLiteral("L"));
            qmp::BookingChildren kids = benchChildren(d, 2);
            QElapsedTimer t;
            t.start();
            const qmp::SaveResult r = qmp::SaveNewBooking(gvCnn, rec, kids, benchContext(QStringLiteral("L")),
                                                          qmp::SaveClashCheck(), kBenchToday);
            saveUs.push_back(double(t.nsecsElapsed() / 1000));
            if (!r.ok()) {
                err(QStringLiteral("save: the latency save failed: ") + r.message);
                return 1;
            }
            floorUs.push_back(double(floorSave(i)));
            perRowUs.push_back(double(floorSave(i, true)));
        }
    } catch (const QmpError &e) {
        err(QStringLiteral("save: the floor failed: ") + e.description);
        return 2;
    }

    // The concurrent run.
    std::vector<QStringList> workerArgs;
    for (int i = 0; i < workers; ++i) {
        // The remainder goes to the first workers; for example, 10 bookings over 4 workers give 3,
        // 3, 2 and 2.
        const int count = bookings / workers + (i < bookings % workers ? 1 : 0);
        workerArgs.push_back({QStringLiteral("save"), QStringLiteral("--worker"), QStringLiteral("--db"), db, QStringLiteral("--tag"), tag,
                              QStringLiteral("--date"), date.toString(QStringLiteral("yyyy/MM/dd")), QStringLiteral("--index"), QString::number(i),
                              QStringLiteral("--count"), QString::number(count)});
    }
    std::vector<std::unique_ptr<QProcess>> procs;
    QString runError;
    // 1800000 is thirty minutes in milliseconds.
    const qint64 wallMs = bench::RunWorkers(workerArgs, 1800000, &procs, &runError);
    if (wallMs < 0) {
        err(QStringLiteral("save: ") + runError);
        return 2;
    }

    QStringList accepted, refused, failures;
    int clashes = 0;
    std::vector<double> workerUs;
    int crashed = 0;
    for (size_t i = 0; i < procs.size(); ++i) {
        QProcess &p = *procs[i];
        for (const QByteArray &raw : p.readAllStandardOutput().split('\n')) {
            const QStringList f = QString::fromUtf8(raw).trimmed().split(QLatin1Char(' '));
            // Lines with fewer than three fields, such as the empty piece after the last newline,
            // are skipped. The third field is the save's microseconds for every outcome.
            if (f.size() < 3)
                continue;
            workerUs.push_back(f[2].toDouble());
            if (f[0] == u"ok")
                accepted << f[1];
            else if (f[0] == u"clash") {
                refused << f[1];
                ++clashes;
            }
            else {
                failures << f.mid(1).join(QLatin1Char(' '));
                // A failed save that did draw a code is checked with the refused ones, so any rows
                // it left behind are found.
                if (f[1] != u"-")
                    refused << f[1];
            }
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            ++crashed;
            err(QStringLiteral("save: worker %1 failed (exit %2): %3")
                    .arg(i + 1).arg(p.exitCode()).arg(QString::fromUtf8(p.readAllStandardError()).trimmed()));
        }
    }

    // What the database holds for the family on the date.
    std::vector<Stored> rows;
    {
        QStringList marks;
        QVariantList params{date};
        for (const QString &h : hallNames) {
            marks << QStringLiteral("?");
            params << h;
        }
        // Reads every booking of the concurrent date in this run's halls. Values are trimmed
        // before they are compared.
        QSqlQuery q = gvCnn.query(QStringLiteral("SELECT RNo, RsvCode, TblName, TimeB, TimeE, RsvType FROM RSVBOOK WHERE BookDate = ? AND TblName IN (")
                                      + marks.join(u',') + QStringLiteral(")"),
                                  params);
        while (q.next())
            rows.push_back({q.value(0).toLongLong(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                            q.value(3).toString().trimmed(), q.value(4).toString().trimmed(), q.value(5).toString().trimmed()});
    }
    // Two halls are related when one is the other or an ancestor of it. For example, A1 and the
    // ballroom are related, A and A2 are related, but A1 and B1 are not. The walk stops at the
    // ballroom's empty parent, and the guard caps it at 16 steps.
    auto related = [&](const QString &a, const QString &b) {
        auto above = [&](QString x, const QString &y) {
            for (int guard = 0; guard < 16 && !x.isEmpty(); ++guard) {
                if (x == y)
                    return true;
                x = parentOf.value(x);
            }
            return false;
        };
        return above(a, b) || above(b, a);
    };
    int overlaps = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = i + 1; j < rows.size(); ++j) {
            const Stored &a = rows[i], &b = rows[j];
            // The times compare as "HH:mm" strings, and equal end and start times count as
            // overlap. For example, 14:30-16:30 against 18:00-21:30 fails the second test, since
            // "16:30" >= "18:00" is false.
            if (holds(a.type) && holds(b.type) && related(a.hall, b.hall) && a.timeB <= b.timeE && a.timeE >= b.timeB) {
                // Every overlap is counted, but only the first five are printed.
                if (++overlaps <= 5)
                    err(QStringLiteral("save: overlap %1 (%2 %3-%4) and %5 (%6 %7-%8)")
                            .arg(a.code, a.hall, a.timeB, a.timeE, b.code, b.hall, b.timeB, b.timeE));
            }
        }
    // Duplicates are counted three ways: codes repeated among the date's rows, reported codes
    // stored more than once anywhere, and codes that workers reported more than once. For example,
    // two "ok A" lines add 1.
    QSet<QString> codes;
    int duplicates = 0;
    for (const Stored &s : rows)
        if (codes.contains(s.code))
            ++duplicates;
        else
            codes.insert(s.code);
    // Codes of this run stored anywhere (a refused code must not be stored under another date either).
    const QStringList all = accepted + refused;
    for (const QString &c : all)
        if (gvCnn.scalar(QStringLiteral("SELECT COUNT(*) FROM RSVBOOK WHERE RsvCode = ?"), {c}).toInt() > 1)
            ++duplicates;
    const int distinctReported = int(QSet<QString>(all.begin(), all.end()).size());
    duplicates += int(all.size()) - distinctReported;
    int incomplete = 0, leftovers = 0;
    // An accepted save must have exactly one booking row and 20, 10 and 10 child rows.
    for (const QString &c : accepted)
        if (childCount("RSVBOOK", c) != 1 || childCount("RSVTRITEM", c) != kDishes || childCount("RSVRENT", c) != kRents
            || childCount("DEPTNOTE", c) != kNotes)
            ++incomplete;
    // A refused code must have no row in any of the four tables.
    for (const QString &c : refused)
        if (childCount("RSVBOOK", c) + childCount("RSVTRITEM", c) + childCount("RSVRENT", c) + childCount("DEPTNOTE", c) > 0)
            ++leftovers;
    const int storedOfRun = int(rows.size());

    const double saveMed = bench::Median(saveUs), floorMed = bench::Median(floorUs);
    // The ratio is 0 when the floor median is 0.
    const double ratio = floorMed > 0 ? saveMed / floorMed : 0;
    out(QStringLiteral("database    %1").arg(gvCnn.provider()));
    out(QStringLiteral("halls       %1 (one family: a ballroom, 3 partitions, 6 sub-partitions, tag %2), 3 slots of %3")
            .arg(halls.size()).arg(tag, date.toString(QStringLiteral("yyyy/MM/dd"))));
    out(QStringLiteral("workers     %1 processes, %2 saves of a booking with %3 dishes, %4 equipment rows, %5 notes")
            .arg(workers).arg(bookings).arg(kDishes).arg(kRents).arg(kNotes));
    out(QStringLiteral("outcome     %1 stored, %2 refused (clash), %3 failed; %4 bookings of the family on the date")
            .arg(accepted.size()).arg(clashes).arg(failures.size()).arg(storedOfRun));
    for (int i = 0; i < std::min<int>(int(failures.size()), 5); ++i)
        err(QStringLiteral("save: failed save: ") + failures[i]);
    // Saves per second counts accepted and refused saves, including failed ones that drew a code.
    out(QStringLiteral("time        %1 ms wall, %2 saves/s, worker save median %3 ms")
            .arg(wallMs).arg(wallMs > 0 ? QString::number(double(accepted.size() + refused.size()) * 1000.0 / double(wallMs), 'f', 1) : QStringLiteral("-"))
            .arg(bench::Median(workerUs) / 1000.0, 0, 'f', 2));
    out(QStringLiteral("latency     one save %1 ms, bare inserts %2 ms, ratio %3 (goal <= 2), median of %4")
            .arg(saveMed / 1000.0, 0, 'f', 2).arg(floorMed / 1000.0, 0, 'f', 2).arg(ratio, 0, 'f', 2).arg(runs));
    out(QStringLiteral("            the same inserts one statement each through the connection layer %1 ms (save / that %2)")
            .arg(bench::Median(perRowUs) / 1000.0, 0, 'f', 2).arg(bench::Median(perRowUs) > 0 ? saveMed / bench::Median(perRowUs) : 0, 0, 'f', 2));
    out(QStringLiteral("overlaps    %1").arg(overlaps));
    out(QStringLiteral("duplicates  %1").arg(duplicates));
    out(QStringLiteral("incomplete  %1 stored saves without all their rows").arg(incomplete));
    out(QStringLiteral("leftovers   %1 refused saves with rows left behind").arg(leftovers));
    // Besides the zero counts, every save must end stored or refused by a clash. The family must
    // hold exactly the accepted bookings on the date.
    const bool ok = crashed == 0 && failures.isEmpty() && overlaps == 0 && duplicates == 0 && incomplete == 0 && leftovers == 0
                    && int(accepted.size()) + clashes == bookings && storedOfRun == int(accepted.size());
    out(ok ? QStringLiteral("result      OK") : QStringLiteral("result      FAILED"));
    return ok ? 0 : 1;
}

// A namespace-scope object whose constructor receives the command name, its usage text and runSave
// as the entry point.
const qmp::RegisterCommand reg("save", "--db \"<connection string>\" --workers N --bookings M [--runs R]", runSave);
}
