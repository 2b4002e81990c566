/*
 * Produces the documents of one booking: event order, menus, table card and stand sign. Each one
 * opens a template, fills its markers from a DocSnapshot of the booking window and from the
 * database, and writes the result under a name derived from booking fields. Every printer takes
 * the same path: choose a template (member override, parameter or pick list), build the output
 * name, open the template inside a WordSession, fill it, then let deliverPackage write through a
 * temporary folder and rename the file into place. Results return in a DocResult. Status text and
 * the busy state flow through the DocHost callbacks, and m_tags performs tag replacement.
 */
#include "core/documents/BookingDocuments.h"
#include "core/booking/BookingSave.h"
#include "core/data/DbConn.h"
#include "core/base/DialogService.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/IniFile.h"
#include "core/base/Launcher.h"
#include "core/documents/LegacyConvert.h"
#include "core/base/Logs.h"
#include "core/base/QmpError.h"
#include "core/app/Startup.h"
#include "core/documents/WordDocument.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

using namespace qmp;

// Only logs a start and an end, then reports success. No external program is started, so
// WordSession::started() is true in every case.
bool qmp::InitWordApp()
{
    WriteLog(QStringLiteral("InitWordApp"));
    WriteLog(QStringLiteral("InitWordApp end"));
    return true;
}

bool qmp::ExitWordApp() { return true; }

// Always reports that no editor is running, so the check in menuChecks never stops a print.
bool qmp::DetectWord() { return false; }

namespace {
// The Word session of one document: the status line tells of Word loading and the window
// stays busy until the session ends.
class WordSession
{
public:
    explicit WordSession(const DocHost &host) : m_host(host)
    {
        m_host.status(QStringLiteral("載入Word APP..."));
        m_host.busy(true);
        m_started = InitWordApp();
    }
    // Runs even when InitWordApp reported failure. busy(false) therefore always follows the
    // constructor's busy(true), including on every early return of the function that owns the
    // session.
    ~WordSession()
    {
        ExitWordApp();
        m_host.busy(false);
    }
    // Copying is deleted because each copy's destructor would end the session and clear the busy
    // state again.
    WordSession(const WordSession &) = delete;
    WordSession &operator=(const WordSession &) = delete;
    bool started() const { return m_started; }

private:
    // A reference to the owner's host, so a session must not outlive the BookingDocuments that
    // created it. Each session here is a local inside a member function.
    const DocHost &m_host;
    bool m_started = false;
};


// Font name that typeAt applies to the titles of menus, cards and signs.
const QString kKai = QStringLiteral("標楷體");

// The bool from getParamValue is not checked. v starts empty, and callers only compare the
// returned text, for example against "VX" or "Y".
QString Param(DbConn &cnn, const char *id)
{
    QString v;
    getParamValue(cnn, QString::fromLatin1(id), v);
    return v;
}

// Case-insensitive: "a.Docx" counts, "a.dotx" does not.
bool IsWordExt(const QString &file)
{
    const QString ext = GetFileExt(file).toUpper();
    return ext == u"DOC" || ext == u"DOCX";
}

} // namespace

// The data folder ends with a separator and the template folder may not, but the BookingDocuments
// constructor adds one to both. An empty parameter falls back to the same DAT folder.
DocFolders qmp::DeskDocFolders(const QString &docPathParam)
{
    const QString data = gvProgDir + QStringLiteral("/../DAT/");
    return {data, docPathParam.isEmpty() ? gvProgDir + QStringLiteral("/../DAT") : docPathParam};
}

// Members initialize in declaration order. m_tags is built from the members m_s and m_cnn, so
// those must be declared before it.
BookingDocuments::BookingDocuments(DbConn &cnn, const DocSnapshot &snapshot, const DocFolders &folders, const DocHost &host, const QString &userId)
    : m_cnn(cnn), m_s(snapshot), m_folders(folders), m_host(host), m_userId(userId), m_tags(m_s, &m_cnn, userId)
{
    // Empty callbacks are replaced with no-ops, so every later m_host.status(...) and
    // m_host.busy(...) call can go without a check.
    if (!m_host.status)
        m_host.status = [](const QString &) {};
    if (!m_host.busy)
        m_host.busy = [](bool) {};
    // With a trailing separator in place, names can be appended directly, as in dataDir + name in
    // PrintEventOrder.
    m_folders.dataDir = AddPathSep(m_folders.dataDir);
    m_folders.templateDir = AddPathSep(m_folders.templateDir);
}

// ---- names and folders ---------------------------------------------------------------

QString BookingDocuments::SafeNamePart(const QString &text)
{
    // Keeps the text but turns path separators, colons and control characters into '_'. "A/B:C"
    // gives "A_B_C" and ".." gives "__". Empty text stays empty.
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            out += QLatin1Char('_');
        else
            out += c;
    }
    // ".." alone (or any dots-only part) would name a folder.
    if (!out.isEmpty() && out.count(QLatin1Char('.')) == out.size())
        out.fill(QLatin1Char('_'));
    return out;
}

QString BookingDocuments::BackupName(const QString &output)
{
    // The suffix is what follows the last dot of the file name, so "R1.v2.docx" gives
    // "R1.v2-1.docx". A name without a dot keeps the whole path as its base and ends in "-1.".
    const QFileInfo fi(output);
    const QString ext = fi.suffix();
    const QString base = ext.isEmpty() ? output : output.left(output.size() - ext.size() - 1);
    return base + QStringLiteral("-1.") + ext;
}

