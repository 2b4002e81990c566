/*
 * Holds the process's single DialogService behind Dialogs(). It starts as the console service,
 * which prints each box to standard error and answers with the box's default button;
 * SetDialogService swaps it. The base class gives window-less defaults: the confirmation becomes a
 * question box with the record transposed into text, and the timed message becomes an information
 * box. The date, colour, file, keypad and pick-list calls report no choice. PickRequest's
 * factories fill only the fields their form uses, and formName, windowTitle and headings derive
 * the window's texts from the form and any caller overrides.
 */
#include "core/base/DialogService.h"
#include "core/base/Globals.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

namespace {
// A function-local static, so the console service exists on first use and Dialogs() always has a
// service. SetDialogService assigns through this reference, which destroys the previous service.
std::unique_ptr<DialogService> &current()
{
    static std::unique_ptr<DialogService> service = std::make_unique<ConsoleDialogService>();
    return service;
}
}

// Maps the requested default onto a button of the set. Button(0) or a button outside the set gives
// Ok or Yes; for example, OkCancel with Button(0) gives Ok, and YesNo with No gives No.
DialogService::Button DialogService::DefaultButton(Buttons buttons, Button requested)
{
    switch (buttons) {
    case Buttons::Ok: return Ok;
    case Buttons::OkCancel: return requested == Cancel ? Cancel : Ok;
    case Buttons::YesNo: return requested == No ? No : Yes;
    }
    return Ok;
}

int ConsoleDialogService::messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons,
                                     Button defaultButton)
{
    const char *kind = icon == Icon::Critical ? "error" : icon == Icon::Warning ? "warning" : "message";
    std::fprintf(stderr, "[%s] %s: %s\n", kind, qUtf8Printable(title), qUtf8Printable(text));
    // A console has no user, so the answer is always the default for this set of buttons.
    return DefaultButton(buttons, defaultButton);
}

DialogService &Dialogs() { return *current(); }

void SetDialogService(std::unique_ptr<DialogService> service)
{
    // A null argument installs a fresh console service, so Dialogs() keeps a service to return.
    current() = service ? std::move(service) : std::make_unique<ConsoleDialogService>();
}

QString AppTitle()
{
    // The upper-cased exe name, so gvExeName abc gives the title ABC.
    return gvExeName.isEmpty() ? QStringLiteral("QMP460") : gvExeName.toUpper();
}

// Column names come from the record before any row is read. Reading then starts at the query's
// current position and consumes every remaining row.
DlgRecordSet DlgRecordSet::fromQuery(QSqlQuery &q)
{
    DlgRecordSet rs;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        rs.fields << rec.fieldName(i);
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < rec.count(); ++i)
            row << (q.isNull(i) ? QVariant() : q.value(i));
        rs.records << row;
    }
    return rs;
}

bool DialogService::sureShowMsg(const SureRequest &r)
{
    QString text = r.msg;
    if (r.rst) {
        // The record as "field: value" lines below the message.
        for (int f = 0; f < r.rst->fields.size(); ++f) {
            QStringList values;
            for (const QVariantList &rec : r.rst->records)
                values << (f < rec.size() ? rec[f].toString() : QString());
            text += QStringLiteral("\n") + r.rst->fields[f] + QStringLiteral(": ") + values.join(QStringLiteral(" | "));
        }
    }
    // trimmed drops the leading newline when msg is empty. The result is true only when the box
    // returns Ok, so on the console service an OK-and-Cancel box counts as confirmed.
    return messageBox(Icon::Question, r.title, text.trimmed(), r.okOnly() ? Buttons::Ok : Buttons::OkCancel) == Ok;
}

// The seconds are ignored; a service without windows shows a plain information box under AppTitle.
void DialogService::msgShowMsg(const QString &msg, int)
{
    messageBox(Icon::Information, AppTitle(), msg);
}

