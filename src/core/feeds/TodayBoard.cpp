/*
 * Reads one day's bookings, status colours and notes into a BoardDay, and renders that as a single
 * HTML page. FeedService keeps the BoardDay that ReadBoardDay fills, one per day, and passes it to
 * RenderBoard with the time it was read. RenderBoard builds UTF-8 HTML with a meta refresh and
 * picks a normal, dense or two-column layout by the number of events. Every text from the database
 * goes through HtmlText before it enters the page.
 */
#include "core/feeds/TodayBoard.h"
#include "core/booking/DayViews.h"
#include "core/data/DbConn.h"
#include "core/base/Globals.h"
#include "core/calendar/LunarCalendar.h"
#include "core/base/QmpError.h"
#include <QHash>

namespace {

QString css(quint32 bgr)
{
    // Colours are held as 0xBBGGRR and written as CSS #rrggbb. For example, 0x0000FF has red in
    // its low byte and gives #ff0000.
    return QStringLiteral("#%1%2%3")
        .arg(bgr & 0xFF, 2, 16, QChar(u'0'))
        .arg(bgr >> 8 & 0xFF, 2, 16, QChar(u'0'))
        .arg(bgr >> 16 & 0xFF, 2, 16, QChar(u'0'));
}

const char *kStyle =
    "body{margin:0;padding:24px 40px;background:#111;color:#f4f4f4;font-family:'Noto Sans CJK TC','AR PL UMing TW',sans-serif;"
    "font-size:34px}h1{font-size:52px;margin:0 0 8px}p.sub{font-size:26px;color:#bbb;margin:0 0 20px}"
    "table{border-collapse:collapse;width:100%}th{font-size:26px;text-align:left;color:#aaa;border-bottom:2px solid #555;"
    "padding:6px 12px}td{padding:10px 12px;border-bottom:1px solid #333;vertical-align:top;overflow-wrap:anywhere}"
    "td.time{white-space:nowrap;font-variant-numeric:tabular-nums}span.st{display:inline-block;color:#000;border-radius:8px;"
    "padding:2px 14px;white-space:nowrap}ul.notes{font-size:30px;margin:24px 0 0;padding-left:40px}"
    "p.none{font-size:40px;color:#bbb}footer{margin-top:24px;font-size:22px;color:#888}"
    // A busy day still fits one 1080p screen: smaller rows, then two columns.
    "body.dense{font-size:27px}body.dense td{padding:5px 10px}body.dense h1{font-size:44px}"
    "body.two{font-size:23px;padding:16px 28px}body.two td{padding:3px 8px}body.two th{font-size:20px;padding:3px 8px}"
    "body.two h1{font-size:40px;margin:0}body.two p.sub{font-size:22px;margin:0 0 10px}"
    "body.two span.st{padding:0 8px}body.dense ul.notes,body.two ul.notes{font-size:22px;margin-top:10px}"
    "div.cols{display:grid;grid-template-columns:1fr 1fr;gap:28px;align-items:start}";

// Rows shown at full size, and in one column, on a 1080p screen.
constexpr size_t kFullRows = 10;
// Up to 10 events get the normal layout, 11 to 18 the dense one, and more than 18 two columns.
constexpr size_t kOneColumnRows = 18;

}  // namespace

bool qmp::ReadBoardDay(DbConn &cnn, QDate day, const QByteArray &zoneId, BoardDay &out)
{
    // out is reset first, so nothing of its earlier content remains, even when the read fails.
    out = BoardDay{};
    out.day = day;
    std::vector<FeedEvent> all;
    if (!ReadFeedEvents(cnn, day, day, FeedFilter{}, zoneId, all))
        return false;
    for (FeedEvent &e : all)
        if (!e.cancelled)
            out.events.push_back(std::move(e));
    // Events are sorted by hall, then by start time compared as text. The stable sort keeps the
    // read order of events that tie.
    std::stable_sort(out.events.begin(), out.events.end(),
                     [](const FeedEvent &a, const FeedEvent &b) { return std::tie(a.hall, a.timeB) < std::tie(b.hall, b.timeB); });
    try {
        QSqlQuery q = cnn.query(QStringLiteral("SELECT Dscp, Remark FROM xxCode WHERE CodeType = ? ORDER BY RNo"), {QStringLiteral("RsvType")});
        while (q.next()) {
            const QString status = q.value(0).toString().trimmed();
            // Rows arrive in RNo order, so the first row of a description sets its colour, with
            // white passed to DayCellColor as the default.
            if (!out.colours.contains(status))
                out.colours.insert(status, DayCellColor(q.value(1).toString(), 0xFFFFFF));
        }
        QSqlQuery n = cnn.query(QStringLiteral("SELECT NoteText FROM RSVNote WHERE BookDate = ? ORDER BY RNo"), {cnn.bindValue(day)});
        while (n.next())
            out.notes << n.value(0).toString().trimmed();
    } catch (const QmpError &err) {
        // A QmpError from the colour or note query fails the whole read with its description in
        // gvMsg, and the events already moved into out stay there.
        gvMsg = err.description;
        return false;
    }
    return true;
}

