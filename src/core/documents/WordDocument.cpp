#include "core/documents/WordDocument.h"
#include "core/documents/XmlParts.h"
#include <QRegularExpression>
#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#include <deque>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>

using pugi::xml_node;

namespace {

bool Is(const xml_node &n, const char *name)
{
    const char *a = n.name();
    while (*a && *a == *name) {
        ++a;
        ++name;
    }
    return *a == *name;
}

// Child elements of w:rPr and w:pPr in the order the schema wants them.
const char *const kRunPropOrder[] = {"w:rStyle", "w:rFonts", "w:b", "w:bCs", "w:i", "w:iCs", "w:caps", "w:smallCaps", "w:strike",
                                     "w:dstrike", "w:outline", "w:shadow", "w:emboss", "w:imprint", "w:noProof", "w:snapToGrid",
                                     "w:vanish", "w:webHidden", "w:color", "w:spacing", "w:w", "w:kern", "w:position", "w:sz",
                                     "w:szCs", "w:highlight", "w:u", "w:effect", "w:bdr", "w:shd", "w:fitText", "w:vertAlign",
                                     "w:rtl", "w:cs", "w:em", "w:lang", "w:eastAsianLayout", "w:specVanish", "w:oMath", nullptr};
const char *const kParaPropOrder[] = {"w:pStyle", "w:keepNext", "w:keepLines", "w:pageBreakBefore", "w:framePr", "w:widowControl",
                                      "w:numPr", "w:suppressLineNumbers", "w:pBdr", "w:shd", "w:tabs", "w:suppressAutoHyphens",
                                      "w:kinsoku", "w:wordWrap", "w:overflowPunct", "w:topLinePunct", "w:autoSpaceDE",
                                      "w:autoSpaceDN", "w:bidi", "w:adjustRightInd", "w:snapToGrid", "w:spacing", "w:ind",
                                      "w:contextualSpacing", "w:mirrorIndents", "w:suppressOverlap", "w:jc", "w:textDirection",
                                      "w:textAlignment", "w:textboxTightWrap", "w:outlineLvl", "w:divId", "w:cnfStyle", "w:rPr",
                                      "w:sectPr", "w:pPrChange", nullptr};

// The place of each child name in one of these orders (unknown names go last).
class PropOrder
{
public:
    explicit PropOrder(const char *const *names)
    {
        for (int i = 0; names[i]; ++i)
            m_rank.emplace(names[i], i);
    }
    int of(const char *name) const
    {
        const auto it = m_rank.find(name);
        return it == m_rank.end() ? 1000 : it->second;
    }

private:
    std::unordered_map<std::string_view, int> m_rank;
};
const PropOrder kRunOrder(kRunPropOrder), kParaOrder(kParaPropOrder);

// The child of props named name, inserted at its place in the schema order when missing.
xml_node Prop(xml_node props, const char *name, const PropOrder &order)
{
    if (xml_node c = props.child(name))
        return c;
    const int rank = order.of(name);
    for (xml_node c = props.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && order.of(c.name()) > rank)
            return props.insert_child_before(name, c);
    return props.append_child(name);
}

// The first child element named name (w:pPr, w:rPr), created as the first child when missing.
xml_node FirstProps(xml_node parent, const char *name)
{
    if (xml_node c = parent.child(name))
        return c;
    return parent.prepend_child(name);
}

QString Utf(const char *s) { return QString::fromUtf8(s); }
QByteArray U8(const QString &s) { return s.toUtf8(); }

// Characters XML 1.0 cannot hold are dropped from typed text.
bool XmlDrops(QChar c)
{
    const ushort u = c.unicode();
    return (u < 0x20 && u != 9 && u != 10 && u != 13 && u != 11) || u == 0xFFFE || u == 0xFFFF || c.isSurrogate();
}

QString XmlSafe(const QString &s)
{
    // Most text has nothing to drop (surrogates are looked at below, pair by pair).
    if (std::none_of(s.begin(), s.end(), XmlDrops))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const ushort u = c.unicode();
        if ((u < 0x20 && u != 9 && u != 10 && u != 13 && u != 11) || u == 0xFFFE || u == 0xFFFF)
            continue;
        if (c.isHighSurrogate()) {
            if (i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
                out += c;
                out += s[++i];
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        out += c;
    }
    return out;
}

// A piece of a paragraph's text: the text of a w:t, or one character standing for a
// w:tab ("\t"), w:br or w:cr ("\v"), w:noBreakHyphen ("-").
struct Seg
{
    xml_node node;
    xml_node run;
    bool isText;
    int start;
    int len;
};

// Appends UTF-8 text (most of it plain ASCII) to out.
void AppendUtf8(QString &out, const char *s)
{
    const size_t n = std::strlen(s);
    for (size_t k = 0; k < n; ++k)
        if (static_cast<unsigned char>(s[k]) >= 0x80) {
            out += QString::fromUtf8(s, qsizetype(n));
            return;
        }
    out += QLatin1StringView(s, qsizetype(n));
}

void CollectSegs(xml_node parent, std::vector<Seg> &segs, int &pos, QString &text)
{
    qmp::WalkXml(parent, [&](xml_node c) {
        if (c.type() != pugi::node_element)
            return false;
        if (Is(c, "w:r")) {
            for (xml_node k = c.first_child(); k; k = k.next_sibling()) {
                if (Is(k, "w:t")) {
                    const qsizetype before = text.size();
                    AppendUtf8(text, k.text().get());
                    const int len = int(text.size() - before);
                    segs.push_back({k, c, true, pos, len});
                    pos += len;
                } else if (Is(k, "w:tab") || Is(k, "w:br") || Is(k, "w:cr") || Is(k, "w:noBreakHyphen")) {
                    segs.push_back({k, c, false, pos, 1});
                    ++pos;
                    text += Is(k, "w:tab") ? QChar(9) : Is(k, "w:noBreakHyphen") ? QChar('-') : QChar(11);
                }
            }
            return false;
        }
        // Runs wrapped in these elements belong to the paragraph's text.
        return Is(c, "w:hyperlink") || Is(c, "w:smartTag") || Is(c, "w:ins") || Is(c, "w:sdt") || Is(c, "w:sdtContent") ||
               Is(c, "w:fldSimple") || Is(c, "w:customXml");
    });
}

// Whether node lies inside ancestor.
bool Holds(xml_node ancestor, xml_node node)
{
    for (node = node.parent(); node; node = node.parent())
        if (node == ancestor)
            return true;
    return false;
}

// The direct child of p that holds node.
xml_node TopChild(xml_node p, xml_node node)
{
    while (node && node.parent() != p)
        node = node.parent();
    return node;
}

} // namespace

struct WordDocument::Impl
{
    struct Story
    {
        QString part;
        pugi::xml_document doc;
        bool dirty = false;
    };
    OoxmlPackage pkg;
    std::vector<std::unique_ptr<Story>> stories;
    // What a paragraph's text is made of, read when first needed and kept until it changes.
    struct ParaText
    {
        std::vector<Seg> segs;
        // The paragraph's text and its upper-case form (searched).
        QString text, upper;
        // Every "[...]" of the upper-case text (from each "[" to the next "]"): a search for
        // a bracketed tag skips paragraphs that do not hold it.
        QStringList tokens;
    };
    struct Para
    {
        Para(xml_node node, int s) : p(node), story(s) {}
        xml_node p;
        int story;
        mutable int read = -1;   // its ParaText in texts
        mutable bool known = false;
        // One bit per token held (TokenBit): most paragraphs are passed over on this alone.
        mutable quint64 tokenBits = 0;
    };
    // The texts read (a deque: a text stays where it is while others are added).
    mutable std::deque<ParaText> texts;
    // Tokens are short: a plain FNV-1a hash of their characters serves the table and the bits.
    struct TokenHash
    {
        size_t operator()(const QString &t) const
        {
            quint64 h = 14695981039346656037ULL;
            for (const QChar c : t)
                h = (h ^ c.unicode()) * 1099511628211ULL;
            return size_t(h);
        }
    };
    static quint64 TokenBit(const QString &upperTag) { return quint64(1) << (TokenHash()(upperTag) >> 58); }
    std::vector<Para> paras;
    // How many times each bracketed tag stands in the paragraphs whose text is known.
    mutable std::unordered_map<QString, int, TokenHash> tokenCount;
    mutable int unknownParas = 0;   // paragraphs whose text is not read yet
    pugi::xml_document scratch;    // the formatting the next typed text takes
    xml_node typeProps;            // w:rPr in scratch (empty: none)
    QString pendingFont;
    double pendingSize = 0;
    double defaultSize = 10;
    bool formatAtCursor = false;   // typeProps still to be read at the cursor

