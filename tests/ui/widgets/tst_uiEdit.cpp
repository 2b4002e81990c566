// Editing conventions of the data-entry windows (by objectName prefix), the
// input-method pairing of grid cells, and opening documents with the
// desktop's associated program.
#include "core/base/Globals.h"
#include "TestSupport.h"
#include "ui/app/uiDesktopLauncher.h"
#include "ui/widgets/uiEdit.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QRadioButton>
#include <QTableWidget>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

// Stands in for the desktop: records what would have been opened and from which folder.
class OpenRecorder : public QObject
{
    Q_OBJECT
public:
    // Each URL the desktop would have opened, in call order.
    QList<QUrl> urls;
    // The current directory at the last open, used to check which folder the document is started
    // from.
    QString folder;
public slots:
    // setUrlHandler calls this by name as a slot, so it has to stay a public slot with this
    // signature.
    void open(const QUrl &url)
    {
        urls << url;
        folder = QDir::currentPath();
    }
};

namespace {
// Base is the background role of edit fields, which LockControls and UnlockControls recolour.
QColor baseOf(QWidget *w) { return w->palette().color(QPalette::Base); }

// Creates a W on form, names it (the prefix of the name is what the editing conventions go by) and
// appends it to the form's layout, which must already exist.
template <class W>
W *add(QWidget *form, const char *name)
{
    auto *w = new W(form);
    w->setObjectName(QLatin1String(name));
    form->layout()->addWidget(w);
    return w;
}
}

class tst_uiEdit : public QObject
{
    Q_OBJECT
    ScriptedDialogs *dialogs = nullptr;

    // One control for each prefix the conventions know (txt, cbo, opt, chk) and, for each type, a
    // control with a name they do not match, such as edtOther, lstOther, rbOther and ckPrint.
    struct Form
    {
        QWidget w;
        QLineEdit *txtName, *txtNoTab, *edtOther;
        QPlainTextEdit *txtMemo;
        QComboBox *cboType, *cboList, *lstOther;
        QRadioButton *optA, *rbOther;
        QCheckBox *chkA, *ckPrint;
        Form()
        {
            // The layout is created first because add appends each control to it.
            new QVBoxLayout(&w);
            txtName = add<QLineEdit>(&w, "txtName");
            txtNoTab = add<QLineEdit>(&w, "txtNoTab");
            // ClickFocus takes txtNoTab out of the tab chain; the conventions then leave it
            // read-only and skip it when moving.
            txtNoTab->setFocusPolicy(Qt::ClickFocus);
            txtMemo = add<QPlainTextEdit>(&w, "txtMemo");
            edtOther = add<QLineEdit>(&w, "edtOther");
            cboType = add<QComboBox>(&w, "cboType");
            cboType->setEditable(true);
            cboType->addItems({QStringLiteral("已訂"), QStringLiteral("確認")});
            cboList = add<QComboBox>(&w, "cboList");
            cboList->addItems({QStringLiteral("A"), QStringLiteral("B")});
            lstOther = add<QComboBox>(&w, "lstOther");
            optA = add<QRadioButton>(&w, "optA");
            rbOther = add<QRadioButton>(&w, "rbOther");
            chkA = add<QCheckBox>(&w, "chkA");
            ckPrint = add<QCheckBox>(&w, "ckPrint");
        }
    };

private slots:
    // The scripted dialogs record each message in asked instead of showing it, so tests can count
    // and read them.
    void initTestCase() { dialogs = InstallScriptedDialogs(); }
    void init()
    {
        // Globals are reset and the error file is sent to the temp folder before each test, so no
        // test sees another's program folder or messages.
        qmp::ResetGlobals();
        gvErrFile = testdb::TempDir() + QStringLiteral("/ui.ERR");
        dialogs->asked.clear();
    }

