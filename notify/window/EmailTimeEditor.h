// The time editor of the master e-mail list window, picTime: a panel the window lays just below a
// time cell, in which the operator chooses "Always", "Specified Time" (with the start and end of
// the daily window, hours and minutes) or "Never". It shows the time window of a cell, gives back
// the one chosen, and tells when the operator is done with it: its Done button, or Enter in one of
// its boxes. Esc anywhere in it closes it without a change.
#pragma once
#include <QFrame>
#include <QString>

#include <array>
#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;

class EmailTimeEditor : public QFrame
{
    Q_OBJECT
public:
    // Hidden until the window lays it under a cell.
    explicit EmailTimeEditor(QWidget *parent);

    std::array<QRadioButton *, 3> optTime{}; // "Always", "Specified Time", "Never"
    std::array<QLineEdit *, 2> txtHH{};      // start and end hours
    std::array<QLineEdit *, 2> txtMM{};      // start and end minutes
    QPushButton *cmdTimeDone = nullptr;

    // Sets the controls to the time window of a cell's text; returns the option that stands for it.
    QRadioButton *fill(const QString &window);
    // The time window the controls hold, as the list writes it, every box first brought to its
    // two-digit form; none while no option is chosen.
    std::optional<QString> chosenWindow();

signals:
    // Done was clicked, or Enter pressed in one of the boxes.
    void done();
    // Esc closed the editor.
    void escaped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void optTime_Click(int index);
    void normaliseTimeBox(QLineEdit *box);
    // The boxes in the order they are read: start hour, start minute, end hour, end minute.
    std::array<QLineEdit *, 4> boxes() const { return {txtHH[0], txtMM[0], txtHH[1], txtMM[1]}; }
};
