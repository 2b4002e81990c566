/*
 * Handles field entry on the booking page. The constructor installs this object as the event
 * filter of every "txt" line edit and "lbl" caption, and eventFilter sends double-clicks, the F1
 * and F8 keys, focus loss and caption presses to the handlers. Each handler runs inside Guard
 * under its own name, asks the core rules for a verdict, shows lists through Dialogs() and writes
 * the answers into boxes found by name. Until SetHost is called, the mode reads as Browse and
 * messages go nowhere. m_refocusing is shared by the focus code, so focus the code puts back is
 * not taken as a leave.
 */
#include "ui/booking/uiBookingFields.h"
#include "core/base/DialogService.h"
#include "core/base/Globals.h"
#include "core/booking/BookingShortcuts.h"
#include "core/base/Helpers.h"
#include "core/base/Launcher.h"
#include "core/app/Startup.h"
#include "core/base/QmpError.h"
#include "ui/widgets/uiEdit.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

using namespace qmp;

namespace {
// Captions that start a customer lookup when clicked.
const std::pair<const char *, CustTrigger> kCustLabels[] = {
    {"lblCustNo", CustTrigger::NumberLabel}, {"lblCorpName", CustTrigger::NameLabel}, {"lblContact", CustTrigger::ContactLabel},
    {"lblMobil", CustTrigger::MobilLabel},   {"lblTel", CustTrigger::TelLabel},       {"lblEMail", CustTrigger::EMailLabel}};
// Double-clicks that start a customer lookup.
const std::pair<const char *, CustTrigger> kCustFields[] = {
    {"txtCustNo", CustTrigger::NumberDblClick}, {"txtCorpName", CustTrigger::NameDblClick}, {"txtContact", CustTrigger::ContactDblClick},
    {"txtMobil", CustTrigger::MobilDblClick},   {"txtTel", CustTrigger::TelDblClick}};
}

uiBookingFields::uiBookingFields(QWidget *page) : QObject(page), m_page(page)
{
    InstallEditConventions(page);
    // Only boxes whose names start with "txt" are filtered; any other line edit keeps its default
    // handling.
    for (QLineEdit *e : page->findChildren<QLineEdit *>()) {
        if (!e->objectName().startsWith(QLatin1String("txt")))
            continue;
        e->installEventFilter(this);
    }
    for (QLabel *l : page->findChildren<QLabel *>())
        if (l->objectName().startsWith(QLatin1String("lbl")))
            l->installEventFilter(this);
    // Typing in txtCorpName opens the name lookup only while the box is editable and
    // NameTypedOpensList accepts the typed text.
    if (QLineEdit *name = field(QStringLiteral("txtCorpName")))
        connect(name, &QLineEdit::textEdited, this, [this, name](const QString &typed) {
            if (editable(name) && NameTypedOpensList(typed))
                CustomerLookup(CustTrigger::NameTyped);
        });
}

QLineEdit *uiBookingFields::field(const QString &name) const
{
    // The copy of the special notes beside the dishes sits on the menu page of the same window.
    QLineEdit *e = m_page->findChild<QLineEdit *>(name);
    // The page is searched first, so a box of its own wins over a box of the same name elsewhere
    // in the window; the result is null when neither has one.
    return e ? e : m_page->window()->findChild<QLineEdit *>(name);
}

QString uiBookingFields::text(const char *name) const
{
    const QLineEdit *e = field(QString::fromLatin1(name));
    // A name with no box reads as an empty string.
    return e ? e->text() : QString();
}

// A null box counts as not editable.
bool uiBookingFields::editable(const QLineEdit *e) const { return e && !e->isReadOnly() && e->isEnabled(); }

void uiBookingFields::say(const QString &msg) const
{
    if (m_host.message)
        m_host.message(msg);
}