    void lockThenUnlock()
    {
        Form f;
        // LockControls goes by prefix and type: txt edits become read-only with a grey
        // (224,224,224) base, while cbo, opt and chk controls are disabled.
        LockControls(&f.w);
        QVERIFY(f.txtName->isReadOnly());
        QCOMPARE(baseOf(f.txtName), QColor(224, 224, 224));
        QVERIFY(f.txtMemo->isReadOnly());
        QVERIFY(!f.edtOther->isReadOnly()); // not a "txt" control
        QVERIFY(!f.cboType->isEnabled());
        QCOMPARE(baseOf(f.cboType), QColor(224, 224, 224));
        QVERIFY(f.lstOther->isEnabled()); // locked by name only
        QVERIFY(!f.optA->isEnabled());
        QVERIFY(f.rbOther->isEnabled());
        QVERIFY(!f.chkA->isEnabled());
        QVERIFY(f.ckPrint->isEnabled()); // print options are no "chk" controls

        // lstOther and rbOther are disabled by hand first, to show that UnlockControls enables
        // every combo box and radio button whatever its name.
        f.lstOther->setEnabled(false);
        f.rbOther->setEnabled(false);
        UnlockControls(&f.w);
        QVERIFY(!f.txtName->isReadOnly());
        // Unlocked edit fields and combo boxes get a (255,255,192) base.
        QCOMPARE(baseOf(f.txtName), QColor(255, 255, 192));
        QVERIFY(f.txtNoTab->isReadOnly()); // no tab stop: stays read-only and grey
        QCOMPARE(baseOf(f.txtNoTab), QColor(224, 224, 224));
        QVERIFY(!f.txtMemo->isReadOnly());
        QVERIFY(f.cboType->isEnabled());
        QCOMPARE(baseOf(f.cboType), QColor(255, 255, 192));
        QVERIFY(f.lstOther->isEnabled()); // every combo box, whatever its name
        QCOMPARE(baseOf(f.lstOther), QColor(255, 255, 192));
        QVERIFY(f.optA->isEnabled());
        QVERIFY(f.rbOther->isEnabled()); // every option button
        QVERIFY(!f.chkA->isEnabled());   // check boxes stay as LockControls left them
    }

    void clearTextBoxes()
    {
        Form f;
        f.txtName->setText(QStringLiteral("王小明"));
        f.txtMemo->setPlainText(QStringLiteral("備註"));
        f.edtOther->setText(QStringLiteral("keep"));
        f.cboType->setEditText(QStringLiteral("保留"));
        f.cboList->setCurrentIndex(1);
        // ClearTextBoxes empties txt edits and the text of combo boxes, sets a non-editable
        // combo's index to -1, keeps the items and leaves edtOther alone.
        ClearTextBoxes(&f.w);
        QCOMPARE(f.txtName->text(), QString());
        QCOMPARE(f.txtMemo->toPlainText(), QString());
        QCOMPARE(f.cboType->currentText(), QString());
        QCOMPARE(f.cboType->count(), 2); // the list itself stays
        QCOMPARE(f.cboList->currentIndex(), -1);
        QCOMPARE(f.edtOther->text(), QStringLiteral("keep"));
    }

