/*
 * Gives access to the cells of spreadsheet packages and the text of presentation slides by editing
 * their XML parts, parsed with pugixml, inside an OoxmlPackage. Opening finds the main part
 * through the package relationships, follows its relationships to every sheet or slide and parses
 * them all at once, failing as a whole on the first bad part; a workbook also numbers its rows and
 * cells and reads its shared strings. Edits change the parsed trees and mark them dirty, and
 * package() serialises the dirty ones back into the package before the caller saves it. Written
 * cells always become inline strings, so the shared strings part is never rewritten.
 */
#include "core/documents/SheetDocuments.h"
#include "core/base/Logs.h"
#include "core/documents/XmlParts.h"
#include <QHash>
#include <pugixml.hpp>
#include <cstring>
#include <map>
#include <vector>

using namespace qmp;
using pugi::xml_node;

// Nothing is started: the Init functions only write a log line and succeed, the Exit ones succeed,
// and the Detect ones report false.
bool qmp::InitExcelApp()
{
    WriteLog(QStringLiteral("InitExcelApp"));
    return true;
}
bool qmp::ExitExcelApp() { return true; }
bool qmp::DetectExcel() { return false; }
bool qmp::InitPowerPointApp()
{
    WriteLog(QStringLiteral("InitPowerPointApp"));
    return true;
}
bool qmp::ExitPowerPointApp() { return true; }
bool qmp::DetectPowerPoint() { return false; }

// Each UTF-16 unit that XML 1.0 cannot carry (control characters other than tab, line feed and
// carriage return, and U+FFFE and U+FFFF) becomes a space, keeping the length: a, U+0001, b gives
// "a b".
QString qmp::XmlSafeText(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            c = QLatin1Char(' ');
    }
    return out;
}

