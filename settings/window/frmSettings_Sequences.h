// The Alarms page of the settings window (page 3): one of the unit's nine alarm sequences at a
// time, its trigger event, three actions each followed by a pause, and its label, with "Submit"
// for the alarm shown and "Submit all sequences" for all nine.
#pragma once
#include "SettingsPage.h"

#include <QComboBox>

#include <array>

// A drop-down list that tells when the user opens it, before a choice is made.
class DropDownList : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void dropDown();
};

class SequencesPage : public SettingsPage
{
    Q_OBJECT
public:
    explicit SequencesPage(frmSettings *window);

    // Fills the alarm, event and action lists, choosing nothing in them.
    void Form_Load() override;
    // Shows alarm 1.
    void DisplaySettings() override;

    DropDownList *cmbSeq = nullptr;
    QComboBox *cmbEvent = nullptr;
    std::array<QComboBox *, 3> cmbAction{};
    std::array<QLineEdit *, 3> txtPause{};
    QLineEdit *txtAlarmLabel = nullptr;
    QPushButton *cmdSeqSubmit = nullptr;
    QPushButton *cmdSeqSubmitAll = nullptr;

    // The sequence of the event, actions and pauses the page shows.
    QString ConstructSequence() const;
    // Shows a sequence of 11 characters; any other leaves the page as it is.
    void ParseSequence(const QString &sequence);

    // Handlers. A change opens Submit when the page differs from what the site record holds for
    // the alarm shown, for an admin; the last change decides.
    void cmbSeq_Click();
    // An edited alarm is sent before another one can be chosen.
    void cmbSeq_DropDown();
    void cmbEvent_Click();
    void cmbAction_Click(int index);
    // A pause above 3800 becomes 3800.
    void txtPause_Change(int index);
    void txtAlarmLabel_Change();
    void cmdSeqSubmit_Click();
    void cmdSeqSubmitAll_Click();

private:
    int shownAlarm() const;
    void sequenceEdited();
    // Chooses an entry decoded from a sequence: -1 chooses nothing; an index the list does not
    // have is refused (and logged), the list keeping its choice.
    void choose(QComboBox *list, int index);
};
