/*
 * Applies form conventions to the widgets whose object names start with "txt", "cbo", "opt" or
 * "chk". These helpers clear fields, lock and unlock them with the edit and locked colours, select
 * a field's text on focus, let Enter and the arrow keys move the focus, and strip NUL characters
 * that a user types. The grid input-method helpers share one static record of the tracked grid and
 * cell. IMEMode_FG must record a grid before CheckIME changes any input hints. StartDoc opens a
 * file or an address with the program the desktop associates with it.
 */
#include "ui/widgets/uiEdit.h"
#include "core/base/Globals.h"
#include "core/base/Logs.h"
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

namespace {
// These are the widget kinds that setReadOnly acts on. LockControls disables the other kinds
// instead.
bool isTextBox(QWidget *w)
{
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)
           || qobject_cast<QAbstractSpinBox *>(w);
}

void setReadOnly(QWidget *w, bool ro)
{
    if (auto *e = qobject_cast<QLineEdit *>(w)) e->setReadOnly(ro);
    else if (auto *t = qobject_cast<QTextEdit *>(w)) t->setReadOnly(ro);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) p->setReadOnly(ro);
    else if (auto *s = qobject_cast<QAbstractSpinBox *>(w)) s->setReadOnly(ro);
}

void setFieldColor(QWidget *w, const QColor &c)
{
    // Every mode change colours every field: one already in the colour is left alone.
    const bool combo = qobject_cast<QComboBox *>(w) != nullptr;
    // A widget still using its inherited palette is always recoloured, even when its base colour
    // already matches.
    if (w->testAttribute(Qt::WA_SetPalette) && w->palette().color(QPalette::Base) == c
        && (!combo || w->palette().color(QPalette::Button) == c))
        return;
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    if (combo)
        p.setColor(QPalette::Button, c); // a drop-down list draws its face with the button colour
    w->setPalette(p);
}

// The prefix match is case-sensitive: "txtName" matches "txt", but "TxtName" does not.
bool named(const QWidget *w, const char *prefix) { return w->objectName().startsWith(QLatin1String(prefix)); }

// A candidate must be in the same window, take Tab focus, be enabled and be visible within the
// window. Widgets that hand their focus to a proxy are passed over.
bool isTabCandidate(QWidget *w, QWidget *window)
{
    return w->window() == window && !w->isWindow() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
           && w->isEnabled() && w->isVisibleTo(window) && !w->focusProxy();
}

// InstallEditConventions installs this filter on "txt" and "cbo" widgets. It is parented to the
// form, so it goes away with the form.
class EditConventionFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        auto *w = qobject_cast<QWidget *>(obj);
        if (!w)
            return false;
        if (ev->type() == QEvent::FocusIn) {
            // After a mouse click the press itself places the cursor; select once it is done.
            QPointer<QWidget> guard(w);
            // The timer's context is the widget, and the guard also checks that the widget still
            // has the focus when the timer fires.
            QTimer::singleShot(0, w, [guard] { if (guard && guard->hasFocus()) SelAll(guard); });
        } else if (ev->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(ev);
            // Any combination with Alt, Ctrl or Shift reaches the widget unchanged.
            if (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier))
                return false;
            // Several-line boxes keep Enter and the arrows for their own text.
            if (qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
                return false;
            // While a drop-down list is open, Enter and the arrows choose its items.
            if (auto *cbo = qobject_cast<QComboBox *>(w); cbo && cbo->view() && cbo->view()->isVisible())
                return false;
            // Only the keys that KeyMove handles are consumed. Every other key goes on to the
            // widget.
            return KeyMove(w, k->key());
        }
        return false;
    }
};

// Holds the one grid being tracked, its last cell, and whether an input method was active when
// IMEMode_FG last ran.
struct ImeState
{
    QString gridName;
    int row = 0, col = 0;
    bool active = false;
};
ImeState &imeState()
{
    static ImeState s;
    return s;
}
int &forcedIme()
{
    // -1 means the environment decides. ForceInputMethodActive sets 0 or 1 to force the answer off
    // or on.
    static int v = -1;
    return v;
}
// SetImeLatinColumns stores the grid's Latin-only columns under this property, and CheckIME reads
// them from it.
const char *kLatinColumns = "qmpImeLatinColumns";
}

// Returns false for a null widget, for a non-editable combo box and for any other widget with no
// text to select.
bool SelAll(QWidget *control)
{
    if (!control) return false;
    if (auto *e = qobject_cast<QLineEdit *>(control)) { e->setSelection(0, int(e->text().size())); return true; }
    if (auto *t = qobject_cast<QTextEdit *>(control)) { t->selectAll(); return true; }
    if (auto *p = qobject_cast<QPlainTextEdit *>(control)) { p->selectAll(); return true; }
    if (auto *s = qobject_cast<QAbstractSpinBox *>(control)) { s->selectAll(); return true; }
    if (auto *c = qobject_cast<QComboBox *>(control); c && c->lineEdit()) { c->lineEdit()->selectAll(); return true; }
    return false;
}

