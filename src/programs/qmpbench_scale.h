#pragma once
// The site of many years that qmpbench scale builds and times: halls in family trees, bookings
// over the years with their dishes, equipment, department notes, change log and day notes,
// customers reused from year to year.
#include <QDate>
#include <QString>

class DbConn;

namespace bench {

struct ScalePlan
{
    int halls = 60;          // 16..64
    int years = 10;          // of history before today
    int bookings = 300000;
    // Bookings in the recent window (a month back, six weeks ahead), the same on every site of
    // this count: a small site holds them alone, a large one the older history besides, so
    // that the two differ in their history and not in the days a clerk looks at.
    int recent = 3000;
    QDate today;             // the day the history ends and the holds and wait-lists start from
    quint32 seed = 460;
    // The text kept in the site's parameters, so that a later run knows what it finds.
    QString tag() const;
};

// The processing date and the busiest days the builder planted (for the paths that need them).
struct ScaleSite
{
    ScalePlan plan;
    QDate busyDay;           // a Saturday ahead with a booking in every hall and slot its family leaves free
    QString someCustomer;    // a customer number with bookings over many years
    qint64 buildMs = -1;     // -1: the site was reused
};

// Builds the site in c (schema made where missing), or, with reuse, keeps the one already there
// when it was built to the same plan. A database that holds bookings of another kind (no scale
// site's mark) is refused. With dumpDir, the rows go as COPY text into one file per table there
// instead (for timing the server's own bulk load). The site's document templates are written to
// templateDir (when it lacks them) and its parameter DocPath names that folder, on a reused site
// too. False after saying why on standard error.
bool BuildScaleSite(DbConn &c, const ScalePlan &plan, bool reuse, ScaleSite &out, const QString &templateDir,
                    const QString &dumpDir = QString());

// The tables the builder fills, in load order, with the columns it writes.
struct ScaleTable { const char *name; const char *columns; };
extern const ScaleTable kScaleTables[];
extern const int kScaleTableCount;

}
