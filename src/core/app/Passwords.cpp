/*
 * Scrambles text with a repeating XOR key plus hex for the legacy password forms and the database
 * password, and makes and checks salted PBKDF2-HMAC-SHA256 hashes through OpenSSL. VerifyPassword
 * picks its path by the stored prefix. A hash is parsed and recomputed with its own salt and
 * count; any other value is compared with PwdEncode's hex. Both paths compare with CRYPTO_memcmp.
 * The process-wide count that SetPwdIterations sets decides both the count of new hashes and when
 * a stored hash is reported for renewal.
 */
#include "core/app/Passwords.h"
#include "core/base/Globals.h"
#include "core/base/IniFile.h"
#include "core/base/Logs.h"
#include <QByteArray>
#include <QStringList>
#include <cstdio>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <termios.h>
#include <unistd.h>

// Character i is XORed with key[i % key.size()], so with a 6-character key the seventh character
// reuses key[0]. Results may be any code unit, zero included, which is why the stored forms go
// through hex.
QString Encrypt(const QString &text, const QString &key)
{
    if (key.isEmpty())
        return text;
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = QChar(char16_t(out[i].unicode() ^ key[i % key.size()].unicode()));
    return out;
}

QString qmp::HexUtf16LE(const QString &text)
{
    QString out;
    for (QChar c : text) {
        const ushort u = c.unicode();
        // Low byte first, two digits each: 'A' (0x0041) becomes "4100".
        out += QStringLiteral("%1%2").arg(u & 0xFF, 2, 16, QLatin1Char('0')).arg(u >> 8, 2, 16, QLatin1Char('0'));
    }
    return out.toUpper();
}

bool qmp::FromHexUtf16LE(const QString &hex, QString *text)
{
    // Each code unit takes four digits, so any other length is refused and text is left untouched.
    if (hex.size() % 4 != 0)
        return false;
    QString out;
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        bool ok1 = false, ok2 = false;
        const ushort lo = hex.mid(i, 2).toUShort(&ok1, 16);
        const ushort hi = hex.mid(i + 2, 2).toUShort(&ok2, 16);
        if (!ok1 || !ok2)
            return false;
        out += QChar(char16_t(lo | (hi << 8)));
    }
    *text = out;
    return true;
}

QString PwdEncode(const QString &password)
{
    return qmp::HexUtf16LE(Encrypt(password, QStringLiteral("QX_VEN")));
}

QString qmp::DbPwdKey()
{
    const QString key = gvIniFile.isEmpty() ? QString() : ReadINI(gvIniFile, QStringLiteral("PARAM"), QStringLiteral("DBPWDKEY"));
    return key.isEmpty() ? QStringLiteral("QX_VEN") : key;
}

QString qmp::ScrambleDbPwd(const QString &password, const QString &key)
{
    return HexUtf16LE(Encrypt(password, key));
}

QString qmp::UnscrambleDbPwd(const QString &stored, const QString &key)
{
    QString scrambled;
    // Hex that does not parse is taken as the scrambled text itself; the XOR with the key then
    // undoes the scrambling either way.
    if (!FromHexUtf16LE(stored, &scrambled))
        scrambled = stored;
    return Encrypt(scrambled, key);
}

// ---- stored user passwords ----------------------------------------------------

namespace {
const QLatin1String kScheme("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

QByteArray pbkdf2(const QString &password, const QByteArray &salt, int iterations, int length)
{
    const QByteArray pwd = password.toUtf8();
    QByteArray out(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(pwd.constData(), int(pwd.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), length, reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        throw QmpError(-1, QStringLiteral("PBKDF2 failed"));
    return out;
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // Lengths are compared first, then the bytes in a time that does not depend on where they
    // differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

struct StoredHash { int iterations = 0; QByteArray salt, hash; };

bool parseHash(const QString &stored, StoredHash *h)
{
    const QStringList parts = stored.trimmed().split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    h->iterations = parts[1].toInt(&ok);
    if (!ok || h->iterations < 1 || h->iterations > qmp::kPwdMaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The salt may have any non-empty length, but the hash must decode to exactly 32 bytes, and
    // that length is recomputed at verification.
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != kHashBytes)
        return false;
    h->salt = salt.decoded;
    h->hash = hash.decoded;
    return true;
}
}

static int s_pwdIterations = qmp::kPwdIterations;

int qmp::PwdIterations() { return s_pwdIterations; }

void qmp::SetPwdIterations(int iterations)
{
    // Clamps instead of failing: 0 gives 1, and 20000000 gives kPwdMaxIterations.
    s_pwdIterations = qBound(1, iterations, kPwdMaxIterations);
}

QString qmp::HashPassword(const QString &password, int iterations)
{
    // Only 0 means the current count; a negative or too large explicit count raises QmpError.
    if (iterations == 0)
        iterations = PwdIterations();
    if (iterations < 1 || iterations > kPwdMaxIterations)
        throw QmpError(-1, QStringLiteral("iteration count out of range"));
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1)
        throw QmpError(-1, QStringLiteral("no random bytes for the password salt"));
    const QByteArray hash = pbkdf2(password, salt, iterations, kHashBytes);
    // Standard base64 with padding: 16 salt bytes make 24 characters and 32 hash bytes make 44,
    // and neither part can contain '$'.
    return kScheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$') + QString::fromLatin1(salt.toBase64())
           + QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

bool qmp::IsPasswordHash(const QString &stored)
{
    // Only the prefix is checked, so a damaged value that has the prefix still takes the hash path
    // and ends Wrong.
    return stored.trimmed().startsWith(kScheme + QLatin1Char('$'));
}

qmp::PwdCheck qmp::VerifyPassword(const QString &typed, const QString &stored)
{
    // An empty password opens nothing, even where an old database stored one.
    if (typed.isEmpty())
        return PwdCheck::Wrong;
    if (IsPasswordHash(stored)) {
        StoredHash h;
        if (!parseHash(stored, &h))
            return PwdCheck::Wrong; // a damaged hash never falls back to the old form
        if (!sameBytes(pbkdf2(typed, h.salt, h.iterations, int(h.hash.size())), h.hash))
            return PwdCheck::Wrong;
        return h.iterations < PwdIterations() ? PwdCheck::RightUpgrade : PwdCheck::Right;
    }
    // The old form: hex of the scrambled text (compared without regard to the letter case of the digits).
    const QByteArray want = stored.trimmed().toUpper().toLatin1();
    const QByteArray got = PwdEncode(typed).toLatin1();
    // A legacy match is always RightUpgrade, so the caller replaces the legacy value with a hash.
    return sameBytes(got, want) ? PwdCheck::RightUpgrade : PwdCheck::Wrong;
}

void qmp::DummyPasswordCheck(const QString &typed)
{
    // The fixed salt only supplies input: the result is discarded, and only the work at the
    // current count is spent.
    static const QByteArray salt(kSaltBytes, '\x5a');
    pbkdf2(typed, salt, PwdIterations(), kHashBytes);
}

bool qmp::ReadSecretLine(const QString &prompt, QString *line)
{
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        std::fputs(qUtf8Printable(prompt), stderr);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray bytes;
    bool got = false;
    int ch;
    while ((ch = std::fgetc(stdin)) != EOF) {
        // Any character read, even a lone line end, counts as a line. An empty line returns true,
        // and only end of input before any character returns false.
        got = true;
        if (ch == '\n')
            break;
        bytes += char(ch);
    }
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    *line = QString::fromUtf8(bytes);
    // Zeroes the local byte buffer; the returned QString still holds the line.
    bytes.fill('\0');
    return got;
}
