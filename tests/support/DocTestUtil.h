/*
 * Builds small in-memory Word packages for the document tests and sets up a scripted soffice on
 * the PATH. MakeDocx writes the content-types list, the package and document relationships and the
 * main document part. It adds a header and a footer part only when given one, and wraps each part
 * in the namespace declarations of kW. P builds paragraph XML to pass in as the body.
 * InstallFakeOffice writes the kFakeOffice shell script into a folder, makes it executable and
 * puts that folder first on the PATH.
 */
#pragma once
// Small Word packages for the document tests: a body (and optional header and footer)
// wrapped into the parts a .docx needs.
#include "core/documents/OoxmlPackage.h"
#include <QFile>
#include <QDir>
#include <QString>

namespace doctest {

// Namespace declarations pasted into the root element of the document, header and footer parts, so
// body, header and footer snippets can use the w:, r:, mc:, wps: and v: prefixes without declaring
// them.
inline const char *kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                        "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
                        "xmlns:v=\"urn:schemas-microsoft-com:vml\"";

inline OoxmlPackage MakeDocx(const QString &body, const QString &header = QString(), const QString &footer = QString())
{
    OoxmlPackage p;
    // Left unclosed so the optional header and footer blocks can append their Override and
    // Relationship entries; both lists are closed only after those blocks.
    QByteArray types = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                       "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
    QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QString refs;
    // An empty header or footer means none: then no part, no content-type override, no
    // relationship and no reference in sectPr is written for it.
    if (!header.isEmpty()) {
        types += "<Override PartName=\"/word/header1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>";
        rels += "<Relationship Id=\"rH\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>";
        // The ids rH and rF tie each reference in the section properties to its entry in
        // document.xml.rels; renaming one side alone breaks the link.
        refs += QStringLiteral("<w:headerReference w:type=\"default\" r:id=\"rH\"/>");
        p.setPart(QStringLiteral("word/header1.xml"), (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:hdr ") + QString::fromLatin1(kW) +
                                                       QStringLiteral(">") + header + QStringLiteral("</w:hdr>")).toUtf8());
    }
    if (!footer.isEmpty()) {
        types += "<Override PartName=\"/word/footer1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>";
        rels += "<Relationship Id=\"rF\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" Target=\"footer1.xml\"/>";
        refs += QStringLiteral("<w:footerReference w:type=\"default\" r:id=\"rF\"/>");
        p.setPart(QStringLiteral("word/footer1.xml"), (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:ftr ") + QString::fromLatin1(kW) +
                                                       QStringLiteral(">") + footer + QStringLiteral("</w:ftr>")).toUtf8());
    }
    types += "</Types>";
    rels += "</Relationships>";
    p.setPart(QStringLiteral("[Content_Types].xml"), types);
    // The package-level relationships point only at word/document.xml; the header and footer are
    // reached through the document's own relationships part.
    p.setPart(QStringLiteral("_rels/.rels"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
              "</Relationships>");
    p.setPart(QStringLiteral("word/_rels/document.xml.rels"), rels);
    // The section properties follow the body content as the last child of w:body, with the header
    // and footer references ahead of the page size, as the schema orders them.
    p.setPart(QStringLiteral("word/document.xml"),
              (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document ") + QString::fromLatin1(kW) +
               QStringLiteral("><w:body>") + body + QStringLiteral("<w:sectPr>") + refs +
               QStringLiteral("<w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>"))
                  .toUtf8());
    return p;
}

// A paragraph of one plain run.
inline QString P(const QString &text, const QString &pPr = QString())
{
    // pPr, when given, is raw property XML placed inside w:pPr; text goes in unescaped, so a
    // caller must escape < or & itself. xml:space="preserve" keeps leading and trailing blanks of
    // text.
    return QStringLiteral("<w:p>") + (pPr.isEmpty() ? QString() : QStringLiteral("<w:pPr>") + pPr + QStringLiteral("</w:pPr>")) +
           QStringLiteral("<w:r><w:t xml:space=\"preserve\">") + text + QStringLiteral("</w:t></w:r></w:p>");
}

// A stand-in "soffice" on the PATH: it starts a child of its own (as the real launcher
// starts soffice.bin), writes the child's pid where the test reads it, and either converts
// (writes "converted" as the output) or hangs while its child lives.
inline const char *kFakeOffice = R"(#!/bin/sh
fmt=; out=; file=
while [ $# -gt 0 ]; do
  case "$1" in
    --convert-to) fmt=$2; shift ;;
    --outdir) out=$2; shift ;;
    -*) ;;
    *) file=$1 ;;
  esac
  shift
done
sleep 300 &
echo $! > "$QMP_FAKE_OFFICE_PID"
if [ "$QMP_FAKE_OFFICE_HANG" = 1 ]; then wait; fi
kill $!
base=$(basename "$file"); base=${base%.*}
echo converted > "$out/$base.$fmt"
)";

// Puts the stand-in "soffice" into binDir, first on the PATH; the child's pid goes to pidFile.
inline bool InstallFakeOffice(const QString &binDir, const QString &pidFile)
{
    QFile fake(binDir + QStringLiteral("/soffice"));
    // Any failure to make the folder, open the file or write it returns false before PATH or any
    // other variable is changed.
    if (!QDir().mkpath(binDir) || !fake.open(QIODevice::WriteOnly) || fake.write(kFakeOffice) < 0)
        return false;
    fake.close();
    // Owner-only read, write and execute; without the execute bit the shell could not run it from
    // the PATH.
    if (!fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    // Prepended with a colon so this soffice is found before any other. The change lasts for the
    // rest of the process and is not undone here. The script reads QMP_FAKE_OFFICE_PID to know
    // where to write its child's pid.
    qputenv("PATH", QFile::encodeName(binDir + QLatin1Char(':')) + qgetenv("PATH"));
    qputenv("QMP_FAKE_OFFICE_PID", QFile::encodeName(pidFile));
    return true;
}

} // namespace doctest