QString BookingDocuments::FindTemplate(const QString &folder, const QString &name)
{
    // Names with a path separator or ".." are refused, so no lookup can reach outside folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")))
        return QString();
    const QDir dir(folder);
    // The listing is compared case-insensitively, and the outer loop tries ".docx" against every
    // file before ".doc", so "EO.docx" wins over "EO.doc". The returned path uses the file name as
    // stored on disk.
    const QStringList files = dir.entryList(QDir::Files);
    for (const char *ext : {".docx", ".doc"})
        for (const QString &f : files)
            if (f.compare(name + QLatin1String(ext), Qt::CaseInsensitive) == 0)
                return dir.filePath(f);
    return QString();
}

QString BookingDocuments::OutputInFamily(const QString &output, const QString &templateFile)
{
    // Matches the output's extension to the template's. "a.doc" with a .docx template becomes
    // "a.docx", and "a.docx" with a .doc template becomes "a.doc". Any other extension is left
    // alone.
    const bool docx = GetFileExt(templateFile).compare(QLatin1String("docx"), Qt::CaseInsensitive) == 0;
    const QString ext = GetFileExt(output);
    if (ext.compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0 && docx)
        return output + QLatin1Char('x');
    if (ext.compare(QLatin1String("docx"), Qt::CaseInsensitive) == 0 && !docx)
        return output.left(output.size() - 1);
    return output;
}

QString BookingDocuments::outputFolder(const QString &deskFolder) const
{
    // A non-empty outputDir member overrides the desk folder for every printer that calls this.
    return outputDir.isEmpty() ? deskFolder : AddPathSep(outputDir);
}

// Order of choice: outputDir, then the EOPath parameter when it is set and its folder exists or
// can be made, else the data folder. A failed mkpath shows a message and falls back to the data
// folder instead of failing.
QString BookingDocuments::EventOrderFolder() const
{
    if (!outputDir.isEmpty())
        return AddPathSep(outputDir);
    QString eoPath;
    if (!getParamValue(m_cnn, QStringLiteral("EOPath"), eoPath) || eoPath.trimmed().isEmpty())
        return m_folders.dataDir;
    eoPath = AddPathSep(eoPath.trimmed());
    if (!QDir().mkpath(eoPath)) {
        SureRequest r;
        r.msg = QStringLiteral("此確認單將存放在") + m_folders.dataDir + QStringLiteral("\r\n無法建立EO檔的存放目錄");
        r.title = QStringLiteral("訊息視窗");
        r.pvReturn = QStringLiteral("N");
        Dialogs().sureShowMsg(r);
        return m_folders.dataDir;
    }
    return eoPath;
}

QString BookingDocuments::eventDate(const QString &pattern) const
{
    // txtBookDate passes through DBDateSave and DateValue. An unparsable date yields empty text,
    // so any name built from it simply lacks the date.
    const QDate d = DateValue(DBDateSave(m_s.box(QStringLiteral("txtBookDate")))).date();
    return d.isValid() ? d.toString(pattern) : QString();
}

QString BookingDocuments::mealWord(const char *const words[3]) const
{
    // Time code "0" picks words[0] and "1" picks words[1]. Anything else, blank included, picks
    // words[2].
    const QString c = m_s.box(QStringLiteral("txtTimeCode")).trimmed();
    if (c == u"0")
        return QString::fromUtf8(words[0]);
    if (c == u"1")
        return QString::fromUtf8(words[1]);
    return QString::fromUtf8(words[2]);
}

QString BookingDocuments::weekdayText() const
{
    const QString w = CWeekDay(DateValue(DBDateSave(m_s.box(QStringLiteral("txtBookDate")))));
    // Empty when CWeekDay gives nothing, so a bare prefix is never printed.
    return w.isEmpty() ? QString() : QStringLiteral("星期") + w;
}

QString BookingDocuments::EventOrderName(const QString &folder, const QString &templateName, bool wordDate) const
{
    // The template name keeps its extension, so the output takes the template's type. Booking code
    // "R01" with template "EO1.docx" gives folder + "R01EO1.docx".
    const QString name = SafeNamePart(templateName);
    if (!wordDate)
        return folder + SafeNamePart(m_s.box(QStringLiteral("txtRsvCode")).trimmed()) + name;
    const QString c = m_s.box(QStringLiteral("txtTimeCode")).trimmed();
    // With WordDate the name is: the yyyyMMdd date, one meal character for codes 0, 1 or 2 (none
    // otherwise), the first 10 characters of the title, then the template name. The title is cut
    // to 10 characters before it is sanitized.
    const QString meal = c == u"0" ? QStringLiteral("早") : c == u"1" ? QStringLiteral("午") : c == u"2" ? QStringLiteral("晚") : QString();
    return folder + eventDate(QStringLiteral("yyyyMMdd")) + meal + SafeNamePart(m_s.box(QStringLiteral("txtTitlePrint")).left(10)) + name;
}

// ---- writing ---------------------------------------------------------------------------

bool BookingDocuments::openTemplate(WordDocument &doc, const QString &templateFile)
{
    // The path as the user would write it ("DAT/EO01.docx", not "BIN/../DAT/EO01.docx").
    const QString shown = QDir::cleanPath(templateFile);
    m_host.status(QStringLiteral("開啟範本檔: ") + shown);
    QString error;
    // A .doc template needs the external office program for conversion. Without one, the user is
    // told why and nothing is opened.
    if (GetFileExt(templateFile).compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0 && OfficeProgram().isEmpty()) {
        m_host.status(QStringLiteral("範本檔為 .doc, 須安裝 LibreOffice (") + QString::fromLatin1(kOfficePackage) +
                      QStringLiteral(") 才能使用: ") + shown);
        return false;
    }
    // WordTemplateFile yields the file that doc.open reads. An empty result and a failed open both
    // end here, with error filled by whichever call failed.
    const QString docx = WordTemplateFile(templateFile, &error);
    if (docx.isEmpty() || !doc.open(docx, &error)) {
        m_host.status(QStringLiteral("範本檔無法開啟: ") + shown + QStringLiteral(" (") + error + QLatin1Char(')'));
        ErrLog(QStringLiteral("OpenTemplate"), QmpError(-1, templateFile + QStringLiteral(": ") + error));
        return false;
    }
    return true;
}

