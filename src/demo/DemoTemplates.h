#pragma once
// The demo site's Word, workbook and presentation templates. Their sources are Flat OPC files (demo/templates/*.xml:
// one readable XML file holding every part of a package, a form Word itself saves and
// opens); they are packed into .docx files when a demo site is made.
#include <QByteArray>
#include <QString>

namespace qmp {

// A .docx package from a Flat OPC document; empty with the reason in error.
QByteArray PackFlatOpc(const QByteArray &flatXml, QString *error = nullptr);
// Packs every demo template into folder (NAME.xml -> NAME.docx, NAME.xlsx.xml -> NAME.xlsx,
// NAME.pptx.xml -> NAME.pptx); false with the reason in error.
bool WriteDemoTemplates(const QString &folder, QString *error = nullptr);

} // namespace qmp
