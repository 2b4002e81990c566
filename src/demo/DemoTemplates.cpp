/*
 * Turns flat-OPC XML templates stored under the :/demo/templates resource into zipped Office
 * files. WriteDemoTemplates lists the *.xml resources, packs each with PackFlatOpc, and writes the
 * result into the folder, taking the extension from the name. PackFlatOpc parses pkg:package and
 * turns each pkg:part into either a standalone XML document or base64-decoded bytes. It builds
 * [Content_Types].xml from the parts' content types and lets OoxmlPackage zip the result.
 */
#include "demo/DemoTemplates.h"
#include "core/documents/OoxmlPackage.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <pugixml.hpp>

QByteArray qmp::PackFlatOpc(const QByteArray &flatXml, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    // A DOCTYPE is refused before parsing. parse_ws_pcdata_single keeps whitespace-only text that
    // is an element's only child.
    if (OoxmlPackage::HasDoctype(flatXml))
        return fail(QStringLiteral("a document type declaration is not allowed"));
    pugi::xml_document flat;
    const pugi::xml_parse_result r = flat.load_buffer(flatXml.constData(), size_t(flatXml.size()),
                                                      pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!r)
        return fail(QString::fromUtf8(r.description()));
    const pugi::xml_node root = flat.child("pkg:package");
    if (!root)
        return fail(QStringLiteral("no pkg:package"));
    OoxmlPackage pkg;
    // Defaults cover .rels and .xml. Each non-.rels part adds an Override carrying its
    // pkg:contentType.
    QByteArray types = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    for (pugi::xml_node part = root.child("pkg:part"); part; part = part.next_sibling("pkg:part")) {
        QString name = QString::fromUtf8(part.attribute("pkg:name").value());
        const QByteArray type = part.attribute("pkg:contentType").value();
        // Part names must be absolute and free of "..", so "/word/../x" is rejected.
        if (!name.startsWith(QLatin1Char('/')) || name.contains(QLatin1String("..")))
            return fail(QStringLiteral("bad part name: ") + name);
        QByteArray data;
        // The first element child of pkg:xmlData becomes the part. A part with neither xmlData nor
        // binaryData is stored empty.
        if (pugi::xml_node xml = part.child("pkg:xmlData").find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; })) {
            pugi::xml_document one;
            pugi::xml_node decl = one.append_child(pugi::node_declaration);
            decl.append_attribute("version") = "1.0";
            decl.append_attribute("encoding") = "UTF-8";
            decl.append_attribute("standalone") = "yes";
            pugi::xml_node copy = one.append_copy(xml);
            // Namespaces declared on the package hold for the part too.
            const bool prefixed = std::strchr(copy.name(), ':') != nullptr;
            // Package namespace declarations are copied onto the part root unless the root already
            // declares them. xmlns:pkg is never copied, and the default xmlns is copied only when
            // the root element has no prefix.
            for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
                const bool isDefault = std::strcmp(a.name(), "xmlns") == 0;
                const bool isPrefix = std::strncmp(a.name(), "xmlns:", 6) == 0 && std::strcmp(a.name(), "xmlns:pkg") != 0;
                if ((isPrefix || (isDefault && !prefixed)) && !copy.attribute(a.name()))
                    copy.append_attribute(a.name()) = a.value();
            }
            struct Writer : pugi::xml_writer
            {
                QByteArray out;
                void write(const void *d, size_t n) override { out.append(static_cast<const char *>(d), qsizetype(n)); }
            } w;
            one.save(w, "", pugi::format_raw, pugi::encoding_utf8);
            data = w.out;
        } else if (pugi::xml_node bin = part.child("pkg:binaryData")) {
            // Base64 text may be wrapped across lines; simplified turns line breaks into single
            // spaces, which are then removed.
            data = QByteArray::fromBase64(QByteArray(bin.text().get()).simplified().replace(' ', ""));
        }
        // Inside the zip the leading slash is dropped; the Override adds it back.
        name.remove(0, 1);
        if (!name.endsWith(QLatin1String(".rels")))
            types += "<Override PartName=\"/" + name.toUtf8() + "\" ContentType=\"" + type + "\"/>";
        pkg.setPart(name, data);
    }
    types += "</Types>";
    // The content-types part is set before any other part.
    OoxmlPackage out;
    out.setPart(QStringLiteral("[Content_Types].xml"), types);
    for (const QString &n : pkg.partNames())
        out.setPart(n, pkg.part(n));
    return out.saveToData(error);
}

bool qmp::WriteDemoTemplates(const QString &folder, QString *error)
{
    const QDir src(QStringLiteral(":/demo/templates"));
    const QStringList files = src.entryList({QStringLiteral("*.xml")}, QDir::Files);
    if (files.isEmpty()) {
        if (error)
            *error = QStringLiteral("no demo templates in the program");
        return false;
    }
    for (const QString &f : files) {
        QFile in(src.filePath(f));
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QByteArray docx = PackFlatOpc(in.readAll(), error);
        if (docx.isEmpty()) {
            // The template's file name is prefixed to the reason PackFlatOpc reported.
            if (error)
                *error = f + QStringLiteral(": ") + *error;
            return false;
        }
        // "NAME.xml" is a Word document; "NAME.xlsx.xml" and "NAME.pptx.xml" name their own kind.
        QString name = QFileInfo(f).completeBaseName();
        // "report.xlsx.xml" keeps "report.xlsx", while "letter.xml" becomes "letter.docx". The
        // suffix check ignores case.
        const QString kind = QFileInfo(name).suffix().toLower();
        if (kind != u"xlsx" && kind != u"pptx" && kind != u"docx")
            name += QStringLiteral(".docx");
        QFile out(QDir(folder).filePath(name));
        // Existing files are overwritten, and a short write counts as failure.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(docx) != docx.size()) {
            if (error)
                *error = QStringLiteral("cannot write ") + out.fileName();
            return false;
        }
    }
    return true;
}
