/*
 * Shows one picture in a modal dialog. The picture is stretched over a label, with two bold,
 * centred labels below it for a name and a description. ShowForm builds the dialog on the stack
 * and calls Prepare, which centres the window, loads the file into a pixmap and fills the labels.
 * Only a true result from Prepare leads to exec(). The dialog filters its own picture label's
 * events, so a mouse release on the picture accepts the dialog and ends exec().
 */
#include "ui/catalogue/fmShowPic.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FormPosition.h"
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

fmShowPic::fmShowPic(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmShowPic"));
    auto *v = new QVBoxLayout(this);
    imgPic = new QLabel;
    imgPic->setObjectName(QStringLiteral("imgPic"));
    // The pixmap is stretched to the label's size, so the picture fills the area whatever its own
    // aspect ratio.
    imgPic->setScaledContents(true);
    imgPic->setMinimumSize(480, 360);
    // Mouse events on the picture pass through eventFilter below, which closes the dialog on a
    // button release.
    imgPic->installEventFilter(this);
    // Stretch factor 1 gives the picture all extra height; the two text labels keep only the
    // height their text needs.
    v->addWidget(imgPic, 1);
    // Both text labels are built alike: a 15.75-point bold font, centred and word-wrapped.
    for (QLabel **l : {&lblName, &lblDscp}) {
        *l = new QLabel;
        QFont f = (*l)->font();
        f.setPointSizeF(15.75);
        f.setBold(true);
        (*l)->setFont(f);
        (*l)->setAlignment(Qt::AlignCenter);
        (*l)->setWordWrap(true);
        v->addWidget(*l);
    }
    lblName->setObjectName(QStringLiteral("lblName"));
    lblDscp->setObjectName(QStringLiteral("lblDscp"));
    resize(640, 560);
}

bool fmShowPic::Prepare(const QString &file, const QString &name, const QString &description)
{
    SetFormCenter(this);
    // The file is only read as a picture, never handed to another program.
    const QPixmap pm = QFileInfo(file).isFile() ? QPixmap(file) : QPixmap();
    // A path that is not a regular file gives a null pixmap, and so does a file Qt cannot read as
    // an image, so this one test covers both.
    if (pm.isNull()) {
        Dialogs().messageBox(DialogService::Icon::Critical, AppTitle(), QStringLiteral(" File Not Found "));
        return false;
    }
    imgPic->setPixmap(pm);
    lblName->setText(name);
    lblDscp->setText(description);
    setWindowTitle(name);
    return true;
}

void fmShowPic::ShowForm(const QString &file, const QString &name, const QString &description, QWidget *parent)
{
    fmShowPic w(parent);
    if (w.Prepare(file, name, description))
        w.exec();
}

bool fmShowPic::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imgPic && event->type() == QEvent::MouseButtonRelease) {
        // accept() ends the exec() started in ShowForm; returning true keeps the release from
        // being handled by the label as well.
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
