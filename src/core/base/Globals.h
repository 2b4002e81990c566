#pragma once
// Process-wide settings and run-time state, set at start-up and read by every
// part of the program under these names.
#include <QString>

class DbConn;

// Paths
inline QString gvIniFile;      // DAT/IDPARAM.INI
inline QString gvLogFile;      // LOG/<exe>.LOG
inline QString gvErrFile;      // LOG/<exe>.ERR
inline QString gvProgDir;      // folder of the running executable
inline QString gvExeName;      // executable name without extension, as the program id

// INI values (section PARAM)
inline QString gvCustName;
inline QString gvCalendar = QStringLiteral("YYYY/MM/DD");
inline QString gvDateSep = QStringLiteral("/");
inline QString gvLogoFile;
inline QString gvAmtFmt = QStringLiteral("#,##0");
inline QString gvCntStr;       // booking database connection string (password merged in)

// User, workstation, rights
inline QString gvUserID;
inline QString gvWorkstation;
inline QString gvGrpID;
inline QString gvMenuCntStr;
inline QString gvAFlag;

// Connection and database kind
inline QString gvAPID;
inline QString gvDBPwd;
inline QString gvDBType;
inline QString gvNowFunc = QStringLiteral("getDate()");
inline QString gvDateQuote = QStringLiteral("'");
inline QString gvLikeChar = QStringLiteral("%");
inline int gvRecAffected = 0;
DbConn &gvCnnRef();
#define gvCnn (gvCnnRef())

// Scratch
inline QString gvMsg;
inline QString gvSQL;

namespace qmp {
// Resets every global to its start-up value (tests run several "starts" in one process).
void ResetGlobals();
}
