// The workspace file with the program's windows: the loader's rules that place the main window and
// show the monitor windows, a round trip through the windows (where they stand, their size, which
// are shown), and a site removal with a shown window. The file's contents and the site data are
// tested headless in tests/core/tst_workspace.
#include "../core/WorkspaceTestFiles.h"
#include "AppTestSupport.h"
#include "MeterWindowState.h"
#include "TestTime.h"
#include "Twips.h"
#include "WorkspaceRecords.h"
#include "modLifecycle.h"
#include "modWorkspace.h"

using namespace WorkspaceFiles;

namespace {

const QChar S(3);

} // namespace

class tst_WorkspaceWindows : public QObject
{
    Q_OBJECT
    MainFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;

private slots:
    void initTestCase()
    {
        factory.install();
        boxes.install();
    }
    void cleanupTestCase() { MessageBoxRecorder::uninstall(); }
    void init()
    {
        fx.setUp();
        boxes.texts.clear();
    }
    void cleanup()
    {
        // After every case the list shows exactly the site core's rows.
        QVERIFY(fx.listShowsCore());
        fx.tearDown();
    }

    // The loader's rules on the windows, each row a file and what it gives.
    void loadRules_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("expected");
        // The main window stands at 50,10 700x300 before the load.
        QTest::newRow("MainRect -120, empty, 9000, 6000")
            << QStringList{QStringLiteral("[MainRect]-120") + S + S + "9000" + S + "6000"} << "mainrect"
            << "8,10,600,400";
        QTest::newRow("MainRect too large keeps that coordinate")
            << QStringList{QStringLiteral("[MainRect]99999999999") + S + "300"} << "mainrect"
            << "50,20,700,300";
        QTest::newRow("no MainRect leaves the main window") << QStringList{"[NEWHOST]a:1"} << "mainrect"
                                                            << "50,10,700,300";
        QTest::newRow("DETAILEDON 1 shows the window")
            << QStringList{"[NEWHOST]a:1", "[HOST.DETAILEDON]1"} << "window"
            << "loaded shown";
        // A hidden site holds no window.
        QTest::newRow("DETAILEDON 0 loads the site without a window")
            << QStringList{"[NEWHOST]a:1", "[HOST.DETAILEDON]0"} << "window"
            << "loaded no window";
        // A window shown after the load stands where the file placed it.
        QTest::newRow("DETAILEDRECT empty leaves the window's own place")
            << QStringList{"[NEWHOST]a:1", "[HOST.DETAILEDON]0", "[HOST.DETAILEDRECT]"} << "rect"
            << QStringLiteral("0,0,%1,%2").arg(Twips::toPixels(11050)).arg(Twips::toPixels(4300));
        // The site keeps the size 0 x 0 (see tests/core/tst_workspace); a window shown stands there.
        QTest::newRow("DETAILEDRECT 100, 200")
            << QStringList{"[NEWHOST]a:1", QStringLiteral("[HOST.DETAILEDRECT]100") + S + "200"} << "place"
            << "7,13";
        QTest::newRow("DETAILEDRECT negative left kept")
            << QStringList{"[NEWHOST]a:1",
                           QStringLiteral("[HOST.DETAILEDRECT]-150") + S + "300" + S + "9000" + S + "3000"}
            << "kept rect"
            << "-10,20,600,200";
        // A window with most of it on the screen stands where it was left, a little beyond the
        // screen's left edge; one with most of it left of the screen comes back whole on the screen.
        QTest::newRow("DETAILEDRECT negative left, window shown")
            << QStringList{"[NEWHOST]a:1",
                           QStringLiteral("[HOST.DETAILEDRECT]-150") + S + "300" + S + "9000" + S + "3000"}
            << "shown rect"
            << "-10,20,600,200";
        QTest::newRow("DETAILEDRECT mostly left of the screen, window shown")
            << QStringList{"[NEWHOST]a:1",
                           QStringLiteral("[HOST.DETAILEDRECT]-7500") + S + "300" + S + "9000" + S + "3000"}
            << "shown rect"
            << "0,20,600,200";
        QTest::newRow("DETAILEDRECT of a shown window")
            << QStringList{"[NEWHOST]a:1", "[HOST.DETAILEDON]1",
                           QStringLiteral("[HOST.DETAILEDRECT]1500") + S + "750" + S + "9000" + S + "4500"}
            << "rect"
            << "100,50,600,300";
    }
    void loadRules()
    {
        QFETCH(QStringList, records);
        QFETCH(QString, probe);
        QFETCH(QString, expected);
        fx.main->move(50, 10);
        fx.main->resize(700, 300);
        const QString path = folder() + QStringLiteral("/rules.qvw");
        QVERIFY(writeRecords(path, records));
        SetWorkspaceFile(path);
        QVERIFY(ProcessWorkSpaceLoad());
        QCOMPARE(fx.main->windowTitle(), Options().AppTitle() + QStringLiteral(" [rules.qvw]"));
        QVERIFY(boxes.texts.isEmpty());

        SiteState *site = MeterAt(0);
        QString actual;
        if (probe == QLatin1String("mainrect")) {
            actual = pixels(fx.main->frameGeometry());
        } else if (probe == QLatin1String("window")) {
            const frmMeter *w = MeterWindow(site);
            actual = QStringLiteral("%1 %2").arg(site->IsLoaded() ? "loaded" : "not loaded", !w ? "no window"
                                                                                             : w->isVisible()
                                                                                                 ? "shown"
                                                                                                 : "hidden");
            QCOMPARE(MeterWindowState::of(site)->WindowVisible(), w != nullptr);
        } else if (probe.endsWith(QLatin1String("rect"))) {
            // The site keeps the file's rectangle, and the window shown stands there ("rect"); or
            // only what the site keeps, or only where the window stands.
            const frmMeter *w = ShowMeterWindow(site);
            QVERIFY(w && w->isVisible());
            const QString kept = pixels(MeterWindowState::of(site)->WindowFrame());
            actual = probe == QLatin1String("kept rect") ? kept : pixels(w->frameGeometry());
            if (probe == QLatin1String("rect"))
                QCOMPARE(kept, expected);
        } else if (probe == QLatin1String("place")) {
            const frmMeter *w = ShowMeterWindow(site);
            QVERIFY(w && w->isVisible());
            actual = QStringLiteral("%1,%2").arg(w->frameGeometry().x()).arg(w->frameGeometry().y());
        }
        QCOMPARE(actual, expected);
    }

    void roundTripThroughTheWindows()
    {
        const QString path = folder() + QStringLiteral("/round.qvw");
        QVERIFY(writeBytes(path, QByteArray())); // as Save As leaves a new file
        SetWorkspaceFile(path);
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw one"));
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("81"), QString());
        CreateLocation(QStringLiteral("unit3"), QStringLiteral("82"), QStringLiteral("pw three"));
        DisconnectLocation(FindSiteLine(QStringLiteral("unit2:81")));
        QPointer<frmMeter> shown = ShowMeterWindow(MeterAt(2));
        QVERIFY(shown);
        shown->move(120, 45);
        shown->resize(500, 250);
        const QString shownFrame = pixels(shown->frameGeometry()); // the outer frame is what is kept
        // A window shown and closed again is not shown after the load.
        QPointer<frmMeter> closed = ShowMeterWindow(MeterAt(0));
        QVERIFY(closed);
        closed->close();
        fx.main->move(30, 40);
        fx.main->resize(760, 400);

        QVERIFY(ProcessWorkSpaceSave());
        QCOMPARE(fx.main->windowTitle(), Options().AppTitle() + QStringLiteral(" [round.qvw]"));

        // The windows are moved, then the load puts them back.
        shown->move(300, 300);
        fx.main->move(0, 0);
        fx.main->resize(300, 200);
        SetWorkspaceModified(true);
        QVERIFY(ProcessWorkSpaceLoad());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shown); // the old windows were let go with their sites
        QVERIFY(!closed);

        QCOMPARE(fx.rowCount(), 3);
        QVERIFY(fx.item(0).checkState(0) == Qt::Checked);
        QVERIFY(fx.item(1).checkState(0) == Qt::Unchecked);
        QVERIFY(!MeterWindow(MeterAt(0)));
        QVERIFY(!MeterWindow(MeterAt(1)));
        frmMeter *again = MeterWindow(MeterAt(2));
        QVERIFY(again);
        QVERIFY(again->isVisible());
        QCOMPARE(pixels(again->frameGeometry()), shownFrame);
        QCOMPARE(again->size(), QSize(500, 250));
        QCOMPARE(again->windowTitle(), QStringLiteral("unit3:82"));
        QCOMPARE(pixels(fx.main->frameGeometry()), QStringLiteral("30,40,760,400"));
        QCOMPARE(fx.main->windowTitle(), Options().AppTitle() + QStringLiteral(" [round.qvw]"));
    }

    // The main window placed by a file before it is shown (as at start) stands there with its frame
    // once shown: saved again, [MainRect] is what was loaded, not larger by the frame.
    void mainRectOfALoadBeforeShowingRoundTrips()
    {
        const QString path = folder() + QStringLiteral("/mainrect.qvw");
        const QString rect = QStringLiteral("1500") + S + "750" + S + "9000" + S + "4500";
        QVERIFY(writeRecords(path, {"[MainRect]" + rect, "[NEWHOST]a:1"}));
        SetWorkspaceFile(path);
        QVERIFY(!fx.main->isVisible());
        QVERIFY(ProcessWorkSpaceLoad());
        fx.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.main));
        // The platform draws a frame around the window.
        QVERIFY(fx.main->frameGeometry().size() != fx.main->size());
        QCOMPARE(pixels(fx.main->frameGeometry()), QStringLiteral("100,50,600,300"));
        QVERIFY(ProcessWorkSpaceSave());
        QVERIFY(ProcessWorkSpaceSave()); // a second run of the same file changes nothing
        QByteArray saved;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        saved = f.readAll();
        QVERIFY2(saved.contains(("[MainRect]" + rect).toLatin1()), saved.left(40).constData());
        // A load while the window is shown places it at once, frame included.
        QVERIFY(
            writeRecords(path, {QStringLiteral("[MainRect]3000") + S + "1500" + S + "7500" + S + "3000"}));
        QVERIFY(ProcessWorkSpaceLoad());
        QCOMPARE(pixels(fx.main->frameGeometry()), QStringLiteral("200,100,500,200"));
    }

    // A monitor window placed by a file keeps its size and place through a minimise and restore, and
    // so does a size and place the user gave it after the load.
    void monitorWindowKeepsItsSizeThroughMinimise()
    {
        const QString path = folder() + QStringLiteral("/minimise.qvw");
        QVERIFY(writeRecords(
            path, {"[NEWHOST]a:1", "[HOST.DETAILEDON]1",
                   QStringLiteral("[HOST.DETAILEDRECT]1500") + S + "750" + S + "9000" + S + "4500"}));
        SetWorkspaceFile(path);
        QVERIFY(ProcessWorkSpaceLoad());
        frmMeter *w = MeterWindow(MeterAt(0));
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto minimiseAndRestore = [w] {
            w->showMinimized();
            QTRY_VERIFY_WITH_TIMEOUT(w->isMinimized(), QarnTest::scaled(5000));
            w->showNormal();
            QTRY_VERIFY_WITH_TIMEOUT(!w->isMinimized(), QarnTest::scaled(5000));
            QTest::qWait(50);
        };
        QCOMPARE(pixels(w->frameGeometry()), QStringLiteral("100,50,600,300"));
        minimiseAndRestore();
        QCOMPARE(pixels(w->frameGeometry()), QStringLiteral("100,50,600,300"));

        w->move(290, 200);
        w->resize(500, 250);
        QTRY_COMPARE_WITH_TIMEOUT(w->pos(), QPoint(290, 200), QarnTest::scaled(5000));
        const QString chosen = pixels(w->frameGeometry());
        minimiseAndRestore();
        QCOMPARE(pixels(w->frameGeometry()), chosen);
        QCOMPARE(w->size(), QSize(500, 250));
        QVERIFY(ProcessWorkSpaceSave());
        QVERIFY(ProcessWorkSpaceLoad());
        w = MeterWindow(MeterAt(0));
        QVERIFY(w && QTest::qWaitForWindowExposed(w));
        QCOMPARE(pixels(w->frameGeometry()), chosen);
    }

    void siteRemovalThroughTheFile()
    {
        const QString path = folder() + QStringLiteral("/removal.qvw");
        QVERIFY(writeBytes(path, QByteArray()));
        SetWorkspaceFile(path);
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("p1"));
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("80"), QStringLiteral("p2"));
        CreateLocation(QStringLiteral("unit3"), QStringLiteral("80"), QStringLiteral("p3"));
        QPointer<frmMeter> removedWindow = ShowMeterWindow(MeterAt(1));
        QPointer<frmMeter> keptWindow = ShowMeterWindow(MeterAt(2));
        keptWindow->move(60, 70);
        const QPoint keptAt = keptWindow->frameGeometry().topLeft();

        QVERIFY(DeleteLocation(MeterAt(1)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!removedWindow);
        QCOMPARE(fx.rowCount(), 2);
        QCOMPARE(fx.item(0).text(0), QStringLiteral("unit1:80"));
        QCOMPARE(fx.item(1).text(0), QStringLiteral("unit3:80"));
        // The kept site's window is shown again where it stood.
        frmMeter *w = MeterWindow(MeterAt(1));
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->frameGeometry().topLeft(), keptAt);
        QCOMPARE(w->windowTitle(), QStringLiteral("unit3:80"));
        QVERIFY(!MeterWindow(MeterAt(0)));
        QVERIFY(!readBytes(path).contains("unit2"));
        QCOMPARE(fx.main->windowTitle(), Options().AppTitle() + QStringLiteral(" [removal.qvw]"));
    }
};

QARN_TEST_MAIN(tst_WorkspaceWindows)
#include "tst_workspacewindows.moc"
