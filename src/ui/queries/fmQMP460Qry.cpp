/*
 * Collects query conditions for bookings in a modal dialog and turns them into a BookingCondition
 * with a record count. buildUi creates caption, box and AND/OR rows from three static row tables;
 * the object names it gives are what every later lookup and the condition builder rely on.
 * SetQuery reads two parameters, resets the form and runs it. Date boxes are checked on focus-out
 * and again on OK, and double-clicks open the picker stored for each box in m_pickers. OK builds
 * and counts the condition, and SetQuery copies the result out only when leaveWith(true) was
 * reached.
 */
#include "ui/queries/fmQMP460Qry.h"
#include "core/data/DbConn.h"
#include "core/base/DialogService.h"
#include "core/base/Globals.h"
#include "core/base/Helpers.h"
#include "core/base/Logs.h"
#include "core/data/Messages.h"
#include "core/app/Startup.h"
#include "ui/dialogs/frmPickBase.h"
#include "ui/widgets/FormPosition.h"
#include "ui/widgets/uiEdit.h"
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Turns a UTF-8 literal into a QString; every Chinese caption and box name here goes through it.
QString S(const char *s) { return QString::fromUtf8(s); }

// The distinct-value pick list of a box: the query pieces around the bound pattern and the list title.
struct DistinctList { const char *box, *select, *where, *order, *title; };
// Box_DblClick matches an entry by box name and joins select, where, "?" and order into one query.
// The bound value is the box's trimmed text followed by gvLikeChar.
const DistinctList kDistinct[] = {
    {"txtCustNo", "Select distinct CustNo from RsvBook ", " Where custno Like ", " Order by custno ", "客戶編號"},
    {"txtCorpName", "Select distinct CorpName from RsvBook ", " Where CorpName Like ", " Order by CorpName ", "客戶名稱"},
    {"txtTitlePrint", "Select distinct TitlePrint from RsvBook ", " Where TitlePrint Like ", " Order by TitlePrint ", "宴客主題"},
    {"txtCorpBNo", "Select distinct CorpBNo from RsvBook ", " Where CorpBNo Like ", " Order by CorpBNo ", "統一編號"},
    {"txtContact", "Select distinct Contact from RsvBook ", " Where Contact Like ", " Order by Contact ", "連絡人"},
    {"txtDocCodeB", "Select distinct DocCode from RsvBook ", " Where DocCode Like ", " Order by DocCode ", "表編號"},
    {"txtDocCodeE", "Select distinct DocCode from RsvBook ", " Where DocCode Like ", " Order by DocCode ", "表編號"},
    {"txtTestingNoB", "Select distinct TestingNo from RsvBook ", " Where TestingNo Like ", " Order by TestingNo ", "邀請卡卡號"},
    {"txtTestingNoE", "Select distinct TestingNo from RsvBook ", " Where TestingNo  Like ", " Order by TestingNo ", "邀請卡卡號"},
    {"txtRsvName", "Select distinct RsvName from RsvBook ", " Where RsvName Like ", " Order by RsvName ", "業務者"},
    {"txtPRJName", "Select distinct PRJName from RsvBook ", " Where PRJName Like ", " Order by PRJName ", "企劃人"},
};

// The code type behind each code-list box.
const QHash<QString, QString> &codeTypes()
{
    // Maps a box name to the CodeType bound into kCodeDscpSql. A name that is not listed gives an
    // empty QString from value().
    static const QHash<QString, QString> m{{S("txtFuncType"), S("FuncType")},     {S("txtRsvType"), S("RsvType")},
                                           {S("txtOptionRmk"), S("OptionRmk")},   {S("txtComeFrom"), S("ComeFrom")},
                                           {S("txtServiceRate"), S("ServiceRate")}};
    return m;
}

// The first query returns the description only, for the code boxes; the second returns code and
// description, for the label pickers.
const QString kCodeDscpSql = S("Select Dscp From xxCode") + S(" WHERE CodeType = ? ") + S(" Order By Code ");
const QString kCodeListSql = S("Select Code, Dscp From xxCode") + S(" WHERE CodeType = ?") + S(" Order By Code ");

