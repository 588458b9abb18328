// What the site core and the other windows ask of the main window without depending on it. The
// main window implements MainWindowPort and the program hands it to the core at start-up; without
// one (before the main window exists, after it is gone, in headless runs) the requests go to this
// class's own bodies: a request does nothing and a question has no answer.
#pragma once
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The main window's outer rectangle in twips as the workspace file keeps it (left, top, width,
// height); a missing part leaves that coordinate as it is.
using WindowRectParts = std::array<std::optional<qint32>, 4>;

class MainWindowPort
{
public:
    virtual ~MainWindowPort();

    // Brings the main window to the front; nothing while it is hidden. Asked when the Options,
    // About, settings or e-mail list window closes.
    virtual void toFront() {}
    // A site that is not logged in and has no password: the site panel opens for that site's row
    // (when the panel is not already open), with the password field marked.
    virtual void promptForPassword(const QString &rowKey) { Q_UNUSED(rowKey); }
    // The mouse pointer over the main window: normal, or the hourglass (the settings window while
    // its downloads are pending).
    virtual void showNormalPointer() {}
    virtual void showBusyPointer() {}
    // The site list takes input (true) or not: it is closed while the settings window is open, so
    // the site that window edits stays the current row.
    virtual void setSiteListEnabled(bool enabled) { Q_UNUSED(enabled); }
    // Shows the master e-mail list window (loaded when it is not, else brought to the front).
    virtual void showEmailList() {}
    // The outer rectangle, read for a workspace save (none when the window cannot tell) and
    // applied by a load.
    virtual std::optional<WindowRectParts> outerRect() const { return std::nullopt; }
    virtual void applyOuterRect(const WindowRectParts &rect) { Q_UNUSED(rect); }
};

// The main window the program handed to the core; null when there is none.
MainWindowPort *ProgramMainWindow();
void SetProgramMainWindow(MainWindowPort *window);

// The requests as the core and the windows make them, each to the main window handed over.
void BringMainWindowToFront();
void PromptForPassword(const QString &rowKey);
void RestoreNormalPointer();
void ShowBusyPointer();
void EnableSiteList(bool enabled);
void ShowEmailList();
std::optional<WindowRectParts> MainWindowRect();
void ApplyMainWindowRect(const WindowRectParts &rect);