namespace {

QString Utf(const char *s) { return QString::fromUtf8(s); }

// Element names compared without their namespace prefix ("x:c" and "c" alike).
const char *Local(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}
bool Is(xml_node n, const char *local) { return n.type() == pugi::node_element && std::strcmp(Local(n.name()), local) == 0; }
// The first matching child, or an empty node; pugixml's empty nodes have no children or
// attributes, so chains such as Child(Child(doc, "worksheet"), "sheetData") just find nothing when
// a level is missing.
xml_node Child(xml_node n, const char *local)
{
    for (xml_node c : n.children())
        if (Is(c, local))
            return c;
    return xml_node();
}
// The relationship id attribute ("r:id") of an element.
QString RelId(xml_node n)
{
    // The first prefixed attribute whose local name is id: r:id matches, a plain id does not.
    for (pugi::xml_attribute a : n.attributes()) {
        const char *name = a.name();
        if (std::strchr(name, ':') && std::strcmp(Local(name), "id") == 0)
            return Utf(a.value());
    }
    return QString();
}
// The element's prefix with its colon ("x:"), to name new elements alike.
std::string Prefix(xml_node n)
{
    // x:sheetData gives x: and sheetData gives an empty prefix, so elements added beside it share
    // its namespace.
    const char *name = n.name();
    const char *colon = std::strchr(name, ':');
    return colon ? std::string(name, size_t(colon - name + 1)) : std::string();
}

struct XmlPart
{
    QString name;
    pugi::xml_document doc;
    bool dirty = false;
};

bool LoadPart(const OoxmlPackage &pkg, const QString &name, XmlPart &part, XmlBudget &budget, QString *error)
{
    part.name = name;
    // parse_ws_pcdata keeps text made only of whitespace, so a cell or run holding just spaces
    // keeps them; parse_declaration keeps the XML declaration for StorePart to write back.
    return budget.parse(part.doc, pkg.part(name), name, pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata, error);
}

void StorePart(OoxmlPackage &pkg, XmlPart &part)
{
    struct Writer : pugi::xml_writer
    {
        QByteArray out;
        void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
    };
    // Clean parts are left as read, keeping their original compressed bytes for saving; a stored
    // part is marked clean so repeated package() calls write it only once.
    if (!part.dirty)
        return;
    Writer w;
    part.doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    pkg.setPart(part.name, w.out);
    part.dirty = false;
}

// The part a relationship points to, resolved against the folder of the part that owns it.
QString ResolveTarget(const QString &ownerPart, const QString &target)
{
    // Owner xl/workbook.xml with worksheets/sheet1.xml gives xl/worksheets/sheet1.xml; owner
    // ppt/slides/slide1.xml with ../media/a.png gives ppt/media/a.png; /xl/x.xml gives xl/x.xml. A
    // .. at the top is dropped rather than leaving the package.
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = ownerPart.split(QLatin1Char('/'));
    parts.removeLast();
    for (const QString &p : target.split(QLatin1Char('/'))) {
        if (p == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (p != u".") {
            parts << p;
        }
    }
    return parts.join(QLatin1Char('/'));
}

// Relationship id -> target part, for the relationships of one part.
QHash<QString, QString> Relationships(const OoxmlPackage &pkg, const QString &ownerPart, XmlBudget &budget)
{
    QHash<QString, QString> out;
    const int slash = int(ownerPart.lastIndexOf(QLatin1Char('/')));
    const QString relsName = ownerPart.left(slash + 1) + QStringLiteral("_rels/") + ownerPart.mid(slash + 1) + QStringLiteral(".rels");
    XmlPart rels;
    // A missing or unparsable relationships part gives an empty map, and every id then resolves to
    // an empty part name; a repeated Id keeps its last target.
    if (!pkg.contains(relsName) || !LoadPart(pkg, relsName, rels, budget, nullptr))
        return out;
    for (xml_node r : Child(rels.doc, "Relationships").children())
        if (Is(r, "Relationship"))
            out.insert(Utf(r.attribute("Id").value()), ResolveTarget(ownerPart, Utf(r.attribute("Target").value())));
    return out;
}

// The main part named by the package relationships, or the usual name.
QString MainPart(const OoxmlPackage &pkg, const QString &usual, XmlBudget &budget)
{
    XmlPart rels;
    if (pkg.contains(QStringLiteral("_rels/.rels")) && LoadPart(pkg, QStringLiteral("_rels/.rels"), rels, budget, nullptr))
        for (xml_node r : Child(rels.doc, "Relationships").children())
            if (Is(r, "Relationship") && QString::fromUtf8(r.attribute("Type").value()).endsWith(QLatin1String("/officeDocument")))
                return ResolveTarget(QString(), Utf(r.attribute("Target").value()));
    return usual;
}

// The text of a shared string or an inline string: its runs joined, phonetic guides left out.
void CollectText(xml_node n, QString &out)
{
    WalkXml(n, [&](xml_node c) {
        if (c.type() != pugi::node_element || Is(c, "rPh") || Is(c, "phoneticPr"))
            return false;
        if (Is(c, "t")) {
            out += Utf(c.text().get());
            return false;
        }
        return true;
    });
}

// The size of a worksheet: a reference beyond it is no cell.
constexpr int kMaxRow = 1048576, kMaxCol = 16384;

// "AB12" -> column 28, row 12.
bool ParseRef(const char *ref, int *row, int *col)
{
    // Letters are read as base 26 with A=1: AB is 1*26+2 = 28. Only capitals then digits are
    // taken, so lowercase, $ marks or anything after the digits fail; both numbers are checked
    // against the sheet size at every step, which stops long inputs before int can overflow.
    int c = 0, r = 0;
    const char *p = ref;
    while (*p >= 'A' && *p <= 'Z') {
        c = c * 26 + (*p - 'A' + 1);
        if (c > kMaxCol)
            return false;
        ++p;
    }
    while (*p >= '0' && *p <= '9') {
        r = r * 10 + (*p - '0');
        if (r > kMaxRow)
            return false;
        ++p;
    }
    if (*p || c == 0 || r == 0)
        return false;
    *row = r;
    *col = c;
    return true;
}

// Column 28 takes 27 % 26 = 1, B, then c = 27/26 = 1 gives A, so AB; column 26 gives Z alone since
// 25/26 is 0.
std::string MakeRef(int row, int col)
{
    std::string letters;
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row);
}

} // namespace

// ---- workbook ------------------------------------------------------------------------------

struct SpreadsheetDocument::Impl
{
    OoxmlPackage pkg;
    // names, sheetParts and sheets run in parallel in the order of the workbook's sheets element;
    // sheet numbers are 1-based indexes into them.
    QStringList names;
    QStringList sheetParts;
    std::vector<std::unique_ptr<XmlPart>> sheets;  // every sheet, parsed when the workbook is opened
    QStringList shared;                            // the shared strings' texts
    XmlBudget budget;                              // what the workbook's parts may take

