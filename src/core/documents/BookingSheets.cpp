// The workbook and presentation documents of a booking: the event order from an Excel or
// PowerPoint template, the table card from a workbook template, and the template writer the
// kitchen production order uses.
#include "core/documents/BookingDocuments.h"
#include <QHash>
#include "core/base/DialogService.h"
#include "core/base/Helpers.h"
#include "core/documents/LegacyConvert.h"
#include "core/base/Logs.h"
#include "core/base/QmpError.h"
#include "core/documents/SheetDocuments.h"
#include "core/app/Startup.h"
#include <QFileInfo>

using namespace qmp;

namespace {

// The .xlsx or .pptx to fill for a template (a legacy one converted by LibreOffice); empty
// with the reason on the status panel.
QString ModernTemplate(const DocHost &host, const QString &templateFile, const QString &format)
{
    // The template is named on the status panel before any check, so a later failure message
    // follows it.
    host.status(QStringLiteral("開啟範本檔: ") + templateFile);
    // A template whose extension differs from the wanted format (say .xls when "xlsx" is asked)
    // must be converted, so it is refused at once when OfficeProgram finds no office program. The
    // comparison ignores case, so ".XLSX" counts as modern.
    if (GetFileExt(templateFile).compare(format, Qt::CaseInsensitive) != 0 && OfficeProgram().isEmpty()) {
        host.status(QStringLiteral("範本檔須安裝 LibreOffice 才能使用: ") + templateFile);
        return QString();
    }
    QString error;
    // TemplateFileAs gives the file to open, or an empty path with the reason in error; the empty
    // path is returned so the caller stops.
    const QString file = TemplateFileAs(templateFile, format, &error);
    if (file.isEmpty()) {
        host.status(QStringLiteral("範本檔無法開啟: ") + templateFile + QStringLiteral(" (") + error + QLatin1Char(')'));
        ErrLog(QStringLiteral("OpenTemplate"), QmpError(-1, templateFile + QStringLiteral(": ") + error));
    }
    return file;
}

// Reports a template whose file was found but could not be opened as a document, in the same words
// and log entry ModernTemplate uses.
void Refused(const DocHost &host, const QString &templateFile, const QString &error)
{
    host.status(QStringLiteral("範本檔無法開啟: ") + templateFile + QStringLiteral(" (") + error + QLatin1Char(')'));
    ErrLog(QStringLiteral("OpenTemplate"), QmpError(-1, templateFile + QStringLiteral(": ") + error));
}

} // namespace

// Refuses while Excel is running. The texts of sheet 1 within rows by cols are filled; a
// dishColumn above 0 also writes the dish list there. Returns whether deliverPackage wrote the
// output.
bool BookingDocuments::WriteExcel(const QString &templateFile, const QString &output, int rows, int cols, int dishColumn, bool backup)
{
    if (DetectExcel()) {
        Dialogs().msgShowMsg(QStringLiteral("Excel 程式已經在執行中, 請先把Excel關掉."), 15);
        return false;
    }
    // Guard reports a thrown error in a message box and makes the result false.
    return Guard(QStringLiteral("WriteExcel"), Reporter::Msg, [&] {
        m_host.status(QStringLiteral("載入Excel APP..."));
        m_host.busy(true);
        // The destructor runs on every way out of the lambda, thrown errors included, so Excel is
        // exited and the busy state cleared whatever step failed.
        struct Restore { const DocHost &h; ~Restore() { ExitExcelApp(); h.busy(false); } } restore{m_host};
        if (!InitExcelApp()) {
            m_host.status(QStringLiteral("Excel啟動有問題, 請重開機再試一次"));
            return false;
        }
        const QString file = ModernTemplate(m_host, templateFile, QStringLiteral("xlsx"));
        if (file.isEmpty())
            return false;
        SpreadsheetDocument book;
        QString error;
        if (!book.open(file, &error)) {
            Refused(m_host, templateFile, error);
            return false;
        }
        m_host.status(QStringLiteral("存檔: ") + output);
        m_tags.ForgetLookups();
        // A workbook repeats its texts from cell to cell; each distinct text is filled once
        // (the values of one document do not change while it is written).
        QHash<QString, QString> filled;
        // The callback maps a cell's text to its filled text; with the cache, a text repeated in,
        // say, 30 cells is run through ReplaceString once.
        book.replaceTexts(1, rows, cols, [&](const QString &text) {
            auto it = filled.constFind(text);
            if (it == filled.cend())
                it = filled.insert(text, m_tags.ReplaceString(text));
            return *it;
        });
        // Dish k (from 0) takes rows 1+3k and 2+3k of the column, name above foreign name, leaving
        // the third row blank; the third dish lands on rows 7 and 8. These writes come after the
        // fill, so they overwrite whatever the fill put in those cells.
        if (dishColumn > 0) {
            int row = 1;
            // The card lists the dishes a menu prints: combo headings are never printed.
            for (const menu::DishRow &dish : m_s.printedDishes()) {
                book.setCellText(1, row, dishColumn, dish[menu::ColName]);
                book.setCellText(1, row + 1, dishColumn, dish[menu::ColForeign]);
                row += 3;
            }
        }
        // The filled package is written to output by deliverPackage, which is told whether to keep
        // a backup.
        return deliverPackage(book.package(), QStringLiteral("xlsx"), output, backup);
    }, false);
}

