/*
 * Maps per-user settings onto the INI profile functions. Every value lives in one file, under a
 * section named "app/section": GetSetting("desk", "grid", "w") reads key w of [desk/grid].
 */
#include "core/base/UserSettings.h"
#include "core/base/IniFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString qmp::UserSettingsFile()
{
    const QString env = qEnvironmentVariable("QMP_SETTINGS");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/qmp/settings.ini");
}

static QString sectionName(const QString &app, const QString &section)
{
    return app + QLatin1Char('/') + section;
}

QString GetSetting(const QString &app, const QString &section, const QString &key, const QString &def)
{
    bool found = false;
    const QString v = qmp::ReadProfileString(qmp::UserSettingsFile(), sectionName(app, section), key, &found);
    // def is returned only when the key is missing; a key that is present with an empty value
    // gives empty text.
    return found ? v : def;
}

bool SaveSetting(const QString &app, const QString &section, const QString &key, const QString &value)
{
    const QString file = qmp::UserSettingsFile();
    // The file is created empty first so that owner-only permissions are in place before any value
    // is written into it.
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!QFile::exists(file)) {
        // Create it private before the first value lands in it.
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.close();
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    const bool ok = WriteINI(file, sectionName(app, section), key, value);
    // Permissions are set again because WriteINI replaces the file through QSaveFile.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    return ok;
}
