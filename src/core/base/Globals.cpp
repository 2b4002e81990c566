/*
 * Puts every global back to its initial value from Globals.h, so a second start in one process
 * begins from the same state; gvProgDir and gvExeName are not touched.
 */
#include "core/base/Globals.h"

void qmp::ResetGlobals()
{
    gvIniFile.clear(); gvLogFile.clear(); gvErrFile.clear();
    gvCustName.clear(); gvCalendar = QStringLiteral("YYYY/MM/DD"); gvDateSep = QStringLiteral("/");
    gvLogoFile.clear(); gvAmtFmt = QStringLiteral("#,##0"); gvCntStr.clear();
    gvUserID.clear(); gvWorkstation.clear(); gvGrpID.clear(); gvMenuCntStr.clear(); gvAFlag.clear();
    gvAPID.clear(); gvDBPwd.clear(); gvDBType.clear();
    gvNowFunc = QStringLiteral("getDate()"); gvDateQuote = QStringLiteral("'"); gvLikeChar = QStringLiteral("%");
    gvRecAffected = 0; gvMsg.clear(); gvSQL.clear();
}
