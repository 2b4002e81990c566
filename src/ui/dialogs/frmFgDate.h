#pragma once
// The month calendar for picking a date: a week grid with Sunday first, the
// previous and next month buttons, and "離開". The picked date comes back in
// DATEPICKED in the site's display form. fgCal holds the weekday headings in its
// fixed row 0 and the week rows below.
#include <QDate>
#include <QDialog>

class QLabel;
class QPushButton;
class FlexGrid;
class QToolButton;

class frmFgDate : public QDialog
{
    Q_OBJECT
public:
    explicit frmFgDate(QWidget *parent = nullptr);

    // Loads the window on the month of pvDate (today when it is not a date), without showing it.
    void Prepare(const QString &pvDate = QString());
    // Shows the calendar modally; true when a day was picked (then in DATEPICKED).
    bool PickDate(const QString &pvDate = QString());
    // Draws the month of start with start selected.
    void DoCalendar(const QDate &start);

    QString DATEPICKED;
    // The shown month "YYYY/MM" (the grid's tag) and the picked date "YYYY/MM/DD" (the window's tag).
    QString gridTag() const { return m_gridTag; }
    QString tag() const { return m_tag; }
    // Week rows of the shown month (5 or 6).
    int weekRows() const;

    FlexGrid *fgCal = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lblDate = nullptr;
    QToolButton *imgPrev = nullptr;
    QToolButton *imgNext = nullptr;
    QPushButton *cmdExit = nullptr;

public slots:
    void fgCal_Click(int row, int col);
    void imgPrev_Click();
    void imgNext_Click();

private:
    void fgCal_KeyDown(int &key, Qt::KeyboardModifiers modifiers);
    void moveMonth(int months);
    QString m_gridTag;
    QString m_tag;
};
