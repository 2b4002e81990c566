/*
 * Scrambles passwords by XOR with a repeating key and stores the result as hex of each UTF-16 code
 * unit, low byte first. The database password takes its key from the INI, while the legacy form
 * uses a fixed key.
 */
#include "Passwords.h"
#include "Globals.h"
#include "IniFile.h"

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
        // Code unit 0x4E2D is written "2D4E".
        out += QStringLiteral("%1%2").arg(u & 0xFF, 2, 16, QLatin1Char('0')).arg(u >> 8, 2, 16, QLatin1Char('0'));
    }
    return out.toUpper();
}

bool qmp::FromHexUtf16LE(const QString &hex, QString *text)
{
    // Each code unit needs four digits; on false, *text is left unchanged.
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
    if (!FromHexUtf16LE(stored, &scrambled))
        scrambled = stored;
    return Encrypt(scrambled, key);
}
