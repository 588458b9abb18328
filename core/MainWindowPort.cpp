#include "MainWindowPort.h"

namespace {
MainWindowPort *g_mainWindow = nullptr;
} // namespace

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
    g_mainWindow = window;
}

void BringMainWindowToFront()
{
    if (g_mainWindow)
        g_mainWindow->toFront();
}

void PromptForPassword(const QString &rowKey)
{
    if (g_mainWindow)
        g_mainWindow->promptForPassword(rowKey);
}

void RestoreNormalPointer()
{
    if (g_mainWindow)
        g_mainWindow->showNormalPointer();
}

void ShowBusyPointer()
{
    if (g_mainWindow)
        g_mainWindow->showBusyPointer();
}

void EnableSiteList(bool enabled)
{
    if (g_mainWindow)
        g_mainWindow->setSiteListEnabled(enabled);
}

void ShowEmailList()
{
    if (g_mainWindow)
        g_mainWindow->showEmailList();
}

std::optional<WindowRectParts> MainWindowRect()
{
    if (!g_mainWindow)
        return std::nullopt;
    return g_mainWindow->outerRect();
}

void ApplyMainWindowRect(const WindowRectParts &rect)
{
    if (g_mainWindow)
        g_mainWindow->applyOuterRect(rect);
}
