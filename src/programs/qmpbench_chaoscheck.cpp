// qmpbench chaoscheck: the independent check of a database after "qmpbench chaos", with its journal.
//   qmpbench chaoscheck --db "<connection string>" --journal FILE
// It reads what is stored and what the desks said they committed, and prints every violation:
//   overlap    two bookings of one hall whose statuses both begin with 已 share a moment (closed
//              spans, compared as the clash queries compare the time texts)
//   family     an occupying booking (已/確/保) shares a moment with one of a hall above or below
//   code       a booking code stored twice
//   children   a booking with some but not all of its dishes, equipment rows and notes; an
//              equipment row whose date is not its booking's; a child row without its booking
//   date       a booking without a real date or without real start and end times
//   chain      per booking, the journal's lines do not form one chain of versions: a fork (two
//              writes from one version), a change that stored no new version, a line off the
//              chain, a chain that does not end at the stored UpdDate, or replayed values that
//              differ from the row
// Exit code 0 when nothing was found, 1 when anything was, 2 when it could not check.
#include "qmpbench_chaos.h"
#include "CommandRegistry.h"
#include "core/data/Connection.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/QmpError.h"
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

namespace {

struct Stored
{
    QString code, hall, date, timeB, timeE, type, version;
    double count = 0;
    int dishes = 0, rents = 0, notes = 0;
};

bool occupies(const QString &t) { return t.startsWith(u'已') || t.startsWith(u'確') || t.startsWith(u'保'); }
bool overlaps(const Stored &a, const Stored &b) { return a.timeB <= b.timeE && b.timeB <= a.timeE; }
QString describe(const Stored &s)
{
    return QStringLiteral("%1 (%2 %3 %4-%5 %6)").arg(s.code, s.hall, s.date, s.timeB, s.timeE, s.type);
}

class Checker
{
public:
    int found = 0;
    std::map<QString, int> byKind;
    void report(const QString &kind, const QString &what)
    {
        ++found;
        ++byKind[kind];
        std::printf("%-9s %s\n", qUtf8Printable(kind), qUtf8Printable(what));
    }

    void readDatabase(DbConn &cnn);
    void checkHalls();
    void checkRows();
    void checkChains(const std::vector<chaos::JournalLine> &lines);

private:
    bool related(const QString &above, QString below) const
    {
        for (int guard = 0; guard < 32 && !below.isEmpty(); ++guard) {
            below = m_parent.value(below);
            if (below == above)
                return true;
        }
        return false;
    }
    std::vector<Stored> m_rows;
    QHash<QString, QString> m_parent;
    QHash<QString, int> m_codeCount;
    QStringList m_orphans;
    QList<QPair<QString, QString>> m_rentDates;   // code, date of each equipment row
};

void Checker::readDatabase(DbConn &cnn)
{
    QSqlQuery h = cnn.query(QStringLiteral("SELECT TblName, Remark FROM TblInfo"));
    while (h.next())
        m_parent.insert(h.value(0).toString().trimmed(), h.value(1).toString().trimmed());
    h.finish();
    const QString version = cnn.isPg() ? QStringLiteral("CAST(UpdDate AS text)") : QStringLiteral("UpdDate");
    QSqlQuery q = cnn.query(QStringLiteral("SELECT RsvCode, TblName, BookDate, TimeB, TimeE, RsvType, ") + version
                            + QStringLiteral(", RsvCount FROM RSVBOOK ORDER BY RNo"));
    QHash<QString, size_t> at;
    while (q.next()) {
        Stored s;
        s.code = q.value(0).toString().trimmed();
        s.hall = q.value(1).toString().trimmed();
        s.date = chaos::DateText(q.value(2));
        s.timeB = q.value(3).toString().trimmed();
        s.timeE = q.value(4).toString().trimmed();
        s.type = q.value(5).toString().trimmed();
        s.version = chaos::VersionText(q.value(6));
        s.count = qmp::Val(q.value(7));
        if (++m_codeCount[s.code] == 1)
            at.insert(s.code, m_rows.size());
        m_rows.push_back(s);
    }
    q.finish();
    for (const char *table : {"RSVTRITEM", "RSVRENT", "DEPTNOTE"}) {
        QSqlQuery c = cnn.query(QStringLiteral("SELECT RsvCode, COUNT(*) FROM %1 GROUP BY RsvCode").arg(QString::fromLatin1(table)));
        while (c.next()) {
            const QString code = c.value(0).toString().trimmed();
            const int n = c.value(1).toInt();
            if (!at.contains(code)) {
                m_orphans << QStringLiteral("%1 rows of %2 for %3").arg(n).arg(QString::fromLatin1(table), code);
                continue;
            }
            Stored &s = m_rows[at.value(code)];
            const QString t = QString::fromLatin1(table);
            (t == u"RSVTRITEM" ? s.dishes : t == u"RSVRENT" ? s.rents : s.notes) = n;
        }
    }
    QSqlQuery r = cnn.query(QStringLiteral("SELECT RsvCode, BookDate FROM RSVRENT"));
    while (r.next())
        m_rentDates << qMakePair(r.value(0).toString().trimmed(), chaos::DateText(r.value(1)));
}

void Checker::checkHalls()
{
    // Bookings by date, each pair of one date compared once.
    std::map<QString, std::vector<const Stored *>> byDate;
    for (const Stored &s : m_rows)
        if (occupies(s.type))
            byDate[s.date].push_back(&s);
    for (const auto &[date, list] : byDate)
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = i + 1; j < list.size(); ++j) {
                const Stored &a = *list[i], &b = *list[j];
                if (!overlaps(a, b))
                    continue;
                if (a.hall == b.hall && a.type.startsWith(u'已') && b.type.startsWith(u'已'))
                    report(QStringLiteral("overlap"), describe(a) + QStringLiteral(" and ") + describe(b));
                else if (a.hall != b.hall && (related(a.hall, b.hall) || related(b.hall, a.hall)))
                    report(QStringLiteral("family"), describe(a) + QStringLiteral(" and ") + describe(b));
            }
}

