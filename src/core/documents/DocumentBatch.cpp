/*
 * Rebuilds a booking as the window shows it and writes one document for it with no desk.
 * StoredSnapshot turns the stored record and its dish, equipment and note rows into a DocSnapshot.
 * write hands that snapshot to BookingDocuments and calls the button of the configured kind. The
 * constructor installs Answers as the dialog service, which records every message and answers each
 * question with its default or the first pick row; the destructor removes it, so write is only
 * valid while the batch exists.
 */
#include "core/documents/DocumentBatch.h"
#include "core/booking/BookingFields.h"
#include "core/booking/BookingRecord.h"
#include "core/booking/BookingStore.h"
#include "core/data/DbConn.h"
#include "core/base/DialogService.h"
#include "core/data/GridRows.h"
#include "core/base/Helpers.h"
#include "core/data/PickRows.h"
#include "core/base/QmpError.h"
#include <QFileInfo>
#include <QSqlQuery>

using namespace qmp;

namespace {

// One entry per kind; the order of kKinds is the order DocKindNames lists the names in.
struct KindName
{
    const char *name;
    DocKind kind;
};
constexpr KindName kKinds[] = {{"eventorder", DocKind::EventOrder}, {"menu", DocKind::Menu}, {"card", DocKind::Card},
                               {"sign", DocKind::Sign}, {"kitchen", DocKind::Kitchen}};

// The rows of a list query as the grids show them (dates in display form).
QVector<QStringList> GridRowsOf(DbConn &cnn, const GridQuery &gq)
{
    QSqlQuery q = cnn.query(gq.sql, gq.params);
    return ReadGridRows(q, true);
}

} // namespace

// The answers of a user who lets every default stand, and the record of what was shown.
class DocumentBatch::Answers : public DialogService
{
public:
    explicit Answers(DbConn &cnn) : m_cnn(cnn) {}
    QStringList shown;

    int messageBox(Icon, const QString &, const QString &text, Buttons buttons, Button defaultButton) override
    {
        shown << text;
        return DefaultButton(buttons, defaultButton);
    }
    // Every confirmation is answered yes; an empty message is not recorded, so it can never become
    // a failure reason.
    bool sureShowMsg(const SureRequest &request) override
    {
        if (!request.msg.isEmpty())
            shown << request.msg;
        return true;
    }
    void msgShowMsg(const QString &msg, int) override { shown << msg; }
    // The first row: where a pick list opens.
    bool pickList(const PickRequest &request, PickResult &result) override
    {
        // The result is reset first, so a list with no rows returns false with no code or
        // description left over from an earlier pick.
        result = PickResult();
        const QList<QStringList> rows = PickRows(m_cnn, request);
        if (rows.isEmpty())
            return false;
        result.picked = true;
        result.row = 0;
        // Code and description are the first two cells; value() gives empty text when the row is
        // shorter.
        result.code = rows[0].value(0);
        result.dscp = rows[0].value(1);
        return true;
    }

private:
    DbConn &m_cnn;
};

// Linear, case-insensitive match: "Menu" gives DocKind::Menu, "menus" gives nullopt.
std::optional<DocKind> qmp::DocKindNamed(const QString &name)
{
    for (const KindName &k : kKinds)
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return k.kind;
    return std::nullopt;
}

QString qmp::DocKindNames()
{
    QStringList names;
    for (const KindName &k : kKinds)
        names << QString::fromLatin1(k.name);
    // With the table as it stands: "eventorder|menu|card|sign|kitchen".
    return names.join(QLatin1Char('|'));
}

QStringList qmp::OccupyingBookings(DbConn &cnn, const QDate &date)
{
    QStringList codes;
    // All bookings of the date are read in print order, and HoldsHall filters them by type; codes
    // are trimmed because they may come back padded.
    QSqlQuery q = cnn.query(QStringLiteral("SELECT RsvCode, RsvType FROM RSVBOOK WHERE BookDate = ? ORDER BY TimeB, TblName, RsvCode"), {date});
    while (q.next())
        if (HoldsHall(q.value(1).toString()))
            codes << q.value(0).toString().trimmed();
    return codes;
}

