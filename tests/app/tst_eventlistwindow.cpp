// The main window's display of the event list and the queue lengths: lstLog shows the event list's
// rows (replaced and dropped as the list does), the status-bar panel "log" its text, the panel
// "qsize" the last queue length, and the settings window's Submit-all buttons the run of their
// site. The event list itself is tested headless in tests/core/tst_eventlist.
#include "AppTestSupport.h"
#include "TestTime.h"
#include "modLifecycle.h"

#include <QRegularExpression>
#include <QStatusBar>

namespace {
struct Msg
{
    QString src;
    QString msg;
    bool replace = false;
};
// Counts the layout requests a widget receives.
struct LayoutRequests : QObject
{
    explicit LayoutRequests(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
    int count = 0;
};
// Counts every event a widget receives, those of its destruction included; it never looks at the
// widget.
struct EventCount : QObject
{
    explicit EventCount(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *) override
    {
        ++count;
        return false;
    }
    int count = 0;
};
// A part of the main window's client area that reports to the event list as it goes: made after
// the event list's view, it goes after it.
struct LogsAsItGoes : QObject
{
    using QObject::QObject;
    ~LogsAsItGoes() override { PrintMsg(QStringLiteral("part"), QStringLiteral("gone")); }
};
} // namespace
Q_DECLARE_METATYPE(QList<Msg>)

class tst_EventListWindow : public QObject
{
    Q_OBJECT
    MainFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;

    QStringList shownRows() const
    {
        QStringList out;
        for (int i = 0; i < fx.main->lstLog->topLevelItemCount(); ++i)
            out << fx.main->lstLog->topLevelItem(i)->text(1) + QLatin1Char('|') +
                       fx.main->lstLog->topLevelItem(i)->text(2);
        return out;
    }
    static QStringList coreRows()
    {
        QStringList out;
        for (const EventListRow &r : EventList::instance()->rows())
            out << r.src + QLatin1Char('|') + r.msg;
        return out;
    }
    QString qsize() const { return fx.main->MsgBarPanel(QStringLiteral("qsize"))->text(); }

private slots:
    void initTestCase()
    {
        factory.install();
        boxes.install();
    }
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    void printMsgRows_data()
    {
        QTest::addColumn<QList<Msg>>("messages");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two rows") << QList<Msg>{{"a:80", "Command queued: log in"},
                                                {"ERROR", "Site not found in the list."}}
                                  << QStringList{"a:80|Command queued: log in",
                                                 "ERROR|Site not found in the list."};
        QTest::newRow("beginning of the last replaces it")
            << QList<Msg>{{"x", "Sending mail"}, {"Main", "Sending"}} << QStringList{"Main|Sending"};
        QTest::newRow("longer than the last adds") << QList<Msg>{{"x", "Sending"}, {"Main", "Sending mail"}}
                                                   << QStringList{"x|Sending", "Main|Sending mail"};
        QTest::newRow("replace flag") << QList<Msg>{{"a", "one"}, {"b", "two", true}} << QStringList{"b|two"};
        QTest::newRow("empty source only shows the panel")
            << QList<Msg>{{"a", "one"}, {"", "two"}} << QStringList{"a|one"};
    }
    void printMsgRows()
    {
        QFETCH(QList<Msg>, messages);
        QFETCH(QStringList, expected);
        for (const Msg &m : messages)
            PrintMsg(m.src, m.msg, m.replace);
        QCOMPARE(shownRows(), expected);
        QCOMPARE(coreRows(), expected);
        // Each line shows the row's time in its first column.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(fx.main->lstLog->topLevelItem(i)->text(0), EventList::instance()->rows()[i].time);
    }

