// The catalogue window's prints and its printer page.
#include "core/documents/BookingDocuments.h"
#include "core/catalogue/CataloguePrints.h"
#include "core/data/DbConn.h"
#include "core/base/DialogService.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Globals.h"
#include "core/base/Launcher.h"
#include "core/base/Logs.h"
#include "ui/widgets/PageDocument.h"
#include "core/base/QmpError.h"
#include "ui/catalogue/fmQMP160.h"
#include "ui/dialogs/frmPrint.h"
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qmp;

namespace {
// Columns of the set grid (fg0) and the dish grid (fg1).
constexpr int kSetCode = 1, kSetName = 2, kSetDscp = 3;
// Columns of the dish grid fg1 used by the card prints: the dish name and its second-language
// name.
constexpr int kDishName = 3, kDishForeign = 6;

// The test hook replaces showing the window. Otherwise the preview opens maximised and raised,
// without a modal loop.
void ShowBeside(frmPrint &w)
{
    if (frmPrint::showHook()) {
        frmPrint::showHook()(w);
        return;
    }
    w.showMaximized();
    w.raise();
}
} // namespace

QWidget *fmQMP160::buildPrinterPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pagePrinter"));
    auto *v = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("KX印表機名稱:")));
    textKXPrinter = new QLineEdit;
    textKXPrinter->setObjectName(QStringLiteral("textKXPrinter"));
    // The field is read-only, so it changes only through the "..." button and shows the stored KX
    // printer setting.
    textKXPrinter->setReadOnly(true);
    textKXPrinter->setMinimumWidth(300);
    textKXPrinter->setText(catalogue::KXPrinter());
    row->addWidget(textKXPrinter);
    cmdKXPrinter = new QPushButton(QStringLiteral("..."));
    cmdKXPrinter->setObjectName(QStringLiteral("cmdKXPrinter"));
    row->addWidget(cmdKXPrinter);
    row->addStretch();
    v->addLayout(row);
    v->addStretch();
    connect(cmdKXPrinter, &QPushButton::clicked, this, &fmQMP160::cmdKXPrinter_Click);
    // The card's order is the user's setting, loaded here and kept at every click (the dish page is built before).
    chkL2R->setChecked(catalogue::LeftToRight());
    // Each click saves the new state at once; no other save step exists.
    connect(chkL2R, &QCheckBox::clicked, this, [](bool on) { catalogue::SaveLeftToRight(on); });
    return page;
}

void fmQMP160::cmdKXPrinter_Click()
{
    QList<QStringList> rows;
    const QStringList printers = PageDocument::installedPrinters();
    // Each row pairs an index with an installed printer name. The picked row's dscp is the printer
    // name.
    for (int i = 0; i < printers.size(); ++i)
        rows.append({QString::number(i), printers[i]});
    PickRequest req = PickRequest::PickF2(rows);
    req.label1 = QString();
    req.label2 = QStringLiteral("印表機名稱");
    PickResult r;
    // A cancelled dialog or no pick gives an empty name. That clears both the field and the saved
    // setting, and cmdPrint8_Click then takes the Word path.
    const QString chosen = Dialogs().pickList(req, r) && r.picked ? r.dscp : QString();
    textKXPrinter->setText(chosen);
    catalogue::SaveKXPrinter(chosen);
}

int fmQMP160::selectedSet() const
{
    const int r = fg0->row();
    // A row counts as selected only when it is a data row with a non-blank set code.
    return r >= fg0->fixedRows() && r < fg0->rows() && !fg0->textMatrix(r, kSetCode).trimmed().isEmpty() ? r : -1;
}