bool BookingDocuments::deliver(WordDocument &doc, const QString &output, bool backup)
{
    // Documents are always saved as a docx package first. deliverPackage converts the file when
    // the output asks for .doc.
    return deliverPackage(doc.package(), QStringLiteral("docx"), output, backup);
}

bool BookingDocuments::deliverPackage(const OoxmlPackage &pkg, const QString &modernExt, const QString &output, bool backup)
{
    const QFileInfo fi(output);
    // Each failure goes to the status line and the error log, then returns false.
    auto fail = [&](const QString &why) {
        m_host.status(QStringLiteral("無法寫入: ") + output + QStringLiteral(" (") + why + QLatin1Char(')'));
        ErrLog(QStringLiteral("SaveDocument"), QmpError(-1, output + QStringLiteral(": ") + why));
        return false;
    };
    if (!QDir().mkpath(fi.absolutePath()))
        return fail(QStringLiteral("folder cannot be created"));
    if (OoxmlPackage::IsReadOnly(output))
        return fail(QStringLiteral("read-only"));
    // Everything is made in a hidden folder beside the output and renamed into place at the end.
    QTemporaryDir work(fi.absolutePath() + QStringLiteral("/.qmpdoc-XXXXXX"));
    if (!work.isValid())
        return fail(QStringLiteral("folder is not writable"));
    // The package is saved under its modern extension inside a work folder that sits beside the
    // output, so the final rename stays on one file system.
    QString made = work.filePath(QStringLiteral("document.") + modernExt);
    QString error;
    if (!pkg.save(made, &error))
        return fail(error);
    const QString ext = GetFileExt(output).toLower();
    // Converts only when the output's extension is a shorter prefix of the modern one, such as
    // "doc" for "docx". An output already ending ".docx" needs no conversion, and an unrelated
    // extension receives the package file unchanged under that name.
    if (!ext.isEmpty() && ext != modernExt && modernExt.startsWith(ext)) {
        made = OfficeConvert(made, ext, work.path(), &error);
        if (made.isEmpty())
            return fail(error);
    }
    // Any older backup is removed, then the existing output is moved to BackupName(output). From
    // this point, a failure leaves the previous file only under the backup name.
    if (backup && fi.exists()) {
        const QString bak = BackupName(output);
        QFile::remove(bak);
        if (!QFile::rename(output, bak))
            return fail(QStringLiteral("cannot keep the backup ") + bak);
        SureRequest r;
        r.msg = QStringLiteral("已將原檔案改名為:") + bak;
        r.title = QStringLiteral("訊息視窗");
        r.pvReturn = QStringLiteral("N");
        Dialogs().sureShowMsg(r);
    }
    // On POSIX systems std::rename replaces an existing output in one step, where QFile::rename
    // would refuse an existing target. The work folder and anything left in it are removed when
    // work goes out of scope.
    if (std::rename(QFile::encodeName(made).constData(), QFile::encodeName(output).constData()) != 0)
        return fail(QStringLiteral("rename failed"));
    // Owner may read and write, group may read, others get no access.
    QFile::setPermissions(output, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    return true;
}

bool BookingDocuments::openOutput(const QString &file)
{
    // openWritten is a caller switch. When it is off, nothing is launched and false is returned
    // without a status message.
    if (!openWritten)
        return false;
    if (Launcher().open(file))
        return true;
    m_host.status(QStringLiteral("無法開啟文件: ") + file);
    return false;
}

void BookingDocuments::typeAt(WordDocument &doc, const QString &text, const QString &font, double size) const
{
    // An empty font or a size of zero or less keeps the current formatting at the cursor.
    if (!font.isEmpty())
        doc.setFontName(font);
    if (size > 0)
        doc.setFontSize(size);
    doc.typeText(text);
}

void BookingDocuments::typeDishParagraphs(WordDocument &doc, const menu::DishList &dishes) const
{
    // A paragraph a dish: the names typed as one text, a paragraph break between two.
    QStringList names;
    // Dishes keep their list order and go in with a single typeText call. Numbering is stripped
    // even when the list is empty.
    for (const menu::DishRow &d : dishes)
        names << d[menu::ColName];
    if (!names.isEmpty())
        doc.typeText(DocPlaceholders::Shielded(names.join(QStringLiteral("\r\n"))));
    doc.removeNumbering();
}

void BookingDocuments::FillEventOrder(WordDocument &doc)
{
    const menu::DishList dishes = m_s.printedDishes();
    m_tags.ForgetLookups();
    // The whole replacement runs twice, so a tag that appears only in text inserted by the first
    // pass is replaced in the second. Tags already replaced are not found again.
    for (int pass = 0; pass < 2; ++pass) {
        for (const QString &tag : DocPlaceholders::Tags())
            if (tag != u"[FLOWER]")
                m_tags.ChangeTextWord(doc, tag);
        for (const QString &tag : DocPlaceholders::WordListTags())
            m_tags.ChangeTextWord(doc, tag);
        for (const QString &marker : {QStringLiteral("[BM_I01]"), QStringLiteral("[BM_I01D]"), QStringLiteral("[BM_I01R]")}) {
            doc.homeKey();
            // Loops while another marker is found from the cursor onward, filling each one in
            // turn. The cursor starts at the top for each kind of marker.
            while (doc.find(marker, false)) {
                if (marker == u"[BM_I01R]") {
                    typeDishParagraphs(doc, dishes);
                    continue;
                }
                // A paragraph a dish, last dish first, typed as one text.
                QStringList lines;
                // Last dish first: dishes A, B, C type as "C\r\nB\r\nA". [BM_I01D] uses a dish's
                // description when it is not blank, otherwise its name. [BM_I01] always uses the
                // name.
                for (qsizetype i = dishes.size() - 1; i >= 0; --i) {
                    const QString dscp = dishes[i][menu::ColDscp].trimmed();
                    lines << (marker == u"[BM_I01D]" && !dscp.isEmpty() ? dishes[i][menu::ColDscp] : dishes[i][menu::ColName]);
                }
                if (!lines.isEmpty())
                    doc.typeText(DocPlaceholders::Shielded(lines.join(QStringLiteral("\r\n"))));
                doc.removeNumbering();
            }
        }
    }
    DocPlaceholders::Unshield(doc);
}

bool BookingDocuments::WriteWord_EO(const QString &templateFile, const QString &output, bool backup)
{
    // An unsaved booking has no code, and no event order is written for it.
    if (m_s.box(QStringLiteral("txtRsvCode")).trimmed().isEmpty()) {
        m_host.status(QStringLiteral("訂席單尚未存檔,請存檔後再印確認單"));
        return false;
    }
    return Guard(QStringLiteral("WriteWord_EO"), Reporter::Msg, [&] {
        // The session is kept alive through deliver, so the window stays busy until the file is
        // written.
        const WordSession word(m_host);
        if (!word.started()) {
            m_host.status(QStringLiteral("Word啟動有問題, 請重開機再試一次"));
            return false;
        }
        WordDocument doc;
        if (!openTemplate(doc, templateFile))
            return false;
        m_host.status(QStringLiteral("建立新檔: ") + output);
        FillEventOrder(doc);
        return deliver(doc, output, backup);
    }, false);
}

bool BookingDocuments::WriteDocByTF(const QString &rsvCode, const QString &templateName, const QString &output)
{
    return Guard(QStringLiteral("WriteDocByTF"), Reporter::Msg, [&] {
        const QString name = GetFileNameNoExt(GetFileName(templateName));
        // The template name carries the layout. "TF021612Arial" gives 2 blank paragraphs, name
        // size 16, description size 12 and font Arial. Non-numeric or zero sizes fall back to 18
        // and 10, and the font part may be empty.
        const int empties = name.mid(2, 2).toInt();
        int nameSize = name.mid(4, 2).toInt(), dscpSize = name.mid(6, 2).toInt();
        if (nameSize == 0)
            nameSize = 18;
        if (dscpSize == 0)
            dscpSize = 10;
        const QString font = name.mid(8).trimmed();
        // The booking code must exist in rsvbook before any session starts. Otherwise a message
        // box is shown and nothing is written.
        if (m_cnn.scalar(QStringLiteral("select count(*) from rsvbook where rsvcode = ?"), {rsvCode.trimmed()}).toInt() == 0) {
            SureRequest r;
            r.msg = QStringLiteral("訂席編號不存在:") + rsvCode;
            r.title = QStringLiteral("訊息視窗");
            r.pvReturn = QStringLiteral("N");
            Dialogs().sureShowMsg(r);
            return false;
        }
        // Looked up in the template folder by the name without its extension, so a .docx template
        // is preferred over a .doc.
        const QString templateFile = FindTemplate(m_folders.templateDir, name);
        if (templateFile.isEmpty()) {
            m_host.status(QStringLiteral("請指定檔名"));
            return false;
        }
        // The output is forced to ".doc" in the given folder, then switched to ".docx" when the
        // template found is docx.
        const QString out = OutputInFamily(GetPath(output) + QLatin1Char('/') + GetFileNameNoExt(GetFileName(output)) + QStringLiteral(".doc"),
                                           templateFile);
        const WordSession word(m_host);
        if (!word.started()) {
            m_host.status(QStringLiteral("Word啟動有問題, 請重開機再試一次"));
            return false;
        }
        WordDocument doc;
        if (!openTemplate(doc, templateFile))
            return false;
        for (const char *tag : {"[titleprint]", "[cy]", "[mm]", "[dd]", "[week]", "[downpay]", "[timecode]", "[floor]", "[tblname]",
                                "[dcode]", "[contact]", "[mobile]", "[fax]", "[amt]", "[servicerate]", "[count]", "[max]", "[tblnum]",
                                "[man]", "[wm]", "[mmax]"}) {
            // Tags the placeholder table does not know stay in the document.
            if (m_tags.GetChangeText(QString::fromLatin1(tag)).isEmpty())
                continue;
            m_tags.ChangeTextWord(doc, QString::fromLatin1(tag));
        }
        QSqlQuery q = m_cnn.query(QStringLiteral("select ItemName, DscpName, ItemType from RSVTRITEM where rsvcode = ?  order by itemno "),
                                  {rsvCode.trimmed()});
        doc.homeKey();
        // Only the first [rsvitemA] is filled. After the found marker is backspaced away, the
        // given number of empty paragraphs is typed, then the list is centered in the chosen font.
        if (doc.find(QStringLiteral("[rsvitemA]"))) {
            doc.typeBackspace();
            for (int i = 0; i < empties; ++i)
                doc.typeParagraph();
            if (!font.isEmpty())
                doc.setFontName(font);
            doc.setAlignment(WordDocument::Align::Center);
            while (q.next()) {
                // Items of type S1 (any case, spaces trimmed) are not printed.
                if (q.value(2).toString().trimmed().compare(QLatin1String("S1"), Qt::CaseInsensitive) == 0)
                    continue;
                doc.setFontSize(nameSize);
                doc.typeText(q.value(0).toString());
                doc.typeParagraph();
                const QString dscp = q.value(1).toString();
                if (dscp.trimmed().isEmpty())
                    continue;
                doc.setFontSize(dscpSize);
                // Descriptions are cut into 24-character paragraphs, so 50 characters give pieces
                // of 24, 24 and 2. A blank description adds nothing after the name.
                for (qsizetype k = 0; k < dscp.size(); k += 24) {
                    doc.typeText(dscp.mid(k, 24));
                    doc.typeParagraph();
                }
            }
        }
        DocPlaceholders::Unshield(doc);
        // Written without a backup, so an existing file of that name is replaced.
        if (!deliver(doc, out, false))
            return false;
        m_host.status(QStringLiteral("已寫入:") + out);
        // Its result is not used: success is reported as soon as the file is written.
        openOutput(out);
        return true;
    }, false);
}

// ---- the event order ---------------------------------------------------------------------

QString BookingDocuments::templateFileOf(const QString &name) const
{
    // A missing template shows a message box and returns empty, which every caller treats as a
    // reason to stop.
    const QString file = FindTemplate(m_folders.templateDir, name);
    if (file.isEmpty())
        Dialogs().msgShowMsg(QStringLiteral("指定範本檔名並不存在"), 15);
    return file;
}

QString BookingDocuments::customerOutput(const QString &folder, const QString &suffix, const QString &templateFile) const
{
    // The name is the yyMMdd date, then the sanitized company name, then suffix. A ".doc" suffix
    // may become ".docx" to match the template.
    return OutputInFamily(folder + eventDate(QStringLiteral("yyMMdd")) + SafeNamePart(m_s.box(QStringLiteral("txtCorpName")).trimmed()) + suffix,
                          templateFile);
}

QString BookingDocuments::pickTemplate(const QString &codeType, const QString &emptyMsg)
{
    // A preset templateName skips both the code-table check and the pick list.
    if (!templateName.isEmpty())
        return templateName;
    // A code type with no rows puts emptyMsg on the status line instead of showing an empty list.
    if (m_cnn.scalar(QStringLiteral("Select count(*) From xxCode WHERE CodeType = ?"), {codeType}).toInt() == 0) {
        m_host.status(emptyMsg);
        return QString();
    }
    PickResult r;
    if (!Dialogs().pickList(PickRequest::Combo(QStringLiteral("Select  Dscp, Code From xxCode WHERE CodeType = ? Order By Code "), {codeType}), r) ||
        !r.picked)
        return QString();
    // The picked row's description column, not its Code, is taken as the template name.
    return r.dscp.trimmed();
}

DocResult BookingDocuments::PrintEventOrder()
{
    DocResult res;
    Guard(QStringLiteral("cmdPrintEO_Click"), Reporter::Msg, [&] {
        const QString rsv = m_s.box(QStringLiteral("txtRsvCode")).trimmed();
        if (rsv.isEmpty()) {
            m_host.status(QStringLiteral("沒有訂席記錄或該訂席資料未存檔"));
            return;
        }
        // Only with CustApp "VX": the booking type must start with 確認 or 已訂 before anything is
        // printed.
        if (Param(m_cnn, "CustApp") == u"VX") {
            const QString type = m_s.box(QStringLiteral("txtRsvType"));
            if (!type.startsWith(QStringLiteral("確認")) && !type.startsWith(QStringLiteral("已訂"))) {
                SureRequest r;
                r.msg = QStringLiteral("該訂席狀態要為確認或已訂,才可以印單");
                r.title = QStringLiteral("訊息視窗");
                Dialogs().sureShowMsg(r);
                return;
            }
        }
        // The name comes from, in order: the templateName member, the EventOrder parameter, then
        // the EO_FORM pick list.
        QString name = templateName.isEmpty() ? Param(m_cnn, "EventOrder").trimmed() : templateName;
        if (name.isEmpty()) {
            name = pickTemplate(QStringLiteral("EO_FORM"), QStringLiteral("代碼檔沒有設定[宴會確認單]代碼(EO_FORM)"));
            if (name.isEmpty())
                return;
        }
        // Event order templates come from the data folder, not from the template folder that the
        // menu printers use.
        const QString templateFile = m_folders.dataDir + name;
        // A name containing a separator is refused, so dataDir + name stays inside the data
        // folder.
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || !QFileInfo(templateFile).isFile()) {
            m_host.status(QStringLiteral("找不到樣本檔(") + templateFile + QLatin1Char(')'));
            return;
        }
        const QString folder = EventOrderFolder();
        // Counting needs both the countIssue switch and an INI PaperOut value other than "N" (any
        // case, trimmed). An empty value counts.
        const bool counts = countIssue && ReadINI(gvIniFile, QStringLiteral("PARAM"), QStringLiteral("PaperOut")).trimmed().toUpper() != u"N";
        auto count = [&] {
            if (!counts)
                return;
            // The increment runs in the database, where COALESCE treats a null count as 0, so null
            // becomes 1. The update is keyed by booking code, so every row with that code is
            // counted.
            m_cnn.exec(QStringLiteral("UPDATE RSVBOOK SET PaperOut = COALESCE(PaperOut, 0) + 1, UpdDate = ") + VersionNowExpr(m_cnn) + QStringLiteral(", UpdUserID = ?   WHERE RSVCODE = ?"), {gvUserID, rsv});
            res.paperOutCounted = true;
        };
        // Names starting with TF (any case) go to WriteDocByTF, with the output set to folder +
        // code + "_TF.doc".
        if (name.startsWith(QLatin1String("TF"), Qt::CaseInsensitive)) {
            const QString out = folder + SafeNamePart(rsv) + QStringLiteral("_TF.doc");
            res.written = WriteDocByTF(rsv, name, out);
            // Recomputes the name that WriteDocByTF actually writes, ending in .doc or .docx
            // according to the template it finds.
            res.output = OutputInFamily(out, FindTemplate(m_folders.templateDir, GetFileNameNoExt(name)));
            res.opened = res.written;
            if (res.written)
                count();
            return;
        }
        const QString output = EventOrderName(folder, name, Param(m_cnn, "WordDate") == u"Y");
        res.output = output;
        bool regenerate = true;
        // An existing file triggers a question before it is replaced. Declining still reaches
        // count() and opens the existing file below.
        if (QFileInfo::exists(output)) {
            SureRequest r;
            r.msg = QStringLiteral("此確認單已存在,是否要重新產生新的確認單?");
            r.title = QStringLiteral("訊息視窗");
            r.pvReturn = QStringLiteral("Y");
            regenerate = Dialogs().sureShowMsg(r);
        } else {
            m_host.status(QStringLiteral("新檔案"));
        }
        if (regenerate) {
            const QString ext = GetFileExt(output).toUpper();
            bool written = false;
            // The output's type follows the template's extension, which EventOrderName keeps. Any
            // other type stops here, with neither a count nor an open.
            if (ext == u"DOC" || ext == u"DOCX") {
                written = WriteWord_EO(templateFile, output);
            } else if (ext == u"XLS" || ext == u"XLSX") {
                written = WriteExcel(templateFile, output, 80, 80, 0, true);
            } else if (ext == u"PPT" || ext == u"PPTX") {
                written = WritePowerPoint_EO(templateFile, output, true);
            } else {
                m_host.status(QStringLiteral("此範本類型不產生確認單: ") + output);
                return;
            }
            // A failed write stops here, before anything is counted.
            if (!written)
                return;
            res.written = true;
            m_host.status(QStringLiteral("已寫入:") + output);
        }
        count();
        res.opened = openOutput(output);
    });
    return res;
}

