#pragma once
// Password scrambling of the suite.
#include <QString>

// Every character XOR the key's characters in turn; applying it twice with the same key gives the text back.
QString Encrypt(const QString &text, const QString &key);
// Legacy stored form of a rights-database password: Encrypt with key "QX_VEN", then
// each character as its UTF-16 code unit in upper-case hex, low byte first.
QString PwdEncode(const QString &password);

namespace qmp {
// The key that scrambles the database password in the per-user store: INI
// "PARAM"/"DBPWDKEY" of the site, "QX_VEN" when not set.
QString DbPwdKey();
// Stored form of the database password (hex of the scrambled text, as PwdEncode writes it).
QString ScrambleDbPwd(const QString &password, const QString &key);
// Reverse of ScrambleDbPwd; a value that is not such hex is taken as the raw scrambled text.
QString UnscrambleDbPwd(const QString &stored, const QString &key);
// Hex form used by PwdEncode: each code unit as 4 hex digits, low byte first.
QString HexUtf16LE(const QString &text);
bool FromHexUtf16LE(const QString &hex, QString *text);
}
