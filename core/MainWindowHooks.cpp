#include "MainWindowHooks.h"

namespace {
std::function<void()> &frontHook()
{
    static std::function<void()> hook;
    return hook;
}
std::function<void(int)> &intervalHook()
{
    static std::function<void(int)> hook;
    return hook;
}
} // namespace

void SetMainWindowToFrontHook(std::function<void()> hook)
{
    frontHook() = std::move(hook);
}

void BringMainWindowToFront()
{
    if (frontHook())
        frontHook()();
}

void SetPollIntervalHook(std::function<void(int ms)> hook)
{
    intervalHook() = std::move(hook);
}

void ApplyPollInterval(int ms)
{
    if (intervalHook())
        intervalHook()(ms);
}
