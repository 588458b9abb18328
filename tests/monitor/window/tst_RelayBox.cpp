// The relay panel: layout, the row rule (panel, row enable and lock), the state lights, the panel
// colours, the user's clicks and the lock box that shows only the unit's lock.
#include "WidgetTest.h"

#include "LampImage.h"
#include "RelayBox.h"
#include "frmImgLeds.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <memory>

namespace {

// A new panel has every row closed (see creation), so each row is opened here unless rowsEnabled
// is false.
std::unique_ptr<RelayBox> makePanel(bool rowsEnabled = true)
{
    // 3045 x 3600 twips at 15 twips per pixel.
    auto panel = std::make_unique<RelayBox>();
    // 3045 / 15 is 203 and 3600 / 15 is 240.
    panel->resize(203, 240);
    panel->show();
    for (int i = 0; i < RelayBox::RowCount; ++i)
        panel->ButtonEnabled(i, rowsEnabled);
    return panel;
}

template <typename T> T *control(RelayBox &panel, const char *name, int row)
{
    // Child names take the form "cmdRelayLatch(3)". If no child is found, Q_ASSERT stops debug
    // builds; other builds get null.
    T *w = panel.findChild<T *>(QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(row));
    Q_ASSERT(w);
    return w;
}
QPushButton *latch(RelayBox &p, int row)
{
    return control<QPushButton>(p, "cmdRelayLatch", row);
}
QPushButton *mom(RelayBox &p, int row)
{
    return control<QPushButton>(p, "cmdRelayMom", row);
}
QCheckBox *lock(RelayBox &p, int row)
{
    return control<QCheckBox>(p, "chkLock", row);
}
LampImage *light(RelayBox &p, int row)
{
    return control<LampImage>(p, "imgState", row);
}

// Which of a row's controls are enabled: latch, momentary, light, lock box.
QString rowEnabling(RelayBox &p, int row)
{
    // One digit per control in the order latch, momentary, light, lock box, so "0001" means only
    // the lock box is enabled and "1111" means the row is open.
    auto flag = [](QWidget *w) { return w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0'); };
    return QString() + flag(latch(p, row)) + flag(mom(p, row)) + flag(light(p, row)) + flag(lock(p, row));
}

quint32 rim(const RelayBox &p)
{
    // The pixel at x 1, half-way down, lies on the panel rim, whose colour shows whether the panel
    // is enabled.
    return winPixel(p.surface(), 1, p.surface().height() / 2);
}

// Every event of the panel in the order raised.
struct EventLog
{
    // Each signal is logged with its row, so a test can compare the whole sequence, or its
    // absence, with one QStringList.
    explicit EventLog(RelayBox &panel)
    {
        QObject::connect(&panel, &RelayBox::LeftClickLatch,
                         [this](qint16 i) { events << QStringLiteral("latch %1").arg(i); });
        QObject::connect(&panel, &RelayBox::LeftClickMom,
                         [this](qint16 i) { events << QStringLiteral("mom %1").arg(i); });
        QObject::connect(&panel, &RelayBox::SetLockState, [this](qint16 i, bool s) {
            events
                << QStringLiteral("lock %1 %2").arg(i).arg(s ? QStringLiteral("on") : QStringLiteral("off"));
        });
    }
    QStringList events;
};

void clickLockBox(QCheckBox *box)
{
    // Clicking the box itself, not a caption, because the lock boxes have no text (see layout).
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
}

} // namespace

class tst_RelayBox : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void creation();
    void lockedRowKeepsLockBoxOnly();
    void lockedRowStaysClosed();
    void rowEnablesOffWithPanelEnabled();
    void rowEnableWhilePanelDisabled();
    void panelColours();
    void stateLight();
    void disabledRowLooksDisabled();
    void clicks_data();
    void clicks();
    void disabledButtonsRaiseNothing();
    void lockBoxReturnsToHeldLock();
    void lockBoxFollowsHostInsideHandler();
    void lockBoxByKeyboard();
    void badIndexesFail();
    void tinyPanel();
};

