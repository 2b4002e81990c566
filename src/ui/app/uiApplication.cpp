#include "ui/app/uiApplication.h"
#include "ui/app/uiDesktopLauncher.h"
#include "ui/app/QtDialogService.h"
#include "core/documents/LegacyConvert.h"
#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStyleFactory>
#include <QTranslator>
#include <QWidget>

bool qmp::LoadQtTranslations(QApplication &app)
{
    // Qt's own windows (file dialogs, the buttons of message boxes) speak Traditional Chinese
    // whatever the workstation's locale is: the desk is a Chinese desk.
    static QTranslator *qt = nullptr;
    if (qt)
        return true;
    auto *t = new QTranslator(&app);
    if (!t->load(QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan), QStringLiteral("qtbase"),
                 QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    app.installTranslator(t);
    qt = t;
    return true;
}

void qmp::SetupUiApplication(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    LoadQtTranslations(app);
    // Files are opened with the desktop's associated programs.
    SetLauncherService(std::make_unique<uiDesktopLauncher>());
    const QStringList families = QFontDatabase::families();
    auto first = [&](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (families.contains(QString::fromUtf8(n)))
                return QString::fromUtf8(n);
        return QString();
    };
    // Under a C locale Qt would pick the Japanese forms of the CJK fonts; name a Traditional Chinese one.
    const QString ming = first({"AR PL UMing TW", "Noto Sans CJK TC", "Noto Serif CJK TC"});
    const QString kai = first({"AR PL UKai TW", "AR PL UMing TW", "Noto Serif CJK TC"});
    const QString sans = first({"Noto Sans CJK TC", "AR PL UMing TW"});
    if (!sans.isEmpty()) {
        QFont f(sans, 10);
        app.setFont(f);
    }
    if (!kai.isEmpty())
        QFont::insertSubstitution(QStringLiteral("標楷體"), kai);
    if (!ming.isEmpty()) {
        QFont::insertSubstitution(QStringLiteral("細明體"), ming);
        QFont::insertSubstitution(QStringLiteral("新細明體"), ming);
    }
    SetDialogService(std::make_unique<QtDialogService>());
    // A conversion by LibreOffice that takes more than a moment shows a progress box whose
    // "取消" stops it; the windows are redrawn meanwhile.
    SetOfficeWaitHook([](qint64 waitedMs) {
        static QPointer<QProgressDialog> box;
        if (waitedMs < 0) {
            delete box;
            return true;
        }
        if (!box && waitedMs >= 500) {
            box = new QProgressDialog(QStringLiteral("LibreOffice 轉檔中, 請稍候..."), QStringLiteral("取消"), 0, 0, QApplication::activeWindow());
            box->setObjectName(QStringLiteral("officeProgress"));
            box->setWindowTitle(QStringLiteral("轉檔"));
            box->setWindowModality(Qt::ApplicationModal);
            box->setMinimumDuration(0);
            box->show();
        }
        QCoreApplication::processEvents();
        return !(box && box->wasCanceled());
    });
}
