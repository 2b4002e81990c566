/*
 * Fills the bracketed tags of a booking's documents from a snapshot of the booking form, its dish,
 * rent and note rows, and database lookups. ReplaceString scans a text once and asks value,
 * through GetChangeText, for each tag. value answers box tags from a table and computed tags
 * inline, then hands other tags to equipment and then to notes. Database rows are kept in
 * m_lookups under their query and parameters, and the rent lines and the notes sorted by lead time
 * are built on first use; later tags reuse all of these. For Word, ChangeTextWord replaces one tag
 * at a time with the "[" of its value shielded, typeDishList types the dish lists, and Unshield
 * puts the brackets back once every tag is filled.
 */
#include "core/documents/DocPlaceholders.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "core/base/QmpError.h"
#include "core/documents/WordDocument.h"
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstring>

using namespace qmp;

namespace {

const QString kTwoSpaces = QStringLiteral("  ");
// Stands for "[" in the values typed into a Word document until every tag is filled: a
// value that reads like a tag is then never found as one. A noncharacter, which Unicode
// keeps for a program's internal use, so no template holds it.
const QChar kShield(0xFDD0);
// Carriage return, the line break inside multi-line values.
const QChar CR(13);

// Group A: tags whose value is the text of one box.
const std::pair<const char *, const char *> kBoxTags[] = {
    {"[RSVCODE]", "txtRsvCode"}, {"[TBLS]", "txtTblName"}, {"[TITLEPRINT]", "txtTitlePrint"}, {"[FUNCTYPE]", "txtFuncType"},
    {"[CUSTNAME]", "txtCorpName"}, {"[CUSTNO]", "txtCustNo"}, {"[IDNO]", "txtCorpBNo"}, {"[CONTACT]", "txtContact"},
    {"[TEL]", "txtTel"}, {"[MOBIL]", "txtMobil"}, {"[FAX]", "txtFax"}, {"[EMAIL]", "txtEMail"}, {"[EMAILW]", "txtEMail2"},
    {"[MAN]", "txtMan"}, {"[WM]", "txtWoman"}, {"[REFMAN]", "txtRefMan"}, {"[RSVNAME]", "txtRsvName"},
    {"[CAPTAIN]", "txtCaptain"}, {"[PRJNAME]", "txtPRJName"}, {"[REMARK]", "txtRemark"}, {"[SPECIAL]", "txtSpecialNote"},
    {"[DISC]", "txtDiscountDscp"}, {"[DISCOUNT]", "txtDiscountDscp"}, {"[PAYTYPE]", "txtPayTypeDscp"},
    {"[LAYT]", "txtLayoutType"}, {"[ROOM]", "txtRoomNoDscp"}, {"[DCODE]", "txtDocCode"}, {"[RSVDATE]", "txtRsvDate"},
    {"[DOWNPAY]", "txtDownPay"}, {"[CANCELRMK]", "txtCancelRmk"}, {"[CANCELDATE]", "txtCancelDate"},
    {"[RSVCOUNT]", "txtRsvCount"}, {"[MAX]", "txtRsvCountMax"}, {"[VEG]", "txtVegCount"}, {"[TBNUM]", "txtTblNum"},
    {"[MMAX]", "txtTblNumMax"}, {"[RM]", "txtRsvSeatMax"}, {"[AMT]", "txtAmt"}, {"[RAMT]", "txtRealAmt"},
    {"[SRATE]", "txtServiceRate"}, {"[FEEA]", "txtFeeA"}, {"[FA]", "txtFeeA"}, {"[FB]", "txtFeeB"}, {"[FEEC]", "txtFeeC"},
    {"[FN]", "txtFeeC"}, {"[FS]", "txtFeeS"}, {"[FP]", "txtFeePlace"}, {"[FPNET]", "txtFeePlaceNet"}, {"[FL]", "txtFeeLow"},
    {"[FO]", "txtFeeOver"}, {"[FC]", "txtFeeClean"}, {"[TIMEB]", "txtTimeB"}, {"[TIMEE]", "txtTimeE"},
};
// The tags value works out itself; listed so Tags reports them.
const char *const kComputedTags[] = {"[WTEL]", "[WTEL1]", "[RS]", "[COUNT]", "[CUT]", "[PV]", "[CV]", "[TOLAMT]", "[HH]", "[SS]",
                                     "[TIMECODE]", "[NOON]", "[BOOKDATE]", "[TDATE]", "[DATE]", "[YY]", "[MM]", "[DD]", "[CY]",
                                     "[WEEK]", "[RSVDATEC]", "[TIME]", "[LOGID]", "[UBE]", "[RSVSIGN]", "[RSVCELL]", "[RSVEX]",
                                     "[RSVTI]", "[PRJSIGN]", "[PRJCELL]", "[CAPSIGN]", "[CAPCELL]", "[TBLNAME]", "[FTNAME]",
                                     "[FLOOR]", "[RSVITEML]", "[RSVITEMW]", "[RSVITEM]"};
// Order matters: equipment turns a tag's index into its Kind. The first ten have their own kinds,
// and the six from [DF] on all fall into ByRemark, so inserting a tag before [DF] shifts every
// kind after it.
const char *const kRentTags[] = {"[RENTS]", "[RENT]", "[DRINK]", "[VEG1]", "[DRINKC]", "[FLOWER]", "[FLOWC]", "[FREE]",
                                 "[CHARGE]", "[EQPT]", "[DF]", "[DF1]", "[EQ]", "[EQ1]", "[LQ]", "[LQ1]"};

// A note tag, the department name its rows must carry, and how matching rows are joined. EachCR
// ends each text with CR, RunTogether and InGridOrder run texts together (InGridOrder keeps the
// snapshot's order), EONumbered and Misc number them, Food brackets each one, and AllDepts lists
// every department.
struct NoteTag { const char *tag; const char *dept; enum Kind { EachCR, RunTogether, InGridOrder, EONumbered, AllDepts, Food, Misc } kind; };
// Some departments serve two tags: [ACCRMK] and [CCRMK] read the same rows, and [EONOTE] and
// [EONOTE_L] read the same rows in different forms.
const NoteTag kNoteTags[] = {
    {"[BMEMO]", "宴會備註", NoteTag::EachCR}, {"[MMEMO]", "會議備註", NoteTag::EachCR}, {"[DMEMO]", "訂金備註", NoteTag::EachCR},
    {"[VMEMO]", "素食備註", NoteTag::EachCR}, {"[PMEMO]", "葷食備註", NoteTag::EachCR}, {"[RSVNOTE]", "合約備註", NoteTag::EachCR},
    {"[EONOTE]", "EO備註", NoteTag::EachCR}, {"[PLACE]", "現場備註", NoteTag::EachCR}, {"[QM]", "設備備註", NoteTag::EachCR},
    {"[DR]", "酒水備註", NoteTag::EachCR}, {"[TG]", "外包廠商", NoteTag::EachCR}, {"[ACCRMK]", "出納備註", NoteTag::EachCR},
    {"[CCRMK]", "出納備註", NoteTag::EachCR}, {"[RRMK]", "客房備註", NoteTag::EachCR}, {"[BBRMK]", "新娘餐備註", NoteTag::EachCR},
    {"[M1]", "新郎父親", NoteTag::RunTogether}, {"[M2]", "新郎母親", NoteTag::RunTogether}, {"[W1]", "新娘父親", NoteTag::RunTogether},
    {"[W2]", "新娘母親", NoteTag::RunTogether}, {"[C1]", "變更單備註", NoteTag::RunTogether},
    {"[SM]", "總招待", NoteTag::InGridOrder}, {"[PM]", "付款人", NoteTag::InGridOrder},
    {"[EONOTE_L]", "EO備註", NoteTag::EONumbered}, {"[RSVDEPT]", "", NoteTag::AllDepts}, {"[FOOD]", "菜式備註", NoteTag::Food},
    {"[MISCNOTE]", "雜項備註", NoteTag::Misc},
};

// The parts of a display-form date ("109/08/13" -> 109, 08, 13); empty when it has not three.
QStringList DateParts(const QString &display)
{
    // Any run of non-digits separates, so "109/08/13" and "109年8月13日" both give three parts. A
    // date followed by a time, such as "109/08/13 10:00", gives five parts and so yields an empty
    // list.
    static const QRegularExpression sep(QStringLiteral("[^0-9]+"));
    QStringList parts = display.trimmed().split(sep, Qt::SkipEmptyParts);
    if (parts.size() == 3)
        return parts;
    return {};
}

// Converts a display-form date through its save form into a QDate; callers check isValid before
// using it.
QDate EventDate(const QString &bookDateBox) { return qmp::DateValue(DBDateSave(bookDateBox)).date(); }

// The text under which code rows are kept. readCodes files its rows under this same text, so
// codeLookup finds them without a query of its own.
const QString kCodeSql = QStringLiteral("Select Dscp, Remark from xxCode where upper(codetype) = ?  and code = ?");
// The code tables the signature tags read, each with the box that holds its code.
const std::pair<const char *, const char *> kCodeTables[] = {
    {"RSVSIGN", "txtRsvName"}, {"RSVNAME", "txtRsvName"}, {"PRJSIGN", "txtPRJName"}, {"CAPSIGN", "txtCaptain"}};

// Where a row read by a query with its parameters is kept for the document.
QString LookupKey(const QString &sql, const QVariantList &params)
{
    // Each parameter follows a NUL, so ("a","bc") and ("ab","c") give different keys; for example,
    // sql + "\0RSVSIGN\0A01".
    QString key = sql;
    for (const QVariant &p : params)
        key += QChar(0) + p.toString();
    return key;
}

} // namespace

