#pragma once
// The print preview of the monthly schedule: the report preview window without the
// usual page frame; every page from the second on starts with the day-number row, and
// every page gets the schedule's frame (company, heading, print time, program code,
// page numbers, logo).
#include "ui/dialogs/frmPrint.h"

class fmPrintSchedule : public frmPrint
{
    Q_OBJECT
public:
    explicit fmPrintSchedule(QWidget *parent = nullptr);
    // Page setup of the schedule: landscape, separators "|;".
    void ResetSchedulePage();

    QString fvHeadLine;   // the column title row
    QString fvHeadFmt;    // its table format
    QString fvProgID;

private:
    void pageStarted(int page);
    void drawFrame();
};