bool uiBookingFields::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *e = qobject_cast<QLineEdit *>(watched)) {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick: {
            // Boxes without a double-click of their own keep the word selection of the box.
            const QString n = e->objectName();
            // The stamps, the times, the date-picker boxes, the code-pick boxes and the customer
            // boxes own the double-click. For any other box the switch breaks and false is
            // returned, so the box handles the event itself.
            bool own = n == u"txtFileDate" || n == u"txtUpdDate" || n == u"txtTimeB" || n == u"txtTimeE" || HasDatePicker(n)
                       || CodePickOf(n).has_value();
            for (const auto &[f, trigger] : kCustFields)
                own = own || n == QLatin1String(f);
            if (!own)
                break;
            FieldDblClick(e);
            // Returning true consumes the event, so the box's own word selection does not run as
            // well.
            return true;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // F1 works only in the customer number and F8 only in txtRsvName; every other key
            // passes on to the box.
            if (key == Qt::Key_F1 && e->objectName() == u"txtCustNo") {
                CustomerLookup(CustTrigger::NumberKey);
                return true;
            }
            if (key == Qt::Key_F8 && e->objectName() == u"txtRsvName") {
                PickSalesPerson();
                return true;
            }
            break;
        }
        case QEvent::FocusOut: {
            // Focus lost to a box or a list the check itself opened is no leave.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // m_refocusing is set while the code moves focus back to a refused box. The FocusOut
            // this causes in another box must not run that box's check.
            if (m_refocusing || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                break;
            FieldLeave(e);
            break;
        }
        default: break;
        }
        return false;
    }
    // Until WatchWorkbookFrame is called, m_workbookFrame is null and never matches a watched
    // object.
    if (watched == m_workbookFrame && event->type() == QEvent::MouseButtonDblClick) {
        OpenConfirmWorkbook();
        return true;
    }
    // Double-clicks on these two captions are not consumed; they fall through to return false.
    if (auto *l = qobject_cast<QLabel *>(watched); l && event->type() == QEvent::MouseButtonDblClick) {
        if (l->objectName() == u"lblRsvCode")
            OpenFloorPlan();
        else if (l->objectName() == u"lblTblName")
            OpenHallPicture();
    }
    // A press on a customer caption starts its lookup. A press on any other caption shows the code
    // note of its box, found by swapping the prefix: lblRsvType gives txtRsvType.
    if (auto *l = qobject_cast<QLabel *>(watched); l && event->type() == QEvent::MouseButtonPress) {
        for (const auto &[name, trigger] : kCustLabels)
            if (l->objectName() == QLatin1String(name)) {
                CustomerLookup(trigger);
                return true;
            }
        const QString note = CodeTypeNote(QStringLiteral("txt") + l->objectName().mid(3));
        if (!note.isEmpty())
            say(note);
    }
    return false;
}

bool uiBookingFields::FieldLeave(QLineEdit *e)
{
    return Guard(QStringLiteral("fmQMP460_") + e->objectName() + QStringLiteral("_Validate"), Reporter::Msg, [&] {
        // The rule gets a reader for the other boxes' texts, the edition in custApp and the
        // connection, so it can check one field against others.
        LeaveInputs in{[this](const char *name) { return text(name); }, m_host.params.custApp, &gvCnn};
        const LeaveResult r = LeaveCheck(e->objectName(), e->text(), editable(e), in);
        // newText is the normalised form of what was typed. setFields fills other boxes, and a
        // name with no box is skipped.
        if (r.newText)
            e->setText(*r.newText);
        for (const auto &[name, value] : r.setFields)
            if (QLineEdit *other = field(name))
                other->setText(value);
        if (!r.msg.isEmpty()) {
            // r.box picks a modal message box; otherwise the text goes to the message panel.
            if (r.box)
                Dialogs().messageBox(DialogService::Icon::Information, AppTitle(), r.msg);
            else
                say(r.msg);
        }
        // Without keepFocus the leave is accepted and the focus moves on.
        if (!r.keepFocus)
            return true;
        // The focus comes back unless the user has left the page (another page, a command).
        QPointer<QLineEdit> guard(e);
        const bool select = r.select;
        // Deferring with a zero timer lets the focus change in progress finish first; an immediate
        // setFocus would be undone by it.
        QTimer::singleShot(0, this, [this, guard, select] {
            if (!guard || !guard->isVisible())
                return;
            QWidget *now = QApplication::focusWidget();
            // If the focus went outside the page, such as to another page or a command, it is left
            // there.
            if (now && now != guard && !m_page->isAncestorOf(now))
                return;
            m_refocusing = true;
            guard->setFocus(Qt::OtherFocusReason);
            m_refocusing = false;
            if (select)
                guard->selectAll();
        });
        // False tells the caller that the focus stays in the box.
        return false;
    }, true);
}

