// Workbooks and presentations: cell texts replaced without touching the cells that share
// the same stored text, numbers and formulas kept, sheets found by name, slide texts
// replaced across runs; the booking's event order, table card and presentation written
// from such templates, and what damaged templates and awkward values do.
#include "core/documents/BookingDocuments.h"
#include "core/data/DbConn.h"
#include "demo/DemoTemplates.h"
#include "DocTestUtil.h"
#include "core/documents/LegacyConvert.h"
#include "core/base/Globals.h"
#include "core/base/Launcher.h"
#include "core/documents/SheetDocuments.h"
#include "TestSupport.h"
#include <QDir>
#include <cstring>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace qmp;

namespace {

// Opening of the [Content_Types].xml part. It carries the defaults for .rels and .xml parts and is
// left unclosed, so each builder appends its own Override entries and closes it with "</Types>" at
// 227 and 260.
const char *kTypes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                     "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
// Opening of a relationships part, left unclosed. Callers append Relationship elements and the
// closing tag themselves.
const char *kRelsHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
// A fragment of namespace attributes, not a whole element. It is pasted into the workbook,
// worksheet and shared-strings root tags, so their r:id attributes resolve, and it is reused for
// the hostile shared-strings part at 567.
const char *kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A workbook of named sheets (name -> sheetData inner XML, extra XML after sheetData) and shared strings.
struct SheetSpec
{
    // name goes into the workbook's sheet list, rows are put inside sheetData, and extra is put
    // after sheetData, which is where mergeCells sit at 412.
    QString name, rows, extra;
};
// Builds a workbook package in memory, part by part. Sheet i gets the number i+1 for its part
// name, sheetId and relationship id, so the workbook's sheet order is the vector's order. Each
// shared string's position in the list is the index that cells give in their <v>.
OoxmlPackage MakeXlsx(const std::vector<SheetSpec> &sheets, const QStringList &shared)
{
    OoxmlPackage p;
    QByteArray types = kTypes;
    types += "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
             "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
    // The workbook root gets kMain so each sheet's r:id attribute has its namespace bound.
    QString book = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook ") + QString::fromLatin1(kMain) + QStringLiteral("><sheets>");
    QByteArray rels = kRelsHead;
    // Example for the second sheet, n = "2": part xl/worksheets/sheet2.xml, sheetId 2, r:id rId2,
    // and relationship rId2 targets worksheets/sheet2.xml.
    for (size_t i = 0; i < sheets.size(); ++i) {
        const QString n = QString::number(i + 1);
        types += ("<Override PartName=\"/xl/worksheets/sheet" + n +
                  ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>").toUtf8();
        // With two string arguments, arg fills %1 with the sheet name and both %2 with n.
        book += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>").arg(sheets[i].name, n);
        rels += ("<Relationship Id=\"rId" + n +
                 "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>")
                    .toUtf8();
        // Every worksheet gets the same fixed dimension of A1, whatever rows it holds. extra
        // follows sheetData, so merges come after the cells.
        p.setPart(QStringLiteral("xl/worksheets/sheet") + n + QStringLiteral(".xml"),
                  (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet ") + QString::fromLatin1(kMain) +
                   QStringLiteral("><dimension ref=\"A1\"/><sheetData>") + sheets[i].rows + QStringLiteral("</sheetData>") + sheets[i].extra +
                   QStringLiteral("</worksheet>"))
                      .toUtf8());
    }
    rels += "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
            "</Relationships>";
    book += QStringLiteral("</sheets></workbook>");
    // The shared-strings part is always written, even for an empty list, in which case it is an
    // empty sst element.
    QString sst = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst ") + QString::fromLatin1(kMain) + QStringLiteral(">");
    // An entry that starts with "<r>" is inserted raw as rich-text runs, like the split
    // "[RSV"/"CODE]-x" at 348. Any other entry is escaped into a single t element whose spaces are
    // preserved.
    for (const QString &s : shared)
        sst += s.startsWith(QLatin1String("<r>")) ? QStringLiteral("<si>") + s + QStringLiteral("</si>")
                                                   : QStringLiteral("<si><t xml:space=\"preserve\">") + s.toHtmlEscaped() + QStringLiteral("</t></si>");
    sst += QStringLiteral("</sst>");
    // Types is closed only here, after the loop has appended one Override per sheet.
    p.setPart(QStringLiteral("[Content_Types].xml"), types + "</Types>");
    // The package-level relationship is how a reader finds xl/workbook.xml as the main document.
    p.setPart(QStringLiteral("_rels/.rels"), QByteArray(kRelsHead) +
                                                 "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                                 "</Relationships>");
    p.setPart(QStringLiteral("xl/workbook.xml"), book.toUtf8());
    p.setPart(QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
    p.setPart(QStringLiteral("xl/sharedStrings.xml"), sst.toUtf8());
    return p;
}

// A presentation of slides, each given by the XML of its shape tree's content.
OoxmlPackage MakePptx(const QStringList &slides)
{
    // The a, r and p prefixes bound here are used in both the presentation part and every slide
    // part.
    const QString ns = QStringLiteral("xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                                      "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"");
    // Builds a presentation in the same way as MakeXlsx: slide i becomes part slide(i+1).xml, and
    // is listed in sldIdLst with the relationship rId(i+1).
    OoxmlPackage p;
    QByteArray types = kTypes;
    types += "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>";
    QByteArray rels = kRelsHead;
    QString pres = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:presentation ") + ns + QStringLiteral("><p:sldIdLst>");
    for (int i = 0; i < slides.size(); ++i) {
        const QString n = QString::number(i + 1);
        types += ("<Override PartName=\"/ppt/slides/slide" + n + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>").toUtf8();
        // Listed in reverse part order: the slide order is the list's, not the part names'.
        pres += QStringLiteral("<p:sldId id=\"%1\" r:id=\"rId%2\"/>").arg(256 + i).arg(n);
        // Targets are relative to ppt/, so rId1 resolves to ppt/slides/slide1.xml.
        rels += ("<Relationship Id=\"rId" + n + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide\" Target=\"slides/slide" + n + ".xml\"/>").toUtf8();
        // The caller's XML sits directly inside spTree, so it may hold shapes or graphic frames,
        // like the table at 454.
        p.setPart(QStringLiteral("ppt/slides/slide") + n + QStringLiteral(".xml"),
                  (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:sld ") + ns + QStringLiteral("><p:cSld><p:spTree>") + slides[i] +
                   QStringLiteral("</p:spTree></p:cSld></p:sld>"))
                      .toUtf8());
    }
    // The slide list is closed after every slide's sldId has been appended.
    pres += QStringLiteral("</p:sldIdLst></p:presentation>");
    p.setPart(QStringLiteral("[Content_Types].xml"), types + "</Types>");
    p.setPart(QStringLiteral("_rels/.rels"), QByteArray(kRelsHead) +
                                                 "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"ppt/presentation.xml\"/>"
                                                 "</Relationships>");
    p.setPart(QStringLiteral("ppt/presentation.xml"), pres.toUtf8());
    // Unlike MakeXlsx, the closing Relationships tag is appended here, when the part is stored.
    p.setPart(QStringLiteral("ppt/_rels/presentation.xml.rels"), rels + "</Relationships>");
    return p;
}

// A text shape whose one paragraph is made of runs.
QString Shape(const QStringList &runs)
{
    QString out = QStringLiteral("<p:sp><p:txBody><a:bodyPr/><a:p>");
    for (int i = 0; i < runs.size(); ++i)
        out += QStringLiteral("<a:r><a:rPr lang=\"zh-TW\" sz=\"%1\"/><a:t>").arg(2000 + i * 400) + runs[i].toHtmlEscaped() + QStringLiteral("</a:t></a:r>");
    return out + QStringLiteral("</a:p></p:txBody></p:sp>");
}

QString S(int row, int col, int sharedIndex)
{
    // Builds a shared-string cell with style 3. The column letter is 'A'+col-1, so it covers only
    // columns 1 to 26. Example: S(4, 2, 2) gives <c r="B4" t="s" s="3"><v>2</v></c>.
    return QStringLiteral("<c r=\"%1%2\" t=\"s\" s=\"3\"><v>%3</v></c>").arg(QChar(u'A' + col - 1)).arg(row).arg(sharedIndex);
}

// Reopened from its saved bytes, as the desktop program would see it.
bool Reload(SpreadsheetDocument &book, SpreadsheetDocument &again)
{
    // The package is saved to bytes and loaded into a fresh package, so later assertions see the
    // serialized XML rather than in-memory state. The result is false if either the load or the
    // open fails.
    OoxmlPackage p;
    return p.loadData(book.package().saveToData()) && again.openPackage(std::move(p));
}

// The booking code. Output files are named with it as a prefix, as at 504 and 699.
const QString kCode = QStringLiteral("202008-0007");

DocSnapshot Booking()
{
    // The title holds <, > and &, to check escaping on the way out. The first dish has an English
    // name in its fourth field and the second has none; the table card test reads them at rows 1,
    // 2 and 4 of column C.
    DocSnapshot s;
    s.boxes = {{"txtRsvCode", kCode}, {"txtTblName", "牡丹廳"}, {"txtTitlePrint", "王林聯姻 <喜宴> & 答謝"}, {"txtCorpName", "王大明"},
               {"txtRsvCount", "20"}, {"txtAmt", "12800"}, {"txtTimeCode", "2"}, {"txtBookDate", "2020/08/13"}};
    s.dishes << menu::MakeDishRow({QStringLiteral("1"), QStringLiteral("鴻運八寶拼盤"), QString(), QStringLiteral("Assorted Platter")})
             << menu::MakeDishRow({QStringLiteral("2"), QStringLiteral("紅豆湯圓"), QString(), QString()});
    return s;
}

} // namespace

// Each data-driven test calls setUpKind for a fresh database and folder. m_opened gathers the
// paths handed to the recording launcher, and m_status gathers the status messages from host().
class tst_SheetDocuments : public QObject
{
    Q_OBJECT
    QStringList m_opened, m_status;
    // The folder ends in '/', so file names are appended to it directly throughout.
    QString m_dat;
    // Raised on every setUpKind, so each run gets its own folder (SDAT1, SDAT2, and so on). Runs
    // of the same test for different kinds then never see each other's outputs or backups.
    int m_n = 0;

    // The database is opened first; if that fails, nothing else is changed. After that the ini
    // path is pointed into the new folder and both records are cleared, so last() and contains()
    // look only at this run.
    bool setUpKind(const QString &kind)
    {
        if (!testdb::OpenBookingDb(kind))
            return false;
        m_dat = testdb::TempDir() + QStringLiteral("/SDAT") + QString::number(++m_n) + QLatin1Char('/');
        QDir().mkpath(m_dat);
        gvIniFile = m_dat + QStringLiteral("IDPARAM.INI");
        m_opened.clear();
        m_status.clear();
        InstallScriptedDialogs();
        return true;
    }
    // Only the status callback is set; each message is appended to m_status.
    DocHost host()
    {
        DocHost h;
        h.status = [this](const QString &m) { m_status << m; };
        return h;
    }

private slots:
    // The launcher is replaced before any test runs, so every document a writer "opens" is
    // recorded in m_opened instead.
    void initTestCase()
    {
        QVERIFY(!testdb::MakeProgramFolder().isEmpty());
        gvCalendar = QStringLiteral("YYYY/MM/DD");
        SetLauncherService(std::make_unique<RecordingLauncher>(&m_opened));
    }

    // A replaced cell gets its own text: the cell outside the range that shares the stored
    // text keeps it; numbers, formulas and truth values stay as they were.
    void sharedStringsNumbersFormulas()
    {
        // A1 and C1 share string 0; A2 is a styled number and B2 a truth value. A3 is a formula
        // with its cached value, and B3 a string formula whose cached result looks like a
        // placeholder. A4 and B4 use strings 1 and 2.
        const QString rows = QStringLiteral("<row r=\"1\">") + S(1, 1, 0) + S(1, 3, 0) + QStringLiteral("</row>") +
                             QStringLiteral("<row r=\"2\"><c r=\"A2\" s=\"4\"><v>42.5</v></c><c r=\"B2\" t=\"b\"><v>1</v></c></row>"
                                            "<row r=\"3\"><c r=\"A3\"><f>A2*2</f><v>85</v></c><c r=\"B3\" t=\"str\"><f>\"[X]\"</f><v>[X]</v></c></row>") +
                             QStringLiteral("<row r=\"4\">") + S(4, 1, 1) + S(4, 2, 2) + QStringLiteral("</row>");
        SpreadsheetDocument book;
        QString error;
        QVERIFY2(book.openPackage(MakeXlsx({{QStringLiteral("Sheet1"), rows, QString()}},
                                           {QStringLiteral("[RSVCODE]"), QStringLiteral("plain"), QStringLiteral("<r><rPr><b/></rPr><t>[RSV</t></r><r><t>CODE]-x</t></r>")}),
                                  &error),
                 qPrintable(error));
        // cellText joins the runs of a rich entry: "[RSV" + "CODE]-x". This shows that a
        // placeholder split over runs is seen whole.
        QCOMPARE(book.cellText(1, 4, 2), QStringLiteral("[RSVCODE]-x"));
        // The range is rows 1 to 4 and columns 1 to 2, which leaves C1 outside. The count of 2
        // covers A1 and B4. A4's "plain" comes back unchanged and is not counted, and the formula
        // cells are not touched.
        const int changed = book.replaceTexts(1, 4, 2, [](const QString &t) { return QString(t).replace(QStringLiteral("[RSVCODE]"), QStringLiteral("R-1")); });
        QCOMPARE(changed, 2);
        SpreadsheetDocument again;
        QVERIFY(Reload(book, again));
        QCOMPARE(again.cellText(1, 1, 1), QStringLiteral("R-1"));
        QCOMPARE(again.cellText(1, 1, 3), QStringLiteral("[RSVCODE]"));   // same stored text, outside the range
        QCOMPARE(again.cellText(1, 4, 1), QStringLiteral("plain"));
        QCOMPARE(again.cellText(1, 4, 2), QStringLiteral("R-1-x"));
        QCOMPARE(again.cellKind(1, 2, 1), SpreadsheetDocument::CellKind::Number);
        QCOMPARE(again.cellText(1, 2, 1), QStringLiteral("42.5"));
        QCOMPARE(again.cellKind(1, 2, 2), SpreadsheetDocument::CellKind::Bool);
        QCOMPARE(again.cellKind(1, 3, 1), SpreadsheetDocument::CellKind::Formula);
        QCOMPARE(again.cellKind(1, 3, 2), SpreadsheetDocument::CellKind::Formula);
        QCOMPARE(again.cellText(1, 3, 2), QStringLiteral("[X]"));
        // The style of the replaced cell is kept; the formula text is untouched.
        const QByteArray xml = again.package().part(QStringLiteral("xl/worksheets/sheet1.xml"));
        // Either attribute order is accepted. The replaced cell has become an inline string that
        // keeps s="3".
        QVERIFY(xml.contains("<c r=\"A1\" t=\"inlineStr\" s=\"3\"") || xml.contains("<c r=\"A1\" s=\"3\" t=\"inlineStr\""));
        QVERIFY(xml.contains("<f>A2*2</f>"));
        // The original text stays in the shared table, because C1 still points to it.
        QVERIFY(again.package().part(QStringLiteral("xl/sharedStrings.xml")).contains("[RSVCODE]"));
    }

    // Cells written where none were: rows and cells come in order, also past rows without
    // positions; awkward values come back as written.
    void newCellsAndAwkwardValues()
    {
        // The first row and its cell carry no position at all. The second row is row 5, with a
        // spans attribute, so the writer has to place new rows and cells around both.
        const QString rows = QStringLiteral("<row><c t=\"s\"><v>0</v></c></row><row r=\"5\" spans=\"1:1\"><c r=\"A5\" t=\"s\"><v>0</v></c></row>");
        SpreadsheetDocument book;
        QVERIFY(book.openPackage(MakeXlsx({{QStringLiteral("Sheet1"), rows, QString()}}, {QStringLiteral("x")})));
        const QString big = QStringLiteral("<a&b>\"'") + QString(2000, QChar(u'宴')) + QChar(char16_t(1));
        book.setCellText(1, 3, 3, big);
        book.setCellText(1, 5, 2, QStringLiteral("B5"));
        // Column 28 is AB, past the single-letter columns, so the writer must produce two-letter
        // references.
        book.setCellText(1, 1, 28, QStringLiteral("AB1"));
        SpreadsheetDocument again;
        QVERIFY(Reload(book, again));
        QCOMPARE(again.cellText(1, 1, 1), QStringLiteral("x"));
        QCOMPARE(again.cellText(1, 3, 3), QString(big).replace(QChar(char16_t(1)), QLatin1Char(' ')));
        QCOMPARE(again.cellText(1, 5, 1), QStringLiteral("x"));
        QCOMPARE(again.cellText(1, 5, 2), QStringLiteral("B5"));
        QCOMPARE(again.cellText(1, 1, 28), QStringLiteral("AB1"));
        const QByteArray xml = again.package().part(QStringLiteral("xl/worksheets/sheet1.xml"));
        // The new row 3 must land between the unpositioned first row and row 5, and the row
        // attributes must appear in rising order.
        QVERIFY(xml.indexOf("r=\"1\"") < xml.indexOf("r=\"3\"") && xml.indexOf("r=\"3\"") < xml.indexOf("r=\"5\""));
        // Within row 5, the new B5 follows the existing A5.
        QVERIFY(xml.indexOf("r=\"A5\"") < xml.indexOf("r=\"B5\""));
    }

    // Several sheets, one named in Chinese; a large sheet with merged cells: only the range is
    // changed and the merges stay.
    void sheetsByNameAndLargeSheet()
    {
        // A 100 by 100 grid in which every cell points at shared string 0.
        QString big;
        for (int r = 1; r <= 100; ++r) {
            big += QStringLiteral("<row r=\"%1\">").arg(r);
            for (int c = 1; c <= 100; ++c) {
                std::string ref;
                // Column numbers become letters in bijective base 26. For c=100: k=100 gives
                // 'A'+99%26 = 'V', then k=99/26 = 3 gives 'C', so the result is "CV". For c=28 the
                // result is "AB".
                for (int k = c; k > 0; k = (k - 1) / 26)
                    ref.insert(ref.begin(), char('A' + (k - 1) % 26));
                big += QStringLiteral("<c r=\"%1%2\" t=\"s\"><v>0</v></c>").arg(QString::fromStdString(ref)).arg(r);
            }
            big += QStringLiteral("</row>");
        }
        // The merge A1:B2 lies inside the range that is replaced, and it must survive.
        const QString merges = QStringLiteral("<mergeCells count=\"1\"><mergeCell ref=\"A1:B2\"/></mergeCells>");
        SpreadsheetDocument book;
        QVERIFY(book.openPackage(MakeXlsx({{QStringLiteral("Sheet1"), big, merges}, {QStringLiteral("出品單"), QStringLiteral("<row r=\"1\">") + S(1, 1, 0) + QStringLiteral("</row>"), QString()}, {QStringLiteral("成本"), QString(), QString()}},
                                          {QStringLiteral("[RSVCODE]")})));
        QCOMPARE(book.sheetNames(), (QStringList{QStringLiteral("Sheet1"), QStringLiteral("出品單"), QStringLiteral("成本")}));
        QCOMPARE(FindSheetByName(book, QStringLiteral("出品單")), 2);
        // The lookup ignores case ("sheet1" finds "Sheet1") and needs the whole name: "出品" finds
        // nothing and gives 0. Found sheets are numbered from 1.
        QCOMPARE(FindSheetByName(book, QStringLiteral("sheet1")), 1);
        QCOMPARE(FindSheetByName(book, QStringLiteral("成本")), 3);
        QCOMPARE(FindSheetByName(book, QStringLiteral("出品")), 0);
        // 80 × 80 = 6400 cells, each of which changes to "v".
        QCOMPARE(book.replaceTexts(1, 80, 80, [](const QString &) { return QStringLiteral("v"); }), 6400);
        SpreadsheetDocument again;
        QVERIFY(Reload(book, again));
        QCOMPARE(again.cellText(1, 80, 80), QStringLiteral("v"));
        // Row 81 and column 81 are just outside the range and keep the original text.
        QCOMPARE(again.cellText(1, 81, 1), QStringLiteral("[RSVCODE]"));
        QCOMPARE(again.cellText(1, 1, 81), QStringLiteral("[RSVCODE]"));
        QCOMPARE(again.cellText(2, 1, 1), QStringLiteral("[RSVCODE]"));   // other sheets untouched
        QVERIFY(again.package().part(QStringLiteral("xl/worksheets/sheet1.xml")).contains("<mergeCell ref=\"A1:B2\"/>"));
    }

    // Refused inputs: an empty package, a truncated worksheet (the error names the part), a
    // shared-strings part with a DOCTYPE that declares an entity, 300 bytes that are not a
    // package, and a workbook given to the presentation reader.
    void damagedPackages()
    {
        SpreadsheetDocument book;
        QString error;
        QVERIFY(!book.openPackage(OoxmlPackage(), &error));
        OoxmlPackage p = MakeXlsx({{QStringLiteral("Sheet1"), S(1, 1, 0), QString()}}, {QStringLiteral("x")});
        // The sheet part stops inside an open row, so it is not well-formed XML.
        p.setPart(QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><sheetData><row>");
        QVERIFY(!book.openPackage(p, &error));
        QVERIFY(error.contains(QLatin1String("sheet1.xml")));
        OoxmlPackage dtd = MakeXlsx({{QStringLiteral("Sheet1"), QString(), QString()}}, {});
        dtd.setPart(QStringLiteral("xl/sharedStrings.xml"), "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\">]><sst/>");
        QVERIFY(!book.openPackage(dtd, &error));
        OoxmlPackage junk;
        QVERIFY(!junk.loadData(QByteArray(300, 'x'), &error));
        PresentationDocument pres;
        QVERIFY(!pres.openPackage(MakeXlsx({{QStringLiteral("Sheet1"), QString(), QString()}}, {}), &error));
    }

    // Placeholders split over runs are found; every slide is done; the first run's format stays.
    void slidesAcrossRuns()
    {
        // Slide 1 splits "[Tblname]" over three runs, and also has it whole in the last run. Its
        // table cell splits "[TITLE"/"PRINT]". Slide 2 holds "[titleprint]" in a single run.
        PresentationDocument pres;
        QString error;
        const QString table = QStringLiteral("<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tr><a:tc><a:txBody><a:p><a:r><a:t>主題:[TITLE</a:t></a:r>"
                                             "<a:r><a:t>PRINT]</a:t></a:r></a:p></a:txBody></a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>");
        QVERIFY2(pres.openPackage(MakePptx({Shape({QStringLiteral("廳: [Tbl"), QStringLiteral("name"), QStringLiteral("] 與 [Tblname]")}) + table,
                                            Shape({QStringLiteral("[titleprint]")})}),
                                  &error),
                 qPrintable(error));
        QCOMPARE(pres.slideCount(), 2);
        // The count of 2 is the split occurrence and the whole one on slide 1.
        QCOMPARE(pres.replaceText(QStringLiteral("[Tblname]"), QStringLiteral("牡丹廳")), 2);
        // The count of 2 takes in the upper-case "[TITLEPRINT]" in the table as well as slide 2,
        // so matching ignores case. The replacement's <, > and & are escaped when written.
        QCOMPARE(pres.replaceText(QStringLiteral("[titleprint]"), QStringLiteral("A<B>&C")), 2);
        OoxmlPackage saved;
        QVERIFY(saved.loadData(pres.package().saveToData()));
        PresentationDocument again;
        QVERIFY(again.openPackage(saved));
        // slideTexts gives one string per paragraph: the shape's paragraph first, then the table
        // cell's.
        QCOMPARE(again.slideTexts(1), (QStringList{QStringLiteral("廳: 牡丹廳 與 牡丹廳"), QStringLiteral("主題:A<B>&C")}));
        QCOMPARE(again.slideTexts(2), QStringList{QStringLiteral("A<B>&C")});
        // The replacement sits in the run where the placeholder began.
        const QByteArray xml = saved.part(QStringLiteral("ppt/slides/slide1.xml"));
        // The first run (size 2000) now holds all the text up to the end of the first replacement,
        // so the later runs lost their share of the placeholder.
        QVERIFY(xml.contains("sz=\"2000\"/><a:t>廳: 牡丹廳</a:t>"));
        // A placeholder in the replacement is not replaced again.
        QCOMPARE(again.replaceText(QStringLiteral("牡丹"), QStringLiteral("[牡丹]")), 2);
    }

    // The event order and table card from workbook templates, the event order from a
    // presentation, through the booking's placeholders.
    void bookingWorkbooksAndSlides_data() { testdb::AddKindRows(); }
    // Runs once for each database kind added by AddKindRows.
    void bookingWorkbooksAndSlides()
    {
        QFETCH(QString, kind);
        QVERIFY(setUpKind(kind));
        const DocSnapshot s = Booking();
        BookingDocuments docs(gvCnn, s, {m_dat, m_dat}, host(), QStringLiteral("sales1"));
        // A1 and C3 both use "[RSVCODE]-[TBLS]"; B1 holds an unknown tag, A2 the title, and B2 the
        // plain number 7.
        const QString rows = QStringLiteral("<row r=\"1\">") + S(1, 1, 0) + S(1, 2, 1) + QStringLiteral("</row><row r=\"2\">") + S(2, 1, 2) +
                             QStringLiteral("<c r=\"B2\"><v>7</v></c></row><row r=\"3\">") + S(3, 3, 0) + QStringLiteral("</row>");
        QVERIFY(MakeXlsx({{QStringLiteral("確認單"), rows, QString()}}, {QStringLiteral("[RSVCODE]-[TBLS]"), QStringLiteral("[NOSUCHTAG]"), QStringLiteral("[TITLEPRINT]")})
                    .save(m_dat + QStringLiteral("EO02.xlsx")));
        const QString out = m_dat + QStringLiteral("out.xlsx");
        // The template, the output, then 80 and 80 as the row and column limits (C3 is inside
        // them), then 0.
        QVERIFY(docs.WriteExcel(m_dat + QStringLiteral("EO02.xlsx"), out, 80, 80, 0));
        SpreadsheetDocument book;
        QVERIFY(book.open(out));
        QCOMPARE(book.cellText(1, 1, 1), kCode + QStringLiteral("-牡丹廳"));
        // An unknown tag is replaced by nothing.
        QCOMPARE(book.cellText(1, 1, 2), QString());
        QCOMPARE(book.cellText(1, 2, 1), s.box(QStringLiteral("txtTitlePrint")));
        QCOMPARE(book.cellKind(1, 2, 2), SpreadsheetDocument::CellKind::Number);
        QCOMPARE(book.cellText(1, 3, 3), kCode + QStringLiteral("-牡丹廳"));

        // Table card: 34 rows of one column filled, the dishes down column C from row 1.
        QVERIFY(MakeXlsx({{QStringLiteral("桌卡"), rows, QString()}}, {QStringLiteral("[RSVCODE]"), QStringLiteral("x"), QStringLiteral("[TBLS]")})
                    .save(m_dat + QStringLiteral("TC02.xlsx")));
        // The table card takes a template name inside the booking folder. The output goes to the
        // same folder, named with the booking code followed by the template name.
        DocResult r = docs.WriteTCardByXLS(QStringLiteral("TC02.xlsx"));
        QVERIFY(r.written);
        QCOMPARE(r.output, m_dat + kCode + QStringLiteral("TC02.xlsx"));
        // Success shows as the "已寫入:" message and as the path handed to the launcher.
        QVERIFY(m_status.contains(QStringLiteral("已寫入:") + r.output));
        QCOMPARE(m_opened.last(), r.output);
        QVERIFY(book.open(r.output));
        QCOMPARE(book.cellText(1, 1, 1), kCode);
        QCOMPARE(book.cellText(1, 2, 1), QStringLiteral("牡丹廳"));
        QCOMPARE(book.cellText(1, 1, 2), QStringLiteral("x"));   // column 2 is outside the card's one column
        // The dishes run down column C: the first name in row 1, its English name in row 2, the
        // next dish in row 4, and nothing after the last dish.
        QCOMPARE(book.cellText(1, 1, 3), QStringLiteral("鴻運八寶拼盤"));
        QCOMPARE(book.cellText(1, 2, 3), QStringLiteral("Assorted Platter"));
        QCOMPARE(book.cellText(1, 4, 3), QStringLiteral("紅豆湯圓"));
        QCOMPARE(book.cellText(1, 5, 3), QString());
        // A second run asks, keeps the first as its backup.
        const QString bak = BookingDocuments::BackupName(r.output);
        r = docs.WriteTCardByXLS(QStringLiteral("TC02.xlsx"));
        QVERIFY(r.written);
        QVERIFY(QFile::exists(bak));
        // Missing template.
        m_status.clear();
        // A missing template gives exactly one status message, which names the full path.
        r = docs.WriteTCardByXLS(QStringLiteral("NONE.xlsx"));
        QVERIFY(!r.written);
        QCOMPARE(m_status, QStringList{QStringLiteral("找不到樣本檔(") + m_dat + QStringLiteral("NONE.xlsx)")});

        // A damaged template writes nothing.
        QFile junk(m_dat + QStringLiteral("BAD.xlsx"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // 500 bytes of 'z' are not a zip package, so opening the template fails.
        junk.write(QByteArray(500, 'z'));
        junk.close();
        m_status.clear();
        QVERIFY(!docs.WriteExcel(junk.fileName(), m_dat + QStringLiteral("bad-out.xlsx"), 80, 80, 0));
        // Failure must not leave even an empty output file.
        QVERIFY(!QFile::exists(m_dat + QStringLiteral("bad-out.xlsx")));
        QVERIFY(m_status.last().startsWith(QStringLiteral("範本檔無法開啟: ")));

        // Presentation.
        QVERIFY(MakePptx({Shape({QStringLiteral("[Tbl"), QStringLiteral("name]")}), Shape({QStringLiteral("[titleprint]")})}).save(m_dat + QStringLiteral("EO03.pptx")));
        // Both placeholders, the split one and the lower-case one, are filled from the booking.
        QVERIFY(docs.WritePowerPoint_EO(m_dat + QStringLiteral("EO03.pptx"), m_dat + QStringLiteral("eo.pptx")));
        PresentationDocument pres;
        QVERIFY(pres.open(m_dat + QStringLiteral("eo.pptx")));
        QCOMPARE(pres.slideTexts(1), QStringList{QStringLiteral("牡丹廳")});
        QCOMPARE(pres.slideTexts(2), QStringList{s.box(QStringLiteral("txtTitlePrint"))});
    }

    // Templates built to hurt the desk, through the desk's own writers: a part nested 100,000
    // deep (a 2 KB file) in each of the three formats is refused at once with the reason; a
    // workbook whose every cell holds a tag whose value brings tags back is filled in one pass.
    void hostileTemplates()
    {
        // Only the sqlite kind; the nesting checks do not depend on the database.
        QVERIFY(setUpKind(QStringLiteral("sqlite")));
        DocSnapshot s = Booking();
        BookingDocuments docs(gvCnn, s, {m_dat, m_dat}, host(), QStringLiteral("sales1"));
        const int deep = 100000;
        // Builds deep opening tags followed by deep closing tags. With "<r>" and "</r>" that is 7
        // bytes × 100000 = 700 KB of XML, and the reserve avoids regrowing while it is built.
        auto nested = [&](const char *open, const char *close) {
            QByteArray x;
            x.reserve(deep * int(std::strlen(open) + std::strlen(close)));
            for (int i = 0; i < deep; ++i)
                x += open;
            for (int i = 0; i < deep; ++i)
                x += close;
            return x;
        };
        // A valid document whose main part is then replaced with hyperlinks nested inside one
        // paragraph.
        OoxmlPackage word = doctest::MakeDocx(doctest::P(QStringLiteral("[RSVCODE]")));
        word.setPart(QStringLiteral("word/document.xml"), "<w:document " + QByteArray(doctest::kW) + "><w:body><w:p>" +
                                                              nested("<w:hyperlink>", "</w:hyperlink>") + "</w:p></w:body></w:document>");
        OoxmlPackage book = MakeXlsx({{QStringLiteral("確認單"), S(1, 1, 0), QString()}}, {QStringLiteral("[RSVCODE]")});
        // A single shared-string item holds the nested runs; the sheet's one cell points at it.
        book.setPart(QStringLiteral("xl/sharedStrings.xml"), "<sst " + QByteArray(kMain) + "><si>" + nested("<r>", "</r>") + "</si></sst>");
        OoxmlPackage pres = MakePptx({Shape({QStringLiteral("[Tblname]")})});
        // Group shapes nested inside the slide's shape tree.
        pres.setPart(QStringLiteral("ppt/slides/slide1.xml"), "<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><p:cSld><p:spTree>" +
                                                                  nested("<p:grpSp>", "</p:grpSp>") + "</p:spTree></p:cSld></p:sld>");
        QVERIFY(word.save(m_dat + QStringLiteral("DEEP.docx")) && book.save(m_dat + QStringLiteral("DEEP.xlsx")) &&
                pres.save(m_dat + QStringLiteral("DEEP.pptx")));
        // The repeated tags compress well, so the saved package stays far smaller than its XML.
        QVERIFY(QFileInfo(m_dat + QStringLiteral("DEEP.docx")).size() < 20000);
        for (const QString &ext : {QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("pptx")}) {
            const QString templ = m_dat + QStringLiteral("DEEP.") + ext, out = m_dat + QStringLiteral("deep-out.") + ext;
            m_status.clear();
            QElapsedTimer t;
            t.start();
            // The writer that matches each format, each called with a template that should be
            // refused.
            const bool written = ext == u"docx"   ? docs.WriteWord_EO(templ, out, false)
                                 : ext == u"xlsx" ? docs.WriteExcel(templ, out, 80, 80, 0)
                                                  : docs.WritePowerPoint_EO(templ, out, false);
            QVERIFY(!written);
            // Refusal must come within 2 seconds, showing that the depth is caught early rather
            // than walked.
            QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
            QVERIFY(!QFile::exists(out));
            // The reason has to name the template and mention the nesting depth.
            QVERIFY2(m_status.last().startsWith(QStringLiteral("範本檔無法開啟: ") + templ) && m_status.last().contains(QLatin1String("nested deeper")),
                     qPrintable(m_status.last()));
        }

        // 80 x 80 cells, each "[TBLS]", whose value names tags: printed as it stands, quickly.
        s.boxes[QStringLiteral("txtTblName")] = QStringLiteral("[TBLS][RSVCODE]");
        // The same number-to-letters conversion as at 406.
        auto column = [](int c) {
            QString letters;
            for (; c > 0; c = (c - 1) / 26)
                letters.prepend(QChar(u'A' + (c - 1) % 26));
            return letters;
        };
        QString rows;
        for (int r = 1; r <= 80; ++r) {
            rows += QStringLiteral("<row r=\"%1\">").arg(r);
            for (int c = 1; c <= 80; ++c)
                rows += QStringLiteral("<c r=\"%1%2\" t=\"inlineStr\"><is><t>[TBLS]%3</t></is></c>").arg(column(c)).arg(r).arg(r);
            rows += QStringLiteral("</row>");
        }
        QVERIFY(MakeXlsx({{QStringLiteral("確認單"), rows, QString()}}, {}).save(m_dat + QStringLiteral("HOSTILE.xlsx")));
        // Built after the table name in s was changed, so that this writer fills with the
        // tag-laden name.
        BookingDocuments named(gvCnn, s, {m_dat, m_dat}, host(), QStringLiteral("sales1"));
        QElapsedTimer t;
        t.start();
        QVERIFY(named.WriteExcel(m_dat + QStringLiteral("HOSTILE.xlsx"), m_dat + QStringLiteral("hostile.xlsx"), 80, 80, 0));
        // 6400 cells must be filled within 5 seconds.
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        SpreadsheetDocument filled;
        QVERIFY(filled.open(m_dat + QStringLiteral("hostile.xlsx")));
        QCOMPARE(filled.cellText(1, 1, 1), QStringLiteral("[TBLS][RSVCODE]1"));
        QCOMPARE(filled.cellText(1, 80, 80), QStringLiteral("[TBLS][RSVCODE]80"));
    }

    // The production order from a damaged template: the reason names the template, no
    // "已寫入", and the order written before stays as it was and is not opened.
    void failedProductionOrderKeepsTheOldOne()
    {
        // Demo templates give a valid KL01.xlsx for the first, successful production order.
        QVERIFY(setUpKind(QStringLiteral("sqlite")));
        QString error;
        QVERIFY2(WriteDemoTemplates(m_dat, &error), qPrintable(error));
        const DocSnapshot s = Booking();
        BookingDocuments docs(gvCnn, s, {m_dat, m_dat}, host(), QStringLiteral("sales1"));
        // The parameter is deleted and then inserted, so exactly one KitchenList row names
        // KL01.xlsx.
        gvCnn.exec(QStringLiteral("delete from xxPARAM where ParamID = ?"), {QStringLiteral("KitchenList")});
        gvCnn.exec(QStringLiteral("insert into xxPARAM (ParamID, ParamValue) values (?, ?)"), {QStringLiteral("KitchenList"), QStringLiteral("KL01.xlsx")});
        DocResult r = docs.PrintKitchenOrder();
        QVERIFY(r.written);
        const QString out = r.output;
        // The first output's bytes, kept to compare after the failed run.
        const QByteArray before = [&] { QFile f(out); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        QVERIFY(!before.isEmpty());
        QFile damaged(m_dat + QStringLiteral("KL01.xlsx"));
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The template is overwritten in place with 700 bytes that are not a package.
        damaged.write(QByteArray(700, 'k'));
        damaged.close();
        m_status.clear();
        m_opened.clear();
        r = docs.PrintKitchenOrder();
        // Neither written nor opened, and the launcher received nothing.
        QVERIFY(!r.written && !r.opened);
        QVERIFY(m_opened.isEmpty());
        for (const QString &m : m_status)
            QVERIFY2(!m.startsWith(QStringLiteral("已寫入")), qPrintable(m));
        QVERIFY2(m_status.last().startsWith(QStringLiteral("範本檔無法開啟: ") + m_dat + QStringLiteral("KL01.xlsx")), qPrintable(m_status.last()));
        // The earlier output is unchanged, byte for byte.
        QCOMPARE([&] { QFile f(out); f.open(QIODevice::ReadOnly); return f.readAll(); }(), before);
    }

    // The table card workbook lists the dishes a menu prints: a combo heading is left out.
    void tableCardLeavesOutComboHeadings()
    {
        QVERIFY(setUpKind(QStringLiteral("sqlite")));
        DocSnapshot s = Booking();
        // A combo heading (fifth field "S1") is put between the two dishes. Rows 1 and 4 must
        // still hold the two dishes, and the heading must be nowhere in the first 12 rows.
        s.dishes.insert(1, menu::MakeDishRow({QStringLiteral("9"), QStringLiteral("喜宴套餐"), QString(), QString(), QStringLiteral("S1")}));
        BookingDocuments docs(gvCnn, s, {m_dat, m_dat}, host(), QStringLiteral("sales1"));
        QVERIFY(MakeXlsx({{QStringLiteral("桌卡"), S(1, 1, 0), QString()}}, {QStringLiteral("[RSVCODE]")}).save(m_dat + QStringLiteral("TC02.xlsx")));
        const DocResult r = docs.WriteTCardByXLS(QStringLiteral("TC02.xlsx"));
        QVERIFY(r.written);
        SpreadsheetDocument book;
        QVERIFY(book.open(r.output));
        QCOMPARE(book.cellText(1, 1, 3), QStringLiteral("鴻運八寶拼盤"));
        QCOMPARE(book.cellText(1, 4, 3), QStringLiteral("紅豆湯圓"));
        for (int row = 1; row <= 12; ++row)
            QVERIFY(book.cellText(1, row, 3) != QStringLiteral("喜宴套餐"));
    }

    // The demo templates: packed, filled, the production order by the parameter KitchenList,
    // and the legacy .xls path through LibreOffice.
    void demoTemplatesAndLegacy_data() { testdb::AddKindRows(); }
    // Runs once for each database kind; the LibreOffice part runs only for sqlite.
    void demoTemplatesAndLegacy()
    {
        QFETCH(QString, kind);
        QVERIFY(setUpKind(kind));
        QString error;
        QVERIFY2(WriteDemoTemplates(m_dat, &error), qPrintable(error));
        const DocSnapshot s = Booking();
        BookingDocuments docs(gvCnn, s, {m_dat, m_dat}, host(), QStringLiteral("sales1"));
        QVERIFY(docs.WriteExcel(m_dat + QStringLiteral("EO02.xlsx"), m_dat + QStringLiteral("eo.xlsx"), 80, 80, 0));
        SpreadsheetDocument book;
        QVERIFY(book.open(m_dat + QStringLiteral("eo.xlsx")));
        QCOMPARE(FindSheetByName(book, QStringLiteral("確認單")), 1);
        QCOMPARE(book.cellText(1, 2, 2), kCode);
        QCOMPARE(book.cellText(1, 4, 2), s.box(QStringLiteral("txtTitlePrint")));
        // In the demo template, row 8 holds a number in column B and a formula in column D, and
        // both kinds must survive filling.
        QCOMPARE(book.cellKind(1, 8, 2), SpreadsheetDocument::CellKind::Number);
        QCOMPARE(book.cellKind(1, 8, 4), SpreadsheetDocument::CellKind::Formula);
        QVERIFY(docs.WritePowerPoint_EO(m_dat + QStringLiteral("EO03.pptx"), m_dat + QStringLiteral("eo.pptx")));
        PresentationDocument pres;
        QVERIFY(pres.open(m_dat + QStringLiteral("eo.pptx")));
        QCOMPARE(pres.slideTexts(1), (QStringList{QStringLiteral("歡迎蒞臨 牡丹廳"), s.box(QStringLiteral("txtTitlePrint"))}));

        // The old row is always deleted. A new one is inserted only for a non-null value, so
        // QString() leaves the parameter absent, while "  " is stored as blank.
        auto setParamOf = [](const QString &id, const QString &value) {
            gvCnn.exec(QStringLiteral("delete from xxPARAM where ParamID = ?"), {id});
            if (!value.isNull())
                gvCnn.exec(QStringLiteral("insert into xxPARAM (ParamID, ParamValue) values (?, ?)"), {id, value});
        };
        // The event order button with a workbook and with a presentation template.
        for (const QString &name : {QStringLiteral("EO02.xlsx"), QStringLiteral("EO03.pptx")}) {
            // The same button writes from a workbook or a presentation. The output is named with
            // the code followed by the template name.
            setParamOf(QStringLiteral("EventOrder"), name);
            const DocResult r = docs.PrintEventOrder();
            QVERIFY(r.written);
            QCOMPARE(r.output, m_dat + kCode + name);
            QCOMPARE(m_opened.last(), r.output);
        }
        // The EventOrder parameter is removed again, so later steps do not depend on it.
        setParamOf(QStringLiteral("EventOrder"), QString());

        // The production order: missing, blank and named parameter; a ".txt" name writes nothing.
        auto setParam = [&](const QString &value) { setParamOf(QStringLiteral("KitchenList"), value); };
        // Each case sets KitchenList and expects the last status message: parameter absent,
        // parameter blank, file missing, and finally success.
        struct Case { QString param; QString status; bool written; };
        const QString out = m_dat + kCode + QStringLiteral("KL01.xlsx");
        for (const Case &c : {Case{QString(), QStringLiteral("參數設定檔沒有[出品單]的參數(KitchenList)"), false},
                              Case{QStringLiteral("  "), QStringLiteral("參數設定檔沒有[出品單]檔名,請檢查"), false},
                              Case{QStringLiteral("none.xls"), QStringLiteral("找不到樣本檔(") + m_dat + QStringLiteral("none.xls)"), false},
                              Case{QStringLiteral("KL01.xlsx"), QStringLiteral("已寫入:") + out, true}}) {
            setParam(c.param);
            m_status.clear();
            const DocResult r = docs.PrintKitchenOrder();
            QCOMPARE(r.written, c.written);
            QCOMPARE(m_status.last(), c.status);
        }
        QVERIFY(book.open(out));
        QCOMPARE(book.cellText(1, 2, 2), kCode);
        QFile txt(m_dat + QStringLiteral("KL.txt"));
        QVERIFY(txt.open(QIODevice::WriteOnly));
        txt.close();
        setParam(QStringLiteral("KL.txt"));
        m_status.clear();
        // A ".txt" template writes nothing, reports no success and leaves no output file.
        QVERIFY(!docs.PrintKitchenOrder().written);
        QVERIFY(m_status.isEmpty() || !m_status.last().startsWith(QStringLiteral("已寫入:")));
        QVERIFY(!QFile::exists(m_dat + kCode + QStringLiteral("KL.txt")));

        // Skipped when no office program is found, and for every kind but sqlite.
        if (OfficeProgram().isEmpty() || kind != u"sqlite")
            return;
        // .xls template in, .xls document out, through LibreOffice both ways.
        const QString xls = OfficeConvert(m_dat + QStringLiteral("EO02.xlsx"), QStringLiteral("xls"), m_dat, &error);
        QVERIFY2(!xls.isEmpty(), qPrintable(error));
        QVERIFY(docs.WriteExcel(xls, m_dat + QStringLiteral("legacy.xls"), 80, 80, 0));
        QDir().mkpath(m_dat + QStringLiteral("back"));
        const QString back = OfficeConvert(m_dat + QStringLiteral("legacy.xls"), QStringLiteral("xlsx"), m_dat + QStringLiteral("back"), &error);
        QVERIFY2(!back.isEmpty(), qPrintable(error));
        QVERIFY(book.open(back));
        QCOMPARE(book.cellText(1, 2, 2), kCode);
        QCOMPARE(book.cellText(1, 2, 4), QStringLiteral("牡丹廳"));
        // Only when QMP_SHOTS is set: each existing output is exported to PDF.
        if (qEnvironmentVariableIsSet("QMP_SHOTS"))
            for (const QString &f : {QStringLiteral("eo.xlsx"), QStringLiteral("eo.pptx"), kCode + QStringLiteral("TC02.xlsx"), kCode + QStringLiteral("KL01.xlsx")})
                if (QFile::exists(m_dat + f)) {
                    // One folder per kind: eo.xlsx and eo.pptx would both become eo.pdf.
                    const QString dir = qEnvironmentVariable("QMP_SHOTS") + QStringLiteral("/") + QFileInfo(f).suffix();
                    QDir().mkpath(dir);
                    OfficeConvert(m_dat + f, QStringLiteral("pdf"), dir, &error);
                }
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(tst_SheetDocuments)
#include "tst_sheetdocuments.moc"
