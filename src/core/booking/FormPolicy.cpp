/*
 * Answers the booking form's permission questions from a user group, a user name, an add right and
 * site parameters. Group and user are trimmed and upper-cased once in the constructor, so every
 * comparison below ignores the case and spacing of the input.
 */
#include "core/booking/FormPolicy.h"
#include "core/app/Rights.h"

namespace qmp {

FormPolicy::FormPolicy(const QString &group, const QString &user, bool addRight, const FormParams &params)
    : m_group(group.trimmed().toUpper()), m_user(user.trimmed().toUpper()), m_addRight(addRight), m_params(params)
{
}

bool FormPolicy::seesAmounts() const { return IsAmountGroup(m_group); }

bool FormPolicy::isAdmin() const { return IsAdminGroup(m_group); }

bool FormPolicy::hidesAmounts() const
{
    // Amounts are hidden only in the WEDDING edition with noShowAmt "Y", and never from an amount
    // group.
    return m_params.custApp == u"WEDDING" && m_params.noShowAmt == u"Y" && !seesAmounts();
}

bool FormPolicy::seesTotalAmount() const
{
    // With powerAmt "QMP" the total also needs an amount group; with any other setting it shows
    // unless hidden.
    return !hidesAmounts() && (m_params.powerAmt != u"QMP" || seesAmounts());
}

bool FormPolicy::printsTotalAmount() const { return m_params.powerAmt != u"QMP" || costGroup(); }

bool FormPolicy::editsCancelFields() const { return m_group == u"ADMIN"; }

bool FormPolicy::costGroup() const
{
    return m_group == u"ADMIN" || m_group == u"ACC" || m_group == u"ADMINK" || m_group == u"MGR";
}

bool FormPolicy::seesOptionsPage() const { return m_user == u"ROVO" || m_group == u"QXVEN"; }

bool FormPolicy::movesBookings() const
{
    if (!m_addRight)
        return false;
    // In the VX edition only admins and QXVEN move bookings; elsewhere the add right is enough.
    return m_params.custApp != u"VX" || isAdmin() || m_group == u"QXVEN";
}

bool FormPolicy::timeLocked() const { return TimeLocked(m_params.timeLock, m_group); }

bool FormPolicy::locksBookedFields(const QString &status) const
{
    return m_params.custApp == u"WEDDING" && status.contains(QStringLiteral("已訂")) && !isAdmin();
}

bool FormPolicy::changesSalesPerson() const
{
    if (m_params.custApp == u"WEDDING" || isAdmin() || m_group == u"SALES" || m_group == u"QXVEN")
        return true;
    // Other groups may change the sales person only when rsvNameHold is not "Y".
    return m_params.rsvNameHold != u"Y";
}

}