// ---- menus, card and sign ------------------------------------------------------------------

bool BookingDocuments::menuChecks(bool needDishes)
{
    if (m_s.box(QStringLiteral("txtRsvCode")).trimmed().isEmpty()) {
        Dialogs().msgShowMsg(QStringLiteral("尚未選擇訂席日期,請回 瀏覽視窗 選擇 "), 15);
        return false;
    }
    // Every caller requires dishes except the stand sign, whose code type QMPDOOR passes false.
    if (needDishes && m_s.printedDishes().isEmpty()) {
        Dialogs().msgShowMsg(QStringLiteral("未建立菜單"), 15);
        return false;
    }
    if (DetectWord()) {
        Dialogs().msgShowMsg(QStringLiteral("Word 程式已經在執行中, 請先把Word關掉."), 15);
        return false;
    }
    return true;
}

DocResult BookingDocuments::menuFrame(const QString &proc, const QString &templateFile, const QString &output,
                                      const std::function<bool(WordDocument &)> &fill)
{
    DocResult res;
    Guard(proc, Reporter::Msg, [&] {
        const WordSession word(m_host);
        if (!word.started())
            return;
        WordDocument doc;
        if (!openTemplate(doc, templateFile))
            return;
        m_host.status(QStringLiteral("建立新檔: ") + output);
        // A template without a mandatory marker is saved as far as it was filled, and not opened.
        const bool complete = fill(doc);
        doc.homeKey();
        if (!deliver(doc, output, false))
            return;
        res.written = true;
        // res.output is set only once a file has actually been written.
        res.incomplete = !complete;
        res.output = output;
        if (complete)
            res.opened = openOutput(output);
    });
    return res;
}

