/*
 * Handles a booking's department notes as rows of string cells indexed by NoteCol. ParseLeadTime
 * checks a lead time and DueDates turns it into an "MM/dd" date before the booking date. The
 * GridQuery builders fetch the grid, department and template lists, NoteTemplateRows turns a
 * template into new rows, and WriteDeptNote stores the rows one by one, adding or updating each.
 * Due dates, template rows and the stored PreDay all read lead times through ParseLeadTime.
 */
#include "core/booking_items/DeptNotes.h"
#include "core/data/DbConn.h"
#include "core/base/Helpers.h"
#include "core/base/QmpError.h"
#include "core/booking_items/RentItems.h"
#include "core/data/fdDEPTNOTE.h"
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace qmp {

QString NoteGridHeading() { return QStringLiteral("RNO|前置|日期|部門|部門名稱|事  項|備註|登錄者|建檔日期|修改日期"); }

bool NoteColEditable(int col) { return col == NotePreDay || (col >= NoteDeptNo && col <= NoteRemark); }

bool ParseLeadTime(const QString &text, int &days, QString *error)
{
    // The common case, one to three plain digits, without the general number reader.
    if (!text.isEmpty() && text.size() <= 3 && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        days = text.toInt();
        return true;
    }
    double v = 0;
    if (!ParseGridNumber(text, v)) {
        if (error) *error = QStringLiteral("本欄位一定要是數字");
        return false;
    }
    // Past the general reader, "1000" fails the range, "2.5" the fraction and "-1" the lower
    // bound, each with the second message.
    if (v < 0 || v > 999 || v != std::floor(v)) {
        if (error) *error = QStringLiteral("前置天數須為0到999的整數");
        return false;
    }
    days = int(v);
    return true;
}

namespace {
QDate bookingDate(const QString &bookDate)
{
    // The text DBDateSave returns is read as yyyy/MM/dd; anything else gives an invalid date, and
    // every due date from that DueDates is then empty.
    return QDate::fromString(DBDateSave(bookDate), QStringLiteral("yyyy/MM/dd"));
}
}

DueDates::DueDates(const QString &bookDate) : m_date(bookingDate(bookDate)) {}

QString DueDates::of(const QString &preDay) const
{
    int days = 0;
    if (!m_date.isValid() || !ParseLeadTime(preDay, days))
        return {};
    // "MM/dd", written directly: a list of notes formats one due date per row.
    const QDate d = m_date.addDays(-days);
    const int m = d.month(), day = d.day();
    // Month and day have one or two digits, so each splits into tens and units: lead time 3 on the
    // 15th of a month gives "MM/12". The year is not shown.
    const QChar out[5] = {QChar(u'0' + m / 10), QChar(u'0' + m % 10), QChar(u'/'), QChar(u'0' + day / 10), QChar(u'0' + day % 10)};
    return QString(out, 5);
}

QString DueDateText(const QString &bookDate, const QString &preDay) { return DueDates(bookDate).of(preDay); }

void RecomputeDueDates(std::vector<NoteRow> &rows, const QString &bookDate)
{
    const DueDates due(bookDate);
    for (NoteRow &r : rows)
        r[NoteDueDate] = due.of(r[NotePreDay]);
}

GridQuery DeptNotesOf(const QString &code)
{
    // The constant PreDate column keeps the ten columns in the grid heading's order; due dates are
    // filled later from the lead times.
    return {QStringLiteral("SELECT RNo, PreDay, '' as PreDate, DeptNo, DeptName, DeptRmk, Remark, USERID  , FileDate, UpdDate"
                           " From DEPTNOTE Where RsvCode = ?  ORDER BY PreDay ,rno"),
            {code}};
}

GridQuery NoteDepartments() { return {QStringLiteral("select Code, Dscp From xxCode  Where codetype = 'rsvDept' Order by Code"), {}}; }

GridQuery NoteTemplateNames() { return {QStringLiteral("Select Distinct SpecFlag  From RSVPRE Order by SpecFlag"), {}}; }

NoteRow NewNoteRow(const QString &deptName, const QString &userId)
{
    NoteRow r;
    r[NoteDeptName] = deptName;
    r[NoteUserID] = userId;
    return r;
}

NoteImport NoteTemplateRows(DbConn &cnn, const QString &templateName, const QString &bookDate, const QString &userId)
{
    NoteImport out;
    QSqlQuery q = cnn.query(QStringLiteral("SELECT PreDay, PreTitle,  Dept , Remark, Remark1 From RSVPRE Where SpecFlag = ? "
                                           "ORDER BY PreDay Desc, RNo"),
                            {templateName});
    while (q.next()) {
        // found is set for every row read, so a template whose rows are all skipped still counts
        // as found.
        out.found = true;
        const QString dept = q.value(2).toString().trimmed();
        const QString title = q.value(1).toString();
        const QString preDay = CellText(q.value(0));
        int days = 0;
        // A department no longer in the list keeps its notes: the lookups find notes by that code.
        if (!ParseLeadTime(preDay, days)) {
            out.skipped << dept + QStringLiteral(": ") + title;
            continue;
        }
        NoteRow r;
        // The lead time is stored in normal form, so "007" becomes "7" before the due date is
        // worked out from it.
        r[NotePreDay] = QString::number(days);
        r[NoteDueDate] = DueDateText(bookDate, r[NotePreDay]);
        // The trimmed department cell serves as both code and name.
        r[NoteDeptNo] = dept;
        r[NoteDeptName] = dept;
        r[NoteDeptRmk] = title;
        r[NoteRemark] = q.value(3).toString();
        r[NoteUserID] = userId;
        out.rows.push_back(r);
    }
    return out;
}

int DetachDeptNote(DbConn &cnn, const QString &code, const QString &rno)
{
    const qint64 n = qint64(Val(rno));
    // Record number 0 sends no statement and reports no row changed.
    if (n == 0)
        return 0;
    // With "B" appended the note carries another booking code, so DeptNotesOf no longer finds it
    // under this booking.
    return cnn.exec(QStringLiteral("update deptnote set rsvcode = ? Where rno = ?"), {code.trimmed() + QStringLiteral("B"), n});
}

QString StoredNoteText(const QString &text) { return text.trimmed().left(kNoteTextMax); }

QString StoredNoteRemark(const QString &remark)
{
    const QString r = remark.trimmed().left(255);
    return r.isEmpty() ? QStringLiteral(".") : r;
}

bool WriteDeptNote(DbConn &cnn, std::vector<NoteRow> &rows, const QString &code,
                   const std::function<bool(const QString &message)> &onFail)
{
    for (NoteRow &r : rows) {
        DeptNoteRecord rec;
        rec.RNo = qint64(Val(r[NoteRNo]));
        rec.RsvCode = code;
        int days = 0;
        // An unreadable lead time is stored as 0.
        rec.PreDay = ParseLeadTime(r[NotePreDay], days) ? days : 0;
        // The code column gets the department name cut to 20 characters, while the name column
        // keeps up to 50.
        rec.DeptNo = r[NoteDeptName].trimmed().left(20);
        rec.DeptName = r[NoteDeptName].trimmed().left(50);
        rec.DeptRmk = StoredNoteText(r[NoteDeptRmk]);
        rec.Remark = StoredNoteRemark(r[NoteRemark]);
        rec.UserID = r[NoteUserID].trimmed().left(20);
        const bool ok = rec.RNo == 0 ? ADD_DEPTNOTE(rec, cnn) : UPD_DEPTNOTE(rec, cnn);
        if (ok) {
            // Writing the record number back marks the row as stored, so writing the same list
            // again updates it instead of adding it; a failed row keeps its cell as it was.
            r[NoteRNo] = QString::number(rec.RNo);
            continue;
        }
        // Rows written before a false answer stay stored; nothing here undoes them.
        if (!onFail(QStringLiteral("寫入部門備註檔錯誤:") + r[NoteDeptName] + r[NoteDeptRmk]))
            return false;
    }
    return true;
}

}
