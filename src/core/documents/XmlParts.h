#pragma once
// Parsing the XML parts of a document package within bounds. Templates are user files: a
// part may be built to exhaust the desk (elements nested a hundred thousand deep, tens of
// megabytes of tiny elements that swell to gigabytes once parsed). Every part a document
// reads is parsed through one XmlBudget, which refuses a part that is too large, a
// document whose parsed parts would take too much memory, and nesting deeper than any
// document has. The walks over parsed parts are loops, never recursion.
#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

namespace qmp {

struct XmlBounds
{
    qint64 maxPartBytes = 16LL << 20;     // XML text of one part
    qint64 maxDocumentCost = 512LL << 20; // estimated memory of all parts one document parses
    int maxDepth = 256;                   // element nesting
};

class XmlBudget
{
public:
    explicit XmlBudget(const XmlBounds &bounds = XmlBounds()) : m_bounds(bounds) {}
    // Parses bytes (the part called name) into doc; false with the reason in error (doc is
    // then empty): a DOCTYPE, a part or a document beyond the bounds, XML that does not
    // parse, nesting deeper than the bound.
    bool parse(pugi::xml_document &doc, const QByteArray &bytes, const QString &name, unsigned options, QString *error);
    // The estimated memory a part takes once parsed: its text, a node per "<", an attribute per "=".
    static qint64 Cost(const QByteArray &bytes);
    // The deepest element nesting below node (1: node's children only).
    static int Depth(pugi::xml_node node, int stopAbove);

private:
    XmlBounds m_bounds;
    qint64 m_spent = 0;
};

// Visits the nodes below root in document order; visit(node) returns whether to go into
// the node's children.
template <class Visit>
void WalkXml(pugi::xml_node root, Visit visit)
{
    pugi::xml_node n = root.first_child();
    while (n) {
        if (visit(n) && n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != root && !n.next_sibling())
            n = n.parent();
        if (n == root)
            break;
        n = n.next_sibling();
    }
}

} // namespace qmp