    void collect(xml_node n, int story)
    {
        // Paragraphs in document order, those of text boxes inside them included; the
        // fallback copy of alternate content is not the document's text.
        qmp::WalkXml(n, [&](xml_node c) {
            if (c.type() != pugi::node_element || Is(c, "mc:Fallback"))
                return false;
            if (Is(c, "w:p")) {
                paras.emplace_back(c, story);
                ++unknownParas;
            }
            return true;
        });
    }
    ParaText &readOf(const Para &para) const
    {
        if (para.read < 0) {
            texts.emplace_back();
            para.read = int(texts.size() - 1);
        }
        return texts[size_t(para.read)];
    }
    void dropTokens(const Para &para) const
    {
        ParaText &r = readOf(para);
        for (const QString &t : r.tokens) {
            auto it = tokenCount.find(t);
            if (--it->second == 0)
                tokenCount.erase(it);
        }
        r.tokens.clear();
        para.tokenBits = 0;
    }
    // The tokens of a paragraph, from its upper-case text.
    void readTokens(const Para &para) const
    {
        ParaText &r = readOf(para);
        for (qsizetype a = r.upper.indexOf(QLatin1Char('[')); a >= 0; a = r.upper.indexOf(QLatin1Char('['), a + 1)) {
            const qsizetype b = r.upper.indexOf(QLatin1Char(']'), a + 1);
            if (b < 0)
                break;
            r.tokens << r.upper.mid(a, b - a + 1);
            para.tokenBits |= TokenBit(r.tokens.back());
            ++tokenCount[r.tokens.back()];
        }
    }
    void forget(const Para &para) const
    {
        if (!para.known)
            return;
        dropTokens(para);
        para.known = false;
        ++unknownParas;
    }
    // Whether a bracketed tag stands anywhere in the document.
    bool holdsToken(const QString &upperTag) const
    {
        for (size_t i = 0; i < paras.size() && unknownParas > 0; ++i)
            if (!paras[i].known)
                known(int(i));
        return tokenCount.count(upperTag) > 0;
    }
    // A search text in upper case; bracketed when it is one tag such as "[RSVCODE]".
    static QString Needle(const QString &text, bool *bracketed)
    {
        QString needle = Upper(text);
        *bracketed = needle.startsWith(QLatin1Char('[')) && needle.endsWith(QLatin1Char(']')) &&
                     needle.lastIndexOf(QLatin1Char('[')) == 0 && needle.indexOf(QLatin1Char(']')) == needle.size() - 1;
        return needle;
    }
    void rebuild()
    {
        paras.clear();
        texts.clear();
        tokenCount.clear();
        unknownParas = 0;
        for (size_t s = 0; s < stories.size(); ++s)
            collect(stories[s]->doc, int(s));
    }
    int indexOf(xml_node p) const
    {
        for (size_t i = 0; i < paras.size(); ++i)
            if (paras[i].p == p)
                return int(i);
        return 0;
    }
    const ParaText &known(int i) const
    {
        const Para &para = paras[size_t(i)];
        ParaText &r = readOf(para);
        if (!para.known) {
            r.segs.clear();
            r.text.clear();
            int pos = 0;
            CollectSegs(para.p, r.segs, pos, r.text);
            Upper(r.text, r.upper);
            readTokens(para);
            para.known = true;
            --unknownParas;
        }
        return r;
    }
    const QString &text(int i) const { return known(i).text; }
    // Upper case character by character, so that positions stay those of the text.
    static void UpperInPlace(QChar *c, qsizetype n)
    {
        for (qsizetype k = 0; k < n; ++k) {
            const char16_t u = c[k].unicode();
            if (u < 0x80) {
                if (u >= u'a' && u <= u'z')
                    c[k] = QChar(char16_t(u - 32));
            } else if (!NoCase(u) && !c[k].isSurrogate()) {
                c[k] = c[k].toUpper();
            }
        }
    }
    // CJK punctuation, kana and ideographs (U+3000 to U+9FFF) have no case.
    static bool NoCase(char16_t u) { return u >= 0x3000 && u <= 0x9FFF; }
    static bool Lower(QChar c)
    {
        const char16_t u = c.unicode();
        return u < 0x80 ? u >= u'a' && u <= u'z' : !NoCase(u) && !c.isSurrogate() && c.toUpper() != c;
    }
    // Text already in upper case (Chinese text is) is shared, not copied.
    static void Upper(const QString &s, QString &u)
    {
        u = s;
        const auto first = std::find_if(s.begin(), s.end(), Lower);
        if (first != s.end()) {
            const qsizetype from = first - s.begin();
            UpperInPlace(u.data() + from, u.size() - from);
        }
    }
    static QString Upper(const QString &s)
    {
        QString u;
        Upper(s, u);
        return u;
    }
    // The pieces of paragraph i's text; they hold until the paragraph is touched.
    const std::vector<Seg> &segs(int i) const { return known(i).segs; }
    // Paragraph i changed: its text is read again when next needed.
    void touched(int i)
    {
        forget(paras[size_t(i)]);
        stories[size_t(paras[size_t(i)].story)]->dirty = true;
    }
    // Paragraph i changed, and its pieces, text and upper-case text were kept in step with the change.
    void edited(int i)
    {
        const Para &para = paras[size_t(i)];
        dropTokens(para);
        readTokens(para);
        stories[size_t(para.story)]->dirty = true;
    }
    // Only the paragraph settings of paragraph i changed: its text stays as read.
    void restyled(int i) { stories[size_t(paras[size_t(i)].story)]->dirty = true; }
    // The first piece at or after off (the pieces of a known paragraph i).
    size_t segAt(int i, int off) const
    {
        const std::vector<Seg> &all = texts[size_t(paras[size_t(i)].read)].segs;
        return size_t(std::lower_bound(all.begin(), all.end(), off, [](const Seg &s, int o) { return s.start < o; }) - all.begin());
    }

