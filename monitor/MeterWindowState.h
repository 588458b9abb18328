// What a site's monitor window shows and where it stands, kept with the site as data so that it
// holds while no window exists: the window is a view of it, made only when it is first shown.
// UpdateData sets the display from the record while the site is connected; the site core reaches
// the window's place (a workspace load or save) and the reset (a disconnect) through
// SiteWindowState.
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

    SiteDisplay Display;
    const SiteDisplay &display() const override { return Display; }

    void ResetLocation() override;
    // Tells the window that the record was shown into Display (UpdateData).
    void NotifyRendered();

    // While the window is hidden the rectangle is where it stood when last shown, or where it was
    // last placed; an open window writes its place here when it hides and before a workspace save.
    bool WindowVisible() const override { return m_windowVisible; }
    void setWindowVisible(bool visible) override;
    QRect WindowFrame() const override { return m_windowFrame; }
    void setWindowFrame(const QRect &frame) override;
    // Records where an open window stands, without moving it.
    void recordWindowFrame(const QRect &frame) { m_windowFrame = frame; }
    // The outer rectangle in twips, as the workspace file keeps it.
    QRect storedRectTwips() const;
    void setStoredRectTwips(const QRect &twips);
    // The window showing this site while one exists (kept by the window layer).
    QPointer<QObject> Window;

signals:
    void displayReset();
    void rendered();
    void windowVisibleChanged(bool visible);
    void windowFrameChanged();

private:
    SiteState *m_site;
    bool m_windowVisible = false;
    QRect m_windowFrame;
};
