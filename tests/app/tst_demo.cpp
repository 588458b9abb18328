// The demo start: the demo file of sites, the hidden options, and the whole program started on a
// simulated unit, showing the first site's monitor window beside the main list, taking its picture
// once the site is live and ending on its own.
#include "AppTestSupport.h"
#include "IniFile.h"
#include "TestTime.h"
#include "UnitSim.h"
#include "WorkspaceFormat.h"
#include "modDemo.h"

#include <QImage>
#include <QProcess>

class tst_Demo : public QObject
{
    Q_OBJECT

private slots:
    // The application title is set once, before any test slot runs, so every test sees the title
    // MakeAppTitle makes.
    void initTestCase() { Options().setAppTitle(MakeAppTitle()); }

    void demoFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("sites"); // host:port/password
        QTest::addColumn<QStringList>("rejected");
        // Each line of the file is host:port, a tab, then the password; the test joins each read
        // site as host:port/password so one string compares it.
        QTest::newRow("two sites") << "127.0.0.1:4001\tab12cd34\n127.0.0.1:4002\tpw2x\n"
                                   << QStringList{"127.0.0.1:4001/ab12cd34", "127.0.0.1:4002/pw2x"}
                                   << QStringList{};
        // Comment lines starting with '#' and blank lines are skipped, and CR LF endings are taken
        // like LF.
        QTest::newRow("comments, blank lines, CR LF") << "# units\r\n\r\nunit:80\tabc\r\n"
                                                      << QStringList{"unit:80/abc"} << QStringList{};
        // Port 0, a two-character password, a port with a letter, an empty host and a password
        // with '&' are each refused; only unit:82 is read. Each refused line is reported as its
        // host:port text, without the password.
        QTest::newRow("refused as the panel refuses")
            << "unit:0\tabc\nunit:80\tab\nunit:80x\tabc\n:80\tabc\nunit:81\ta&bc\nunit:82\tgood\n"
            << QStringList{"unit:82/good"} << QStringList{"unit:0", "unit:80", "unit:80x", ":80", "unit:81"};
    }
    void demoFile()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, sites);
        QFETCH(QStringList, rejected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sites"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();
        QStringList refused;
        QStringList got;
        // ReadDemoSites returns the accepted sites and fills refused through the pointer, so one
        // read checks both.
        for (const DemoSite &s : ReadDemoSites(path, &refused))
            got << s.host + QLatin1Char(':') + s.port + QLatin1Char('/') + s.password;
        QCOMPARE(got, sites);
        QCOMPARE(refused, rejected);
    }

    void hiddenOptionsAreTakenOff()
    {
        // --demo and --screenshot each take the argument after them, and both pairs are taken off;
        // every other argument, such as a quoted name split over two arguments, stays in rest in
        // its order.
        const StartOptions o = SplitStartOptions(
            {QStringLiteral("--demo"), QStringLiteral("/tmp/s"), QStringLiteral("\"my"),
             QStringLiteral("ws.qvw\""), QStringLiteral("--screenshot"), QStringLiteral("/tmp/p.png")});
        QCOMPARE(o.demoFile, QStringLiteral("/tmp/s"));
        QCOMPARE(o.screenshotFile, QStringLiteral("/tmp/p.png"));
        QCOMPARE(o.rest, (QStringList{"\"my", "ws.qvw\""}));
        // Without the hidden options the arguments pass through whole and demoFile stays empty.
        QCOMPARE(SplitStartOptions({QStringLiteral("-uninstall")}).rest, QStringList{"-uninstall"});
        QVERIFY(SplitStartOptions({QStringLiteral("-uninstall")}).demoFile.isEmpty());
    }

    void programStartsOnTheDemoSitesAndEnds()
    {
        const QString exe = QStringLiteral(QARN_BIN_DIR "/QarnMulti");
        if (!QFile::exists(exe) || !QFile::exists(QStringLiteral(QARN_BIN_DIR "/QarnThreadCOM")))
            QSKIP("QarnMulti and QarnThreadCOM are not built in this tree.");
        UnitSim sim;
        QVERIFY(sim.start());
        sim.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
        const ChildHome home;
        const QString sites = home.filePath(QStringLiteral("sites"));
        QFile f(sites);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One site: the loopback address at the simulated unit's port, with "adm", the first of
        // the passwords the unit was given.
        f.write(QStringLiteral("127.0.0.1:%1\tadm\n").arg(sim.port()).toUtf8());
        f.close();
        const QString shot = home.filePath(QStringLiteral("shot.png"));
        // A screen as wide as a usual desktop's.
        const QString screen = home.filePath(QStringLiteral("screen.json"));
        QFile s(screen);
        QVERIFY(s.open(QIODevice::WriteOnly));
        // The offscreen platform reads this file for its one screen: 1920 by 1080 at 96 dpi with a
        // device pixel ratio of 1.
        s.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1920, "height": 1080,
                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        s.close();

        QProcess program;
        program.setProcessEnvironment(home.environment(QStringLiteral("offscreen:configfile=") + screen));
        program.start(exe, {QStringLiteral("--demo"), sites, QStringLiteral("--screenshot"), shot});
        QVERIFY(program.waitForStarted());
        // The unit is polled (log-in, then pages); the program takes its picture and closes itself.
        QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, QarnTest::scaled(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QStringList pages;
        for (const UnitSim::Request &r : sim.requests())
            pages << r.page;
        // The simulated unit recorded the page of every request, so these show the program logged
        // in and then read data.
        QVERIFY(pages.contains(QStringLiteral("logindata.htm")));
        QVERIFY(pages.contains(QStringLiteral("vardata.htm")));
        const QImage image(shot);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 500 && image.height() > 200);
        // The shutdown wrote the last workspace into the options file of the demo home.
        const QString ini = home.filePath(QStringLiteral("data/QarnMulti/Settings.ini"));
        // LoadLASTFILE names the workspace file the shutdown wrote.
        const QString last = IniFile::readString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE"), QString(), ini);
        QFile saved(last);
        QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(last));
        // The site's monitor window was shown beside the main list, and the workspace says so.
        const WorkspaceData ws = ParseWorkspace(saved.readAll());
        QCOMPARE(ws.sites.size(), size_t(1));
        QVERIFY(ws.sites[0].detailedOn);
        QVERIFY(ws.mainRect && ws.sites[0].detailedRect);
        const auto &mainRect = *ws.mainRect;
        const auto &meterRect = *ws.sites[0].detailedRect;
        // All four values, x, y, width and height, must be present in both rectangles before they
        // are used.
        for (size_t i = 0; i < 4; ++i)
            QVERIFY(mainRect[i] && meterRect[i]);
        // The monitor window's left edge is the main window's right edge: a main window at x 0 and
        // width 9000 puts it at x 9000, on the same top line.
        QCOMPARE(*meterRect[0], *mainRect[0] + *mainRect[2]); // right beside it
        QCOMPARE(*meterRect[1], *mainRect[1]);
        // The workspace stores positions at 15 units per pixel, so the right edge must not pass
        // 1920 times 15, which is 28800.
        QVERIFY(*meterRect[0] + *meterRect[2] <= 1920 * 15); // on the screen
    }
};

QARN_TEST_MAIN(tst_Demo)
#include "tst_demo.moc"