    XmlPart *sheet(int n)
    {
        if (n < 1 || size_t(n) > sheets.size())
            return nullptr;
        return sheets[size_t(n - 1)].get();
    }
    static xml_node sheetData(XmlPart *s) { return s ? Child(Child(s->doc, "worksheet"), "sheetData") : xml_node(); }

    // Rows and cells may leave their position out (it then follows the one before): every
    // one gets it written, so that cells can be found and placed by reference.
    static void normalise(pugi::xml_document &doc)
    {
        int row = 0;
        for (xml_node r : Child(Child(doc, "worksheet"), "sheetData").children()) {
            if (!Is(r, "row"))
                continue;
            const int given = r.attribute("r").as_int();
            // Rows r=3, none, none become 3, 4, 5; the count resumes from each valid r.
            row = given > 0 && given <= kMaxRow ? given : row + 1;
            if (given <= 0)
                (r.attribute("r") ? r.attribute("r") : r.append_attribute("r")).set_value(row);
            int col = 0;
            for (xml_node c : r.children()) {
                if (!Is(c, "c"))
                    continue;
                int cr = 0, cc = 0;
                // A cell whose r parses only sets the running column; one without r, or with one
                // that does not parse, gets the next column, so after B5 two bare cells become C5
                // and D5.
                if (ParseRef(c.attribute("r").value(), &cr, &cc)) {
                    col = cc;
                    continue;
                }
                ++col;
                (c.attribute("r") ? c.attribute("r") : c.append_attribute("r")).set_value(MakeRef(row, col).c_str());
            }
        }
    }

    xml_node findCell(int n, int row, int col)
    {
        // A row matches by its r number and a cell by the column of its reference; the first match
        // wins, and a null node reports as Empty with empty text.
        for (xml_node r : sheetData(sheet(n)).children()) {
            if (!Is(r, "row") || r.attribute("r").as_int() != row)
                continue;
            for (xml_node c : r.children()) {
                int cr = 0, cc = 0;
                if (Is(c, "c") && ParseRef(c.attribute("r").value(), &cr, &cc) && cc == col)
                    return c;
            }
        }
        return xml_node();
    }

    CellKind kind(xml_node c) const
    {
        if (!c)
            return CellKind::Empty;
        // A formula is reported as such whatever its type, so a formula with a text result is not
        // Text and replaceTexts leaves it alone.
        if (Child(c, "f"))
            return CellKind::Formula;
        const QString t = Utf(c.attribute("t").value());
        if (t == u"s" || t == u"inlineStr" || t == u"str")
            return CellKind::Text;
        if (t == u"b")
            return CellKind::Bool;
        if (t == u"e")
            return CellKind::Error;
        // Without a text, boolean or error type, a v child means a number; a cell with neither,
        // holding only formatting, is Empty.
        return Child(c, "v") ? CellKind::Number : CellKind::Empty;
    }

    QString text(xml_node c) const
    {
        if (!c)
            return QString();
        const QString t = Utf(c.attribute("t").value());
        if (t == u"inlineStr") {
            QString out;
            CollectText(Child(c, "is"), out);
            return out;
        }
        const QString v = Utf(Child(c, "v").text().get());
        // For t=s the value indexes the shared strings, so v 3 gives shared[3]; a bad or
        // out-of-range index gives empty text, and other types return the raw v text.
        if (t == u"s") {
            bool ok = false;
            const int i = v.toInt(&ok);
            return ok && i >= 0 && i < shared.size() ? shared[i] : QString();
        }
        return v;
    }

    static void write(xml_node c, const QString &text)
    {
        const std::string pre = Prefix(c);
        for (xml_node k = c.first_child(); k;) {
            xml_node next = k.next_sibling();
            // Value, inline string and formula are all removed, so writing over a formula cell
            // drops the formula; next is taken first because removing k ends its sibling links.
            if (Is(k, "v") || Is(k, "is") || Is(k, "f"))
                c.remove_child(k);
            k = next;
        }
        (c.attribute("t") ? c.attribute("t") : c.append_attribute("t")).set_value("inlineStr");
        xml_node t = c.append_child((pre + "is").c_str()).append_child((pre + "t").c_str());
        t.append_attribute("xml:space").set_value("preserve");
        // A line break in a cell is a line feed (a carriage return shows as nothing).
        QString lines = XmlSafeText(text);
        // CRLF becomes LF before lone CRs do, otherwise a\r\nb would end with two line feeds
        // instead of one.
        lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        t.text().set(lines.toUtf8().constData());
    }
};

