// The booking window's storing commands: "&Y確認" (checks, then a new or a changed booking
// stored with its child rows), "&D刪除", the result-list row of a stored booking, and a new
// booking started from the day grid. The rules and the writing are the core's (BookingCheck,
// BookingRecord, BookingSave); this file gathers the page's texts and grids and tells the user.
#include "core/app/BackupData.h"
#include "core/booking/BookingCheck.h"
#include "core/booking/BookingEntryRules.h"
#include "core/booking/BookingRecord.h"
#include "core/booking/BookingSave.h"
#include "core/data/DbConn.h"
#include "core/data/Numbering.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "core/data/Messages.h"
#include "ui/booking/fmQMP460.h"
#include "ui/booking/uiBookingFields.h"
#include "ui/booking/uiBookingPage.h"
#include "ui/booking/uiCalendarPages.h"
#include "ui/booking_items/uiDeptNoteTab.h"
#include "ui/widgets/uiEdit.h"
#include "ui/booking/uiListPage.h"
#include "ui/booking/uiMenuPage.h"
#include "ui/booking_items/uiRentTab.h"
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

using namespace qmp;

namespace {

void notice(const QString &title, const QString &msg)
{
    SureRequest sure;
    sure.title = title;
    sure.msg = msg;
    sure.pvReturn = QStringLiteral("N");
    Dialogs().sureShowMsg(sure);
}

const QString kInfoTitle = QStringLiteral("訊息視窗");

} // namespace

// ---- gathering -------------------------------------------------------------------------

BookingChildren fmQMP460::childRows() const
{
    BookingChildren kids;
    // The menu page holds the working list while it is shown; elsewhere the booking page's copy.
    const FlexGrid *dishes = m_tabPage->currentIndex() == PageMenu ? m_menu->bookingDishes() : control<FlexGrid>("fg1");
    kids.dishes = uiMenuPage::RowsOf(dishes);
    kids.rents = m_booking->rent()->rows();
    kids.notes = m_booking->notes()->rows();
    return kids;
}

CheckParams fmQMP460::checkParams() const
{
    CheckParams p;
    p.mustInputTime = m_params.mustInputTime;
    p.qmpSimple = m_params.qmpSimple;
    p.custNeed = m_params.custNeed;
    p.custApp = m_params.custApp;
    p.autoCustNo = m_params.autoCustNo;
    p.calendar = gvCalendar;
    p.userID = gvUserID;
    // The customer row goes with the booking, in the save's transaction.
    p.customerInSave = true;
    return p;
}

SaveContext fmQMP460::saveContext(bool customer) const
{
    SaveContext ctx;
    ctx.userId = gvUserID;
    ctx.progId = QStringLiteral("QMP460");
    ctx.cclDate = m_params.cclDate;
    ctx.custApp = m_params.custApp;
    if (customer) {
        // The texts after the checks: the customer number they drew is in the page.
        const BookingCheckRecord rec = CheckRecordFromTexts(m_booking->texts(), m_mode == FormMode::AddNew);
        const CheckParams p = checkParams();
        ctx.customer = [rec, p](DbConn &cnn) { return WriteCustomer(cnn, rec, p) != CustKeep::AddFailed; };
    }
    return ctx;
}

// ---- the checks ------------------------------------------------------------------------

bool fmQMP460::DataCheck()
{
    return Guard(QStringLiteral("fmQMP460_DataCheck"), Reporter::Msg, [&] {
        m_accepted.clear();
        // Every box is checked as on leaving it before any rule runs on its text.
        if (!m_booking->entry()->ValidateBeforeSave())
            return false;
        const FieldTexts texts = m_booking->texts();
        QString tooLongField;
        const QString tooLong = LengthRefusal(texts, &tooLongField);
        if (!tooLong.isEmpty()) {
            Dialogs().messageBox(DialogService::Icon::Warning, AppTitle(), tooLong);
            DispMsg(tooLong);
            if (QLineEdit *e = m_booking->field(tooLongField.toLatin1().constData()))
                e->setFocus();
            return false;
        }
        BookingCheckRecord rec = CheckRecordFromTexts(texts, m_mode == FormMode::AddNew);
        const CheckResult r = qmp::DataCheck(gvCnn, Dialogs(), rec, checkParams());
        // What the checks filled in goes back to the page, passed or not.
        auto put = [&](const char *name, const QString &value) {
            if (m_booking->text(name) != value)
                m_booking->field(name)->setText(value);
        };
        put("txtDocDate", DBDateDisp(rec.docDate));
        put("txtContact", rec.contact);
        put("txtRsvType", rec.rsvType);
        put("txtCustNo", rec.custNo);
        if (!r.ok) {
            if (!r.panelMsg.isEmpty())
                DispMsg(r.panelMsg, 1);
            if (!r.focusField.isEmpty())
                if (QLineEdit *e = m_booking->field(r.focusField.toLatin1().constData()))
                    e->setFocus();
            return false;
        }
        m_accepted = r.acceptedHolders;
        return true;
    });
}

