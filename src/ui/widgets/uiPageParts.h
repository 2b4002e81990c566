#pragma once
// Small builders shared by the pages of the booking window: controls carry their
// names as objectName, so the window and the edit conventions find them by name.
#include <QString>

class FlexGrid;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qmp::ui {
QPushButton *Button(const char *name, const QString &caption, QWidget *parent = nullptr);
FlexGrid *Grid(const char *name, QWidget *parent = nullptr);
QLineEdit *Field(const char *name, QWidget *parent = nullptr);
QCheckBox *Check(const char *name, const QString &caption, QWidget *parent = nullptr);
// The back colour of a box from a 0xBBGGRR value.
void SetBackColor(QWidget *w, qint64 bgr);
}
