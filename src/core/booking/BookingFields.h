#pragma once
// The fields of the booking page: which text box shows which RSVBOOK column,
// under which caption, in which section of the page, and how it is shown.
#include <QString>
#include <vector>

class QSqlRecord;
class QVariant;

namespace qmp {

enum class FieldSection {
    Main,       // the main area of the booking page
    Customer,   // "客戶"
    Banquet,    // "宴席"
    Event,      // "餐會活動"
    Marketing,  // "行銷"
    Other,      // "其它"
    Log,        // "作業記錄"
    Print,      // the menu/print tab of the child-record tab set
    Options,    // page 5
    Menu        // page 3
};

enum class FieldShow { Text, Date, Stamp, Number, NumberBlankZero, Computed, None };

struct FieldDef
{
    const char *name;     // objectName of the text box
    const char *label;    // caption beside it (empty: none)
    FieldSection section;
    const char *column;   // RSVBOOK column (empty: computed or none)
    FieldShow show;
    bool hidden = false;  // carried but never shown
    bool tabStop = true;  // editable in the edit modes
};

const std::vector<FieldDef> &BookingFieldDefs();
const FieldDef *FindField(const char *name);

// What a field's box shows of its stored value: dates in the site's display form, numbers in
// their plain form (a zero left blank where the field says so), date-times with their time.
QString ShownText(FieldShow show, const QVariant &value);
// The box "txtKeep": the last day of a hold (TakeDate + KeepDay) in display form; empty
// without a take date.
QString KeepUntilText(const QSqlRecord &booking);

}