// Drops every row whose type, trimmed and in any case, is "S1", and keeps the order of the rest.
menu::DishList DocSnapshot::printedDishes() const
{
    menu::DishList out;
    for (const menu::DishRow &d : dishes)
        if (d.value(menu::ColType).trimmed().compare(QLatin1String("S1"), Qt::CaseInsensitive) != 0)
            out << d;
    return out;
}

DocPlaceholders::DocPlaceholders(const DocSnapshot &snapshot, DbConn *cnn, const QString &userId, const QDateTime &now)
    : m_s(snapshot), m_cnn(cnn), m_userId(userId), m_now(now)
{
}

const QStringList &DocPlaceholders::Tags()
{
    // Built once on the first call. Order: box tags, computed, rent, then note tags. The Word list
    // tags are not included.
    static const QStringList tags = [] {
        QStringList t;
        for (const auto &[tag, box] : kBoxTags)
            t << QString::fromLatin1(tag);
        for (const char *tag : kComputedTags)
            t << QString::fromLatin1(tag);
        for (const char *tag : kRentTags)
            t << QString::fromLatin1(tag);
        for (const NoteTag &n : kNoteTags)
            t << QString::fromLatin1(n.tag);
        return t;
    }();
    return tags;
}

const QStringList &DocPlaceholders::WordListTags()
{
    // Tags that ChangeTextWord types as formatted dish lists instead of replacing them with text.
    static const QStringList tags{QStringLiteral("[RSVITEMS]"), QStringLiteral("[RSVITEMS_D]"), QStringLiteral("[BM_I01K]")};
    return tags;
}

