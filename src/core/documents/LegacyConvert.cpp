#include "core/documents/LegacyConvert.h"
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <csignal>
#include <cstdio>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The Windows font names of the templates map to the Traditional Chinese fonts of the system
// (標楷體 to AR PL UKai TW, 細明體 and 新細明體 to AR PL UMing TW), on top of the system's own font
// configuration: a fonts.conf in the profile folder, for FONTCONFIG_FILE.
QString WriteOfficeFonts(const QTemporaryDir &profile)
{
    QFile fonts(profile.filePath(QStringLiteral("fonts.conf")));
    if (fonts.open(QIODevice::WriteOnly)) {
        QByteArray conf = "<?xml version=\"1.0\"?>\n<fontconfig>\n  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n";
        for (const auto &[from, to] : {std::pair{"標楷體", "AR PL UKai TW"}, std::pair{"DFKai-SB", "AR PL UKai TW"},
                                       std::pair{"細明體", "AR PL UMing TW"}, std::pair{"新細明體", "AR PL UMing TW"},
                                       std::pair{"MingLiU", "AR PL UMing TW"}, std::pair{"PMingLiU", "AR PL UMing TW"}})
            conf += QByteArray("  <alias binding=\"same\"><family>") + from + "</family><prefer><family>" + to +
                    "</family><family>Noto Serif CJK TC</family></prefer></alias>\n";
        conf += "</fontconfig>\n";
        fonts.write(conf);
        fonts.close();
    }
    return fonts.fileName();
}

// A LibreOffice run of its own: its font names, one channel for what it says and a process
// group of its own (the launcher starts the office program as its child; a time-out or a
// cancel must end both); returns the first argument, the profile folder.
QString PrepareOffice(QProcess &p, const QTemporaryDir &profile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), WriteOfficeFonts(profile));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    return QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString();
}

} // namespace

namespace {
qmp::OfficeWaitHook &WaitHook()
{
    static qmp::OfficeWaitHook hook;
    return hook;
}

// Waits for LibreOffice; on the time-out or a cancel its whole process group is stopped.
// Returns the reason it was stopped, or empty when it finished by itself.
QString WaitForOffice(QProcess &p, qint64 timeoutMs = qmp::kOfficeTimeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    QString stopped;
    while (!p.waitForFinished(100) && p.state() != QProcess::NotRunning) {
        const qint64 ms = waited.elapsed();
        const bool cancelled = WaitHook() && !WaitHook()(ms);
        if (cancelled || ms >= timeoutMs) {
            // The launcher is not yet reaped, so the group still bears its id.
            ::kill(-pid_t(p.processId()), SIGKILL);
            p.waitForFinished();
            stopped = cancelled ? QStringLiteral("cancelled") : QStringLiteral("timed out");
            break;
        }
    }
    if (WaitHook())
        WaitHook()(-1);
    return stopped;
}

} // namespace

QString qmp::OfficeCacheDir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        return QString();
    const QString dir = base + QStringLiteral("/qmp460");
    const QByteArray path = QFile::encodeName(dir);
    if (!QDir().mkpath(base))
        return QString();
    ::mkdir(path.constData(), 0700);
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return QString();
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return QString();
    return dir;
}

namespace {
// A cached conversion that may be used: a regular file of the user's, newer than its source.
bool UsableCache(const QString &cache, const QFileInfo &source)
{
    struct stat st;
    if (::lstat(QFile::encodeName(cache).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return QFileInfo(cache).lastModified() >= source.lastModified();
}
} // namespace

void qmp::SetOfficeWaitHook(OfficeWaitHook hook) { WaitHook() = std::move(hook); }

QString qmp::OfficeProgram()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!p.isEmpty())
            return p;
    }
    return QString();
}

QString qmp::OfficeConvert(const QString &file, const QString &format, const QString &outDir, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QString();
    };
    const QString office = OfficeProgram();
    if (office.isEmpty())
        return fail(QStringLiteral("LibreOffice is not installed (Debian package ") + QString::fromLatin1(kOfficePackage) +
                    QStringLiteral(")"));
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/qmp-office-XXXXXX"));
    if (!profile.isValid())
        return fail(QStringLiteral("cannot create a LibreOffice profile folder"));
    QProcess p;
    const QString profileArg = PrepareOffice(p, profile);
    p.start(office, {profileArg, QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), format,
                     QStringLiteral("--outdir"), outDir, file});
    const QString stopped = WaitForOffice(p);
    if (!stopped.isEmpty())
        return fail(QStringLiteral("LibreOffice did not finish converting ") + file + QStringLiteral(" (") + stopped + QLatin1Char(')'));
    const QString out = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + QLatin1Char('.') + format);
    if (p.exitCode() != 0 || !QFileInfo::exists(out))
        return fail(QStringLiteral("LibreOffice could not convert ") + file + QStringLiteral(": ") +
                    QString::fromLocal8Bit(p.readAll()).trimmed());
    return out;
}

