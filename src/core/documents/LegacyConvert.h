#pragma once
// Legacy Office files (.doc) go through LibreOffice without a window: a .doc template is
// converted once to .docx (kept beside the template and made again when the template is
// newer), a filled document goes back to .doc, and any document can become a PDF. Each
// run uses a profile folder of its own so that the desk and a user's LibreOffice do not
// meet.
#include <QString>
#include <QStringList>
#include <functional>

namespace qmp {

// The LibreOffice program, or empty when it is not installed.
QString OfficeProgram();
// The Debian package that brings it.
inline const char *kOfficePackage = "libreoffice-writer";   // the desktop suite: it also opens the documents

// Converts file into format ("docx", "doc", "xlsx", "xls", "pptx", "ppt", "pdf") in outDir; returns the file written, or
// empty with the reason in error.
QString OfficeConvert(const QString &file, const QString &format, const QString &outDir, QString *error = nullptr);
// Converts many files into format in outDir in one run of LibreOffice (its start costs more
// than most conversions). LibreOffice runs in a process group of its own, killed whole when it
// has not finished within timeoutMs. Returns the file written for each file, in order, empty
// for one not converted; when any is missing, the reason goes to error.
QStringList OfficeConvertAll(const QStringList &files, const QString &format, const QString &outDir, int timeoutMs,
                             QString *error = nullptr);

// LibreOffice runs in a process group of its own; when a conversion takes longer than
// kOfficeTimeoutMs, or the one waiting cancels it, the whole group is stopped (its launcher
// and the office it started alike). The wait asks the hook set here every tenth of a second
// whether to go on, with the milliseconds waited so far, and once with -1 when the
// conversion has ended: the desk's windows show a progress box with "取消" there. Without a
// hook the wait runs to the time-out.
inline constexpr int kOfficeTimeoutMs = 120000;
using OfficeWaitHook = std::function<bool(qint64 waitedMs)>;
void SetOfficeWaitHook(OfficeWaitHook hook);

// The user's own folder for converted templates ($XDG_CACHE_HOME/qmp460, mode 0700), made
// when missing; empty when it cannot be made or is not the user's alone.
QString OfficeCacheDir();

// The .docx to fill for a template: the template itself when it is one, else its cached
// conversion (made when missing or older than the template). Empty with the reason in error.
// A template in a folder the user cannot write to is converted into the user's own cache
// folder (mode 0700); a cached file is used only when it belongs to the user and is newer
// than the template.
QString WordTemplateFile(const QString &templateFile, QString *error = nullptr);
// The same for any format: a .xls template as "xlsx", a .ppt as "pptx".
QString TemplateFileAs(const QString &templateFile, const QString &format, QString *error = nullptr);

} // namespace qmp
