// The windows the main window opens but does not make: the settings window and the master e-mail
// list window come with their own subsystems, which install a factory at start-up. Until a factory
// is installed the menu entries that open its window are hidden.
#pragma once
#include <functional>

class QWidget;
class SiteState;

// A factory returns a new window or null.
using WindowFactory = std::function<QWidget *()>;
void SetSettingsWindowFactory(WindowFactory factory);
// The site the open settings window edits (null when none is open): its location is not updated
// while the window is open, since the update would reconnect the site under the window.
void SetSettingsWindowSiteQuery(std::function<const SiteState *()> query);
void SetEmailListWindowFactory(WindowFactory factory);

// The installed factories (empty when none is installed).
const WindowFactory &SettingsWindowFactory();
const WindowFactory &EmailListWindowFactory();
// The site the open settings window edits, null when none is open or no query is installed.
const SiteState *SiteInSettingsWindow();
