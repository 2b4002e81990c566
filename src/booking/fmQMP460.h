#pragma once
#include <QMainWindow>

// The booking desk's main window.
class fmQMP460 : public QMainWindow
{
    Q_OBJECT
public:
    explicit fmQMP460(QWidget *parent = nullptr);
    // Start-up of the window on the open booking database: schema upgrade and parameters.
    bool InitForm();

    QString fvQMPUpdate;
    QString fvTAmtService;
};
