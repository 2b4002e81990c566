#pragma once
// The today board: one self-contained HTML page (no scripts or files from elsewhere) of a
// day's functions by hall and time, in type large enough to read across a room on a 1080p
// screen, with the day grid's status colours and the day's notes. It reloads itself and
// says when it last read the database.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>
#include "core/feeds/CalendarFeed.h"

class DbConn;

namespace qmp {

struct BoardDay
{
    QDate day;
    std::vector<FeedEvent> events;     // the day's bookings (cancelled ones left out)
    QHash<QString, quint32> colours;   // status -> colour (0xBBGGRR) as the day grid paints it
    QStringList notes;                 // the day's notes in entry order
};

// Reads the day for the board; false with gvMsg on failure.
bool ReadBoardDay(DbConn &cnn, QDate day, const QByteArray &zoneId, BoardDay &out);
// Text made safe inside HTML text and quoted attribute values.
QString HtmlText(const QString &text);
// The page; readAt is when the database was last read, refreshSeconds how often the page reloads.
QByteArray RenderBoard(const BoardDay &board, const QDateTime &readAt, int refreshSeconds = 30);

}
