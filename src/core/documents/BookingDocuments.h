#pragma once
// The Word documents of a booking: the event order (confirmation sheet), the vertical
// menu, the table card, the western menu and the stand sign. Each fills a template of the
// template folder for the booking the window shows (a snapshot of it, DocPlaceholders.h)
// and saves a new document: a .docx template gives a .docx document, a .doc template a
// .doc (through LibreOffice, LegacyConvert.h). A document is written to a temporary file
// and renamed, so a failure leaves an earlier document and its backup as they were.
// Questions and messages go through the dialog service; the window's status panel and
// busy state through the host.
#include "core/documents/DocPlaceholders.h"
#include <QString>
#include <functional>

class OoxmlPackage;
class WordDocument;

namespace qmp {

// Word was started per document by automation; the documents are now written directly,
// so these keep their log lines and nothing else. No Word runs beside the desk that a quit
// could close: DetectWord answers false.
bool InitWordApp();
bool ExitWordApp();
bool DetectWord();

struct DocHost
{
    std::function<void(const QString &)> status;   // the status panel
    std::function<void(bool)> busy;                 // window disabled and hourglass on/off
};

struct DocFolders
{
    QString dataDir;        // the program folder + "/../DAT/"
    QString templateDir;    // parameter DocPath, else the data folder
};

// The desk's folders: the data folder beside the program folder, and the template folder the
// parameter DocPath names (the data folder when the parameter is empty).
DocFolders DeskDocFolders(const QString &docPathParam);

// What one button did.
struct DocResult
{
    bool written = false;        // a new document was written
    QString output;              // the document (new or the existing one kept)
    bool paperOutCounted = false;// the issue count went up by one (the window shows it)
    bool opened = false;         // handed to the desktop's program
    bool incomplete = false;     // written, but a mandatory marker of the template was missing
};

class BookingDocuments
{
public:
    BookingDocuments(DbConn &cnn, const DocSnapshot &snapshot, const DocFolders &folders, const DocHost &host, const QString &userId);
    // The placeholder engine refers to this object's snapshot: no copies.
    BookingDocuments(const BookingDocuments &) = delete;
    BookingDocuments &operator=(const BookingDocuments &) = delete;

    // The window's layout and order boxes the menus read.
    bool kitchenLayoutBox = false;  // ckPrint10 or ckPrint4 checked
    bool leftToRight = false;       // chkL2R checked
    // A run without a desk: every document goes to outputDir, the template named here instead
    // of the parameter or the code-list pick; what is written is not opened, and an event order
    // is not counted as issued.
    QString outputDir;
    QString templateName;
    bool openWritten = true;
    bool countIssue = true;

    DocResult PrintEventOrder();     // cmdPrintEO
    DocResult PrintVerticalMenu();   // cmdPrint8
    DocResult PrintTableCard();      // CmdPrint9A
    DocResult PrintWesternMenu();    // cmdPrint01
    DocResult PrintStandSign();      // cmdPrintF01
    DocResult PrintKitchenOrder();   // cmdPrint10A: the template named by the parameter KitchenList

    // Fills the event-order template into output (placeholders twice, then the dish markers).
    // With backup an existing output becomes its "-1." backup.
    bool WriteWord_EO(const QString &templateFile, const QString &output, bool backup = true);
    // A "TF" template: centred dish list after empty paragraphs, sizes and font from its name.
    bool WriteDocByTF(const QString &rsvCode, const QString &templateFile, const QString &output);

    // ---- workbooks and presentations (.xlsx, .pptx; .xls and .ppt through LibreOffice) -------
    // The first sheet of the template: every text cell in rows 1..rows, columns 1..cols gets
    // its placeholders filled; with dishColumn > 0 the dish list goes down that column from
    // row 1, three rows a dish (name, foreign name, an empty row). With backup an existing
    // output becomes its "-1." backup.
    bool WriteExcel(const QString &templateFile, const QString &output, int rows, int cols, int dishColumn, bool backup = false);
    // The table card from a workbook template of the data folder (34 rows, 1 column, dishes in column 3).
    DocResult WriteTCardByXLS(const QString &templateName);
    // "[Tblname]" and "[titleprint]" replaced on every slide; with backup as WriteExcel.
    bool WritePowerPoint_EO(const QString &templateFile, const QString &output, bool backup = false);