// Whole values below 1e15 print without decimals (3.0 gives "3"). Others are printed with six
// places and trailing zeros cut: 2.5 gives "2.500000", then "2.5". Anything smaller than 1e-6
// comes out as "0".
QString DocPlaceholders::NumText(double v)
{
    if (v == double(qint64(v)) && std::abs(v) < 1e15)
        return QString::number(qint64(v));
    QString s = QString::number(v, 'f', 6);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

// "109/08/13" gives "109年08月13日"; the parts are kept as typed, without padding or trimming zeros.
QString DocPlaceholders::ChineseDate(const QString &displayDate)
{
    const QStringList p = DateParts(displayDate);
    if (p.isEmpty())
        return QString();
    return p[0] + QStringLiteral("年") + p[1] + QStringLiteral("月") + p[2] + QStringLiteral("日");
}

QString DocPlaceholders::GetChangeText(const QString &tag) const
{
    // The tag is uppercased; a thrown error is logged and gives an empty value.
    return Guard(QStringLiteral("GetChangeText"), Reporter::Log, [&] { return value(tag.toUpper()); }, QString());
}

QString DocPlaceholders::value(const QString &tag) const
{
    // [UBE] is always two spaces and is settled before any lookup.
    if (tag == u"[UBE]")
        return kTwoSpaces;
    // known turns false when no table holds the tag; noNotes marks a note tag when the snapshot
    // has no note rows.
    bool known = true, noNotes = false;
    const QString v = [&]() -> QString {
        // Built once from kBoxTags. A box tag gives the box text untrimmed.
        static const QHash<QString, QString> boxOf = [] {
            QHash<QString, QString> h;
            for (const auto &[t, box] : kBoxTags)
                h.insert(QString::fromLatin1(t), QString::fromLatin1(box));
            return h;
        }();
        if (const auto it = boxOf.constFind(tag); it != boxOf.constEnd())
            return m_s.box(*it);
        const auto box = [&](const char *name) { return m_s.box(QString::fromLatin1(name)); };
        const auto num = [&](const char *name) { return Val(box(name)); };
        const QString bookDate = box("txtBookDate");
        if (tag == u"[WTEL]")
            return box("txtWedTel").trimmed();
        if (tag == u"[WTEL1]")
            return box("txtWedTel1").trimmed();
        if (tag == u"[RS]")
            return num("txtRsvSeat") == 0 ? QString() : box("txtRsvSeat");
        if (tag == u"[COUNT]")
            return NumText(num("txtRsvCount"));
        // [CUT] is maximum minus count, so 120 and 100 give "20". [PV] and [CV] add the vegetarian
        // count to the maximum or the count. [TOLAMT] multiplies amount by count, so 1500 and 10
        // give "15000".
        if (tag == u"[CUT]")
            return NumText(num("txtRsvCountMax") - num("txtRsvCount"));
        if (tag == u"[PV]")
            return NumText(num("txtVegCount") + num("txtRsvCountMax"));
        if (tag == u"[CV]")
            return NumText(num("txtVegCount") + num("txtRsvCount"));
        if (tag == u"[TOLAMT]")
            return NumText(num("txtAmt") * num("txtRsvCount"));
        // Both expect "HH:mm": "18:30" gives "18" for [HH] and "30" for [SS].
        if (tag == u"[HH]")
            return box("txtTimeB").left(2);
        if (tag == u"[SS]")
            return box("txtTimeB").mid(3, 2);
        // Codes 0, 1 and 2 give 晨, 午 and 晚 for [TIMECODE]; [NOON] gives 中 and 下 for 1 and 2, and
        // nothing for 0, which then prints as two spaces.
        if (tag == u"[TIMECODE]" || tag == u"[NOON]") {
            const QString c = box("txtTimeCode").trimmed();
            if (tag == u"[TIMECODE]")
                return c == u"0" ? QStringLiteral("晨") : c == u"1" ? QStringLiteral("午") : c == u"2" ? QStringLiteral("晚") : QString();
            return c == u"1" ? QStringLiteral("中") : c == u"2" ? QStringLiteral("下") : QString();
        }
        if (tag == u"[BOOKDATE]")
            return ChineseDate(bookDate);
        if (tag == u"[TDATE]")
        {
            // The box holds a display-form date (in the site's calendar), maybe with a time after it.
            const QDate d = EventDate(box("txtTakeDate").trimmed().section(QLatin1Char(' '), 0, 0));
            return d.isValid() ? ChineseDate(DBDateDisp(d)) : QString();
        }
        if (tag == u"[DATE]")
            return ChineseDate(DBDateDisp(m_now.date()));
        if (tag == u"[YY]" || tag == u"[MM]" || tag == u"[DD]") {
            const QStringList p = DateParts(bookDate);
            return p.isEmpty() ? QString() : p[tag == u"[YY]" ? 0 : tag == u"[MM]" ? 1 : 2];
        }
        if (tag == u"[CY]") {
            const QDate d = EventDate(bookDate);
            // The event year less 1911, so 2020 gives "109".
            return d.isValid() ? NumText(d.year() - 1911) : QString();
        }
        if (tag == u"[WEEK]") {
            const QString w = CWeekDay(EventDate(bookDate));
            return w.isEmpty() ? QString() : QStringLiteral("星期") + w;
        }
        if (tag == u"[RSVDATEC]") {
            const QDate d = EventDate(box("txtRsvDate"));
            // Unlike [BOOKDATE], this is in Gregorian form: 2020-08-13 gives "2020年08月13日". An
            // empty box gives nothing even when EventDate would be valid.
            return box("txtRsvDate").trimmed().isEmpty() || !d.isValid() ? QString() : d.toString(QStringLiteral("yyyy年MM月dd日"));
        }
        if (tag == u"[TIME]")
            return m_now.toString(QStringLiteral("HH:mm"));
        if (tag == u"[LOGID]")
            return m_userId;
        // Each pair reads one code row: the SIGN and EX tags take Remark, and the others take
        // Dscp. codeLookup uppercases the type, so "rsvsign" gives the same key that readCodes
        // builds from "RSVSIGN".
        if (tag == u"[RSVSIGN]" || tag == u"[RSVCELL]")
            return codeLookup(QStringLiteral("rsvsign"), box("txtRsvName"), tag == u"[RSVSIGN]" ? "Remark" : "Dscp");
        if (tag == u"[RSVEX]" || tag == u"[RSVTI]")
            return codeLookup(QStringLiteral("RSVNAME"), box("txtRsvName"), tag == u"[RSVEX]" ? "Remark" : "Dscp");
        if (tag == u"[PRJSIGN]" || tag == u"[PRJCELL]")
            return codeLookup(QStringLiteral("prjsign"), box("txtPRJName"), tag == u"[PRJSIGN]" ? "Remark" : "Dscp");
        if (tag == u"[CAPSIGN]" || tag == u"[CAPCELL]")
            return codeLookup(QStringLiteral("capsign"), box("txtCaptain"), tag == u"[CAPSIGN]" ? "Remark" : "Dscp");
        if (tag == u"[TBLNAME]") {
            // Lists the tables of every reservation whose code begins with this one on the event
            // date: code "A12" also matches "A12-1". Names are trimmed and deduplicated in query
            // order, then joined with commas.
            const QString code = box("txtRsvCode").trimmed();
            if (!m_cnn || code.isEmpty())
                return QString();
            // Kept under the fixed key "TBLNAME" as a one-item row, so repeats of the tag ask no
            // further.
            const QString key = QStringLiteral("TBLNAME");
            if (m_lookups.contains(key))
                return m_lookups.value(key).value(0);
            QStringList names;
            m_cnn->readKept(QStringLiteral("Select tblname from rsvbook  Where substr(rsvcode, 1, ?) = ?   and bookdate = ?"),
                            {int(code.size()), code, EventDate(bookDate)}, [&](QSqlQuery &q) {
                                while (q.next()) {
                                    const QString n = q.value(0).toString().trimmed();
                                    if (!names.contains(n))
                                        names << n;
                                }
                            });
            const QString joined = names.join(QLatin1Char(','));
            m_lookups.insert(key, {joined});
            return joined;
        }
        if (tag == u"[FTNAME]" || tag == u"[FLOOR]")
            return hallArea(tag == u"[FTNAME]");
        // One line per printed dish, joined by CR: [RSVITEML] puts name and description together,
        // and [RSVITEMW] uses the trimmed name.
        if (tag == u"[RSVITEML]" || tag == u"[RSVITEMW]") {
            QStringList lines;
            for (const menu::DishRow &d : m_s.printedDishes())
                lines << (tag == u"[RSVITEML]" ? d[menu::ColName] + d[menu::ColDscp] : d[menu::ColName].trimmed());
            return lines.join(CR);
        }
        // Writes the names down columns. Line k holds the k-th character of every name side by
        // side, and a missing character becomes two spaces. A letter from A to Z gets a space in
        // front. For names "AB" and "雞", the result is CR + " A雞" + CR + " B  ".
        if (tag == u"[RSVITEM]") {
            const menu::DishList dishes = m_s.printedDishes();
            qsizetype n = 0;
            for (const menu::DishRow &d : dishes)
                n = std::max(n, d[menu::ColName].size());
            QString out;
            for (qsizetype k = 0; k < n; ++k) {
                out += CR;
                for (const menu::DishRow &d : dishes) {
                    const QString &name = d[menu::ColName];
                    if (k >= name.size()) {
                        out += kTwoSpaces;
                        continue;
                    }
                    const QChar c = name[k];
                    if (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('Z'))
                        out += QLatin1Char(' ');
                    out += c;
                }
            }
            return out;
        }
        // Rent tags are tried first. For any other tag, known is reset and note tags are tried
        // next.
        QString r = equipment(tag, &known);
        if (known)
            return r;
        known = true;
        r = notes(tag, &known);
        // Set only for a real note tag when the snapshot holds no notes, so it prints nothing
        // rather than two spaces.
        noNotes = known && m_s.notes.empty();
        return r;
    }();
    // Unknown tags, and note tags without any note rows, are empty; other empty values two spaces.
    if (!known || noNotes)
        return QString();
    return v.isEmpty() ? kTwoSpaces : v;
}

// The first time a code key is not kept, readCodes fetches all four signature rows in one query;
// lookup then reads column 0 (Dscp) or 1 (Remark) of the kept row. Without a connection, the
// result is empty.
QString DocPlaceholders::codeLookup(const QString &type, const QString &key, const char *field) const
{
    const QVariantList params{type.toUpper(), key.trimmed()};
    if (m_cnn && !m_lookups.contains(LookupKey(kCodeSql, params)))
        readCodes();
    return lookup(kCodeSql, params, std::strcmp(field, "Dscp") == 0 ? 0 : 1);
}

void DocPlaceholders::readCodes() const
{
    // One query of the four a document's signature tags would make one by one: each part is
    // such a query, numbered; a part's first row is the row that query would give.
    QStringList parts;
    QVariantList params;
    QStringList keys;
    // Each part selects its own index k as the first column, so rows can be told apart after the
    // union; params takes two values per part, in the same order.
    for (size_t k = 0; k < std::size(kCodeTables); ++k) {
        const QVariantList one{QString::fromLatin1(kCodeTables[k].first), m_s.box(QString::fromLatin1(kCodeTables[k].second)).trimmed()};
        parts << QStringLiteral("Select %1, Dscp, Remark from xxCode where upper(codetype) = ?  and code = ?").arg(k);
        params += one;
        keys << LookupKey(kCodeSql, one);
    }
    std::vector<QStringList> rows(keys.size());
    std::vector<bool> seen(keys.size());
    m_cnn->readKept(parts.join(QStringLiteral(" union all ")), params, [&](QSqlQuery &q) {
        while (q.next()) {
            const int k = q.value(0).toInt();
            // Only the first row of each part is kept, as lookup keeps only one row. An index
            // outside the parts is ignored.
            if (k >= 0 && k < int(keys.size()) && !seen[size_t(k)]) {
                rows[size_t(k)] = QStringList{q.value(1).toString(), q.value(2).toString()};
                seen[size_t(k)] = true;
            }
        }
    });
    // A part with no row stores an empty row, so that code is not queried again; rows already kept
    // are left as they are.
    for (qsizetype k = 0; k < keys.size(); ++k)
        if (!m_lookups.contains(keys[k]))
            m_lookups.insert(keys[k], rows[size_t(k)]);
}

QString DocPlaceholders::lookup(const QString &sql, const QVariantList &params, int column) const
{
    // Without a connection, every lookup is empty and nothing is kept.
    if (!m_cnn)
        return QString();
    // The whole row is kept: the tags that read other columns of it ask no further.
    const QString key = LookupKey(sql, params);
    auto it = m_lookups.constFind(key);
    if (it == m_lookups.constEnd()) {
        QStringList row;
        m_cnn->readKept(sql, params, [&](QSqlQuery &q) {
            if (q.next())
                for (int c = 0, n = q.record().count(); c < n; ++c)
                    row << q.value(c).toString();
        });
        // An empty row is kept too, so a repeated tag with no row asks only once. A column beyond
        // the row gives an empty string.
        it = m_lookups.insert(key, row);
    }
    return it->value(column);
}

const std::vector<NoteRow> &DocPlaceholders::notesByLeadTime() const
{
    // Built on the first call and reused after that; sorted by the number in the lead-time column,
    // rising. Because the sort is stable, equal lead times keep their order in the grid.
    if (!m_notesSorted) {
        std::vector<std::pair<double, size_t>> keys;
        for (size_t i = 0; i < m_s.notes.size(); ++i)
            keys.emplace_back(Val(m_s.notes[i][NotePreDay]), i);
        std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &k : keys)
            m_notesByLead.push_back(m_s.notes[k.second]);
        m_notesSorted = true;
    }
    return m_notesByLead;
}

