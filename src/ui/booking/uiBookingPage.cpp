#include "ui/booking/uiBookingPage.h"
#include "core/booking/BookingFields.h"
#include "ui/widgets/FlexGrid.h"
#include "core/base/Helpers.h"
#include "ui/booking_items/uiDeptNoteTab.h"
#include "ui/booking/uiBookingFields.h"
#include "ui/widgets/uiPageParts.h"
#include "ui/booking_items/uiRentTab.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace qmp;
using namespace qmp::ui;

uiBookingPage::uiBookingPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pageBooking"));
    auto *v = new QVBoxLayout(this);
    auto *main = fieldSection(int(FieldSection::Main));
    main->setObjectName(QStringLiteral("elaMain"));
    v->addWidget(main);
    auto *h = new QHBoxLayout;
    m_vsIndexTab2 = new QTabWidget;
    m_vsIndexTab2->setObjectName(QStringLiteral("vsIndexTab2"));
    const std::pair<FieldSection, const char *> tabs2[] = {{FieldSection::Customer, "客戶"}, {FieldSection::Banquet, "宴席"},
                                                          {FieldSection::Event, "餐會活動"}, {FieldSection::Marketing, "行銷"},
                                                          {FieldSection::Other, "其它"}, {FieldSection::Log, "作業記錄"}};
    for (const auto &[sec, caption] : tabs2)
        m_vsIndexTab2->addTab(fieldSection(int(sec)), QString::fromUtf8(caption));
    h->addWidget(m_vsIndexTab2, 1);

    m_vsIndexTab1 = new QTabWidget;
    m_vsIndexTab1->setObjectName(QStringLiteral("vsIndexTab1"));
    m_rent = new uiRentTab([this] { return RentContext{text("txtRsvCode"), text("txtBookDate"), text("txtTimeB"), text("txtTimeE")}; });
    m_notes = new uiDeptNoteTab([this] { return uiDeptNoteTab::Context{text("txtRsvCode"), text("txtBookDate")}; });
    m_vsIndexTab1->addTab(m_rent, QStringLiteral("酒水/設備"));
    m_vsIndexTab1->addTab(printTab(), QStringLiteral("菜單"));
    m_vsIndexTab1->addTab(m_notes, QStringLiteral("部門備註"));
    // The due dates of the notes follow the booking date.
    connect(field("txtBookDate"), &QLineEdit::textChanged, m_notes, &uiDeptNoteTab::RecomputeDueDates);
    h->addWidget(m_vsIndexTab1, 1);
    v->addLayout(h, 1);
    // The two tab sets share the row by halves whatever they hold: their size hints follow the
    // buttons the mode shows (列印確認單 only for a stored booking, 列印成本單 with costs) and
    // moved the line between them from one booking to the next. Each keeps the width its pages
    // need with every button of them shown, far less than half the window's width.
    for (QTabWidget *t : {m_vsIndexTab2, m_vsIndexTab1}) {
        t->setMinimumWidth(t->minimumSizeHint().width());
        QSizePolicy p = t->sizePolicy();
        p.setHorizontalPolicy(QSizePolicy::Ignored);
        t->setSizePolicy(p);
    }
    // Tab goes through each section's fields in the order they stand on the page, not the
    // order they happened to be created in.
    QHash<int, QWidget *> last;
    for (const FieldDef &d : BookingFieldDefs()) {
        if (d.hidden || !d.tabStop)
            continue;
        QLineEdit *e = field(d.name);
        if (!e)
            continue;
        if (QWidget *before = last.value(int(d.section)); before && before->window() == e->window())
            QWidget::setTabOrder(before, e);
        last[int(d.section)] = e;
    }
    m_entry = new uiBookingFields(this);
}

QWidget *uiBookingPage::fieldSection(int section)
{
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    const int pairsPerRow = section == int(FieldSection::Main) ? 3 : 2;
    int slot = 0;
    QLineEdit *previous = nullptr;
    for (const FieldDef &d : BookingFieldDefs()) {
        if (int(d.section) != section)
            continue;
        QLineEdit *e = Field(d.name);
        e->setFocusPolicy(d.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        if (d.hidden) {
            e->setParent(w);
            e->hide();
            continue;
        }
        // A field without a caption sits beside the previous one (end time, second e-mail, ...).
        if (!*d.label && previous) {
            auto *cell = g->itemAtPosition((slot - 1) / pairsPerRow, ((slot - 1) % pairsPerRow) * 2 + 1);
            if (cell && cell->layout()) {
                // Room for a whole date (the hold's last day beside the hold days) in a narrow pane.
                e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00")) + 12);
                cell->layout()->addWidget(e);
                continue;
            }
        }
        auto *lbl = new QLabel(QString::fromUtf8(d.label));
        lbl->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(d.name).mid(3));
        lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lbl->setBuddy(e);
        auto *box = new QHBoxLayout;
        box->setSpacing(3);
        box->addWidget(e);
        g->addWidget(lbl, slot / pairsPerRow, (slot % pairsPerRow) * 2);
        g->addLayout(box, slot / pairsPerRow, (slot % pairsPerRow) * 2 + 1);
        previous = e;
        ++slot;
    }
    for (int c = 0; c < pairsPerRow; ++c)
        g->setColumnStretch(c * 2 + 1, 1);
    g->setRowStretch(slot / pairsPerRow + 1, 1);
    return w;
}