SpreadsheetDocument::SpreadsheetDocument() : d(std::make_unique<Impl>()) {}
SpreadsheetDocument::~SpreadsheetDocument() = default;

bool SpreadsheetDocument::open(const QString &file, QString *error)
{
    OoxmlPackage p;
    if (!p.load(file, error)) {
        d = std::make_unique<Impl>();
        return false;
    }
    return openPackage(std::move(p), error);
}

bool SpreadsheetDocument::openPackage(OoxmlPackage package, QString *error)
{
    d = std::make_unique<Impl>();
    // fail resets d, so a document that failed to open holds no sheets, names or strings from the
    // attempt.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        d = std::make_unique<Impl>();
        return false;
    };
    const QString main = MainPart(package, QStringLiteral("xl/workbook.xml"), d->budget);
    if (!package.contains(main))
        return fail(QStringLiteral("not a workbook (no ") + main + QLatin1Char(')'));
    XmlPart book;
    QString why;
    if (!LoadPart(package, main, book, d->budget, &why))
        return fail(why);
    if (!Child(book.doc, "workbook"))
        return fail(QStringLiteral("not a workbook: ") + main);
    const QHash<QString, QString> rels = Relationships(package, main, d->budget);
    for (xml_node s : Child(Child(book.doc, "workbook"), "sheets").children()) {
        if (!Is(s, "sheet"))
            continue;
        // A sheet whose r:id has no relationship looks up an empty part name.
        const QString part = rels.value(RelId(s));
        if (!package.contains(part))
            return fail(QStringLiteral("sheet part missing: ") + part);
        d->names << Utf(s.attribute("name").value());
        d->sheetParts << part;
    }
    if (d->names.isEmpty())
        return fail(QStringLiteral("the workbook has no sheet"));
    // Every sheet is read now, so that a damaged one is refused before anything is written.
    for (const QString &part : d->sheetParts) {
        auto sheet = std::make_unique<XmlPart>();
        if (!LoadPart(package, part, *sheet, d->budget, &why))
            return fail(why);
        // normalise gives every row and cell an r before any lookup, which findCell and
        // setCellText depend on.
        Impl::normalise(sheet->doc);
        d->sheets.push_back(std::move(sheet));
    }
    // Every relationship whose target ends in sharedStrings.xml and exists is read, its si entries
    // appended in order, so index 0 is the first si; the part is only read, never written back.
    for (auto it = rels.cbegin(); it != rels.cend(); ++it) {
        if (!it.value().endsWith(QLatin1String("sharedStrings.xml")) || !package.contains(it.value()))
            continue;
        XmlPart sst;
        if (!LoadPart(package, it.value(), sst, d->budget, &why))
            return fail(why);
        for (xml_node si : Child(sst.doc, "sst").children()) {
            if (!Is(si, "si"))
                continue;
            QString text;
            CollectText(si, text);
            d->shared << text;
        }
    }
    d->pkg = std::move(package);
    return true;
}

const OoxmlPackage &SpreadsheetDocument::package()
{
    // Dirty sheets are serialised into the package first, which is why this is not const; clean
    // sheets keep their original entries.
    for (auto &s : d->sheets)
        if (s)
            StorePart(d->pkg, *s);
    return d->pkg;
}

QStringList SpreadsheetDocument::sheetNames() const { return d->names; }
int SpreadsheetDocument::sheetCount() const { return int(d->names.size()); }

SpreadsheetDocument::CellKind SpreadsheetDocument::cellKind(int sheet, int row, int col) const
{
    return d->kind(d->findCell(sheet, row, col));
}

QString SpreadsheetDocument::cellText(int sheet, int row, int col) const { return d->text(d->findCell(sheet, row, col)); }

