/*
 * Decides, for each control and access level, whether the settings window leaves, enables or
 * disables it.
 */
#include "AccessRules.h"

#include "SettingChecks.h"

namespace AccessRules {

Change ForControl(const QString &objectName, bool onLoggingPage, qint16 accessLevel)
{
    if (!SettingChecks::IsAdmin(accessLevel))
        return onLoggingPage ? Change::Leave : Change::Disable;
    // A name holding "submit" in any letter case is left alone.
    return objectName.toLower().contains(QLatin1String("submit")) ? Change::Leave : Change::Enable;
}

bool SubmitAllOpen(qint16 accessLevel)
{
    return SettingChecks::IsAdmin(accessLevel);
}

} // namespace AccessRules