    // The run whose formatting text typed at off takes: the run of the character at off,
    // or of the one before it at the paragraph's end.
    xml_node formatRun(int i, int off) const
    {
        xml_node last;
        for (const Seg &s : segs(i)) {
            if (off < s.start + s.len || (s.len == 0 && off == s.start))
                return s.run;
            last = s.run;
        }
        if (last)
            return last;
        return xml_node();
    }
    // Remembers the formatting of the run at a position for the text typed next.
    void takeFormat(int i, int off)
    {
        scratch.reset();
        typeProps = xml_node();
        ++formatTaken;
        pendingFont.clear();
        pendingSize = 0;
        xml_node run = formatRun(i, off);
        xml_node rpr = run ? run.child("w:rPr") : paras[size_t(i)].p.child("w:pPr").child("w:rPr");
        if (rpr)
            typeProps = scratch.append_copy(rpr);
    }

    // Deletes the characters [a, b) of paragraph i.
    void deleteRange(int i, int a, int b)
    {
        if (b <= a)
            return;
        known(i);
        ParaText &r = texts[size_t(paras[size_t(i)].read)];
        // The pieces follow the edit: shortened, or gone (length -1) with their nodes.
        for (Seg &s : r.segs) {
            const int from = std::max(a, s.start), to = std::min(b, s.start + s.len);
            if (from >= to)
                continue;
            xml_node run = s.run;
            if (s.isText) {
                QString t = Utf(s.node.text().get());
                t.remove(from - s.start, to - from);
                if (t.isEmpty()) {
                    run.remove_child(s.node);
                    s.len = -1;
                } else {
                    s.node.text().set(U8(t).constData());
                    Preserve(s.node);
                    s.len -= to - from;
                }
            } else {
                run.remove_child(s.node);
                s.len = -1;
            }
            bool empty = true;
            for (xml_node k = run.first_child(); k && empty; k = k.next_sibling())
                empty = k.type() != pugi::node_element || Is(k, "w:rPr");
            if (empty)
                run.parent().remove_child(run);
        }
        r.segs.erase(std::remove_if(r.segs.begin(), r.segs.end(), [](const Seg &s) { return s.len < 0; }), r.segs.end());
        int pos = 0;
        for (Seg &s : r.segs) {
            s.start = pos;
            pos += s.len;
        }
        r.text.remove(a, b - a);
        r.upper.remove(a, b - a);
        edited(i);
    }