void tst_RelayBox::layout()
{
    auto panel = makePanel();
    QCOMPARE(panel->surface().size(), QSize(203, 240));
    QCOMPARE(latch(*panel, 0)->font().pointSizeF(), 12.0);
    // 16.8 is not exact in binary floating point, so it is compared within a tolerance.
    QVERIFY(qAbs(mom(*panel, 0)->font().pointSizeF() - 16.8) < 1e-9);
    QCOMPARE(latch(*panel, 5)->font().pointSizeF(), 12.0);
    QVERIFY(qAbs(mom(*panel, 5)->font().pointSizeF() - 16.8) < 1e-9);

    // Row 0 in twips: light 151.75, 279.75, side 304.5; latch 557.75, 180, 1370.25 x 504; momentary
    // 1928, 548.1 wide; lock box 2577.6, 327. Rows 1 and 5 start at 724 and 2900.
    QCOMPARE(light(*panel, 0)->geometry(), QRect(10, 19, 20, 20));
    // Twips divided by 15 and rounded: 557.75 gives 37.18 so 37, 180 gives 12, 1370.25 gives 91.35
    // so 91, and 504 gives 33.6 so 34. The light at 151.75, 279.75, 304.5 becomes 10, 19, 20.
    QCOMPARE(latch(*panel, 0)->geometry(), QRect(37, 12, 91, 34));
    QCOMPARE(mom(*panel, 0)->geometry(), QRect(129, 12, 37, 34));
    QCOMPARE(lock(*panel, 0)->geometry(), QRect(172, 22, 13, 14));
    // Rows are 544 twips apart (724 - 180). Row 1 is 36 pixels below row 0 (540 twips), and row 5
    // starts at 180 + 5 x 544 = 2900 twips, 193.3 pixels, rounded to 193.
    QCOMPARE(latch(*panel, 1)->geometry(), QRect(37, 48, 91, 34));
    QCOMPARE(light(*panel, 1)->geometry(), QRect(10, 55, 20, 20));
    QCOMPARE(mom(*panel, 1)->geometry().topLeft(), QPoint(129, 48));
    QCOMPARE(lock(*panel, 1)->geometry().topLeft(), QPoint(172, 58));
    QCOMPARE(latch(*panel, 5)->geometry().top(), 193);

    QCOMPARE(latch(*panel, 2)->toolTip(), QStringLiteral("Latch/Unlatch Relay"));
    QCOMPARE(mom(*panel, 2)->toolTip(), QStringLiteral("Momentary"));
    QCOMPARE(lock(*panel, 2)->toolTip(),
             QStringLiteral("Lock relay state (disable manual and automatic operation)"));
    QCOMPARE(mom(*panel, 2)->text(), QStringLiteral("M"));
    QVERIFY(lock(*panel, 2)->text().isEmpty());
}

void tst_RelayBox::creation()
{
    RelayBox panel;
    // A panel that has never been resized has not drawn.
    QCOMPARE(panel.renderCount(), 0);
    for (int row = 0; row < RelayBox::RowCount; ++row) {
        QCOMPARE(latch(panel, row)->text(), QStringLiteral("Relay %1").arg(row + 1));
        QCOMPARE(rowEnabling(panel, row), QStringLiteral("0000"));
        QVERIFY(!lock(panel, row)->isChecked());
        QCOMPARE(light(panel, row)->pixmap().toImage(), frmImgLeds::imgLED(frmImgLeds::Grey).toImage());
    }
    // The panel reports itself enabled while every row is closed, so the row rule and the panel
    // flag are separate.
    QVERIFY(panel.Enabled());
}

void tst_RelayBox::lockedRowKeepsLockBoxOnly()
{
    auto panel = makePanel();
    EventLog log(*panel);
    QCOMPARE(rowEnabling(*panel, 2), QStringLiteral("1111"));
    QVERIFY(panel->LockState(2, true));
    // A locked row closes its latch, momentary button and light but keeps its lock box, so the
    // user can ask to unlock.
    QCOMPARE(rowEnabling(*panel, 2), QStringLiteral("0001"));
    QVERIFY(lock(*panel, 2)->isChecked());
    QVERIFY(panel->LockState(2, true));
    QCOMPARE(rowEnabling(*panel, 2), QStringLiteral("0001"));
    panel->LockState(2, false);
    QCOMPARE(rowEnabling(*panel, 2), QStringLiteral("1111"));
    QVERIFY(!lock(*panel, 2)->isChecked());
    // LockState set by the host raises no SetLockState, whether it locks, repeats the lock or
    // unlocks.
    QVERIFY(log.events.isEmpty());
}