// ---- "&Y確認" ---------------------------------------------------------------------------

void fmQMP460::cmdExec_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdExec_Click"), Reporter::Msg, [&] {
        if (m_mode == FormMode::PrintCfg) {
            Dialogs().setBusy(true);
            printList(QString(), 10);
            return true;
        }
        if (m_mode != FormMode::AddNew && m_mode != FormMode::Update)
            return true;
        // The panel tells the outcome of this attempt only: a save stopped at a question leaves
        // no text of an earlier attempt or command behind.
        m_elaMsg->clear();
        // A mistyped date or number is never taken for empty or 0 by the checks below.
        if (!m_booking->entry()->ValidateBeforeSave())
            return true;
        if (m_params.limitAmt == u"Y") {
            LimitInput in;
            in.bookDate = DBDateSave(m_booking->text("txtBookDate"));
            in.takeDate = DBDateSave(m_booking->text("txtTakeDate"));
            in.tblName = m_booking->text("txtTblName").trimmed();
            in.rsvCount = m_booking->text("txtRsvCount");
            in.amt = m_booking->text("txtAmt");
            in.amountFormat = gvAmtFmt;
            in.rsvCode = m_booking->text("txtRsvCode").trimmed();
            in.approvalFailures = &m_approvalFailures;
            DbConn rights(QStringLiteral("fmQMP460_rights"));
            if (!rights.open(gvMenuCntStr))
                WriteLog(QStringLiteral("無法連到權限資料庫,CntStr=") + MaskConnStr(gvMenuCntStr));
            if (!CheckLimitAmt(gvCnn, &rights, Dialogs(), in))
                return true;
        }
        if (m_booking->text("txtBookDate").trimmed().isEmpty()) {
            DispMsg(QStringLiteral("尚未選擇訂席日期,請回 瀏覽視窗 選擇 "));
            return true;
        }
        const bool adding = m_booking->text("txtRNo").trimmed().isEmpty();
        const QString typedStatus = m_booking->text("txtRsvType").trimmed();
        if (!DataCheck())
            return true;
        if (afterChecks)
            afterChecks();
        // The overlap question may have put a new booking on the wait-list: the clerk is told.
        const bool waitListed = adding && typedStatus != u"候補" && m_booking->text("txtRsvType").trimmed() == u"候補";
        const QString oldBackup = m_backupFile;
        if (!(adding ? ExecAddNew() : ExecUpdate()))
            return true;
        RefreshFGListRow();
        const QString position = message();
        SetBrowseMode();
        DispMsg(LocalMsg(adding ? QStringLiteral("ADDED") : QStringLiteral("Updated")) + QStringLiteral("  ") + position);
        resultList()->autoSize();
        backupAfterSave(oldBackup);
        if (waitListed)
            notice(kInfoTitle, QStringLiteral("已列入候補,訂席編號:") + m_booking->text("txtRsvCode").trimmed());
        return true;
    });
}

bool fmQMP460::ExecAddNew()
{
    return Guard(QStringLiteral("fmQMP460_ExecAddNew"), Reporter::Msg, [&] {
        RsvBookRecord rec = BookingRecordFromTexts(m_booking->texts(), false);
        BookingChildren kids = childRows();
        const SaveResult r = SaveNewBooking(gvCnn, rec, kids, saveContext(true), SaveClashCheck(m_accepted));
        if (!r.ok()) {
            showSaveRefusal(r);
            return false;
        }
        m_booking->field("txtRsvCode")->setText(r.code);
        m_booking->field("txtRNo")->setText(QString::number(r.rno));
        DataDisp(r.code);
        return true;
    });
}

