/*
 * A month calendar dialog. The grid has seven columns, with weekday headings in row 0 and one row
 * per week below, Sunday first, and buttons on each side for the previous and next month. Prepare
 * turns the incoming text into a start date, and DoCalendar draws that month and stores its
 * "yyyy/MM" in m_gridTag. A click or Enter on a day cell joins that tag with the day into m_tag
 * and hides the dialog, which ends exec() in PickDate. PickDate treats an empty m_tag as no pick
 * and otherwise converts it into DATEPICKED. lblDate holds the shown date, which moveMonth reads
 * back to step from month to month.
 */
#include "ui/dialogs/frmFgDate.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Converts twips (1440 to the inch) into pixels at the widget's horizontal logical DPI: at 96 DPI,
// 540 twips gives qRound(540 * 96 / 1440) = 36 pixels.
int twips(const QWidget *w, int t) { return qRound(t * w->logicalDpiX() / 1440.0); }

// The grid's size in twips and its heading row.
constexpr int kGridWidth = 5460;
constexpr int kGridHeight = 3900;
constexpr int kHeadHeight = 390;

QDate dateOf(const QString &text)
{
    // Prepare and moveMonth test isValid() on the result to turn away text that is not a date.
    return qmp::DateValue(text).date();
}
}

frmFgDate::frmFgDate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFgDate"));
    setWindowTitle(QStringLiteral("選取日期"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    auto *head = new QHBoxLayout;
    imgPrev = new QToolButton(this);
    imgPrev->setObjectName(QStringLiteral("imgPrev"));
    imgPrev->setArrowType(Qt::LeftArrow);
    imgPrev->setToolTip(QStringLiteral("上個月"));
    imgPrev->setIconSize(QSize(18, 18));
    // Both arrow buttons are 540 by 450 twips, which is 36 by 30 pixels at 96 DPI.
    imgPrev->setFixedSize(twips(this, 540), twips(this, 450));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont titleFont = Label1->font();
    titleFont.setPointSize(13);
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    imgNext = new QToolButton(this);
    imgNext->setObjectName(QStringLiteral("imgNext"));
    imgNext->setArrowType(Qt::RightArrow);
    imgNext->setToolTip(QStringLiteral("下個月"));
    imgNext->setIconSize(QSize(18, 18));
    imgNext->setFixedSize(twips(this, 540), twips(this, 450));
    head->addWidget(imgPrev);
    head->addWidget(Label1, 1);
    head->addWidget(imgNext);
    layout->addLayout(head);

    fgCal = new FlexGrid(this);
    fgCal->setObjectName(QStringLiteral("fgCal"));
    fgCal->setFixedRows(1);
    fgCal->setCols(7);
    fgCal->setSelectionMode(FlexGrid::SelectFree);
    // Only one cell can be selected, so a click or Enter always refers to a single day.
    fgCal->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    // There are no scroll bars: DoCalendar sizes the rows and columns to fill the grid's fixed
    // size.
    fgCal->view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fgCal->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clicks on the weekday headings do nothing.
    fgCal->view()->horizontalHeader()->setSectionsClickable(false);
    fgCal->setFixedSize(twips(this, kGridWidth), twips(this, kGridHeight));
    fgCal->layout()->activate();   // the list inside takes the grid's size before the window is shown
    QFont dayFont = fgCal->font();
    dayFont.setPointSize(12);
    fgCal->setFont(dayFont);
    layout->addWidget(fgCal);

    auto *foot = new QHBoxLayout;
    lblDate = new QLabel(this);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    cmdExit = new QPushButton(QStringLiteral("離開"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setAutoDefault(false);
    foot->addWidget(lblDate, 1);
    foot->addWidget(cmdExit);
    layout->addLayout(foot);
    // SetFixedSize gives the window exactly its layout's size, so the fixed grid and the two bars
    // fix the window's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // mouseRow() >= 1 leaves out the heading row, and mouseCol() >= 0 leaves out clicks outside
    // any column.
    connect(fgCal, &FlexGrid::clicked, this, [this] {
        // Only a click on a day cell: the pointer over a week row.
        if (fgCal->mouseRow() >= 1 && fgCal->mouseCol() >= 0)
            fgCal_Click(fgCal->mouseRow(), fgCal->mouseCol());
    });
    connect(fgCal, &FlexGrid::keyDown, this, &frmFgDate::fgCal_KeyDown);
    connect(imgPrev, &QToolButton::clicked, this, &frmFgDate::imgPrev_Click);
    connect(imgNext, &QToolButton::clicked, this, &frmFgDate::imgNext_Click);
    // Leaving through 離開 keeps m_tag empty, so PickDate returns false.
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
}

int frmFgDate::weekRows() const
{
    // One row fewer than rows(), because row 0 holds the headings.
    return fgCal->rows() - 1;
}

void frmFgDate::DoCalendar(const QDate &start)
{
    qmp::Guard(QStringLiteral("DoCalendar"), Reporter::Msg, [&] {
        lblDate->setText(DBDateDisp(start));
        const QDate first(start.year(), start.month(), 1);
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so % 7 gives Sunday 0: a month
        // starting on a Wednesday has offset 3.
        const int offset = first.dayOfWeek() % 7;               // Sunday = column 0
        const int days = first.daysInMonth();
        // The cells needed, rounded up to whole weeks, with at least 5 rows: a 31-day month with
        // offset 6 needs (6 + 31 + 6) / 7 = 6 rows, while a 28-day month with offset 0 gives 4 and
        // is drawn with 5.
        const int weeks = qMax(5, (offset + days + 6) / 7);
        fgCal->setRedraw(false);
        fgCal->clear();
        fgCal->setRows(1 + weeks);
        fgCal->setFormatString(QStringLiteral("^週日|^週一|^週二|^週三|^週四|^週五|^週六"));
        // This month tag is the prefix that fgCal_Click adds the day to.
        m_gridTag = start.toString(QStringLiteral("yyyy/MM"));
        for (int r = 1; r <= weeks; ++r)
            for (int c = 0; c < 7; ++c) {
                // The day number for row r and column c. With offset 3, row 1 column 3 is day 1
                // and columns 0 to 2 stay blank, as do the cells after the last day.
                const int day = (r - 1) * 7 + c - offset + 1;
                fgCal->setTextMatrix(r, c, day >= 1 && day <= days ? QString::number(day) : QString());
            }
        // Seven equal columns; the week rows share the height below the heading.
        const int inner = fgCal->width() - 2 * fgCal->view()->frameWidth();
        const int innerH = fgCal->height() - 2 * fgCal->view()->frameWidth();
        for (int c = 0; c < 7; ++c)
            fgCal->setColWidth(c, fgCal->pixelsToTwipsX(inner / 7));
        const int headH = twips(this, kHeadHeight);
        fgCal->setRowHeight(0, fgCal->pixelsToTwipsY(headH));
        for (int r = 1; r <= weeks; ++r)
            fgCal->setRowHeight(r, fgCal->pixelsToTwipsY((innerH - headH) / weeks));
        fgCal->setRedraw(true);
        // Counts the start day's cell from the first grid cell: with offset 3, day 10 is cell 12,
        // which is row 1 + 12 / 7 = 2 and column 12 % 7 = 5.
        const int cell = offset + start.day() - 1;
        fgCal->setCurrentCell(1 + cell / 7, cell % 7);
        Label1->setText(QString::number(start.year()) + QStringLiteral("年 ") + QString::number(start.month()) + QStringLiteral("月"));
        return true;
    });
}

void frmFgDate::Prepare(const QString &pvDate)
{
    // Clears the result of any earlier pick, so a window closed without a pick reports none.
    m_tag.clear();
    DATEPICKED.clear();
    // The start date may come in the display form or the stored form.
    QDate start = dateOf(DBDateSave(pvDate));
    // The stored form is tried first, then the text as given, and today is used only when neither
    // parses.
    if (!start.isValid())
        start = dateOf(pvDate);
    if (!start.isValid())
        start = QDate::currentDate();
    DoCalendar(start);
}

bool frmFgDate::PickDate(const QString &pvDate)
{
    return qmp::Guard(QStringLiteral("frmFgDate_PickDate"), Reporter::Msg, [&] {
        Prepare(pvDate);
        exec();
        // An empty m_tag means no day cell was picked: 離開, Escape or closing the window.
        if (m_tag.isEmpty())
            return false;
        DATEPICKED = DBDateDisp(m_tag);
        return true;
    });
}

void frmFgDate::fgCal_Click(int row, int col)
{
    qmp::Guard(QStringLiteral("fgCal_Click"), Reporter::Msg, [&] {
        const QString day = fgCal->textMatrix(row, col);
        // Blank cells (before day 1 or after the last day) and rows outside the week rows give no
        // pick.
        if (row < 1 || row >= fgCal->rows() || day.isEmpty())
            return false;
        // Joins the shown month with the day padded to two digits: day 7 becomes "07" after the
        // "yyyy/MM" tag and its slash.
        const QString date = m_gridTag + QLatin1Char('/') + QStringLiteral("%1").arg(day.toInt(), 2, 10, QLatin1Char('0'));
        lblDate->setText(DBDateDisp(date));
        m_tag = date;
        // Hiding the modal dialog ends exec() in PickDate with m_tag set.
        hide();
        return true;
    });
}

void frmFgDate::moveMonth(int months)
{
    // The shown date is read back from lblDate's display text through DBDateSave; when that does
    // not parse, the month stays as it is.
    const QDate shown = dateOf(DBDateSave(lblDate->text()));
    if (shown.isValid())
        DoCalendar(shown.addMonths(months)); // the 31st becomes the last day of a shorter month
}

void frmFgDate::imgPrev_Click()
{
    qmp::Guard(QStringLiteral("imgPrev_Click"), Reporter::Msg, [&] { moveMonth(-1); return true; });
}

void frmFgDate::imgNext_Click()
{
    qmp::Guard(QStringLiteral("imgNext_Click"), Reporter::Msg, [&] { moveMonth(1); return true; });
}

void frmFgDate::fgCal_KeyDown(int &key, Qt::KeyboardModifiers)
{
    // Enter picks the selected day, as a click on it does.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Setting key to 0 keeps the grid from acting on Enter itself.
        key = 0;
        fgCal_Click(fgCal->row(), fgCal->col());
    }
}
