/*
 * Stores each main-window callback in its own function-local static, chosen by type through
 * hook<F>. Each request calls its hook only when one is set. Setting a hook replaces the earlier
 * one, and an empty function makes the request do nothing again.
 */
#include "MainWindowHooks.h"

namespace {
template <typename F> F &hook()
{
    static F f;
    return f;
}
// The four void() hooks are separate structs because hook<std::function<void()>> would give them a
// single shared slot. The other hooks already differ in their signatures.
struct FrontHook : std::function<void()>
{
    using std::function<void()>::operator=;
};
struct PointerHook : std::function<void()>
{
    using std::function<void()>::operator=;
};
struct BusyPointerHook : std::function<void()>
{
    using std::function<void()>::operator=;
};
struct EmailListHook : std::function<void()>
{
    using std::function<void()>::operator=;
};
using SiteListHook = std::function<void(bool)>;
using PromptHook = std::function<void(const QString &)>;
using RectRead = std::function<std::optional<WindowRectParts>()>;
using RectApply = std::function<void(const WindowRectParts &)>;
} // namespace

void SetMainWindowToFrontHook(std::function<void()> h)
{
    hook<FrontHook>() = std::move(h);
}

void BringMainWindowToFront()
{
    if (hook<FrontHook>())
        hook<FrontHook>()();
}

void SetPasswordPromptHook(std::function<void(const QString &)> h)
{
    hook<PromptHook>() = std::move(h);
}

void PromptForPassword(const QString &rowKey)
{
    if (hook<PromptHook>())
        hook<PromptHook>()(rowKey);
}

void SetNormalPointerHook(std::function<void()> h)
{
    hook<PointerHook>() = std::move(h);
}

void RestoreNormalPointer()
{
    if (hook<PointerHook>())
        hook<PointerHook>()();
}

void SetBusyPointerHook(std::function<void()> h)
{
    hook<BusyPointerHook>() = std::move(h);
}

void ShowBusyPointer()
{
    if (hook<BusyPointerHook>())
        hook<BusyPointerHook>()();
}

void SetSiteListEnabledHook(std::function<void(bool)> h)
{
    hook<SiteListHook>() = std::move(h);
}

void EnableSiteList(bool enabled)
{
    if (hook<SiteListHook>())
        hook<SiteListHook>()(enabled);
}

void SetEmailListHook(std::function<void()> h)
{
    hook<EmailListHook>() = std::move(h);
}

void ShowEmailList()
{
    if (hook<EmailListHook>())
        hook<EmailListHook>()();
}

void SetMainWindowRectHooks(std::function<std::optional<WindowRectParts>()> read,
                            std::function<void(const WindowRectParts &)> apply)
{
    // Both are replaced together, so passing empty functions clears both.
    hook<RectRead>() = std::move(read);
    hook<RectApply>() = std::move(apply);
}

std::optional<WindowRectParts> MainWindowRect()
{
    // Without a read hook the answer is nullopt, so there is no rectangle for a save to keep.
    return hook<RectRead>() ? hook<RectRead>()() : std::nullopt;
}

void ApplyMainWindowRect(const WindowRectParts &rect)
{
    if (hook<RectApply>())
        hook<RectApply>()(rect);
}
