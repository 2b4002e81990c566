#pragma once
// The rules of the booking window's frame that need no window: modes and what
// they enable, rights groups, start-up parameters, navigation over the result
// list, the tab-switch refusal, the result list's columns and its totals.
#include <QString>
#include <QHash>
#include <QStringList>
#include <array>
#include <vector>

class DbConn;

namespace qmp {

enum class FormMode { Init, AddNew, Update, Browse, PrintCfg };
// "INITMODE", "ADDNEWMODE", ... (also the message ids of the mode label).
QString ModeName(FormMode mode);

struct ModeControls
{
    bool query = false;           // cmdQuery
    bool browseCommands = false;  // cmdUpdate, cmdDelete, cmdPrint, cmdBrowse
    bool navigation = false;      // cmdFirst .. cmdLast
    bool execCancel = false;      // cmdExec, cmdCancel
    bool childEdit = false;       // EnableEdit(on)
};
ModeControls ControlsFor(FormMode mode);

// Groups that see amounts: ADMIN, ACC, ADMINK, MGR1, MGR2, any MGR8..., QXVEN.
bool IsAmountGroup(const QString &group);

// "ADMIN/SALES" -> "/ADMIN/SALES": blanks removed, upper case, a leading "/".
QString NormalizeTimeLock(const QString &value);
// Members of a group listed in TIMELOCK may not change start and end times (any letter case).
bool TimeLocked(const QString &normalizedTimeLock, const QString &group);

// The parameters the booking window reads at start-up, with their defaults.
struct FormParams
{
    int qmpUpdate = 0;              // QMPUpdate / QMPUPDATE: days
    QString tamtService = QStringLiteral("N");
    QString custApp;
    QString noShowAmt;
    QString limitAmt = QStringLiteral("N");
    QString cclDate = QStringLiteral("2009/12/12");
    QString powerAmt;
    QString defRsvType;
    QString timeLock;               // normalized
    QString kitList;
    QString calcTRSetCost = QStringLiteral("N");
    QString rsvNameHold = QStringLiteral("N");
    QString custNeed;
    QString qmpSimple;
    std::array<int, 3> goodDateColor{0x0000FF, 0xFFC0FF, 0xFFDDFF}; // 0xBBGGRR
    QString cntWNLStr;
    QString docPath;                // as typed; empty = not set (the caller uses the program's DAT folder)
    QString mustInputTime = QStringLiteral("N");
    QString autoCustNo = QStringLiteral("N");   // AutoCustNo: customers without a number get one
};
// Reads every parameter of xxPARAM on cnn.
FormParams ReadFormParams(DbConn &cnn);

// The note on the options page that explains the parameters.
QString ParamNote();

enum class NavCommand { First, Previous, Next, Last };
struct NavResult { int row; QString msgID; };   // msgID "RecBOF"/"RecEOF" when the move is refused
// rowCount includes the header row 0; current is the current data row.
NavResult Navigate(NavCommand cmd, int current, int rowCount);

// In the edit modes only pages 2 and 3 may be chosen.
bool TabSwitchAllowed(FormMode mode, int newPage);

// The result list: 60 columns in the order of its SELECT.
struct ListColumn { QString header; enum Align { Left, Center, Right } align = Left; };
std::vector<ListColumn> ResultListColumns(const QString &custApp);
QString ResultListSelect();
// Columns hidden from users outside the amount-viewing groups (WEDDING with NOSHOWAMT "Y").
std::vector<int> AmountHiddenColumns();

// Fills the computed columns of one result-list row: 3 weekday, 6 time-slot
// description (timeDscp: code -> description of code type "TIMECODE"), 22 total,
// 26 total with service charge; swaps the dates of a cancelled booking. A list holds few distinct
// days: with weekdays (date text -> weekday) each one's weekday is worked out once.
void ComputeListRow(QStringList &row, const QHash<QString, QString> &timeDscp, QHash<QString, QString> *weekdays = nullptr);
// Row colour of a status whose code row has this remark (0xBBGGRR); -1 leaves the row as it is.
qint64 StatusListColor(const QString &remark);

// Heading of every dish grid: item number, name, description, foreign name, kind, kitchen,
// code, picture file, remark, cost.
QString DishGridHeading();

struct ListTotals { double tables = 0, maxTables = 0, seats = 0, maxSeats = 0, amount = 0; };
// Sums the data rows (row 0 is the header) of the result list's texts.
ListTotals SumListTotals(const std::vector<QStringList> &rows, bool withService);

}
