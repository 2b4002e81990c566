/*
 * Finds LibreOffice on the search path, runs it without a window to convert a file into another
 * format, and keeps a .docx conversion of a template that is not already one. OfficeConvert starts
 * the program with a new temporary profile folder, waits up to two minutes, and checks that the
 * file it expects was written. WordTemplateFile calls OfficeConvert only when its cached copy is
 * missing or older than the template, then copies the result into the cache.
 */
#include "LegacyConvert.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

QString qmp::OfficeProgram()
{
    // "soffice" is tried before "libreoffice", and the first one found on the path is used.
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!p.isEmpty())
            return p;
    }
    return QString();
}

QString qmp::OfficeConvert(const QString &file, const QString &format, const QString &outDir, QString *error)
{
    // The error is set only when the caller passed a place for it, and the result is always empty,
    // so each failure is a single return.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QString();
    };
    const QString office = OfficeProgram();
    if (office.isEmpty())
        return fail(QStringLiteral("LibreOffice is not installed (Debian package ") + QString::fromLatin1(kOfficePackage) +
                    QStringLiteral(")"));
    // The profile folder is removed when this function returns, which is after the process has
    // ended, so each conversion starts from an empty profile.
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/qmp-office-XXXXXX"));
    if (!profile.isValid())
        return fail(QStringLiteral("cannot create a LibreOffice profile folder"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // UserInstallation takes a file URL rather than a plain path, so the folder goes through
    // QUrl::fromLocalFile.
    p.start(office, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                     QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), format,
                     QStringLiteral("--outdir"), outDir, file});
    // 120000 ms is two minutes. A process still running then is killed and waited for before the
    // profile folder is removed.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return fail(QStringLiteral("LibreOffice did not finish converting ") + file);
    }
    // LibreOffice names its output after the input's complete base name, so "/t/menu.v2.doc"
    // converted to "pdf" is expected as outDir/menu.v2.pdf. A zero exit code without that file
    // still fails, and the merged output is added to the reason.
    const QString out = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + QLatin1Char('.') + format);
    if (p.exitCode() != 0 || !QFileInfo::exists(out))
        return fail(QStringLiteral("LibreOffice could not convert ") + file + QStringLiteral(": ") +
                    QString::fromLocal8Bit(p.readAll()).trimmed());
    return out;
}

QString qmp::WordTemplateFile(const QString &templateFile, QString *error)
{
    const QFileInfo fi(templateFile);
    // A template ending in .docx in any letter case is filled as it is.
    if (fi.suffix().compare(QLatin1String("docx"), Qt::CaseInsensitive) == 0)
        return templateFile;
    // Cached beside the template (hidden), or in the temporary folder when that folder is read-only.
    QString cache = fi.absoluteDir().filePath(QLatin1Char('.') + fi.fileName() + QStringLiteral(".docx"));
    // The same absolute path always hashes to the same name, so a template in a read-only folder
    // still reuses its copy in the temporary folder.
    if (!QFileInfo(fi.absolutePath()).isWritable())
        cache = QDir::temp().filePath(QStringLiteral("qmp-") + QString::number(qHash(fi.absoluteFilePath())) + QStringLiteral(".docx"));
    const QFileInfo ci(cache);
    // The copy is reused when it is at least as new as the template. A template saved after the
    // copy was made forces a new conversion.
    if (ci.exists() && ci.lastModified() >= fi.lastModified())
        return cache;
    // The conversion folder and its output are removed on return, so the result is copied out
    // first.
    QTemporaryDir out(QDir::tempPath() + QStringLiteral("/qmp-convert-XXXXXX"));
    const QString made = OfficeConvert(templateFile, QStringLiteral("docx"), out.path(), error);
    if (made.isEmpty())
        return QString();
    // QFile::copy does not overwrite an existing file, so the stale copy is removed first.
    QFile::remove(cache);
    if (!QFile::copy(made, cache)) {
        if (error)
            *error = QStringLiteral("cannot write ") + cache;
        return QString();
    }
    return cache;
}