bool uiBookingFields::ValidateBeforeSave()
{
    // refuse always returns false, so each check can return its result directly.
    auto refuse = [this](QLineEdit *e, const QString &msg, bool box) {
        if (box)
            Dialogs().messageBox(DialogService::Icon::Information, AppTitle(), msg);
        else
            say(msg);
        // The box is brought into view: every tab page it sits on becomes the current one.
        for (QWidget *w = e; w && w->parentWidget(); w = w->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget());
                tabs && qobject_cast<QStackedWidget *>(w->parentWidget()))
                tabs->setCurrentWidget(w);
        // As in FieldLeave, the flag keeps the box now losing focus from running its own leave
        // check.
        m_refocusing = true;
        e->setFocus(Qt::OtherFocusReason);
        m_refocusing = false;
        e->selectAll();
        return false;
    };
    // Times typed but not left yet: "1830" becomes "18:30"; "99:99" or "1830:" is refused.
    for (const char *name : {"txtTimeB", "txtTimeE"}) {
        QLineEdit *e = field(QString::fromLatin1(name));
        if (!e)
            continue;
        const QString typed = e->text().trimmed();
        // A blank time is cleared and accepted.
        if (typed.isEmpty()) {
            e->clear();
            continue;
        }
        // The first time that is refused stops the save, with its message shown in the panel only.
        const TimeCheck t = LeaveTime(typed);
        if (!t.ok)
            return refuse(e, t.msg, false);
        e->setText(t.text);
    }
    LeaveInputs in{[this](const char *name) { return text(name); }, m_host.params.custApp, &gvCnn};
    // Boxes that are missing, read-only or disabled are skipped. A normalised text is written back
    // even when the same check then refuses the box.
    for (const QString &name : SaveCheckedFields()) {
        QLineEdit *e = field(name);
        if (!e || !editable(e))
            continue;
        const LeaveResult r = LeaveCheck(name, e->text(), true, in);
        if (r.newText)
            e->setText(*r.newText);
        if (r.keepFocus)
            return refuse(e, r.msg, r.box);
    }
    // True only when both times and every checked box passed.
    return true;
}

void uiBookingFields::FieldDblClick(QLineEdit *e)
{
    Guard(QStringLiteral("fmQMP460_") + e->objectName() + QStringLiteral("_DblClick"), Reporter::Msg, [&] {
        const QString name = e->objectName();
        if (name == u"txtFileDate" || name == u"txtUpdDate") {
            ShowChangeHistory();
            return;
        }
        if (name == u"txtTimeB" || name == u"txtTimeE") {
            // On a read-only time the double-click is still consumed but does nothing.
            if (editable(e))
                timeKeypad(e);
            return;
        }
        if (HasDatePicker(name)) {
            const FormMode mode = m_host.mode ? m_host.mode() : FormMode::Browse;
            // Some pickers open only in AddNew or Update mode, whatever the box's state; the
            // others follow editability.
            const bool open = DatePickerNeedsEditMode(name) ? mode == FormMode::AddNew || mode == FormMode::Update : editable(e);
            if (open)
                datePicker(e);
            return;
        }
        for (const auto &[f, trigger] : kCustFields)
            if (name == QLatin1String(f)) {
                CustomerLookup(trigger);
                return;
            }
        if (const std::optional<CodePick> pick = CodePickOf(name)) {
            const FormMode mode = m_host.mode ? m_host.mode() : FormMode::Browse;
            // Refused disables the box, so editable() is false for it from then on.
            switch (CodePickGate(pick->when, editable(e), mode, m_host.admin, m_host.params.rsvNameHold)) {
            case PickGate::Closed: return;
            case PickGate::Refused:
                say(QString::fromUtf8(kConfirmerRefusedMsg));
                e->setEnabled(false);
                return;
            case PickGate::Open: break;
            }
            // After a pick into txtRsvType, a type for which AsksCancelReason holds opens the
            // cancel reason list. If txtCancelRmk is hidden, the list drops under the type box
            // instead.
            if (pickCode(e, *pick) && name == u"txtRsvType" && AsksCancelReason(e->text(), m_host.params.custApp))
                if (QLineEdit *reason = field(QStringLiteral("txtCancelRmk")))
                    pickCode(reason, CancelReasonPick(), reason->isVisible() ? reason : e);   // its box may be on another tab
        }
    });
}