BookingDocuments::TemplatePick BookingDocuments::pickTemplateFile(const QString &codeType)
{
    TemplatePick t;
    if (!menuChecks(codeType != u"QMPDOOR"))
        return t;
    t.code = pickTemplate(codeType, QStringLiteral("請指定檔名"));
    if (t.code.isEmpty())
        return t;
    const QString ext = GetFileExt(t.code).toUpper();
    // A table card picked as XLS or XLSX returns with a code but no file. PrintTableCard then
    // takes the spreadsheet path.
    if (codeType == u"QMPTCARD" && (ext == u"XLS" || ext == u"XLSX"))
        return t;
    // Document extensions are stripped because FindTemplate adds ".docx" or ".doc" itself. Other
    // names are passed whole, so "A.txt" would look for "A.txt.docx".
    t.file = templateFileOf(IsWordExt(t.code) ? GetFileNameNoExt(t.code) : t.code);
    return t;
}

DocResult BookingDocuments::PrintVerticalMenu()
{
    const TemplatePick t = pickTemplateFile(QStringLiteral("QMPTM"));
    if (t.file.isEmpty())
        return {};
    const QString &file = t.file;
    const QString output = customerOutput(outputFolder(m_folders.dataDir), QStringLiteral("_菜單.doc"), file);
    static const char *const meals[3] = {"早上", "中午", "晚上"};
    const QString date = m_s.box(QStringLiteral("txtBookDate")), hall = m_s.box(QStringLiteral("txtTblName"));
    const QString amt = m_s.box(QStringLiteral("txtAmt")), title = m_s.box(QStringLiteral("txtTitlePrint"));
    const QString meal = mealWord(meals), seven(7, QLatin1Char(' '));
    // The service charge is a percentage: a rate typed as a bare number gets its "%".
    QString rate = m_s.box(QStringLiteral("txtServiceRate")).trimmed();
    // "10" becomes "10%", while "10%" and an empty rate stay as typed.
    if (!rate.isEmpty() && rate.back().isDigit())
        rate += QLatin1Char('%');
    auto fill = [&](WordDocument &doc) {
        // Every marker is searched from the top, so their order in the template does not matter,
        // and a missing marker is skipped.
        auto at = [&](const char *marker) {
            doc.homeKey();
            return doc.find(QString::fromLatin1(marker), false);
        };
        // With kitchenLayoutBox set, TB_1, TB_C and TB_5 get seven spaces instead of text, and
        // TB_2 gets one line of title, tables, price, hall, date and meal.
        if (at("TB_1"))
            typeAt(doc, kitchenLayoutBox ? seven : date + QLatin1Char(' ') + meal + QLatin1Char(' ') + hall + seven + QStringLiteral("桌金: ") + amt + QStringLiteral(" +") + rate, kKai, 24);
        if (at("TB_C"))
            doc.typeText(kitchenLayoutBox ? seven : title + QLatin1Char(' '));
        if (at("TB_5"))
            typeAt(doc, kitchenLayoutBox ? seven : date + QLatin1Char(' ') + meal + QLatin1Char(' ') + hall + QStringLiteral(" 每桌 ") + amt + QStringLiteral("元 "), kKai, 24);
        if (at("TB_2")) {
            const QString tables = m_s.box(QStringLiteral("txtRsvCount"));
            if (kitchenLayoutBox) {
                doc.typeText(title + QStringLiteral("  ") + tables + QStringLiteral("桌  ") + amt + QStringLiteral("元 ") + hall + QLatin1Char(' ') + date + QLatin1Char(' ') + meal);
            } else {
                QString t = title + QString(8, QLatin1Char(' ')) + tables + QStringLiteral(" 桌") + QString(3, QLatin1Char(' '));
                // The per-table head count is added only when txtTblNum is a positive number.
                if (Val(m_s.box(QStringLiteral("txtTblNum"))) > 0)
                    t += QStringLiteral("每桌人數 : ") + m_s.box(QStringLiteral("txtTblNum")) + QStringLiteral("位");
                doc.typeText(t);
            }
        }
        if (at("BM_I01")) {
            menu::DishList dishes = m_s.printedDishes();
            // leftToRight reverses the list, so A, B, C are typed as C, B, A.
            if (leftToRight)
                std::reverse(dishes.begin(), dishes.end());
            typeDishParagraphs(doc, dishes);
        }
        return true;
    };
    return menuFrame(QStringLiteral("cmdPrint8_Click"), file, output, fill);
}

