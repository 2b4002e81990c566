/*
 * Parses XML parts within bounds: parse refuses a DOCTYPE or an oversized part, charges each
 * part's estimated cost to a running total shared by every call on the same budget, then loads the
 * text and rejects nesting past the bound, using the static Cost and the loop-based Depth.
 */
#include "core/documents/XmlParts.h"
#include "core/documents/OoxmlPackage.h"
#include <algorithm>

using namespace qmp;

qint64 XmlBudget::Cost(const QByteArray &bytes)
{
    // A pugixml node takes 64 bytes and an attribute 48 (64-bit build); each element
    // needs a "<" and each attribute an "=", so these counts bound what the tree takes.
    const qint64 opens = std::count(bytes.cbegin(), bytes.cend(), '<');
    const qint64 equals = std::count(bytes.cbegin(), bytes.cend(), '=');
    // Example: "<a b='1'/>" is 10 bytes with one "<" and one "=", so 10 + 64 + 48 = 122.
    return bytes.size() + 64 * opens + 48 * equals;
}

int XmlBudget::Depth(pugi::xml_node node, int stopAbove)
{
    int depth = 0, deepest = 0;
    pugi::xml_node n = node.first_child();
    if (n)
        depth = deepest = 1;
    // Stops once deepest passes stopAbove, so a deeply nested part is not walked to its bottom;
    // the result is then stopAbove + 1.
    while (n && deepest <= stopAbove) {
        if (n.first_child()) {
            n = n.first_child();
            deepest = std::max(deepest, ++depth);
            continue;
        }
        // Climbs until an ancestor has a next sibling, lowering depth at each step.
        while (n != node && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n == node)
            break;
        n = n.next_sibling();
    }
    return deepest;
}

bool XmlBudget::parse(pugi::xml_document &doc, const QByteArray &bytes, const QString &name, unsigned options, QString *error)
{
    doc.reset();
    auto fail = [&](const QString &why) {
        doc.reset();
        if (error)
            *error = why;
        return false;
    };
    if (OoxmlPackage::HasDoctype(bytes))
        return fail(QStringLiteral("a part declares a document type (refused): ") + name);
    if (bytes.size() > m_bounds.maxPartBytes)
        return fail(name + QStringLiteral(": part larger than %1 MB").arg(m_bounds.maxPartBytes >> 20));
    const qint64 cost = Cost(bytes);
    if (m_spent + cost > m_bounds.maxDocumentCost)
        return fail(name + QStringLiteral(": the document's parts need more than %1 MB").arg(m_bounds.maxDocumentCost >> 20));
    // Charged before loading, so a part that then fails to parse still counts against later parts.
    m_spent += cost;
    const pugi::xml_parse_result r = doc.load_buffer(bytes.constData(), size_t(bytes.size()), options);
    if (!r)
        return fail(name + QStringLiteral(": ") + QString::fromUtf8(r.description()));
    if (Depth(doc, m_bounds.maxDepth) > m_bounds.maxDepth)
        return fail(name + QStringLiteral(": elements nested deeper than %1").arg(m_bounds.maxDepth));
    return true;
}
