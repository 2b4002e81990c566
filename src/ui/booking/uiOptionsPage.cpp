/*
 * Builds the booking window's options page: three read-only colour boxes, four print check boxes,
 * a special-flag field and a read-only note. A double click on a colour box emits
 * colorBoxDoubleClicked with its index, 0 to 2, and ShowColors paints the boxes in the same order.
 * Each print box saves "Y" or "N" on every click, but it shows its stored state only after
 * LoadPrintOptions runs, since the constructor leaves every box unchecked. SetNote fills the note
 * text.
 */
#include "ui/booking/uiOptionsPage.h"
#include "core/base/UserSettings.h"
#include "ui/widgets/uiPageParts.h"
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace qmp::ui;

namespace {
// The position in this array is the index used by ShowColors and colorBoxDoubleClicked.
const char *kColorBoxes[] = {"textGoodDateColorA", "textGoodDateColorB", "textGoodDateColorC"};

// The print options: box, caption, settings section, default. Every click stores "Y" or "N"
// under the box's name; the hiding of print buttons takes effect at the next start.
struct PrintOption { const char *name, *caption, *section, *def; };
// Only ckCmdPrint10A defaults to "Y", so it is checked when no setting is stored; the first option
// is stored under a different section from the rest.
const PrintOption kPrintOptions[] = {
    {"ckPrint10", "出品單二欄六廚", "QMP410", "N"},
    {"ckPrint4", "出品單二欄四廚", "QMP460", "N"},
    {"ckCmdPrint10", "不顯示出品單", "QMP460", "N"},
    {"ckCmdPrint10A", "不顯示出品單套表", "QMP460", "Y"},
};
}

uiOptionsPage::uiOptionsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pageOptions"));
    auto *g = new QGridLayout(this);
    auto *colours = new QGroupBox(QStringLiteral("設定顏色"));
    auto *cg = new QGridLayout(colours);
    // labels pairs with kColorBoxes by index, and the loop bound 3 must match both.
    const char *labels[] = {"A吉日", "B吉日", "C吉日"};
    for (int i = 0; i < 3; ++i) {
        cg->addWidget(new QLabel(QString::fromUtf8(labels[i])), i, 0);
        auto *e = Field(kColorBoxes[i]);
        e->setReadOnly(true);
        e->setToolTip(QStringLiteral("按兩下選擇顏色"));
        e->installEventFilter(this);
        cg->addWidget(e, i, 1);
    }
    g->addWidget(colours, 0, 0);
    auto *print = new QGroupBox(QStringLiteral("列印選項"));
    auto *pv = new QVBoxLayout(print);
    for (const PrintOption &o : kPrintOptions) {
        auto *c = Check(o.name, QString::fromUtf8(o.caption));
        // The option is captured by value; it holds pointers to static string literals, so they
        // stay valid for the page's life.
        connect(c, &QCheckBox::clicked, this, [o](bool on) {
            SaveSetting(QStringLiteral("QMP"), QString::fromLatin1(o.section), QString::fromLatin1(o.name),
                        on ? QStringLiteral("Y") : QStringLiteral("N"));
        });
        pv->addWidget(c);
    }
    g->addWidget(print, 1, 0);
    auto *flagRow = new QHBoxLayout;
    flagRow->addWidget(new QLabel(QStringLiteral("特殊標記")));
    flagRow->addWidget(Field("txtSpecFlag"));
    g->addLayout(flagRow, 2, 0);
    auto *note = new QPlainTextEdit;
    note->setObjectName(QStringLiteral("txtNote"));
    note->setReadOnly(true);
    g->addWidget(note, 0, 1, 4, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(3, 1);
}

void uiOptionsPage::ShowColors(const std::array<int, 3> &colors)
{
    for (int i = 0; i < 3; ++i)
        SetBackColor(findChild<QWidget *>(QString::fromLatin1(kColorBoxes[i])), colors[size_t(i)]);
}

void uiOptionsPage::LoadPrintOptions()
{
    for (const PrintOption &o : kPrintOptions)
        findChild<QCheckBox *>(QString::fromLatin1(o.name))
            ->setChecked(GetSetting(QStringLiteral("QMP"), QString::fromLatin1(o.section), QString::fromLatin1(o.name),
                                    QString::fromLatin1(o.def)) == u"Y");
}

void uiOptionsPage::SetNote(const QString &text) { findChild<QPlainTextEdit *>(QStringLiteral("txtNote"))->setPlainText(text); }

bool uiOptionsPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only double clicks on one of the three colour boxes are consumed; every other event goes on
    // to the base filter.
    if (event->type() == QEvent::MouseButtonDblClick)
        for (int i = 0; i < 3; ++i)
            if (watched->objectName() == QLatin1String(kColorBoxes[i])) {
                emit colorBoxDoubleClicked(i);
                return true;
            }
    return QWidget::eventFilter(watched, event);
}