QString qmp::WordTemplateFile(const QString &templateFile, QString *error)
{
    return TemplateFileAs(templateFile, QStringLiteral("docx"), error);
}

QString qmp::TemplateFileAs(const QString &templateFile, const QString &format, QString *error)
{
    const QFileInfo fi(templateFile);
    if (fi.suffix().compare(format, Qt::CaseInsensitive) == 0)
        return templateFile;
    // Cached beside the template (hidden), or in the user's own cache folder when that folder
    // is read-only (never under a name another user could make first).
    QString cache = fi.absoluteDir().filePath(QLatin1Char('.') + fi.fileName() + QLatin1Char('.') + format);
    if (!QFileInfo(fi.absolutePath()).isWritable()) {
        const QString dir = OfficeCacheDir();
        if (dir.isEmpty()) {
            if (error)
                *error = QStringLiteral("no cache folder of the user's own for the converted template");
            return QString();
        }
        const QByteArray key = QCryptographicHash::hash(fi.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex();
        cache = dir + QStringLiteral("/qmp-") + QString::fromLatin1(key) + QLatin1Char('.') + format;
    }
    if (UsableCache(cache, fi))
        return cache;
    QTemporaryDir out(QDir::tempPath() + QStringLiteral("/qmp-convert-XXXXXX"));
    const QString made = OfficeConvert(templateFile, format, out.path(), error);
    if (made.isEmpty())
        return QString();
    QFile::remove(cache);
    if (!QFile::copy(made, cache)) {
        if (error)
            *error = QStringLiteral("cannot write ") + cache;
        return QString();
    }
    return cache;
}

QStringList qmp::OfficeConvertAll(const QStringList &files, const QString &format, const QString &outDir, int timeoutMs,
                                  QString *error)
{
    QStringList made(files.size(), QString());
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return made;
    };
    if (files.isEmpty())
        return made;
    // The results are made in a hidden folder beside their place and renamed into it one by
    // one: an earlier file of the same name stays until its successor is complete.
    QDir().mkpath(outDir);
    QTemporaryDir work(QDir(outDir).filePath(QStringLiteral(".qmpconvert-XXXXXX")));
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/qmp-office-XXXXXX"));
    if (!work.isValid() || !profile.isValid())
        return fail(QStringLiteral("folder is not writable: ") + (work.isValid() ? QDir::tempPath() : outDir));
    const QString office = OfficeProgram();
    if (office.isEmpty())
        return fail(QStringLiteral("LibreOffice is not installed (") + QString::fromLatin1(kOfficePackage) + QLatin1Char(')'));
    QProcess p;
    const QString profileArg = PrepareOffice(p, profile);
    p.start(office, QStringList{profileArg, QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                                format, QStringLiteral("--outdir"), work.path()} +
                        files);
    if (!p.waitForStarted())
        return fail(QStringLiteral("LibreOffice could not be started: ") + p.errorString());
    QString why;
    if (!WaitForOffice(p, timeoutMs).isEmpty()) {
        why = QStringLiteral("LibreOffice did not finish within %1 s and was stopped").arg(timeoutMs / 1000);
    } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why = QStringLiteral("LibreOffice ended with status %1: ").arg(p.exitCode()) + QString::fromLocal8Bit(p.readAll()).trimmed();
    }
    int missing = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString name = QFileInfo(files[i]).completeBaseName() + QLatin1Char('.') + format;
        const QString target = QDir(outDir).filePath(name);
        if (QFileInfo::exists(work.filePath(name)) &&
            std::rename(QFile::encodeName(work.filePath(name)).constData(), QFile::encodeName(target).constData()) == 0)
            made[i] = target;
        else
            ++missing;
    }
    if (missing > 0 && why.isEmpty())
        why = QStringLiteral("LibreOffice could not convert %1 of %2 files: ").arg(missing).arg(files.size()) +
              QString::fromLocal8Bit(p.readAll()).trimmed();
    if (!why.isEmpty() && error)
        *error = why;
    return made;
}
