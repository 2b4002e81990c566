#pragma once
// The secret tokens of the feed service. A token is 256 random bits (43 characters of base64url);
// only its SHA-256 is stored (table xxFeedToken, one row per name), so a copy of the database
// does not open the feeds. A presented token is compared with every stored hash in constant time.
#include <QString>
#include <QStringList>

class DbConn;

namespace qmp {

// Makes a token under a new name and returns it in token (shown once, never stored).
// False with gvMsg when the name is empty, too long or taken.
bool NewFeedToken(DbConn &cnn, const QString &name, QString &token);
// Removes the token of the name; false with gvMsg when there is none.
bool RevokeFeedToken(DbConn &cnn, const QString &name);
// True when the text is a live token. Never raises; a database failure answers false.
bool FeedTokenValid(DbConn &cnn, const QString &token);
// The names of the live tokens.
QStringList FeedTokenNames(DbConn &cnn);

}
