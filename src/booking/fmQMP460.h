#pragma once
#include <QMainWindow>

// The booking desk's main window.
class fmQMP460 : public QMainWindow
{
    Q_OBJECT
public:
    explicit fmQMP460(QWidget *parent = nullptr);
};
