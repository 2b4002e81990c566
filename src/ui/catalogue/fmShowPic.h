#pragma once
// The dish picture window: a picture stretched over the window with the dish's
// name and description below it; a click on the picture closes it.
#include <QDialog>

class QLabel;

class fmShowPic : public QDialog
{
    Q_OBJECT
public:
    explicit fmShowPic(QWidget *parent = nullptr);

    // Shows the picture modally. A missing file is reported with " File Not Found "
    // and nothing is shown.
    static void ShowForm(const QString &file, const QString &name, const QString &description, QWidget *parent = nullptr);
    // Loads the window (everything but showing it); false (reported) when the file is missing
    // or is not a picture.
    bool Prepare(const QString &file, const QString &name, const QString &description);

    QLabel *imgPic = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblDscp = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
