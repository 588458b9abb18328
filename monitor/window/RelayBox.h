// The monitor window's panel of the unit's six relays: one row per relay, top to bottom, with a
// state light, a latch button captioned with the relay's name, a momentary button "M" and a lock box.
// The panel shows what the host tells it; the user's clicks become the signals LeftClickLatch,
// LeftClickMom and SetLockState, which the host turns into unit commands. A row's light and its lock
// follow only the host's sets: a click on a lock box asks for a change, and the box goes back to the
// lock the panel holds until the host reports the unit's new lock.
//
// Properties carry their names: a call with a value sets it, Enabled() reads the enabled flag. A row
// index outside 0 to 5 makes the set return false and changes nothing.
#pragma once
#include "SurfaceWidget.h"

#include <QPushButton>
#include <array>

class QCheckBox;
class LampImage;
class QPainter;

// The momentary button: besides its click it reports a press of any mouse button.
class MomentaryButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
signals:
    void mouseDown(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

class RelayBox : public SurfaceWidget
{
    Q_OBJECT
public:
    static constexpr int RowCount = 6;

    explicit RelayBox(QWidget *parent = nullptr);

    bool ButtonCaption(int index, const QString &value); // no redraw
    bool ButtonEnabled(int index, bool value);           // applies the row rule, no redraw
    bool ButtonState(int index, bool value);             // the row's light, no redraw
    void Enabled(bool value);
    bool Enabled() const { return m_enabled; }
    bool LockState(int index, bool value); // the unit's lock of the relay

    bool rowLock(int index) const { return m_locks[index]; }
    bool rowState(int index) const { return m_states[index]; }

signals:
    void LeftClickLatch(qint16 bIndex);
    void LeftClickMom(qint16 bIndex);
    void SetLockState(qint16 bIndex, bool bState);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void chkLock_Click(int row, bool checked);
    void cmdRelayLatch_Click(int row);
    void cmdRelayMom_Click(int row);
    void cmdRelayMom_MouseDown(int row);
    void DrawRelays(QPainter &dc);
    void SetRowEnabled(int row, bool enable);
    void UserControl_Initialize();
    void UserControl_Paint();
    void UserControl_Resize();
    void fitLatchCaptions();
    static bool validIndex(int index) { return index >= 0 && index < RowCount; }

    std::array<QString, RowCount> m_captions;
    std::array<bool, RowCount> m_states{};
    std::array<bool, RowCount> m_locks{};
    std::array<bool, RowCount> m_rowEnables{};
    bool m_enabled = true;
    qint32 m_pixelWidth = 0;
    qint32 m_pixelHeight = 0;
    // The latch buttons' font size as the panel's height gives it (points; 0 before the first size
    // change).
    double m_latchPoints = 0;

    std::array<LampImage *, RowCount> imgState{};
    std::array<QPushButton *, RowCount> cmdRelayLatch{};
    std::array<MomentaryButton *, RowCount> cmdRelayMom{};
    std::array<QCheckBox *, RowCount> chkLock{};
};