std::optional<DocSnapshot> qmp::StoredSnapshot(DbConn &cnn, const QString &code)
{
    const std::optional<QSqlRecord> rec = LoadBooking(cnn, code);
    if (!rec)
        return std::nullopt;
    DocSnapshot s;
    // The boxes of the booking page and the special note beside the dishes, which shows the same
    // value (the options page shows boxes of its own).
    for (const FieldDef &d : BookingFieldDefs()) {
        if (d.section == FieldSection::Options)
            continue;
        // A definition with an empty column name, or one whose column is not in the record, adds
        // no box.
        const int i = *d.column ? rec->indexOf(QString::fromLatin1(d.column)) : -1;
        if (i >= 0)
            s.boxes.insert(QString::fromLatin1(d.name), ShownText(d.show, rec->value(i)));
    }
    // These two boxes come from no single column: one is derived from the whole record, the other
    // from a lookup on the connection.
    s.boxes.insert(QStringLiteral("txtKeep"), KeepUntilText(*rec));
    s.boxes.insert(QStringLiteral("txtOtherTbl"), OtherHallsOfGroup(cnn, code));
    for (const QStringList &cells : GridRowsOf(cnn, DishRowsOf(code))) {
        menu::DishRow row = menu::MakeDishRow(cells);
        // The stored name is replaced by its display form for the row's type.
        row[menu::ColName] = menu::DisplayName(row[menu::ColName], row[menu::ColType]);
        s.dishes << row;
    }
    for (const QStringList &cells : GridRowsOf(cnn, RentRowsOf(code))) {
        RentRow row;
        // Cells missing from a grid row become empty text, because QStringList::value returns a
        // default.
        for (int c = 0; c < RentColCount; ++c)
            row[c] = cells.value(c);
        s.rent.push_back(row);
    }
    for (const QStringList &cells : GridRowsOf(cnn, DeptNotesOf(code))) {
        NoteRow row;
        for (int c = 0; c < NoteColCount; ++c)
            row[c] = cells.value(c);
        s.notes.push_back(row);
    }
    // This needs the boxes filled first, since the due dates are counted from the booking date
    // box.
    RecomputeDueDates(s.notes, s.box(QStringLiteral("txtBookDate")));
    return s;
}

DocumentBatch::DocumentBatch(DbConn &cnn, const DocBatchSetup &setup) : m_cnn(cnn), m_setup(setup)
{
    // A template given as a file is read where it lies; a name, where the button reads its templates.
    const QString t = m_setup.templateFile.trimmed();
    // Any slash marks a path: both the data and the template folder become the file's folder,
    // overriding the setup's folders.
    if (t.contains(QLatin1Char('/'))) {
        const QFileInfo fi(t);
        m_setup.folders.dataDir = m_setup.folders.templateDir = fi.absolutePath();
        m_templateName = fi.fileName();
    } else {
        m_templateName = t;
    }
    // The vertical menu's codes name their template without its extension.
    const QString ext = GetFileExt(m_templateName).toLower();
    // For a menu, "Vert.docx" becomes "Vert"; every other kind keeps the extension.
    if (m_setup.kind == DocKind::Menu && (ext == u"doc" || ext == u"docx"))
        m_templateName = GetFileNameNoExt(m_templateName);
    auto answers = std::make_unique<Answers>(m_cnn);
    // The raw pointer is taken before ownership moves to the dialog service and stays valid until
    // the destructor clears that service.
    m_answers = answers.get();
    SetDialogService(std::move(answers));
}

DocumentBatch::~DocumentBatch()
{
    SetDialogService(nullptr);
}

DocBatchItem DocumentBatch::write(const QString &code)
{
    DocBatchItem item;
    item.code = code.trimmed();
    // Clearing per booking keeps a failure reason from coming from an earlier booking's messages.
    m_answers->shown.clear();
    // The last message shown is the reason; when nothing was shown, a fixed text is used.
    auto reason = [&] { return m_answers->shown.isEmpty() ? QStringLiteral("沒有寫入文件") : m_answers->shown.last(); };
    try {
        const std::optional<DocSnapshot> snapshot = StoredSnapshot(m_cnn, item.code);
        if (!snapshot) {
            item.reason = QStringLiteral("訂席編號不存在:") + item.code;
            return item;
        }
        DocHost host;
        host.status = [this](const QString &m) { m_answers->shown << m; };
        BookingDocuments docs(m_cnn, *snapshot, m_setup.folders, host, m_setup.userId);
        docs.outputDir = m_setup.outputDir;
        docs.templateName = m_templateName;
        // Nothing is opened and the issue count is left alone, so a repeated run does not count
        // twice.
        docs.openWritten = false;
        docs.countIssue = false;
        DocResult r;
        switch (m_setup.kind) {
        case DocKind::EventOrder: r = docs.PrintEventOrder(); break;
        case DocKind::Menu: r = docs.PrintVerticalMenu(); break;
        case DocKind::Card: r = docs.PrintTableCard(); break;
        case DocKind::Sign: r = docs.PrintStandSign(); break;
        case DocKind::Kitchen: r = docs.PrintKitchenOrder(); break;
        }
        // A document that came out incomplete counts as not written.
        item.written = r.written && !r.incomplete;
        item.output = r.output;
        if (!item.written)
            item.reason = reason();
    } catch (const QmpError &e) {
        item.written = false;
        item.reason = e.description;
    }
    return item;
}