void Checker::checkRows()
{
    static const QRegularExpression time(QStringLiteral("^(([01]\\d|2[0-3]):[0-5]\\d|24:00)$"));
    QHash<QString, QString> dateOf;
    for (const Stored &s : m_rows) {
        if (m_codeCount.value(s.code) > 1 && !dateOf.contains(s.code))
            report(QStringLiteral("code"), QStringLiteral("%1 stored %2 times").arg(s.code).arg(m_codeCount.value(s.code)));
        dateOf.insert(s.code, s.date);
        const bool none = s.dishes == 0 && s.rents == 0 && s.notes == 0;
        const bool all = s.dishes == chaos::kDishes && s.rents == chaos::kRents && s.notes == chaos::kNotes;
        if (!none && !all)
            report(QStringLiteral("children"), QStringLiteral("%1 has %2 dishes, %3 equipment rows, %4 notes (all: %5, %6, %7; or none)")
                                                   .arg(s.code).arg(s.dishes).arg(s.rents).arg(s.notes)
                                                   .arg(chaos::kDishes).arg(chaos::kRents).arg(chaos::kNotes));
        if (s.date.isEmpty() || !time.match(s.timeB).hasMatch() || !time.match(s.timeE).hasMatch())
            report(QStringLiteral("date"), QStringLiteral("%1 has date \"%2\", times \"%3\"-\"%4\"").arg(s.code, s.date, s.timeB, s.timeE));
    }
    for (const QString &o : m_orphans)
        report(QStringLiteral("children"), QStringLiteral("orphan: ") + o);
    QSet<QString> toldRent;
    for (const auto &[code, date] : m_rentDates)
        if (dateOf.contains(code) && dateOf.value(code) != date && !toldRent.contains(code)) {
            toldRent.insert(code);
            report(QStringLiteral("children"),
                   QStringLiteral("%1 is on %2, its equipment rows on %3").arg(code, dateOf.value(code), date));
        }
}

QString where(const chaos::JournalLine &l)
{
    return QStringLiteral("%1 (worker %2 op %3)").arg(l.op).arg(l.worker).arg(l.seq);
}