void tst_RelayBox::lockedRowStaysClosed()
{
    auto panel = makePanel();
    panel->LockState(1, true);
    panel->resize(210, 250);
    // The lock survives the redraw that the resize causes.
    QCOMPARE(rowEnabling(*panel, 1), QStringLiteral("0001"));
    panel->Enabled(false);
    // A disabled panel closes the lock box too.
    QCOMPARE(rowEnabling(*panel, 1), QStringLiteral("0000"));
    panel->Enabled(true);
    // Enabling the panel again restores the locked row as "0001", not "1111".
    QCOMPARE(rowEnabling(*panel, 1), QStringLiteral("0001"));
    QCOMPARE(rowEnabling(*panel, 0), QStringLiteral("1111"));
}

void tst_RelayBox::rowEnablesOffWithPanelEnabled()
{
    // A reader's log-in: the panel is green but every row stays closed.
    auto panel = makePanel(false);
    panel->Enabled(false);
    panel->Enabled(true);
    // The rim turns green from the panel flag alone, while the row flags keep every row closed.
    QCOMPARE(colorText(rim(*panel)), colorText(0x30C030));
    for (int row = 0; row < RelayBox::RowCount; ++row)
        QCOMPARE(rowEnabling(*panel, row), QStringLiteral("0000"));
}

void tst_RelayBox::rowEnableWhilePanelDisabled()
{
    auto panel = makePanel(false);
    panel->Enabled(false);
    panel->ButtonEnabled(0, true); // takes effect at once
    // The row flag is applied at once, even with the panel disabled.
    QCOMPARE(rowEnabling(*panel, 0), QStringLiteral("1111"));
    panel->resize(204, 240); // the next redraw closes it again
    // A redraw applies the panel rule again and closes the row, but the row flag stays set, so
    // enabling the panel below opens row 0 and not row 1.
    QCOMPARE(rowEnabling(*panel, 0), QStringLiteral("0000"));
    panel->Enabled(true);
    QCOMPARE(rowEnabling(*panel, 0), QStringLiteral("1111"));
    QCOMPARE(rowEnabling(*panel, 1), QStringLiteral("0000"));
}

void tst_RelayBox::panelColours()
{
    auto panel = makePanel();
    const int count = panel->renderCount();
    QCOMPARE(colorText(rim(*panel)), colorText(0x30C030));
    // Three columns of the rim at half height (x 0, 1 and 5), each with an enabled colour and a
    // disabled colour below.
    QCOMPARE(colorText(winPixel(panel->surface(), 0, 120)), colorText(0x209020));
    QCOMPARE(colorText(winPixel(panel->surface(), 5, 120)), colorText(0xF8F8F8));
    panel->Enabled(true);
    // Enabling an already enabled panel does not redraw; disabling it redraws once.
    QCOMPARE(panel->renderCount(), count);
    panel->Enabled(false);
    QCOMPARE(panel->renderCount(), count + 1);
    QCOMPARE(colorText(rim(*panel)), colorText(0xA0A0A0));
    QCOMPARE(colorText(winPixel(panel->surface(), 0, 120)), colorText(0x505050));
    QCOMPARE(colorText(winPixel(panel->surface(), 5, 120)), colorText(0xE0E0E0));
    QCOMPARE(colorText(winPixel(panel->surface(), 0, 0)), colorText(0xFFE0D0));
}

void tst_RelayBox::stateLight()
{
    auto panel = makePanel();
    const int count = panel->renderCount();
    QVERIFY(panel->ButtonState(5, true));
    // Setting a row's state changes that row's light picture without redrawing the panel.
    QCOMPARE(panel->renderCount(), count);
    QCOMPARE(light(*panel, 5)->pixmap().toImage(), frmImgLeds::imgLED(frmImgLeds::Green).toImage());
    const QRect r = light(*panel, 5)->geometry();
    // The grab shows the lit picture at the light's centre, in the same colour as a lit LED lamp.
    QCOMPARE(panel->grab().toImage().pixelColor(r.center()), QColor(58, 229, 71));
    QCOMPARE(light(*panel, 4)->pixmap().toImage(), frmImgLeds::imgLED(frmImgLeds::Grey).toImage());
    panel->ButtonState(5, false);
    QCOMPARE(panel->grab().toImage().pixelColor(r.center()), QColor(137, 137, 137));
}

