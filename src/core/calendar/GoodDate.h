#pragma once
// Auspicious days: table CGoodDate holds one row per listed day, GoodDate and
// Remark, whose first letter (after trimming and upper-casing) is the day class
// "A", "B" or "C"; the rest of the remark is shown on the calendar. A day without
// a row, or with an empty remark, is class "C" for the minimum-spend rule.
#include "core/base/Globals.h"
#include <QChar>
#include <QDate>
#include <QList>
#include <QString>

class DbConn;

struct GoodDay
{
    bool listed = false;  // the day has a CGoodDate row
    QString remark;       // that row's Remark as stored
    QChar letter;         // first letter of the trimmed, upper-cased remark; null when there is none
    // The class the rules read: the letter, "C" when the day is unlisted or its remark empty.
    QChar dayClass() const { return letter.isNull() ? QChar(u'C') : letter; }
};

namespace qmp {
// First letter of the trimmed, upper-cased remark; null for an empty remark.
QChar GoodDateLetter(const QString &remark);
// The days from..to (both included) in one query: days[i] is the day from + i. A day
// with several rows takes the first one entered. On failure the common handler reports,
// gvMsg holds the reason and the result is false (days then all unlisted).
bool ReadGoodDays(QDate from, QDate to, QList<GoodDay> &days, DbConn &cnn);
// The days of one month: days[0] is the 1st.
bool ReadMonthGoodDays(int year, int month, QList<GoodDay> &days, DbConn &cnn);
// Day class of one date ("C" when unlisted, with an empty remark, or when the read fails).
QChar GoodDateClass(QDate date, DbConn &cnn);
}