QString DocPlaceholders::hallArea(bool withHall) const
{
    // Only tables of type 'R' that this reservation booked. Both reads below share the first row
    // of one kept query: column 2 is the hall name and column 0 the area number.
    const QString sql = QStringLiteral("SELECT t.areano , t.Tblno, t.TblName, r.RsvCode , r.TimeCode, r.RsvCount"
                                       " FROM TblInfo t inner Join RSVBOOK r"
                                       "   ON (t.TblName = r.TblName      and r.RsvCode  = ?)"
                                       " WHERE t.TblType in ('R')");
    const QVariantList code{m_s.box(QStringLiteral("txtRsvCode")).trimmed()};
    const QString hall = lookup(sql, code, 2).trimmed();
    if (hall.isEmpty())
        return QString();
    const QString areaNo = lookup(sql, code, 0);
    QString area = lookup(QStringLiteral(" select areaname from tblarea where areano = ?"), {areaNo});
    // An area without a name in tblarea prints its number, so area "3" and hall "H1" give "3-H1"
    // for [FTNAME].
    if (area.isEmpty())
        area = areaNo;
    return withHall ? area + QLatin1Char('-') + hall : area;
}

QString DocPlaceholders::equipment(const QString &tag, bool *known) const
{
    const auto found = std::find_if(std::begin(kRentTags), std::end(kRentTags), [&](const char *t) { return tag == QLatin1String(t); });
    if (found == std::end(kRentTags)) {
        *known = false;
        return QString();
    }
    // The tag's place in kRentTags: what each row gives is chosen once, not row by row.
    enum Kind { Rents, Rent, Drink, Veg1, DrinkC, Flower, FlowC, Free, Charge, Eqpt, ByRemark };
    // Indexes 10 and above all become ByRemark.
    const Kind kind = Kind(std::min<std::ptrdiff_t>(found - std::begin(kRentTags), ByRemark));
    const QString drink = QStringLiteral("[酒水]"), veg = QStringLiteral("[V]");
    // A remark tag is matched without its brackets: "[DF]" is matched as "DF".
    const QString remarkTag = tag.mid(1, tag.size() - 2);
    QStringList lines;
    // Rows reaching Rents, Rent, Drink or Veg1 clear this flag, so those lists start on their
    // first line; the other kinds start with a CR.
    bool leadingCR = true;
    // The per-row texts are rebuilt only when the number of rent rows differs from the cache, and
    // are shared by every rent tag.
    if (m_rentLines.size() != m_s.rent.size()) {
        m_rentLines.clear();
        for (const RentRow &r : m_s.rent) {
            RentLine l;
            l.qty = Val(r[RentQty]);
            l.amt = Val(r[RentAmt]);
            // Quantity 3 with unit "箱" gives "3箱".
            l.qtyUnit = NumText(l.qty) + r[RentUnit];
            l.price = NumText(Val(r[RentPrice]));
            l.amount = NumText(l.amt);
            const QString &name = r[RentEqptName];
            l.isDrink = name.startsWith(drink);
            l.isVeg = name.startsWith(veg);
            // A row is a flower row when 花 appears in its first four characters; after4 is the
            // name after those four characters.
            l.isFlower = QStringView(name).left(4).contains(u'花');
            l.after4 = name.mid(4);
            m_rentLines.push_back(l);
        }
    }
    for (size_t row = 0; row < m_s.rent.size(); ++row) {
        const RentRow &r = m_s.rent[row];
        const QString &name = r[RentEqptName];
        if (name.isEmpty())
            continue;
        const RentLine &l = m_rentLines[row];
        const double qty = l.qty, amt = l.amt;
        const QString &qtyUnit = l.qtyUnit;
        const bool isDrink = l.isDrink, isVeg = l.isVeg, isFlower = l.isFlower;
        const QString &after4 = l.after4;
        // withQty adds the separator and quantity only when the quantity is not 0; at adds "＠" and
        // the unit price.
        auto withQty = [&](const QString &n, const QString &sep = kTwoSpaces) { return qty != 0 ? n + sep + qtyUnit : n; };
        auto at = [&](const QString &sep = kTwoSpaces) { return sep + QStringLiteral("＠") + l.price; };
        switch (kind) {
        case Rents:
        case Rent:
            leadingCR = false;
            // Drink and vegetarian rows have their own tags, so the equipment lists leave them
            // out. [RENTS] gives names only, and [RENT] adds quantity and amount.
            if (isDrink || isVeg)
                continue;
            lines << (kind == Rents ? name : name + kTwoSpaces + qtyUnit + QStringLiteral("   ") + l.amount);
            break;
        case Drink:
        case Veg1: {
            leadingCR = false;
            const QString &prefix = kind == Drink ? drink : veg;
            if (!name.startsWith(prefix))
                continue;
            // The prefix is cut from the name: "[酒水]啤酒" with quantity 2, unit 打 and price 500
            // gives "啤酒  2打  ＠500" when its amount is not 0.
            QString line = withQty(name.mid(prefix.size()));
            if (amt != 0)
                line += at();
            lines << line;
            break;
        }
        case DrinkC:
            if (isDrink && amt != 0)
                lines << withQty(name.mid(drink.size())) + at();
            break;
        case Flower:
        case FlowC:
            // [FLOWER] takes flower rows with amount 0, and [FLOWC] takes those with a nonzero
            // amount.
            if (isFlower && ((amt == 0) == (kind == Flower)))
                lines << withQty(after4);
            break;
        case Free:
            // [FREE] and [CHARGE] split every named row by amount, drink and vegetarian rows
            // included.
            if (amt == 0)
                lines << withQty(after4);
            break;
        case Charge:
            if (amt != 0)
                lines << withQty(after4) + at();
            break;
        case Eqpt:
            // Every named row, with single spaces.
            lines << withQty(name, QStringLiteral(" ")) + at(QStringLiteral(" "));
            break;
        case ByRemark:
            // Rows whose trimmed remark equals the tag without its brackets.
            if (r[RentRemark].trimmed() == remarkTag)
                lines << name + kTwoSpaces + qtyUnit + QStringLiteral("   ") + l.amount;
            break;
        }
    }
    if (lines.isEmpty())
        return QString();
    return leadingCR ? CR + lines.join(CR) : lines.join(CR);
}

