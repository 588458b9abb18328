// The Admin page of the settings window (page 4): the unit's three passwords (admin, controller,
// reader), each with its Submit. The boxes show a password character for each one typed and take
// at most eight characters; double quotes and apostrophes vanish as they are typed.
#pragma once
#include "SettingsCommands.h"
#include "SettingsPage.h"

#include <array>

class AdminPage : public SettingsPage
{
    Q_OBJECT
public:
    explicit AdminPage(frmSettings *window);

    std::array<QLineEdit *, PasswordCount> txtAdminSet{};
    std::array<QPushButton *, PasswordCount> cmdAdminSubmit{};

    void txtAdminSet_Change(int index);
    void cmdAdminSubmit_Click(int index);
};
