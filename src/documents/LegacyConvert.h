#pragma once
// Legacy Office files (.doc) go through LibreOffice without a window: a .doc template is
// converted once to .docx (kept beside the template and made again when the template is
// newer), a filled document goes back to .doc, and any document can become a PDF. Each
// run uses a profile folder of its own so that the desk and a user's LibreOffice do not
// meet.
#include <QString>

namespace qmp {

// The LibreOffice program, or empty when it is not installed.
QString OfficeProgram();
// The Debian package that brings it.
inline const char *kOfficePackage = "libreoffice-writer";   // the desktop suite: it also opens the documents

// Converts file into format ("docx", "doc", "xlsx", "xls", "pptx", "ppt", "pdf") in outDir; returns the file written, or
// empty with the reason in error.
QString OfficeConvert(const QString &file, const QString &format, const QString &outDir, QString *error = nullptr);

// The .docx to fill for a template: the template itself when it is one, else its cached
// conversion (made when missing or older than the template). Empty with the reason in error.
QString WordTemplateFile(const QString &templateFile, QString *error = nullptr);
// The same for any format: a .xls template as "xlsx", a .ppt as "pptx".
QString TemplateFileAs(const QString &templateFile, const QString &format, QString *error = nullptr);

} // namespace qmp
