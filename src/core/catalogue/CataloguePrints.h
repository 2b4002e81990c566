#pragma once
// What the catalogue window prints: the vertical menu card of one set menu for the card
// printer (one character per position, the dishes side by side), and the card printer's
// name and the card's order setting kept per user.
#include <QString>
#include <QStringList>
#include <QVector>
#include <utility>

class DbConn;

namespace qmp::catalogue {

// The dishes of a set menu in item order: (name, foreign name).
QVector<std::pair<QString, QString>> SetDishes(DbConn &cnn, const QString &priceCode);

// The vertical menu of a set as a Word document: "TB_2" gets setLine in 標楷體 24 pt,
// "BM_I01" the dish names (last first when leftToRight), one paragraph each. A .doc output
// goes through LibreOffice. False with the reason in error; a template without "BM_I01"
// is still saved, with markerMissing set.
bool WriteSetMenuWord(const QString &templateFile, const QString &output, const QString &setLine, QStringList dishes,
                      bool leftToRight, bool *markerMissing, QString *error);

constexpr double kTwipsPerCm = 566.93;
inline int Cm(double cm) { return int(cm * kTwipsPerCm + 0.5); }

// The dishes a menu card prints: (name, foreign name) in list order, those marked "T1" (any
// letter case) left out, at most max.
QStringList CardDishes(const QVector<std::pair<QString, QString>> &dishes, int max = 12);

struct CardGlyph
{
    int x = 0, y = 0;   // twips from the page's left and top edges
    QString text;       // one character
};
// The characters of the card: dish k at the k-th of twelve positions 1.5 cm apart (from the
// right edge unless leftToRight), its characters downwards from 3 cm, 400 twips apart.
QVector<CardGlyph> CardLayout(const QStringList &names, bool leftToRight);
// Where the set's price code goes: 19 cm from the left, 8 cm from the top.
inline int CardCodeX() { return Cm(19); }
inline int CardCodeY() { return Cm(8); }

// The card printer: setting "KXPrinter" of application "WNL" under the program's name.
QString KXPrinter();
void SaveKXPrinter(const QString &name);
// "直式菜單由左至右": setting "chkL2R" of "QMP", section "QMP410".
bool LeftToRight();
void SaveLeftToRight(bool on);

} // namespace qmp::catalogue
