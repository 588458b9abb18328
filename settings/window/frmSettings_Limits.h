// The Tolerance/Delay page of the settings window (page 0): the lower and upper limit of each
// channel, the ON and OFF delays of the limit alarms and of the external inputs and the channel
// scalars, each with its Submit, and "Submit all settings". Its code also runs the enables on the
// window below the pages: the channel monitoring enables, the alarm enables and the temperature
// scale, each sent as soon as it changes.
#pragma once
#include "SettingsCommands.h"
#include "SettingsPage.h"

#include <array>

class QCheckBox;

class LimitsPage : public SettingsPage
{
    Q_OBJECT
public:
    explicit LimitsPage(frmSettings *window);

    void DisplaySettings() override;

    // Boxes and Submit buttons of the eight byte families, by family and index.
    QLineEdit *Box(ByteFamily family, int index) const;
    QPushButton *Submit(ByteFamily family, int index) const;
    std::array<QLineEdit *, ScalarCount> txtScalar{};
    std::array<QPushButton *, ScalarCount> cmdScalarSubmit{};
    QPushButton *cmdSetSubmitAll = nullptr;

    // On the window.
    std::array<QCheckBox *, ChannelEnableCount> chkCHEnab{};
    std::array<QCheckBox *, AlarmEnableCount> chkAlarmMonEnabled{};
    QCheckBox *chkTSReportinCelcius = nullptr;

    // Handlers.
    void ByteBox_Change(ByteFamily family, int index);
    void ByteSubmit_Click(ByteFamily family, int index);
    void txtScalar_Change(int index);
    void cmdScalarSubmit_Click(int index);
    void cmdSetSubmitAll_Click();
    void chkAlarmMonEnabled_Click(int index);
    void chkCHEnab_Click(int index);
    void chkTSReportinCelcius_Click();

private:
    std::array<std::array<QLineEdit *, 4>, ByteFamilies.size()> m_boxes{};
    std::array<std::array<QPushButton *, 4>, ByteFamilies.size()> m_submits{};
};
