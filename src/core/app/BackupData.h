#pragma once
// Booking backup: every saved booking is also written, with its menu items,
// rented equipment and department notes, to one text file per booking and
// event date:  <backup folder>/YYYYMM/BDYYYYMMDD_<booking code>.txt
// The file holds one block per table that has rows for the booking: a marker
// line "TABLECSV_<table>", the column names (without RNo) and one line per row.
// Text files are UTF-8 with CR LF line ends.
#include <QString>
#include <QVariant>
#include <functional>

class DbConn;
class QSqlQuery;

// Backup folder: the argument trimmed, else the system parameter "BackupDir" of cnn, else the default below.
QString GetBackPath(DbConn &cnn, const QString &folder = QString());
// backPath + "/" + YYYYMM + "/BD" + YYYYMMDD + "_" + code + ".txt"; false when the date is not a date
// or the code is empty.
bool GetBakFileName(const QVariant &eventDate, const QString &rsvCode, const QString &backPath, QString &fileName);
// The part of the file name (without folder and extension) after the first "_"; false when there is none.
bool GetRsvCodeFromFile(const QString &file, QString &rsvCode);
// Writes the booking of newFile's code to newFile on cnn. The new copy replaces a file
// of that name only once it is complete, so a failure leaves the previous copy; then the copy of
// the previous name (oldFile, may be empty) is removed, or renamed to <name>_YYYYMMDD.bak when it
// cannot be. Files are created rw-r-----. True when the new copy was written.
bool BackupRsv(DbConn &cnn, const QString &oldFile, const QString &newFile);
// Writes the heading line and every row of rs (positioned before its first row) to path,
// appending or replacing the file. Column names and kinds come from the schema: from table when
// given, else from any booking table with a column of that name, else from the result itself.
// False when rs has no row.
bool SaveRST2CSV(QSqlQuery &rs, const QString &path, bool append = false, const QString &table = QString());
// Appends text and CR LF to path.
bool WriteTEXT(const QString &text, const QString &path);

namespace qmp {
// The backup folder used when neither an argument nor the parameter "BackupDir" names one:
// the site's RSVBAK folder (beside BIN), or QMPBAK in the user's home folder for a program
// that runs outside a site; SetDefaultBackPath sets another (empty: back to these).
QString DefaultBackPath();
void SetDefaultBackPath(const QString &path);
// File removal used by BackupRsv; tests replace it to act out a file held by another program.
void SetBackupRemover(std::function<bool(const QString &)> remover);
}
