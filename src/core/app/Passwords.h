#pragma once
// Password scrambling of the suite, and the stored form of user passwords.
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

// User passwords in ID_User.UserPwd are kept as salted slow hashes:
//   "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>"
// (PBKDF2-HMAC-SHA256 of the UTF-8 password, 16 random salt bytes, 32 hash bytes).
// Values in the older PwdEncode form are still accepted, and replaced by a hash
// at the next successful login.
constexpr int kPwdIterations = 600000;
constexpr int kPwdMaxIterations = 10000000;   // a stored count above this is refused, not computed
// The iteration count of new hashes; a stored hash with fewer is renewed at the next login.
// kPwdIterations unless changed (tests lower it to stay fast).
int PwdIterations();
void SetPwdIterations(int iterations);
// iterations 0 = PwdIterations().
QString HashPassword(const QString &password, int iterations = 0);
bool IsPasswordHash(const QString &stored);
enum class PwdCheck {
    Wrong,
    Right,          // right, and stored in the current form
    RightUpgrade    // right, but stored in the old form or with fewer than PwdIterations(): store HashPassword anew
};
// Compares a typed password with a stored value in constant time. An empty typed
// password is always wrong.
PwdCheck VerifyPassword(const QString &typed, const QString &stored);
// Spends the time of one check against a hash of the current form (for a user id that
// does not exist, so that its answer takes as long as a wrong password).
void DummyPasswordCheck(const QString &typed);

// One line from standard input without its line end; on a terminal it prompts on
// standard error with echo off. False at end of input.
bool ReadSecretLine(const QString &prompt, QString *line);
}