QString DocPlaceholders::notes(const QString &tag, bool *known) const
{
    const NoteTag *def = nullptr;
    // Each tag appears once in kNoteTags, so at most one entry matches.
    for (const NoteTag &n : kNoteTags)
        if (tag == QLatin1String(n.tag))
            def = &n;
    if (!def) {
        *known = false;
        return QString();
    }
    if (m_s.notes.empty())
        return QString();
    // [SM] and [PM] keep the grid's order; the other kinds take the notes sorted by lead time.
    const std::vector<NoteRow> &rows = def->kind == NoteTag::InGridOrder ? m_s.notes : notesByLeadTime();
    const QString dept = QString::fromUtf8(def->dept);
    QString out;
    QStringList lines;
    int n = 0;
    for (const NoteRow &r : rows) {
        const QString name = r[NoteDeptName], text = r[NoteDeptRmk];
        // Lists every row that names a department, numbered, as "1.宴會備註:text", whatever the
        // department.
        if (def->kind == NoteTag::AllDepts) {
            if (name.trimmed().isEmpty())
                continue;
            lines << QString::number(++n) + QLatin1Char('.') + name.trimmed() + QLatin1Char(':') + text.trimmed();
            continue;
        }
        if (name != dept)
            continue;
        switch (def->kind) {
        // EachCR leaves a CR after every text, the last included.
        case NoteTag::EachCR: out += text + CR; break;
        case NoteTag::RunTogether:
        case NoteTag::InGridOrder: out += text; break;
        // Gives lines such as "備註1:text", numbered only among matching rows.
        case NoteTag::EONumbered: lines << QStringLiteral("備註") + QString::number(++n) + QLatin1Char(':') + text.trimmed(); break;
        case NoteTag::Food: lines << QLatin1Char('[') + text + QStringLiteral("] "); break;
        // Texts follow one another as "[1] a[2] b", with no line breaks.
        case NoteTag::Misc: out += QLatin1Char('[') + QString::number(++n) + QStringLiteral("] ") + text; break;
        case NoteTag::AllDepts: break;
        }
    }
    // Only EONumbered, Food and AllDepts fill lines; their lines follow whatever out holds.
    if (!lines.isEmpty())
        out += lines.join(CR);
    return out;
}