DocResult BookingDocuments::PrintTableCard()
{
    const TemplatePick t = pickTemplateFile(QStringLiteral("QMPTCARD"));
    // An empty code means no template was picked.
    if (t.code.isEmpty())
        return {};
    if (t.file.isEmpty()) {
        const QString ext = GetFileExt(t.code).toUpper();
        // Spreadsheet templates go to WriteTCardByXLS with the picked code. Any other missing file
        // gives an empty result.
        return ext == u"XLS" || ext == u"XLSX" ? WriteTCardByXLS(t.code) : DocResult{};
    }
    const QString &file = t.file;
    const QString output = customerOutput(EventOrderFolder(), QStringLiteral("桌卡.doc"), file);
    static const char *const meals[3] = {"晨宴", "午宴", "晚宴"};
    const QString meal = mealWord(meals);
    const QDate d = DateValue(DBDateSave(m_s.box(QStringLiteral("txtBookDate")))).date();
    // A PrintForeignName value of "Y" (any case) adds each dish's foreign name beneath it.
    const bool foreign = Param(m_cnn, "PrintForeignName").trimmed().toUpper() == u"Y";
    auto fill = [&](WordDocument &doc) {
        auto once = [&](const char *marker, const QString &text, const QString &font, double size) {
            doc.homeKey();
            if (doc.find(QString::fromLatin1(marker), false))
                typeAt(doc, text, font, size);
        };
        // Searched on from where the last fill ended, once more from the top when not found there.
        auto onward = [&](const QString &marker) { return doc.find(marker, false) || (doc.homeKey(), doc.find(marker, false)); };
        const QString man = m_s.box(QStringLiteral("txtMan")), woman = m_s.box(QStringLiteral("txtWoman"));
        once("MAN", man, kKai, 24);
        once("WM", woman, kKai, 24);
        once("TB_0", man + woman + QStringLiteral("婚宴"), kKai, 24);
        once("TB_1", m_s.box(QStringLiteral("txtTitlePrint")), QString(), 0);
        if (onward(QStringLiteral("TB_2")))
            doc.typeText(m_s.box(QStringLiteral("txtTblName")) + QString(5, QLatin1Char(' ')) + m_s.box(QStringLiteral("txtBookDate")) +
                         QStringLiteral(" (") + weekdayText() + QStringLiteral(") ") + meal);
        if (onward(QStringLiteral("TB_3")))
            doc.typeText(DBDateSave(m_s.box(QStringLiteral("txtBookDate"))) + QString(3, QLatin1Char(' ')) + meal);
        // Printed as a Republic of China year: the year minus 1911, zero-padded to three digits
        // (99 becomes "099"), followed by month and day.
        if (onward(QStringLiteral("TB_5")) && d.isValid())
            doc.typeText(QStringLiteral("民國") + QStringLiteral("%1").arg(d.year() - 1911, 3, 10, QLatin1Char('0')) + QStringLiteral("年") +
                         d.toString(QStringLiteral("MM")) + QStringLiteral("月") + d.toString(QStringLiteral("dd")) + QStringLiteral("日"));
        // Every list marker gets the whole list; a dish named like the marker cannot make it go on for ever.
        int markers = 0;
        doc.homeKey();
        // Counts the markers from the top first; each find moves past the previous match.
        while (doc.find(QStringLiteral("BM_I01"), false))
            ++markers;
        const menu::DishList dishes = m_s.printedDishes();
        QHash<QString, QString> foreignNames;
        // Fills at most as many lists as were counted. Each iteration takes the next remaining
        // marker, searching onward from the cursor first and then from the top.
        for (int k = 0; k < markers && onward(QStringLiteral("BM_I01")); ++k) {
            // Snap to grid is turned off once, before the first list.
            if (k == 0)
                doc.setSnapToGrid(false);
            for (const menu::DishRow &dish : dishes) {
                doc.typeText(dish[menu::ColName]);
                doc.typeParagraph();
                if (!foreign)
                    continue;
                // Each distinct dish name is looked up only once. A blank foreign name prints
                // nothing, and the dish keeps its single line.
                if (!foreignNames.contains(dish[menu::ColName]))
                    foreignNames.insert(dish[menu::ColName],
                                        m_cnn.scalar(QStringLiteral("select foreignname from trsetitem  Where itemname = ?"), {dish[menu::ColName].trimmed()})
                                            .toString());
                const QString f = foreignNames.value(dish[menu::ColName]);
                if (f.trimmed().isEmpty())
                    continue;
                doc.setAlignment(WordDocument::Align::Center);
                // The foreign name is centered with exact line spacing 8, and spacing then returns
                // to exact 25 for the lines that follow.
                doc.setLineSpacingExact(8);
                doc.typeText(f);
                doc.typeParagraph();
                doc.setLineSpacingExact(25);
            }
            doc.removeNumbering();
            // Returns to the top so that the next marker's search starts there.
            doc.homeKey();
        }
        return true;
    };
    return menuFrame(QStringLiteral("CmdPrint9A_Click"), file, output, fill);
}

