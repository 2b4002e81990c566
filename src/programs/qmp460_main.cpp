#include <QApplication>
#include "fmQMP460.h"
int main(int argc, char **argv) { QApplication app(argc, argv); fmQMP460 w; w.show(); return app.exec(); }