    void keyMove_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to"); // -1: no move
        QTest::newRow("Enter moves on") << 0 << int(Qt::Key_Return) << 1;
        QTest::newRow("keypad Enter moves on") << 0 << int(Qt::Key_Enter) << 1;
        // From field 1, Down passes field 2 (disabled) and field 3 (click focus only) and lands on
        // field 4.
        QTest::newRow("Down skips disabled and no-tab fields") << 1 << int(Qt::Key_Down) << 4;
        QTest::newRow("Up goes back over them") << 4 << int(Qt::Key_Up) << 1;
        // From the last field, Down goes round to the first.
        QTest::newRow("Down wraps around") << 4 << int(Qt::Key_Down) << 0;
        QTest::newRow("other keys do nothing") << 0 << int(Qt::Key_Left) << -1;
    }
    void keyMove()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        QWidget w;
        auto *lay = new QVBoxLayout(&w);
        QList<QLineEdit *> edits;
        for (int i = 0; i < 5; ++i) {
            edits << new QLineEdit(&w);
            edits.last()->setObjectName(QStringLiteral("txt%1").arg(i));
            lay->addWidget(edits.last());
        }
        edits[2]->setEnabled(false);
        edits[3]->setFocusPolicy(Qt::ClickFocus);
        w.show();
        // The window must be active and the field focused before KeyMove, since the result is read
        // from the application's focus widget.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        edits[from]->setFocus();
        QTRY_VERIFY(edits[from]->hasFocus());
        // KeyMove returns true only for keys it handles; for any other key the focus stays where
        // it was.
        QCOMPARE(KeyMove(edits[from], key), to >= 0);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edits[to >= 0 ? to : from]));
    }

    void conventionsOnKeysAndFocus()
    {
        Form f;
        // The conventions add select-all on entering a field, Enter to move on and NUL filtering
        // in one-line boxes.
        InstallEditConventions(&f.w);
        f.w.show();
        QApplication::setActiveWindow(&f.w);
        QVERIFY(QTest::qWaitForWindowActive(&f.w));
        f.txtName->setText(QStringLiteral("王小明"));
        // Focus is put elsewhere first, so that focusing txtName is a real focus-in, which is what
        // selects its text.
        f.cboType->setFocus();
        QTRY_VERIFY(f.cboType->hasFocus());
        f.txtName->setFocus();
        QTRY_COMPARE(f.txtName->selectedText(), QStringLiteral("王小明")); // entering selects everything
        QTest::keyClick(f.txtName, Qt::Key_Return);
        // txtNoTab is no tab stop and the memo keeps Enter for its text, so Enter lands on the memo.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.txtMemo));
        // In the memo, Enter inserts a line break and the focus stays put.
        QTest::keyClick(f.txtMemo, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.txtMemo));
        QCOMPARE(f.txtMemo->toPlainText(), QStringLiteral("\n"));
    }

    // A NUL pasted, or committed by an input method, into a one-line box is dropped at once;
    // boxes outside the conventions and text set by code are left alone.
    void nulRefusedInBoxes()
    {
        Form f;
        InstallEditConventions(&f.w);
        f.w.show();
        QApplication::setActiveWindow(&f.w);
        QVERIFY(QTest::qWaitForWindowActive(&f.w));
        const QString withNul = QStringLiteral("王") + QChar(u'\0') + QStringLiteral("明");
        f.txtName->setText(QStringLiteral("ab"));
        f.txtName->setFocus();
        f.txtName->setCursorPosition(1);
        // The committed string goes in at the cursor with the NUL removed: a, the two characters,
        // then b, with the cursor after the inserted pair at 3.
        QInputMethodEvent im;
        im.setCommitString(withNul);
        QApplication::sendEvent(f.txtName, &im);
        QCOMPARE(f.txtName->text(), QStringLiteral("a王明b"));
        QCOMPARE(f.txtName->cursorPosition(), 3);
        QGuiApplication::clipboard()->setText(withNul);
        f.cboType->lineEdit()->clear();
        // Pasting into the editable combo's line edit drops the NUL as well.
        f.cboType->lineEdit()->paste();
        QCOMPARE(f.cboType->currentText(), QStringLiteral("王明"));
        // edtOther is outside the conventions and keeps the NUL; the setText on txtNoTab shows
        // that text set by code is left as it is.
        f.edtOther->paste();
        QCOMPARE(f.edtOther->text(), withNul);
        f.txtNoTab->setText(withNul);
        QCOMPARE(f.txtNoTab->text(), withNul);
    }

    void selAll()
    {
        QLineEdit e;
        e.setText(QStringLiteral("abc 訂席"));
        // For a line edit SelAll selects the whole text and returns true; a check box and a null
        // pointer both return false.
        QVERIFY(SelAll(&e));
        QCOMPARE(e.selectionStart(), 0);
        QCOMPARE(e.selectedText(), e.text());
        QCheckBox c;
        QVERIFY(!SelAll(&c));
        QVERIFY(!SelAll(nullptr));
    }

    void inputMethodFollowsTheCell()
    {
        QWidget window;
        // The grids differ only in name and column count; SetImeLatinColumns lists the columns of
        // fg1 that want Latin-only input.
        auto *fg1 = new QTableWidget(3, 11, &window);
        fg1->setObjectName(QStringLiteral("fg1"));
        auto *fg0 = new QTableWidget(3, 9, &window);
        fg0->setObjectName(QStringLiteral("fg0"));
        SetImeLatinColumns(fg1, {1, 2, 7, 8, 9});

        // With 0 the code sees no active input method and with 1 an active one.
        qmp::ForceInputMethodActive(0);
        // Without an input method IMEMode_FG returns false and CheckIME leaves the hints at none,
        // even on a Latin column.
        QVERIFY(!IMEMode_FG(&window, fg1, 1, 3));
        CheckIME(&window, fg1, 1, 9);
        QCOMPARE(fg1->inputMethodHints(), Qt::InputMethodHints(Qt::ImhNone)); // no input method: nothing to keep in step

        qmp::ForceInputMethodActive(1);
        // IMEMode_FG makes fg1 the grid to follow; CheckIME then sets ImhLatinOnly on listed
        // columns (9, 8) and clears the hints on others (3).
        QVERIFY(IMEMode_FG(&window, fg1, 1, 3));
        CheckIME(&window, fg1, 1, 9); // item code column
        QVERIFY(fg1->inputMethodHints() & Qt::ImhLatinOnly);
        CheckIME(&window, fg1, 2, 3); // dish name
        QCOMPARE(fg1->inputMethodHints(), Qt::InputMethodHints(Qt::ImhNone));
        CheckIME(&window, fg1, 2, 8);
        QVERIFY(fg1->inputMethodHints() & Qt::ImhLatinOnly);
        // Another grid than the remembered one is left alone until it gets the focus itself.
        CheckIME(&window, fg0, 0, 1);
        QCOMPARE(fg0->inputMethodHints(), Qt::InputMethodHints(Qt::ImhNone));
        SetImeLatinColumns(fg0, {1});
        QVERIFY(IMEMode_FG(&window, fg0, 0, 2));
        CheckIME(&window, fg0, 0, 1);
        QVERIFY(fg0->inputMethodHints() & Qt::ImhLatinOnly);
        qmp::ForceInputMethodActive(-1);
    }

    void startDoc()
    {
        OpenRecorder rec;
        // File and https URLs are routed to the recorder, so nothing is opened for real.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &rec, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &rec, "open");
        const QString dir = testdb::TempDir() + QStringLiteral("/docs");
        QVERIFY(QDir().mkpath(dir));
        const QString file = dir + QStringLiteral("/宴會單.docx");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString before = QDir::currentPath();

        // A result above 32 means the document was handed on, and 0 means failure.
        QVERIFY(StartDoc(file) > 32);
        QCOMPARE(rec.urls.size(), 1);
        QCOMPARE(rec.urls[0], QUrl::fromLocalFile(file));
        // The open happens with the file's folder as the current directory, and the previous
        // current directory is restored afterwards.
        QCOMPARE(QDir(rec.folder).canonicalPath(), QDir(dir).canonicalPath()); // started from the file's folder
        QCOMPARE(QDir::currentPath(), before);

        // A name without folder is looked for in the program folder.
        gvProgDir = dir;
        QVERIFY(StartDoc(QStringLiteral("宴會單.docx")) > 32);
        QCOMPARE(rec.urls.last(), QUrl::fromLocalFile(file));

        // A URL is handed on unchanged, not as a file path, and no message is shown.
        QVERIFY(StartDoc(QStringLiteral("https://calendar.example/lunar")) > 32);
        QCOMPARE(rec.urls.last(), QUrl(QStringLiteral("https://calendar.example/lunar")));
        QVERIFY(dialogs->asked.isEmpty());

        // A missing file returns 0, opens nothing (the count stays at 3) and shows one message
        // tagged with the routine name.
        QCOMPARE(StartDoc(dir + QStringLiteral("/missing.docx")), 0);
        QCOMPARE(rec.urls.size(), 3);
        QCOMPARE(dialogs->asked.size(), 1);
        QVERIFY(dialogs->asked[0].text.contains(QStringLiteral("(basBase_StartDoc)")));
        // The handlers are removed so later tests do not reach this recorder.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    // A desktop without a program for Word documents (only a headless office, say): the
    // launcher starts nothing and says so, naming where the document is; with a program the
    // document goes to it.
    void launcherWithoutHandler()
    {
        // The desktop is asked through xdg-mime, so the test is skipped when that tool is missing.
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
            QSKIP("xdg-mime (xdg-utils) is not installed: the desktop cannot be asked");
        // Private XDG homes and search paths point here, so only the type database and programs
        // set up below exist.
        QTemporaryDir xdg;
        const QString config = xdg.path() + QStringLiteral("/config"), data = xdg.path() + QStringLiteral("/data");
        QVERIFY(QDir().mkpath(config) && QDir().mkpath(data + QStringLiteral("/applications")));
        // The desktop's type database, without its programs.
        const QString types = QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml");
        if (!QFile::exists(types))
            QSKIP("shared-mime-info is not installed");
        QVERIFY(QDir().mkpath(data + QStringLiteral("/mime/packages")));
        // Only the shared type database is copied, so .docx is known as a type but no program
        // handles it.
        QVERIFY(QFile::copy(types, data + QStringLiteral("/mime/packages/freedesktop.org.xml")));
        // The four XDG variables are saved first and restored at the end, where one that was empty
        // is unset.
        const QByteArray keep[] = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME"), qgetenv("XDG_DATA_DIRS"), qgetenv("XDG_CONFIG_DIRS")};
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        qputenv("XDG_DATA_HOME", data.toLocal8Bit());
        qputenv("XDG_DATA_DIRS", data.toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", config.toLocal8Bit());
        const QString doc = xdg.path() + QStringLiteral("/202612-0001EO01.docx");
        QFile f(doc);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PK");
        f.close();
        OpenRecorder rec;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &rec, "open");
        dialogs->asked.clear();
        // An engaged but empty result means the desktop was asked and knows no program for the
        // type; value_or below maps a disengaged result to (not asked).
        QCOMPARE(uiDesktopLauncher::DesktopHandler(doc), std::optional<QString>(QString()));
        // open returns false, hands nothing to the desktop and shows one message that names the
        // document's path.
        QVERIFY(!uiDesktopLauncher().open(doc));
        QVERIFY(rec.urls.isEmpty());
        QCOMPARE(dialogs->asked.size(), 1);
        QVERIFY2(dialogs->asked[0].text.contains(QStringLiteral("沒有可開啟 .docx 文件的程式")) && dialogs->asked[0].text.contains(doc),
                 qPrintable(dialogs->asked[0].text));
        // A program for the type: the document is handed on.
        QFile app(data + QStringLiteral("/applications/writer-test.desktop"));
        QVERIFY(app.open(QIODevice::WriteOnly));
        // A desktop entry that claims the .docx type; its Exec runs true, a command that does
        // nothing.
        app.write("[Desktop Entry]\nType=Application\nName=Writer\nExec=true %f\n"
                  "MimeType=application/vnd.openxmlformats-officedocument.wordprocessingml.document;\n");
        app.close();
        QFile list(config + QStringLiteral("/mimeapps.list"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // mimeapps.list makes that entry the default program for the type.
        list.write("[Default Applications]\napplication/vnd.openxmlformats-officedocument.wordprocessingml.document=writer-test.desktop\n");
        list.close();
        QCOMPARE(uiDesktopLauncher::DesktopHandler(doc).value_or(QStringLiteral("(not asked)")), QStringLiteral("writer-test.desktop"));
        // With a default program set, open hands the file URL on, and the recorder catches it.
        QVERIFY(uiDesktopLauncher().open(doc));
        QCOMPARE(rec.urls, QList<QUrl>{QUrl::fromLocalFile(doc)});
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        const char *names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};
        // Each variable gets back its saved value, and one that had none is unset.
        for (int i = 0; i < 4; ++i) {
            if (keep[i].isEmpty())
                qunsetenv(names[i]);
            else
                qputenv(names[i], keep[i]);
        }
    }
};

QTEST_MAIN(tst_uiEdit)
#include "tst_uiEdit.moc"
