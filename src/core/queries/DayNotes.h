#pragma once
// Day notes (table RSVNote): free-text notes of a calendar day, several per day, each
// stamped with the day it was written and its author. Any user may add, change and
// delete any note of the day.
#include <QDate>
#include <QString>
#include <vector>

class DbConn;

namespace qmp {

// The longest note text stored.
constexpr int kDayNoteMax = 255;

struct DayNote
{
    qint64 rno = 0;       // 0: the blank row of a note not stored yet
    QString recDate;      // the day it was written, display form
    QString userId;
    QString text;
};

// The notes of the day, by the day written, author and record number (one query).
std::vector<DayNote> LoadDayNotes(DbConn &cnn, QDate day);
// Whether a blank row for a new note may be added: the list has no row (rows = 0) or its
// last row is stored (lastRNo != 0).
bool NeedsBlankNote(int rows, qint64 lastRNo);
// The blank row: today's date in display form and the user.
DayNote BlankDayNote(const QString &userId, QDate today);
// Checks an edited note text (trimmed): the message to show ("客戶備註不可以是空值",
// "每條訂席備註長度不可以超過255個字元"), empty when the text is accepted.
QString DayNoteTextError(const QString &text);
// Stores the note of a row: a row without record number is added for the day (its
// record number is set), a stored one gets the new text. False with the reason in gvMsg.
bool SaveDayNote(DbConn &cnn, QDate day, DayNote &note);
// Deletes a stored note; true when one row went.
bool DeleteDayNote(DbConn &cnn, qint64 rno);

}
