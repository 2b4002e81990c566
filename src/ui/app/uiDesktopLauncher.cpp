#include "ui/app/uiDesktopLauncher.h"
#include "core/base/DialogService.h"
#include "ui/widgets/uiEdit.h"
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

std::optional<QString> uiDesktopLauncher::DesktopHandler(const QString &file)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return std::nullopt;
    // The desk names its documents itself: the extension tells the type.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension);
    if (!mime.isValid() || mime.isDefault())
        return std::nullopt;   // a type the desktop's database does not know: nothing to ask
    const QString type = mime.name();
    QProcess p;
    p.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!p.waitForFinished(3000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished(1000);
        return std::nullopt;
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

bool uiDesktopLauncher::open(const QString &file)
{
    // A document goes to the program the desktop has for its type. Where the desktop has none,
    // opening it would start nothing the clerk can see (or an office without windows that never
    // shows it): the clerk is told, with the place of the file.
    if (const std::optional<QString> handler = DesktopHandler(file); handler && handler->isEmpty()) {
        Dialogs().messageBox(DialogService::Icon::Warning, AppTitle(),
                             QStringLiteral("此電腦沒有可開啟 .%1 文件的程式,請安裝文書軟體。\n文件已存於:\n%2")
                                 .arg(QFileInfo(file).suffix(), file));
        return false;
    }
    return StartDoc(file) > 32;
}
