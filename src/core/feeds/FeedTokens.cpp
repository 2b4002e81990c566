/*
 * Creates, revokes, lists and checks feed tokens in table xxFeedToken, storing only the hex
 * SHA-256 of each token's Latin-1 text. NewFeedToken and RevokeFeedToken catch QmpError and report
 * through gvMsg. FeedTokenValid turns every exception into false, and only NewFeedToken creates a
 * missing table.
 */
#include "core/feeds/FeedTokens.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/QmpError.h"
#include "core/data/Schema.h"
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <openssl/crypto.h>

namespace {

const QString kTable = QStringLiteral("xxFeedToken");

QByteArray hashOf(const QString &token)
{
    // The stored and compared form is 64 lowercase hex digits.
    return QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256).toHex();
}

// Sites made before the feed service have no token table: the booking schema's own
// creation step adds it (and changes nothing else that is already there).
void ensureTable(DbConn &cnn)
{
    if (!qmp::TableExists(cnn, kTable))
        qmp::CreateSchema(cnn, qmp::SchemaSet::Booking);
}

bool tokenShape(const QString &token)
{
    // 32 bytes give 43 base64url characters once the padding is left out (256 bits at 6 bits each,
    // rounded up), so any other length cannot be a token.
    if (token.size() != 43)
        return false;
    for (QChar ch : token)
        if (!(ch.isLetterOrNumber() && ch.unicode() < 128) && ch != u'-' && ch != u'_')
            return false;
    return true;
}

}  // namespace

bool qmp::NewFeedToken(DbConn &cnn, const QString &name, QString &token)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n.size() > 50) {
        gvMsg = QStringLiteral("token name must be 1 to 50 characters");
        return false;
    }
    try {
        ensureTable(cnn);
        QByteArray raw(32, Qt::Uninitialized);
        // Eight 32-bit values from the system generator fill the 32 bytes.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), 8);
        const QString made = QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        DbTransaction tx(cnn);
        // The name check and the insert share one transaction. token is set only after the commit,
        // so a failure leaves it untouched.
        if (cnn.scalar(QStringLiteral("SELECT COUNT(*) FROM xxFeedToken WHERE TokenName = ?"), {n}).toInt() > 0) {
            gvMsg = QStringLiteral("a token named \"%1\" exists; revoke it first").arg(n);
            return false;
        }
        cnn.exec(QStringLiteral("INSERT INTO xxFeedToken (TokenName, TokenHash, FileDate) VALUES (?, ?, ") + cnn.nowExpr()
                     + QStringLiteral(")"),
                 {n, QString::fromLatin1(hashOf(made))});
        tx.commit();
        token = made;
        return true;
    } catch (const QmpError &e) {
        gvMsg = e.description;
        return false;
    }
}

bool qmp::RevokeFeedToken(DbConn &cnn, const QString &name)
{
    try {
        // A missing table and a delete that removes no row both mean there is no such name.
        if (!TableExists(cnn, kTable) || cnn.exec(QStringLiteral("DELETE FROM xxFeedToken WHERE TokenName = ?"), {name.trimmed()}) == 0) {
            gvMsg = QStringLiteral("no token named \"%1\"").arg(name.trimmed());
            return false;
        }
        return true;
    } catch (const QmpError &e) {
        gvMsg = e.description;
        return false;
    }
}

bool qmp::FeedTokenValid(DbConn &cnn, const QString &token)
{
    // The hash of whatever was presented is compared with every stored hash, each compare in
    // constant time and without stopping at a match, so the answer time tells nothing.
    const QByteArray presented = hashOf(tokenShape(token) ? token : QString());
    bool found = false;
    try {
        QSqlQuery q = cnn.query(QStringLiteral("SELECT TokenHash FROM xxFeedToken"));
        while (q.next()) {
            // Stored hashes are trimmed, and one of another length is skipped without comparing.
            const QByteArray stored = q.value(0).toString().trimmed().toLatin1();
            if (stored.size() == presented.size())
                found |= CRYPTO_memcmp(stored.constData(), presented.constData(), size_t(presented.size())) == 0;
        }
    } catch (...) {
        return false;
    }
    // The shape is checked again at the end, so a malformed token, hashed in another form only to
    // keep the scan the same, is never accepted.
    return found && tokenShape(token);
}

QStringList qmp::FeedTokenNames(DbConn &cnn)
{
    QStringList names;
    // With no table there are no names; the table is not created here.
    if (!TableExists(cnn, kTable))
        return names;
    QSqlQuery q = cnn.query(QStringLiteral("SELECT TokenName FROM xxFeedToken ORDER BY TokenName"));
    while (q.next())
        names << q.value(0).toString().trimmed();
    return names;
}