void fmQMP160::cmdPrint_Click()
{
    Guard(QStringLiteral("cmdPrint_Click"), Reporter::Log, [&] {
        frmPrint &w = frmPrint::instance();
        // This print uses the shared frmPrint instance and ends with a modal preview. The other
        // prints use the blank instance and ShowBeside.
        w.ResetPage(10);
        w.fvHeader = QStringLiteral("桌菜列印");
        PageDocument *doc = w.vsp();
        doc->setOrientation(PageDocument::Landscape);
        doc->setTableSep(QStringLiteral("|;"));
        doc->startDoc();
        // The landscape page is split into four columns, and each set menu starts a new column.
        doc->setColumns(4);
        w.AddFGCells({w.fvHeader});
        bool first = true;
        for (int r = fg0->fixedRows(); r < fg0->rows(); ++r) {
            // Rows with a blank set code are skipped entirely.
            const QString code = fg0->textMatrix(r, kSetCode).trimmed();
            if (code.isEmpty())
                continue;
            if (!first)
                doc->columnBreak();
            first = false;
            doc->moveDown(200);
            doc->setFontSize(14);
            doc->setFontBold(true);
            const QString name = fg0->textMatrix(r, kSetName);
            doc->addTableCells(QStringLiteral("<2800;"), {}, {{name}});
            // AddFGCells receives the same lines as the page: the header, then each set name and
            // its dish names.
            w.AddFGCells({name});
            doc->moveDown(200);
            doc->setFontSize(12);
            doc->setFontBold(false);
            QVector<QStringList> dishes;
            for (const auto &d : catalogue::SetDishes(gvCnn, code)) {
                dishes.append({d.first});
                w.AddFGCells({d.first});
            }
            if (!dishes.isEmpty())
                doc->addTableCells(QStringLiteral("<2800;"), {}, dishes);
        }
        // The document is returned to one column before endDoc.
        doc->setColumns(1);
        doc->endDoc();
        w.ShowModal();
    });
}

void fmQMP160::cmdMatForm1_Click()
{
    Guard(QStringLiteral("cmdMatForm1_Click"), Reporter::Log, [&] {
        // The form needs a selected set that has at least one dish; otherwise only a status
        // message is shown.
        const int r = selectedSet();
        if (r < 0) {
            setMsg(QStringLiteral("請先選擇桌菜項目.."));
            return;
        }
        const auto dishes = catalogue::SetDishes(gvCnn, fg0->textMatrix(r, kSetCode).trimmed());
        if (dishes.isEmpty()) {
            setMsg(QStringLiteral("沒有設定菜式"));
            return;
        }
        frmPrint &w = frmPrint::blankInstance();
        w.ResetPage();
        PageDocument *doc = w.vsp();
        doc->startDoc();
        doc->setTableSep(QStringLiteral("|;"));
        doc->setFontSize(14);
        doc->textAt(1000, doc->currentY(), QStringLiteral("桌菜: ") + fg0->textMatrix(r, kSetName));
        doc->moveDown(doc->lineHeight() + 200);
        QVector<QStringList> rows;
        // Two lines a dish: room to write in.
        for (const auto &d : dishes)
            rows.append({d.first + QLatin1Char('\n'), QString(), QString(), QString()});
        // There are four columns, the name left-aligned and the other three centred, with headings
        // for name, ingredients, method and calories.
        doc->addTableCells(QStringLiteral("<2400|^2500|^3500|^1500;"),
                           {{QStringLiteral("   菜 名"), QStringLiteral("用料"), QStringLiteral("作法"), QStringLiteral("熱量")}}, rows);
        doc->endDoc();
        ShowBeside(w);
    });
}

