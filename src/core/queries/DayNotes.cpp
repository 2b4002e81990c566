/*
 * Reads, checks, stores and deletes the notes of one day in RSVNote, leaving failure messages in
 * gvMsg. A list view loads the day's notes and appends a blank row through NeedsBlankNote and
 * BlankDayNote. It then saves each edited row, and the row's record number decides between an
 * insert and an update.
 */
#include "core/queries/DayNotes.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/QmpError.h"
#include "core/data/fdRSVNote.h"
#include <QSqlQuery>

namespace qmp {

std::vector<DayNote> LoadDayNotes(DbConn &cnn, QDate day)
{
    std::vector<DayNote> out;
    QSqlQuery q = cnn.query(QStringLiteral("Select RNo , RecDate , UserID , NoteText From RSVNote  Where BookDate = ?  Order by RecDate , UserID ,RNo "),
                            {day});
    while (q.next())
        out.push_back({q.value(0).toLongLong(), DBDateDisp(ToDateTime(q.value(1)).date()), CellText(q.value(2)), CellText(q.value(3))});
    return out;
}

// This allows at most one unsaved blank row, and only at the end of the list.
bool NeedsBlankNote(int rows, qint64 lastRNo) { return rows == 0 || lastRNo != 0; }

DayNote BlankDayNote(const QString &userId, QDate today) { return {0, DBDateDisp(today), userId, QString()}; }

QString DayNoteTextError(const QString &text)
{
    const QString t = TrimBlanks(text);
    if (t.isEmpty())
        return QStringLiteral("客戶備註不可以是空值");
    if (t.size() > kDayNoteMax)
        return QStringLiteral("每條訂席備註長度不可以超過255個字元");
    return QString();
}

bool SaveDayNote(DbConn &cnn, QDate day, DayNote &note)
{
    const QString text = TrimBlanks(note.text);
    const QString why = DayNoteTextError(text);
    if (!why.isEmpty()) {
        gvMsg = why;
        return false;
    }
    if (note.rno == 0) {
        RsvNoteRecord rec;
        rec.BookDate = day;
        // The shown date is turned back into its stored form and parsed; text that does not parse
        // falls back to today.
        const QDate written = QDate::fromString(DBDateSave(note.recDate), QStringLiteral("yyyy/MM/dd"));
        rec.RecDate = written.isValid() ? written : QDate::currentDate();
        rec.NoteText = text;
        rec.UserID = note.userId;
        if (!ADD_RSVNote(rec, cnn))
            return false;
        // ADD_RSVNote fills the record number, so saving the same row again updates the note
        // instead of adding a second one.
        note.rno = rec.RNo;
    } else {
        try {
            // A count other than one is reported as a deleted record.
            if (cnn.exec(QStringLiteral("Update rsvNote set NoteText = ?  Where RNo = ?"), {text, note.rno}) != 1) {
                gvMsg = QStringLiteral("記錄已被刪除");
                return false;
            }
        } catch (const QmpError &e) {
            gvMsg = e.description;
            return false;
        }
    }
    note.text = text;
    return true;
}

bool DeleteDayNote(DbConn &cnn, qint64 rno)
{
    // A blank row (rno 0) returns false without touching the database.
    return rno != 0 && cnn.exec(QStringLiteral("Delete from RSVNote  Where RNo = ?"), {rno}) == 1;
}

}
