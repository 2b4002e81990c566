#pragma once
// The per-user settings store, shared by the desk and the menu launcher:
// string values by application, section and key, in one INI file under the
// user's configuration folder that only that user may read.
#include <QString>

QString GetSetting(const QString &app, const QString &section, const QString &key, const QString &def = QString());
bool SaveSetting(const QString &app, const QString &section, const QString &key, const QString &value);

namespace qmp {
// Path of the store: $QMP_SETTINGS when set, else <config>/qmp/settings.ini.
QString UserSettingsFile();
}