DocResult BookingDocuments::PrintWesternMenu()
{
    if (!menuChecks(true))
        return {};
    // A fixed template name looked up in the template folder, with no pick list.
    const QString file = templateFileOf(QStringLiteral("訂席菜牌範本"));
    if (file.isEmpty())
        return {};
    const QString output = customerOutput(outputFolder(m_folders.dataDir), QStringLiteral("_桌卡.doc"), file);
    const QString title = m_s.box(QStringLiteral("txtTitlePrint")), hall = m_s.box(QStringLiteral("txtTblName"));
    auto fill = [&](WordDocument &doc) {
        doc.homeKey();
        // Each search continues onward from the cursor and never returns to the top, so the
        // markers must appear in the template in the order they are filled here.
        auto next = [&](const char *marker) { return doc.find(QString::fromLatin1(marker), false); };
        if (next("BM_01"))
            typeAt(doc, title, kKai, 24);
        if (next("BM_02"))
            doc.typeText(QStringLiteral("席設: ") + hall);
        if (next("TB_1"))
            typeAt(doc, title, kKai, 24);
        if (next("TB_C"))
            doc.typeText(m_s.box(QStringLiteral("txtCorpName")) + QLatin1Char(' '));
        // A missing TB_2 stops filling, so BM_I01 and BM_B are left as they are.
        if (!next("TB_2")) {
            m_host.status(QStringLiteral("範本檔標籤錯誤: ") + QStringLiteral("TB_2"));
            return false;
        }
        // Time code "1" gives the first meal word; every other code gives the second.
        doc.typeText(hall + QString(5, QLatin1Char(' ')) + m_s.box(QStringLiteral("txtBookDate")) + QStringLiteral(" (") + weekdayText() +
                     QStringLiteral(") ") + (m_s.box(QStringLiteral("txtTimeCode")).trimmed() == u"1" ? QStringLiteral("午宴") : QStringLiteral("晚宴")));
        if (next("BM_I01")) {
            for (const menu::DishRow &dish : m_s.printedDishes()) {
                doc.typeText(dish[menu::ColName]);
                doc.typeParagraph();
            }
            doc.removeNumbering();
        }
        if (next("BM_B"))
            typeAt(doc, QStringLiteral("謝謝您的光臨"), kKai);
        return true;
    };
    return menuFrame(QStringLiteral("cmdPrint01_Click"), file, output, fill);
}