// Enter, Return and Down move forward, and Up moves backward. Any other key returns false without
// moving the focus.
bool KeyMove(QWidget *control, int key)
{
    if (!control) return false;
    bool next;
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) next = true;
    else if (key == Qt::Key_Up) next = false;
    else return false;
    QWidget *window = control->window();
    QWidget *w = control;
    // The focus chain is circular; one full turn without a candidate means there is none.
    for (int guard = 0; guard < 10000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        // Coming back to the starting widget means a full turn found no candidate.
        if (!w || w == control)
            return false;
        if (isTabCandidate(w, window)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

// An editable combo box only loses its typed text and keeps its list. A non-editable one is set to
// index -1, so it shows no item.
void ClearTextBoxes(QWidget *form)
{
    if (!form) return;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!named(w, "txt") && !named(w, "cbo"))
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(w)) e->clear();
        else if (auto *t = qobject_cast<QTextEdit *>(w)) t->clear();
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) p->clear();
        else if (auto *c = qobject_cast<QComboBox *>(w)) {
            if (c->isEditable()) c->clearEditText();
            else c->setCurrentIndex(-1);
        } else if (auto *s = qobject_cast<QAbstractSpinBox *>(w)) s->clear();
    }
}

void LockControls(QWidget *form)
{
    if (!form) return;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        // Text boxes become read-only rather than disabled. A "txt" widget that is not a text box
        // is left as it is.
        if (named(w, "txt")) {
            if (isTextBox(w)) {
                setReadOnly(w, true);
                setFieldColor(w, qmp::kLockedColor);
            }
        } else if (named(w, "cbo")) {
            w->setEnabled(false);
            setFieldColor(w, qmp::kLockedColor);
        } else if (named(w, "opt") || named(w, "chk")) {
            w->setEnabled(false);
        }
    }
}

void UnlockControls(QWidget *form)
{
    if (!form) return;
    // Combo boxes and radio buttons are enabled whatever their names are. A text box without Tab
    // focus stays read-only in the locked colour.
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (named(w, "txt") && isTextBox(w)) {
            const bool tabStop = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
            setReadOnly(w, !tabStop);
            setFieldColor(w, tabStop ? qmp::kEditColor : qmp::kLockedColor);
        } else if (qobject_cast<QComboBox *>(w)) {
            w->setEnabled(true);
            setFieldColor(w, qmp::kEditColor);
        } else if (qobject_cast<QRadioButton *>(w)) {
            w->setEnabled(true);
        }
    }
}

void RefuseNul(QLineEdit *edit)
{
    // The property marks an edit already handled, so a second call does not connect the handler
    // again.
    if (!edit || edit->property("qmpRefusesNul").toBool())
        return;
    edit->setProperty("qmpRefusesNul", true);
    // textEdited comes from the user only (typing, pasting, an input method), never from setText.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        if (!text.contains(QChar(u'\0')))
            return;
        const int cursor = edit->cursorPosition();
        // With the text "ab\0c\0d" and the cursor at 4 (after "c"), one NUL lies before the
        // cursor. The cursor goes to 3 in "abcd", still after "c".
        const int before = int(text.left(cursor).count(QChar(u'\0')));
        QString clean = text;
        clean.remove(QChar(u'\0'));
        edit->setText(clean);
        edit->setCursorPosition(cursor - before);
    });
}

void InstallEditConventions(QWidget *form)
{
    if (!form) return;
    // One filter is shared by all the matching widgets of the form.
    auto *filter = new EditConventionFilter(form);
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!named(w, "txt") && !named(w, "cbo"))
            continue;
        w->installEventFilter(filter);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            RefuseNul(e);
        else if (auto *c = qobject_cast<QComboBox *>(w); c && c->lineEdit())
            RefuseNul(c->lineEdit());
    }
}

// ---- input method in grids ---------------------------------------------------

bool qmp::InputMethodActive()
{
    // A forced state set through ForceInputMethodActive wins over the environment.
    if (forcedIme() >= 0)
        return forcedIme() == 1;
    const QString module = qEnvironmentVariable("QT_IM_MODULE").trimmed().toLower();
    // A set QT_IM_MODULE decides alone, and "compose", "none" and "simple" count as no input
    // method. Otherwise XMODIFIERS decides, so "@im=fcitx" counts as active and "@im=none" does
    // not.
    if (!module.isEmpty())
        return module != u"compose" && module != u"none" && module != u"simple";
    const QString xmod = qEnvironmentVariable("XMODIFIERS");
    return xmod.contains(QLatin1String("@im=")) && !xmod.contains(QLatin1String("@im=none"), Qt::CaseInsensitive);
}

