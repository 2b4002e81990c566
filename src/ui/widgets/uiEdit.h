#pragma once
// Editing conventions of the data-entry windows, found by objectName prefix:
// "txt" text boxes, "cbo" combo boxes, "opt" option buttons, "chk" check boxes.
//  - entering a text control selects its whole text (SelAll);
//  - Enter and Down move to the next control in tab order, Up to the previous (KeyMove);
//  - locked fields are light grey, editable ones light yellow (LockControls / UnlockControls).
// Also the input-method pairing of grid cells and opening a document with the
// desktop's associated program.
#include <QColor>
#include <QString>

class QWidget;
class QObject;
class QLineEdit;

namespace qmp {
inline const QColor kLockedColor(224, 224, 224);   // read-only fields
inline const QColor kEditColor(255, 255, 192);     // editable fields
}

// Selects the whole text of a text control (line edit, text edit, editable combo box, spin box).
bool SelAll(QWidget *control);
// Enter/Return and Down move the focus to the next control in tab order, Up to the previous one.
// Returns true when the key was one of these and the focus moved (the caller consumes the key).
bool KeyMove(QWidget *control, int key);
// Empties every "txt" and "cbo" control under form.
void ClearTextBoxes(QWidget *form);
// "txt": read-only, light grey; "cbo": disabled, grey; "opt" and "chk": disabled.
void LockControls(QWidget *form);
// "txt" text boxes: editable and light yellow, except those that are no tab stop (read-only, grey);
// every combo box: enabled, light yellow; every option button: enabled. Check boxes stay as they are.
void UnlockControls(QWidget *form);
// Applies SelAll on focus entry and KeyMove on key press to every "txt" and "cbo" control under form
// (the filter is owned by form), and RefuseNul to their one-line text boxes.
void InstallEditConventions(QWidget *form);
// A NUL character typed, pasted or committed by an input method into the box is dropped at
// once: no database text can hold it, and a condition or record holding it would fail there.
void RefuseNul(QLineEdit *edit);

// Input method in grids. IMEMode_FG is called when a grid gets the focus: it remembers the grid
// (resetting the remembered cell for a new grid), whether an input method is active, and the cell;
// it returns that flag. CheckIME is called when the current cell changes: with an active input
// method, in the remembered grid, on another cell, it gives the grid (and its open editor) the
// input-method hints of the new column, drops any unfinished composition, and remembers the cell.
// Columns for codes and numbers are named with SetImeLatinColumns; the others take Chinese input.
bool IMEMode_FG(QWidget *window, QWidget *grid, int row, int col);
void CheckIME(QWidget *window, QWidget *grid, int row, int col);
void SetImeLatinColumns(QWidget *grid, const QList<int> &columns);

namespace qmp {
// Whether an input method (not just compose handling) serves this session: QT_IM_MODULE or,
// failing that, XMODIFIERS names one. Tests may force it.
bool InputMethodActive();
void ForceInputMethodActive(int state); // -1 = detect, 0 = off, 1 = on
}

// Opens file (or an http/https/mailto address) with the program the desktop associates with it,
// from the file's folder (the program folder when it has none). Returns a value above 32 on
// success and 0 on failure (reported as "basBase_StartDoc").
int StartDoc(const QString &file);
