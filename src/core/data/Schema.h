#pragma once
// The tables and columns of the booking database and of the message, rights
// and stock databases, their creation on SQLite and PostgreSQL, and the
// start-up upgrade of the booking table.
#include <QString>
#include <QStringList>
#include <vector>

class DbConn;

namespace qmp {

enum class ColType {
    Identity,   // RNo
    Text,       // character column of length len (0 = unbounded)
    KeyText,    // text compared without regard to letter case (ParamID, CodeType, ...)
    Number,     // numeric value written unquoted
    Integer,
    Money,      // numeric(15,4)
    Date,       // a calendar date
    DateTime    // date and time (server clock stamps)
};

struct Column { QString name; ColType type; int len = 0; };
struct Index { QString name; QStringList columns; bool unique = false; };
struct Table { QString name; std::vector<Column> columns; std::vector<Index> indexes; };

enum class SchemaSet { Booking, Message, Rights, Stock };

const std::vector<Table> &SchemaTables(SchemaSet set);
const Table *FindTable(const QString &name);   // booking tables, case-insensitive

// SQL type of a column on a connection's database kind.
QString SqlType(const DbConn &c, const Column &col);
// Creates every missing table, column, index (and on PostgreSQL the numbering
// function); running it again changes nothing. Raises QmpError on failure.
void CreateSchema(DbConn &c, SchemaSet set);

// True when the table exists on c (names compared without regard to case).
bool TableExists(DbConn &c, const QString &table);
// A column of RSVBOOK is present when selecting it runs without error.
bool ColumnExists(DbConn &c, const QString &column, const QString &table = QStringLiteral("RSVBook"));
}

// The booking table's start-up upgrade, in continue-on-error mode, on c (none = gvCnn) in the
// statement forms of c's own kind. A column is filled (money 0, text '') only after this step
// added it, and only in rows that hold no value.
void UpgradeRsvBookA(DbConn &c);   // FeeOver .. APPNo
void UpgradeRsvBookB(DbConn &c);   // CfmDate .. RefMan, then WidenItemCode
// PostgreSQL: RSVBOOK.UpdDate, the booking's version, kept to the millisecond (timestamp(3)).
void PreciseBookingVersion(DbConn &c);
// PostgreSQL: every write to the bookings, the day notes, the good days or the code table sends
// NOTIFY qmp_booking_changed (payload: the table) at its commit; added when missing.
void BookingChangeNotices(DbConn &c);
void WidenItemCode(DbConn &c);     // ITEMCODE to 12 characters in TRSETITEM and RSVTRITEM, when narrower
