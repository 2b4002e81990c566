#pragma once
// What the user's rights group may see and do in the booking window: one place
// for the group sets, so that every page and command asks the same question
// and gets the same answer whatever the letter case of the stored group id.
#include "core/booking/BookingFormRules.h"
#include <QString>

namespace qmp {

// A booking whose contact data this user may not see cannot be changed by this user: a save would
// store the hidden fields empty.
inline const char *kMaskedMsg = "此筆訂席資料的聯絡資料不開放顯示,無法修正";

class FormPolicy
{
public:
    // group and user as handed over at start-up; addRight is the user's add right ("Y" = may add).
    FormPolicy(const QString &group, const QString &user, bool addRight, const FormParams &params);
    FormPolicy() = default;

    const QString &group() const { return m_group; }
    // ADMIN, ACC, ADMINK, MGR1, MGR2, any MGR8..., QXVEN.
    bool seesAmounts() const;
    // ADMIN, ADMINK.
    bool isAdmin() const;
    // WEDDING sites with NOSHOWAMT "Y" hide amounts, contact data and the commands that
    // open a booking from everyone outside the amount-viewing groups.
    bool hidesAmounts() const;
    // The total amount of the result list (box and label): with POWERAMT "QMP" amount groups only.
    bool seesTotalAmount() const;
    // The printed totals line carries the amount: with POWERAMT "QMP" ADMIN, ACC, ADMINK and MGR only.
    bool printsTotalAmount() const;
    // Cancellation date and reason are typed by ADMIN only.
    bool editsCancelFields() const;
    // The cost commands and the check box that hides them: ADMIN, ACC, ADMINK, MGR.
    bool costGroup() const;
    // The options page: user ROVO or group QXVEN.
    bool seesOptionsPage() const;
    // Starting a new booking: the user's add right.
    bool addsBookings() const { return m_addRight; }
    // Copying and moving bookings to another date: the add right; on VX sites administrators and QXVEN only.
    bool movesBookings() const;
    // Moving a booking to another hall: as movesBookings.
    bool changesHall() const { return movesBookings(); }
    // Start and end times stay fixed for the groups listed in TIMELOCK.
    bool timeLocked() const;
    // A booked ("已訂") wedding keeps date, time, hall and status for everyone but administrators.
    bool locksBookedFields(const QString &status) const;
    // The sales person of a booking can be changed (RsvNameHold "Y" locks it for ordinary groups).
    bool changesSalesPerson() const;

private:
    QString m_group;
    QString m_user;
    bool m_addRight = false;
    FormParams m_params;
};

}
