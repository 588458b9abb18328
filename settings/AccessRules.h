// What each access level may edit in the settings window. Only an admin changes unit settings; the
// software-log settings, which stay inside the program, are open to every level.
#pragma once
#include <QString>

namespace AccessRules {

enum class Change { Leave, Enable, Disable };

// What the window's restrictions do with one of its frames, check boxes, lists, list views and
// buttons (other kinds of control are never touched), at this access level: below admin level a
// control on the logging page (at any depth) is left as it is and every other one is disabled; at
// admin level every control is enabled except the Submit buttons, which their own change tests
// open.
Change ForControl(const QString &objectName, bool onLoggingPage, qint16 accessLevel);
// The three Submit-all buttons are open to an admin only.
bool SubmitAllOpen(qint16 accessLevel);

} // namespace AccessRules
