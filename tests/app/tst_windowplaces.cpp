// The places of the program's windows under a real window manager, which frames a window only once
// it is shown: the whole program is started on a workspace on a desktop of its own (Xvfb with
// openbox), its windows are read off the screen, the master e-mail list is opened from the menu,
// and the program is closed as the operator closes it (the window manager's close). Three starts
// in a row leave the main window and every monitor window exactly where and as large as the file
// placed them, frame included, and the file says so; the master e-mail list stands centred on the
// main window, in the same place at every start. Windows the operator moved come back where they
// were left. A main window that no file places stands where the window manager put it, title bar
// on the screen, and so does the demo's monitor window, beside it. On a desktop scaled to 200 % the
// file's places mean what they mean on an unscaled one; windows left over a panel come back there,
// and places left on a larger screen come back whole on a smaller one. The settings window opens
// whole above a task bar.
#include "AppTestSupport.h"
#include "DesktopSession.h"
#include "IniFile.h"
#include "TestTime.h"
#include "Twips.h"
#include "UnitSim.h"
#include "WorkspaceFormat.h"

#include <QProcess>
#include <QScopeGuard>

namespace {

const QString Workspace = QStringLiteral("places.qvw");
constexpr int Starts = 3;

QString text(const std::optional<QRect> &r)
{
    if (!r)
        return QStringLiteral("none");
    return QStringLiteral("%1,%2 %3x%4").arg(r->x()).arg(r->y()).arg(r->width()).arg(r->height());
}

// A rectangle in twips, as the file keeps it; the tests use whole pixels.
WorkspaceRect twips(const QRect &pixels)
{
    return {Twips::fromPixels(pixels.x()), Twips::fromPixels(pixels.y()), Twips::fromPixels(pixels.width()),
            Twips::fromPixels(pixels.height())};
}

std::optional<QRect> pixelsOf(const std::optional<WorkspaceRect> &r)
{
    if (!r || !(*r)[0] || !(*r)[1] || !(*r)[2] || !(*r)[3])
        return std::nullopt;
    return QRect(Twips::toPixels(*(*r)[0]), Twips::toPixels(*(*r)[1]), Twips::toPixels(*(*r)[2]),
                 Twips::toPixels(*(*r)[3]));
}

QString siteKey(int i)
{
    return QStringLiteral("127.0.0.1:%1").arg(i + 1);
}

QString titlePattern(const QString &title)
{
    return QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
}

const QRect Screen(0, 0, DesktopSession::ScreenWidth, DesktopSession::ScreenHeight);

// Whether a window's frame, in the X server's pixels, stands at a place the file gives in the
// program's pixels, on a desktop that makes one of the program's pixels `ratio` of the X server's
// wide. Scaled, the edges may be up to one of the program's pixels off: a frame an odd number of
// the X server's pixels wide has no place of whole pixels of the program.
bool standsAt(const std::optional<QRect> &frame, const QRect &place, int ratio)
{
    if (!frame)
        return false;
    const int slack = ratio > 1 ? ratio : 0;
    const auto near = [ratio, slack](int x, int placeX) { return qAbs(x - placeX * ratio) <= slack; };
    return near(frame->left(), place.left()) && near(frame->top(), place.top()) &&
           near(frame->left() + frame->width(), place.left() + place.width()) &&
           near(frame->top() + frame->height(), place.top() + place.height());
}

// The environment of the program on a desktop, with a home of the test's own.
QProcessEnvironment homeEnvironment(const DesktopSession &on, const QTemporaryDir &home)
{
    for (const char *d : {"data", "config", "runtime"})
        QDir().mkpath(home.filePath(QLatin1String(d)));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = on.environment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    return env;
}

// The path of the workspace the program wrote last in the home.
QString lastWorkspace(const QTemporaryDir &home)
{
    return IniFile::readString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE"), QString(),
                               home.filePath(QStringLiteral("data/QarnMulti/Settings.ini")));
}

// One run of the program, ended by force when the test leaves before the program has ended.
class ProgramRun
{
public:
    ProgramRun(const QProcessEnvironment &env, const QStringList &arguments)
    {
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(QStringLiteral(QARN_BIN_DIR "/QarnMulti"), arguments);
        m_program.waitForStarted();
    }
    ~ProgramRun()
    {
        m_program.kill();
        m_program.waitForFinished();
    }
    bool started() const { return m_program.state() != QProcess::NotRunning; }
    // Closes the main window as the operator does; true once the program has ended by itself.
    bool close(const DesktopSession &on, quint64 main)
    {
        return on.close(main) && m_program.waitForFinished(QarnTest::scaled(60000)) &&
               m_program.exitStatus() == QProcess::NormalExit;
    }

private:
    QProcess m_program;
};