    // Splits a run before the character at offset of its child node: the original keeps
    // what comes before, a copy after it takes the rest. Returns the copy.
    static xml_node splitRun(xml_node run, xml_node node, int offset)
    {
        int idx = 0;
        for (xml_node k = run.first_child(); k && k != node; k = k.next_sibling())
            ++idx;
        xml_node copy = run.parent().insert_copy_after(run, run);
        xml_node cnode = copy.first_child();
        for (int k = 0; k < idx; ++k)
            cnode = cnode.next_sibling();
        const QString t = Utf(node.text().get());
        // Original: the node's text up to offset (or no node at all), nothing after it.
        for (xml_node k = node.next_sibling(); k;) {
            xml_node nx = k.next_sibling();
            run.remove_child(k);
            k = nx;
        }
        if (offset > 0) {
            node.text().set(U8(t.left(offset)).constData());
            Preserve(node);
        } else {
            run.remove_child(node);
        }
        // Copy: the rest of the node's text and what follows; formatting kept.
        for (xml_node k = copy.first_child(); k && k != cnode;) {
            xml_node nx = k.next_sibling();
            if (!Is(k, "w:rPr"))
                copy.remove_child(k);
            k = nx;
        }
        if (offset > 0) {
            cnode.text().set(U8(t.mid(offset)).constData());
            Preserve(cnode);
        }
        return copy;
    }
    static void Preserve(xml_node t)
    {
        if (!t.attribute("xml:space"))
            t.append_attribute("xml:space").set_value("preserve");
    }

    // Splits paragraph i's runs so that a run boundary falls at off; returns the node
    // before which text typed at off goes (empty: at the paragraph's end) and its parent.
    std::pair<xml_node, xml_node> boundary(int i, int off)
    {
        const std::vector<Seg> &all = segs(i);
        for (size_t k = 0; k < all.size(); ++k) {
            const Seg &s = all[k];
            const bool inside = s.isText && off > s.start && off < s.start + s.len;
            if (off == s.start && !(k > 0 && all[k - 1].run == s.run))
                return {s.run, s.run.parent()};
            if (off == s.start || inside) {
                xml_node copy = splitRun(s.run, s.node, off - s.start);
                touched(i);
                return {copy, copy.parent()};
            }
        }
        return {xml_node(), paras[size_t(i)].p};
    }

    // Inserts a run with the text (no paragraph breaks) at off of paragraph i.
    void insertText(int i, int off, QStringView text)
    {
        if (text.isEmpty())
            return;
        auto [before, parent] = boundary(i, off);
        // Unless boundary split a run, the pieces follow the insertion.
        const bool inStep = paras[size_t(i)].known;
        const size_t at = inStep ? segAt(i, off) : 0;
        std::vector<Seg> added;
        fillRun(before ? parent.insert_child_before("w:r", before) : parent.append_child("w:r"), text, off, added);
        if (!inStep) {
            touched(i);
            return;
        }
        ParaText &r = texts[size_t(paras[size_t(i)].read)];
        for (size_t k = at; k < r.segs.size(); ++k)
            r.segs[k].start += int(text.size());
        r.segs.insert(r.segs.begin() + qsizetype(at), added.begin(), added.end());
        r.text.insert(off, text);
        r.upper.insert(off, text);
        UpperInPlace(r.upper.data() + off, text.size());
        edited(i);
    }
    // Makes a new run hold typed text (no paragraph breaks) standing at off of its paragraph;
    // its pieces go into added.
    void fillRun(xml_node run, QStringView text, int off, std::vector<Seg> &added)
    {
        if (xml_node rpr = runProps())
            run.append_copy(rpr);
        // Text between tabs and line breaks goes into w:t elements.
        qsizetype from = 0;
        auto flush = [&](qsizetype to) {
            if (to > from) {
                xml_node t = run.append_child("w:t");
                t.append_attribute("xml:space").set_value("preserve");
                t.text().set(Utf8Of(text.mid(from, to - from)));
                added.push_back({t, run, true, off + int(from), int(to - from)});
            }
        };
        for (qsizetype k = 0; k < text.size(); ++k) {
            const QChar c = text[k];
            if (c == QChar(9) || c == QChar(11)) {
                flush(k);
                added.push_back({run.append_child(c == QChar(9) ? "w:tab" : "w:br"), run, false, off + int(k), 1});
                from = k + 1;
            }
        }
        flush(text.size());
    }