bool fmQMP460::ExecUpdate()
{
    return Guard(QStringLiteral("fmQMP460_ExecUpdate"), Reporter::Msg, [&] {
        // Hidden contact data would be stored empty: a masked booking is never saved from here.
        if (m_masked) {
            notice(kInfoTitle, QString::fromUtf8(kMaskedMsg));
            return false;
        }
        const QString refusal = StoreAgeRefusal(m_params.qmpUpdate, m_policy.group(), m_booking->text("txtTblName").trimmed(),
                                                DateValue(DBDateSave(m_booking->text("txtBookDate"))).date(), QDate::currentDate());
        if (!refusal.isEmpty()) {
            notice(kInfoTitle, refusal);
            return false;
        }
        RsvBookRecord rec = BookingRecordFromTexts(m_booking->texts(), true);
        BookingChildren kids = childRows();
        const SaveResult r = SaveChangedBooking(gvCnn, rec, kids, m_version, m_old, saveContext(true), SaveClashCheck(m_accepted));
        if (!r.ok()) {
            showSaveRefusal(r);
            return false;
        }
        m_version = r.version;
        if (!r.followSkipped.isEmpty())
            notice(kInfoTitle, QStringLiteral("以下相關訂席的時段已被其他訂席佔用,狀態未跟著變更:\n") + r.followSkipped.join(QLatin1Char('\n')));
        // VX sites keep a booking apart from its group: the notice tells that none followed.
        if (m_params.custApp == u"VX"
            && (rec.FuncType.trimmed() != m_oldFuncType.trimmed() || rec.RsvType.trimmed() != m_old.rsvType.trimmed()))
            notice(kInfoTitle, QStringLiteral("因 [宴會型態] 或 [狀態] 被變更,將有%1筆相關記錄也會變動").arg(r.relatedChanged));
        DataDisp(r.code);
        return true;
    });
}

void fmQMP460::showSaveRefusal(const SaveResult &r)
{
    switch (r.outcome) {
    case SaveOutcome::NumberingFailed:
        Dialogs().messageBox(DialogService::Icon::Warning, AppTitle(),
                             r.message == qmp::BusyText() ? r.message : QStringLiteral("產生編號錯誤"));
        DispMsg(r.message);
        break;
    case SaveOutcome::Clash:
        notice(QStringLiteral("時段重覆"), r.message);
        DispMsg(r.message);
        break;
    case SaveOutcome::Stale: {
        // Changed on another workstation: nothing was written. Reading it again gives up the
        // changes typed here; keeping them lets the user copy them before reading again.
        SureRequest sure;
        sure.title = kInfoTitle;
        sure.msg = r.message + QStringLiteral("\n是否重新讀取?");
        sure.pvReturn = QStringLiteral("Y");
        DispMsg(r.message);
        if (Dialogs().sureShowMsg(sure)) {
            SetBrowseMode();
            reloadShown();
        }
        break;
    }
    case SaveOutcome::Missing:
        Dialogs().messageBox(DialogService::Icon::Warning, AppTitle(), r.message);
        if (m_mode != FormMode::Browse)
            SetBrowseMode();
        dropListedBooking(r.rno > 0 ? r.rno : m_booking->text("txtRNo").trimmed().toLongLong());
        DispMsg(r.message);
        break;
    default:
        DispMsg(LocalMsg(QStringLiteral("ErrorIO")) + QStringLiteral("  ") + r.message, 1);
        break;
    }
}

void fmQMP460::reloadShown()
{
    const QString code = m_booking->text("txtRsvCode");
    const qint64 rno = m_booking->text("txtRNo").trimmed().toLongLong();
    m_list->ReloadRow(gvCnn, m_list->RowOfRNo(rno), rno);
    m_lastShownRow = resultList()->row();
    DataDisp(code);
}

void fmQMP460::backupAfterSave(const QString &oldFile)
{
    QString newFile;
    if (!GetBakFileName(DBDateSave(m_booking->text("txtBookDate").trimmed()), m_booking->text("txtRsvCode").trimmed(), m_backPath,
                        newFile)) {
        DispMsg(QStringLiteral("無法產生備份檔檔名"));
        return;
    }
    if (!BackupRsv(gvCnn, oldFile, newFile))
        DispMsg(QStringLiteral("備份失敗"));
}

// ---- the result list -------------------------------------------------------------------------

void fmQMP460::RefreshFGListRow()
{
    Guard(QStringLiteral("fmQMP460_RefreshFGListRow"), Reporter::Msg, [&] {
        const qint64 rno = m_booking->text("txtRNo").trimmed().toLongLong();
        FlexGrid *g = resultList();
        // The booking's row, or a new last row for a booking the list does not hold yet.
        const int at = m_list->ReloadRow(gvCnn, m_list->RowOfRNo(rno), rno);
        if (at < 1)
            return true;
        // The list follows without showing the booking again.
        m_lastShownRow = at;
        g->setRow(at);
        g->showCell(at, 1);
        DispMsg(QStringLiteral("第%1/%2筆資料").arg(at).arg(g->rows() - 1));
        return true;
    });
}

