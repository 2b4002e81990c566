#pragma once
// From the booking page's texts to what the checks and the save path take: the record of the
// checks, the record the booking writer stores, the length limits of the stored columns, the
// clash re-run inside the save's transaction, and the defaults of a booking started from a
// free cell of the day grid. Nothing here knows a widget: the page hands over its texts by
// field name ("txtBookDate" -> "2026/12/20").
#include "core/booking/BookingCheck.h"
#include "core/booking/BookingSave.h"
#include "core/data/fdRSVBOOK.h"
#include <QHash>
#include <QString>

namespace qmp {

using FieldTexts = QHash<QString, QString>;

// The checks' record from the texts; dates in the stored form.
BookingCheckRecord CheckRecordFromTexts(const FieldTexts &t, bool addNew);

// The record for ADD_RSVBOOK / UPD_RSVBOOK. The banquet, document, deposit, contact, tasting and
// signing dates go in their stored form; the amount per table is also the net amount (RealAmt);
// for a change (forUpdate) the record number, cancellation and confirmation stamps come from
// the texts, for a new booking they stay unset.
RsvBookRecord BookingRecordFromTexts(const FieldTexts &t, bool forUpdate);

// The old values of a booking for the change log, as the page shows them when the editing begins.
BookingOldValues OldValuesFromTexts(const FieldTexts &t);

// A text longer than its RSVBOOK column holds: the field's caption and the limit, e.g.
// "宴會名稱/活動名稱 最多 255 個字,目前 300 個字". Empty when every text fits. The field
// name of the first one too long goes to *field.
QString LengthRefusal(const FieldTexts &t, QString *field = nullptr);

// True for a status that holds its hall against others: "已", "確" or "保" first.
bool HoldsHall(const QString &rsvType);

// The clash check re-run inside the save's transaction, the same rule the checks ran. A booking
// that does not hold its hall (候補, 延期, 取消, ...) or has no time passes. Otherwise every
// occupying booking of the hall itself that meets the span must be one of `accepted` (the holders
// the checks let through or the user agreed to), and no occupying booking of a hall above or
// below may meet it: that family rule is strict and accepts nothing. The code of the first
// booking in the way, empty when none.
ClashCheck SaveClashCheck(const QStringList &accepted = {});

// Time slot code of a booking started at a slot of the day grid: "0" for VX sites up to 11:00,
// "1" up to 15:00, else "2" (times compared as text).
QString SlotTimeCode(const QString &slotStart, const QString &custApp);

// The default venue list price of a hall on VX sites: its A90UP minimum spend when above 0,
// else empty.
QString VenueListPrice(DbConn &cnn, const QString &hall);

}