    // A piece of a typed line and the size it is typed in (0: the size set before).
    struct Typed
    {
        QStringView text;
        double size;
    };
    // Typing a line and a paragraph break at the start of paragraph i, when nothing but its
    // paragraph settings stands before its first run, makes a paragraph before i that holds
    // the line (with i's settings, section break aside): made here in one step. False, and
    // nothing done, when paragraph i is not like that.
    bool lineBefore(int i, QStringView line)
    {
        const Typed piece{line, 0};
        return lineBefore(i, &piece, &piece + 1);
    }
    // The same for a line of pieces, each typed in its size.
    bool lineBefore(int i, const Typed *from, const Typed *to)
    {
        const Para &para = paras[size_t(i)];
        if (!para.known)
            return false;
        xml_node p = para.p;
        const std::vector<Seg> &all = texts[size_t(para.read)].segs;
        const xml_node stop = all.empty() ? xml_node() : all.front().run;
        if (stop && stop.parent() != p)
            return false;
        for (xml_node c = p.first_child(); c != stop; c = c.next_sibling())
            if (!Is(c, "w:pPr"))
                return false;
        xml_node first = p.parent().insert_child_before("w:p", p);
        if (xml_node ppr = p.child("w:pPr")) {
            xml_node c = first.append_copy(ppr);
            c.remove_child("w:sectPr");
        }
        std::vector<Seg> added;
        QString line;
        for (const Typed *piece = from; piece != to; ++piece) {
            if (piece->size > 0)
                pendingSize = piece->size;
            if (!piece->text.isEmpty()) {
                fillRun(first.append_child("w:r"), piece->text, int(line.size()), added);
                line += piece->text;
            }
        }
        const int story = para.story;
        paras.insert(paras.begin() + i, Para(first, story));
        const Para &head = paras[size_t(i)];
        ParaText &h = readOf(head);
        h.segs = std::move(added);
        h.text = line;
        Upper(h.text, h.upper);
        readTokens(head);
        head.known = true;
        stories[size_t(story)]->dirty = true;
        return true;
    }
    // The w:rPr of a typed run (empty: none): the formatting taken with the font set since,
    // made once and copied into every run typed until either changes.
    pugi::xml_document typedRun;
    int formatTaken = 0, typedRunFormat = -1;
    QString typedRunFont;
    double typedRunSize = 0;
    xml_node runProps()
    {
        if (pendingFont.isEmpty() && pendingSize <= 0)
            return typeProps;
        if (typedRunFormat == formatTaken && typedRunFont == pendingFont && typedRunSize == pendingSize)
            return typedRun.first_child().first_child();
        typedRun.remove_children();
        xml_node run = typedRun.append_child("w:r");
        if (typeProps)
            run.append_copy(typeProps);
        {
            xml_node rpr = FirstProps(run, "w:rPr");
            if (!pendingFont.isEmpty()) {
                xml_node f = Prop(rpr, "w:rFonts", kRunOrder);
                for (const char *a : {"w:asciiTheme", "w:hAnsiTheme", "w:eastAsiaTheme", "w:cstheme", "w:hint"})
                    f.remove_attribute(a);
                const QByteArray name = U8(pendingFont);
                for (const char *a : {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"})
                    xml_node_attr(f, a).set_value(name.constData());
            }
            if (pendingSize > 0) {
                const QByteArray half = QByteArray::number(qRound(pendingSize * 2));
                xml_node_attr(Prop(rpr, "w:sz", kRunOrder), "w:val").set_value(half.constData());
                xml_node_attr(Prop(rpr, "w:szCs", kRunOrder), "w:val").set_value(half.constData());
            }
        }
        typedRunFormat = formatTaken;
        typedRunFont = pendingFont;
        typedRunSize = pendingSize;
        return run.first_child();
    }
    // UTF-8 of typed text, in a buffer kept for the next piece.
    QStringEncoder toUtf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    QByteArray utf8;
    const char *Utf8Of(QStringView text)
    {
        utf8.resize(toUtf8.requiredSpace(text.size()) + 1);
        char *end = toUtf8.appendToBuffer(utf8.data(), text);
        *end = 0;
        return utf8.constData();
    }
    static pugi::xml_attribute xml_node_attr(xml_node n, const char *name)
    {
        pugi::xml_attribute a = n.attribute(name);
        return a ? a : n.append_attribute(name);
    }

    // Splits paragraph i at off: the text before goes into a new paragraph before it
    // (which keeps its paragraph settings, section break aside). Returns the index of the
    // paragraph that now holds the text from off on.
    int split(int i, int off)
    {
        xml_node p = paras[size_t(i)].p;
        auto [before, parent] = boundary(i, off);
        // Unless boundary split a run or the break falls inside a hyperlink and the like,
        // the pieces before off are those that move.
        const bool inStep = paras[size_t(i)].known && (!before || before.parent() == p);
        const size_t at = inStep ? segAt(i, off) : 0;
        xml_node first = p.parent().insert_child_before("w:p", p);
        if (xml_node ppr = p.child("w:pPr")) {
            xml_node c = first.append_copy(ppr);
            c.remove_child("w:sectPr");
        }
        // Everything before the boundary's top-level child moves into the new paragraph.
        xml_node stop = before ? TopChild(p, before) : xml_node();
        // Paragraphs inside p (text boxes) follow it in paras; without any nothing is searched for.
        const bool holdsParagraphs = size_t(i) + 1 < paras.size() && Holds(p, paras[size_t(i) + 1].p);
        bool movedParagraphs = false;
        for (xml_node c = p.first_child(); c && c != stop;) {
            xml_node nx = c.next_sibling();
            if (!Is(c, "w:pPr")) {
                movedParagraphs = movedParagraphs || (holdsParagraphs && c.find_node([](xml_node n) { return Is(n, "w:p"); }));
                first.append_move(c);
            }
            c = nx;
        }
        if (movedParagraphs || !inStep) {
            touched(i);
            if (movedParagraphs) {
                // Text boxes went along: their paragraphs now stand before p.
                rebuild();
                return indexOf(p);
            }
            paras.insert(paras.begin() + i, Para(first, paras[size_t(i)].story));
            ++unknownParas;
            return i + 1;
        }
        paras.insert(paras.begin() + i, Para(first, paras[size_t(i)].story));
        const Para &head = paras[size_t(i)];
        ParaText &h = readOf(head);
        ParaText &r = texts[size_t(paras[size_t(i + 1)].read)];
        h.segs.assign(r.segs.begin(), r.segs.begin() + qsizetype(at));
        // The head keeps the strings, cut at off; the rest (often short or nothing) is copied.
        QString restText = r.text.mid(off), restUpper = r.upper.mid(off);
        h.text = std::move(r.text);
        h.text.truncate(off);
        h.upper = std::move(r.upper);
        h.upper.truncate(off);
        r.text = std::move(restText);
        r.upper = std::move(restUpper);
        readTokens(head);
        head.known = true;
        r.segs.erase(r.segs.begin(), r.segs.begin() + qsizetype(at));
        for (Seg &s : r.segs)
            s.start -= off;
        edited(i + 1);
        return i + 1;
    }

    double sizeOfRun(xml_node run) const
    {
        if (run) {
            if (xml_node sz = run.child("w:rPr").child("w:sz"))
                return sz.attribute("w:val").as_double() / 2;
        }
        return defaultSize;
    }
};

WordDocument::WordDocument() : d(std::make_unique<Impl>()) {}
WordDocument::~WordDocument() = default;

bool WordDocument::open(const QString &file, QString *error)
{
    OoxmlPackage pkg;
    if (!pkg.load(file, error))
        return false;
    if (!openPackage(std::move(pkg), error))
        return false;
    m_fileName = file;
    return true;
}

bool WordDocument::openPackage(OoxmlPackage package, QString *error)
{
    d = std::make_unique<Impl>();
    m_selStart = m_selEnd = Pos();
    m_markPara = 0;
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        d = std::make_unique<Impl>();
        return false;
    };
    const QStringList names = package.partNames();
    for (const QString &n : names)
        if ((n.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) || n.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive)) &&
            OoxmlPackage::HasDoctype(package.part(n)))
            return fail(QStringLiteral("a part declares a document type (refused): ") + n);
    if (!package.contains(QStringLiteral("word/document.xml")))
        return fail(QStringLiteral("not a Word document (no word/document.xml)"));
    QStringList storyParts{QStringLiteral("word/document.xml")};
    static const QRegularExpression hf(QStringLiteral("^word/(header|footer)[0-9]*\\.xml$"));
    QStringList extra;
    for (const QString &n : names)
        if (hf.match(n).hasMatch())
            extra << n;
    std::sort(extra.begin(), extra.end());
    storyParts += extra;
    qmp::XmlBudget budget;
    QString why;
    for (const QString &n : storyParts) {
        auto s = std::make_unique<Impl::Story>();
        s->part = n;
        if (!budget.parse(s->doc, package.part(n), n, pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single, &why))
            return fail(why);
        d->stories.push_back(std::move(s));
    }
    // The size of text without one of its own: the document default.
    const QByteArray styles = package.part(QStringLiteral("word/styles.xml"));
    if (!styles.isEmpty()) {
        pugi::xml_document sd;
        if (budget.parse(sd, styles, QStringLiteral("word/styles.xml"), pugi::parse_default, nullptr)) {
            if (xml_node sz = sd.child("w:styles").child("w:docDefaults").child("w:rPrDefault").child("w:rPr").child("w:sz"))
                d->defaultSize = sz.attribute("w:val").as_double() / 2;
        }
    }
    d->pkg = std::move(package);
    d->rebuild();
    return true;
}

