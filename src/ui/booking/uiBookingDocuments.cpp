/*
 * Wires the booking page's print buttons and the left-to-right checkbox to handlers, and runs each
 * printed document for the booking window. Snapshot copies the window's "txt" boxes, the fg1 dish
 * rows and the rent and note rows into one DocSnapshot, so every document reads the same values.
 * Run builds a BookingDocuments over that snapshot, with callbacks for the status panel and the
 * busy state, and dispatches by kind. Kitchen tickets and the cost sheet are written into the
 * shared frmPrint window instead.
 */
#include "ui/booking/uiBookingDocuments.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/QmpError.h"
#include "core/app/Startup.h"
#include "core/base/UserSettings.h"
#include "ui/dialogs/frmPrint.h"
#include "ui/documents/uiKitchenPrints.h"
#include "ui/booking/fmQMP460.h"
#include "ui/booking/uiBookingPage.h"
#include "ui/booking_items/uiDeptNoteTab.h"
#include "ui/booking/uiMenuPage.h"
#include "ui/booking_items/uiRentTab.h"
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace qmp;

void uiBookingDocuments::Attach(fmQMP460 *form)
{
    // Each button name maps to one document kind. A button the page does not have is skipped, so
    // that kind gets no handler.
    const std::pair<const char *, Kind> buttons[] = {{"cmdPrintEO", Kind::EventOrder}, {"cmdPrint8", Kind::VerticalMenu},
                                                     {"CmdPrint9A", Kind::TableCard}, {"cmdPrint01", Kind::WesternMenu},
                                                     {"cmdPrintF01", Kind::StandSign}, {"cmdPrint10A", Kind::KitchenOrder}};
    uiBookingPage *page = form->bookingPage();
    for (const auto &[name, kind] : buttons)
        if (auto *b = page->findChild<QPushButton *>(QString::fromLatin1(name)))
            QObject::connect(b, &QPushButton::clicked, form, [form, kind = kind] { Run(form, kind); });
    if (auto *b = page->findChild<QPushButton *>(QStringLiteral("cmdPRINT10")))
        QObject::connect(b, &QPushButton::clicked, form, [form] { PrintKitchenTickets(form); });
    if (auto *b = page->findChild<QPushButton *>(QStringLiteral("cmdPrintCost")))
        QObject::connect(b, &QPushButton::clicked, form, [form] { PrintCostSheet(form); });
    // The order of the vertical menu's dishes is the user's own setting, kept at every click.
    if (auto *l2r = page->findChild<QCheckBox *>(QStringLiteral("chkL2R")))
        QObject::connect(l2r, &QCheckBox::clicked, form, [](bool on) {
            SaveSetting(QStringLiteral("QMP"), QStringLiteral("QMP410"), QStringLiteral("chkL2R"), on ? QStringLiteral("Y") : QStringLiteral("N"));
        });
}

DocSnapshot uiBookingDocuments::Snapshot(const fmQMP460 *form)
{
    DocSnapshot s;
    // The search covers the whole window, not only the booking page, so "txt" boxes on any page go
    // into the snapshot by their object names.
    for (const QLineEdit *e : form->findChildren<QLineEdit *>())
        if (e->objectName().startsWith(QLatin1String("txt")))
            s.boxes.insert(e->objectName(), e->text());
    // The dishes always come from fg1. Unlike childRows, this never reads the menu page's working
    // list, even while the menu page is shown.
    if (const FlexGrid *fg1 = form->control<FlexGrid>(QStringLiteral("fg1")))
        s.dishes = uiMenuPage::RowsOf(fg1);
    s.rent = form->bookingPage()->rent()->rows();
    s.notes = form->bookingPage()->notes()->rows();
    return s;
}