QString DocPlaceholders::ReplaceString(const QString &input) const
{
    return Guard(QStringLiteral("ReplaceString"), Reporter::Log, [&] {
        // Blank input comes back unchanged, spaces included.
        if (input.trimmed().isEmpty())
            return input;
        // One pass from left to right: each "[" up to the next "]" is a tag, replaced by its
        // value (nothing for an unknown tag). A value is never searched again, so a dish or
        // a name written like a tag is printed as it stands.
        QString out;
        qsizetype from = 0;
        while (from < input.size()) {
            const qsizetype a = input.indexOf(QLatin1Char('['), from);
            const qsizetype b = a < 0 ? -1 : input.indexOf(QLatin1Char(']'), a + 1);
            // With no "[", or no "]" after it, the rest is copied as it stands: "a [b" stays "a
            // [b".
            if (b < 0)
                break;
            out += QStringView(input).mid(from, a - from);
            // Tags are matched in upper case, so "[custname]" fills like "[CUSTNAME]". "[A[B]" is
            // read as one tag and, being unknown, prints nothing.
            out += GetChangeText(input.mid(a, b - a + 1).toUpper());
            from = b + 1;
        }
        out += QStringView(input).mid(from);
        // If an error is thrown, the input is returned unfilled.
        return out;
    }, input);
}