const OoxmlPackage &WordDocument::package()
{
    struct Writer : pugi::xml_writer
    {
        QByteArray out;
        void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
    };
    for (auto &s : d->stories) {
        if (!s->dirty)
            continue;
        Writer w;
        s->doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
        d->pkg.setPart(s->part, w.out);
        s->dirty = false;
    }
    return d->pkg;
}

bool WordDocument::saveAs(const QString &file, QString *error)
{
    if (!package().save(file, error))
        return false;
    m_fileName = file;
    return true;
}

bool WordDocument::save(QString *error) { return saveAs(m_fileName, error); }

void WordDocument::homeKey()
{
    m_selStart = m_selEnd = Pos();
    m_markPara = 0;
    // The formatting at the top is read when something is typed there.
    d->formatAtCursor = true;
    d->pendingFont.clear();
    d->pendingSize = 0;
}

bool WordDocument::find(const QString &text, bool wrap)
{
    const int n = int(d->paras.size());
    if (text.isEmpty() || n == 0)
        return false;
    bool bracketed = false;
    const QString needle = Impl::Needle(text, &bracketed);
    if (bracketed && !d->holdsToken(needle))
        return false;
    // Every paragraph's tokens are known now (holdsToken read them).
    const quint64 bit = bracketed ? Impl::TokenBit(needle) : 0;
    auto hit = [&](int i, int from, int limit) {
        if (bracketed && !(d->paras[size_t(i)].tokenBits & bit))
            return false;
        const Impl::ParaText &para = d->known(i);
        if (bracketed && !para.tokens.contains(needle))
            return false;
        const qsizetype at = para.upper.indexOf(needle, from);
        if (at < 0 || (limit >= 0 && at + text.size() > limit))
            return false;
        m_selStart = {i, int(at)};
        m_selEnd = {i, int(at + text.size())};
        m_markPara = i;
        d->takeFormat(i, int(at));
        d->formatAtCursor = false;
        return true;
    };
    // The next paragraph from i on that may hold the text (for a tag: whose bits have its bit).
    auto next = [&](int i, int end) {
        if (bracketed)
            while (i < end && !(d->paras[size_t(i)].tokenBits & bit))
                ++i;
        return i;
    };
    const Pos from = m_selEnd;
    for (int i = next(from.para, n); i < n; i = next(i + 1, n))
        if (hit(i, i == from.para ? from.off : 0, -1))
            return true;
    if (!wrap)
        return false;
    const int end = std::min(from.para + 1, n);
    for (int i = next(0, end); i < end; i = next(i + 1, end))
        if (hit(i, 0, i == from.para ? from.off + int(text.size()) - 1 : -1))
            return true;
    return false;
}