void SpreadsheetDocument::setCellText(int sheet, int row, int col, const QString &text)
{
    XmlPart *s = d->sheet(sheet);
    xml_node data = Impl::sheetData(s);
    if (!data)
        return;
    s->dirty = true;
    const std::string pre = Prefix(data);
    // The row, in row order.
    xml_node r;
    // Rows are expected in ascending r: the row is the first with r equal to row, else a new one
    // before the first with a larger r, else one appended; with rows 1 and 5, row 3 goes between
    // them.
    for (xml_node k : data.children()) {
        if (!Is(k, "row"))
            continue;
        const int kr = k.attribute("r").as_int();
        if (kr == row) {
            r = k;
            break;
        }
        if (kr > row) {
            r = data.insert_child_before((pre + "row").c_str(), k);
            break;
        }
    }
    if (!r)
        r = data.append_child((pre + "row").c_str());
    if (!r.attribute("r"))
        r.append_attribute("r").set_value(row);
    // The spans hint would no longer cover a new cell.
    r.remove_attribute("spans");
    xml_node c;
    // Cells are placed the same way by column; cells whose reference does not parse are passed
    // over.
    for (xml_node k : r.children()) {
        int kr = 0, kc = 0;
        if (!Is(k, "c") || !ParseRef(k.attribute("r").value(), &kr, &kc))
            continue;
        if (kc == col) {
            c = k;
            break;
        }
        if (kc > col) {
            c = r.insert_child_before((pre + "c").c_str(), k);
            break;
        }
    }
    if (!c) {
        // Cells come before a row's extension list.
        xml_node ext = Child(r, "extLst");
        c = ext ? r.insert_child_before((pre + "c").c_str(), ext) : r.append_child((pre + "c").c_str());
    }
    if (!c.attribute("r"))
        c.append_attribute("r").set_value(MakeRef(row, col).c_str());
    Impl::write(c, text);
}

int SpreadsheetDocument::replaceTexts(int sheet, int rows, int cols, const std::function<QString(const QString &)> &change)
{
    XmlPart *s = d->sheet(sheet);
    int changed = 0;
    // Only rows with r up to rows and cells with column up to cols are visited, and only Text
    // cells; an invalid sheet gives 0.
    for (xml_node r : Impl::sheetData(s).children()) {
        if (!Is(r, "row") || r.attribute("r").as_int() > rows)
            continue;
        for (xml_node c : r.children()) {
            int cr = 0, cc = 0;
            if (!Is(c, "c") || !ParseRef(c.attribute("r").value(), &cr, &cc) || cc > cols || d->kind(c) != CellKind::Text)
                continue;
            // change is called once per text cell and a result equal to its input counts for
            // nothing; a changed cell becomes an inline string, so other cells using the same
            // shared string keep the old text.
            const QString before = d->text(c);
            const QString after = change(before);
            if (after == before)
                continue;
            Impl::write(c, after);
            s->dirty = true;
            ++changed;
        }
    }
    return changed;
}

int qmp::FindSheetByName(const SpreadsheetDocument &book, const QString &name)
{
    // Names are compared without regard to case; the first match gives its 1-based number, 0 means
    // none.
    const QStringList names = book.sheetNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

// ---- presentation ----------------------------------------------------------------------------

struct PresentationDocument::Impl
{
    OoxmlPackage pkg;
    std::vector<std::unique_ptr<XmlPart>> slides;

    static void paragraphs(xml_node n, std::vector<xml_node> &out)
    {
        WalkXml(n, [&](xml_node c) {
            if (Is(c, "p")) {
                out.push_back(c);
                return false;
            }
            return c.type() == pugi::node_element;
        });
    }
    // The text nodes of a paragraph's runs, in order.
    static std::vector<xml_node> runTexts(xml_node p)
    {
        std::vector<xml_node> out;
        // Only t elements of r and fld children count; line breaks add no text, so the lines of a
        // paragraph are joined directly.
        for (xml_node r : p.children())
            if (Is(r, "r") || Is(r, "fld"))
                if (xml_node t = Child(r, "t"))
                    out.push_back(t);
        return out;
    }
};

PresentationDocument::PresentationDocument() : d(std::make_unique<Impl>()) {}
PresentationDocument::~PresentationDocument() = default;

bool PresentationDocument::open(const QString &file, QString *error)
{
    OoxmlPackage p;
    if (!p.load(file, error)) {
        d = std::make_unique<Impl>();
        return false;
    }
    return openPackage(std::move(p), error);
}

bool PresentationDocument::openPackage(OoxmlPackage package, QString *error)
{
    d = std::make_unique<Impl>();
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        d = std::make_unique<Impl>();
        return false;
    };
    XmlBudget budget;
    const QString main = MainPart(package, QStringLiteral("ppt/presentation.xml"), budget);
    if (!package.contains(main))
        return fail(QStringLiteral("not a presentation (no ") + main + QLatin1Char(')'));
    XmlPart pres;
    QString why;
    if (!LoadPart(package, main, pres, budget, &why))
        return fail(why);
    if (!Child(pres.doc, "presentation"))
        return fail(QStringLiteral("not a presentation: ") + main);
    const QHash<QString, QString> rels = Relationships(package, main, budget);
    for (xml_node s : Child(Child(pres.doc, "presentation"), "sldIdLst").children()) {
        if (!Is(s, "sldId"))
            continue;
        const QString part = rels.value(RelId(s));
        if (!package.contains(part))
            return fail(QStringLiteral("slide part missing: ") + part);
        auto slide = std::make_unique<XmlPart>();
        if (!LoadPart(package, part, *slide, budget, &why))
            return fail(why);
        d->slides.push_back(std::move(slide));
    }
    d->pkg = std::move(package);
    return true;
}