DocResult BookingDocuments::PrintStandSign()
{
    const TemplatePick t = pickTemplateFile(QStringLiteral("QMPDOOR"));
    if (t.file.isEmpty())
        return {};
    const QString &file = t.file;
    const QString output = customerOutput(EventOrderFolder(), QStringLiteral("立牌.doc"), file);
    auto fill = [&](WordDocument &doc) {
        // Each marker is searched from the top. Marker names are lower case, as in the template.
        auto put = [&](const char *marker, const QString &text) {
            doc.homeKey();
            if (!doc.find(QString::fromLatin1(marker), false))
                return false;
            doc.typeText(text);
            return true;
        };
        put("tb_1", m_s.box(QStringLiteral("txtTitlePrint")));
        put("tb_m", m_s.box(QStringLiteral("txtMan")));
        put("tb_wm", m_s.box(QStringLiteral("txtWoman")));
        // tb_2 is the only mandatory marker; tb_1, tb_m, tb_wm and the four below may be missing.
        if (!put("tb_2", m_s.box(QStringLiteral("txtTblName")))) {
            m_host.status(QStringLiteral("沒有[宴會廳]標籤 : ") + QStringLiteral("tb_2"));
            return false;
        }
        for (const char *m : {"m1", "m2", "w1", "w2"})
            put(m, m_tags.GetChangeText(QLatin1Char('[') + QString::fromLatin1(m) + QLatin1Char(']')));
        return true;
    };
    return menuFrame(QStringLiteral("cmdPrintF01_Click"), file, output, fill);
}
