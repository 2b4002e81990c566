#pragma once
// The pieces "qmpbench chaos" (worker processes driving the booking window) and
// "qmpbench chaoscheck" (the independent check afterwards) share: the hall tree and the
// lookup rows a run works on, the journal's lines, and the one text form of versions and dates
// both sides compare.
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class DbConn;

namespace chaos {

// A hall of the run's tree: its parent's name (empty for a hall that stands alone or on top).
struct Hall
{
    QString name, parent;
};
// A ballroom with two sections of two partitions each, and three halls that stand alone.
const std::vector<Hall> &Halls();

// What every booking the workers create carries: dishes, equipment rows, department notes.
inline constexpr int kDishes = 20, kRents = 10, kNotes = 10;

// The statuses of the run: occupying (已訂, 確認, 保留) and waiting (候補).
const QStringList &Statuses();

// Makes the booking schema where missing and the run's halls, time slots, status, function,
// department and equipment rows that are not there yet. Raises QmpError.
void PrepareDatabase(DbConn &cnn);

// A version (UpdDate as the database gives it: date-time value or text, micro- or milliseconds)
// as "yyyy-MM-dd HH:mm:ss.zzz"; empty for NULL.
QString VersionText(const QVariant &v);
// A stored date (value or text) as "yyyy/MM/dd"; empty for NULL or no date.
QString DateText(const QVariant &v);

// One journal line: one booking row written by one committed operation.
struct JournalLine
{
    QString op;       // new, change, copy, copydays, movedate, movehall, cancel, delete, follow
    QString code;
    QString before;   // UpdDate of the row when the edit began (empty for a new row)
    QString after;    // UpdDate the commit stored (empty for a delete)
    QJsonObject set;  // BookDate (yyyy/MM/dd), TblName, RsvCount (number), RsvType: the values it stored
    int worker = 0;   // which worker, and its operation's number: the lines of one operation
    int seq = 0;
};
QByteArray JournalText(const JournalLine &line);
// False for a line that is not a journal line (the reason in *error).
bool ParseJournalLine(const QByteArray &text, JournalLine &line, QString *error);
// A line whose row the operation inserted (a new booking or a copy); the rest changed or deleted a row.
bool InsertsRow(const JournalLine &line);

// The trigger through which workers on a server see the booking rows their own session wrote
// (the file database needs none: each worker observes its own connection). Raise QmpError.
void InstallServerObserver(DbConn &cnn);
void RemoveServerObserver(DbConn &cnn);

// One worker process (qmpbench chaos --worker ...): the booking window and its operations.
int RunWorker(const QStringList &args);

}
