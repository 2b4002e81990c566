/*
 * Keeps the one installed dialog service in a function-local static that starts as the console
 * service, and gives the defaults of the shared windows. The confirmation becomes a question box
 * with its record set shown transposed, the timed message becomes an information box, and the date
 * and keypad windows answer false. The console service prints each box to standard error and
 * answers Yes or Ok, so under it every confirmation counts as OK.
 */
#include "DialogService.h"
#include "Globals.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>

namespace {
std::unique_ptr<DialogService> &current()
{
    // Created on first use, so Dialogs() never sees an empty pointer.
    static std::unique_ptr<DialogService> service = std::make_unique<ConsoleDialogService>();
    return service;
}
}

int ConsoleDialogService::messageBox(Icon icon, const QString &title, const QString &text, Buttons buttons)
{
    const char *kind = icon == Icon::Critical ? "error" : icon == Icon::Warning ? "warning" : "message";
    std::fprintf(stderr, "[%s] %s: %s\n", kind, qUtf8Printable(title), qUtf8Printable(text));
    return buttons == Buttons::YesNo ? Yes : Ok;
}

// The reference is to the installed object and does not outlive the next SetDialogService.
DialogService &Dialogs() { return *current(); }

void SetDialogService(std::unique_ptr<DialogService> service)
{
    current() = service ? std::move(service) : std::make_unique<ConsoleDialogService>();
}

QString AppTitle()
{
    return gvExeName.isEmpty() ? QStringLiteral("QMP460") : gvExeName.toUpper();
}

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
    return messageBox(Icon::Question, r.title, text.trimmed(), r.okOnly() ? Buttons::Ok : Buttons::OkCancel) == Ok;
}

void DialogService::msgShowMsg(const QString &msg, int)
{
    messageBox(Icon::Information, AppTitle(), msg);
}

bool DialogService::pickDate(const QString &, QString &) { return false; }
bool DialogService::showInput(QString &, const QString &) { return false; }
bool DialogService::enterPWD(QString &, const QString &) { return false; }
