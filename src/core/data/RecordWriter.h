#pragma once
// The common part of the record writers (fd<TABLE>): one INSERT or UPDATE per
// record, every value bound by its kind, FileDate/UpdDate from the server
// clock of the connection written to, the new RNo read back on the same connection.
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class DbConn;

namespace qmp::rec {

enum class Kind {
    Text,      // trimmed of blanks; must fit the column's length
    Number,    // leading numeric value of the text, 0 when none
    Integer,   // the same, rounded to a whole number
    Date,      // a calendar date, or NULL when the value is not a date
    DateTime   // a date and time, or NULL when the value is not a date
};

struct Value
{
    const char *column;
    Kind kind;
    QVariant value;
};

// The value bound for a field of the kind (checked against the column of table; raises QmpError,
// naming the column, when a text does not fit or a number or date text cannot be read).
QVariant Bind(const QString &table, const char *column, Kind kind, const QVariant &value);

// INSERT INTO table ( columns..., FileDate ) VALUES ( ?..., now ); returns the new RNo.
// Raises QmpError on failure; nothing is written then.
qint64 Insert(DbConn &c, const QString &table, const std::vector<Value> &values);
// UPDATE table SET col = ?, ... WHERE RNo = ?; `nowAfter` names the column after which
// " FileDate =  FileDate ,  UpdDate = now" is placed (empty: at the end). Returns the affected rows;
// raises QmpError when no row has that RNo (deleted meanwhile by another workstation).
int Update(DbConn &c, const QString &table, const std::vector<Value> &values, const QString &nowAfter, qint64 rno);

// Runs a writer body under the common handler with the writer's name: false with the reason in gvMsg.
bool Run(const QString &writer, const std::function<void()> &body);

// While one lives, a failing writer writes its error to the error log only and shows nothing: a
// save that holds a transaction (and its dates' locks) tells the user after its roll-back, so no
// other desk waits for a click on this one.
class QuietWriters
{
public:
    QuietWriters();
    ~QuietWriters();
    QuietWriters(const QuietWriters &) = delete;
    QuietWriters &operator=(const QuietWriters &) = delete;

private:
    bool m_was;
};
}
