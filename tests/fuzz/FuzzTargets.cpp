/*
 * Runs one fuzzing input through a document reader picked by target name. PackageOf first loads
 * the input as a package under FuzzLimits; if that fails, Skeleton wraps the raw bytes as the main
 * XML part of a minimal package of the target's kind. Each target opens the package, collects
 * bracketed tags with Tokens, edits the document around them and saves it back to bytes, so
 * reading, editing and writing are all reached. Run returns false only for an unknown target name.
 */
#include "FuzzTargets.h"
#include "core/documents/OoxmlPackage.h"
#include "core/documents/SheetDocuments.h"
#include "core/documents/WordDocument.h"
#include <QRegularExpression>

namespace {

// Packages are read with limits small enough for a fuzzing run's memory bound; the
// readers' own bounds still apply inside them.
OoxmlLimits FuzzLimits()
{
    // 32LL << 20 is 33,554,432 bytes (32 MiB) per part, and 64LL << 20 is 64 MiB for the whole
    // package.
    OoxmlLimits l;
    l.maxPart = 32LL << 20;
    l.maxTotal = 64LL << 20;
    return l;
}

// The content-types part with no entries, enough for the package to be taken as one.
const QByteArray kTypes = "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";

OoxmlPackage Skeleton(const QString &kind, const QByteArray &mainXml)
{
    OoxmlPackage pkg;
    pkg.setPart(QStringLiteral("[Content_Types].xml"), kTypes);
    // Any kind other than "word" or "workbook" gets the presentation layout, so "slides" is the
    // else branch.
    if (kind == u"word") {
        pkg.setPart(QStringLiteral("word/document.xml"), mainXml);
    } else if (kind == u"workbook") {
        pkg.setPart(QStringLiteral("xl/workbook.xml"),
                    "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
        pkg.setPart(QStringLiteral("xl/_rels/workbook.xml.rels"),
                    "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                    "<Relationship Id=\"rId2\" Target=\"sharedStrings.xml\"/></Relationships>");
        // The same input fills both the sheet and the shared strings, so one input reaches both
        // XML readers.
        pkg.setPart(QStringLiteral("xl/worksheets/sheet1.xml"), mainXml);
        pkg.setPart(QStringLiteral("xl/sharedStrings.xml"), mainXml);
    } else {
        pkg.setPart(QStringLiteral("ppt/presentation.xml"), "<presentation xmlns:r=\"r\"><sldIdLst><sldId r:id=\"rId1\"/></sldIdLst></presentation>");
        pkg.setPart(QStringLiteral("ppt/_rels/presentation.xml.rels"),
                    "<Relationships><Relationship Id=\"rId1\" Target=\"slides/slide1.xml\"/></Relationships>");
        pkg.setPart(QStringLiteral("ppt/slides/slide1.xml"), mainXml);
    }
    return pkg;
}

OoxmlPackage PackageOf(const QString &kind, const QByteArray &input)
{
    OoxmlPackage pkg;
    // No error text is wanted, hence nullptr; any input that fails to load falls back to the
    // skeleton.
    if (pkg.loadData(input, nullptr, FuzzLimits()))
        return pkg;
    return Skeleton(kind, input);
}

// The bracketed tokens of some texts, as a document's tags are found in them.
QStringList Tokens(const QStringList &texts)
{
    // A tag is 1 to 40 characters, none of them a bracket, between [ and ]; in "[A[B]]" only "[B]"
    // matches. Matching stops once 200 tags are collected, and duplicates are removed only
    // afterwards, so the list can end up shorter than 200.
    static const QRegularExpression tag(QStringLiteral("\\[[^\\[\\]]{1,40}\\]"));
    QStringList out;
    for (const QString &t : texts)
        for (auto it = tag.globalMatch(t); it.hasNext() && out.size() < 200;)
            out << it.next().captured(0);
    out.removeDuplicates();
    return out;
}

void Word(const QByteArray &input)
{
    WordDocument doc;
    if (!doc.openPackage(PackageOf(QStringLiteral("word"), input)))
        return;
    const QStringList tags = Tokens(doc.paragraphTexts());
    // Each tag typed over as the documents do: a value with line breaks and a tag of its own,
    // a dish list, formatting of the paragraphs typed in.
    for (const QString &tag : tags) {
        doc.homeKey();
        if (!doc.find(tag))
            continue;
        (void)doc.fontSize();
        doc.setFontName(QStringLiteral("標楷體"));
        // The typed lines hold a tag of their own, a vertical tab and an empty line, so the edit
        // leaves new tags and breaks in the document.
        doc.typeLines({{{QStringLiteral("鴻運[RSVITEMS]"), 14}, {QStringLiteral("(鮮甜)"), 11}}, {{QStringLiteral("湯圓\v"), 0}}, {}});
        doc.setAlignment(WordDocument::Align::Center);
        doc.setLineSpacingExact(12);
        doc.setSnapToGrid(false);
        doc.removeNumbering();
        doc.typeBackspace();
    }
    // At most 20 replacements; each puts in a CR LF break and the tag in lower case.
    for (const QString &tag : tags.mid(0, 20))
        doc.replaceAll(tag, QStringLiteral("值\r\n第二行") + tag.toLower());
    for (int i = 0; i < doc.paragraphCount() && i < 50; ++i) {
        (void)doc.runs(i);
        (void)doc.paragraphAlignment(i);
        (void)doc.paragraphNumbered(i);
    }
    (void)doc.package().saveToData();
}

void Workbook(const QByteArray &input)
{
    qmp::SpreadsheetDocument book;
    if (!book.openPackage(PackageOf(QStringLiteral("workbook"), input)))
        return;
    // Sheets are numbered from 1 and capped at 8. Row r writes row r*3 in column 2 + r % 2: r = 1
    // gives row 3, column 3; r = 2 gives row 6, column 2.
    for (int s = 1; s <= book.sheetCount() && s <= 8; ++s) {
        // The callback appends "[X]" to every text containing '[' and leaves the others as they
        // are.
        book.replaceTexts(s, 80, 80, [](const QString &t) { return t.contains(QLatin1Char('[')) ? t + QStringLiteral("[X]") : t; });
        for (int r = 1; r <= 6; ++r) {
            (void)book.cellKind(s, r, 2);
            (void)book.cellText(s, r, 3);
            book.setCellText(s, r * 3, 2 + r % 2, QStringLiteral("菜\r\n[R]"));
        }
    }
    (void)qmp::FindSheetByName(book, QStringLiteral("sheet1"));
    (void)book.package().saveToData();
}

void Slides(const QByteArray &input)
{
    qmp::PresentationDocument pres;
    if (!pres.openPackage(PackageOf(QStringLiteral("slides"), input)))
        return;
    // Slides are numbered from 1 and capped at 20; each slide's tags are replaced by "值" followed
    // by the tag itself.
    for (int s = 1; s <= pres.slideCount() && s <= 20; ++s)
        for (const QString &tag : Tokens(pres.slideTexts(s)))
            pres.replaceText(tag, QStringLiteral("值") + tag);
    pres.replaceText(QStringLiteral("[Tblname]"), QStringLiteral("牡丹廳"));
    (void)pres.package().saveToData();
}

void Package(const QByteArray &input)
{
    OoxmlPackage pkg;
    if (!pkg.loadData(input, nullptr, FuzzLimits()))
        return;
    const QStringList names = pkg.partNames();
    for (const QString &n : names)
        (void)OoxmlPackage::HasDoctype(pkg.part(n));
    if (!names.isEmpty())
        pkg.setPart(names.first(), pkg.part(names.first()) + "x");
    // Written again (unchanged parts copied as read) and read back.
    const QByteArray again = pkg.saveToData();
    OoxmlPackage back;
    (void)back.loadData(again, nullptr, FuzzLimits());
}

} // namespace

const QStringList &fuzz::TargetNames()
{
    static const QStringList names{QStringLiteral("package"), QStringLiteral("word"), QStringLiteral("workbook"), QStringLiteral("slides")};
    return names;
}

bool fuzz::Run(const QString &target, const QByteArray &input)
{
    if (target == u"package")
        Package(input);
    else if (target == u"word")
        Word(input);
    else if (target == u"workbook")
        Workbook(input);
    else if (target == u"slides")
        Slides(input);
    else
        return false;
    return true;
}
