/*
 * Builds the three password rows and keeps each row's Submit in step with its box. While a site is
 * present, each edit first strips quotes, then sets the refused-character tip, and opens Submit
 * only for an administrator with an accepted password. A click sends that one password through the
 * shared submit helpers.
 */
#include "frmSettings_Admin.h"

#include "SettingChecks.h"
#include "SettingsSite.h"
#include "SettingsSubmits.h"

#include <QLineEdit>
#include <QPushButton>

AdminPage::AdminPage(frmSettings *window) : SettingsPage(window, 4, 5835, 1035)
{
    for (int i = 0; i < PasswordCount; ++i) {
        const auto [b, s] = AddRow({1500, 1620, 1800, 3540}, 60 + i * RowStep, PasswordCaption(i),
                                   ArrayName("txtAdminSet", i), ArrayName("cmdAdminSubmit", i));
        b->setEchoMode(QLineEdit::Password);
        b->setMaxLength(SettingChecks::PasswordMaxLength);
        txtAdminSet[i] = b;
        cmdAdminSubmit[i] = s;
        // Each lambda captures its own row index by value, so every box and button reaches only
        // its own row.
        connect(b, &QLineEdit::textChanged, this, [this, i] { txtAdminSet_Change(i); });
        connect(s, &QPushButton::clicked, this, [this, i] { cmdAdminSubmit_Click(i); });
    }
}

void AdminPage::txtAdminSet_Change(int index)
{
    if (!Site().present())
        return;
    QLineEdit *box = txtAdminSet[index];
    const QString stripped = SettingChecks::StripQuotes(box->text());
    if (stripped != box->text()) {
        // Setting the text runs this test again for the stripped text.
        const int cursor = box->cursorPosition() - int(box->text().size() - stripped.size());
        box->setText(stripped);
        box->setCursorPosition(qMax(0, cursor));
        return;
    }
    box->setToolTip(SettingChecks::HasRefusedCharacter(box->text()) ? SettingChecks::RefusedCharactersHint
                                                                    : QString());
    cmdAdminSubmit[index]->setEnabled(Site().isAdmin() && SettingChecks::PasswordAccepted(box->text()));
}

void AdminPage::cmdAdminSubmit_Click(int index)
{
    // Submit closes only when the send succeeds; otherwise it stays open for another try.
    if (SettingsSubmit::Password(Site(), index, txtAdminSet[index]->text()))
        cmdAdminSubmit[index]->setEnabled(false);
}