bool WordDocument::contains(const QString &text) const
{
    if (text.isEmpty())
        return false;
    bool bracketed = false;
    const QString needle = Impl::Needle(text, &bracketed);
    if (bracketed)
        return d->holdsToken(needle);
    for (int i = 0; i < paragraphCount(); ++i)
        if (d->known(i).upper.contains(needle))
            return true;
    return false;
}

int WordDocument::replaceAll(const QString &findText, const QString &replacement)
{
    int count = 0;
    homeKey();
    while (find(findText, false)) {
        typeText(replacement);
        ++count;
    }
    homeKey();
    return count;
}

void WordDocument::typeText(const QString &raw)
{
    if (d->paras.empty())
        return;
    const QString text = XmlSafe(raw);
    takeFormatIfPending();
    // Delete the selection (it lies in one paragraph, or runs over whole paragraphs typed over).
    if (m_selStart.para == m_selEnd.para) {
        d->deleteRange(m_selStart.para, m_selStart.off, m_selEnd.off);
    }
    m_selEnd = m_selStart;
    qsizetype from = 0;
    while (true) {
        qsizetype brk = from;
        while (brk < text.size() && text[brk] != QChar(13) && text[brk] != QChar(10))
            ++brk;
        const QStringView piece = QStringView(text).mid(from, brk - from);
        if (brk < text.size() && m_selStart.off == 0 && d->lineBefore(m_selStart.para, piece)) {
            // The line stands in a paragraph of its own before the cursor's.
            m_selEnd = m_selStart = {m_selStart.para + 1, 0};
        } else {
            d->insertText(m_selStart.para, m_selStart.off, piece);
            m_selStart.off += int(piece.size());
            if (brk >= text.size())
                break;
            typeParagraph();
        }
        from = brk + 1;
        if (text[brk] == QChar(13) && from < text.size() && text[from] == QChar(10))
            ++from;
    }
    m_selEnd = m_selStart;
}

void WordDocument::typeLines(const std::vector<std::vector<Piece>> &lines)
{
    if (d->paras.empty() || lines.empty())
        return;
    // What typing does first: the selection goes, the formatting at the cursor is taken.
    typeText(QString());
    bool broken = false;   // the break before the line is typed already
    for (size_t k = 0; k < lines.size(); ++k) {
        if (k > 0 && !broken)
            typeParagraph();
        broken = false;
        // A line followed by a break, typed at a paragraph's start: made as a paragraph of its own.
        std::vector<QString> safe;
        std::vector<Impl::Typed> pieces;
        safe.reserve(lines[k].size());
        bool fast = k + 1 < lines.size() && m_selStart.off == 0;
        for (const Piece &p : lines[k]) {
            if (!fast)
                break;
            safe.push_back(XmlSafe(p.text));
            fast = !safe.back().contains(QChar(13)) && !safe.back().contains(QChar(10));
            pieces.push_back({safe.back(), p.size});
        }
        if (fast && d->lineBefore(m_selStart.para, pieces.data(), pieces.data() + pieces.size())) {
            m_selEnd = m_selStart = {m_selStart.para + 1, 0};
            broken = true;
            continue;
        }
        for (const Piece &p : lines[k]) {
            if (p.size > 0)
                setFontSize(p.size);
            typeText(p.text);
        }
    }
}

void WordDocument::takeFormatIfPending()
{
    if (!d->formatAtCursor || d->paras.empty())
        return;
    const QString font = d->pendingFont;
    const double size = d->pendingSize;
    d->takeFormat(m_selStart.para, m_selStart.off);
    d->pendingFont = font;
    d->pendingSize = size;
    d->formatAtCursor = false;
}

void WordDocument::typeParagraph()
{
    if (d->paras.empty())
        return;
    if (m_selStart.para == m_selEnd.para && m_selEnd.off > m_selStart.off)
        d->deleteRange(m_selStart.para, m_selStart.off, m_selEnd.off);
    const int i = d->split(m_selStart.para, m_selStart.off);
    m_selStart = m_selEnd = {i, 0};
}

void WordDocument::typeBackspace()
{
    if (d->paras.empty())
        return;
    if (m_selStart.para == m_selEnd.para && m_selEnd.off > m_selStart.off) {
        d->deleteRange(m_selStart.para, m_selStart.off, m_selEnd.off);
    } else if (m_selStart.off > 0) {
        d->deleteRange(m_selStart.para, m_selStart.off - 1, m_selStart.off);
        --m_selStart.off;
    } else if (m_selStart.para > 0) {
        // Join with the previous paragraph when both stand in the same container.
        const int i = m_selStart.para;
        xml_node p = d->paras[size_t(i)].p, prev = d->paras[size_t(i - 1)].p;
        if (prev.parent() == p.parent() && prev.next_sibling("w:p") == p) {
            const int prevLen = int(d->text(i - 1).size());
            for (xml_node c = p.first_child(); c;) {
                xml_node nx = c.next_sibling();
                if (!Is(c, "w:pPr"))
                    prev.append_move(c);
                c = nx;
            }
            d->touched(i);
            d->touched(i - 1);
            p.parent().remove_child(p);
            d->rebuild();
            m_selStart = {d->indexOf(prev), prevLen};
        }
    }
    m_selEnd = m_selStart;
}

