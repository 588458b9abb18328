// The Labels page of the settings window (page 1): the names the unit keeps for itself, its
// channels and their units, its limit alarms, relays, custom LEDs and external inputs, each with
// its Submit, and "Submit all labels".
#pragma once
#include "SettingsCommands.h"
#include "SettingsPage.h"

#include <array>

class LabelsPage : public SettingsPage
{
    Q_OBJECT
public:
    explicit LabelsPage(frmSettings *window);

    void DisplaySettings() override;

    QLineEdit *Box(LabelFamily family, int index) const;
    QPushButton *Submit(LabelFamily family, int index) const;
    QPushButton *cmdLblSubmitAll = nullptr;

    // Handlers.
    void txtLbl_Change(LabelFamily family, int index);
    // Double quotes and apostrophes are taken out when the focus leaves a box.
    void txtLbl_Validate(LabelFamily family, int index);
    void cmdLblSubmit_Click(LabelFamily family, int index);
    void cmdLblSubmitAll_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::array<std::array<QLineEdit *, 6>, LabelFamilies.size()> m_boxes{};
    std::array<std::array<QPushButton *, 6>, LabelFamilies.size()> m_submits{};
};
