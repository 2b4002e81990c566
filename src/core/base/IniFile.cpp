/*
 * Reads and writes single values in INI-style profile files. Both paths start from readLines,
 * which decodes the whole file and splits it into lines whatever their line ending; isSection and
 * keyOf then classify each line. Reading returns the first matching key inside a section of the
 * given name. Writing edits the line list in memory by replacing, commenting out or inserting a
 * line, then writes the whole file back as UTF-8 with CR LF endings.
 */
#include "core/base/IniFile.h"
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

// Strict UTF-8 comes first: any invalid sequence sets hasError, and only then is Big5 tried, if
// this Qt build offers that codec. When Big5 fails as well, the UTF-8 result is kept.
QString qmp::DecodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder big5("Big5");
    if (big5.isValid()) {
        QString alt = big5.decode(bytes);
        if (!big5.hasError())
            return alt;
    }
    return text; // invalid bytes become replacement characters
}

namespace {
// A file that cannot be opened gives an empty list with *ok false, so callers treat it like an
// empty file. A text ending in a line break yields a final empty entry.
QStringList readLines(const QString &file, bool *ok = nullptr)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok) *ok = false;
        return {};
    }
    if (ok) *ok = true;
    QString text = qmp::DecodeText(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

// Text after the closing bracket is ignored, so "[ Main ] ; note" gives the name "Main". A line
// without "]" is not a section.
bool isSection(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const int end = t.indexOf(QLatin1Char(']'));
    if (end < 0)
        return false;
    *name = t.mid(1, end - 1).trimmed();
    return true;
}

// Key of a "key=value" line, or empty.
QString keyOf(const QString &line, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return {};
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return {};
    if (value) {
        QString v = t.mid(eq + 1).trimmed();
        // Quotes come off only when the same mark opens and closes the value: "\"abc\"" gives abc,
        // while "'abc\"" stays as it is.
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return t.left(eq).trimmed();
}
}

// Every section of that name is searched in file order and the first matching key wins. *found
// tells a key with an empty value apart from a missing key.
QString qmp::ReadProfileString(const QString &file, const QString &section, const QString &key, bool *found)
{
    if (found) *found = false;
    const QStringList lines = readLines(file);
    bool inSection = false;
    for (const QString &line : lines) {
        QString name;
        if (isSection(line, &name)) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        QString value;
        if (keyOf(line, &value).compare(key, Qt::CaseInsensitive) == 0) {
            if (found) *found = true;
            const int nul = value.indexOf(QChar(0));
            return nul >= 0 ? value.left(nul) : value;
        }
    }
    return {};
}

QString ReadINI(const QString &file, const QString &section, const QString &key)
{
    return qmp::ReadProfileString(file, section, key).left(127);
}

static bool writeValue(const QString &file, const QString &section, const QString &key, const QString &value, bool keepOld)
{
    bool existed = false;
    QStringList lines = readLines(file, &existed);
    // Trailing blank lines are dropped so that an appended section sits after exactly one empty
    // line.
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString entry = key + QLatin1Char('=') + clean;

    int sectionLine = -1, insertAt = -1;
    bool done = false;
    for (int i = 0; i < lines.size() && !done; ++i) {
        QString name;
        if (isSection(lines[i], &name)) {
            if (sectionLine >= 0)
                break; // end of our section
            if (name.compare(section, Qt::CaseInsensitive) == 0) {
                sectionLine = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionLine < 0)
            continue;
        // insertAt follows the last non-empty line of the section, so a new key lands before the
        // blank lines that separate the section from the next one.
        if (!lines[i].trimmed().isEmpty())
            insertAt = i + 1;
        if (keyOf(lines[i], nullptr).compare(key, Qt::CaseInsensitive) == 0) {
            // "; KEY=old" goes above the key line, and ++i steps onto the key line that the insert
            // pushed down. keyOf skips ";" lines, so the kept copy never matches later.
            if (keepOld && lines[i].trimmed() != entry) {
                lines.insert(i, QStringLiteral("; ") + lines[i].trimmed());
                ++i;
            }
            lines[i] = entry;
            done = true;
        }
    }
    if (!done) {
        if (sectionLine < 0) {
            if (!lines.isEmpty())
                lines << QString();
            lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
        } else {
            lines.insert(insertAt, entry);
        }
    }
    // QSaveFile writes to a temporary file and replaces the target only when commit succeeds.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return out.commit();
}

bool WriteINI(const QString &file, const QString &section, const QString &key, const QString &value)
{
    return writeValue(file, section, key, value, false);
}

bool qmp::WriteINIKeepOld(const QString &file, const QString &section, const QString &key, const QString &value)
{
    return writeValue(file, section, key, value, true);
}
