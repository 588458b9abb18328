// The monitor subsystem's part of a site's window state (SiteWindowState): what the site core
// keeps of the window, with what only the monitor windows use: the showing of a record, the
// place in twips as the workspace file keeps it and the window that shows the site.
#pragma once
#include "SiteParts.h"

#include <QPointer>
#include <QRect>

class MeterWindowState : public SiteWindowState
{
    Q_OBJECT
public:
    explicit MeterWindowState(SiteState *site);
    // The state of a site, made at its first use (also when only read); it lives as long as the
    // site. Null for no site.
    static MeterWindowState *of(SiteState *site);
    static MeterWindowState *of(const SiteState *site);

    // Loads the site, then clears and disables what the window shows (nothing while the site is
    // being let go).
    void ResetLocation() override;
    // Tells the window that the record was shown into Display (UpdateData): what the window draws
    // is the record itself again.
    void NotifyRendered();
    // What the window draws of the record: nothing before the record was first shown, then the
    // record as UpdateData last showed it (see SiteDisplay::keptRecord).
    ShownRecord shownRecord() const;

    // The outer rectangle in twips, as the workspace file keeps it.
    QRect storedRectTwips() const;
    void setStoredRectTwips(const QRect &twips);
    // The window showing this site while one exists (kept by the window layer).
    QPointer<QObject> Window;

signals:
    void rendered();

private:
    SiteState *m_site;
};