    // ---- rules, public for tests and the benchmark -------------------------------------
    // The event-order output folder: EOPath (created when missing), else the data folder.
    QString EventOrderFolder() const;
    // The event-order file name for a template name (the WordDate rule).
    QString EventOrderName(const QString &folder, const QString &templateName, bool wordDate) const;
    // "a/b/name.docx" -> "a/b/name-1.docx".
    static QString BackupName(const QString &output);
    // A name part made safe for a file name: no folder separators, no control characters.
    static QString SafeNamePart(const QString &text);
    // The .docx or .doc file of a template named without its extension (any letter case);
    // empty when there is none.
    static QString FindTemplate(const QString &folder, const QString &name);
    // A name of a Word output in the template's family: ".doc" becomes ".docx" for a .docx template.
    static QString OutputInFamily(const QString &output, const QString &templateFile);
    // Fills the event-order template in an open document (two passes of every tag and marker).
    void FillEventOrder(WordDocument &doc);

private:
    // Opens the template (converted from .doc when needed); false with the status shown.
    bool openTemplate(WordDocument &doc, const QString &templateFile);
    // Writes doc as output (converted back to .doc when output is one); with backup the
    // existing output becomes its "-1." backup once the new one is complete.
    bool deliver(WordDocument &doc, const QString &output, bool backup);
    // The same for any package: a legacy output (.doc, .xls, .ppt) is converted from modernExt.
    bool deliverPackage(const OoxmlPackage &pkg, const QString &modernExt, const QString &output, bool backup);
    bool openOutput(const QString &file);
    // The output folder of a run without a desk, else the desk's folder given.
    QString outputFolder(const QString &deskFolder) const;
    // The frame of the menu, card and sign buttons: open the template, fill, save, open the result.
    DocResult menuFrame(const QString &proc, const QString &templateFile, const QString &output,
                        const std::function<bool(WordDocument &)> &fill);
    // The common start of the menu, card and sign buttons; false when the command stops.
    bool menuChecks(bool needDishes);
    // The template picked from the code list of a type; empty when there is none or the user left.
    QString pickTemplate(const QString &codeType, const QString &emptyMsg);
    // The template of the menu (code type QMPTM), card (QMPTCARD) and sign (QMPDOOR) buttons: the
    // button's checks (the dishes, for the menu and the card), the code picked from the type's list,
    // then the code's Word template in the template folder (a code may carry its Word extension).
    // code empty: the command stops. file empty with a code: none found, after
    // "指定範本檔名並不存在" — except a sheet code (.xls/.xlsx) of the card, left to the caller.
    struct TemplatePick
    {
        QString code, file;
    };
    TemplatePick pickTemplateFile(const QString &codeType);
    // The template file of a name in the template folder; empty after "指定範本檔名並不存在".
    QString templateFileOf(const QString &name) const;
    // An output named by the event date and the customer, in the template's family.
    QString customerOutput(const QString &folder, const QString &suffix, const QString &templateFile) const;
    QString mealWord(const char *const words[3]) const;
    QString eventDate(const QString &pattern) const;
    QString weekdayText() const;
    void typeAt(WordDocument &doc, const QString &text, const QString &font = QString(), double size = 0) const;
    void typeDishParagraphs(WordDocument &doc, const menu::DishList &dishes) const;

    DbConn &m_cnn;                // the bookings' connection
    const DocSnapshot m_s;        // the booking as the window showed it when the button was pressed
    DocFolders m_folders;
    DocHost m_host;
    QString m_userId;
    DocPlaceholders m_tags;
};

} // namespace qmp
