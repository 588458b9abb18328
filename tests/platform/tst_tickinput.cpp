// Input and painting on a real desktop while a thousand window-timer ticks are overdue: a window of
// this test's own, on an X server of its own (Xvfb with openbox), is typed into with the X tools
// while its thread has a queue of overdue ticks of 1 ms each. The key and the repaint asked for by
// the first tick are handled after a few ticks, not behind all of them, whichever event dispatcher
// runs the thread (GLib's, or Qt's own); the ticks keep their order.
//
// The window runs in a child process (this program again, told so by its environment), started on
// the test's display.
#include "DesktopSession.h"
#include "TestTime.h"
#include "WinTimer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Count = 1000;
const char *const WindowRole = "QARN_TICK_INPUT_WINDOW";

// The child's window: notes how many ticks had run when the first key came and when it was first
// painted after the ticks began.
class TickWindow : public QWidget
{
public:
    const QList<int> *order = nullptr;
    bool ticking = false;
    int atKey = -1;
    int atPaint = -1;

protected:
    void keyPressEvent(QKeyEvent *) override
    {
        if (ticking && atKey < 0)
            atKey = int(order->size());
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), ticking ? Qt::darkGreen : Qt::gray);
        if (ticking && atPaint < 0)
            atPaint = int(order->size());
    }
};

void busyFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.nsecsElapsed() < qint64(ms) * 1000000) {
    }
}

// The child: shows the window, makes it the active one, then lets a thousand ticks of 1 ms fall
// overdue at once. The first tick types a key into the window (the X tool returns once the X server
// has taken it) and asks for a repaint. Prints how many ticks had run when each was handled.
int runWindow(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TickWindow window;
    QList<int> order;
    window.order = &order;
    window.setWindowTitle(QStringLiteral("Tick input"));
    window.resize(300, 200);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, QarnTest::scaled(20000)))
        return 2;
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                  QString::number(window.winId())});
    if (!QTest::qWaitForWindowActive(&window, QarnTest::scaled(20000)))
        return 3;

    std::vector<std::unique_ptr<WinTimer>> timers;
    for (int i = 0; i < Count; ++i) {
        timers.push_back(std::make_unique<WinTimer>(nullptr, 10, false));
        QObject::connect(timers.back().get(), &WinTimer::timeout, &window, [&, i] {
            timers[size_t(i)]->setEnabled(false);
            order << i;
            if (i == 0) {
                window.ticking = true;
                QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("a")});
                window.update();
            }
            busyFor(1);
        });
    }
    for (auto &t : timers)
        t->setEnabled(true);
    QThread::msleep(30);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (order.size() >= Count && window.atKey >= 0 && window.atPaint >= 0)
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    bool inOrder = order.size() == Count;
    for (qsizetype k = 0; k < order.size(); ++k)
        inOrder = inOrder && order[k] == k;
    std::printf("key %d paint %d ticks %lld order %s\n", window.atKey, window.atPaint, qint64(order.size()),
                inOrder ? "kept" : "broken");
    return 0;
}

} // namespace

class tst_TickInput : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    DesktopSession desktop;

private slots:
    void initTestCase()
    {
        QVERIFY2(DesktopSession::missingToolsText().isEmpty(),
                 qPrintable(DesktopSession::missingToolsText()));
        QVERIFY(desktop.start(home.filePath(QStringLiteral("wm"))));
    }
    void cleanupTestCase() { desktop.stop(); }

    void inputAndPaintingComeBetweenOverdueTicks_data()
    {
        QTest::addColumn<bool>("glib");
        QTest::newRow("GLib event dispatcher") << true;
        QTest::newRow("Qt's own event dispatcher") << false;
    }
    void inputAndPaintingComeBetweenOverdueTicks()
    {
        QFETCH(bool, glib);
        QProcessEnvironment env = desktop.environment();
        env.insert(QLatin1String(WindowRole), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        if (!glib)
            env.insert(QStringLiteral("QT_NO_GLIB"), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(QarnTest::scaled(120000)));
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
        QCOMPARE(child.exitCode(), 0);
        const QStringList f = out.split(QLatin1Char(' '));
        QCOMPARE(f.size(), 8);
        QCOMPARE(f[5], QString::number(Count));
        QCOMPARE(f[7], QStringLiteral("kept"));
        // A tick of 1 ms: a few milliseconds of ticks in one go are a few ticks.
        const int atKey = f[1].toInt(), atPaint = f[3].toInt();
        QVERIFY2(atKey >= 1 && atKey <= 50, qPrintable(out));
        QVERIFY2(atPaint >= 1 && atPaint <= 50, qPrintable(out));
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(WindowRole))
        return runWindow(argc, argv);
    QCoreApplication app(argc, argv);
    tst_TickInput test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tickinput.moc"
