#pragma once
// The set-menu catalogue: set menus (TRSET) and their dishes (TRSETITEM) as the
// catalogue window edits them. Every accepted cell change is written at once, one
// statement per change (a price-code change of a set moves its dishes in the same
// transaction); set menus and dishes are added through the record writers and
// deleted by record number; a dish's picture is a file name below the picture folder.
#include "core/data/fdTRSET.h"
#include "core/data/fdTRSETITEM.h"
#include <QString>
#include <QVector>

class DbConn;

namespace qmp::catalogue {

// The two lists of the window: set menus (fg0) and the dishes of one set (fg1).
enum class Sheet { Sets, Dishes };

// How a column's typed text becomes a stored value.
enum class ValueKind {
    ReadOnly,   // record number and time stamps
    Text,       // trimmed of blanks, stored as typed, within the column's length
    Number,     // a number (empty counts as 0)
    Position,   // a whole number of 0 or more (empty counts as 0)
    Code,       // stored and shown upper-case, compared without regard to case
    Picture     // a plain file name below the picture folder (or empty)
};

struct CatalogueColumn
{
    const char *field;
    const char *title;
    ValueKind kind;
};

// The grid columns in order (the grids have one more, empty, last column).
const QVector<CatalogueColumn> &Columns(Sheet sheet);
// The heading row: the titles joined with "|".
QString FormatString(Sheet sheet);
bool IsEditable(Sheet sheet, int col);
// The last editable column of a row (6 in the set list, 10 in the dish list).
int LastEditableCol(Sheet sheet);
// The list queries; the dish query takes the price code as its one bound value.
QString SetsSql();
QString DishesSql();

// The outcome of one accepted or refused cell edit.
struct CellEdit
{
    enum class Outcome {
        Unchanged,  // the value equals the old one: nothing written
        Written,    // the statement(s) ran
        Refused,    // the typed text is not a valid value for the column: nothing written
        Failed      // the statement failed or the row is gone: nothing written, the reason told
    };
    Outcome outcome = Outcome::Unchanged;
    QString text;    // the text the cell shows after the edit
    QString reason;  // why it was refused or failed
};

// Checks the typed text of the column and, when it differs from the old cell text,
// updates the column of record rno (and UpdDate). A changed price code of a set
// first moves every dish of the set's stored code to the new one, in one transaction.
// A record that no longer exists is Failed, not Written.
CellEdit EditCell(DbConn &cnn, Sheet sheet, qint64 rno, int col, const QString &oldText, const QString &typed);

// A new set menu: price code "AA", description "每席特價", price 0, the rest empty.
// On success rec holds the values and the new record number.
bool AddSet(DbConn &cnn, TrSetRecord &rec);
// Deletes the set menu; its dishes stay. False with the reason in gvMsg, also when the row
// was already gone.
bool DeleteSet(DbConn &cnn, qint64 rno);

// The highest position of the set's dishes (0 when it has none).
double MaxItemNo(DbConn &cnn, const QString &priceCode);
// A new dish at the end of the set (highest position + 1), kitchen "K1", the rest empty.
// On success rec holds the values and the new record number.
// Two workstations adding to one set get different positions.
bool AddDish(DbConn &cnn, const QString &priceCode, TrSetItemRecord &rec);
// Deletes the dish; false with the reason in gvMsg, also when the row was already gone.
bool DeleteDish(DbConn &cnn, qint64 rno);

// ---- pictures ----------------------------------------------------------------

// The picture folder: "../DAT/image/" beside the program's folder (ending with "/").
QString PictureFolder();
// A stored picture name is a relative path without ".." parts or control characters;
// the empty name means no picture.
bool IsPlainPictureName(const QString &name);
// The name stored for a chosen picture file: the path below the first folder named
// "image" (any letter case) on its path, else the file name alone. Empty when the
// result would not be a plain name.
QString StoredPictureName(const QString &chosenPath);
// The full path of a stored name in the picture folder ("\" read as "/"); empty when
// the name is empty or not plain.
QString PicturePath(const QString &name);
// Stores the dish's picture name. False (reason in gvMsg) when the name is not plain
// or the statement fails.
bool SetDishPicture(DbConn &cnn, qint64 rno, const QString &name);

// ---- picture board -----------------------------------------------------------

constexpr int BoardSize = 18;

struct DishPicture
{
    QString name;         // dish name: the caption
    QString description;  // dish description: the caption's tag
    QString imgFile;      // stored picture name
};

struct BoardFrame
{
    QString caption;
    QString description;
    QString path;   // the picture file when it exists, else empty
};

// The frames of the board for the dishes in list order: at most BoardSize.
QVector<BoardFrame> PictureBoard(const QVector<DishPicture> &dishes);

} // namespace qmp::catalogue
