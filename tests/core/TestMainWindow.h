// A main window for tests that run without the program's one: it is handed to the site core while
// it lives, and each request the core or a window makes runs what the test gave for it (nothing
// when the test gave nothing).
#pragma once
#include "MainWindowPort.h"

#include <functional>

struct TestMainWindow : MainWindowPort
{
    std::function<void()> front;
    std::function<void(const QString &rowKey)> passwordPrompt;
    std::function<std::optional<WindowRectParts>()> rect;
    std::function<void(const WindowRectParts &)> applyRect;

    TestMainWindow() { SetProgramMainWindow(this); }
    TestMainWindow(const TestMainWindow &) = delete;
    TestMainWindow &operator=(const TestMainWindow &) = delete;

    void toFront() override
    {
        if (front)
            front();
    }
    void promptForPassword(const QString &rowKey) override
    {
        if (passwordPrompt)
            passwordPrompt(rowKey);
    }
    void showNormalPointer() override {}
    void showBusyPointer() override {}
    void setSiteListEnabled(bool) override {}
    void showEmailList() override {}
    std::optional<WindowRectParts> outerRect() const override { return rect ? rect() : std::nullopt; }
    void applyOuterRect(const WindowRectParts &parts) override
    {
        if (applyRect)
            applyRect(parts);
    }
};
