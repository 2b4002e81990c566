#pragma once
// Workbooks (.xlsx) and presentations (.pptx) worked on in their XML, with what the booking
// documents do with a spreadsheet program and a presentation program: read and write the
// text of a cell, find a sheet by its name, replace text on every slide.
//
// A workbook keeps most texts in one shared table that several cells refer to; a cell
// that gets a new text gets it written into the cell itself, so the other cells sharing
// the old text keep it. Cells holding numbers, truth values, errors or formulas are never
// rewritten by the text replacement.
#include "core/documents/OoxmlPackage.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace qmp {

// The spreadsheet and presentation programs were started per document by automation; the
// documents are now written directly, so nothing runs beside the desk: the detections answer false.
bool InitExcelApp();
bool ExitExcelApp();
bool DetectExcel();
bool InitPowerPointApp();
bool ExitPowerPointApp();
bool DetectPowerPoint();

// Characters XML cannot hold (control characters other than tab, line feed, carriage return) become spaces.
QString XmlSafeText(const QString &text);

class SpreadsheetDocument
{
public:
    enum class CellKind { Empty, Text, Number, Bool, Error, Formula };

    SpreadsheetDocument();
    ~SpreadsheetDocument();
    SpreadsheetDocument(const SpreadsheetDocument &) = delete;
    SpreadsheetDocument &operator=(const SpreadsheetDocument &) = delete;

    // Opens a .xlsx; false with the reason in error.
    bool open(const QString &file, QString *error = nullptr);
    bool openPackage(OoxmlPackage package, QString *error = nullptr);
    // The package as it would be saved now.
    const OoxmlPackage &package();

    // Sheet names in workbook order; sheets are numbered from 1.
    QStringList sheetNames() const;
    int sheetCount() const;

    // A cell's kind and its text as stored (a number as written in the file; a formula's last result).
    CellKind cellKind(int sheet, int row, int col) const;
    QString cellText(int sheet, int row, int col) const;
    // Writes text into a cell (made when missing), keeping its style; a formula there is removed.
    void setCellText(int sheet, int row, int col, const QString &text);
    // For every text cell in rows 1..rows and columns 1..cols: the cell gets change(text)
    // when that differs. Returns the number of cells changed.
    int replaceTexts(int sheet, int rows, int cols, const std::function<QString(const QString &)> &change);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The number (from 1) of the sheet with this name (letter case ignored), 0 when there is none.
int FindSheetByName(const SpreadsheetDocument &book, const QString &name);

class PresentationDocument
{
public:
    PresentationDocument();
    ~PresentationDocument();
    PresentationDocument(const PresentationDocument &) = delete;
    PresentationDocument &operator=(const PresentationDocument &) = delete;

    bool open(const QString &file, QString *error = nullptr);
    bool openPackage(OoxmlPackage package, QString *error = nullptr);
    const OoxmlPackage &package();

    int slideCount() const;
    // The paragraphs of one slide (from 1), shapes and table cells in document order.
    QStringList slideTexts(int slide) const;
    // Replaces find (letter case ignored) in every paragraph of every slide, also where the
    // text is split over several runs; the replacement takes the first run's formatting.
    // Returns the number of replacements.
    int replaceText(const QString &find, const QString &replacement);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace qmp
