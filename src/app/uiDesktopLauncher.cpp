/*
 * Opens a file through StartDoc; success means a result above 32.
 */
#include "uiDesktopLauncher.h"
#include "uiEdit.h"

bool uiDesktopLauncher::open(const QString &file) { return StartDoc(file) > 32; }
