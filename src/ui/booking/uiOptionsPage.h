#pragma once
// The options page of the booking window ("作業選項"): the colours of the day classes,
// the user's print options and the note that explains the parameters.
#include <array>
#include <QWidget>

class uiOptionsPage : public QWidget
{
    Q_OBJECT
public:
    explicit uiOptionsPage(QWidget *parent = nullptr);

    // The colour boxes of the day classes A, B, C (0xBBGGRR).
    void ShowColors(const std::array<int, 3> &colors);
    // The print options from the user's settings; each click stores its box at once.
    void LoadPrintOptions();
    void SetNote(const QString &text);

signals:
    // A colour box was double-clicked (0 = A, 1 = B, 2 = C).
    void colorBoxDoubleClicked(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
