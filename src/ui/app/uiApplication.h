#pragma once
// Look and feel shared by the desk's windowed programs: Fusion style, Qt's own texts in
// Traditional Chinese, a Traditional Chinese application font, the classic font names
// mapped to the installed Chinese fonts, and the windowed dialog service.
class QApplication;
class QWidget;

namespace qmp {
void SetupUiApplication(QApplication &app);
// Qt's Traditional Chinese translations (Debian's qt6-translations-l10n); false when not installed.
bool LoadQtTranslations(QApplication &app);
}