QString DocPlaceholders::Shielded(const QString &value)
{
    // Every "[" becomes kShield; Unshield undoes this in the document.
    QString out = value;
    out.replace(QLatin1Char('['), kShield);
    return out;
}

void DocPlaceholders::Unshield(WordDocument &doc)
{
    // The check spares a replaceAll over the document when no shield is left.
    if (doc.contains(QString(kShield)))
        doc.replaceAll(QString(kShield), QStringLiteral("["));
}

// Returns whether the tag was replaced. Each call starts its search from the top of the document.
bool DocPlaceholders::ChangeTextWord(WordDocument &doc, const QString &tag) const
{
    return Guard(QStringLiteral("ChangeTextWord"), Reporter::Log, [&] {
        const QString upper = tag.toUpper();
        doc.homeKey();
        // A list tag counts as done once found, even when no dishes are typed.
        if (WordListTags().contains(upper)) {
            if (!doc.find(tag))
                return false;
            typeDishList(doc, upper);
            return true;
        }
        if (!doc.contains(tag))
            return false;
        // The value is empty only for an unknown tag, or a note tag without note rows.
        const QString v = GetChangeText(upper);
        if (v.isEmpty()) {
            doc.find(tag);   // the tag left in the document stays selected
            return false;
        }
        // Shielding keeps a value such as "[X]" from being found by later ChangeTextWord calls;
        // Unshield must run after the last tag.
        doc.replaceAll(tag, Shielded(v));
        return true;
    }, false);
}