void fmQMP160::cmdPrint8_Click()
{
    // A configured card printer always wins: the Word path is not tried even if the card cannot be
    // printed.
    if (!textKXPrinter->text().trimmed().isEmpty()) {
        PrintKX();
        return;
    }
    Guard(QStringLiteral("cmdPrint8_Click"), Reporter::Log, [&] {
        // Nothing is written while Word is detected as running.
        if (DetectWord()) {
            Dialogs().messageBox(DialogService::Icon::Warning, AppTitle(), QStringLiteral("Word 程式已經在執行中, 請先把Word關掉."));
            return;
        }
        const QString dat = gvProgDir + QStringLiteral("/../DAT/");
        // The template is looked for in the DAT folder next to the program folder. Without one,
        // the user is asked for a file name.
        const QString templateFile = BookingDocuments::FindTemplate(dat, QStringLiteral("訂席標準範本"));
        if (templateFile.isEmpty()) {
            setMsg(QStringLiteral("請指定檔名"));
            return;
        }
        const int r = selectedSet();
        if (r < 0) {
            setMsg(QStringLiteral("請先選擇桌菜項目.."));
            return;
        }
        QVector<std::pair<QString, QString>> rows;
        // Only dishes with a non-blank name go on the card, each with its column 6 text.
        for (int k = fg1->fixedRows(); k < fg1->rows(); ++k)
            if (!fg1->textMatrix(k, kDishName).trimmed().isEmpty())
                rows.append({fg1->textMatrix(k, kDishName), fg1->textMatrix(k, kDishForeign)});
        setMsg(QStringLiteral("載入Word APP..."));
        setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The destructor of this local object restores the cursor and re-enables the window on
        // every exit path below, including the early returns.
        struct Restore { fmQMP160 *w; ~Restore() { QApplication::restoreOverrideCursor(); w->setEnabled(true); } } restore{this};
        setMsg(QStringLiteral("開啟範本檔: ") + templateFile);
        const QString output = BookingDocuments::OutputInFamily(dat + QStringLiteral("標準桌菜.doc"), templateFile);
        bool markerMissing = false;
        QString error;
        // The card title is the set name, ten spaces, then the set description. All collected
        // dishes are passed to CardDishes.
        if (!catalogue::WriteSetMenuWord(templateFile, output, fg0->textMatrix(r, kSetName) + QString(10, QLatin1Char(' ')) + fg0->textMatrix(r, kSetDscp),
                                         catalogue::CardDishes(rows, int(rows.size())), chkL2R->isChecked(), &markerMissing, &error)) {
            setMsg(QStringLiteral("無法寫入: ") + output + QStringLiteral(" (") + error + QLatin1Char(')'));
            ErrLog(QStringLiteral("cmdPrint8_Click"), QmpError(-1, error));
            return;
        }
        setMsg(QStringLiteral("建立新檔: ") + output);
        // With a missing marker the file has still been written, but it is not opened.
        if (markerMissing) {
            setMsg(QStringLiteral("範本檔標籤錯誤: ") + QStringLiteral("BM_I01"));
            return;
        }
        Launcher().open(output);
    });
}

void fmQMP160::PrintKX()
{
    Guard(QStringLiteral("PrintKX"), Reporter::Log, [&] {
        QVector<std::pair<QString, QString>> rows;
        for (int k = fg1->fixedRows(); k < fg1->rows(); ++k)
            if (!fg1->textMatrix(k, kDishName).trimmed().isEmpty())
                rows.append({fg1->textMatrix(k, kDishName), fg1->textMatrix(k, kDishForeign)});
        // With no named dish there is nothing to lay out, so a critical message is shown instead.
        if (rows.isEmpty()) {
            Dialogs().messageBox(DialogService::Icon::Critical, AppTitle(), QStringLiteral("無資料"));
            return;
        }
        const QString printer = textKXPrinter->text().trimmed();
        // The printer is named in the document only when it is installed; otherwise the card is
        // laid out for the default device and the user is warned below.
        const bool installed = PageDocument::isPrinterInstalled(printer);
        frmPrint &w = frmPrint::blankInstance();
        w.ResetPage();
        PageDocument *doc = w.vsp();
        if (installed)
            doc->setPrinterName(printer);
        doc->setOrientation(PageDocument::Portrait);
        doc->setMarginLeft(0);
        doc->setMarginRight(0);
        doc->startDoc();
        doc->setFontName(QStringLiteral("標楷體"));
        doc->setFontSize(18);
        // CardLayout places each glyph at a fixed position, in the order given by chkL2R.
        for (const catalogue::CardGlyph &g : catalogue::CardLayout(catalogue::CardDishes(rows), chkL2R->isChecked()))
            doc->textAt(g.x, g.y, g.text);
        doc->setFontSize(14);
        const int r = selectedSet();
        // The set code is printed at its fixed spot only when a set is selected.
        if (r >= 0)
            doc->textAt(catalogue::CardCodeX(), catalogue::CardCodeY(), fg0->textMatrix(r, kSetCode));
        doc->endDoc();
        // The card is shown in the preview first, so that the card stock can be checked
        // before printing from there (on the card printer, which the document names). A
        // card printer that is not there is said plainly.
        if (!installed)
            Dialogs().messageBox(DialogService::Icon::Warning, AppTitle(),
                                 QStringLiteral("找不到KX印表機: ") + printer + QStringLiteral("\n請至[印表機設定]重新指定; 菜單改以預覽顯示."));
        ShowBeside(w);
    });
}
