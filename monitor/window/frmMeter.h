// The monitor window of one site: gauges for the four channels, the custom LEDs and external
// inputs, the relay panel, the alarm-state lights and the Log Now button. It is a view of the
// site's SiteState (record, display state, access level, caption and place), made when the window
// is first shown (MeterWindows) and let go when it is closed; every state it shows lives in the
// site, so a window made later shows the site as it is at once.
#pragma once
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>

class AlarmStates;
class Channel;
class LED;
class QPushButton;
class RelayBox;
#include "SiteState.h"

class frmMeter : public QWidget
{
    Q_OBJECT
public:
    explicit frmMeter(SiteState *site, QWidget *parent = nullptr);
    ~frmMeter() override;

    SiteState *Site() const { return m_site; }

    // The gauges of channels 1-4 (index 0-3), the custom LEDs and the external inputs (index 0-1);
    // null for an index out of range.
    Channel *CH(int index) const;
    LED *ledCust(int index) const;
    LED *ledExt(int index) const;
    RelayBox *Relays() const { return m_relays; }
    ::AlarmStates *AlarmStates() const { return m_alarmStates; }
    QPushButton *cmdLogNow() const { return m_cmdLogNow; }

    // The window's outer rectangle (position and size with its frame) in twips, as the workspace
    // file keeps it: where it stands while shown, else where its site keeps it.
    QRect WindowRectTwips() const;
    // Places the window's outer rectangle, in twips (through its site, which keeps it).
    void SetWindowRectTwips(const QRect &twips);

    // Relay commands of the relay panel's rows 0-5; each queues one unit command on the site's
    // request queue.
    void Relays_LeftClickLatch(qint16 bIndex);
    void Relays_LeftClickMom(qint16 bIndex);
    void Relays_SetLockState(qint16 bIndex, bool bState);

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Form_Load();
    void Form_Resize();
    void placeFromSite();
    void recordPlace();
    void drawRecord();
    void resetWidgets();
    void applyAccessLevel();
    void closeForUnloadedSite();
    void queueRelayCommand(const QString &query, const QString &comment);

    QPointer<SiteState> m_site;
    bool m_closing = false;

    QPushButton *m_cmdLogNow = nullptr;
    std::array<Channel *, 4> m_ch{};
    std::array<LED *, 2> m_ledCust{};
    std::array<LED *, 2> m_ledExt{};
    RelayBox *m_relays = nullptr;
    ::AlarmStates *m_alarmStates = nullptr;
};
