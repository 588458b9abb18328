// Window size limits in twips: defaults, the smallest window, the screen as the largest, and
// taking the limits away again.
#include "../core/XdgTestHome.h"
#include "modResize.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

static const XdgTestHome g_home;

class tst_Resize : public QObject
{
    Q_OBJECT
    QSize m_screen;

private slots:
    // The primary screen's size is read once. Rows whose maximum is (-1, -1) expect this size.
    void initTestCase()
    {
        QVERIFY(QGuiApplication::primaryScreen());
        m_screen = QGuiApplication::primaryScreen()->geometry().size();
    }

    // These rows use 15 twips per pixel. For example, 7770 x 3585 gives 518 x 239, and 2258 x 1508
    // (about 150.5 x 100.5) rounds to 151 x 101. A minimum below 150 x 100 is raised to it, and a
    // maximum of 0, or one beyond the screen (100000 pixels), becomes the screen size.
    void limits_data()
    {
        QTest::addColumn<QList<int>>("twips"); // minW, minH, maxW, maxH
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum"); // (-1, -1) = the screen
        QTest::newRow("defaults raised to 150 x 100")
            << QList<int>{0, 0, 0, 0} << QSize(150, 100) << QSize(-1, -1);
        QTest::newRow("main window") << QList<int>{7770, 3585, 0, 0} << QSize(518, 239) << QSize(-1, -1);
        QTest::newRow("e-mail list window")
            << QList<int>{6270, 2000, 0, 0} << QSize(418, 133) << QSize(-1, -1);
        QTest::newRow("maximum given")
            << QList<int>{3000, 3000, 9000, 6000} << QSize(200, 200) << QSize(600, 400);
        QTest::newRow("maximum beyond the screen")
            << QList<int>{0, 0, 15 * 100000, 15 * 100000} << QSize(150, 100) << QSize(-1, -1);
        QTest::newRow("rounded to whole pixels")
            << QList<int>{2258, 1508, 0, 0} << QSize(151, 101) << QSize(-1, -1);
    }
    void limits()
    {
        QFETCH(QList<int>, twips);
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        if (maximum == QSize(-1, -1))
            maximum = m_screen;

        QWidget w;
        // The earlier minimum of 10 x 20 is set so the test can see it come back after unhooking.
        w.setMinimumSize(10, 20);
        w.resize(300, 300);
        SetResizeLimits(&w, true, twips[0], twips[1], twips[2], twips[3]);
        QCOMPARE(w.minimumSize(), minimum);
        QCOMPARE(w.maximumSize(), maximum);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Once shown, the limits hold for the window with its frame.
        w.resize(1, 1);
        // Once the window is shown, the limits bind the frame geometry, not only the client size.
        QCOMPARE(w.frameGeometry().size(), minimum);
        w.resize(200000, 200000);
        QCOMPARE(w.frameGeometry().size(), maximum);

        // Unhooking restores the minimum held before hooking and an unlimited maximum, so a small
        // resize takes effect again.
        SetResizeLimits(&w, false);
        QCOMPARE(w.minimumSize(), QSize(10, 20));
        QCOMPARE(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        w.resize(30, 30);
        QCOMPARE(w.size(), QSize(30, 30));
    }

    // A second hook replaces the first limits rather than combining with them.
    void hookingAgainReplacesTheLimits()
    {
        QWidget w;
        SetResizeLimits(&w, true, 7770, 3585);
        SetResizeLimits(&w, true, 6270, 2000);
        QCOMPARE(w.minimumSize(), QSize(418, 133));
        SetResizeLimits(&w, false);
        QCOMPARE(w.minimumSize(), QSize(0, 0));
        // Unhooking a window that has no limits leaves it as it is.
        SetResizeLimits(&w, false); // a window without limits: nothing happens
        QCOMPARE(w.minimumSize(), QSize(0, 0));
    }

    void reopenedWindowGetsItsLimitsAgain()
    {
        QWidget w;
        for (int round = 0; round < 3; ++round) {
            SetResizeLimits(&w, true, 6270, 2000);
            QCOMPARE(w.minimumSize(), QSize(418, 133));
            SetResizeLimits(&w, false);
            // Posted deferred deletions are run so that any object scheduled with deleteLater is
            // gone before the window's children are counted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCOMPARE(w.children().size(), 0); // nothing piles up on the window
    }
};

// QTEST_MAIN supplies the application object, which widgets and the screen query need.
QTEST_MAIN(tst_Resize)
#include "tst_resize.moc"