bool uiBookingFields::pickCode(QLineEdit *target, const CodePick &pick, QWidget *under)
{
    PickResult picked;
    const QWidget *anchor = under ? under : target;
    // The anchor's rectangle in screen coordinates places the list directly under it.
    const QRect box(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    // A cancelled dialog or an empty pick leaves the target unchanged and gives false.
    if (!Dialogs().pickList(PickRequest::Combo(pick.sql, pick.params).under(box), picked) || !picked.picked)
        return false;
    target->setText(picked.code);
    return true;
}

void uiBookingFields::PickSalesPerson()
{
    Guard(QStringLiteral("fmQMP460_txtRsvName_KeyDown"), Reporter::Msg, [&] {
        if (QLineEdit *e = field(QStringLiteral("txtRsvName")))
            pickCode(e, *CodePickOf(QStringLiteral("txtRsvName")));
    });
}

void uiBookingFields::timeKeypad(QLineEdit *e)
{
    QString keyed;
    // A cancelled keypad leaves the box untouched.
    if (!Dialogs().showInput(keyed))
        return;
    const TimeCheck t = KeyedTime(keyed);
    if (t.ok)
        e->setText(t.text);
    else
        say(t.msg);
}

void uiBookingFields::datePicker(QLineEdit *e)
{
    QString picked;
    // The box's current text, converted by DBDateSave, is the picker's starting date; a cancelled
    // picker changes nothing.
    if (Dialogs().pickDate(DBDateSave(e->text()), picked))
        e->setText(picked);
}

void uiBookingFields::LabelClick(const QString &fieldName)
{
    // The field name is matched to its caption by swapping the prefix, e.g. txtCorpName to
    // lblCorpName, so this acts like a press on that caption.
    for (const auto &[name, trigger] : kCustLabels)
        if (QStringLiteral("txt") + QString::fromLatin1(name).mid(3) == fieldName) {
            CustomerLookup(trigger);
            return;
        }
    const QString note = CodeTypeNote(fieldName);
    if (!note.isEmpty())
        say(note);
}

void uiBookingFields::CustomerLookup(CustTrigger trigger)
{
    Guard(QStringLiteral("fmQMP460_CustomerLookup"), Reporter::Msg, [&] {
        // The core picks the SQL, the captions and the two target boxes from the trigger and the
        // current company name.
        const CustLookup l = qmp::CustomerLookup(trigger, text("txtCorpName"));
        QLineEdit *first = field(l.firstField);
        QLineEdit *second = field(l.secondField);
        // Nothing opens if either target box is missing or, when the trigger requires it, the
        // first box cannot be edited.
        if (!first || !second || (l.needsEditable && !editable(first)))
            return;
        PickResult picked;
        if (!Dialogs().pickList(PickRequest::Pick(l.sql, l.params).withLabels(l.caption1, l.caption2), picked) || !picked.picked)
            return;
        // The code goes into the first box and the description into the second.
        first->setText(picked.code);
        second->setText(picked.dscp);
        // The customer's row, read once, fills the page.
        if (const std::optional<QSqlRecord> cust = CustomerByNo(gvCnn, text("txtCustNo")))
            for (const auto &[name, value] : CustomerFill(trigger, *cust))
                if (QLineEdit *f = field(name))
                    f->setText(value);
    });
}

// ---- caption shortcuts ------------------------------------------------------------------

void uiBookingFields::WatchWorkbookFrame(QWidget *frame)
{
    // A null frame makes the frame double-click never match.
    m_workbookFrame = frame;
    if (frame)
        frame->installEventFilter(this);
}

void uiBookingFields::openFile(const QString &folder, const QStringList &candidates)
{
    // Candidates are tried in order; the first that exists and stays inside the folder is opened.
    for (const QString &file : candidates)
        if (IsFile(file) && StaysInFolder(folder, file)) {
            Launcher().open(file);
            return;
        }
    // The missing-file message names the first candidate, or the folder when the list is empty.
    const QString shown = candidates.isEmpty() ? folder : candidates.first();
    Dialogs().messageBox(DialogService::Icon::Information, AppTitle(), MissingFileMsg(shown));
}

void uiBookingFields::OpenFloorPlan()
{
    Guard(QStringLiteral("fmQMP460_lblRsvCode_DblClick"), Reporter::Msg, [&] {
        const QString code = text("txtRsvCode").trimmed();
        if (code.isEmpty()) {
            Dialogs().messageBox(DialogService::Icon::Information, AppTitle(), QStringLiteral("尚無訂席編號"));
            return;
        }
        QString eoPath;
        getParamValue(QStringLiteral("EOPath"), eoPath);
        // When FloorPlanFile finds nothing, the .doc named after the booking code in the
        // floor-plan subfolder is tried, and reported missing if absent.
        const QString file = FloorPlanFile(eoPath, code);
        openFile(eoPath, file.isEmpty() ? QStringList{eoPath + QStringLiteral("/平面圖/") + code + QStringLiteral(".doc")} : QStringList{file});
    });
}

void uiBookingFields::OpenHallPicture()
{
    Guard(QStringLiteral("fmQMP460_lblTblName_DblClick"), Reporter::Msg, [&] {
        const QString hall = text("txtTblName");
        // The fallback is the hall name with .ppt in the DAT folder beside the program folder.
        const QStringList files = HallPictureFiles(gvProgDir, hall);
        const QString dat = gvProgDir + QStringLiteral("/../DAT");
        openFile(dat, files.isEmpty() ? QStringList{dat + QLatin1Char('/') + hall + QStringLiteral(".ppt")} : files);
    });
}

void uiBookingFields::OpenConfirmWorkbook()
{
    Guard(QStringLiteral("fmQMP460_Frame_DblClick"), Reporter::Msg, [&] {
        const QString folder = m_host.docPath;
        // The template named in txtFile must exist before any workbook is opened.
        const QString templ = FileInFolder(folder, text("txtFile"));
        if (templ.isEmpty() || !IsFile(templ)) {
            say(QStringLiteral("範本檔案不存在"));
            return;
        }
        // The workbook is found from the folder, the booking date and the company name. Its
        // fallback is the company name followed by the fixed suffix in the same folder.
        const QString book = ConfirmWorkbookFile(folder, text("txtBookDate"), text("txtCorpName"));
        openFile(folder, book.isEmpty() ? QStringList{folder + QLatin1Char('/') + text("txtCorpName") + QStringLiteral("_訂席確認單.xls")}
                                        : QStringList{book});
    });
}

void uiBookingFields::ShowChangeHistory()
{
    Guard(QStringLiteral("fmQMP460_txtFileDate_DblClick"), Reporter::Msg, [&] {
        const QString code = text("txtRsvCode").trimmed();
        // An unsaved booking without a code has no history, and nothing is shown.
        if (code.isEmpty())
            return;
        // The history rows are looked up by this program's id and the booking code.
        const DlgRecordSet rows = ChangeHistory(gvCnn, QString::fromLatin1(kBookingProgId), code);
        if (rows.records.isEmpty()) {
            say(QStringLiteral("沒有找到修改的記錄"));
            return;
        }
        PickResult picked;
        // The list is only for reading; whatever is picked is not used.
        Dialogs().pickList(PickRequest::Select(rows, QString::fromUtf8(kChangeHistoryHead), QString::fromUtf8(kChangeHistoryTitle)), picked);
    });
}