QWidget *uiBookingPage::printTab()
{
    // The dishes as they are printed with the booking; the menu page edits its own copy.
    auto *menu = new QWidget;
    auto *mv = new QVBoxLayout(menu);
    // Two rows, the documents of the guests and those of the kitchen: in one row they made the
    // tab wider than half the page.
    auto *mb = new QHBoxLayout;
    mb->addWidget(Button("cmdPrintEO", QStringLiteral("列印確認單")));
    mb->addWidget(Button("cmdPrint8", QStringLiteral("印直式菜單")));
    mb->addWidget(Button("CmdPrint9A", QStringLiteral("印桌上菜單")));
    mb->addWidget(Button("cmdPrint01", QStringLiteral("&P 西式菜單")));
    mb->addWidget(Button("cmdPrintF01", QStringLiteral("印立牌")));
    mb->addStretch();
    mv->addLayout(mb);
    auto *kb = new QHBoxLayout;
    kb->addWidget(Button("cmdPRINT10", QStringLiteral("印出品單")));
    kb->addWidget(Button("cmdPrint10A", QStringLiteral("出品單(套表)")));
    kb->addWidget(Button("cmdPrintCost", QStringLiteral("列印成本單")));
    kb->addWidget(Check("chkL2R", QStringLiteral("由左至右")));
    kb->addWidget(new QLabel(QStringLiteral("發單次數")));
    auto *paper = Field("txtPaperOut");
    paper->setFocusPolicy(Qt::ClickFocus);
    paper->setMaximumWidth(60);
    kb->addWidget(paper);
    kb->addStretch();
    mv->addLayout(kb);
    mv->addWidget(Grid("fg1"), 1);
    return menu;
}

QLineEdit *uiBookingPage::field(const char *name) const
{
    // The page's fields stand from its construction on: each name is searched once, also a
    // name that is no field here (the search by name costs more than showing the value).
    const QString key = QString::fromLatin1(name);
    auto it = m_fields.constFind(key);
    if (it == m_fields.cend())
        it = m_fields.insert(key, findChild<QLineEdit *>(key));
    return *it;
}

QString uiBookingPage::text(const char *name) const { return field(name)->text(); }

qmp::FieldTexts uiBookingPage::texts() const
{
    qmp::FieldTexts out;
    for (const qmp::FieldDef &d : qmp::BookingFieldDefs())
        if (QLineEdit *e = field(d.name))
            out.insert(QString::fromLatin1(d.name), e->text());
    return out;
}

void uiBookingPage::ApplyEdition(const FormParams &params)
{
    auto label = [this](const char *name) { return findChild<QLabel *>(QString::fromLatin1(name)); };
    if (params.custApp != u"WEDDING")
        label("lblDocCode")->setText(QStringLiteral("訂金單編號"));
    if (params.custApp == u"ZUDAVERI") {
        const char *caps[] = {"客戶", "宴席", "餐會活動", "活動日", "其它", "作業記錄"};
        for (int i = 0; i < 6; ++i)
            m_vsIndexTab2->setTabText(i, QString::fromUtf8(caps[i]));
        label("lblTestingDate")->setText(QStringLiteral("活動日"));
        label("lblMan")->setText(QStringLiteral("第1聯絡人/新郎"));
        label("lblWoman")->setText(QStringLiteral("第2聯絡人/新娘"));
    }
    if (params.custApp == u"ORCHID")
        label("lblPRJName")->setText(QStringLiteral("負責單位"));
    // The marketing tab is kept by the wedding editions only.
    m_vsIndexTab2->setTabEnabled(3, params.custApp == u"WEDDING" || params.custApp == u"ZUDAVERI");
    m_vsIndexTab2->setCurrentIndex(0);
    if (params.custApp == u"LINDEN")
        m_vsIndexTab1->setCurrentIndex(2);
}

void uiBookingPage::SetupGrids()
{
    m_notes->SetupGrid();
    FlexGrid *g = findChild<FlexGrid *>(QStringLiteral("fg1"));
    g->setFormatString(DishGridHeading());
    g->setRows(1);
    m_rent->SetupGrid();
}

void uiBookingPage::ShowRecord(const QSqlRecord &rec, bool maskContacts)
{
    // Every booking is read with the same columns: where each field's column stands is found
    // once (a search by name per field costs more than the filling itself).
    const std::vector<FieldDef> &defs = BookingFieldDefs();
    bool sameColumns = int(m_columnAt.size()) == int(defs.size()) && m_columnCount == rec.count();
    for (size_t k = 0; sameColumns && k < defs.size(); ++k)
        sameColumns = m_columnAt[k] < 0 || rec.fieldName(m_columnAt[k]).compare(QLatin1String(defs[k].column), Qt::CaseInsensitive) == 0;
    if (!sameColumns) {
        m_columnAt.assign(defs.size(), -1);
        for (size_t k = 0; k < defs.size(); ++k)
            if (*defs[k].column)
                m_columnAt[k] = rec.indexOf(QString::fromLatin1(defs[k].column));
        m_columnCount = rec.count();
    }
    for (size_t k = 0; k < defs.size(); ++k) {
        const FieldDef &d = defs[k];
        const int i = m_columnAt[k];
        QLineEdit *e = i < 0 ? nullptr : field(d.name);
        if (!e)
            continue;
        e->setText(ShownText(d.show, rec.value(i)));
        e->setCursorPosition(0);   // a long text shows its beginning, as every booking's does
    }
    field("txtKeep")->setText(KeepUntilText(rec));
    if (maskContacts)
        for (const char *f : {"txtContact", "txtTel", "txtMobil", "txtAmt", "txtMan", "txtWoman", "txtWedTel", "txtWedTel1", "txtFax", "txtEMail"})
            field(f)->clear();
}

void uiBookingPage::SetChildEditing(bool on)
{
    m_rent->SetEditing(on);
    m_notes->SetEditing(on);
}

void uiBookingPage::ClearChildGrids()
{
    FlexGrid *grid = findChild<FlexGrid *>(QStringLiteral("fg1"));
    grid->setRows(qMax(1, grid->fixedRows()));
    m_rent->Clear();
    m_notes->Clear();
}
