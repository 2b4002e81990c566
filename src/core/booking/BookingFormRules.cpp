/*
 * Pure rules of the booking window that need no widget, turning a mode, a rights group, a
 * parameter or a list row into plain values. ReadFormParams loads the start-up parameters once,
 * and its TIMELOCK text goes through NormalizeTimeLock so that TimeLocked can split it later. The
 * result list is built in three matching steps: ResultListSelect fetches 60 columns in the same
 * order as the headers from ResultListColumns. ComputeListRow then fills the blank computed cells
 * of each row, and SumListTotals adds up the finished texts, skipping header row 0.
 */
#include "core/booking/BookingFormRules.h"
#include "core/base/Helpers.h"
#include "core/app/Startup.h"

namespace qmp {

QString ModeName(FormMode mode)
{
    switch (mode) {
    case FormMode::Init: return QStringLiteral("INITMODE");
    case FormMode::AddNew: return QStringLiteral("ADDNEWMODE");
    case FormMode::Update: return QStringLiteral("UPDATEMODE");
    case FormMode::Browse: return QStringLiteral("BROWSEMODE");
    case FormMode::PrintCfg: return QStringLiteral("PRINTCFGMODE");
    }
    // Reached only for a value outside the enum; the caller gets an empty name.
    return {};
}

ModeControls ControlsFor(FormMode mode)
{
    // Every flag starts false, so each mode lists only what it turns on; PrintCfg gets Exec/Cancel
    // but no child editing.
    ModeControls c;
    switch (mode) {
    case FormMode::Init: c.query = true; break;
    case FormMode::Browse: c.query = c.browseCommands = c.navigation = true; break;
    case FormMode::AddNew:
    case FormMode::Update: c.execCancel = c.childEdit = true; break;
    case FormMode::PrintCfg: c.execCancel = true; break;
    }
    return c;
}

bool IsAmountGroup(const QString &group)
{
    static const QStringList groups{"ADMIN", "ACC", "ADMINK", "MGR1", "MGR2", "MGR8", "QXVEN"};
    // Exact, case-sensitive match against the list, and any group starting with "MGR8" also
    // passes, e.g. "MGR81".
    return groups.contains(group) || group.startsWith(QLatin1String("MGR8"));
}

QString NormalizeTimeLock(const QString &value)
{
    // Example: "admin/ sales" becomes "ADMIN/SALES" and then "/ADMIN/SALES". An empty value stays
    // empty and gets no slash.
    QString v = value.toUpper();
    v.remove(QLatin1Char(' '));
    if (!v.isEmpty() && !v.startsWith(QLatin1Char('/')))
        v.prepend(QLatin1Char('/'));
    return v;
}

bool TimeLocked(const QString &normalizedTimeLock, const QString &group)
{
    // Whole entries only: "/SALES2" does not lock "SALES".
    const QString g = group.trimmed().toUpper();
    // SkipEmptyParts drops the empty piece before the leading slash and any from doubled slashes.
    // A blank group never matches.
    return !g.isEmpty() && normalizedTimeLock.split(QLatin1Char('/'), Qt::SkipEmptyParts).contains(g);
}

FormParams ReadFormParams(DbConn &cnn)
{
    FormParams p;
    auto text = [&cnn](const char *id, QString &target, bool upper) {
        QString v;
        // A parameter that getParamValue does not find leaves the FormParams default in place.
        if (getParamValue(cnn, QString::fromLatin1(id), v))
            target = upper ? v.toUpper() : v;
    };
    QString number;
    // A QMPUpdate value that is not a number gives 0.
    if (getParamValue(cnn, QStringLiteral("QMPUpdate"), number))
        p.qmpUpdate = number.trimmed().toInt();
    text("TAmt_Service", p.tamtService, true);
    text("CustApp", p.custApp, true);
    text("NOSHOWAMT", p.noShowAmt, true);
    text("LimitAmt", p.limitAmt, true);
    // This override comes after both CustApp and LimitAmt are read, so on VX sites LimitAmt is
    // always "N", whatever is stored.
    if (p.custApp == u"VX")
        p.limitAmt = QStringLiteral("N");
    text("CCLDATE", p.cclDate, false);
    text("POWERAMT", p.powerAmt, true);
    text("DEFRSVTYPE", p.defRsvType, true);
    text("TIMELOCK", p.timeLock, true);
    // Normalizing here lets TimeLocked take the stored text without reworking it on each check.
    p.timeLock = NormalizeTimeLock(p.timeLock);
    text("KitList", p.kitList, true);
    text("CalcTRSetCost", p.calcTRSetCost, true);
    text("RsvNameHold", p.rsvNameHold, true);
    text("CustNeed", p.custNeed, false);
    text("QMPSimple", p.qmpSimple, false);
    const char *colours[] = {"GoodDateColorA", "GoodDateColorB", "GoodDateColorC"};
    for (int i = 0; i < 3; ++i) {
        QString v;
        bool ok = false;
        if (getParamValue(cnn, QString::fromLatin1(colours[i]), v)) {
            const int c = v.trimmed().toInt(&ok);
            // Only a value that parses as an integer replaces the default colour; a blank or bad
            // value keeps it.
            if (ok) p.goodDateColor[size_t(i)] = c;
        }
    }
    text("CntWNLStr", p.cntWNLStr, false);
    // Folder names keep their case: the file system of the workstation tells them apart.
    text("DocPath", p.docPath, false);
    text("MustInputTime", p.mustInputTime, true);
    text("AutoCustNo", p.autoCustNo, true);
    return p;
}

QString DishGridHeading()
{
    // Pipe-separated column titles, one per dish grid column.
    return QStringLiteral("項.|菜式名稱|菜式說明|菜式外語|菜式別|送廚別|項目代號|影像檔名|備註說明|成  本");
}

QString ParamNote()
{
    const QStringList lines{
        QStringLiteral("備註說明 : 若瀏覽總金額含服務費,設定參數: TAMT_SERVICE"),
        QStringLiteral("強制輸入客戶編號,請參照 [系統參數設定], CustNeed 設定Y"),
        QStringLiteral("1.出品單:[系統參數設定KitchenList] "),
        QStringLiteral("2.確認單:[系統參數設定EventOrder] "),
        QStringLiteral("3.出品單及菜色統計表:用菜色說明做統計,則必需先到QMP160[菜單設定]輸入菜式說明 "),
        QStringLiteral("4.出品單:用菜色說明列印   範本.DOC檔要改為BM_I01D"),
        QStringLiteral("5.自動帶出客戶編號,[參數設定 AutoCustNo = Y"),
        QStringLiteral("6.[參數檔]若EventOrder 是空值,則 [代碼檔] EO_Form可以做選擇"),
        QStringLiteral("7.[EO確認單]若[Drink]-RsvRent(EqptName字首必須[酒水]"),
    };
    // From the third line on an empty line separates the lines.
    QString note = lines[0] + QLatin1Char('\n') + lines[1];
    for (int i = 2; i < lines.size(); ++i)
        note += QStringLiteral("\n\n") + lines[i];
    return note;
}

NavResult Navigate(NavCommand cmd, int current, int rowCount)
{
    // Example with rowCount 5 (header plus data rows 1 to 4): at row 4, Next gives 5 >= 5 and is
    // refused with RecEOF, and Last is refused because 4 equals last. At row 1, First and Previous
    // are both refused with RecBOF.
    const int last = rowCount - 1;
    switch (cmd) {
    case NavCommand::First: return current == 1 ? NavResult{current, QStringLiteral("RecBOF")} : NavResult{1, {}};
    case NavCommand::Previous: return current < 2 ? NavResult{current, QStringLiteral("RecBOF")} : NavResult{current - 1, {}};
    case NavCommand::Next: return current + 1 >= rowCount ? NavResult{current, QStringLiteral("RecEOF")} : NavResult{current + 1, {}};
    case NavCommand::Last: return current == last ? NavResult{current, QStringLiteral("RecEOF")} : NavResult{last, {}};
    }
    return {current, {}};
}

bool TabSwitchAllowed(FormMode mode, int newPage)
{
    // Page numbers are checked as given; any other page is refused only while a booking is being
    // added or changed.
    if (mode == FormMode::AddNew || mode == FormMode::Update)
        return newPage == 2 || newPage == 3;
    return true;
}

std::vector<ListColumn> ResultListColumns(const QString &custApp)
{
    // A leading '>' marks a right-aligned header; it is stripped before use. This applies to 21
    // and 33.
    static const char *headers[] = {
        "RNO", "訂席編號", "活動日期", "星期", "廳別", "宴會名稱", "時段", "起", "迄", "類別", "客戶名稱",
        "連絡人", "業務者", "電話", "傳真", "手機", "保證桌數", "預估桌數", "每桌金額", "保證人數", "預估人數", ">餐費(位)",
        "總金額", "服務費率", "場租", "場租(原價)", "含服務費總額", "訂金", "付訂日期", "專  案",
        "狀態", "特殊事項", "值班婚企", ">最低消費", "客戶編號", "接洽日期", "付款方式",
        "訂金單編號", "婚禮企劃(負責單位)", "新郎生日", "新娘生日", "婚體日", "簽約日期", "客戶來源", "選擇原因",
        "發單次數", "確認日期", "確認人員", "取消日期", "取消人員", "修改人員", "新郎EMAIL", "新娘EMAIL", "地址備註",
        "新郎", "新郎電話", "新娘", "新娘電話", "介紹人", "原訂日期"};
    std::vector<ListColumn> cols;
    for (const char *h : headers) {
        QString text = QString::fromUtf8(h);
        ListColumn c;
        if (text.startsWith(QLatin1Char('>'))) {
            text.remove(0, 1);
            c.align = ListColumn::Right;
        }
        c.header = text;
        cols.push_back(c);
    }
    // ZUDAVERI sites rename columns 54 to 57 (groom, groom's phone, bride, bride's phone) as first
    // and second contact. The indices depend on the header order above.
    if (custApp == u"ZUDAVERI") {
        cols[54].header = QStringLiteral("第1聯絡人/新郎");
        cols[55].header = QStringLiteral("第1聯絡人/新郎電話");
        cols[56].header = QStringLiteral("第2聯絡人/新娘");
        cols[57].header = QStringLiteral("第2聯絡人/新娘電話");
    }
    // Table counts are centred. The money and seat columns are right-aligned; 21 and 33 are set
    // right again here.
    cols[16].align = cols[17].align = ListColumn::Center;
    for (int i : {18, 19, 21, 22, 27, 33})
        cols[size_t(i)].align = ListColumn::Right;
    return cols;
}

QString ResultListSelect()
{
    // Returns 60 expressions in the same order as the headers. The '' placeholders at 3
    // (vWeekDay), 22 (vTAMT) and 26 (vTTAmt) are filled by ComputeListRow.
    return QStringLiteral("Select Rno , RsvCode , BookDate , '' as vWeekDay , TblName , TitlePrint , "
                          "timecode ,TimeB, TimeE ,FuncType  , CorpName  "
                          " , Contact ,RsvName , Tel,Fax , Mobil,  RsvCount ,"
                          " RsvCountMax, Amt ,RsvSeat ,rsvSeatMax , FeeA ,'' as vTAMT , ServiceRate,FeePlace,FeePlaceNet ,'' as vTTAmt,DownPay,RsvDate, Captain, "
                          " RsvType,  SPECIALNOTE , TestingP ,  "
                          "   FeeLow , CustNo ,TAKEDATE , PayTypeDscp,"
                          " DOCCODE,  PRJNAME , BirthDate , BirthDate2  , TestingDate, "
                          "  SignDate , comefrom , optionrmk , "
                          "   paperout , CfmDate , CfmUserID , "
                          " CancelDate , CancelUserID , UpdUserID, Email,Email2,Remark,MAN, WEDTEL, WoMan, WedTel1 ,RefMan , DocDate From RsvBook ");
}

std::vector<int> AmountHiddenColumns()
{
    // 41 indices in all: the contact columns 11, 13 and 15 and the runs of money, date and
    // personal columns. RNO, the code, date, hall and status stay visible.
    std::vector<int> cols{11, 13, 15};
    for (int i = 18; i <= 29; ++i) cols.push_back(i);
    for (int i = 31; i <= 38; ++i) cols.push_back(i);
    for (int i = 42; i <= 59; ++i) cols.push_back(i);
    return cols;
}

void ComputeListRow(QStringList &row, const QHash<QString, QString> &timeDscp, QHash<QString, QString> *weekdays)
{
    // Pads a short row to 60 cells, so the fixed indices below cannot go out of range.
    while (row.size() < 60)
        row << QString();
    // For a status starting with 取消, the date in column 2 (BookDate) and column 59 (DocDate) trade
    // places. The weekday below is taken from the date that ends up in column 2.
    if (row[30].startsWith(QStringLiteral("取消")))
        std::swap(row[2], row[59]);
    if (!weekdays) {
        row[3] = CWeekDay(DBDateSave(row[2]));
    } else {
        auto day = weekdays->constFind(row[2]);
        // With a cache, each distinct date text is converted and named once; later rows with the
        // same date reuse the stored weekday.
        if (day == weekdays->cend())
            day = weekdays->insert(row[2], CWeekDay(DBDateSave(row[2])));
        row[3] = *day;
    }
    const auto t = timeDscp.constFind(row[6]);
    // An unknown code, or one with a blank description, keeps the raw time code.
    if (t != timeDscp.cend() && !t->isEmpty())
        row[6] = *t;
    // Tables × amount per table + seats × fee per seat + venue fee. Example: 10 × 12000 + 0 × 0 +
    // 5000 = 125000.
    const double total = Val(row[16]) * Val(row[18]) + Val(row[19]) * Val(row[21]) + Val(row[24]);
    QString rate = row[23];
    rate.remove(QLatin1Char('%'));
    const double r = Val(rate);
    // A rate of "10%" gives a factor of 1.1, so 125000 becomes 137500. A rate above 100 adds no
    // service charge. Both totals are rounded to whole numbers.
    const double factor = r <= 100 ? 1 + r / 100 : 1;
    row[22] = QString::number(total, 'f', 0);
    row[26] = QString::number(total * factor, 'f', 0);
}

qint64 StatusListColor(const QString &remark)
{
    // Only the first letter counts, in either case: "green" and "G" give the same colour. An empty
    // remark or any other letter gives -1.
    const char16_t first = remark.isEmpty() ? u'\0' : remark.at(0).toUpper().unicode();
    switch (first) {
    case 'R': return 0xC0C0FF;
    case 'G': return 0xC0FFC0;
    case 'B': return 0xFFC0C0;
    case 'Y': return 0xC0FFFF;
    case 'C': return 0xFFFF00;
    case 'M': return 0xFF00FF;
    case 'W': return 0xFFFFFF;
    default: return -1;
    }
}

ListTotals SumListTotals(const std::vector<QStringList> &rows, bool withService)
{
    auto num = [](const QStringList &r, int c) {
        if (c >= r.size()) return 0.0;
        // The usual cell, a whole number of up to 15 digits, is read at once.
        const QString &plain = r[c];
        // Fast path for a cell of digits only, which is the usual case. The 15-digit cap keeps the
        // qint64 from overflowing.
        if (!plain.isEmpty() && plain.size() <= 15) {
            qint64 v = 0;
            qsizetype k = 0;
            for (; k < plain.size() && plain[k] >= u'0' && plain[k] <= u'9'; ++k)
                v = v * 10 + (plain[k].unicode() - u'0');
            if (k == plain.size())
                return double(v);
        }
        QString t = r[c];
        t.remove(QLatin1Char(','));
        return t.trimmed().toDouble();
    };
    ListTotals t;
    // Starts at 1 because row 0 is the header.
    for (size_t i = 1; i < rows.size(); ++i) {
        const QStringList &r = rows[i];
        t.tables += num(r, 16);
        t.maxTables += num(r, 17);
        t.seats += num(r, 19);
        t.maxSeats += num(r, 20);
        // withService sums column 26 (total with service charge) instead of 22.
        t.amount += num(r, withService ? 26 : 22);
    }
    return t;
}

}
