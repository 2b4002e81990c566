/*
 * Writes prepared kitchen data into the print preview window's page document. WriteTickets lays
 * the tickets out in text columns, one ticket per column, using the fonts and table format of the
 * set's layout, then copies the set's CSV rows into the window. WriteCostSheet writes the
 * booking's header fields in two columns, then the cost lines as a table, then the totals below
 * it.
 */
#include "ui/documents/uiKitchenPrints.h"
#include "ui/widgets/PageDocument.h"
#include "ui/dialogs/frmPrint.h"

using namespace qmp;

void uiKitchenPrints::WriteTickets(frmPrint &w, const KitchenTicketSet &set)
{
    const TicketLayout &l = set.layout;
    w.ResetPage(30);
    PageDocument *doc = w.vsp();
    doc->setOrientation(l.landscape ? PageDocument::Landscape : PageDocument::Portrait);
    // Narrow side margins: five dish tables of 3000 twips side by side on a landscape A4 page.
    doc->setMarginLeft(400);
    doc->setMarginRight(400);
    doc->setColumnSpacing(200);
    doc->startDoc();
    // The column count is set after startDoc, and the document goes back to one column before
    // endDoc.
    doc->setColumns(l.pageColumns);
    doc->setTableSep(QStringLiteral("|;"));
    doc->setFontName(QStringLiteral("標楷體"));
    doc->setFontBold(false);
    bool first = true;
    for (const KitchenTicket &t : set.tickets) {
        // Each ticket begins a text column of its own: the tickets fill the columns in order.
        if (!first)
            doc->columnBreak();
        first = false;
        doc->setFontSize(l.dateSize);
        doc->paragraph(t.dateLine);
        doc->setFontSize(l.tableSize);
        doc->paragraph(t.tableLine);
        doc->setFontSize(l.titleSize);
        doc->paragraph(t.titleLine);
        doc->paragraph(t.customerLine);
        doc->moveDown(80);
        doc->setFontSize(l.noteSize);
        for (const QString &note : t.notes)
            doc->paragraph(note);
        doc->setFontSize(l.dishSize);
        QVector<QStringList> body = t.dishes;
        // Each dish table ends with an extra row holding only the handler caption in its second
        // cell. The table's heading row is "." beside the ticket heading.
        body.append({QString(), QStringLiteral("經手人:")});
        doc->addTableCells(l.format, {{QStringLiteral("."), t.heading}}, body);
    }
    doc->setColumns(1);
    doc->endDoc();
    // The CSV rows come from the set as a whole, not from the tickets written above.
    for (const QStringList &row : set.csvRows)
        w.AddFGCells(row);
}

void uiKitchenPrints::WriteCostSheet(frmPrint &w, const DocSnapshot &s, const CostSheet &c)
{
    w.ResetPage();
    w.fvHeader = QStringLiteral("訂席成本單");
    PageDocument *doc = w.vsp();
    doc->setOrientation(PageDocument::Portrait);
    doc->startDoc();
    doc->setColumns(2);
    doc->setFontSize(12);
    // Each line is a caption followed by the text of the named box in the snapshot. Six lines fill
    // each of the two columns, split by the column break.
    auto line = [&](const char *label, const char *box) { doc->paragraph(QString::fromUtf8(label) + s.box(QString::fromLatin1(box))); };
    line("宴席日期：", "txtBookDate");
    line("宴席時段：", "txtTimeCode");
    line("訂席編號：", "txtRsvCode");
    line("    桌名：", "txtTblName");
    line("    桌數：", "txtRsvCount");
    line("宴客主題：", "txtTitlePrint");
    doc->columnBreak();
    line("客戶編號：", "txtCustNo");
    line("客戶名稱：", "txtCorpName");
    line("  連絡人：", "txtContact");
    line("    電話：", "txtTel");
    line("  訂席人：", "txtRsvName");
    line("訂席日期：", "txtRsvDate");
    doc->setColumns(1);
    doc->moveDown(300);
    doc->setTableSep(QStringLiteral("|;"));
    QVector<QStringList> rows;
    for (const CostLine &l : c.lines)
        rows.append({l.itemNo, l.name, l.dscp, l.code, CostSheet::Money(l.costCents)});
    const quint32 yellow = 0x00FFFF;   // RGB 255, 255, 0 as 0xBBGGRR
    doc->addTableCells(QStringLiteral("<800|<3000|<2000|<2500|>1800;"),
                       {{QStringLiteral("項."), QStringLiteral("菜 式 名 稱"), QStringLiteral("菜式說明"), QStringLiteral("項目代號"), QStringLiteral("成  本")}},
                       rows, yellow);
    doc->moveDown(500);
    doc->paragraph(QStringLiteral("單桌成本：") + CostSheet::Money(c.tableCostCents));
    doc->paragraph(QStringLiteral("實收金額：") + CostSheet::Whole(c.amountCents));
    doc->paragraph(QStringLiteral("  總成本：") + CostSheet::Money(c.totalCostCents));
    doc->paragraph(QStringLiteral("  總金額：") + CostSheet::Whole(c.totalAmountCents));
    doc->paragraph(QStringLiteral("  毛利率：") + c.marginText() + QLatin1Char('%'));
    doc->endDoc();
}
