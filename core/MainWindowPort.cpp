/*
 * Keeps one non-owning pointer to the main window and forwards each request to it. When none is
 * set, requests go to a static default port whose virtual bodies do nothing, so callers never test
 * for null.
 */
#include "MainWindowPort.h"

namespace {
MainWindowPort *g_mainWindow = nullptr;

// The main window handed over, else a port that does nothing.
MainWindowPort &mainWindow()
{
    static MainWindowPort none;
    return g_mainWindow ? *g_mainWindow : none;
}
} // namespace

// Clears the pointer only when this port is the registered one.
MainWindowPort::~MainWindowPort()
{
    // A window that goes is no longer asked.
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
}

MainWindowPort *ProgramMainWindow()
{
    return g_mainWindow;
}

void SetProgramMainWindow(MainWindowPort *window)
{
    // Null falls back to the do-nothing port.
    g_mainWindow = window;
}

void BringMainWindowToFront()
{
    mainWindow().toFront();
}

void PromptForPassword(const QString &rowKey)
{
    mainWindow().promptForPassword(rowKey);
}

void RestoreNormalPointer()
{
    mainWindow().showNormalPointer();
}

void ShowBusyPointer()
{
    mainWindow().showBusyPointer();
}

void EnableSiteList(bool enabled)
{
    mainWindow().setSiteListEnabled(enabled);
}

void ShowEmailList()
{
    mainWindow().showEmailList();
}

std::optional<WindowRectParts> MainWindowRect()
{
    return mainWindow().outerRect();
}

void ApplyMainWindowRect(const WindowRectParts &rect)
{
    mainWindow().applyOuterRect(rect);
}