void tst_RelayBox::disabledRowLooksDisabled()
{
    auto panel = makePanel();
    panel->ButtonState(1, true);
    panel->ButtonState(2, true);
    // Grabs only the area of the row's momentary button, so the two rows can be compared image to
    // image.
    auto momImage = [&](int row) { return panel->grab(mom(*panel, row)->geometry()).toImage(); };
    QCOMPARE(momImage(1), momImage(2));
    panel->LockState(2, true);
    // Both rows hold the same state, so the difference comes from row 2 being locked.
    QVERIFY(momImage(1) != momImage(2));
    // A closed row's light keeps showing its state, faded.
    const QImage shot = panel->grab().toImage();
    const QColor open = shot.pixelColor(light(*panel, 1)->geometry().center());
    const QColor closed = shot.pixelColor(light(*panel, 2)->geometry().center());
    QCOMPARE(open, QColor(58, 229, 71));
    QVERIFY(closed != open);
    // The closed row's light is faded but still clearly green: green is at least 40 above red and
    // above blue.
    QVERIFY(closed.green() > closed.red() + 40 && closed.green() > closed.blue() + 40);
}

void tst_RelayBox::clicks_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("latch left click") << "cmdRelayLatch"
                                      << "left" << QStringList{"latch 3"};
    QTest::newRow("latch right press") << "cmdRelayLatch"
                                       << "right" << QStringList{};
    QTest::newRow("latch space") << "cmdRelayLatch"
                                 << "space" << QStringList{"latch 3"};
    // A left click on the momentary button raises latch and then mom, in that order.
    QTest::newRow("momentary left click") << "cmdRelayMom"
                                          << "left" << QStringList{"latch 3", "mom 3"};
    // A right or middle press and release on the momentary button raises only latch, while a right
    // press on the latch button raises nothing.
    QTest::newRow("momentary right press") << "cmdRelayMom"
                                           << "right" << QStringList{"latch 3"};
    QTest::newRow("momentary middle press") << "cmdRelayMom"
                                            << "middle" << QStringList{"latch 3"};
    // Space on the momentary button raises only mom.
    QTest::newRow("momentary space") << "cmdRelayMom"
                                     << "space" << QStringList{"mom 3"};
}

