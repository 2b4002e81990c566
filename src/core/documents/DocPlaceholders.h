#pragma once
// The placeholders of the generated documents: a tag name in square brackets, such as
// "[RSVCODE]", filled with what the booking window shows. The window hands over a plain
// snapshot of its boxes and of its three grids (dishes printed with the booking,
// equipment, department notes); the engine fills tags from it and from a few lookups on
// the connection it is given.
#include "core/booking_items/DeptNotes.h"
#include "core/booking_items/MenuItems.h"
#include "core/booking_items/RentItems.h"
#include <QDateTime>
#include <QHash>
#include <QVariant>
#include <QString>
#include <vector>

class DbConn;
class WordDocument;

namespace qmp {

// What the booking window shows, as the documents read it.
struct DocSnapshot
{
    QHash<QString, QString> boxes;   // box name ("txtRsvCode") -> its text
    menu::DishList dishes;           // dish rows of the print page (fg1), list order
    std::vector<RentRow> rent;       // equipment grid rows
    std::vector<NoteRow> notes;      // department-note grid rows
    QString box(const QString &name) const { return boxes.value(name); }
    // The dishes a menu prints: combo headings (kind "S1") left out.
    menu::DishList printedDishes() const;
};

class DocPlaceholders
{
public:
    // cnn may be null (lookups then give nothing); now stands for the clock ([DATE], [TIME]).
    DocPlaceholders(const DocSnapshot &snapshot, DbConn *cnn, const QString &userId,
                    const QDateTime &now = QDateTime::currentDateTime());

    // The value of one tag (upper-cased before it is looked up); "  " for a known tag whose
    // value is empty, empty text for an unknown tag.
    QString GetChangeText(const QString &tag) const;
    // Fills every tag in a text; bracketed text that is no tag is removed.
    QString ReplaceString(const QString &text) const;
    // Fills every occurrence of one tag in the document, including the dish-list tags
    // "[RSVITEMS]", "[RSVITEMS_D]" and "[BM_I01K]". False when nothing was filled (tag not
    // found, or unknown: an unknown tag stays in the document).
    // A value is typed literally: the brackets it holds stay marked (Shielded) so that no
    // later search takes them for a tag; Unshield makes them plain brackets again once every
    // tag of the document is filled.
    bool ChangeTextWord(WordDocument &doc, const QString &tag) const;
    static QString Shielded(const QString &value);
    static void Unshield(WordDocument &doc);

    // Lookups are read once per document: a new document reads them again.
    void ForgetLookups() { m_lookups.clear(); }

    // Every tag GetChangeText knows, and the dish-list tags only Word documents know.
    static const QStringList &Tags();
    static const QStringList &WordListTags();

    // The Chinese form of a display-form date: "109年08月13日".
    static QString ChineseDate(const QString &displayDate);
    // A number in its shortest plain form (no grouping, no trailing zeros).
    static QString NumText(double v);

private:
    QString value(const QString &tag) const;
    QString codeLookup(const QString &type, const QString &key, const char *field) const;
    void readCodes() const;
    QString hallArea(bool withHall) const;
    QString equipment(const QString &tag, bool *known) const;
    QString notes(const QString &tag, bool *known) const;
    void typeDishList(WordDocument &doc, const QString &tag) const;

    QString lookup(const QString &sql, const QVariantList &params, int column = 0) const;
    const std::vector<NoteRow> &notesByLeadTime() const;

    const DocSnapshot &m_s;
    DbConn *m_cnn;
    QString m_userId;
    QDateTime m_now;
    mutable QHash<QString, QStringList> m_lookups;   // rows read, by query and parameters
    mutable std::vector<NoteRow> m_notesByLead;
    mutable bool m_notesSorted = false;
    // What the equipment tags read of each row, made once.
    struct RentLine
    {
        double qty = 0, amt = 0;
        QString qtyUnit, price, amount, after4;   // after4: the name without its first four characters
        bool isDrink = false, isVeg = false, isFlower = false;
    };
    mutable std::vector<RentLine> m_rentLines;
};

} // namespace qmp
