#pragma once
// The menu catalogue window "訂席菜單設定": set menus in fg0, the dishes of the
// selected set in fg1, both edited in place with every accepted change written at
// once; adding and deleting set menus and dishes; a dish's picture file chosen by a
// right-button click in fg1; the dishes of a set as a picture board.
// Printing (fmQMP160Print.cpp): the list of all set menus with their dishes, the blank
// ingredient form of one set, the vertical menu card on the card printer named on the
// printer page, or as a Word document from its template.
#include <QDialog>
#include <functional>

class FlexGrid;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

class fmQMP160 : public QDialog
{
    Q_OBJECT
public:
    // Asks for a picture file: (parent, start folder, filter) -> chosen path, empty when
    // cancelled. Replaceable so that tests never open a modal file dialog.
    using PickFileFn = std::function<QString(QWidget *, const QString &, const QString &)>;
    static PickFileFn &pickFileHook();

    explicit fmQMP160(QWidget *parent = nullptr);
    ~fmQMP160() override;

    // Opens the window once for editing: loads it and shows it modally. The caller
    // reloads its own set-menu list afterwards.
    static bool ShowForm(QWidget *parent = nullptr);

    // Load: heading, status bar, fg0 loaded and editable, fg1 titled, item code widened.
    void InitForm();
    // Marks the window as opened for editing and shows it modally; returns true.
    bool EditMenu();
    // Loads fg1 with the dishes of the set selected in fg0.
    void Setfg1();

    // Buttons (the same as clicking them).
    void cmdAddNew_Click();
    void cmdDelete_Click();
    void cmdAddMenuItem_Click();
    void cmdDelMenuItem_Click();
    void cmdImage_Click();
    void cmdExit_Click();
    // Printing buttons (fmQMP160Print.cpp).
    void cmdPrint_Click();       // all set menus with their dishes, four to a landscape page
    void cmdMatForm1_Click();    // the blank ingredient form of the selected set
    void cmdPrint8_Click();      // the vertical menu: on the card printer, else from the Word template
    void PrintKX();              // the card: printed when the card printer is installed, else previewed
    void cmdKXPrinter_Click();   // "...": the installed printers to choose from; the choice is stored
    // The picture file of dish row `row` of fg1, chosen through the file hook.
    void PickPicture(int row);

    bool boardShown() const;
    bool editing() const { return m_editing; }
    QString statusMessage() const;

    QTabWidget *tabMain = nullptr;
    FlexGrid *fg0 = nullptr;
    FlexGrid *fg1 = nullptr;
    QWidget *elaImg = nullptr;
    QList<QLabel *> imgItem;        // 18 picture frames
    QList<QLabel *> lblItemName;    // their captions
    QPushButton *cmdMatForm1 = nullptr;
    QPushButton *cmdAddNew = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdPrint = nullptr;
    QPushButton *cmdAddMenuItem = nullptr;
    QPushButton *cmdDelMenuItem = nullptr;
    QPushButton *cmdImage = nullptr;
    QPushButton *cmdPrint8 = nullptr;
    QCheckBox *chkL2R = nullptr;
    QLineEdit *textKXPrinter = nullptr;
    QPushButton *cmdKXPrinter = nullptr;
    QPushButton *cmdExit = nullptr;
    QLabel *elaMsg = nullptr;
    QLabel *lblStatus = nullptr;
    QLabel *lblMode = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void deleteCurrentRow(FlexGrid *grid, const std::function<bool(qint64)> &remove);
    void buildUi();
    QWidget *buildHeader();
    QWidget *buildSetPage();
    QWidget *buildDishPage();
    QWidget *buildStatusBar();
    void wireGrid(FlexGrid *grid, int sheet);
    void setMsg(const QString &text);
    QWidget *buildPrinterPage();
    // The selected set row of fg0, or -1.
    int selectedSet() const;
    void onTabChanged(int index);
    void showBoard(bool on);
    void fillBoard();
    void moveNext(FlexGrid *grid, int sheet);

    int m_lastPage = 0;
    bool m_editing = false;
    bool m_loaded = false;
};
