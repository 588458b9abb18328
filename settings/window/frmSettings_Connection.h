// The Connection page of the settings window (page 5): the unit's static network address and
// whether the unit uses it. A static address submitted moves the site to that address once its
// command is through; the page says so until the window loads again for the new address.
#pragma once
#include "SettingsPage.h"

#include <array>

class QCheckBox;

class ConnectionPage : public SettingsPage
{
    Q_OBJECT
public:
    explicit ConnectionPage(frmSettings *window);

    void DisplaySettings() override;

    std::array<QLineEdit *, 4> txtStatIP{};
    QCheckBox *chkStatIP = nullptr;
    QPushButton *cmdIPSubmit = nullptr;
    QLabel *lblUpdateIP = nullptr;

    void txtStatIP_Change();
    void chkStatIP_Click();
    void cmdIPSubmit_Click();

private:
    std::array<QString, 4> octetTexts() const;
};