DocResult uiBookingDocuments::Run(fmQMP460 *form, Kind kind)
{
    const DocSnapshot snapshot = Snapshot(form);
    DocHost host;
    host.status = [form](const QString &m) { form->DispMsg(m); };
    // While busy, the whole window is disabled and a wait cursor is pushed. Override cursors
    // stack, so each "on" needs a matching "off".
    host.busy = [form](bool on) {
        form->setEnabled(!on);
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    BookingDocuments docs(gvCnn, snapshot, DeskDocFolders(form->params().docPath), host, gvUserID);
    auto checked = [form](const char *name) {
        const QCheckBox *c = form->control<QCheckBox>(QString::fromLatin1(name));
        return c && c->isChecked();
    };
    // Either kitchen checkbox turns on the kitchen layout box.
    docs.kitchenLayoutBox = checked("ckPrint10") || checked("ckPrint4");
    docs.leftToRight = checked("chkL2R");
    DocResult r;
    switch (kind) {
    case Kind::EventOrder: r = docs.PrintEventOrder(); break;
    case Kind::VerticalMenu: r = docs.PrintVerticalMenu(); break;
    case Kind::TableCard: r = docs.PrintTableCard(); break;
    case Kind::WesternMenu: r = docs.PrintWesternMenu(); break;
    case Kind::StandSign: r = docs.PrintStandSign(); break;
    case Kind::KitchenOrder: r = docs.PrintKitchenOrder(); break;
    }
    // When the document counts a paper-out, txtPaperOut goes up by one, for example from 2 to 3.
    // It only changes if that box exists.
    if (r.paperOutCounted)
        if (QLineEdit *paper = form->control<QLineEdit>(QStringLiteral("txtPaperOut")))
            paper->setText(DocPlaceholders::NumText(Val(paper->text()) + 1));
    form->activateWindow();
    return r;
}

namespace {
bool Checked(const fmQMP460 *form, const char *name)
{
    const QCheckBox *c = form->control<QCheckBox>(QString::fromLatin1(name));
    return c && c->isChecked();
}
QString Param(const char *id)
{
    QString v;
    getParamValue(QString::fromLatin1(id), v);
    return v;
}
} // namespace

void uiBookingDocuments::PrintKitchenTickets(fmQMP460 *form)
{
    Guard(QStringLiteral("cmdPRINT10_Click"), Reporter::Log, [&] {
        const DocSnapshot s = Snapshot(form);
        // With no booking code, the panel is cleared and nothing is printed. With no dishes, the
        // user is told the menu is missing.
        if (s.box(QStringLiteral("txtRsvCode")).trimmed().isEmpty()) {
            form->DispMsg(QString());
            return;
        }
        if (s.dishes.isEmpty()) {
            form->DispMsg(QStringLiteral("未建立菜單"));
            return;
        }
        TicketOptions o;
        o.ckPrint10 = Checked(form, "ckPrint10");
        o.ckPrint4 = Checked(form, "ckPrint4");
        o.custApp = Param("CustApp");
        o.kitList = Param("KitList");
        // The print window is one shared instance: the tickets are written into it, and it is
        // shown modally.
        frmPrint &w = frmPrint::instance();
        uiKitchenPrints::WriteTickets(w, BuildKitchenTickets(s, gvCnn, o));
        w.ShowModal();
    });
}

void uiBookingDocuments::PrintCostSheet(fmQMP460 *form)
{
    Guard(QStringLiteral("cmdPrintCost_Click"), Reporter::Log, [&] {
        form->DispMsg(QString());
        const DocSnapshot s = Snapshot(form);
        if (s.dishes.isEmpty()) {
            form->DispMsg(QStringLiteral("未建立菜單"));
            return;
        }
        form->DispMsg(QStringLiteral("列印中，請稍後"));
        // Processing events lets the panel repaint the "printing" text before the cost sheet is
        // built.
        QApplication::processEvents();
        frmPrint &w = frmPrint::instance();
        uiKitchenPrints::WriteCostSheet(w, s, BuildCostSheet(s));
        form->DispMsg(QStringLiteral("列印完成"));
        // When a show hook is set, it receives the print window and the window is not shown
        // maximised.
        if (frmPrint::showHook()) {
            frmPrint::showHook()(w);
            return;
        }
        w.showMaximized();
        w.raise();
    });
}
