// The windows' side of the site lifecycle: the main window's title and list follow the sites
// created, updated and connected; the operator's tick of a line connects and disconnects; a
// monitor window's close box lets the window go while its site keeps every state; the relay
// commands of a monitor window. The lifecycle itself is tested headless in
// tests/core/tst_lifecycle.
#include "AppTestSupport.h"
#include "InstallNotifications.h"
#include "MeterWindowState.h"
#include "NotificationPass.h"
#include "WinTimer.h"
#include "modLifecycle.h"

#include <QPushButton>

// Each case gets a fresh MainFixture from init and must leave the site list matching the site core
// before tearDown runs. The factory and box recorder live for the whole run and are installed
// once.
class tst_LifecycleWindow : public QObject
{
    Q_OBJECT
    MainFixture fx;
    ScriptedFactory factory;
    // Collects the texts and titles of message boxes. init clears them, so a count such as
    // boxes.texts.size() == 1 counts only the current case.
    MessageBoxRecorder boxes;

private slots:
    // Runs once before all cases. The factory, the box recorder and the notifications stay
    // installed; only the box recorder is uninstalled in cleanupTestCase.
    void initTestCase()
    {
        factory.install();
        boxes.install();
        InstallNotifications();
    }
    void cleanupTestCase() { MessageBoxRecorder::uninstall(); }
    void init()
    {
        fx.setUp();
        boxes.texts.clear();
        boxes.titles.clear();
    }
    // The list check has to run before tearDown, while the fixture's window and site core still
    // exist.
    void cleanup()
    {
        // After every case the list shows exactly the site core's rows.
        QVERIFY(fx.listShowsCore());
        fx.tearDown();
    }

    void titleAndListFollowTheSites()
    {
        // The caption shows only the file name, with a trailing '*' while the workspace is
        // modified. CreateLocation marks it modified, which gives "[plant.qvw*]".
        SetWorkspaceFile(QStringLiteral("/sites/plant.qvw"));
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw1"));
        QCOMPARE(fx.rowCount(), 1);
        QCOMPARE(fx.item(0).text(0), QStringLiteral("unit1:80"));
        QCOMPARE(fx.item(0).checkState(0), Qt::Checked);
        QVERIFY(fx.listShowsCore());
        // The main window's download timer must be the very timer PollTimer returns, and creating
        // a site leaves it running.
        QVERIFY(fx.main->tmrDownload == PollTimer());
        QVERIFY(fx.main->tmrDownload->isEnabled());
        QCOMPARE(fx.main->windowTitle(), Options().AppTitle() + QStringLiteral(" [plant.qvw*]"));

        CreateLocation(QStringLiteral("unit2"), QStringLiteral("8080"), QStringLiteral("pw2"));
        QCOMPARE(fx.rowCount(), 2);
        QVERIFY(fx.listShowsCore());
        // Clearing the modified flag does not retitle the window by itself; UpdateMainCaption is
        // what drops the '*'.
        SetWorkspaceModified(false);
        UpdateMainCaption();
        QCOMPARE(fx.main->windowTitle(), Options().AppTitle() + QStringLiteral(" [plant.qvw]"));
        // A path with backslashes still yields only "plant2.qvw" in the caption.
        SetWorkspaceFile(QStringLiteral("C:\\sites\\plant2.qvw"));
        UpdateMainCaption();
        QCOMPARE(fx.main->windowTitle(), Options().AppTitle() + QStringLiteral(" [plant2.qvw]"));

        // Updated, the line shows the new key; refused, it stays.
        UpdateLocation(MeterAt(0), QStringLiteral("unit9"), QStringLiteral("90"), QStringLiteral("pw9"));
        QCOMPARE(fx.item(0).text(0), QStringLiteral("unit9:90"));
        UpdateLocation(MeterAt(0), QStringLiteral("unit2"), QStringLiteral("8080"), QStringLiteral("pw"));
        QCOMPARE(fx.item(0).text(0), QStringLiteral("unit9:90"));
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(fx.listShowsCore());
    }

    void operatorTicksARow_data()
    {
        QTest::addColumn<QString>("statusBefore");
        QTest::addColumn<QString>("statusAfter");
        // A status that reports a time-out is cleared by the tick. Any other status text survives
        // it.
        QTest::newRow("time-out text cleared") << "Timed Out x2"
                                               << "";
        QTest::newRow("other text kept") << "No Response, disconnected."
                                         << "No Response, disconnected.";
    }
    void operatorTicksARow()
    {
        QFETCH(QString, statusBefore);
        QFETCH(QString, statusAfter);
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        // The site is disconnected first so that the tick below is a real change from unticked to
        // ticked.
        DisconnectLocation(fx.row(0));
        SetLineStatus(fx.row(0), statusBefore);
        // A nonzero access level is set so the check below shows the tick resetting it to 0.
        MeterAt(0)->setAccLevel(3);
        fx.item(0).setCheckState(0, Qt::Checked); // as the operator's click does
        QVERIFY(MeterAt(0)->Connected());
        QVERIFY(LineChecked(fx.row(0)));
        // A connected line shows the "red" status icon; after the untick below it shows "black".
        QCOMPARE(LineIcon(fx.row(0)), QStringLiteral("red"));
        QCOMPARE(LineStatus(fx.row(0)), statusAfter);
        QCOMPARE(MeterAt(0)->accLevel(), qint16(0));
        QVERIFY(fx.listShowsCore());
        fx.item(0).setCheckState(0, Qt::Unchecked);
        QVERIFY(!MeterAt(0)->Connected());
        QVERIFY(!LineChecked(fx.row(0)));
        QCOMPARE(LineIcon(fx.row(0)), QStringLiteral("black"));
    }