void Checker::checkChains(const std::vector<chaos::JournalLine> &lines)
{
    std::map<QString, std::vector<const chaos::JournalLine *>> byCode;
    for (const chaos::JournalLine &l : lines)
        byCode[l.code].push_back(&l);
    QHash<QString, const Stored *> stored;
    for (const Stored &s : m_rows)
        if (!stored.contains(s.code))
            stored.insert(s.code, &s);
    for (const auto &[code, list] : byCode) {
        std::vector<const chaos::JournalLine *> inserts, writes;
        for (const chaos::JournalLine *l : list)
            (chaos::InsertsRow(*l) ? inserts : writes).push_back(l);
        if (inserts.size() > 1)
            report(QStringLiteral("chain"), QStringLiteral("%1 inserted %2 times").arg(code).arg(inserts.size()));
        // Two writes that began from one version: the later one did not see the earlier.
        std::map<QString, std::vector<const chaos::JournalLine *>> from;
        for (const chaos::JournalLine *l : writes)
            from[l->before].push_back(l);
        for (const auto &[version, ls] : from)
            if (ls.size() > 1) {
                QStringList ops;
                for (const chaos::JournalLine *l : ls)
                    ops << where(*l) + QStringLiteral(" -> ") + (l->after.isEmpty() ? QStringLiteral("(none)") : l->after);
                report(QStringLiteral("chain"),
                       QStringLiteral("%1 fork at version \"%2\": %3").arg(code, version, ops.join(QStringLiteral(", "))));
            }
        // A new row may start without a version; every later write must give it a new one, or a
        // desk that read the row before that write cannot tell that it changed.
        for (const chaos::JournalLine *l : writes)
            if (l->op != u"delete" && (l->after.isEmpty() || l->after == l->before))
                report(QStringLiteral("chain"), QStringLiteral("%1 %2 stored no new version (before \"%3\", after \"%4\")")
                                                    .arg(code, where(*l), l->before, l->after));

        // The walk from the insert (or, for a booking older than the journal, from the write no
        // other line leads to), always taking the first line in journal order at a fork.
        QSet<const chaos::JournalLine *> visited;
        const chaos::JournalLine *start = inserts.empty() ? nullptr : inserts.front();
        if (!start) {
            QSet<QString> afters;
            for (const chaos::JournalLine *l : list)
                afters.insert(l->after);
            for (const chaos::JournalLine *l : writes)
                if (!afters.contains(l->before) || l->before == l->after) {
                    start = l;
                    break;
                }
            if (!start)
                start = writes.front();
        }
        QJsonObject values = start->set;
        QString version = start->after;
        bool deleted = start->op == u"delete";
        visited.insert(start);
        for (;;) {
            const chaos::JournalLine *next = nullptr;
            for (const chaos::JournalLine *l : from[version])
                if (!visited.contains(l)) {
                    next = l;
                    break;
                }
            if (!next || deleted)
                break;
            visited.insert(next);
            for (auto it = next->set.begin(); it != next->set.end(); ++it)
                values.insert(it.key(), it.value());
            version = next->after;
            deleted = next->op == u"delete";
        }
        for (const chaos::JournalLine *l : list)
            if (!visited.contains(l))
                report(QStringLiteral("chain"), QStringLiteral("%1 %2 is off the chain (before \"%3\", after \"%4\")")
                                                    .arg(code, where(*l), l->before, l->after));
        const Stored *row = stored.value(code);
        if (deleted) {
            if (row)
                report(QStringLiteral("chain"), QStringLiteral("%1 deleted by the journal's chain but stored").arg(code));
            continue;
        }
        if (!row) {
            report(QStringLiteral("chain"), QStringLiteral("%1 gone without a delete on its chain").arg(code));
            continue;
        }
        if (row->version != version)
            report(QStringLiteral("chain"), QStringLiteral("%1 chain ends at version \"%2\", stored UpdDate \"%3\"").arg(code, version, row->version));
        QStringList differ;
        const auto compare = [&](const char *key, const QString &actual) {
            const QJsonValue v = values.value(QString::fromLatin1(key));
            if (!v.isUndefined() && v.toString() != actual)
                differ << QStringLiteral("%1 \"%2\" stored \"%3\"").arg(QString::fromLatin1(key), v.toString(), actual);
        };
        compare("BookDate", row->date);
        compare("TblName", row->hall);
        compare("RsvType", row->type);
        if (const QJsonValue c = values.value(QStringLiteral("RsvCount")); !c.isUndefined() && c.toDouble() != row->count)
            differ << QStringLiteral("RsvCount %1 stored %2").arg(c.toDouble()).arg(row->count);
        if (!differ.isEmpty())
            report(QStringLiteral("chain"), QStringLiteral("%1 replayed values differ: %2").arg(code, differ.join(QStringLiteral("; "))));
    }
}

int runChaosCheck(const QStringList &args)
{
    const QString db = qmp::OptionValue(args, QStringLiteral("--db"));
    const QString journalFile = qmp::OptionValue(args, QStringLiteral("--journal"));
    if (db.isEmpty() || journalFile.isEmpty()) {
        std::fputs("usage: qmpbench chaoscheck --db \"<connection string>\" --journal FILE\n", stderr);
        return 64;
    }
    QTemporaryDir tmp;
    gvErrFile = tmp.path() + QStringLiteral("/QMPBENCH.ERR");
    gvLogFile = tmp.path() + QStringLiteral("/QMPBENCH.LOG");
    QFile f(journalFile);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "chaoscheck: cannot read the journal %s\n", qUtf8Printable(journalFile));
        return 2;
    }
    Checker check;
    std::vector<chaos::JournalLine> lines;
    int lineNo = 0;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        ++lineNo;
        if (raw.trimmed().isEmpty())
            continue;
        chaos::JournalLine l;
        QString error;
        if (chaos::ParseJournalLine(raw, l, &error))
            lines.push_back(l);
        else
            check.report(QStringLiteral("journal"), QStringLiteral("line %1: %2").arg(lineNo).arg(error));
    }
    DbConn cnn(QStringLiteral("chaoscheck"));
    if (!cnn.open(db)) {
        std::fprintf(stderr, "chaoscheck: %s\n", qUtf8Printable(cnn.lastError()));
        return 2;
    }
    try {
        check.readDatabase(cnn);
    } catch (const QmpError &e) {
        std::fprintf(stderr, "chaoscheck: %s\n", qUtf8Printable(e.description));
        return 2;
    }
    check.checkHalls();
    check.checkRows();
    check.checkChains(lines);
    QStringList summary;
    for (const auto &[kind, n] : check.byKind)
        summary << QStringLiteral("%1 %2").arg(kind).arg(n);
    std::printf("checked     %s, %zu journal lines: %s\n", qUtf8Printable(cnn.provider()), lines.size(),
                check.found == 0 ? "nothing found" : qUtf8Printable(summary.join(QStringLiteral(", "))));
    return check.found == 0 ? 0 : 1;
}

const qmp::RegisterCommand reg("chaoscheck", "--db \"<connection string>\" --journal FILE", runChaosCheck);

} // namespace
