#pragma once
// Start-up, paths and settings: the globals of the INI file, the system
// parameters of xxPARAM, and the one-instance rule.
#include <QString>

class DbConn;

// Fills the path and INI globals; folder empty = the LOG and DAT folders beside the program folder.
void InitGlobal(const QString &iniName = QStringLiteral("IDPARAM.INI"), const QString &folder = QString());
// Opens gvCnn from the hand-off of the menu launcher (or INI "GCNT" in a development run).
// On failure it shows the message and returns false; the caller ends the program.
bool InitGCNT(const QString &apid = QString());
// A system parameter of xxPARAM on cnn: false when there is none (or it is empty).
bool getParamValue(DbConn &cnn, const QString &paramID, QString &value);
bool SetParamValue(DbConn &cnn, const QString &paramID, const QString &value);
// The same on the desk's connection gvCnn, for the windows and the programs' start.
bool getParamValue(const QString &paramID, QString &value);
bool SetParamValue(const QString &paramID, const QString &value);
// A development run: only in a development build (CMake option QMP_DEV_BUILD), when the
// environment variable QMP_DEVRUN is "1" and the site's INI names the development
// database ("PARAM"/"GCNT"). A release build never runs as one, whatever is set.
bool ChkDevEnv();
QString GetUserName();
QString GetComputerName();

namespace qmp {
// True in a development build (QMP_DEV_BUILD=ON), the only build that honours QMP_DEVRUN.
bool IsDevBuild();
// Program folder and executable name from the running application (tests may set them).
void SetProgramLocation(const QString &dir, const QString &exeName);

}
