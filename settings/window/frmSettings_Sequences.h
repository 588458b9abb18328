// The Alarms page of the settings window (page 3): one of the unit's nine alarm sequences at a
// time, its trigger event, three actions each followed by a pause, and its label, with "Submit"
// for the alarm shown and "Submit all sequences" for all nine.
//
// Sequences and labels read from a settings file are held here as edits of the page, alarm by
// alarm, until they are sent: the site record (what the unit holds, as far as the program knows)
// changes only when a command goes, so a page read from the unit meanwhile neither overwrites them
// nor mixes with them, and closing the window without sending leaves the record as it was.
#pragma once
#include "LabelledComboBox.h"
#include "SettingsCommands.h"
#include "SettingsPage.h"

#include <QComboBox>

#include <array>
#include <optional>

class SequencesPage : public SettingsPage
{
    Q_OBJECT
public:
    explicit SequencesPage(frmSettings *window);

    // Fills the alarm, event and action lists, choosing nothing in them.
    void Form_Load() override;
    // Shows alarm 1.
    void DisplaySettings() override;

    LabelledComboBox *cmbSeq = nullptr;
    QComboBox *cmbEvent = nullptr;
    std::array<QComboBox *, 3> cmbAction{};
    std::array<QLineEdit *, 3> txtPause{};
    QLineEdit *txtAlarmLabel = nullptr;
    QPushButton *cmdSeqSubmit = nullptr;
    QPushButton *cmdSeqSubmitAll = nullptr;

    // Holds the sequences and labels of a settings file (an alarm's entry without a value keeps
    // what the page holds for it) and shows the alarm chosen with them.
    void HoldImported(const std::array<std::optional<QString>, AlarmCount> &sequences,
                      const std::array<std::optional<QString>, AlarmCount> &labels);
    // What the page holds for an alarm: an edit held for it, else the site record's value.
    QString HeldSequence(int alarm) const;
    QString HeldLabel(int alarm) const;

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
    // An alarm was sent: what the page held for it is now in the record.
    void sent(int alarm);
    // The edit held for an alarm, else the record's value.
    QString held(const std::array<std::optional<QString>, AlarmCount> &edits,
                 std::array<QString, AlarmCount> LocationRecord::*stored, int alarm) const;

    std::array<std::optional<QString>, AlarmCount> m_heldSequences;
    std::array<std::optional<QString>, AlarmCount> m_heldLabels;
};