    void statusPanel()
    {
        QLabel *panel = fx.main->MsgBarPanel(QStringLiteral("log"));
        PrintMsg(QStringLiteral("unit1:80"), QStringLiteral("Command queued: log in"));
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\d\\d:\\d\\d:\\d\\d \\[unit1:80\\]: Command queued: log in$"))
                     .match(panel->text())
                     .hasMatch(),
                 qPrintable(panel->text()));
        PrintMsg(QString(), QStringLiteral("only here"));
        QVERIFY(panel->text().endsWith(QStringLiteral(" []: only here")));
        PrintMsg(QStringLiteral("x"), QString());
        QCOMPARE(panel->text(), QString());
        QCOMPARE(fx.main->MsgBarPanel(QStringLiteral("log"))->toolTip(),
                 QStringLiteral("Notifications (Double-click to view Log History)"));
    }

    void listKeepsTheLast101()
    {
        for (int i = 1; i <= 150; ++i)
            PrintMsg(QStringLiteral("src"), QStringLiteral("message %1.").arg(i));
        const QStringList r = shownRows();
        QCOMPARE(r.size(), 101);
        QCOMPARE(r.first(), QStringLiteral("src|message 50."));
        QCOMPARE(r.last(), QStringLiteral("src|message 150."));
        // Cleared, the list empties.
        EventList::instance()->clearRows();
        QCOMPARE(fx.main->lstLog->topLevelItemCount(), 0);
    }

    void aWindowMadeLaterShowsTheList()
    {
        PrintMsg(QStringLiteral("a"), QStringLiteral("one"));
        PrintMsg(QStringLiteral("b"), QStringLiteral("two"));
        delete fx.main;
        fx.main = new frmMain();
        QCOMPARE(shownRows(), (QStringList{"a|one", "b|two"}));
        QCOMPARE(fx.main->MsgBarPanel(QStringLiteral("log"))->text(), EventList::instance()->statusText());
    }

    // The window closed by the operator, and taken down as the program does it: the event list's
    // viewport receives the events of its destruction while the list around it is already
    // half-destroyed, and a row logged by a part of the window that goes after the list finds no
    // list to show it in. The window goes without touching either list (a sanitizer's build stops
    // on a touch).
    void closingTheWindow()
    {
        PrintMsg(QStringLiteral("a"), QStringLiteral("one"));
        fx.main->WorkspaceSave = [] { return true; };
        fx.main->setAttribute(Qt::WA_DeleteOnClose);
        fx.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.main));
        QCOMPARE(shownRows(), QStringList{"a|one"});
        EventCount viewportEvents(fx.main->lstLog->viewport());
        new LogsAsItGoes(fx.main->centralWidget());

        QVERIFY(fx.main->close());
        QCOMPARE(shownRows().last(),
                 Options().AppTitle() + QStringLiteral("|Terminating processes.  Please wait..."));
        const int beforeDestruction = viewportEvents.count;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(fx.main.isNull());
        QVERIFY(viewportEvents.count > beforeDestruction);
        QCOMPARE(coreRows().last(), QStringLiteral("part|gone"));
    }

    void queueInformation()
    {
        // The status bar shows the length of the queue that changed last; the settings window
        // follows its own site's queue itself.
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        INETThread *q = MeterAt(0)->QueObj();
        UpdateQueueInformation(5, q);
        QTRY_COMPARE_WITH_TIMEOUT(qsize(), QStringLiteral("Que: 5 "), QarnTest::scaled(5000));
        UpdateQueueInformation(1, q);
        QTRY_COMPARE_WITH_TIMEOUT(qsize(), QStringLiteral("Que: 1 "), QarnTest::scaled(5000));
    }

    void queueLengthOfARequestQueue()
    {
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw"));
        const QString key = QStringLiteral("unit1:80");
        INETThread *q = MeterAt(0)->QueObj();
        q->AddQue(QStringLiteral("lbldata.htm"), key, QStringLiteral("lbldata.htm"), QString(), 5000,
                  QStringLiteral("download labels"));
        QTRY_COMPARE_WITH_TIMEOUT(qsize(), QStringLiteral("Que: 1 "), QarnTest::scaled(5000));
        q->AddQue(QStringLiteral("GET"), key, QStringLiteral("get.spi"), QStringLiteral("a=1"), 5000,
                  QString());
        QTRY_COMPARE_WITH_TIMEOUT(qsize(), QStringLiteral("Que: 2 "), QarnTest::scaled(5000));
        q->ClearQue();
        QTRY_COMPARE_WITH_TIMEOUT(qsize(), QStringLiteral("Que: 0 "), QarnTest::scaled(5000));
    }

    // A burst of queue changes: the panel ends on the last length, its size stays that of its
    // largest text, and no change lays the status bar out again.
    void queuePanelBurst()
    {
        QLabel *panel = fx.main->MsgBarPanel(QStringLiteral("qsize"));
        fx.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.main));
        UpdateQueueInformation(0);
        QTRY_COMPARE_WITH_TIMEOUT(qsize(), QStringLiteral("Que: 0 "), QarnTest::scaled(5000));
        const QSize size = panel->size();
        QVERIFY(panel->fontMetrics().horizontalAdvance(QStringLiteral("Que: 32767 ")) <=
                panel->contentsRect().width());

        LayoutRequests requests(fx.main->MsgBar);
        for (int round = 0; round < 3; ++round) {
            // The clock panels change their text at a minute's turn: a round that crosses it
            // is run again.
            QTest::qWait(300); // a quiet interval
            const int minute = QTime::currentTime().minute();
            requests.count = 0;
            for (int n : {1, 12, 123, 1234, 32767, 5, 17})
                UpdateQueueInformation(static_cast<qint16>(n));
            // The first change shows at once, the rest wait for the interval's end.
            QCOMPARE(qsize(), QStringLiteral("Que: 1 "));
            QTRY_COMPARE_WITH_TIMEOUT(qsize(), QStringLiteral("Que: 17 "), QarnTest::scaled(5000));
            QCoreApplication::processEvents();
            QCOMPARE(panel->size(), size);
            if (QTime::currentTime().minute() == minute) {
                QCOMPARE(requests.count, 0);
                return;
            }
        }
        QFAIL("every round crossed a minute's turn");
    }
};

QARN_TEST_MAIN(tst_EventListWindow)
#include "tst_eventlistwindow.moc"