void DocPlaceholders::typeDishList(WordDocument &doc, const QString &tag) const
{
    const menu::DishList dishes = m_s.printedDishes();
    // With no dishes, [RSVITEMS_D] is removed, while the other list tags stay in the document.
    if (dishes.isEmpty()) {
        if (tag == u"[RSVITEMS_D]")
            doc.replaceAll(tag, QString());
        return;
    }
    QHash<QString, QString> kitchens;
    // Kitchen names by code are read only for [BM_I01K], and only with a connection.
    if (tag == u"[BM_I01K]" && m_cnn) {
        m_cnn->readKept(QStringLiteral("Select Code, Dscp from xxCode where upper(CodeType) = ?"), {QStringLiteral("KPTYPE")}, [&](QSqlQuery &q) {
            while (q.next())
                kitchens.insert(q.value(0).toString(), q.value(1).toString());
        });
    }
    doc.homeKey();
    // The search goes on after the list just typed: the dishes are never searched.
    while (doc.find(tag, false)) {
        // Names in the size where the tag stood, descriptions and kitchens in 11 pt.
        const double size = doc.fontSize();
        std::vector<std::vector<WordDocument::Piece>> lines;
        for (qsizetype i = 0; i < dishes.size(); ++i) {
            const menu::DishRow &d = dishes[i];
            const QString &name = d[menu::ColName], &dscp = d[menu::ColDscp];
            if (tag == u"[RSVITEMS_D]") {
                const int n = int(i) + 1;
                QString line = (i == 0 ? QStringLiteral("菜單:") : QStringLiteral("     ")) + QLatin1Char('[') + QString::number(n) +
                               QLatin1Char(']') + name;
                if (!dscp.isEmpty()) {
                    // The pad lines descriptions up: for "菜單:[1]" plus a one-character name, the
                    // line has 7 characters, giving 46-14-4=28 spaces. Numbers from 10 up get one
                    // more space.
                    int pad = 46 - 2 * int(line.size()) + (n >= 10 ? 1 : 0) - (n == 1 ? 4 : 0);
                    if (pad > 0)
                        line += QString(pad, QLatin1Char(' '));
                    line += QLatin1Char('[') + QString::number(n) + QLatin1Char(']') + dscp;
                }
                lines.push_back({{line, size}});
            } else if (tag == u"[BM_I01K]") {
                const QString &kp = d[menu::ColKPType];
                const QString kitchen = kitchens.value(kp);
                // A kitchen code missing from the code table prints as the code itself.
                lines.push_back({{name, size}, {kitchen.isEmpty() ? kp : kitchen, 11}});
            } else if (!dscp.isEmpty()) {
                lines.push_back({{name, size}, {QStringLiteral("("), 0}, {dscp, 11}, {QStringLiteral(")"), size}});
            } else {
                lines.push_back({{name, size}});
            }
        }
        // Typed text is shielded too, so no later search finds a tag inside a dish.
        for (auto &line : lines)
            for (WordDocument::Piece &piece : line)
                piece.text = Shielded(piece.text);
        doc.typeLines(lines);
    }
}
