// Where a window placed by the program comes back on the screens there are: a place that lies on
// them stays to the pixel; any other is brought whole onto the screen it overlaps most (the
// nearest when it overlaps none), moved as little as it takes and shrunk only where that screen
// is smaller than the window.
#include "WindowPlacement.h"

#include <QTest>

class tst_WindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void fittedToRooms_data()
    {
        QTest::addColumn<QList<QRect>>("rooms"); // each screen's available geometry
        QTest::addColumn<QRect>("outer");
        QTest::addColumn<QRect>("expected");
        const QList<QRect> xga{QRect(0, 0, 1024, 768)};
        const QList<QRect> svga{QRect(0, 0, 800, 600)};
        const QList<QRect> twoScreens{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1024, 768)};
        QTest::newRow("lies on the screen: stays")
            << xga << QRect(100, 80, 900, 467) << QRect(100, 80, 900, 467);
        QTest::newRow("fills the screen to every edge: stays")
            << xga << QRect(0, 0, 1024, 768) << QRect(0, 0, 1024, 768);
        QTest::newRow("left on a larger screen: moved left and up, size kept")
            << xga << QRect(935, 680, 933, 467) << QRect(91, 301, 933, 467);
        QTest::newRow("one pixel beyond the right edge: moved one pixel")
            << xga << QRect(92, 80, 933, 467) << QRect(91, 80, 933, 467);
        QTest::newRow("wider than the screen: as wide as the screen, height kept")
            << svga << QRect(900, 560, 933, 467) << QRect(0, 133, 800, 467);
        QTest::newRow("larger than the screen both ways: the whole screen")
            << svga << QRect(100, 100, 1900, 1000) << QRect(0, 0, 800, 600);
        QTest::newRow("left of and above the screen: moved right and down")
            << xga << QRect(-300, -50, 400, 300) << QRect(0, 0, 400, 300);
        QTest::newRow("under a panel at the top: title bar below the panel")
            << QList<QRect>{QRect(0, 30, 1024, 738)} << QRect(100, 0, 400, 300) << QRect(100, 30, 400, 300);
        QTest::newRow("across two screens, on both: stays")
            << twoScreens << QRect(1000, 100, 600, 400) << QRect(1000, 100, 600, 400);
        QTest::newRow("below the smaller screen's bottom: up onto that screen")
            << twoScreens << QRect(1400, 700, 500, 200) << QRect(1400, 568, 500, 200);
        QTest::newRow("on a screen that is gone: onto the one there is")
            << QList<QRect>{QRect(0, 0, 1280, 1024)} << QRect(1500, 100, 600, 400)
            << QRect(680, 100, 600, 400);
        QTest::newRow("on neither screen: onto the nearest")
            << twoScreens << QRect(1300, 800, 300, 300) << QRect(980, 724, 300, 300);
    }
    void fittedToRooms()
    {
        QFETCH(QList<QRect>, rooms);
        QFETCH(QRect, outer);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::fittedToRooms(outer, rooms), expected);
    }
};

QTEST_GUILESS_MAIN(tst_WindowPlacement)
#include "tst_windowplacement.moc"