// Defaults for a service without windows: false or empty text, with the out arguments left
// unchanged.
bool DialogService::pickDate(const QString &, QString &, const QString &) { return false; }
bool DialogService::pickColor(quint32 &) { return false; }
QString DialogService::saveFileName(const QString &, const QString &, const QString &) { return {}; }
QString DialogService::openFileName(const QString &, const QString &, const QString &) { return {}; }
bool DialogService::showInput(QString &, const QString &) { return false; }
bool DialogService::enterPWD(QString &, const QString &) { return false; }

bool DialogService::pickList(const PickRequest &, PickResult &result)
{
    // The result is reset, so a caller reading it after false sees picked false and row -1.
    result = PickResult();
    return false;
}

// ---- pick lists ----------------------------------------------------------------------

PickRequest PickRequest::Combo(const QString &sql, const QVariantList &params)
{
    // Each factory sets form and only the fields that form reads; the rest keep the member
    // defaults of null cnn, no labels and an empty title.
    PickRequest r;
    r.form = Form::Combo;
    r.sql = sql;
    r.params = params;
    return r;
}

PickRequest PickRequest::ComboRST(const DlgRecordSet &rst)
{
    PickRequest r;
    r.form = Form::Combo;
    r.rst = rst;
    return r;
}

PickRequest PickRequest::Pick(const QString &sql, const QVariantList &params, DbConn *cnn)
{
    PickRequest r;
    r.form = Form::Pick;
    r.sql = sql;
    r.params = params;
    r.cnn = cnn;
    return r;
}

PickRequest PickRequest::PickF1(const DlgRecordSet &rst)
{
    PickRequest r;
    r.form = Form::PickF1;
    r.rst = rst;
    return r;
}

PickRequest PickRequest::PickF2(const QList<QStringList> &rows)
{
    PickRequest r;
    r.form = Form::PickF2;
    r.rows = rows;
    return r;
}

PickRequest PickRequest::Code(const QString &sql, const QVariantList &params)
{
    PickRequest r;
    r.form = Form::Code;
    r.sql = sql;
    r.params = params;
    return r;
}

PickRequest PickRequest::Select(const DlgRecordSet &rst, const QString &head, const QString &title, bool singleButton)
{
    PickRequest r;
    r.form = Form::Select;
    r.rst = rst;
    r.head = head;
    r.title = title;
    r.singleButton = singleButton;
    return r;
}

QString PickRequest::formName() const
{
    switch (form) {
    case Form::Combo: return QStringLiteral("frmCombo");
    case Form::Pick: return QStringLiteral("frmPick");
    case Form::PickF1: return QStringLiteral("frmPickF1");
    case Form::PickF2: return QStringLiteral("frmPickF2");
    case Form::Code: return QStringLiteral("frmCode");
    case Form::Select: return QStringLiteral("frmSelect");
    }
    return {};
}

QString PickRequest::windowTitle() const
{
    // A caller's title wins. Otherwise Combo and PickF1 share one title, Select has its own, and
    // Pick, PickF2 and Code share the last one.
    if (!title.isEmpty())
        return title;
    switch (form) {
    case Form::Combo:
    case Form::PickF1: return QStringLiteral("選取項目輔助視窗");
    case Form::Select: return QStringLiteral("輔助輸入視窗");   // the title of a call without one
    default: return QStringLiteral("代碼輸入輔助視窗");
    }
}

// PickF1 lists no heading row. Select uses head when given, else the record set's field names;
// each part of head loses one leading <, ^ or > character, so "<a|^b|c" gives a, b, c. The other
// forms give two headings, and a label given even as empty text replaces its default.
QStringList PickRequest::headings() const
{
    if (form == Form::PickF1)
        return {};
    if (form == Form::Select) {
        if (head.isEmpty())
            return rst ? rst->fields : QStringList();
        QStringList heads = head.split(QLatin1Char('|'));
        for (QString &h : heads)
            if (!h.isEmpty() && (h[0] == u'<' || h[0] == u'^' || h[0] == u'>'))
                h.remove(0, 1);
        return heads;
    }
    return {label1.value_or(QStringLiteral("代碼")), label2.value_or(QStringLiteral("說明"))};
}