// Where the demo puts the first site's monitor window: right of the main window at its top, moved
// left as far as needed to stay on the screen.
QRect besideOf(const QRect &main, const QSize &size)
{
    QRect r(QPoint(main.right() + 1, main.top()), size);
    if (r.right() > Screen.right())
        r.moveRight(Screen.right());
    r.moveLeft(qMax(r.left(), Screen.left()));
    return r;
}

} // namespace

class tst_WindowPlaces : public QObject
{
    Q_OBJECT
    DesktopSession desktop;

    // The places a start shows and keeps: the main window's and the monitor windows' frames.
    struct Places
    {
        QRect main;
        QList<QRect> meters;
    };

    static void writeWorkspace(const QString &path, const Places &places)
    {
        WorkspaceData data;
        data.mainRect = twips(places.main);
        for (int i = 0; i < places.meters.size(); ++i) {
            WorkspaceSite site;
            site.key = siteKey(i);
            site.detailedOn = true;
            site.detailedRect = twips(places.meters[i]);
            data.sites.push_back(site);
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(BuildWorkspaceBytes(data).bytes) > 0);
    }

    // Where the windows stand that are not where they are expected (each waited for a while, as the
    // program places them once the window manager has framed them), on a desktop that makes one
    // of the program's pixels `ratio` of the X server's wide (see standsAt).
    static QStringList misplacedWindows(const DesktopSession &on, quint64 main, const Places &expected,
                                        int ratio = 1)
    {
        QStringList wrong;
        const auto check = [&](const QString &name, quint64 window, const QRect &place) {
            std::optional<QRect> at;
            if (window && ratio == 1) {
                at = on.waitForFrame(window, place);
            } else if (window) {
                QDeadlineTimer deadline(QarnTest::scaled(10000));
                while (!standsAt(at = on.frameOf(window), place, ratio) && !deadline.hasExpired())
                    QTest::qWait(50);
            }
            if (!standsAt(at, place, ratio))
                wrong << QStringLiteral("%1 at %2, stored %3").arg(name, text(at), text(place));
        };
        check(QStringLiteral("main window"), main, expected.main);
        for (int i = 0; i < expected.meters.size(); ++i)
            check(QStringLiteral("monitor window ") + siteKey(i), on.waitForWindow(titlePattern(siteKey(i))),
                  expected.meters[i]);
        return wrong;
    }

    // Opens Notifications > Emails from the keyboard and returns where the list stands once it is
    // centred on the main window (a pixel off where the halves do not come out even), or where it
    // stands after a while when it is not.
    std::optional<QRect> openEmailList(quint64 main, const QRect &mainFrame, bool *centred) const
    {
        *centred = false;
        if (!desktop.typeInto(main, {"alt", "Right", "Right", "Down", "Return"}))
            return std::nullopt;
        const quint64 list = desktop.waitForWindow(titlePattern(QStringLiteral("Master Email List")));
        if (!list)
            return std::nullopt;
        QDeadlineTimer deadline(QarnTest::scaled(10000));
        std::optional<QRect> frame;
        for (;;) {
            frame = desktop.frameOf(list);
            const QPoint off = frame ? frame->center() - mainFrame.center() : QPoint(99, 99);
            *centred = qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1;
            if (*centred || deadline.hasExpired())
                return frame;
            QTest::qWait(50);
        }
    }