void WordDocument::setFontName(const QString &name) { d->pendingFont = name; }
void WordDocument::setFontSize(double points) { d->pendingSize = points; }

double WordDocument::fontSize() const
{
    const_cast<WordDocument *>(this)->takeFormatIfPending();
    if (d->pendingSize > 0)
        return d->pendingSize;
    if (d->typeProps)
        if (xml_node sz = d->typeProps.child("w:sz"))
            return sz.attribute("w:val").as_double() / 2;
    return d->defaultSize;
}

void WordDocument::setAlignment(Align align)
{
    static const char *const names[] = {"left", "center", "right", "both"};
    for (int i = m_selStart.para; i <= m_selEnd.para && i < paragraphCount(); ++i) {
        xml_node ppr = FirstProps(d->paras[size_t(i)].p, "w:pPr");
        Impl::xml_node_attr(Prop(ppr, "w:jc", kParaOrder), "w:val").set_value(names[int(align)]);
        d->restyled(i);
    }
}

void WordDocument::setLineSpacingExact(double points)
{
    const QByteArray twips = QByteArray::number(qRound(points * 20));
    for (int i = m_selStart.para; i <= m_selEnd.para && i < paragraphCount(); ++i) {
        xml_node sp = Prop(FirstProps(d->paras[size_t(i)].p, "w:pPr"), "w:spacing", kParaOrder);
        Impl::xml_node_attr(sp, "w:line").set_value(twips.constData());
        Impl::xml_node_attr(sp, "w:lineRule").set_value("exact");
        d->restyled(i);
    }
}

void WordDocument::setSnapToGrid(bool on)
{
    for (int i = m_selStart.para; i <= m_selEnd.para && i < paragraphCount(); ++i) {
        xml_node s = Prop(FirstProps(d->paras[size_t(i)].p, "w:pPr"), "w:snapToGrid", kParaOrder);
        Impl::xml_node_attr(s, "w:val").set_value(on ? "1" : "0");
        d->restyled(i);
    }
}

void WordDocument::removeNumbering()
{
    for (int i = std::min(m_markPara, m_selStart.para); i <= m_selEnd.para && i < paragraphCount(); ++i) {
        xml_node ppr = d->paras[size_t(i)].p.child("w:pPr");
        if (!ppr)
            continue;
        const bool had = ppr.remove_child("w:numPr");
        // Numbering that comes with the paragraph's style is switched off by number 0.
        if (had || ppr.child("w:pStyle")) {
            xml_node num = Prop(ppr, "w:numPr", kParaOrder);
            num.append_child("w:numId").append_attribute("w:val").set_value("0");
        }
        d->restyled(i);
    }
}

QString WordDocument::selectedText() const
{
    if (d->paras.empty() || m_selStart.para != m_selEnd.para)
        return QString();
    return d->text(m_selStart.para).mid(m_selStart.off, m_selEnd.off - m_selStart.off);
}

int WordDocument::paragraphCount() const { return int(d->paras.size()); }
QString WordDocument::paragraphText(int para) const
{
    return para >= 0 && para < paragraphCount() ? d->text(para) : QString();
}

QStringList WordDocument::paragraphTexts() const
{
    QStringList out;
    for (int i = 0; i < paragraphCount(); ++i)
        out << d->text(i);
    return out;
}

std::vector<WordDocument::RunInfo> WordDocument::runs(int para) const
{
    std::vector<RunInfo> out;
    if (para < 0 || para >= paragraphCount())
        return out;
    xml_node lastRun;
    for (const Seg &s : d->segs(para)) {
        if (s.run != lastRun) {
            RunInfo r;
            xml_node f = s.run.child("w:rPr").child("w:rFonts");
            r.font = Utf(f.attribute("w:eastAsia").value());
            if (r.font.isEmpty())
                r.font = Utf(f.attribute("w:ascii").value());
            if (xml_node sz = s.run.child("w:rPr").child("w:sz"))
                r.size = sz.attribute("w:val").as_double() / 2;
            out.push_back(r);
            lastRun = s.run;
        }
        out.back().text += s.isText ? Utf(s.node.text().get()) : QString(Is(s.node, "w:tab") ? QChar(9) : QChar(11));
    }
    return out;
}

QString WordDocument::paragraphAlignment(int para) const
{
    if (para < 0 || para >= paragraphCount())
        return QString();
    return Utf(d->paras[size_t(para)].p.child("w:pPr").child("w:jc").attribute("w:val").value());
}

bool WordDocument::paragraphNumbered(int para) const
{
    if (para < 0 || para >= paragraphCount())
        return false;
    xml_node num = d->paras[size_t(para)].p.child("w:pPr").child("w:numPr");
    return num && num.child("w:numId").attribute("w:val").as_int() != 0;
}

double WordDocument::paragraphLineSpacing(int para) const
{
    if (para < 0 || para >= paragraphCount())
        return 0;
    return d->paras[size_t(para)].p.child("w:pPr").child("w:spacing").attribute("w:line").as_double() / 20;
}
