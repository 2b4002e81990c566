/*
 * Connects the booking window's document buttons to the core document writers. Each click takes a
 * DocSnapshot of the window's text boxes, dish grid, equipment rows and notes. It builds a
 * BookingDocuments with status and busy callbacks that act on the window, sets two options from
 * check boxes, and calls the writer chosen by Kind. When the writer reports that the paper was
 * counted, the issue count box goes up by one.
 */
#include "uiBookingDocuments.h"
#include "FlexGrid.h"
#include "Globals.h"
#include "Helpers.h"
#include "UserSettings.h"
#include "fmQMP460.h"
#include "uiBookingPage.h"
#include "uiDeptNoteTab.h"
#include "uiMenuPage.h"
#include "uiRentTab.h"
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace qmp;

void uiBookingDocuments::Attach(fmQMP460 *form)
{
    // Object names paired with the document each button prints. A name the page does not hold is
    // skipped.
    const std::pair<const char *, Kind> buttons[] = {{"cmdPrintEO", Kind::EventOrder}, {"cmdPrint8", Kind::VerticalMenu},
                                                     {"CmdPrint9A", Kind::TableCard}, {"cmdPrint01", Kind::WesternMenu},
                                                     {"cmdPrintF01", Kind::StandSign}};
    uiBookingPage *page = form->bookingPage();
    // The init-capture copies the binding's value into the lambda.
    for (const auto &[name, kind] : buttons)
        if (auto *b = page->findChild<QPushButton *>(QString::fromLatin1(name)))
            QObject::connect(b, &QPushButton::clicked, form, [form, kind = kind] { Run(form, kind); });
    // The order of the vertical menu's dishes is the user's own setting, kept at every click.
    if (auto *l2r = page->findChild<QCheckBox *>(QStringLiteral("chkL2R")))
        QObject::connect(l2r, &QCheckBox::clicked, form, [](bool on) {
            // The setting is stored as "Y" or "N" under QMP, QMP410, chkL2R.
            SaveSetting(QStringLiteral("QMP"), QStringLiteral("QMP410"), QStringLiteral("chkL2R"), on ? QStringLiteral("Y") : QStringLiteral("N"));
        });
}

DocSnapshot uiBookingDocuments::Snapshot(const fmQMP460 *form)
{
    DocSnapshot s;
    // Only line edits whose object name starts with "txt" are taken, keyed by that name.
    for (const QLineEdit *e : form->findChildren<QLineEdit *>())
        if (e->objectName().startsWith(QLatin1String("txt")))
            s.boxes.insert(e->objectName(), e->text());
    // Without an fg1 grid the dish list stays empty.
    if (const FlexGrid *fg1 = form->control<FlexGrid>(QStringLiteral("fg1")))
        s.dishes = uiMenuPage::RowsOf(fg1);
    s.rent = form->bookingPage()->rent()->rows();
    s.notes = form->bookingPage()->notes()->rows();
    return s;
}

DocResult uiBookingDocuments::Run(fmQMP460 *form, Kind kind)
{
    const DocSnapshot snapshot = Snapshot(form);
    // An empty document path falls back to the DAT folder beside the program folder.
    const QString docPath = form->params().docPath.isEmpty() ? gvProgDir + QStringLiteral("/../DAT") : form->params().docPath;
    DocHost host;
    host.status = [form](const QString &m) { form->DispMsg(m); };
    // QApplication's override cursors stack, so each busy(true) must be followed by busy(false)
    // for the wait cursor to go away and the window to come back.
    host.busy = [form](bool on) {
        form->setEnabled(!on);
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    BookingDocuments docs(snapshot, {gvProgDir + QStringLiteral("/../DAT/"), docPath}, host, gvUserID);
    // A missing check box counts as unchecked.
    auto checked = [form](const char *name) {
        const QCheckBox *c = form->control<QCheckBox>(QString::fromLatin1(name));
        return c && c->isChecked();
    };
    // Either of the two boxes turns the kitchen layout on.
    docs.kitchenLayoutBox = checked("ckPrint10") || checked("ckPrint4");
    docs.leftToRight = checked("chkL2R");
    DocResult r;
    switch (kind) {
    case Kind::EventOrder: r = docs.PrintEventOrder(); break;
    case Kind::VerticalMenu: r = docs.PrintVerticalMenu(); break;
    case Kind::TableCard: r = docs.PrintTableCard(); break;
    case Kind::WesternMenu: r = docs.PrintWesternMenu(); break;
    case Kind::StandSign: r = docs.PrintStandSign(); break;
    }
    // The issue count is read as a number and written back one higher, for example "3" becomes
    // "4".
    if (r.paperOutCounted)
        if (QLineEdit *paper = form->control<QLineEdit>(QStringLiteral("txtPaperOut")))
            paper->setText(DocPlaceholders::NumText(Val(paper->text()) + 1));
    // The window is brought back to the front after the document work.
    form->activateWindow();
    return r;
}
