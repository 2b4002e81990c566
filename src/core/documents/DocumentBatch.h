#pragma once
// Documents written without a desk (qmpadmin documents): one kind of document for every
// booking of a date that holds its hall, or for one booking, each written by the desk's own
// document button (BookingDocuments). A booking is read as the booking window shows it once
// opened; the button's questions are answered as by a user who lets every default stand: the
// template is the parameter's or the first of its code list (the row the pick list opens on),
// an existing event order is made again (the earlier one kept as its "-1." backup). Nothing is
// opened on a desktop and the issue count of the booking stays as it is: a document printed
// for the next day's captain is no event order handed out, and a run repeated after a failure
// must not count twice. Every message a button shows is kept, and the last one of a booking
// whose document failed is the reason named for it.
#include "core/documents/BookingDocuments.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class DbConn;

namespace qmp {

enum class DocKind { EventOrder, Menu, Card, Sign, Kitchen };
// "eventorder", "menu", "card", "sign" or "kitchen" (any letter case); none for another name.
std::optional<DocKind> DocKindNamed(const QString &name);
// The names DocKindNamed takes, joined by "|".
QString DocKindNames();

// The bookings of a date that hold their hall (status beginning with 已, 確 or 保, as the clash
// rule reads it), by start time, hall and booking code.
QStringList OccupyingBookings(DbConn &cnn, const QDate &date);

// A stored booking as the booking window shows it when it is opened: every box in its display
// form (the hold's last day and the group's other halls included), the dish list with combo
// members indented, the equipment rows and the department notes with their due dates. None
// when there is no such booking. No contact field is masked.
std::optional<DocSnapshot> StoredSnapshot(DbConn &cnn, const QString &code);

struct DocBatchSetup
{
    DocKind kind = DocKind::EventOrder;
    DocFolders folders;         // the site's data and template folders
    QString outputDir;          // where every document goes
    // Empty: the template the button takes. A name: that template in the folder the button
    // reads it from. A path: that file.
    QString templateFile;
    QString userId;
};

struct DocBatchItem
{
    QString code;
    bool written = false;
    QString output;   // the document written
    QString reason;   // why none was written
};

class DocumentBatch
{
public:
    // Installs the dialog service that answers the buttons' questions for the run; the console
    // service of the command-line programs takes over again when the batch ends.
    DocumentBatch(DbConn &cnn, const DocBatchSetup &setup);
    ~DocumentBatch();
    DocumentBatch(const DocumentBatch &) = delete;
    DocumentBatch &operator=(const DocumentBatch &) = delete;

    // Writes the document of one booking through the button of the kind (on the batch's
    // connection, as the buttons work on the desk's).
    DocBatchItem write(const QString &code);

private:
    class Answers;
    DbConn &m_cnn;
    DocBatchSetup m_setup;
    QString m_templateName;
    Answers *m_answers = nullptr;   // owned by the dialog service holder while the batch runs
};

} // namespace qmp
