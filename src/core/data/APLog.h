#pragma once
// The activity table xxAPLOG: who did what to which booking, stamped with the server's clock.
#include <QString>

class DbConn;

// Inserts one xxAPLOG row on cnn with cnn's own server clock (remark column only when a remark
// is given); failures go to the error file.
void WriteAPLog(DbConn &cnn, const QString &progID, const QString &actionID, const QString &logMsg,
                const QString &remark = QString());