QString qmp::HtmlText(const QString &text)
{
    QString out = text.toHtmlEscaped();
    // toHtmlEscaped leaves the apostrophe as it is, so it is replaced here. This lets the text
    // also sit inside single-quoted attributes.
    out.replace(u'\'', QStringLiteral("&#39;"));
    return out;
}

QByteArray qmp::RenderBoard(const BoardDay &board, const QDateTime &readAt, int refreshSeconds)
{
    const CDateNames &names = CDateTables();
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-Hant\"><head><meta charset=\"utf-8\">"
                        "<meta http-equiv=\"refresh\" content=\"%1\"><title>%2</title><style>%3</style></head>\n")
             .arg(refreshSeconds)
             .arg(HtmlText(QStringLiteral("今日宴會 ") + board.day.toString(QStringLiteral("yyyy/MM/dd"))), QString::fromLatin1(kStyle));
    const size_t count = board.events.size();
    const int columns = count > kOneColumnRows ? 2 : 1;
    h += count > kOneColumnRows ? QStringLiteral("<body class=\"two\">\n") : count > kFullRows ? QStringLiteral("<body class=\"dense\">\n")
                                                                                          : QStringLiteral("<body>\n");
    // The index maps Qt's Monday 1 to Sunday 7 onto 2 to 7 and 1: Sunday gives 7 % 7 + 1 = 1 and
    // Monday gives 2.
    h += QStringLiteral("<h1>%1 %2</h1>\n<p class=\"sub\">農曆 %3</p>\n")
             .arg(board.day.toString(QStringLiteral("yyyy/MM/dd")), names.weekName[board.day.dayOfWeek() % 7 + 1],
                  HtmlText(CLunarText(board.day)));
    if (board.events.empty()) {
        h += QStringLiteral("<p class=\"none\">本日無宴會</p>\n");
    } else {
        if (columns > 1)
            h += QStringLiteral("<div class=\"cols\">\n");
        // The split uses ceiling division. For example, 25 events in two columns give 13 per
        // column, so tables start at events 0 and 13; one column puts every event in a single
        // table.
        const size_t perColumn = (count + size_t(columns) - 1) / size_t(columns);
        for (size_t i = 0; i < count; ++i) {
            const FeedEvent &e = board.events[i];
            if (i % perColumn == 0) {
                if (i > 0)
                    h += QStringLiteral("</tbody></table>\n");
                h += QStringLiteral("<table><thead><tr><th>廳別</th><th>時間</th><th>宴會名稱</th><th>桌數</th><th>狀態</th><th>業務</th></tr></thead><tbody>\n");
            }
            // An event without a start time shows an empty cell instead of a lone dash.
            const QString time = e.timeB.isEmpty() ? QString() : e.timeB + QStringLiteral("–") + e.timeE;
            h += QStringLiteral("<tr><td>%1</td><td class=\"time\">%2</td><td>%3</td><td>%4</td>"
                                "<td><span class=\"st\" style=\"background:%5\">%6</span></td><td>%7</td></tr>\n")
                     .arg(HtmlText(e.hall), HtmlText(time), HtmlText(e.title), QString::number(e.tables),
                          css(board.colours.value(e.status, 0xFFFFFF)), HtmlText(e.status), HtmlText(e.sales));
        }
        h += QStringLiteral("</tbody></table>\n");
        if (columns > 1)
            h += QStringLiteral("</div>\n");
    }
    if (!board.notes.isEmpty()) {
        h += QStringLiteral("<ul class=\"notes\">");
        for (const QString &n : board.notes)
            h += QStringLiteral("<li>") + HtmlText(n) + QStringLiteral("</li>");
        h += QStringLiteral("</ul>\n");
    }
    h += QStringLiteral("<footer>資料讀取時間 %1</footer>\n</body></html>\n")
             .arg(readAt.isValid() ? readAt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : QStringLiteral("—"));
    return h.toUtf8();
}
