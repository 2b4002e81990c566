#include "fmQMP460.h"

fmQMP460::fmQMP460(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmQMP460"));
    setWindowTitle(QStringLiteral("訂席登錄作業"));
    resize(1024, 720);
}
