// What the site core asks of the main window without depending on it. The main window installs
// the hooks when it loads; until then (and in headless runs) a call does nothing, and a question
// returns nothing.
#pragma once
#include <QString>

#include <array>
#include <functional>
#include <optional>

// Brings the main window to the front; the hook itself does nothing while the main window is
// hidden. Called when the Options, About, settings or e-mail list window closes.
void SetMainWindowToFrontHook(std::function<void()> hook);
void BringMainWindowToFront();

// A site that is not logged in and has no password: the main window opens its site panel for that
// site's row (when the panel is not already open), with the password field marked.
void SetPasswordPromptHook(std::function<void(const QString &rowKey)> hook);
void PromptForPassword(const QString &rowKey);

// The main window's mouse pointer goes back to normal (it shows an hourglass while the settings
// window's downloads are pending).
void SetNormalPointerHook(std::function<void()> hook);
void RestoreNormalPointer();
// The main window's mouse pointer becomes the hourglass (the settings window while it loads).
void SetBusyPointerHook(std::function<void()> hook);
void ShowBusyPointer();

// The main window's site list takes input (true) or not: it is closed while the settings window
// is open, so the site that window edits stays the current row.
void SetSiteListEnabledHook(std::function<void(bool enabled)> hook);
void EnableSiteList(bool enabled);

// Shows the master e-mail list window (loaded when it is not, else brought to the front), as the
// main window's Notifications > Emails does.
void SetEmailListHook(std::function<void()> hook);
void ShowEmailList();

// The main window's outer rectangle in twips, as the workspace file keeps it: read for a save,
// applied by a load (a missing part leaves that coordinate as it is).
using WindowRectParts = std::array<std::optional<qint32>, 4>;
void SetMainWindowRectHooks(std::function<std::optional<WindowRectParts>()> read,
                            std::function<void(const WindowRectParts &)> apply);
std::optional<WindowRectParts> MainWindowRect();
void ApplyMainWindowRect(const WindowRectParts &rect);
