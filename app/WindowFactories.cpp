/*
 * Keeps the installed factories and the settings-window site query in function-local statics, each
 * built empty on first use, so a setter run at start-up and a getter run later share one object
 * whatever the order of static initialisation.
 */
#include "WindowFactories.h"

namespace {
WindowFactory &settingsFactory()
{
    static WindowFactory f;
    return f;
}

WindowFactory &emailListFactory()
{
    static WindowFactory f;
    return f;
}

std::function<const SiteState *()> &settingsSiteQuery()
{
    static std::function<const SiteState *()> q;
    return q;
}
} // namespace

void SetSettingsWindowFactory(WindowFactory factory)
{
    settingsFactory() = std::move(factory);
}

void SetSettingsWindowSiteQuery(std::function<const SiteState *()> query)
{
    settingsSiteQuery() = std::move(query);
}

void SetEmailListWindowFactory(WindowFactory factory)
{
    emailListFactory() = std::move(factory);
}

const WindowFactory &SettingsWindowFactory()
{
    return settingsFactory();
}

const WindowFactory &EmailListWindowFactory()
{
    return emailListFactory();
}

const SiteState *SiteInSettingsWindow()
{
    // An empty query counts as no settings window open.
    return settingsSiteQuery() ? settingsSiteQuery()() : nullptr;
}