// Builds the table card from a workbook template in dataDir. The result holds the output path,
// whether it was written and whether it was opened.
DocResult BookingDocuments::WriteTCardByXLS(const QString &templateName)
{
    DocResult res;
    Guard(QStringLiteral("WriteTCardByXLS"), Reporter::Msg, [&] {
        const QString templateFile = m_folders.dataDir + templateName;
        // A name holding a path separator is refused, so only a file directly in dataDir is used.
        if (templateName.contains(QLatin1Char('/')) || templateName.contains(QLatin1Char('\\')) || !QFileInfo(templateFile).isFile()) {
            m_host.status(QStringLiteral("找不到樣本檔(") + templateFile + QLatin1Char(')'));
            return;
        }
        QString wordDate;
        // Only the parameter value "Y" selects the dated form of the output name; any other value,
        // empty included, does not.
        getParamValue(m_cnn, QStringLiteral("WordDate"), wordDate);
        const QString output = EventOrderName(EventOrderFolder(), templateName, wordDate == u"Y");
        res.output = output;
        if (QFileInfo::exists(output)) {
            SureRequest r;
            r.msg = QStringLiteral("此確認單已存在,是否要重新產生新的確認單?");
            r.title = QStringLiteral("訊息視窗");
            r.pvReturn = QStringLiteral("Y");
            // Declining keeps the existing file: it is opened, and written stays false.
            if (!Dialogs().sureShowMsg(r)) {
                res.opened = openOutput(output);
                return;
            }
        } else {
            m_host.status(QStringLiteral("新檔案"));
        }
        // The card reads 34 rows of column 1, puts dishes in column 3 and keeps a backup.
        if (!WriteExcel(templateFile, output, 34, 1, 3, true))
            return;
        res.written = true;
        m_host.status(QStringLiteral("已寫入:") + output);
        res.opened = openOutput(output);
    });
    return res;
}

// Works like WriteExcel, but on a presentation and with only two tags filled.
bool BookingDocuments::WritePowerPoint_EO(const QString &templateFile, const QString &output, bool backup)
{
    if (DetectPowerPoint()) {
        Dialogs().msgShowMsg(QStringLiteral("PowerPoint 程式已經在執行中, 請先把PowerPoint關掉."), 15);
        return false;
    }
    return Guard(QStringLiteral("WritePowerPoint_EO"), Reporter::Msg, [&] {
        m_host.status(QStringLiteral("載入PowerPoint APP..."));
        m_host.busy(true);
        struct Restore { const DocHost &h; ~Restore() { ExitPowerPointApp(); h.busy(false); } } restore{m_host};
        if (!InitPowerPointApp()) {
            m_host.status(QStringLiteral("PowerPoint啟動有問題, 請重開機再試一次"));
            return false;
        }
        const QString file = ModernTemplate(m_host, templateFile, QStringLiteral("pptx"));
        if (file.isEmpty())
            return false;
        PresentationDocument pres;
        QString error;
        if (!pres.open(file, &error)) {
            Refused(m_host, templateFile, error);
            return false;
        }
        m_host.status(QStringLiteral("建立新檔: ") + output);
        // The two tags are matched exactly as written and take the box text as it stands, without
        // going through the tag filler.
        pres.replaceText(QStringLiteral("[Tblname]"), m_s.box(QStringLiteral("txtTblName")));
        pres.replaceText(QStringLiteral("[titleprint]"), m_s.box(QStringLiteral("txtTitlePrint")));
        return deliverPackage(pres.package(), QStringLiteral("pptx"), output, backup);
    }, false);
}

DocResult BookingDocuments::PrintKitchenOrder()
{
    DocResult res;
    // Reports thrown errors in a message box; the result then keeps whatever was set before the
    // error.
    Guard(QStringLiteral("cmdPrint10A_Click"), Reporter::Msg, [&] {
        const QString rsv = m_s.box(QStringLiteral("txtRsvCode")).trimmed();
        if (rsv.isEmpty()) {
            m_host.status(QStringLiteral("沒有訂席記錄或該訂席資料未存檔"));
            return;
        }
        QString name = templateName;
        // The KitchenList parameter is read only when templateName is empty. Its absence and an
        // empty value are told apart by the two messages.
        if (name.isEmpty() && !getParamValue(m_cnn, QStringLiteral("KitchenList"), name)) {
            m_host.status(QStringLiteral("參數設定檔沒有[出品單]的參數(KitchenList)"));
            return;
        }
        name = name.trimmed();
        if (name.isEmpty()) {
            m_host.status(QStringLiteral("參數設定檔沒有[出品單]檔名,請檢查"));
            return;
        }
        const QString templateFile = m_folders.dataDir + name;
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || !QFileInfo(templateFile).isFile()) {
            m_host.status(QStringLiteral("找不到樣本檔(") + templateFile + QLatin1Char(')'));
            return;
        }
        // The template name ends the output name, after the reservation code part, so the output's
        // extension is the template's own.
        const QString output = outputFolder(m_folders.dataDir) + SafeNamePart(rsv) + name;
        const QString ext = GetFileExt(output).toUpper();
        // Word templates go to WriteWord_EO without a backup, and workbooks to WriteExcel over 80
        // by 80 cells without a dish column. Any other extension returns with nothing written and
        // no output set.
        if (ext == u"DOC" || ext == u"DOCX")
            res.written = WriteWord_EO(templateFile, output, false);
        else if (ext == u"XLS" || ext == u"XLSX")
            res.written = WriteExcel(templateFile, output, 80, 80, 0);
        else
            return;
        // A writer that failed has said why (naming the template); the file there, if any,
        // is an earlier order and is neither announced nor opened.
        if (!res.written)
            return;
        res.output = output;
        m_host.status(QStringLiteral("已寫入:") + output);
        res.opened = openOutput(output);
    });
    return res;
}