    // What the file keeps that is not what is expected.
    static QStringList misplacedInFile(const QString &path, const Places &expected)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("the workspace cannot be read")};
        const WorkspaceData saved = ParseWorkspace(f.readAll());
        QStringList wrong;
        if (pixelsOf(saved.mainRect) != expected.main)
            wrong << QStringLiteral("[MainRect] %1, expected %2")
                         .arg(text(pixelsOf(saved.mainRect)), text(expected.main));
        if (int(saved.sites.size()) != expected.meters.size())
            return wrong << QStringLiteral("%1 sites kept").arg(saved.sites.size());
        for (int i = 0; i < expected.meters.size(); ++i) {
            const std::optional<QRect> kept = pixelsOf(saved.sites[size_t(i)].detailedRect);
            if (!saved.sites[size_t(i)].detailedOn || kept != expected.meters[i])
                wrong << QStringLiteral("[HOST.DETAILEDRECT] of %1 %2, expected %3")
                             .arg(siteKey(i), text(kept), text(expected.meters[i]));
        }
        return wrong;
    }

    // Starts the program on the workspace twice, each time closed as the operator closes it: both
    // starts show the windows at the places expected, and the file keeps them.
    static void twoStartsShow(const DesktopSession &on, const QTemporaryDir &home, const QString &path,
                              const Places &expected)
    {
        for (int start = 1; start <= 2; ++start) {
            ProgramRun run(homeEnvironment(on, home), {path});
            QVERIFY(run.started());
            const quint64 window =
                on.waitForWindow(QStringLiteral("\\[") + Workspace + QStringLiteral("\\]$"));
            QVERIFY(window);
            QStringList wrong = misplacedWindows(on, window, expected);
            QVERIFY2(run.close(on, window), "the program did not end");
            wrong << misplacedInFile(path, expected);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("start %1: ").arg(start) + wrong.join("; ")));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(DesktopSession::missingToolsText().isEmpty(),
                 qPrintable(DesktopSession::missingToolsText()));
        QVERIFY(QFile::exists(QStringLiteral(QARN_BIN_DIR "/QarnMulti")));
        QVERIFY(desktop.start(testHome().filePath(QStringLiteral("wm"))));
    }
    void cleanupTestCase() { desktop.stop(); }

    // The window manager places the main window when nothing else does (a start without a
    // workspace; the demo). The window stays there, title bar on the screen, and the file keeps
    // that place; the demo's monitor window stands beside it, on the screen too.
    void windowManagerPlacesStayOnTheScreen_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::newRow("start without a workspace") << false;
        QTest::newRow("demo start, monitor window beside the main window") << true;
    }
    void windowManagerPlacesStayOnTheScreen()
    {
        QFETCH(bool, demo);
        QTemporaryDir home;
        for (const char *d : {"data", "config", "runtime"})
            QVERIFY(QDir().mkpath(home.filePath(QLatin1String(d))));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QStringList arguments;
        UnitSim unit;
        if (demo) {
            QVERIFY(unit.start());
            unit.setPasswords(QStringLiteral("adm"), QStringLiteral("ctl"), QStringLiteral("rdr"));
            QFile sites(home.filePath(QStringLiteral("sites")));
            QVERIFY(sites.open(QIODevice::WriteOnly));
            sites.write(QStringLiteral("127.0.0.1:%1\tadm\n").arg(unit.port()).toUtf8());
            sites.close();
            arguments << QStringLiteral("--demo") << sites.fileName();
        }

        QProcess program;
        QProcessEnvironment env = desktop.environment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(QARN_BIN_DIR "/QarnMulti"), arguments);
        QVERIFY(program.waitForStarted());
        auto stop = qScopeGuard([&program] {
            program.kill();
            program.waitForFinished();
        });
        const quint64 main = desktop.waitForWindow(QStringLiteral("\\[Untitled\\.qvw\\*?\\]$"));
        QVERIFY(main);
        const quint64 meter = demo ? desktop.waitForWindow(QStringLiteral("127\\.0\\.0\\.1:")) : 0;
        QVERIFY(!demo || meter);

        // Both stand on the screen, the monitor window beside the main window (each waited for a
        // while, as the window manager and the program place them).
        std::optional<QRect> mainFrame, meterFrame;
        const auto mainOnScreen = [&] { return mainFrame && Screen.contains(*mainFrame); };
        const auto meterBeside = [&] {
            return !meter ||
                   (mainFrame && meterFrame && *meterFrame == besideOf(*mainFrame, meterFrame->size()));
        };
        QDeadlineTimer deadline(QarnTest::scaled(10000));
        for (;;) {
            mainFrame = desktop.frameOf(main);
            meterFrame = meter ? desktop.frameOf(meter) : std::nullopt;
            if ((mainOnScreen() && meterBeside()) || deadline.hasExpired())
                break;
            QTest::qWait(50);
        }
        QStringList wrong;
        if (!mainOnScreen())
            wrong << QStringLiteral("main window at %1, not on the screen").arg(text(mainFrame));
        if (!meterBeside())
            wrong << QStringLiteral("monitor window at %1, not beside the main window at %2")
                         .arg(text(meterFrame), text(mainFrame));

        QVERIFY(desktop.close(main));
        QVERIFY2(program.waitForFinished(QarnTest::scaled(60000)), "the program did not end");
        stop.dismiss();
        // The workspace written at the end keeps where the windows stood.
        const QString last =
            IniFile::readString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE"), QString(),
                                home.filePath(QStringLiteral("data/QarnMulti/Settings.ini")));
        QFile saved(last);
        QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(last));
        const WorkspaceData ws = ParseWorkspace(saved.readAll());
        if (pixelsOf(ws.mainRect) != mainFrame)
            wrong << QStringLiteral("[MainRect] %1").arg(text(pixelsOf(ws.mainRect)));
        if (meter && (ws.sites.size() != 1 || pixelsOf(ws.sites[0].detailedRect) != meterFrame))
            wrong << QStringLiteral("[HOST.DETAILEDRECT] %1")
                         .arg(ws.sites.empty() ? QStringLiteral("none")
                                               : text(pixelsOf(ws.sites[0].detailedRect)));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
    }

    void placesHoldThroughRestarts_data()
    {
        QTest::addColumn<QRect>("mainFrame");
        QTest::newRow("usual sizes") << QRect(100, 80, 933, 467);
        // The smallest size the main window can be given (7770 x 3585 twips).
        QTest::newRow("main window at its smallest size") << QRect(200, 200, 518, 239);
        // The window's inside at first stands for the whole window, wider than the size limits let
        // the inside be once the frame is known.
        QTest::newRow("main window as wide as the screen") << QRect(0, 80, 1280, 467);
    }
    void placesHoldThroughRestarts()
    {
        QFETCH(QRect, mainFrame);
        Places places{mainFrame, {QRect(300, 550, 737, 287), QRect(600, 40, 600, 240)}};
        QTemporaryDir dir;
        const QString path = dir.filePath(Workspace);
        writeWorkspace(path, places);
        if (QTest::currentTestFailed())
            return;

        std::optional<QRect> listFrame;
        for (int start = 1; start <= Starts; ++start) {
            QProcess program;
            program.setProcessEnvironment(desktop.environment());
            program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            program.start(QStringLiteral(QARN_BIN_DIR "/QarnMulti"), {path});
            QVERIFY(program.waitForStarted());
            auto stop = qScopeGuard([&program] {
                program.kill();
                program.waitForFinished();
            });
            const quint64 main =
                desktop.waitForWindow(QStringLiteral("\\[") + Workspace + QStringLiteral("\\]$"));
            QVERIFY(main);
            QStringList wrong = misplacedWindows(desktop, main, places);

            bool centred = false;
            const std::optional<QRect> list = openEmailList(main, places.main, &centred);
            if (!centred)
                wrong << QStringLiteral("master e-mail list at %1, not centred on %2")
                             .arg(text(list), text(places.main));
            else if (listFrame && list != listFrame)
                wrong << QStringLiteral("master e-mail list at %1, before at %2")
                             .arg(text(list), text(listFrame));
            listFrame = list;

            // The operator moves the main window and a monitor window; the next start shows them there.
            if (start == 1) {
                const std::optional<QRect> moved = desktop.moveTo(main, QRect(150, 120, 900, 440));
                QVERIFY2(moved, "the main window did not move");
                places.main = *moved;
                const quint64 meter = desktop.waitForWindow(titlePattern(siteKey(0)));
                const std::optional<QRect> meterMoved = desktop.moveTo(meter, QRect(420, 600, 650, 260));
                QVERIFY2(meterMoved, "the monitor window did not move");
                places.meters[0] = *meterMoved;
                listFrame.reset(); // centred on the main window where it now stands
            }

            QVERIFY(desktop.close(main));
            QVERIFY2(program.waitForFinished(QarnTest::scaled(60000)), "the program did not end");
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            stop.dismiss();
            wrong << misplacedInFile(path, places);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("start %1: ").arg(start) + wrong.join("; ")));
        }
    }

    // A desktop scaled to 200 %, as a large screen is: the X server's pixels are half as wide as
    // the program's, and the file keeps places in the program's pixels, so that a place means the
    // same on a scaled desktop and an unscaled one. The place the window manager chose for the
    // main window is kept; the file's places stand on the screen at twice their numbers; a window
    // the operator moved comes back there, and the file's places do not creep from start to start.
    void placesOnAScaledDesktop_data()
    {
        QTest::addColumn<QString>("resources");   // the desktop's X resources
        QTest::addColumn<QString>("scaleFactor"); // the program's QT_SCALE_FACTOR, when set
        QTest::newRow("QT_SCALE_FACTOR=2") << QString() << QStringLiteral("2");
        QTest::newRow("Xft.dpi 192 on the root window") << QStringLiteral("Xft.dpi:\t192\n") << QString();
    }
    void placesOnAScaledDesktop()
    {
        QFETCH(QString, resources);
        QFETCH(QString, scaleFactor);
        constexpr int Ratio = 2;
        QTemporaryDir home;
        DesktopSession scaled;
        QVERIFY(scaled.start(home.filePath(QStringLiteral("wm"))));
        QVERIFY(resources.isEmpty() || scaled.setResources(resources));
        QProcessEnvironment env = homeEnvironment(scaled, home);
        if (!scaleFactor.isEmpty())
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), scaleFactor);
        QStringList wrong;

        // Without a workspace the window manager places the main window, and the file keeps where
        // it stood.
        {
            ProgramRun run(env, {});
            QVERIFY(run.started());
            const quint64 main = scaled.waitForWindow(QStringLiteral("\\[Untitled\\.qvw\\*?\\]$"));
            QVERIFY(main);
            std::optional<QRect> placed, before;
            QDeadlineTimer deadline(QarnTest::scaled(10000));
            do {
                before = placed;
                QTest::qWait(100);
                placed = scaled.frameOf(main);
            } while (!(placed && placed == before && Screen.contains(*placed)) && !deadline.hasExpired());
            QVERIFY2(placed && Screen.contains(*placed), qPrintable(text(placed)));
            QVERIFY2(run.close(scaled, main), "the program did not end");
            QFile saved(lastWorkspace(home));
            QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(saved.fileName()));
            const std::optional<QRect> kept = pixelsOf(ParseWorkspace(saved.readAll()).mainRect);
            if (!kept || !standsAt(placed, *kept, Ratio))
                wrong << QStringLiteral("main window placed by the window manager at %1, [MainRect] %2")
                             .arg(text(placed), text(kept));
        }

        // The places of a workspace; the operator moves the main window at the first start.
        Places places{QRect(20, 20, 540, 260), {QRect(100, 300, 500, 200)}};
        const QString path = home.filePath(Workspace);
        writeWorkspace(path, places);
        if (QTest::currentTestFailed())
            return;
        for (int start = 1; start <= 2; ++start) {
            ProgramRun run(env, {path});
            QVERIFY(run.started());
            const quint64 main =
                scaled.waitForWindow(QStringLiteral("\\[") + Workspace + QStringLiteral("\\]$"));
            QVERIFY(main);
            wrong << misplacedWindows(scaled, main, places, Ratio);
            std::optional<QRect> moved;
            if (start == 1) {
                moved = scaled.moveTo(main, QRect(100, 240, 1040, 560));
                QVERIFY2(moved, "the main window did not move");
            }
            QVERIFY2(run.close(scaled, main), "the program did not end");
            if (moved) {
                // The file keeps where the operator left the window, and the next start keeps that.
                QFile saved(path);
                QVERIFY(saved.open(QIODevice::ReadOnly));
                const std::optional<QRect> kept = pixelsOf(ParseWorkspace(saved.readAll()).mainRect);
                if (!kept || !standsAt(moved, *kept, Ratio))
                    wrong << QStringLiteral("main window moved to %1, [MainRect] %2")
                                 .arg(text(moved), text(kept));
                if (kept)
                    places.main = *kept;
            }
            wrong << misplacedInFile(path, places);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("start %1: ").arg(start) + wrong.join("; ")));
        }
    }

    // A desktop whose panel the window manager keeps free of windows (its work area): windows the
    // operator left over the panel, or partly beyond the screen's edge with most of them on it,
    // come back there to the pixel at every start, and the file keeps where they were left.
    void placesOverAPanel_data()
    {
        QTest::addColumn<QRect>("room"); // the work area the panel leaves
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QList<QRect>>("meters");
        QTest::newRow("task bar along the bottom")
            << QRect(0, 0, 1280, 984) << QRect(100, 560, 933, 450)
            << QList<QRect>{QRect(700, 790, 500, 220), QRect(900, 60, 500, 240)};
        QTest::newRow("panel along the top")
            << QRect(0, 30, 1280, 994) << QRect(40, 0, 933, 450)
            << QList<QRect>{QRect(600, 10, 500, 220), QRect(-100, 600, 500, 240)};
    }
    void placesOverAPanel()
    {
        QFETCH(QRect, room);
        QFETCH(QRect, main);
        QFETCH(QList<QRect>, meters);
        QTemporaryDir home;
        DesktopSession panelled;
        QVERIFY(panelled.start(home.filePath(QStringLiteral("wm"))));
        QVERIFY(panelled.setWorkArea(room));
        const QString path = home.filePath(Workspace);
        const Places left{main, meters};
        writeWorkspace(path, left);
        if (QTest::currentTestFailed())
            return;
        twoStartsShow(panelled, home, path, left);
    }

    // The settings window opens where the window manager puts it (here under the pointer, which
    // stands at the bottom of a 1920 x 1080 screen whose task bar the window manager does not know
    // of): the window opens whole above the task bar, moved up only as far as that takes.
    void settingsWindowOpensWhole()
    {
        const QRect room(0, 0, 1920, 1040);
        QTemporaryDir home;
        QFile rc(QStringLiteral("/etc/xdg/openbox/rc.xml"));
        QVERIFY(rc.open(QIODevice::ReadOnly));
        const QByteArray underPointer =
            rc.readAll().replace("<policy>Smart</policy>", "<policy>UnderMouse</policy>");
        QVERIFY(underPointer.contains("<policy>UnderMouse</policy>"));
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("wm/openbox"))));
        QFile ownRc(home.filePath(QStringLiteral("wm/openbox/rc.xml")));
        QVERIFY(ownRc.open(QIODevice::WriteOnly) && ownRc.write(underPointer) == underPointer.size());
        ownRc.close();
        DesktopSession wide;
        QVERIFY(wide.start(home.filePath(QStringLiteral("wm")), QSize(1920, 1080)));
        QVERIFY(wide.setWorkArea(room));
        const QString path = home.filePath(Workspace);
        writeWorkspace(path, {QRect(100, 80, 933, 467), {QRect(1100, 80, 600, 240)}});
        if (QTest::currentTestFailed())
            return;

        ProgramRun run(homeEnvironment(wide, home), {path});
        QVERIFY(run.started());
        const quint64 main = wide.waitForWindow(QStringLiteral("\\[") + Workspace + QStringLiteral("\\]$"));
        QVERIFY(main);
        QVERIFY(wide.waitForFrame(main, QRect(100, 80, 933, 467)));
        // The site's row made current, the pointer left at the screen's bottom, and Hosts > Location
        // Settings chosen from the keyboard.
        QVERIFY(wide.click(main, QPoint(60, 35), QPoint(1500, 1075)));
        QVERIFY(wide.typeInto(main, {"alt", "Right", "Down", "Down", "Down", "Down", "Down", "Return"}));
        const quint64 settings =
            wide.waitForWindow(titlePattern(QStringLiteral("Settings for ") + siteKey(0)));
        QVERIFY(settings);
        std::optional<QRect> frame;
        QDeadlineTimer deadline(QarnTest::scaled(10000));
        do {
            QTest::qWait(50);
            frame = wide.frameOf(settings);
        } while (!(frame && room.contains(*frame)) && !deadline.hasExpired());
        QVERIFY2(frame && room.contains(*frame) && frame->bottom() == room.bottom(),
                 qPrintable(QStringLiteral("settings window at %1, room %2").arg(text(frame), text(room))));
    }

    // Places left on a 1920 x 1080 screen, and the program started on a smaller one: each window
    // comes back whole on the screen, as large as it was where the screen holds it, no larger than
    // the screen otherwise, moved in as little as it takes. The next start finds them there.
    void placesFromALargerScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QList<QRect>>("meters");
        QTest::newRow("1024 x 768") << QSize(1024, 768) << QRect(91, 301, 933, 467)
                                    << QList<QRect>{QRect(287, 300, 737, 287), QRect(424, 528, 600, 240)};
        QTest::newRow("800 x 600") << QSize(800, 600) << QRect(0, 133, 800, 467)
                                   << QList<QRect>{QRect(63, 300, 737, 287), QRect(200, 360, 600, 240)};
    }
    void placesFromALargerScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QRect, main);
        QFETCH(QList<QRect>, meters);
        QTemporaryDir home;
        DesktopSession smaller;
        QVERIFY(smaller.start(home.filePath(QStringLiteral("wm")), screen));
        const QString path = home.filePath(Workspace);
        // Where the windows were left on the larger screen.
        writeWorkspace(path,
                       {QRect(900, 600, 933, 467), {QRect(1150, 300, 737, 287), QRect(1250, 760, 600, 240)}});
        if (QTest::currentTestFailed())
            return;
        const Places expected{main, meters};
        twoStartsShow(smaller, home, path, expected);
    }
};

QARN_TEST_MAIN(tst_WindowPlaces)
#include "tst_windowplaces.moc"
