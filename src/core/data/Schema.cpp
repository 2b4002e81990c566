#include "core/data/Schema.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Logs.h"
#include "core/base/QmpError.h"
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace qmp {
namespace {

// Compact column lists: "Name:Type" with Type I (identity), T<n> (text of n characters;
// T alone unbounded), K<n> (case-insensitive key text), N (number), INT, M (money),
// D (date), DT (date-time).
std::vector<Column> cols(const char *list)
{
    std::vector<Column> out;
    for (const QString &item : QString::fromLatin1(list).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList p = item.trimmed().split(QLatin1Char(':'));
        const QString &t = p[1];
        Column c{p[0], ColType::Text, 0};
        if (t == u"I") c.type = ColType::Identity;
        else if (t == u"N") c.type = ColType::Number;
        else if (t == u"INT") c.type = ColType::Integer;
        else if (t == u"M") c.type = ColType::Money;
        else if (t == u"D") c.type = ColType::Date;
        else if (t == u"DT") c.type = ColType::DateTime;
        else if (t.startsWith(u'K')) { c.type = ColType::KeyText; c.len = t.mid(1).toInt(); }
        else { c.type = ColType::Text; c.len = t.mid(1).toInt(); }
        out.push_back(c);
    }
    return out;
}

std::vector<Table> bookingTables()
{
    return {
        {"RSVBOOK", cols(
            "RNo:I,BookDate:D,TimeCode:T10,RsvType:T20,RsvCode:T20,DocDate:D,DocCode:T30,RsvCount:N,TblName:T100,"
            "TblNum:N,CustNo:T20,CorpName:T100,Contact:T50,Tel:T50,Mobil:T50,Amt:N,RsvName:T20,RsvDate:D,DownPay:N,"
            "SpecialNote:T,TitlePrint:T255,PriceCode:T20,CycleFlag:T10,SpecFlag:T20,StoreID:T10,Remark:T255,RealAmt:N,"
            "TimeB:T10,TimeE:T10,FuncType:T30,RsvCountMax:N,TblNumMax:N,DiscountDscp:T255,ServiceRate:T20,LayoutType:T30,"
            "RoomNo:T100,RsvSeatMax:N,RsvSeat:N,FeeA:N,FeeB:N,FeeC:N,FeeS:N,PayTypeDscp:T50,VegCount:N,CorpBNo:T20,"
            "Captain:T30,RoomNoDscp:T255,KeepDay:N,PRJNAME:T30,UserID:T20,Man:T50,WoMan:T50,WedTel:T50,WedTel1:T50,"
            "FAX:T50,Email:T100,TestingDate:D,TestingNo:T30,TakeDate:D,TestingP:T30,FeeOver:M,FeeClean:M,FeeLow:M,"
            "FeePlace:M,SignDate:D,ComeFrom:T20,OptionRmk:T20,CfmDate:DT,CfmUserID:T20,CancelDate:DT,CancelUserID:T20,"
            "FeePlaceNet:M,PaperOut:INT,UpdUserID:T20,CancelRmk:T30,BirthDate:D,BirthDate2:D,EMail2:T50,RefMan:T30,"
            "APPNo:T50,TimeCapsule:T10,FileDate:DT,UpdDate:DT"),
         // DocDate: the day page lists the bookings cancelled from its day (their DocDate).
         {{"IX_RSVBOOK_RsvCode", {"RsvCode"}}, {"IX_RSVBOOK_BookDate", {"BookDate", "TblName"}}, {"IX_RSVBOOK_DocDate", {"DocDate"}}}},
        {"RSVTRITEM", cols("RNo:I,StoreID:T10,RsvCode:T20,ItemNo:N,ItemName:T100,ItemType:T10,ForeignName:T255,"
                           "KPtype:T20,ItemCode:T12,Remark:T255,DscpName:T255,FileDate:DT,UpdDate:DT"),
         {{"IX_RSVTRITEM_RsvCode", {"RsvCode"}}}},
        {"RSVRENT", cols("RNo:I,RsvCode:T20,BookDate:D,EqptNo:T20,EqptName:T100,RentUnit:T20,RentQty:N,RentPrice:N,"
                         "RentAmt:N,RentTimeB:T10,RentTimeE:T10,Remark:T255,FileDate:DT,UpdDate:DT"),
         {{"IX_RSVRENT_RsvCode", {"RsvCode"}}}},
        {"DEPTNOTE", cols("RNo:I,RsvCode:T21,PreDay:N,DeptNo:T20,DeptName:T50,DeptRmk:T160,Remark:T255,UserID:T20,"
                          "FileDate:DT,UpdDate:DT"),
         // PreDay: the schedule reads the bookings up to its month's end plus the longest lead time.
         {{"IX_DEPTNOTE_RsvCode", {"RsvCode"}}, {"IX_DEPTNOTE_PreDay", {"PreDay"}}}},
        {"RSVNote", cols("RNo:I,BookDate:D,RecDate:DT,NoteText:T255,Remark:T255,UserID:T20,FileDate:DT,UpdDate:DT"),
         {{"IX_RSVNote_BookDate", {"BookDate"}}}},
        {"TRSET", cols("RNo:I,PriceCode:T20,SetName:T100,SetDscp:T255,SetType:T20,Price:N,Remark:T255,FileDate:DT,UpdDate:DT"),
         {{"IX_TRSET_PriceCode", {"PriceCode"}}}},
        {"TRSETITEM", cols("RNo:I,PriceCode:T20,ItemNo:N,ItemType:T10,ItemName:T100,ForeignName:T255,KPtype:T20,"
                           "ImgFile:T255,ItemCode:T12,Remark:T255,DscpName:T255,FileDate:DT,UpdDate:DT"),
         {{"IX_TRSETITEM_PriceCode", {"PriceCode"}}}},
        {"CUST", cols("RNo:I,CustNO:T20,CustName:T100,CustSName:T50,CustSex:T10,Tel:T50,Fax:T50,BNo1:T20,BNo2:T20,"
                      "Contact:T50,Dept:T50,Title:T50,Principal:T50,BankID:T20,BankName:T50,CSales:T20,Payee:T50,Zip:T10,"
                      "PayType:T20,PayTermCode:T20,InvType:T20,BillAddr1:T255,BillAddr2:T255,PayAddr1:T255,PayAddr2:T255,"
                      "InvAddr1:T255,InvAddr2:T255,EMail:T100,WWW:T100,FmComID:T20,OldCustNO:T20,CustMark:T,"
                      "Remark1:T255,Remark2:T255,Remark:T255,CycleFlag:T10,SpecFlag:T20,StoreID:T10,CorpType:T20,"
                      "UserID:T20,UpdUserID:T20,TotalAmt:N,RecvAmt:N,CreditAmt:N,DiscRate:N,PreAmt:N,BirthDate:D,"
                      "LastDate:D,FirstDate:D,PayDate:D,IsuDate:D,ReIsuDate:D,FileDate:DT,UpdDate:DT"),
         {{"IX_CUST_CustNO", {"CustNO"}}}},
        {"EQUIPTMENT", cols("RNo:I,EqptNo:T20,EqptName:T100,EqptType:T30,EqptUnit:T20,Qty:N,RQty:N,MgtDept:T50,"
                            "MContact:T50,Price1:N,Price2:N,Price3:N,Price4:N,Price5:N,Remark:T100,FileDate:DT,UpdDate:DT"),
         {}},
        {"TblInfo", cols("RNo:I,TblName:T100,TblType:T10,AreaNo:T20,TblNo:N,TblSeat:N,Remark:T100"),
         {{"IX_TblInfo_TblName", {"TblName"}}}},
        {"TBLAREA", cols("RNo:I,AreaNo:T20,AreaName:T50,Remark:T255"), {}},
        {"TBLLIMIT", cols("RNo:I,TblName:T100,A90UP:N,A90IN:N,A60IN:N,B90UP:N,B90IN:N,B60IN:N,C90UP:N,C90IN:N,C60IN:N"),
         {{"IX_TBLLIMIT_TblName", {"TblName"}}}},
        {"CGoodDate", cols("RNo:I,GoodDate:D,Remark:T100"), {{"IX_CGoodDate_GoodDate", {"GoodDate"}}}},
        {"RSVPRE", cols("RNo:I,SpecFlag:T30,PreDay:N,PreTitle:T255,Dept:T50,Remark:T255,Remark1:T10"), {}},
        {"xxCode", cols("RNo:I,CodeType:K30,Code:T50,Dscp:T255,Remark:T255"),
         {{"IX_xxCode_Type", {"CodeType", "Code"}}}},
        {"xxPARAM", cols("RNo:I,ParamID:K50,ParamValue:T,FileDate:DT,UpdDate:DT"),
         {{"UX_xxPARAM_ParamID", {"ParamID"}, true}}},
        {"xxNO", cols("RNo:I,NoCode:T20,NoBy:T30,NoNext:INT,FileDate:DT,UpdDate:DT"),
         {{"UX_xxNO_Counter", {"NoCode", "NoBy"}, true}}},
        // The feed service's tokens: only the SHA-256 (hex) of each token is kept.
        {"xxFeedToken", cols("RNo:I,TokenName:K50,TokenHash:T64,FileDate:DT"),
         {{"UX_xxFeedToken_Name", {"TokenName"}, true}, {"UX_xxFeedToken_Hash", {"TokenHash"}, true}}},
        {"xxAPLOG", cols("RNo:I,UserID:T20,LoginWS:T255,ProgID:T30,ActionID:T50,LogMsg:T,Remark:T,FileDate:DT"),
         {{"IX_xxAPLOG_ActionID", {"ActionID"}}}},
    };
}

const std::vector<Table> &tablesOf(SchemaSet set)
{
    static const std::vector<Table> booking = bookingTables();
    static const std::vector<Table> message = {
        {"Msg", cols("MsgID:K30,MsgText:T"), {{"UX_Msg_MsgID", {"MsgID"}, true}}}};
    static const std::vector<Table> rights = {
        {"ID_User", cols("RNo:I,UserID:K20,UserPwd:T255,GrpID:K20,UserName:T50"), {{"UX_ID_User_UserID", {"UserID"}, true}}},
        {"ID_Right", cols("RNo:I,GrpID:K20,ProgID:K30,RFlag:T1,AFlag:T1,DFlag:T1,UFlag:T1,QFlag:T1,PFlag:T1"),
         {{"UX_ID_Right_GrpProg", {"GrpID", "ProgID"}, true}}},
        // Failed logins of the menu launcher per user id: the next try waits longer.
        {"ID_LoginFail", cols("RNo:I,UserID:K20,FailCount:INT,LastFail:DT"), {{"UX_ID_LoginFail_UserID", {"UserID"}, true}}},
        // One-time tickets from the launcher to the program it starts (SHA-256 of the token; Expires in UTC).
        {"ID_LoginTicket", cols("RNo:I,TicketHash:T64,UserID:K20,ProgID:K30,Workstation:T255,Expires:DT"),
         {{"UX_ID_LoginTicket_Hash", {"TicketHash"}, true}}}};
    static const std::vector<Table> stock = {
        {"WNL", cols("RNo:I,WNLNo:T30,WNLName:T100,AvgPrice:N,UQty:N"), {{"IX_WNL_WNLNo", {"WNLNo"}}}},
        {"MATUSAGE", cols("RNo:I,WNLNo:T30,ItemName:T100,UQty1:N,UQty2:N,UQty3:N,UQty4:N,UQty5:N"),
         {{"IX_MATUSAGE_ItemName", {"ItemName"}}}}};
    switch (set) {
    case SchemaSet::Message: return message;
    case SchemaSet::Rights: return rights;
    case SchemaSet::Stock: return stock;
    default: return booking;
    }
}

// Asked of the catalogue on the server, so that it can run inside a transaction (a failing
// probe would abort it there); SQLite's failing probe leaves a transaction intact.
bool hasColumn(DbConn &c, const QString &table, const QString &column)
{
    if (c.isPg())
        return c.scalar(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_schema = current_schema() "
                                       "AND table_name = ? AND column_name = ?"), {table.toLower(), column.toLower()}).toInt() > 0;
    return ColumnExists(c, column, table);
}

QString columnDef(const DbConn &c, const Column &col)
{
    QString def = col.name + QLatin1Char(' ') + SqlType(c, col);
    if (col.type == ColType::Identity)
        def += c.isPg() ? QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY") : QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    else if (col.type == ColType::KeyText && c.isSqlite())
        def += QStringLiteral(" COLLATE NOCASE");
    return def;
}

const char *kGetNoNext = R"SQL(
CREATE OR REPLACE FUNCTION getnonext(pnocode varchar, pnoby varchar)
RETURNS TABLE(pnonext integer, pnonextstr varchar) LANGUAGE plpgsql AS $fn$
DECLARE n integer;
BEGIN
  -- One statement takes the row lock and advances the counter, so concurrent callers never share a number.
  INSERT INTO xxno AS x (nocode, noby, nonext, filedate, upddate)
  VALUES (pnocode, pnoby, 2, now(), now())
  ON CONFLICT (nocode, noby) DO UPDATE SET nonext = x.nonext + 1, upddate = now()
  RETURNING x.nonext - 1 INTO n;
  pnonext := n;
  pnonextstr := pnoby || CASE WHEN n > 999 THEN n::text ELSE '-' || lpad(n::text, 3, '0') END;
  RETURN NEXT;
END
$fn$)SQL";
} // namespace