void tst_RelayBox::clicks()
{
    QFETCH(QString, control);
    QFETCH(QString, action);
    auto panel = makePanel();
    EventLog log(*panel);
    QPushButton *button = control == QLatin1String("cmdRelayMom") ? mom(*panel, 3) : latch(*panel, 3);
    if (action == QLatin1String("left")) {
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (action == QLatin1String("space")) {
        QTest::keyClick(button, Qt::Key_Space);
    } else {
        // Any action other than left or space is a right or middle press and release, sent as two
        // steps rather than as a click.
        const Qt::MouseButton b = action == QLatin1String("right") ? Qt::RightButton : Qt::MiddleButton;
        QTest::mousePress(button, b);
        QTest::mouseRelease(button, b);
    }
    QTEST(log.events, "events");
}

void tst_RelayBox::disabledButtonsRaiseNothing()
{
    auto panel = makePanel();
    EventLog log(*panel);
    // Row 3 is closed first, then opened and locked, and no click in either case raises an event.
    panel->ButtonEnabled(3, false);
    QTest::mouseClick(latch(*panel, 3), Qt::LeftButton);
    QTest::mouseClick(mom(*panel, 3), Qt::LeftButton);
    QTest::mousePress(mom(*panel, 3), Qt::RightButton);
    // The lock box of a closed row is disabled, so this click raises no lock request either.
    clickLockBox(lock(*panel, 3));
    panel->ButtonEnabled(3, true);
    panel->LockState(3, true);
    QTest::mouseClick(latch(*panel, 3), Qt::LeftButton);
    QTest::mousePress(mom(*panel, 3), Qt::RightButton);
    QCOMPARE(log.events, QStringList());
}

void tst_RelayBox::lockBoxReturnsToHeldLock()
{
    auto panel = makePanel();
    EventLog log(*panel);
    clickLockBox(lock(*panel, 1));
    // The click raises a request for the new lock state and nothing else.
    QCOMPARE(log.events, QStringList{"lock 1 on"});
    // The unit has not locked the relay yet: the box shows the held lock and the row stays open.
    QVERIFY(!lock(*panel, 1)->isChecked());
    QCOMPARE(rowEnabling(*panel, 1), QStringLiteral("1111"));

    // The next values page brings the unit's lock.
    panel->LockState(1, true);
    // LockState from the host is what checks the box and closes the row; it raises no further
    // event.
    QVERIFY(lock(*panel, 1)->isChecked());
    QCOMPARE(rowEnabling(*panel, 1), QStringLiteral("0001"));
    QCOMPARE(log.events.size(), 1);

    // Asking to unlock: the box stays checked until the unit unlocks.
    clickLockBox(lock(*panel, 1));
    // Clicking a checked box asks for "off" but leaves the box checked.
    QCOMPARE(log.events.last(), QStringLiteral("lock 1 off"));
    QVERIFY(lock(*panel, 1)->isChecked());
    panel->LockState(1, true); // the unit refused: nothing changes, nothing is raised
    QVERIFY(lock(*panel, 1)->isChecked());
    QCOMPARE(log.events.size(), 2);
    panel->LockState(1, false);
    QVERIFY(!lock(*panel, 1)->isChecked());
    QCOMPARE(rowEnabling(*panel, 1), QStringLiteral("1111"));
    QCOMPARE(log.events.size(), 2);
}

void tst_RelayBox::lockBoxFollowsHostInsideHandler()
{
    // A host that reports the new lock from within its handler sees it shown at once.
    auto panel = makePanel();
    RelayBox *p = panel.get();
    QObject::connect(p, &RelayBox::SetLockState, p,
                     [p](qint16 row, bool state) { p->LockState(row, state); });
    QSignalSpy spy(p, &RelayBox::SetLockState);
    clickLockBox(lock(*panel, 4));
    // The LockState call inside the handler does not emit SetLockState again, so the spy counts
    // one emission.
    QCOMPARE(spy.count(), 1);
    QVERIFY(lock(*panel, 4)->isChecked());
    QCOMPARE(rowEnabling(*panel, 4), QStringLiteral("0001"));
}

void tst_RelayBox::lockBoxByKeyboard()
{
    auto panel = makePanel();
    QSignalSpy spy(panel.get(), &RelayBox::SetLockState);
    // Space on a focused check box toggles it, like a click, so it raises the same request.
    QTest::keyClick(lock(*panel, 0), Qt::Key_Space);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).value<qint16>(), qint16(0));
    // The request carries row 0 and "on", but the box stays unchecked until the host reports the
    // lock.
    QCOMPARE(spy.first().at(1).toBool(), true);
    QVERIFY(!lock(*panel, 0)->isChecked());
}

void tst_RelayBox::badIndexesFail()
{
    auto panel = makePanel();
    // Rows 0 to 5 are valid; row 6 and row -1 are rejected with false by every setter.
    QVERIFY(!panel->ButtonCaption(6, QStringLiteral("x")));
    QVERIFY(!panel->ButtonState(-1, true));
    QVERIFY(!panel->ButtonEnabled(6, false));
    QVERIFY(!panel->LockState(-1, true));
    QVERIFY(panel->ButtonCaption(5, QStringLiteral("Siren")));
    QCOMPARE(latch(*panel, 5)->text(), QStringLiteral("Siren"));
    for (int row = 0; row < RelayBox::RowCount; ++row)
        QCOMPARE(rowEnabling(*panel, row), QStringLiteral("1111"));
}

void tst_RelayBox::tinyPanel()
{
    // Too small for the rows: the layout steps that cannot be formed are skipped, the rest runs.
    auto panel = makePanel();
    // 6 pixels square is too small to form the rows, yet the surface still takes the new size.
    panel->resize(6, 6);
    QCOMPARE(panel->surface().size(), QSize(6, 6));
    panel->Enabled(false);
    // Disabling the tiny panel still closes row 0.
    QCOMPARE(rowEnabling(*panel, 0), QStringLiteral("0000"));
    panel->resize(203, 240);
    // Back at full size, the layout matches the one checked in the layout test.
    QCOMPARE(latch(*panel, 0)->geometry(), QRect(37, 12, 91, 34));
}

QARN_WIDGET_TEST_MAIN(tst_RelayBox)
#include "tst_RelayBox.moc"
