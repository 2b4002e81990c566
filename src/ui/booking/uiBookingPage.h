#pragma once
// The booking page of the booking window ("訂席資料"): the booking's fields on the
// main area and the field tabs (vsIndexTab2), and the child-record tabs
// (vsIndexTab1): equipment, the dish list printed with the booking (fg1), and the
// department notes.
#include "core/booking/BookingFormRules.h"
#include "core/booking/BookingRecord.h"
#include <QHash>
#include <QWidget>
#include <vector>

class FlexGrid;
class QLineEdit;
class QSqlRecord;
class QTabWidget;
class uiDeptNoteTab;
class uiRentTab;
class uiBookingFields;

class uiBookingPage : public QWidget
{
    Q_OBJECT
public:
    explicit uiBookingPage(QWidget *parent = nullptr);

    QTabWidget *fieldTabs() const { return m_vsIndexTab2; }
    QTabWidget *childTabs() const { return m_vsIndexTab1; }
    // The equipment tab and the department-notes tab.
    uiRentTab *rent() const { return m_rent; }
    uiDeptNoteTab *notes() const { return m_notes; }
    QLineEdit *field(const char *name) const;
    // The field entry: pick lists, pickers, lookups and leave checks of the fields.
    uiBookingFields *entry() const { return m_entry; }
    QString text(const char *name) const;
    // Every field's text by field name.
    qmp::FieldTexts texts() const;

    // Captions and enabled field tabs of the site's edition.
    void ApplyEdition(const qmp::FormParams &params);
    // Headings of the child-record grids.
    void SetupGrids();
    // Fills the fields from a stored booking. maskContacts empties the contact data and amount.
    void ShowRecord(const QSqlRecord &rec, bool maskContacts);
    // Child-record editing on or off (buttons of the equipment and note tabs, note grid editing);
    // with clear the child grids are emptied to their heading rows.
    void SetChildEditing(bool on);
    void ClearChildGrids();

private:
    QWidget *fieldSection(int section);
    QWidget *printTab();

    QTabWidget *m_vsIndexTab2 = nullptr;
    QTabWidget *m_vsIndexTab1 = nullptr;
    uiRentTab *m_rent = nullptr;
    uiDeptNoteTab *m_notes = nullptr;
    uiBookingFields *m_entry = nullptr;
    // The field boxes by name, found once: showing a booking fills about eighty of them.
    mutable QHash<QString, QLineEdit *> m_fields;
    // The record column of each field of the field table (-1: none), for records of m_columnCount columns.
    std::vector<int> m_columnAt;
    int m_columnCount = -1;
};