const OoxmlPackage &PresentationDocument::package()
{
    for (auto &s : d->slides)
        StorePart(d->pkg, *s);
    return d->pkg;
}

int PresentationDocument::slideCount() const { return int(d->slides.size()); }

QStringList PresentationDocument::slideTexts(int slide) const
{
    QStringList out;
    // Slides are 1-based and out of range gives an empty list; each paragraph gives one string,
    // empty when it has no runs.
    if (slide < 1 || slide > slideCount())
        return out;
    std::vector<xml_node> ps;
    Impl::paragraphs(d->slides[size_t(slide - 1)]->doc, ps);
    for (xml_node p : ps) {
        QString text;
        for (xml_node t : Impl::runTexts(p))
            text += Utf(t.text().get());
        out << text;
    }
    return out;
}

int PresentationDocument::replaceText(const QString &find, const QString &replacement)
{
    // An empty find would match at every position and never end the loop below, so it changes
    // nothing.
    if (find.isEmpty())
        return 0;
    const QString repl = XmlSafeText(replacement);
    int count = 0;
    for (auto &slide : d->slides) {
        std::vector<xml_node> ps;
        Impl::paragraphs(slide->doc, ps);
        for (xml_node p : ps) {
            const std::vector<xml_node> ts = Impl::runTexts(p);
            QStringList texts;
            for (xml_node t : ts)
                texts << Utf(t.text().get());
            qsizetype from = 0;
            // The match is sought without regard to case in the joined text of the paragraph's
            // runs, so it may span runs: runs Na and me!, find name, replacement Bob give at 0,
            // end 4; run 0 (0 to 2) becomes Bob and run 1 (2 to 5) keeps only !.
            for (;;) {
                const QString joined = texts.join(QString());
                const qsizetype at = joined.indexOf(find, from, Qt::CaseInsensitive);
                if (at < 0)
                    break;
                const qsizetype end = at + find.size();
                // Each run loses its part of the match; the first run touched gets the replacement.
                qsizetype pos = 0;
                bool placed = false;
                for (qsizetype i = 0; i < texts.size(); ++i) {
                    const qsizetype a = pos, b = pos + texts[i].size();
                    pos = b;
                    const qsizetype s = std::max(a, at), e = std::min(b, end);
                    if (s >= e)
                        continue;
                    texts[i] = texts[i].left(s - a) + (placed ? QString() : repl) + texts[i].mid(e - a);
                    placed = true;
                }
                // The search resumes after the replacement, so a replacement holding find, such as
                // a to aa, is not matched again and cannot loop.
                from = at + repl.size();
                ++count;
                slide->dirty = true;
            }
            for (size_t i = 0; i < ts.size(); ++i)
                if (Utf(ts[i].text().get()) != texts[qsizetype(i)]) {
                    xml_node t = ts[i];
                    t.text().set(texts[qsizetype(i)].toUtf8().constData());
                }
        }
    }
    return count;
}
