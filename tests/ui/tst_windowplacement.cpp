// Where a window comes back on the screens there are. A place the operator left stays to the pixel
// while enough of the window lies on the screens, across two monitors or over a panel too; any
// other is brought whole onto the room of the screen it overlaps most (the nearest when it
// overlaps none), moved as little as it takes and shrunk only where that room is smaller than the
// window. A place the program or the window manager chose stays only while it lies whole on the
// room of one screen, and is otherwise brought onto it in the same way.
#include "WindowPlacement.h"

#include <QTest>

using WindowPlacement::ScreenArea;
Q_DECLARE_METATYPE(ScreenArea)

namespace {

// A screen without a panel: all of it is room for windows.
ScreenArea bare(const QRect &geometry)
{
    return {geometry, geometry};
}

const QList<ScreenArea> Xga{bare(QRect(0, 0, 1024, 768))};
const QList<ScreenArea> Svga{bare(QRect(0, 0, 800, 600))};
const QList<ScreenArea> TwoScreens{bare(QRect(0, 0, 1280, 1024)), bare(QRect(1280, 0, 1024, 768))};
// A 1920 x 1080 screen and a 1280 x 1024 one right of it, each with a task bar along its bottom.
const QList<ScreenArea> TwoWithPanels{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)},
                                      {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 984)}};
// A 1920 x 1080 screen with a task bar of 40 pixels along its bottom, and one with a panel of 30
// along its top.
const QList<ScreenArea> FullHdPanel{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)}};
const QList<ScreenArea> TopPanel{{QRect(0, 0, 1024, 768), QRect(0, 30, 1024, 738)}};

} // namespace

class tst_WindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    // A place the operator left (the workspace file's places).
    void fittedToScreens_data()
    {
        QTest::addColumn<QList<ScreenArea>>("screens");
        QTest::addColumn<QRect>("outer");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("lies on the screen: stays")
            << Xga << QRect(100, 80, 900, 467) << QRect(100, 80, 900, 467);
        QTest::newRow("fills the screen to every edge: stays")
            << Xga << QRect(0, 0, 1024, 768) << QRect(0, 0, 1024, 768);
        QTest::newRow("a little beyond the right edge: stays as left")
            << Xga << QRect(92, 80, 933, 467) << QRect(92, 80, 933, 467);
        QTest::newRow("across two screens, on both: stays")
            << TwoScreens << QRect(1000, 100, 600, 400) << QRect(1000, 100, 600, 400);
        QTest::newRow("across two screens of different heights, partly below the lower: stays")
            << TwoScreens << QRect(1000, 600, 600, 400) << QRect(1000, 600, 600, 400);
        QTest::newRow("across two screens and both task bars: stays")
            << TwoWithPanels << QRect(1700, 600, 500, 460) << QRect(1700, 600, 500, 460);
        QTest::newRow("over the task bar: stays")
            << FullHdPanel << QRect(300, 700, 800, 370) << QRect(300, 700, 800, 370);
        QTest::newRow("over a panel at the top: stays")
            << TopPanel << QRect(100, 0, 400, 300) << QRect(100, 0, 400, 300);
        // Too little on the screens: moved whole onto the room of a screen.
        QTest::newRow("left on a larger screen: moved left and up, size kept")
            << Xga << QRect(935, 680, 933, 467) << QRect(91, 301, 933, 467);
        QTest::newRow("more than half beyond the right edge: moved back whole")
            << Xga << QRect(600, 80, 933, 467) << QRect(91, 80, 933, 467);
        QTest::newRow("title bar above the screen: moved down")
            << Xga << QRect(100, -100, 400, 600) << QRect(100, 0, 400, 600);
        QTest::newRow("wider than the screen: as wide as the screen, height kept")
            << Svga << QRect(900, 560, 933, 467) << QRect(0, 133, 800, 467);
        QTest::newRow("larger than the screen both ways: the whole screen")
            << Svga << QRect(100, 100, 1900, 1000) << QRect(0, 0, 800, 600);
        QTest::newRow("left of and above the screen: moved right and down")
            << Xga << QRect(-300, -50, 400, 300) << QRect(0, 0, 400, 300);
        QTest::newRow("mostly above a panel at the top: title bar below the panel")
            << TopPanel << QRect(100, -200, 400, 300) << QRect(100, 30, 400, 300);
        QTest::newRow("mostly below the task bar: up onto the room above it")
            << FullHdPanel << QRect(300, 900, 800, 370) << QRect(300, 670, 800, 370);
        QTest::newRow("below the smaller screen's bottom: up onto that screen")
            << TwoScreens << QRect(1400, 700, 500, 200) << QRect(1400, 568, 500, 200);
        QTest::newRow("on a screen that is gone: onto the one there is")
            << QList<ScreenArea>{bare(QRect(0, 0, 1280, 1024))} << QRect(1500, 100, 600, 400)
            << QRect(680, 100, 600, 400);
        QTest::newRow("on neither screen: onto the nearest")
            << TwoScreens << QRect(1300, 800, 300, 300) << QRect(980, 724, 300, 300);
    }
    void fittedToScreens()
    {
        QFETCH(QList<ScreenArea>, screens);
        QFETCH(QRect, outer);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::fittedToScreens(outer, screens), expected);
    }

    // A place the program or the window manager chose for a window that opens.
    void wholeOnScreen_data()
    {
        QTest::addColumn<QList<ScreenArea>>("screens");
        QTest::addColumn<QRect>("outer");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("whole on the room: stays")
            << FullHdPanel << QRect(600, 200, 700, 641) << QRect(600, 200, 700, 641);
        QTest::newRow("641 high at 458 on a 1080 screen: up onto it")
            << QList<ScreenArea>{bare(QRect(0, 0, 1920, 1080))} << QRect(600, 458, 700, 641)
            << QRect(600, 439, 700, 641);
        QTest::newRow("641 high at 458 over a task bar: up above it")
            << FullHdPanel << QRect(600, 458, 700, 641) << QRect(600, 399, 700, 641);
        QTest::newRow("past the right edge: moved left")
            << Xga << QRect(700, 100, 400, 300) << QRect(624, 100, 400, 300);
        QTest::newRow("across two screens: onto the one it overlaps most")
            << TwoScreens << QRect(1000, 100, 600, 400) << QRect(1280, 100, 600, 400);
        QTest::newRow("taller than the room: as tall as the room")
            << FullHdPanel << QRect(600, 100, 700, 1200) << QRect(600, 0, 700, 1040);
    }
    void wholeOnScreen()
    {
        QFETCH(QList<ScreenArea>, screens);
        QFETCH(QRect, outer);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::wholeOnScreen(outer, screens), expected);
    }
};

QTEST_GUILESS_MAIN(tst_WindowPlacement)
#include "tst_windowplacement.moc"