void qmp::ForceInputMethodActive(int state) { forcedIme() = state; }

void SetImeLatinColumns(QWidget *grid, const QList<int> &columns)
{
    if (!grid) return;
    QVariantList v;
    for (int c : columns) v << c;
    grid->setProperty(kLatinColumns, v);
}

bool IMEMode_FG(QWidget *window, QWidget *grid, int row, int col)
{
    Q_UNUSED(window);
    ImeState &s = imeState();
    const QString name = grid ? grid->objectName() : QString();
    // Moving to another grid, or having no grid recorded, starts a new record.
    if (s.gridName.isEmpty() || s.gridName != name) {
        s.gridName = name;
        s.row = 0;
        s.col = 0;
    }
    s.active = qmp::InputMethodActive();
    s.row = row;
    s.col = col;
    return s.active;
}

void CheckIME(QWidget *window, QWidget *grid, int row, int col)
{
    ImeState &s = imeState();
    // Nothing happens unless IMEMode_FG found an input method on this same grid, or when the cell
    // has not changed.
    if (!s.active || !grid || grid->objectName() != s.gridName || (row == s.row && col == s.col))
        return;
    bool latin = false;
    for (const QVariant &v : grid->property(kLatinColumns).toList())
        if (v.toInt() == col) latin = true;
    // Latin columns ask for Latin-only input without prediction. Every other column clears the
    // hints again.
    const Qt::InputMethodHints hints = latin ? Qt::InputMethodHints(Qt::ImhPreferLatin | Qt::ImhLatinOnly | Qt::ImhNoPredictiveText)
                                             : Qt::InputMethodHints(Qt::ImhNone);
    grid->setInputMethodHints(hints);
    // The cell editor, when one is open, is the focus widget inside the grid.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != grid && grid->isAncestorOf(focus) && (!window || window->isAncestorOf(focus) || window == focus->window()))
        focus->setInputMethodHints(hints);
    if (QInputMethod *im = QGuiApplication::inputMethod()) {
        im->reset(); // an unfinished composition does not travel to another cell
        im->update(Qt::ImHints);
    }
    // Remembering the cell makes a repeated call for the same cell do nothing.
    s.row = row;
    s.col = col;
}

// ---- documents ----------------------------------------------------------------

int StartDoc(const QString &file)
{
    // The work runs in a lambda passed to qmp::Guard together with its name, the reporter and 0.
    // Failures leave the lambda as QmpError throws.
    return qmp::Guard(QStringLiteral("basBase_StartDoc"), Reporter::Msg, [&]() -> int {
        const QString f = file.trimmed();
        if (f.isEmpty())
            throw QmpError(53, QStringLiteral("未指定檔案"));
        // Addresses with the http, https, ftp or file schemes, or starting with mailto:, go to
        // QUrl as they are. Anything else is treated as a file path.
        static const QRegularExpression address(QStringLiteral("^(https?|ftp|file)://|^mailto:"),
                                                QRegularExpression::CaseInsensitiveOption);
        QUrl url;
        QString workDir = gvProgDir;
        if (address.match(f).hasMatch()) {
            url = QUrl(f);
        } else {
            QString path = f;
            // Only a bare relative name is looked for in gvProgDir: "help.pdf" becomes gvProgDir +
            // "/help.pdf", while "docs/help.pdf" stays relative to the current folder.
            if (QFileInfo(path).isRelative() && !gvProgDir.isEmpty() && !path.contains(QLatin1Char('/')))
                path = gvProgDir + QLatin1Char('/') + path;
            const QFileInfo fi(path);
            if (!fi.exists())
                throw QmpError(53, QStringLiteral("找不到檔案: ") + f);
            url = QUrl::fromLocalFile(fi.absoluteFilePath());
            // For a file, the working folder becomes the file's own folder. For an address, it
            // stays gvProgDir.
            workDir = fi.absolutePath();
        }
        // The associated program inherits the working folder at the moment it is started.
        const QString previous = QDir::currentPath();
        // The previous folder is restored only when the change succeeded.
        const bool moved = !workDir.isEmpty() && QDir::setCurrent(workDir);
        const bool ok = QDesktopServices::openUrl(url);
        if (moved)
            QDir::setCurrent(previous);
        if (!ok)
            throw QmpError(31, QStringLiteral("無法開啟: ") + f);
        return 33;
    }, 0);
}