void fmQMP460::dropListedBooking(qint64 rno)
{
    FlexGrid *g = resultList();
    const int row = m_list->RowOfRNo(rno);
    if (row >= 1)
        g->removeItem(row);
    m_list->CalcTotalAmt();
    m_lastShownRow = -1;
    if (g->rows() <= 1) {
        SetInitMode();
        m_booking->ClearChildGrids();
        FlexGrid *dishes = m_menu->bookingDishes();
        dishes->setRows(dishes->fixedRows());
        FlexGrid *fg1 = control<FlexGrid>("fg1");
        fg1->setRows(fg1->fixedRows());
        return;
    }
    g->setRow(qBound(1, row < 1 ? g->row() : row, g->rows() - 1));
    onListRowChange();
}

// ---- "&D刪除" ----------------------------------------------------------------------------

void fmQMP460::cmdDelete_Click()
{
    Guard(QStringLiteral("fmQMP460_cmdDelete_Click"), Reporter::Msg, [&] {
        m_elaMsg->clear();   // a declined delete leaves no earlier outcome on the panel
        if (m_booking->text("txtRNo").trimmed().isEmpty()) {
            DispMsg(QStringLiteral("請在瀏覽視窗,選擇桌名 ???"));
            return true;
        }
        // The question names the booking, so that the clerk sees which one goes.
        SureRequest sure;
        sure.title = kInfoTitle;
        sure.msg = QStringLiteral("確定刪除本筆資料嗎?\n訂席編號:") + m_booking->text("txtRsvCode").trimmed() + QStringLiteral("  ")
                   + m_booking->text("txtBookDate").trimmed() + QStringLiteral("  ") + m_booking->text("txtTblName").trimmed()
                   + QStringLiteral("\n") + m_booking->text("txtTitlePrint").trimmed() + QStringLiteral("\n是否要刪除?");
        sure.pvReturn = QStringLiteral("Y");
        if (!Dialogs().sureShowMsg(sure))
            return true;
        const QString bookDate = DBDateSave(m_booking->text("txtBookDate").trimmed());
        const QString refusal = DeleteAgeRefusal(m_params.qmpUpdate, m_policy.group(), DateValue(bookDate).date(), QDate::currentDate());
        if (!refusal.isEmpty()) {
            notice(kInfoTitle, refusal);
            return true;
        }
        const QString code = m_booking->text("txtRsvCode").trimmed();
        if (!ExecDelete()) {
            DispMsg(QStringLiteral("無法刪除??"));
            return true;
        }
        QString file;
        if (GetBakFileName(bookDate, code, m_backPath, file) && QFile::exists(file))
            QFile::remove(file);
        DispMsg(QStringLiteral("刪除完成,訂席編號:") + code);
        Dialogs().msgShowMsg(QStringLiteral("刪除完成,訂席編號:") + code);
        return true;
    });
}

bool fmQMP460::ExecDelete()
{
    return Guard(QStringLiteral("fmQMP460_ExecDelete"), Reporter::Msg, [&] {
        const qint64 rno = m_booking->text("txtRNo").trimmed().toLongLong();
        if (rno <= 0)
            return false;
        const QString code = m_booking->text("txtRsvCode").trimmed();
        SaveResult r = DeleteBooking(gvCnn, rno, code, saveContext());
        if (r.outcome == SaveOutcome::Missing) {
            r.message = QStringLiteral("本筆訂席資料已被其他工作站刪除");
            showSaveRefusal(r);
            return false;
        }
        if (!r.ok())
            return false;
        dropListedBooking(rno);
        return true;
    });
}

// ---- a new booking from the day grid ----------------------------------------------------------

void fmQMP460::startBooking(const QString &hall, const QString &slotStart, const QString &listPrice)
{
    if (!m_policy.addsBookings()) {
        notice(kInfoTitle, QStringLiteral("無新增訂席紀錄的權限"));
        return;
    }
    m_tabPage->setTabEnabled(PageBooking, true);
    m_listOpen = true;
    m_skipSwitch = true;
    const QString procDate = control<QLineEdit>("textProcDate")->text();
    SetAddNewMode();
    m_booking->field("txtWedTel")->clear();
    m_booking->field("txtWedTel1")->clear();
    m_booking->field("txtBookDate")->setText(procDate);
    m_booking->field("txtTimeB")->setText(slotStart);
    m_booking->field("txtTimeCode")->setText(slotStart.isEmpty() ? QString() : SlotTimeCode(slotStart, m_params.custApp));
    if (m_params.rsvNameHold == u"Y" || IsSalesPerson(gvCnn, gvUserID))
        m_booking->field("txtRsvName")->setText(gvUserID);
    m_booking->field("txtTblName")->setText(hall);
    m_booking->field("txtFeePlaceNet")->setText(listPrice);
    m_tabPage->setCurrentIndex(PageBooking);
    m_skipSwitch = false;
    m_listOpen = false;
}