bool TableExists(DbConn &c, const QString &table)
{
    if (c.isPg())
        return c.scalar(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema() "
                                       "AND table_name = ?"), {table.toLower()}).toInt() > 0;
    return c.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                    {table}).toInt() > 0;
}

const std::vector<Table> &SchemaTables(SchemaSet set) { return tablesOf(set); }

const Table *FindTable(const QString &name)
{
    for (const Table &t : tablesOf(SchemaSet::Booking))
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString SqlType(const DbConn &c, const Column &col)
{
    const bool pg = c.isPg();
    switch (col.type) {
    case ColType::Identity: return pg ? QStringLiteral("integer") : QStringLiteral("INTEGER");
    case ColType::KeyText:
        return pg ? QStringLiteral("citext") : QStringLiteral("VARCHAR(%1)").arg(col.len);
    case ColType::Text:
        if (col.len <= 0) return pg ? QStringLiteral("text") : QStringLiteral("TEXT");
        return QStringLiteral("VARCHAR(%1)").arg(col.len);
    case ColType::Number: return pg ? QStringLiteral("numeric(18,4)") : QStringLiteral("NUMERIC");
    case ColType::Integer: return QStringLiteral("INTEGER");
    case ColType::Money: return pg ? QStringLiteral("numeric(15,4)") : QStringLiteral("MONEY");
    case ColType::Date: return pg ? QStringLiteral("date") : QStringLiteral("DATE");
    case ColType::DateTime: return pg ? QStringLiteral("timestamp(0)") : QStringLiteral("DATETIME");
    }
    return {};
}

bool ColumnExists(DbConn &c, const QString &column, const QString &table)
{
    return c.tryExec(QStringLiteral("Select ") + column + QStringLiteral(" from ") + table + QStringLiteral("  Where 1 <> 1 "));
}

namespace {
// Prefix searches (a booking's group, a customer number as typed, the holds by their status "保留...")
// read through an index: on the server only one that compares by character code, whatever the
// database's collation; on the file database (GLOB, see BeginsWith) a plain one. Empty: the kind
// needs none beyond the table's own.
struct PrefixIndex { const char *name, *table, *pgColumns, *sqliteColumns; };
const PrefixIndex kPrefixIndexes[] = {
    {"IX_RSVBOOK_RsvCodePrefix", "RSVBOOK", "RsvCode varchar_pattern_ops", ""},
    // The file database's LIKE ignores letter case: its index compares the same way.
    {"IX_RSVBOOK_CustNoPrefix", "RSVBOOK", "CustNo varchar_pattern_ops", "CustNo COLLATE NOCASE"},
    {"IX_RSVBOOK_RsvTypePrefix", "RSVBOOK", "RsvType varchar_pattern_ops, BookDate", "RsvType, BookDate"},
};
const char *prefixColumns(const DbConn &c, const PrefixIndex &ix) { return c.isPg() ? ix.pgColumns : ix.sqliteColumns; }
QString indexSql(const DbConn &c, const QString &name, const QString &table, const QString &columns, bool unique, bool concurrently)
{
    return QStringLiteral("CREATE %1INDEX %2IF NOT EXISTS %3 ON %4 (%5)")
        .arg(unique ? QStringLiteral("UNIQUE ") : QString(), concurrently && c.isPg() ? QStringLiteral("CONCURRENTLY ") : QString(), name,
             table, columns);
}
}

// The booking tables' indexes that a database made by an earlier version lacks, made at start-up.
// One query finds the missing ones, so a start-up after that pays nothing more. On the server
// each is built CONCURRENTLY: the other desks go on saving while the first start-up builds it.
// A concurrent build that failed (a desk closed in the middle of it) leaves an invalid index under
// the name, which the server never reads through: it counts as missing and is built again.
void AddMissingBookingIndexes(DbConn &c)
{
    QSet<QString> have;
    try {
        QSqlQuery q = c.query(c.isPg() ? QStringLiteral("SELECT ic.relname FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid "
                                                        "JOIN pg_namespace n ON n.oid = ic.relnamespace "
                                                        "WHERE n.nspname = current_schema() AND i.indisvalid")
                                       : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
        while (q.next())
            have.insert(q.value(0).toString().toLower());
    } catch (const QmpError &) {
        return;
    }
    auto add = [&](const QString &name, const QString &table, const QString &columns, bool unique) {
        if (have.contains(name.toLower()) || !TableExists(c, table))
            return;
        // A table of an old database that lacks a column keeps going without the index.
        for (const QString &col : columns.split(QLatin1Char(',')))
            if (!ColumnExists(c, col.trimmed().section(QLatin1Char(' '), 0, 0), table))
                return;
        if (c.isPg())
            c.tryExec(QStringLiteral("DROP INDEX CONCURRENTLY IF EXISTS ") + name);
        if (c.tryExec(indexSql(c, name, table, columns, unique, true)))
            WriteLog(QStringLiteral("建立索引:(") + name + QStringLiteral(")"));
        else
            WriteLog(QStringLiteral("建立索引失敗:(") + name + QStringLiteral(")"));
    };
    for (const Table &t : tablesOf(SchemaSet::Booking))
        for (const Index &ix : t.indexes)
            add(ix.name, t.name, ix.columns.join(QStringLiteral(", ")), ix.unique);
    for (const PrefixIndex &ix : kPrefixIndexes)
        if (*prefixColumns(c, ix))
            add(QLatin1String(ix.name), QLatin1String(ix.table), QLatin1String(prefixColumns(c, ix)), false);
}

void CreateSchema(DbConn &c, SchemaSet set)
{
    const bool needsKeyText = [&] {
        for (const Table &t : tablesOf(set))
            for (const Column &col : t.columns)
                if (col.type == ColType::KeyText) return true;
        return false;
    }();
    if (c.isPg() && needsKeyText)
        c.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
    for (const Table &t : tablesOf(set)) {
        if (!TableExists(c, t.name)) {
            QStringList defs;
            for (const Column &col : t.columns)
                defs << columnDef(c, col);
            c.exec(QStringLiteral("CREATE TABLE ") + t.name + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + QStringLiteral(")"));
        } else {
            for (const Column &col : t.columns)
                if (col.type != ColType::Identity && !hasColumn(c, t.name, col.name))
                    c.exec(QStringLiteral("ALTER TABLE ") + t.name + QStringLiteral(" ADD ") + columnDef(c, col));
        }
        for (const Index &ix : t.indexes)
            c.exec(indexSql(c, ix.name, t.name, ix.columns.join(QStringLiteral(", ")), ix.unique, false));
    }
    if (set == SchemaSet::Booking)
        for (const PrefixIndex &ix : kPrefixIndexes)
            if (*prefixColumns(c, ix))
                c.exec(indexSql(c, QLatin1String(ix.name), QLatin1String(ix.table), QLatin1String(prefixColumns(c, ix)), false, false));
    if (c.isPg() && set == SchemaSet::Booking) {
        c.exec(QString::fromLatin1(kGetNoNext));
        PreciseBookingVersion(c);
        BookingChangeNotices(c);
    }
}

} // namespace qmp


namespace {
// Adds a column and fills its rows in one transaction: the fill runs only when the column was
// really added here, and touches only rows without a value, so that a probe that failed for
// another reason (a lock, a missing right) can never overwrite stored values.
bool addColumn(DbConn &c, const QString &alter, const QString &fill)
{
    try {
        DbTransaction tx(c);
        if (!c.tryExec(alter))
            return false;
        if (!fill.isEmpty())
            c.exec(fill);
        tx.commit();
        return true;
    } catch (const QmpError &) {
        return false;
    }
}
}

void UpgradeRsvBookA(DbConn &c)
{
    struct Step { const char *col; const char *msType; const char *pgType; enum { Money, Date, Text } fill; };
    static const Step steps[] = {
        {"FeeOver", "Money", "numeric(15,4)", Step::Money},
        {"FeeClean", "Money", "numeric(15,4)", Step::Money},
        {"FeeLow", "Money", "numeric(15,4)", Step::Money},
        {"FeePlace", "Money", "numeric(15,4)", Step::Money},
        {"SignDate", "datetime", "date", Step::Date},
        {"ComeFrom", "nvarchar (20)", "varchar(20)", Step::Text},
        {"OptionRmk", "nvarchar (20)", "varchar(20)", Step::Text},
        {"CancelRmk", "nvarchar (30)", "varchar(30)", Step::Text},
        {"BirthDate", "DateTime", "Date", Step::Date},
        {"BirthDate2", "DateTime", "Date", Step::Date},
        {"EMail2", "nvarchar (50)", "varchar(50)", Step::Text},
        {"TimeCapsule", "nvarchar (10)", "varchar(10)", Step::Text},
        {"APPNo", "nvarchar (50)", "varchar(50)", Step::Text},
    };
    for (const Step &s : steps) {
        const QString col = QString::fromLatin1(s.col);
        if (qmp::ColumnExists(c, col))
            continue;
        const QString sql = c.isPg() ? QStringLiteral("ALTER TABLE RSVBook ADD %1 %2 NULL ").arg(col, QLatin1String(s.pgType))
                                     : QStringLiteral("ALTER TABLE RSVBook ADD [%1] %2 Null ").arg(col, QLatin1String(s.msType));
        QString fill;
        if (s.fill == Step::Money)
            fill = QStringLiteral("update rsvbook set ") + col + QStringLiteral(" = 0 ");
        else if (s.fill == Step::Text)
            fill = QStringLiteral("Update rsvbook set ") + col + QStringLiteral(" = '' ");
        if (!fill.isEmpty())
            fill += QStringLiteral(" Where ") + col + QStringLiteral(" is NULL ");
        if (!addColumn(c, sql, fill) && col != u"BirthDate")
            WriteLog(QStringLiteral("無法建立欄位(") + col + QStringLiteral(")"));
    }
}

void UpgradeRsvBookB(DbConn &c)
{
    // The server form of each type; PostgreSQL takes neither brackets nor the SQL Server type names.
    static const char *steps[][3] = {
        {"CfmDate", "DateTime", "timestamp(0)"},   {"CfmUserID", "nvarchar(20)", "varchar(20)"},
        {"CancelDate", "dateTime", "timestamp(0)"}, {"CancelUserID", "nvarchar(20)", "varchar(20)"},
        {"FeePlaceNet", "money", "numeric(15,4)"}, {"PaperOut", "int", "integer"},
        {"UpdUserID", "nvarchar(20)", "varchar(20)"}, {"RefMan", "nvarchar(30)", "varchar(30)"},
    };
    for (const auto &s : steps) {
        const QString col = QString::fromLatin1(s[0]);
        if (c.tryExec(QStringLiteral("select ") + col + QStringLiteral(" from RsvBook where 1 <> 1 ")))
            continue;
        const QString sql = c.isPg()
                                ? QStringLiteral("ALTER TABLE RsvBook ADD ") + col + QLatin1Char(' ') + QLatin1String(s[2]) + QStringLiteral(" null ")
                                : QStringLiteral("ALTER TABLE RsvBook ADD [") + col + QStringLiteral("] ") + QLatin1String(s[1]) + QStringLiteral(" null ");
        if (addColumn(c, sql, QString()))
            WriteLog(QStringLiteral("更新RsvBook-新增欄位:(") + col + QStringLiteral(")"));
        else
            WriteLog(QStringLiteral("更新RsvBook-新增欄位失敗:(") + col + QStringLiteral(")"));
    }
    PreciseBookingVersion(c);
    BookingChangeNotices(c);
    // The item codes of the catalogue and of the bookings' dishes.
    WidenItemCode(c);
    // Last step of the start-up upgrade: the indexes the desk's paths read through.
    qmp::AddMissingBookingIndexes(c);
}

void BookingChangeNotices(DbConn &c)
{
    // A statement-level trigger on each table the read-only services show: whatever writes
    // there (a save, copy, move, cancellation or deletion, from any program) sends the notice
    // from its own transaction, so it arrives at commit and never for a rollback. Added only
    // where missing: CREATE TRIGGER locks the table against every other workstation.
    if (!c.isPg())
        return;
    // One question at each start-up: which of the tables exist and lack the trigger.
    QStringList missing;
    try {
        QSqlQuery q = c.query(QStringLiteral(
            "SELECT t.n FROM unnest(ARRAY['rsvbook', 'rsvnote', 'cgooddate', 'xxcode']) AS t(n) WHERE to_regclass(t.n) IS NOT NULL "
            "AND NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'qmp_booking_changed' AND tgrelid = to_regclass(t.n))"));
        while (q.next())
            missing << q.value(0).toString();
    } catch (const QmpError &) {
        return;
    }
    if (missing.isEmpty())
        return;
    c.tryExec(QStringLiteral(
        "CREATE OR REPLACE FUNCTION qmp_booking_changed() RETURNS trigger LANGUAGE plpgsql SET search_path = public, pg_temp AS $f$ BEGIN "
        "PERFORM pg_notify('qmp_booking_changed', TG_TABLE_NAME); RETURN NULL; END $f$"));
    for (const QString &name : missing)
        c.tryExec(QStringLiteral("CREATE TRIGGER qmp_booking_changed AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON ") + name
                  + QStringLiteral(" FOR EACH STATEMENT EXECUTE FUNCTION qmp_booking_changed()"));
}

void PreciseBookingVersion(DbConn &c)
{
    // A booking's UpdDate is its version: a change is stored only over the version read with the
    // values shown. Whole seconds would let two changes within one second look like one, so the
    // server keeps milliseconds (the file database stores the text it is given). Altered only while
    // still in whole seconds: the ALTER locks the table against every other workstation.
    if (!c.isPg())
        return;
    const QVariant precision = [&] {
        try {
            return c.scalar(QStringLiteral("SELECT datetime_precision FROM information_schema.columns "
                                           "WHERE table_schema = current_schema() AND table_name = 'rsvbook' AND column_name = 'upddate'"));
        } catch (const QmpError &) {
            return QVariant();
        }
    }();
    if (!precision.isNull() && precision.toInt() < 3)
        c.tryExec(QStringLiteral("ALTER TABLE RSVBOOK ALTER COLUMN UpdDate TYPE timestamp(3)"));
}

void WidenItemCode(DbConn &c)
{
    // SQLite does not bound text lengths, so there is nothing to widen there. On the server the
    // column is altered only while it is still narrower: an ALTER locks the whole table against
    // every other workstation, which no start of a window should do once the work is done.
    if (!c.isPg())
        return;
    for (const char *table : {"trsetitem", "rsvtritem"}) {
        const QVariant len = [&] {
            try {
                return c.scalar(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                               "WHERE table_schema = current_schema() AND table_name = ? AND column_name = 'itemcode'"),
                                {QLatin1String(table)});
            } catch (const QmpError &) {
                return QVariant();
            }
        }();
        if (len.isNull() || len.toInt() >= 12)
            continue; // no such column, unbounded, or wide enough
        c.tryExec(QStringLiteral("ALTER TABLE ") + QLatin1String(table).toString().toUpper()
                  + QStringLiteral(" ALTER COLUMN ITEMCODE TYPE varchar(12) "));
    }
}