    void disconnectDisablesLogNowOfAShownWindow()
    {
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        QPointer<frmMeter> w = ShowMeterWindow(MeterAt(0));
        QVERIFY(w);
        // Log Now is enabled by hand so the disconnect can be seen turning it off, both on the
        // widget and in the site's stored display state.
        w->cmdLogNow()->setEnabled(true);
        DisconnectLocation(fx.row(0));
        QVERIFY(!w->cmdLogNow()->isEnabled());
        QVERIFY(!MeterWindowState::of(MeterAt(0))->Display.logNowEnabled);
    }

    void closeBoxLetsTheMonitorWindowGo()
    {
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        QPointer<SiteState> site = MeterAt(0);
        // QPointer becomes null once the window is deleted, which is how the deletion is observed
        // below.
        QPointer<frmMeter> m = ShowMeterWindow(site);
        QVERIFY(m);
        QVERIFY(m->isVisible());
        QVERIFY(MeterWindowState::of(site)->WindowVisible());
        QCOMPARE(m->windowTitle(), QStringLiteral("unit1:80"));
        m->move(40, 30);
        // The frame position is taken after the move; the site's window state is expected to keep
        // exactly this point after the window is gone.
        const QPoint shownAt = m->frameGeometry().topLeft();
        m->close();
        // The window's deletion is deferred; flushing DeferredDelete events makes it happen before
        // the checks that follow.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The window goes; the site stays connected with its timers running.
        QVERIFY(!m);
        QVERIFY(!MeterWindow(site));
        QVERIFY(site);
        QVERIFY(!MeterWindowState::of(site)->WindowVisible());
        QVERIFY(site->Connected());
        QVERIFY(NotificationPass::of(site)->tmrProcessEmails()->isEnabled());
        QCOMPARE(MeterWindowState::of(site)->WindowFrame().topLeft(), shownAt);
        // Changing the key does not change the caption; a window shown again shows the same, where
        // the closed one stood.
        site->setHostPortIDx(QStringLiteral("other:1"));
        QPointer<frmMeter> again = ShowMeterWindow(site);
        QVERIFY(again);
        QCOMPARE(again->windowTitle(), QStringLiteral("unit1:80"));
        QCOMPARE(again->frameGeometry().topLeft(), shownAt);
    }

    void relayCommands()
    {
        CreateLocation(QStringLiteral("unitA"), QStringLiteral("80"), QStringLiteral("pw"));
        CreateLocation(QStringLiteral("unitB"), QStringLiteral("80"), QStringLiteral("pw"));
        // Relay index 2 is on at site A and off at site B. Latching B therefore queues "c" (latch)
        // and latching A queues "o" (unlatch); the log numbers relays from 1, so index 2 reads
        // "relay #3".
        LocationAt(0)->Relay[2].IsOn = 1;
        LocationAt(1)->Relay[2].IsOn = 0;
        frmMeter *a = ShowMeterWindow(MeterAt(0));
        frmMeter *b = ShowMeterWindow(MeterAt(1));
        QVERIFY(a && b);
        // B's queue object is taken before the commands; every command given through window b must
        // land in it, in order.
        INETThread *q = MeterAt(1)->QueObj();
        // Site B has not had its notification tick: its remembered index still names site A. The
        // latch reads B's own relay.
        QCOMPARE(NotificationPass::of(MeterAt(1))->SiteIDx, qint16(0));
        b->Relays_LeftClickLatch(2);
        a->Relays_LeftClickLatch(2);
        b->Relays_LeftClickMom(0);
        b->Relays_SetLockState(5, false);
        b->Relays_SetLockState(1, true);
        // Each queue entry joins its fields with this single character: method, key, page, query
        // and the trailing 5000.
        const QString S(QChar(8));
        QCOMPARE(q->Queue(),
                 (QStringList{"GET" + S + "unitB:80" + S + "get.spi" + S + "param_sp=2&cmd_sp=c" + S + "5000",
                              "GET" + S + "unitB:80" + S + "get.spi" + S + "param_sp=0&cmd_sp=m" + S + "5000",
                              "GET" + S + "unitB:80" + S + "get.spi" + S + "param_sp=5&param2_sp=0&cmd_sp=v" +
                                  S + "5000",
                              "GET" + S + "unitB:80" + S + "get.spi" + S + "param_sp=1&param2_sp=1&cmd_sp=v" +
                                  S + "5000"}));
        QCOMPARE(MeterAt(0)->QueObj()->Queue(), QStringList{"GET" + S + "unitA:80" + S + "get.spi" + S +
                                                            "param_sp=2&cmd_sp=o" + S + "5000"});
        // Only the presence of each event message is checked, not its order.
        const QStringList log = fx.eventMessages();
        for (const char *m :
             {"unitB:80 | Command queued: latch relay #3", "unitA:80 | Command queued: unlatch relay #3",
              "unitB:80 | Command queued: toggle relay #1", "unitB:80 | Command queued: unlock relay #6",
              "unitB:80 | Command queued: lock relay #2"})
            QVERIFY2(log.contains(QString::fromLatin1(m)), m);
    }
};

QARN_TEST_MAIN(tst_LifecycleWindow)
#include "tst_lifecyclewindow.moc"