// Pickers ignore their errors: a list that cannot be read is simply not offered.
template <class F> void quietly(F &&body)
{
    // Swallows every exception, of any type, raised by the body.
    try {
        body();
    } catch (...) {
    }
}

} // namespace

// One form row: caption, first box, optional end box and AND/OR combo, whether the boxes are date
// boxes or read-only, and the picker stored for each of its boxes.
struct fmQMP460Qry::RowSpec
{
    const char *caption;
    const char *boxB;
    const char *boxE;     // nullptr: a single box
    const char *cbo;      // nullptr: no drop-down
    bool date;
    bool readOnly;
    Picker picker;
};

// Form_Load runs last because it fills the combo boxes that buildUi creates.
fmQMP460Qry::fmQMP460Qry(QWidget *parent) : QDialog(parent)
{
    setObjectName(S("fmQMP460Qry"));
    setWindowTitle(S("查詢條件輸入"));
    setModal(true);
    buildUi();
    UnlockControls(this);
    InstallEditConventions(this);
    Form_Load();
}

void fmQMP460Qry::buildUi()
{
    using P = Picker;
    // Hall and code rows are read-only, so they are filled through their pickers.
    static const RowSpec left[] = {
        {"宴席/活動日期:", "txtDateB", "txtDateE", "cboBookDate", true, false, P::Date},
        {"付訂日期:", "txtRsvDateB", "txtRsvDateE", "cboRsvDate", true, false, P::Date},
        {"建檔日期:", "txtDocDateB", "txtDocDateE", "cboDocDate", true, false, P::Date},
        {"修改日期:", "txtUPDdateB", "txtUPDdateE", "cboUPDdate", true, false, P::Date},
        {"客戶編號:", "txtCustNo", nullptr, "cboCustNo", false, false, P::Distinct},
        {"客戶名稱:", "txtCorpName", nullptr, "cboCorpName", false, false, P::Distinct},
        {"宴客主題/名稱:", "txtTitlePrint", nullptr, "cboTitlePrint", false, false, P::Distinct},
        {"統一編號:", "txtCorpBNo", nullptr, "cboCorpBNo", false, false, P::Distinct},
        {"廳別/場地:", "txtTblName", nullptr, "cboTblName", false, true, P::Hall},
        {"宴會型態:", "txtFuncType", nullptr, "cboFuncType", false, true, P::Code},
        {"連絡人:", "txtContact", nullptr, "cboContact", false, false, P::Distinct},
        {"訂金/簽約/訪客聯繫表編號", "txtDocCodeB", "txtDocCodeE", "cboDocCode", false, false, P::Distinct},
        {"專案", "txtCaptain", nullptr, nullptr, false, false, P::Captain},
    };
    static const RowSpec right[] = {
        {"接洽日期:", "txtTakeDateB", "txtTakeDateE", "cboTakeDate", true, false, P::Date},
        {"訂席業務:", "txtRsvName", nullptr, "cboRsvName", false, false, P::Distinct},
        {"狀態: ", "txtRsvType", nullptr, "cboRsvType", false, true, P::Code},
        {"企劃人:", "txtPRJName", nullptr, "cboPRJName", false, false, P::Distinct},
        {"電話:", "txtTel", nullptr, "cboTel", false, false, P::None},
        {"任意文字:", "txtAnyText", nullptr, nullptr, false, false, P::None},
        {"每桌金額或餐價:", "txtAmtT", nullptr, nullptr, false, false, P::None},
        {"服務費率", "txtServiceRate", nullptr, nullptr, false, false, P::Code},
        {"訂席編號", "txtRSVCodeB", "txtRSVCodeE", "cboRSVCode", false, false, P::None},
        {"簽約日期:", "txtSignDateB", "txtSignDateE", "cboSignDate", true, false, P::Date},
        {"選擇本店的原因", "txtOptionRmk", nullptr, "cboOptionRmk", false, true, P::Code},
        {"客戶來源", "txtComeFrom", nullptr, "cboComeFrom", false, true, P::Code},
    };
    static const RowSpec wedding[] = {
        {"邀請卡卡號:", "txtTestingNoB", "txtTestingNoE", "cboTestingNO", false, false, P::Distinct},
        {"婚禮日:", "txtTestingDateB", "txtTestingDateE", "cboTestingDate", true, false, P::Date},
    };

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 4);
    outer->setSpacing(8);

    auto *columns = new QHBoxLayout;
    columns->setSpacing(28);
    outer->addLayout(columns);

    // One caption width per column (the wedding panel shares the right one), so the boxes line up.
    auto captionWidth = [&](std::initializer_list<std::pair<const RowSpec *, int>> parts) {
        int w = 0;
        for (const auto &[rows, n] : parts)
            for (int i = 0; i < n; ++i)
                w = qMax(w, fontMetrics().horizontalAdvance(S(rows[i].caption)));
        return w + 8;
    };
    const int leftCaption = captionWidth({{left, int(std::size(left))}});
    const int rightCaption = captionWidth({{right, int(std::size(right))}, {wedding, int(std::size(wedding))}});

    // Column 0 gets the shared caption width, so captions of different grids end at the same x.
    auto makeGrid = [&](QWidget *host, int caption) {
        auto *g = new QGridLayout(host);
        g->setContentsMargins(0, 0, 0, 0);
        g->setHorizontalSpacing(6);
        g->setVerticalSpacing(5);
        g->setColumnMinimumWidth(0, caption);
        return g;
    };

    auto *leftHost = new QWidget(this);
    QGridLayout *leftGrid = makeGrid(leftHost, leftCaption);
    for (int i = 0; i < int(std::size(left)); ++i)
        addRow(leftGrid, i, left[i]);
    // The stretch row after the last one keeps the rows packed at the top.
    leftGrid->setRowStretch(int(std::size(left)), 1);
    columns->addWidget(leftHost, 0, Qt::AlignTop);

    auto *rightHost = new QWidget(this);
    auto *rightBox = new QVBoxLayout(rightHost);
    rightBox->setContentsMargins(0, 0, 0, 0);
    rightBox->setSpacing(5);
    auto *rightGridHost = new QWidget(rightHost);
    QGridLayout *rightGrid = makeGrid(rightGridHost, rightCaption);
    for (int i = 0; i < int(std::size(right)); ++i)
        addRow(rightGrid, i, right[i]);
    rightBox->addWidget(rightGridHost);

    m_elaPanel = new QFrame(rightHost);
    m_elaPanel->setObjectName(S("elaPanel"));
    QGridLayout *panelGrid = makeGrid(m_elaPanel, rightCaption);
    for (int i = 0; i < int(std::size(wedding)); ++i)
        addRow(panelGrid, i, wedding[i]);
    rightBox->addWidget(m_elaPanel);
    rightBox->addStretch(1);
    columns->addWidget(rightHost, 0, Qt::AlignTop);
    // The wedding panel stays hidden until SetWeddingPanelVisible shows it.
    m_elaPanel->setVisible(false);

    // These labels are found through the names addRow derives from the boxes ("txtTestingDateB"
    // gives "lblTestingDate"). Renaming one of those boxes leaves the pointer null, and the next
    // line dereferences it.
    m_lblTestingDate = findChild<QLabel *>(S("lblTestingDate"));
    m_lblRsvName = findChild<QLabel *>(S("lblRsvName"));
    m_lblCaptain = findChild<QLabel *>(S("lblCaptain"));
    m_lblRsvName->setCursor(Qt::PointingHandCursor);
    m_lblRsvName->installEventFilter(this);
    m_lblCaptain->installEventFilter(this);

    // The second booking-number box takes no part in the condition.
    box(S("txtRSVCodeE"))->hide();
    findChild<QLabel *>(S("lblRSVCodeTo"))->hide();
    joiner(S("cboRSVCode"))->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // With autoDefault off, no button becomes the default when it gets focus. The "&" gives each
    // caption its Alt key.
    auto makeButton = [&](const char *name, const char *caption) {
        auto *b = new QPushButton(S(caption), this);
        b->setObjectName(S(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(fontMetrics().horizontalAdvance(S(caption)) + 36);
        buttons->addWidget(b);
        return b;
    };
    m_cmdClear = makeButton("cmdClear", "&C清除");
    m_cmdOK = makeButton("cmdOK", "&Y查詢");
    m_cmdCancel = makeButton("cmdCancel", "&X取消");
    outer->addSpacing(4);
    outer->addLayout(buttons);
    connect(m_cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
    connect(m_cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    auto *status = new QFrame(this);
    status->setFrameShape(QFrame::StyledPanel);
    status->setFrameShadow(QFrame::Sunken);
    auto *statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(6, 2, 6, 2);
    m_elaMsg = new QLabel(status);
    m_elaMsg->setObjectName(S("elaMsg"));
    // The mode label is sized for the longer text "查詢條件", although it starts as "查詢".
    m_lblMode = new QLabel(S("查詢"), status);
    m_lblMode->setObjectName(S("lblMode"));
    m_lblMode->setFrameShape(QFrame::StyledPanel);
    m_lblMode->setAlignment(Qt::AlignCenter);
    m_lblMode->setMinimumWidth(fontMetrics().horizontalAdvance(S("查詢條件")) + 16);
    statusRow->addWidget(m_elaMsg, 1);
    statusRow->addWidget(m_lblMode);
    outer->addWidget(status);
}

// The qmpDateBox property is what isDateBox reads. Every box gets this dialog as its event filter,
// which handles double-clicks and focus-out checks.
QLineEdit *fmQMP460Qry::makeBox(const QString &name, bool dateBox, bool readOnly)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    if (dateBox) {
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setProperty("qmpDateBox", true);
    }
    // Read-only boxes are filled through their pickers only: no tab stop, grey.
    if (readOnly)
        e->setFocusPolicy(Qt::ClickFocus);
    e->installEventFilter(this);
    return e;
}

void fmQMP460Qry::addRow(QGridLayout *grid, int row, const RowSpec &def)
{
    const QString boxB = S(def.boxB);
    // Caption label named after the row's column: "txtDateB" -> "lblDate", "txtRsvName" -> "lblRsvName".
    QString stem = boxB.mid(3);
    if (def.boxE && stem.endsWith(u'B'))
        stem.chop(1);
    auto *caption = new QLabel(S(def.caption), this);
    caption->setObjectName(S("lbl") + stem);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(caption, row, 0);

    // Both boxes of a range get one width, that of "0000/00/00" plus 18 px.
    const int rangeWidth = fontMetrics().horizontalAdvance(S("0000/00/00")) + 18;
    QLineEdit *b = makeBox(boxB, def.date, def.readOnly);
    m_pickers.insert(b, def.picker);
    if (def.boxE) {
        b->setFixedWidth(rangeWidth);
        grid->addWidget(b, row, 1);
        auto *to = new QLabel(S("-至-"), this);
        to->setObjectName(S("lbl") + stem + S("To"));
        grid->addWidget(to, row, 2, Qt::AlignCenter);
        QLineEdit *e = makeBox(S(def.boxE), def.date, def.readOnly);
        e->setFixedWidth(rangeWidth);
        m_pickers.insert(e, def.picker);
        grid->addWidget(e, row, 3);
    } else {
        grid->addWidget(b, row, 1, 1, 3);
    }
    // A row without a combo still reserves column 4, so all boxes end at the same place.
    if (def.cbo) {
        auto *c = new QComboBox(this);
        c->setObjectName(S(def.cbo));
        c->setFixedWidth(fontMetrics().horizontalAdvance(S("AND")) + 44);
        grid->addWidget(c, row, 4);
    } else {
        grid->setColumnMinimumWidth(4, fontMetrics().horizontalAdvance(S("AND")) + 44);
    }
}

// Each cbo combo is refilled with AND and OR and left with no selection, so its currentText is
// empty until the user picks one.
void fmQMP460Qry::Form_Load()
{
    ClearTextBoxes(this);
    for (QComboBox *c : findChildren<QComboBox *>()) {
        if (!c->objectName().startsWith(u"cbo"))
            continue;
        c->clear();
        c->addItems({S("AND"), S("OR")});
        c->setCurrentIndex(-1);
    }
    showMsg(QString());
}

void fmQMP460Qry::SetWeddingPanelVisible(bool visible) { m_elaPanel->setVisible(visible); }

QLineEdit *fmQMP460Qry::box(const QString &name) const { return findChild<QLineEdit *>(name); }
QComboBox *fmQMP460Qry::joiner(const QString &name) const { return findChild<QComboBox *>(name); }
QString fmQMP460Qry::message() const { return m_elaMsg->text(); }
void fmQMP460Qry::showMsg(const QString &text) { m_elaMsg->setText(text); }
bool fmQMP460Qry::isDateBox(const QLineEdit *b) const { return b && b->property("qmpDateBox").toBool(); }

// QMPUPDATE is kept as a number for the end-date check in Box_Validate, and CustApp chooses the
// wedding-date caption.
bool fmQMP460Qry::SetQuery(const QString &pvQueryTable, qmp::BookingCondition &pvWhere, int &pvRecCount)
{
    return qmp::Guard(S("fmQMP460Qry_SetQuery"), Reporter::Msg, [&] {
        QString value;
        getParamValue(S("QMPUPDATE"), value);
        m_qmpUpdate = int(qmp::Val(value));
        QString custApp;
        getParamValue(S("CustApp"), custApp);
        custApp = custApp.trimmed().toUpper();
        m_lblTestingDate->setText(custApp == u"ZUDAVERI" ? S("活動日") : S("婚禮日:"));

        // Every call starts from an empty form and clears the previous condition, count and
        // acceptance.
        Form_Load();
        m_table = pvQueryTable;
        m_where = {};
        m_count = 0;
        m_accepted = false;
        adjustSize();
        SetFormCenter(this);
        box(S("txtRsvName"))->clear();
        // When execHook is set, it is called instead of the modal exec.
        if (execHook)
            execHook(this);
        else
            exec();
        hide();
        // On cancel the caller's pvWhere and pvRecCount are left untouched.
        if (!m_accepted)
            return false;
        pvWhere = m_where;
        pvRecCount = m_count;
        return true;
    });
}

// m_accepted is set before done, so SetQuery reads it once exec returns.
void fmQMP460Qry::leaveWith(bool accepted)
{
    m_accepted = accepted;
    done(accepted ? QDialog::Accepted : QDialog::Rejected);
}

void fmQMP460Qry::cmdClear_Click()
{
    qmp::Guard(S("fmQMP460Qry_cmdClear_Click"), Reporter::Msg, [&] {
        ClearTextBoxes(this);
        // Clearing puts the current user ID back into the salesperson box.
        box(S("txtRsvName"))->setText(gvUserID);
        return true;
    });
}

void fmQMP460Qry::cmdCancel_Click()
{
    qmp::Guard(S("fmQMP460Qry_cmdCancel_Click"), Reporter::Msg, [&] {
        leaveWith(false);
        return true;
    });
}

// Escape and other rejects go through the same path as the cancel button.
void fmQMP460Qry::reject() { cmdCancel_Click(); }

void fmQMP460Qry::closeEvent(QCloseEvent *event)
{
    // A close request leaves the window like the cancel button.
    event->ignore();
    cmdCancel_Click();
}

// Only date boxes are checked, and anything else passes. An end date refused by CheckEndDateRange
// is cleared after its message and still counts as valid, so focus is not held there.
bool fmQMP460Qry::Box_Validate(QLineEdit *b)
{
    return qmp::Guard(S("fmQMP460Qry_Box_Validate"), Reporter::Msg, [&] {
        if (!isDateBox(b))
            return true;
        if (b->objectName() == u"txtDateE") {
            const QString msg = qmp::CheckEndDateRange(m_qmpUpdate, box(S("txtRsvType"))->text(), box(S("txtDateB"))->text(), b->text());
            if (!msg.isEmpty()) {
                Dialogs().msgShowMsg(msg);
                b->clear();
                return true;
            }
        }
        const QString text = qmp::TrimBlanks(b->text());
        // Blank and read-only boxes pass unchanged.
        if (text.isEmpty() || b->isReadOnly())
            return true;
        // The box shows the date with separators added before it is tested.
        const QString shown = dateAddSep(text);
        if (!shown.isEmpty())
            b->setText(shown);
        // A date DBDateSave cannot store shows ErrorDate and returns false; the focus-out handler
        // and cmdOK both then put the focus back on this box.
        if (DBDateSave(shown).isEmpty()) {
            showMsg(LocalMsg(S("ErrorDate")));
            return false;
        }
        showMsg(QString());
        return true;
    }, false);
}

void fmQMP460Qry::Box_DblClick(QLineEdit *b)
{
    // A box without an entry in m_pickers gets no picker.
    const Picker picker = m_pickers.value(b, Picker::None);
    const QString name = b->objectName();
    // Picker failures are swallowed, so a list that cannot be read is simply not offered.
    quietly([&] {
        switch (picker) {
        case Picker::None:
            break;
        case Picker::Date: {
            QString picked;
            if (Dialogs().pickDate(b->text(), picked) && !picked.isEmpty())
                b->setText(picked);
            break;
        }
        case Picker::Distinct:
            for (const DistinctList &d : kDistinct) {
                if (name != S(d.box))
                    continue;
                // A box holding " ABC " binds "ABC" plus gvLikeChar to the single "?".
                PickRequest req = PickRequest::Combo(S(d.select) + S(d.where) + S("?") + S(d.order),
                                                     {qmp::TrimBlanks(b->text()) + gvLikeChar});
                req.withTitle(S(d.title));
                PickResult res;
                if (Dialogs().pickList(req, res) && res.picked)
                    b->setText(res.code);
                break;
            }
            break;
        case Picker::Captain: {
            // The captain list is built in memory as a one-field record set; with no captains, no
            // window opens.
            DlgRecordSet rst;
            rst.fields << S("Captain");
            for (const QString &captain : qmp::DistinctCaptains(gvCnn))
                rst.records << QVariantList{captain};
            if (rst.records.isEmpty())
                break;
            PickResult res;
            if (Dialogs().pickList(PickRequest::PickF1(rst), res) && res.picked)
                b->setText(res.code);
            break;
        }
        case Picker::Hall: {
            // Only halls of type R or T are listed, in area then table order, with the list placed
            // under the box.
            PickRequest req = PickRequest::Combo(S("Select TblName From TblInfo") + S(" WHERE TblType in ( ? , ? )")
                                                     + S(" Order By AreaNo , TblNo "),
                                                 {S("R"), S("T")});
            req.withTitle(S("廳別")).under(ScreenRectOf(b));
            ShowPickInto(req, b);
            break;
        }
        case Picker::Code: {
            // The service-rate picker stays off while its box is read-only.
            if (name == u"txtServiceRate" && b->isReadOnly())
                break;
            PickRequest req = PickRequest::Combo(kCodeDscpSql, {codeTypes().value(name)});
            req.under(ScreenRectOf(b));
            ShowPickInto(req, b);
            break;
        }
        }
    });
}

void fmQMP460Qry::lblRsvName_Click()
{
    quietly([&] {
        QLineEdit *b = box(S("txtRsvName"));
        // A single click on the salesperson caption lists the RsvName codes.
        PickRequest req = PickRequest::Combo(kCodeListSql, {S("RsvName")});
        req.under(ScreenRectOf(b));
        ShowPickInto(req, b);
    });
}

void fmQMP460Qry::lblCaptain_DblClick()
{
    quietly([&] {
        QLineEdit *b = box(S("txtCaptain"));
        // A double click on the project caption lists the Captain codes.
        PickRequest req = PickRequest::Combo(kCodeListSql, {S("Captain")});
        req.under(ScreenRectOf(b));
        ShowPickInto(req, b);
    });
}

qmp::QueryBoxes fmQMP460Qry::collectBoxes() const
{
    // Boxes are keyed by object name; the names are what BuildBookingCondition reads.
    qmp::QueryBoxes boxes;
    for (const QLineEdit *e : findChildren<QLineEdit *>())
        if (e->objectName().startsWith(u"txt") && e->objectName() != u"txtRSVCodeE")
            boxes.insert(e->objectName(), e->text());
    // Combos count only while visible, so the hidden booking-number joiner and the hidden wedding
    // panel's joiners are left out.
    for (const QComboBox *c : findChildren<QComboBox *>())
        if (c->objectName().startsWith(u"cbo") && c->isVisibleTo(this))
            boxes.insert(c->objectName(), c->currentText());
    // The wedding rows take part only when their panel is shown.
    if (!m_elaPanel->isVisibleTo(this))
        for (const char *n : {"txtTestingNoB", "txtTestingNoE", "txtTestingDateB", "txtTestingDateE"})
            boxes.remove(S(n));
    return boxes;
}

void fmQMP460Qry::cmdOK_Click()
{
    qmp::Guard(S("fmQMP460Qry_cmdOK_Click"), Reporter::Msg, [&] {
        QLineEdit *dateB = box(S("txtDateB"));
        // A blank start date becomes 1999/01/01 in display form, so every query has a lower date
        // bound.
        if (qmp::TrimBlanks(dateB->text()).isEmpty())
            dateB->setText(DBDateDisp(QDate(1999, 1, 1)));
        // A date box that was never left is checked now: the query runs on valid dates only.
        for (QLineEdit *e : findChildren<QLineEdit *>()) {
            // Only visible date boxes are checked. The first invalid one takes the focus and stops
            // the query.
            if (isDateBox(e) && e->isVisibleTo(this) && !Box_Validate(e)) {
                e->setFocus();
                return false;
            }
        }
        const qmp::BookingCondition cond = qmp::BuildBookingCondition(collectBoxes());
        // A refusal names the offending box, which gets the focus when it exists.
        if (!cond.refusal.isEmpty()) {
            Dialogs().messageBox(DialogService::Icon::Warning, AppTitle(), cond.refusal, DialogService::Buttons::Ok);
            if (QLineEdit *refused = box(cond.refusedBox))
                refused->setFocus();
            return false;
        }
        // The count runs under its own Guard that logs rather than shows errors; -1 on failure
        // stops quietly.
        const int count = qmp::Guard(S("fmQMP460Qry_cmdOK_Click"), Reporter::Log,
                                     [&] { return qmp::CountBookings(gvCnn, m_table, cond); }, -1);
        if (count < 0)
            return false;
        if (count < 1) {
            Dialogs().messageBox(DialogService::Icon::None, AppTitle(), S("找不到資料"), DialogService::Buttons::Ok);
            return false;
        }
        // Above kRowLimit the user must confirm; No is the default answer.
        if (count > kRowLimit
            && Dialogs().messageBox(DialogService::Icon::Question, AppTitle(),
                                    S("資料筆數大於") + QString::number(kRowLimit) + S("\n") + S("是否要瀏覽?"),
                                    DialogService::Buttons::YesNo, DialogService::No)
                   != DialogService::Yes)
            return false;
        m_where = cond;
        m_count = count;
        leaveWith(true);
        return true;
    });
}

bool fmQMP460Qry::eventFilter(QObject *watched, QEvent *event)
{
    // The salesperson caption reacts to a single click and the project caption to a double click;
    // both events are consumed.
    if (watched == m_lblRsvName && event->type() == QEvent::MouseButtonRelease) {
        lblRsvName_Click();
        return true;
    }
    if (watched == m_lblCaptain && event->type() == QEvent::MouseButtonDblClick) {
        lblCaptain_DblClick();
        return true;
    }
    // Events for anything but the two labels and the line edits go to the default handling.
    auto *b = qobject_cast<QLineEdit *>(watched);
    if (!b)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonDblClick) {
        Box_DblClick(b);
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Clearing and cancelling do not check the box left; nor does another window taking the focus.
        QWidget *to = QApplication::focusWidget();
        // Focus going to Clear or Cancel, another window, a popup, or a hidden dialog skips the
        // check, so those actions are never blocked by a bad date.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || to == m_cmdClear || to == m_cmdCancel
            || !isVisible())
            return false;
        if (!Box_Validate(b)) {
            QPointer<QLineEdit> guard(b);
            // The refocus is deferred until the current focus change has finished. The QPointer
            // drops it if the box is deleted first.
            QTimer::singleShot(0, b, [guard] { if (guard) guard->setFocus(); });
        }
    }
    // Returning the base result lets the focus-out itself go through normally.
    return QDialog::eventFilter(watched, event);
}
