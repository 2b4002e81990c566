#pragma once
// Profile files: one value by file, section and key, in the manner of the
// classic INI profile functions (section and key compared without regard to
// letter case, values trimmed, surrounding quotes removed).
#include <QString>

// Value of [section] key in file; empty when the file, section or key is missing.
// Values longer than 127 characters are cut to 127.
QString ReadINI(const QString &file, const QString &section, const QString &key);
// Writes one value (creating file and section when missing); false when the file cannot be written.
bool WriteINI(const QString &file, const QString &section, const QString &key, const QString &value);

namespace qmp {
// Full value without the 127-character cut (the per-user settings store uses it).
QString ReadProfileString(const QString &file, const QString &section, const QString &key, bool *found = nullptr);
// WriteINI that keeps a different previous line of the key as a comment ("; KEY=old") above the new one.
bool WriteINIKeepOld(const QString &file, const QString &section, const QString &key, const QString &value);
// Decodes a text file written as UTF-8 (with or without BOM) or, failing that, Big5.
QString DecodeText(const QByteArray &bytes);
}
