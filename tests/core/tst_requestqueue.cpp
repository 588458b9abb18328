// The request queue of a site, driven with a scripted request object: records and matching, the
// sending of the head, answer checking with its time-out counting, page and command completions,
// and the per-site follow-ups of commands.
#include "CoreTestSupport.h"
#include "UnitCommands.h"
#include "WinTimer.h"
#include "modLifecycle.h"
#include "modRequests.h"

#include <QElapsedTimer>
#include <QSignalSpy>

namespace {
// Field separator of a queue record. The expected records below join method, site key, file, query
// and time-out with it, and an empty query leaves two separators side by side.
const QString S(QChar(8));

// Bundles what a test needs to drive one site: its "host:port" key, the queue taken from the
// site's QueObj(), and the request object taken from that queue's LocationThread().
struct Site
{
    QString key;
    INETThread *q = nullptr;
    ScriptedRequestObject *ro = nullptr;
    // Looks the site up by key on every call, so it follows the key through table rebuilds and
    // moves rather than holding a stale pointer.
    SiteState *meter() const { return MeterAt(Host2Index(key)); }
    // Host2Index gives -1 once no site carries the key, as the address-change tests check.
    qint16 idx() const { return Host2Index(key); }
};
} // namespace

class tst_RequestQueue : public QObject
{
    Q_OBJECT

private:
    SiteFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;

    // Creates a site through CreateLocation and wraps it. The key is host, colon and port, for
    // example "unit1" and "80" give "unit1:80". The default password "secret" is the one the
    // password-stripping test sends back in front of a query.
    Site addSite(const QString &host, const QString &port, const QString &pw = QStringLiteral("secret"))
    {
        CreateLocation(host, port, pw);
        Site s;
        s.key = host + QLatin1Char(':') + port;
        s.q = s.meter()->QueObj();
        // The downcast depends on initTestCase having installed the scripted factory, so every
        // location thread is a ScriptedRequestObject.
        s.ro = static_cast<ScriptedRequestObject *>(s.q->LocationThread());
        return s;
    }
    // Status text of the site's row in the site list, found by key.
    QString status(const Site &s) const { return LineStatus(FindSiteLine(s.key)); }
    // Queues a page, sends it and answers it.
    void answerPage(const Site &s, const QString &page, const QString &answer)
    {
        // The page name serves as both method and file, with no query and no comment. This matches
        // the page records built elsewhere in this test.
        s.q->AddQue(page, s.key, page, QString(), 5000, QString());
        // Calling the queue timer's slot directly sends the head at once, without waiting for the
        // timer.
        s.q->tmrQueProc_Timer();
        QVERIFY(s.ro->busy);
        // Completing with an empty answer is how the tests produce a time-out.
        s.ro->complete(answer);
    }
    // Sends one command and answers it with the given text and HTTP status; 0 stands for no
    // status.
    void answerCommand(const Site &s, const QString &query, const QString &answer, int httpStatus = 0)
    {
        s.q->AddQue(QStringLiteral("GET"), s.key, QStringLiteral("get.spi"), query, 5000, QString());
        // Commands ahead of it are answered first.
        while (true) {
            s.q->tmrQueProc_Timer();
            QVERIFY(s.ro->busy);
            // Matched by suffix because the request actually sent carries "pw_sp=<password>&" in
            // front of the query.
            if (s.ro->calls.last().request.endsWith(query))
                break;
            // Earlier commands, such as a log-in queued by an answer check, get "OK" so the loop
            // reaches the command under test.
            s.ro->complete(QStringLiteral("OK"));
        }
        s.ro->complete(answer, httpStatus);
    }

private slots:
    // The factory and message box recorder are installed once for all tests.
    void initTestCase()
    {
        factory.install();
        boxes.install();
    }
    // Each test starts from a fresh site table, and cleanup tears it down again.
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    // Two identical AddQue calls must leave a single record and a single "Command queued" event.
    void addQueBuildsOneRecordPerRequest()
    {
        const Site s = addSite(QStringLiteral("unit1"), QStringLiteral("80"));
        QVERIFY(s.q->Queue().isEmpty()); // connecting empties the queue
        QSignalSpy queueLength(SiteEvents::instance(), &SiteEvents::queueLengthChanged);
        s.q->AddQue(QStringLiteral("lbldata.htm"), s.key, QStringLiteral("lbldata.htm"), QString(), 5000,
                    QStringLiteral("download labels"));
        QVERIFY(s.q->tmrQueProc()->isRunning());
        // Stopping the queue timer here lets the check below see that the duplicate AddQue
        // restarts it.
        s.q->tmrQueProc()->setEnabled(false);
        s.q->AddQue(QStringLiteral("lbldata.htm"), s.key, QStringLiteral("lbldata.htm"), QString(), 5000,
                    QStringLiteral("download labels"));
        // The comment passed to AddQue is not part of the record, and the empty query sits between
        // the last two separators.
        QCOMPARE(s.q->Queue(), QStringList{QStringLiteral("lbldata.htm") + S + "unit1:80" + S +
                                           "lbldata.htm" + S + S + "5000"});
        // The duplicate logs nothing but restarts the queue timer, its record being the only one.
        QVERIFY(s.q->tmrQueProc()->isRunning());
        QCOMPARE(fx.eventMessages().count(QStringLiteral("unit1:80 | Command queued: download labels")), 1);
        // The queue's length is announced (the status bar shows it as "Que: 1 ").
        QVERIFY(!queueLength.isEmpty());
        // The signal carries the new length first and the queue that changed second.
        QCOMPARE(queueLength.last().at(0).value<qint16>(), qint16(1));
        QCOMPARE(queueLength.last().at(1).value<const INETThread *>(), s.q);
    }

    // InQue and ClearQue compare method, key and file exactly and the query only as a prefix.
    void matchingIsByPrefix()
    {
        const Site s = addSite(QStringLiteral("unit1"), QStringLiteral("80"));
        const QString get = QStringLiteral("GET"), spi = QStringLiteral("get.spi");
        QSignalSpy queueLength(SiteEvents::instance(), &SiteEvents::queueLengthChanged);
        // "param_sp=1" is a prefix of "param_sp=10", which is what the ClearQue below relies on.
        s.q->AddQue(get, s.key, spi, QStringLiteral("param_sp=1&cmd_sp=c"), 5000, QString());
        s.q->AddQue(get, s.key, spi, QStringLiteral("param_sp=10&cmd_sp=c"), 5000, QString());
        s.q->AddQue(get, s.key, spi, QStringLiteral("pwstat_sp=p"), 5000, QString());
        QVERIFY(s.q->InQue(get, s.key, spi, QStringLiteral("param_sp=1")));
        // An empty query is a prefix of every query, so it matches any record of that method, key
        // and file.
        QVERIFY(s.q->InQue(get, s.key, spi, QString()));
        QVERIFY(!s.q->InQue(get, s.key, spi, QStringLiteral("param_sp=2")));
        QVERIFY(!s.q->InQue(get, QStringLiteral("UNIT1:80"), spi, QString())); // exact, with case
        // "param_sp=1" is the beginning of both relay records.
        s.q->ClearQue(get, s.key, spi, QStringLiteral("param_sp=1"));
        // Only the "pwstat_sp=p" record remains after the prefix clear removed both relay records.
        QCOMPARE(s.q->Queue().size(), 1);
        // A completed command reports its query with the password in front; the password part is
        // stripped before matching and the stripped query handed back.
        QString stripped;
        // The optional last argument receives the query with its password part stripped.
        s.q->ClearQue(get, s.key, spi, QStringLiteral("pw_sp=secret&pwstat_sp=p"), &stripped);
        QCOMPARE(stripped, QStringLiteral("pwstat_sp=p"));
        QVERIFY(s.q->Queue().isEmpty());
        s.q->AddQue(get, s.key, spi, QStringLiteral("a=1"), 5000, QString());
        s.q->AddQue(QStringLiteral("vardata.htm"), s.key, QStringLiteral("vardata.htm"), QString(), 5000,
                    QString());
        // With no arguments ClearQue drops every record, pages and commands alike.
        s.q->ClearQue();
        QVERIFY(s.q->Queue().isEmpty());
        // The emptied queue is announced (the status bar shows "Que: 0 ").
        QVERIFY(!queueLength.isEmpty());
        QCOMPARE(queueLength.last().at(0).value<qint16>(), qint16(0));
        QCOMPARE(queueLength.last().at(1).value<const INETThread *>(), s.q);
    }

    // StripPassword removes only a leading "pw_sp=" field up to and including the "&" after it. A
    // query without that field comes back unchanged, and a query that is only the password field
    // becomes empty.
    void stripPassword_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("log-in") << "pw_sp=abc&pwstat_sp=p"
                                << "pwstat_sp=p";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("password only") << "pw_sp=abc"
                                       << "";
        QTest::newRow("no password") << "param_sp=1&cmd_sp=m"
                                     << "param_sp=1&cmd_sp=m";
        // Only the first password field is removed; a second "pw_sp=b" stays in the query.
        QTest::newRow("only the first") << "pw_sp=a&pw_sp=b&x=1"
                                        << "pw_sp=b&x=1";
        // An empty password value is still removed together with its "&".
        QTest::newRow("empty password") << "pw_sp=&newdata_sp=x&cmd2_sp=u"
                                        << "newdata_sp=x&cmd2_sp=u";
    }
    void stripPassword()
    {
        QFETCH(QString, request);
        QFETCH(QString, stripped);
        QCOMPARE(INETThread::StripPassword(request), stripped);
    }

    // Only the head of the queue goes out per tick, with the site's host, port, file, time-out and
    // password.
    void sendingTheHead()
    {
        // The password contains a space and is sent verbatim in front of the query.
        const Site s = addSite(QStringLiteral("unit1"), QStringLiteral("8080"), QStringLiteral("pa ss"));
        s.q->AddQue(QStringLiteral("GET"), s.key, QStringLiteral("get.spi"), QStringLiteral("pwstat_sp=p"),
                    5000, QString());
        s.q->AddQue(QStringLiteral("logindata.htm"), s.key, QStringLiteral("logindata.htm"), QString(), 5000,
                    QString());
        s.q->tmrQueProc_Timer();
        QCOMPARE(s.ro->calls.size(), 1);
        // The "command" flag tells a get.spi command apart from a page download.
        QVERIFY(s.ro->calls[0].command);
        QCOMPARE(s.ro->calls[0].host, QStringLiteral("unit1"));
        QCOMPARE(s.ro->calls[0].port, 8080);
        QCOMPARE(s.ro->calls[0].file, QStringLiteral("get.spi"));
        QCOMPARE(s.ro->calls[0].request, QStringLiteral("pw_sp=pa ss&pwstat_sp=p"));
        QCOMPARE(s.ro->calls[0].timeOut, 5000);
        // While a request runs the queue timer is stopped and the time-out timer runs instead.
        QVERIFY(!s.q->tmrQueProc()->isRunning());
        QVERIFY(s.q->tmrTimeOut()->isRunning());
        // While busy the head is offered again by the watchdog and refused; it stays queued.
        s.q->tmrTimeOut_Timer();
        QVERIFY(s.q->tmrQueProc()->isRunning());
        s.q->tmrQueProc_Timer();
        // Two offers but one call: the busy request object refused the second offer.
        QCOMPARE(s.ro->offers, 2);
        QCOMPARE(s.ro->calls.size(), 1);
        s.ro->complete(QStringLiteral("OK"));
        // The command is removed; the login page waits, and the values are refreshed behind it.
        QCOMPARE(s.q->Queue().size(), 2);
        // The completed command queued a values page behind the waiting login page.
        QVERIFY(s.q->Queue().at(1).startsWith(QStringLiteral("vardata.htm") + S));
        s.q->tmrQueProc_Timer();
        QCOMPARE(s.ro->calls.size(), 2);
        QVERIFY(!s.ro->calls[1].command);
        QCOMPARE(s.ro->calls[1].file, QStringLiteral("logindata.htm"));
        // In the login page answer the second line is the access level, so 2 gives level 2, shown
        // as "Controller".
        s.ro->complete(QStringLiteral("x\r\n2\r\n1\r\n4\r\n"));
        // The login page record is gone and only the values page is left.
        QCOMPARE(s.q->Queue().size(), 1);
        QCOMPARE(s.meter()->accLevel(), qint16(2));
        QCOMPARE(status(s), QStringLiteral("Logged in as Controller"));
        QCOMPARE(LineIcon(FindSiteLine(s.key)), QStringLiteral("green"));
        // The name cell asks the operator to wait for the unit's name.
        QVERIFY(FindSiteLine(s.key)->namePending);
    }

    // Nothing is offered while the application is closing, and nothing is offered for a record
    // whose key matches no site.
    void nothingIsSentWhileClosingOrForAGoneSite()
    {
        const Site s = addSite(QStringLiteral("unit1"), QStringLiteral("80"));
        s.q->AddQue(QStringLiteral("vardata.htm"), s.key, QStringLiteral("vardata.htm"), QString(), 5000,
                    QString());
        Options().setAppClosing(true);
        s.q->tmrQueProc_Timer();
        QCOMPARE(s.ro->offers, 0);
        // The time-out timer keeps running while closing, so the queue is looked at again later.
        QVERIFY(s.q->tmrTimeOut()->isRunning());
        Options().setAppClosing(false);
        // "gone:1" is a key that no site uses.
        s.q->AddQue(QStringLiteral("GET"), QStringLiteral("gone:1"), QStringLiteral("get.spi"),
                    QStringLiteral("a=1"), 5000, QString());
        // Removing the values page makes the record of the unknown site the head of the queue.
        s.q->ClearQue(QStringLiteral("vardata.htm"), s.key, QStringLiteral("vardata.htm"));
        s.q->tmrQueProc_Timer();
        QCOMPARE(s.ro->offers, 0);
        // The record of the unknown site is not offered and not removed.
        QCOMPARE(s.q->Queue().size(), 1);
        // Completions while closing change nothing.
        s.q->ClearQue();
        // Leaves one empty answer counted, so the snapshot below starts from a known non-zero
        // value.
        answerPage(s, QStringLiteral("vardata.htm"), QString());
        Options().setAppClosing(true);
        const int empties = s.q->EmptyCount();
        s.q->AddQue(QStringLiteral("lbldata.htm"), s.key, QStringLiteral("lbldata.htm"), QString(), 5000,
                    QString());
        // A completion arriving while closing must leave both the empty count and the queue as
        // they were.
        s.q->LocationThread_DownloadComplete(QStringLiteral("unit1"), 80, QStringLiteral("vardata.htm"),
                                             QString());
        QCOMPARE(s.q->EmptyCount(), empties);
        QCOMPARE(s.q->Queue().size(), 1);
    }

    // The status after each of six empty page answers in a row. The first two show nothing, the
    // third and fourth count time-outs, and the fifth gives up. The sixth starts counting again at
    // x1 because the fifth reset it.
    void emptyAnswerSequence_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QList<bool>>("checked");
        QTest::newRow("disconnects") << false << QStringList{"",
                                                             "",
                                                             "Timed Out x1",
                                                             "Timed Out x2",
                                                             "No Response, disconnected.",
                                                             "Timed Out x1"}
                                     << QList<bool>{true, true, true, true, false, false};
        QTest::newRow("ForceConnect stays online") << true << QStringList{"",
                                                                          "",
                                                                          "Timed Out x1",
                                                                          "Timed Out x2",
                                                                          "No Response, staying online.",
                                                                          "Timed Out x1"}
                                                   << QList<bool>{true, true, true, true, true, true};
    }
    // Each round queues a page and a command, sends the page and answers it empty.
    void emptyAnswerSequence()
    {
        QFETCH(bool, force);
        QFETCH(QStringList, statuses);
        QFETCH(QList<bool>, checked);
        Options().setForceConnect(force);
        const Site s = addSite(QStringLiteral("unit1"), QStringLiteral("80"));
        for (int i = 0; i < statuses.size(); ++i) {
            // A command waiting behind the page is dropped with it: an empty page answer empties
            // the whole queue.
            s.q->AddQue(QStringLiteral("vardata.htm"), s.key, QStringLiteral("vardata.htm"), QString(), 5000,
                        QString());
            s.q->AddQue(QStringLiteral("GET"), s.key, QStringLiteral("get.spi"),
                        QStringLiteral("param_sp=0&cmd_sp=m"), 5000, QString());
            s.q->tmrQueProc_Timer();
            s.ro->complete(QString());
            QCOMPARE(status(s), statuses[i]);
            QCOMPARE(LineChecked(FindSiteLine(s.key)), checked[i]);
            // The site's connected state follows the row's check box in every round.
            QCOMPARE(s.meter()->Connected(), checked[i]);
            QVERIFY(s.q->Queue().isEmpty());
        }
        // After the last round the icon is red if the site stayed online and black if it was
        // disconnected.
        QCOMPARE(LineIcon(FindSiteLine(s.key)), force ? QStringLiteral("red") : QStringLiteral("black"));
        // Every empty answer adds to EmptyCount, including those after the disconnect, so six
        // rounds give 6.
        QCOMPARE(s.q->EmptyCount(), qint16(statuses.size()));
    }

    // A non-empty answer after time-outs resets both counters and queues a log-in command and the
    // login page.
    void answerAfterTimeOutsLogsInAgain()
    {
        const Site s = addSite(QStringLiteral("unit1"), QStringLiteral("80"));
        for (int i = 0; i < 3; ++i)
            answerPage(s, QStringLiteral("lbldata.htm"), QString());
        QCOMPARE(status(s), QStringLiteral("Timed Out x1"));
        answerPage(s, QStringLiteral("alarmdata.htm"), QStringLiteral("short"));
        QCOMPARE(s.q->EmptyCount(), qint16(0));
        QCOMPARE(s.meter()->timeoutCnt(), quint8(0));
        // The log-in command comes first and the login page second, and both use the 5000 ms
        // time-out.
        QCOMPARE(s.q->Queue(),
                 (QStringList{
                     QStringLiteral("GET") + S + s.key + S + "get.spi" + S + "pwstat_sp=p" + S + "5000",
                     QStringLiteral("logindata.htm") + S + s.key + S + "logindata.htm" + S + S + "5000"}));
        // After "No Response" an answer resets the counts but queues no log-in.
        s.q->ClearQue();
        Options().setForceConnect(true);
        // Five empty answers reach "No Response"; with ForceConnect the site stays online.
        for (int i = 0; i < 5; ++i)
            answerPage(s, QStringLiteral("lbldata.htm"), QString());
        QCOMPARE(status(s), QStringLiteral("No Response, staying online."));
        answerPage(s, QStringLiteral("alarmdata.htm"), QStringLiteral("short"));
        QVERIFY(s.q->Queue().isEmpty());
        QCOMPARE(s.q->EmptyCount(), qint16(0));
    }

    // A command answered "OK" is removed from the queue. A values refresh is queued only if the
    // site is connected.
    void commandCompletion()
    {
        const Site s = addSite(QStringLiteral("unit1"), QStringLiteral("80"));
        answerCommand(s, QStringLiteral("param_sp=2&cmd_sp=c"), QStringLiteral("OK"));
        // Removed, and the values are refreshed for a connected site.
        QCOMPARE(s.q->Queue(),
                 QStringList{QStringLiteral("vardata.htm") + S + s.key + S + "vardata.htm" + S + S + "5000"});
        // The queue timer is started for the refresh.
        QVERIFY(s.q->tmrQueProc()->isRunning());
        // A disconnected site gets no refresh.
        s.q->ClearQue();
        // Disconnecting the row is what stops the refresh after the next command.
        DisconnectLocation(FindSiteLine(s.key));
        answerCommand(s, QStringLiteral("param_sp=3&cmd_sp=c"), QStringLiteral("OK"));
        QVERIFY(s.q->Queue().isEmpty());
        // An empty command answer counts like any other and leaves the rest of the queue alone.
        s.q->AddQue(QStringLiteral("GET"), s.key, QStringLiteral("get.spi"), QStringLiteral("a=1"), 5000,
                    QString());
        s.q->AddQue(QStringLiteral("GET"), s.key, QStringLiteral("get.spi"), QStringLiteral("b=1"), 5000,
                    QString());
        s.q->tmrQueProc_Timer();
        // The empty answer to "a=1" removes that command only; "b=1" stays and the empty count
        // becomes 1.
        s.ro->complete(QString());
        QCOMPARE(s.q->Queue().size(), 1);
        QCOMPARE(s.q->EmptyCount(), qint16(1));
    }

    // Both records belong to "old:80", a key that no site uses.
    void pageOfAGoneSiteIsRemoved()
    {
        const Site s = addSite(QStringLiteral("unit1"), QStringLiteral("80"));
        s.q->AddQue(QStringLiteral("vardata.htm"), QStringLiteral("old:80"), QStringLiteral("vardata.htm"),
                    QString(), 5000, QString());
        s.q->AddQue(QStringLiteral("GET"), QStringLiteral("old:80"), QStringLiteral("get.spi"),
                    QStringLiteral("a=1"), 5000, QString());
        // The completion of the page for the unknown site removes only that page. The command
        // stays and the empty count is untouched even though the answer "x" is not empty.
        s.q->LocationThread_DownloadComplete(QStringLiteral("old"), 80, QStringLiteral("vardata.htm"),
                                             QStringLiteral("x"));
        QCOMPARE(s.q->Queue().size(), 1);
        QVERIFY(s.q->Queue().first().startsWith(QStringLiteral("GET")));
        QCOMPARE(s.q->EmptyCount(), qint16(0));
    }

    // Once the site's row has been removed from the list, a page completion for the site empties
    // the whole queue.
    void pageOfASiteWithoutRowEmptiesTheQueue()
    {
        const Site s = addSite(QStringLiteral("unit1"), QStringLiteral("80"));
        s.q->AddQue(QStringLiteral("GET"), s.key, QStringLiteral("get.spi"), QStringLiteral("a=1"), 5000,
                    QString());
        RemoveSiteLine(FindSiteLine(s.key));
        s.q->LocationThread_DownloadComplete(QStringLiteral("unit1"), 80, QStringLiteral("vardata.htm"),
                                             QStringLiteral("x"));
        QVERIFY(s.q->Queue().isEmpty());
    }

    // Two sites of one key (a workspace file may hold them) each keep to their own: the password
    // sent through a site's queue, the log-in it reads, the line that shows it, and the time-outs
    // that disconnect it are the site's own.
    void sitesOfOneKeyKeepToThemselves()
    {
        const Site first = addSite(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("first"));
        // The second one as the workspace loader adds a site.
        SiteState *twin = ProgramSiteTable().appendSite();
        twin->setHostPortIDx(QStringLiteral("UNIT1:80"));
        twin->setAccPW(QStringLiteral("second"));
        ConnectLocation(AddSiteLine(twin, QStringLiteral("UNIT1:80")));
        QVERIFY(twin->Connected());
        // Assembled by hand so that q and ro come from the twin's own queue and not from a lookup
        // by key.
        const Site second{QStringLiteral("UNIT1:80"), twin->QueObj(),
                          static_cast<ScriptedRequestObject *>(twin->QueObj()->LocationThread())};

        second.q->AddQue(QStringLiteral("GET"), second.key, QStringLiteral("get.spi"), LoginQuery(), 5000,
                         QString());
        second.q->tmrQueProc_Timer();
        // The twin's own password, "second", goes out with its log-in.
        QCOMPARE(second.ro->calls.last().request, QStringLiteral("pw_sp=second&pwstat_sp=p"));
        second.ro->complete(QStringLiteral("OK"));
        second.q->ClearQue(); // the values the completion asked for
        answerPage(second, QStringLiteral("logindata.htm"), QStringLiteral("x\r\n3\r\n2\r\n0\r\n"));
        QCOMPARE(twin->accLevel(), qint16(3));
        // The first site's level stays at 0 although the two keys differ only in case.
        QCOMPARE(first.meter()->accLevel(), qint16(0));
        QCOMPARE(LineStatus(&twin->Line), QStringLiteral("Logged in as Admin"));
        QCOMPARE(LineIcon(&twin->Line), QStringLiteral("green"));
        QCOMPARE(status(first), QString());
        // The first site is connected but not logged in, so its icon is red with an empty status.
        QCOMPARE(LineIcon(FindSiteLine(first.key)), QStringLiteral("red"));

        // Five empty answers disconnect the twin alone; the first site stays checked and
        // connected.
        for (int i = 0; i < 5; ++i)
            answerPage(second, QStringLiteral("lbldata.htm"), QString());
        QVERIFY(!twin->Connected());
        QCOMPARE(LineStatus(&twin->Line), QStringLiteral("No Response, disconnected."));
        QVERIFY(first.meter()->Connected());
        QVERIFY(LineChecked(FindSiteLine(first.key)));
        QCOMPARE(status(first), QString());
    }

    // Runs once without and once with ForceConnect.
    void invalidLoginDisconnects_data()
    {
        QTest::addColumn<bool>("force");
        QTest::newRow("disconnects") << false;
        QTest::newRow("ForceConnect") << true;
    }
    // A login page whose second line is 0 is an invalid password. The status text is the same in
    // both rows. With ForceConnect the row stays checked and green; without it the row is
    // unchecked and black.
    void invalidLoginDisconnects()
    {
        QFETCH(bool, force);
        Options().setForceConnect(force);
        const Site s = addSite(QStringLiteral("unit1"), QStringLiteral("80"));
        answerPage(s, QStringLiteral("logindata.htm"), QStringLiteral("x\r\n0\r\n1\r\n4\r\n"));
        QCOMPARE(status(s), QStringLiteral("Invalid PW. Disconnected."));
        QCOMPARE(LineChecked(FindSiteLine(s.key)), force);
        QCOMPARE(LineIcon(FindSiteLine(s.key)), force ? QStringLiteral("green") : QStringLiteral("black"));
    }

    void invalidValuesPage_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<QString>("text");
        QTest::newRow("disconnects") << false << "Invalid data received, disconnected.";
        QTest::newRow("ForceConnect") << true << "Invalid data received, staying online.";
    }
    // After a login that gives level 3, a values page with one line more than expected is refused.
    void invalidValuesPage()
    {
        QFETCH(bool, force);
        Options().setForceConnect(force);
        const Site s = addSite(QStringLiteral("unit1"), QStringLiteral("80"));
        // The login answer's last two lines give the firmware version the values page is checked
        // against.
        answerPage(s, QStringLiteral("logindata.htm"), QStringLiteral("x\r\n3\r\n2\r\n0\r\n"));
        QStringList lines{QStringLiteral("vardata")};
        for (int i = 1; i <= 53; ++i) // one line too many, firmware 2.0
            lines << QStringLiteral("1");
        answerPage(s, QStringLiteral("vardata.htm"), pageText(lines));
        QFETCH(QString, text);
        QCOMPARE(status(s), text);
        QCOMPARE(LineChecked(FindSiteLine(s.key)), force);
        // A disconnected site shows the disconnected icon.
        QCOMPARE(LineIcon(FindSiteLine(s.key)), force ? QStringLiteral("green") : QStringLiteral("black"));
        // The record keeps its old relay state, 0, because the page was not applied.
        QCOMPARE(LocationAt(s.idx())->Relay[0].IsOn, quint8(0));
    }

    // A page of a megabyte (a valid head followed by a flood of lines) from a firmware 1.4 unit,
    // whose tolerance cuts a page to its count, is refused: the record stays as it was and the
    // site's status says so.
    void oversizedPageIsRefused_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QString>("text");
        QTest::newRow("values page") << "vardata.htm" << false << "Invalid data received, disconnected.";
        QTest::newRow("values page, ForceConnect") << "vardata.htm" << true << "Invalid data received, staying online.";
        QTest::newRow("login page") << "logindata.htm" << false << "Invalid data received, disconnected.";
    }
    // The values page needs a login first, so the site knows its firmware 1.4. The login case
    // floods the login answer itself.
    void oversizedPageIsRefused()
    {
        QFETCH(QString, page);
        QFETCH(bool, force);
        Options().setForceConnect(force);
        const Site s = addSite(QStringLiteral("unit1"), QStringLiteral("80"));
        const QString login = QStringLiteral("x\r\n3\r\n1\r\n4\r\n");
        QString flood;
        if (page == QLatin1String("vardata.htm")) {
            // Level 3 with firmware 1.4, as the FirmwareMinor check below confirms.
            answerPage(s, QStringLiteral("logindata.htm"), login);
            QCOMPARE(status(s), QStringLiteral("Logged in as Admin"));
            QStringList lines{QStringLiteral("vardata")};
            // The head plus 52 lines; padding is added after that.
            for (int i = 1; i <= 52; ++i)
                lines << QStringLiteral("1");
            flood = pageText(lines);
        } else {
            flood = login;
        }
        // The minor version is 4 after the login, and still 0 when no login page has been read.
        QCOMPARE(LocationAt(s.idx())->FirmwareMinor, quint8(page == QLatin1String("vardata.htm") ? 4 : 0));
        flood.reserve(1024 * 1024 + 64);
        // Pads with "1\r\n" lines until the text reaches 1 MiB, i.e. 1048576 characters.
        while (flood.size() < 1024 * 1024)
            flood += QStringLiteral("1\r\n");

        answerPage(s, page, flood);
        QFETCH(QString, text);
        QCOMPARE(status(s), text);
        QCOMPARE(LineChecked(FindSiteLine(s.key)), force);
        const LocationRecord *rec = LocationAt(s.idx());
        QCOMPARE(rec->Relay[0].IsOn, quint8(0));
        QCOMPARE(rec->Channels[0].RawValue, quint8(0));
        // The refused page changes nothing: level 3 from the earlier login stays, and a refused
        // login page leaves level 0.
        QCOMPARE(s.meter()->accLevel(), qint16(page == QLatin1String("vardata.htm") ? 3 : 0));
        // The refused page's record is removed from the queue.
        QVERIFY(s.q->Queue().filter(page).isEmpty());
    }

    void tableRebuiltWhileAPageErrorIsReported()
    {
        // The error log is full, so the overflow on the page shows a message box; while it is open
        // the site table is rebuilt (as a workspace load does). The page's other fields are stored,
        // the error is written, and nothing touches the discarded site afterwards.
        QStringList opened;
        // Records every path the application asks the shell to open, instead of opening it.
        SystemServices::setShellOpenHandler([&](const QString &path) {
            opened << path;
            return true;
        });
        // Fills the error log with 131072 bytes, so the next error report treats it as full.
        QFile log(ErrorLogFile());
        QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        log.write(QByteArray(131072, 'x'));
        log.close();
        const Site s = addSite(QStringLiteral("unit1"), QStringLiteral("80"));
        // A setdata page with 33 numbered lines after its head.
        QStringList lines = {QStringLiteral("setdata")};
        for (int i = 1; i <= 33; ++i)
            lines << QString::number(i);
        // Putting "300" on the first value line is what produces the overflow error reported
        // below.
        lines[1] = QStringLiteral("300");
        bool rebuilt = false;
        bool storedBefore = false;
        // Runs while the error's message box would be showing. It first records whether another
        // field of the page was already stored. Then it rebuilds the site table and runs pending
        // deferred deletes, so the old queue object is really destroyed before the completion goes
        // on.
        MsgBox::setHandler([&](MsgBox::Icon, const QString &, const QString &, MsgBox::StandardButtons) {
            storedBefore = LocationAt(0)->LowerAlarm[1].Tolerance == 2;
            ProgramSiteTable().resetSites();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            rebuilt = true;
            return MsgBox::Ok;
        });
        s.q->AddQue(QStringLiteral("setdata.htm"), s.key, QStringLiteral("setdata.htm"), QString(), 5000,
                    QString());
        s.q->tmrQueProc_Timer();
        // A guarded pointer that becomes null once the queue object is deleted by the rebuild.
        QPointer<INETThread> q = s.q;
        s.ro->complete(pageText(lines));
        // Installing the recorder again replaces the handler set above, so later tests do not
        // rebuild the table.
        boxes.install();
        // Clears the shell handler for the following tests.
        SystemServices::setShellOpenHandler({});
        QVERIFY(rebuilt);
        QVERIFY(storedBefore);
        // The full log was moved to ErrorLog.old.txt and that file was offered to the shell once.
        QCOMPARE(opened, QStringList{ProgramFolder() + QStringLiteral("/ErrorLog.old.txt")});
        // The old queue was deleted during the completion, and the table holds only its
        // placeholder.
        QVERIFY(!q);
        QVERIFY(ProgramSiteTable().isPlaceholderOnly());
        QVERIFY(errorLogText().contains(QStringLiteral("Error 6 (Overflow)")));
        // Removes both log files so the next test starts with an empty error log.
        QFile::remove(ErrorLogFile());
        QFile::remove(ProgramFolder() + QStringLiteral("/ErrorLog.old.txt"));
    }

    // --- Follow-ups of commands, kept per site and per command ---------------------------------

    void pendingPasswordBelongsToItsCommand()
    {
        const Site a = addSite(QStringLiteral("unitA"), QStringLiteral("80"), QStringLiteral("old"));
        const Site b = addSite(QStringLiteral("unitB"), QStringLiteral("80"), QStringLiteral("bpw"));
        const QString pwCommand = QStringLiteral("newdata_sp=newpw&cmd2_sp=u");
        // Registers "newpw" to be adopted when this exact query completes on site a.
        a.q->SetPasswordPending(pwCommand, QStringLiteral("newpw"));
        // Another site's command completing leaves it alone.
        answerCommand(b, QStringLiteral("param_sp=1&cmd_sp=m"), QStringLiteral("OK"));
        QCOMPARE(b.meter()->accPW(), QStringLiteral("bpw"));
        // Still pending for site a after site b's command completed.
        QCOMPARE(a.q->PendingSitePassword(), QStringLiteral("newpw"));
        // An earlier command of the same site goes out with the old password and leaves it alone.
        a.q->AddQue(QStringLiteral("GET"), a.key, QStringLiteral("get.spi"),
                    QStringLiteral("newdata_sp=Lbl&cmd2_sp=l&param_sp=0"), 5000, QString());
        a.q->AddQue(QStringLiteral("GET"), a.key, QStringLiteral("get.spi"), pwCommand, 5000, QString());
        a.q->tmrQueProc_Timer();
        // The label command ahead of it carries the old password.
        QCOMPARE(a.ro->calls.last().request, QStringLiteral("pw_sp=old&newdata_sp=Lbl&cmd2_sp=l&param_sp=0"));
        a.ro->complete(QStringLiteral("OK"));
        QCOMPARE(a.meter()->accPW(), QStringLiteral("old"));
        // The password command itself, answered: adopted.
        a.q->tmrQueProc_Timer();
        // The password command itself is still sent with the old password.
        QCOMPARE(a.ro->calls.last().request, QStringLiteral("pw_sp=old&") + pwCommand);
        a.ro->complete(QStringLiteral("OK"));
        QCOMPARE(a.meter()->accPW(), QStringLiteral("newpw"));
        // Adoption also clears the pending password.
        QVERIFY(a.q->PendingSitePassword().isEmpty());
        QCOMPARE(b.meter()->accPW(), QStringLiteral("bpw"));
    }

    // Three ways a password command can fail: no answer, an error page with 404, and a 500 answer.
    void failedPasswordCommandKeepsTheOldPassword_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("httpStatus");
        QTest::newRow("no answer") << "" << 0;
        QTest::newRow("error page") << "<html>Not Found</html>" << 404;
        QTest::newRow("server error") << "error" << 500;
    }
    // In each failing case the old password is kept, the pending one is cleared, and the event
    // list reports the failure.
    void failedPasswordCommandKeepsTheOldPassword()
    {
        const Site a = addSite(QStringLiteral("unitA"), QStringLiteral("80"), QStringLiteral("old"));
        const QString pwCommand = QStringLiteral("newdata_sp=newpw&cmd2_sp=u");
        a.q->SetPasswordPending(pwCommand, QStringLiteral("newpw"));
        QFETCH(QString, answer);
        QFETCH(int, httpStatus);
        answerCommand(a, pwCommand, answer, httpStatus);
        QCOMPARE(a.meter()->accPW(), QStringLiteral("old"));
        QVERIFY(a.q->PendingSitePassword().isEmpty());
        QVERIFY(fx.eventMessages().contains(
            QStringLiteral("unitA:80 | Password change failed.  The stored password was kept.")));
    }

    // A pending address change moves only its own site, and only when that exact command
    // completes.
    void pendingAddressChangeMovesOnlyItsSite()
    {
        const Site a = addSite(QStringLiteral("10.0.0.5"), QStringLiteral("8080"));
        const Site b = addSite(QStringLiteral("unitB"), QStringLiteral("80"));
        // The new address the site moves to comes from its record's StaticIP; site b has none.
        LocationAt(a.idx())->StaticIP = {192, 168, 1, 20};
        LocationAt(b.idx())->StaticIP = {0, 0, 0, 0};
        const QString ipCommand = QStringLiteral("newdata_sp=1921680010200&cmd2_sp=s");
        a.q->SetAddressChangePending(ipCommand);
        answerCommand(b, QStringLiteral("param_sp=1&cmd_sp=m"), QStringLiteral("OK"));
        // Other commands, on either site, leave the change pending and both keys in place.
        answerCommand(a, QStringLiteral("param_sp=1&cmd_sp=m"), QStringLiteral("OK"));
        QCOMPARE(Host2Index(QStringLiteral("unitB:80")), qint16(1));
        QCOMPARE(Host2Index(QStringLiteral("10.0.0.5:8080")), qint16(0));
        QVERIFY(a.q->IPChangePending());

        // A unit that moves may not answer: the move does not depend on the answer.
        a.q->ClearQue();
        // Times the move, which is expected to take at least about a second.
        QElapsedTimer t;
        t.start();
        // The command is answered empty and the move happens anyway.
        answerCommand(a, ipCommand, QString());
        QVERIFY(t.elapsed() >= 990);
        QVERIFY(!a.q->IPChangePending());
        // The site keeps index 0 and its port 8080, and the old key is no longer found.
        QCOMPARE(Host2Index(QStringLiteral("192.168.1.20:8080")), qint16(0));
        QCOMPARE(Host2Index(QStringLiteral("10.0.0.5:8080")), qint16(-1));
        SiteLine *row = FindSiteLine(QStringLiteral("192.168.1.20:8080"));
        QVERIFY(row);
        // The moved site's row stays in the first place of the list.
        QCOMPARE(fx.row(0), row);
        QVERIFY(LineChecked(row));
        // The moved site is checked and connected again, with a red icon because it is not logged
        // in yet.
        QCOMPARE(LineIcon(row), QStringLiteral("red"));
        QVERIFY(MeterAt(0)->Connected());
        // Site b keeps its own key at index 1.
        QCOMPARE(MeterAt(1)->HostPortIDx(), QStringLiteral("unitB:80"));
    }

    // A move onto the key of another site is refused as a duplicate: the site keeps its key and is
    // connected again, the other site is left alone, and the event list says why.
    void addressChangeOntoAnotherSitesKeyIsRefused()
    {
        const Site a = addSite(QStringLiteral("10.0.0.5"), QStringLiteral("8080"));
        const Site b = addSite(QStringLiteral("192.168.1.20"), QStringLiteral("8080"));
        LocationAt(a.idx())->StaticIP = {192, 168, 1, 20};
        const QString ipCommand = QStringLiteral("newdata_sp=1921680010200&cmd2_sp=s");
        a.q->SetAddressChangePending(ipCommand);
        // Answered "OK", yet the move is refused because site b already has the target key; the
        // pending flag is still cleared.
        answerCommand(a, ipCommand, QStringLiteral("OK"));
        QVERIFY(!a.q->IPChangePending());
        QCOMPARE(MeterAt(0)->HostPortIDx(), QStringLiteral("10.0.0.5:8080"));
        QCOMPARE(MeterAt(1)->HostPortIDx(), QStringLiteral("192.168.1.20:8080"));
        QCOMPARE(Host2Index(QStringLiteral("10.0.0.5:8080")), qint16(0));
        QCOMPARE(Host2Index(QStringLiteral("192.168.1.20:8080")), qint16(1));
        QCOMPARE(LineText(fx.row(0)), QStringLiteral("10.0.0.5:8080"));
        QCOMPARE(LineText(fx.row(1)), QStringLiteral("192.168.1.20:8080"));
        QVERIFY(LineChecked(fx.row(0)));
        QCOMPARE(LineIcon(fx.row(0)), QStringLiteral("red"));
        QVERIFY(MeterAt(0)->Connected());
        QVERIFY(fx.eventMessages().contains(
            QStringLiteral("10.0.0.5:8080 | 192.168.1.20 already exists in the list.  Host not added.")));
        // Each site's answers still land in its own record.
        answerPage(b, QStringLiteral("logindata.htm"), pageText({"x", "2", "2", "0"}));
        QCOMPARE(MeterAt(1)->accLevel(), qint16(2));
        QCOMPARE(MeterAt(0)->accLevel(), qint16(0));
    }

    // The user's commands that an answer check drops with the queue are named in the event list,
    // and the site's Submit-all runs end (their buttons would otherwise stay on "Processing #").
    void droppedCommandsAreNamed_data()
    {
        // True drops the queue through an empty answer to a page; false drops it through the empty
        // answer that is a command's third time-out.
        QTest::addColumn<bool>("pageAnswer"); // else: the third time-out of a command disconnects
        QTest::newRow("empty page answer") << true;
        QTest::newRow("command's third time-out") << false;
    }
    void droppedCommandsAreNamed()
    {
        QFETCH(bool, pageAnswer);
        const Site s = addSite(QStringLiteral("unit1"), QStringLiteral("80"));
        const QString get = QStringLiteral("GET"), spi = QStringLiteral("get.spi");
        // The counter goes 1, 2, x1, x2 over these four empty answers, matching the sequence test.
        if (!pageAnswer) {
            // Four empty answers in a row already: the next one is the third time-out.
            for (int i = 0; i < 4; ++i) {
                s.q->AddQue(get, s.key, spi, QStringLiteral("param_sp=%1&cmd_sp=m").arg(i), 5000, QString());
                s.q->tmrQueProc_Timer();
                s.ro->complete(QString());
            }
            QCOMPARE(status(s), QStringLiteral("Timed Out x2"));
        }
        // Marks a labels Submit-all run as pending on this site.
        s.q->SetSubmitAllPending(INETThread::LabelsRun, true);
        QSignalSpy ended(s.q, &INETThread::submitAllRunEnded);
        if (pageAnswer)
            s.q->AddQue(QStringLiteral("vardata.htm"), s.key, QStringLiteral("vardata.htm"), QString(), 5000,
                        QString());
        else
            s.q->AddQue(get, s.key, spi, QStringLiteral("param_sp=9&cmd_sp=m"), 5000, QStringLiteral("Relay 1 on"));
        s.q->AddQue(get, s.key, spi, QStringLiteral("param_sp=1&cmd_sp=l"), 5000, QStringLiteral("Relay 2 on"));
        s.q->AddQue(get, s.key, spi, QStringLiteral("newdata_sp=Tank&cmd2_sp=l&param_sp=0"), 5000,
                    QStringLiteral("Submit label 1"));
        // No comment is given, so its drop is reported by what it does rather than by this query.
        s.q->AddQue(get, s.key, spi, QStringLiteral("newdata_sp=x"), 5000, QString());
        // The log-in record is dropped without a message.
        s.q->AddQue(get, s.key, spi, LoginQuery(), 5000, QStringLiteral("log in"));
        s.q->tmrQueProc_Timer();
        // The empty answer to the head drops all records behind it.
        s.ro->complete(QString());
        QVERIFY(s.q->Queue().isEmpty());
        const QStringList events = fx.eventMessages();
        QVERIFY2(events.contains(QStringLiteral("unit1:80 | Command dropped: Relay 2 on")), qPrintable(events.join('\n')));
        QVERIFY(events.contains(QStringLiteral("unit1:80 | Command dropped: Submit label 1")));
        // A command queued without a comment is named by what it does, never by its query.
        QVERIFY(events.contains(QStringLiteral("unit1:80 | Command dropped: unit command")));
        // The log-in comes again with the next poll; the command that was answered is not dropped.
        QCOMPARE(events.filter(QStringLiteral("Command dropped: ")).size(), 3);
        // The pending run is cleared and its end is signalled exactly once with LabelsRun.
        QVERIFY(!s.q->SubmitAllPending(INETThread::LabelsRun));
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().at(0).value<INETThread::SubmitAllRun>(), INETThread::LabelsRun);
    }

    // A Submit-all run ends when its own site's queue runs out, never because of another site's
    // completion.
    void submitAllRunsEndPerSite()
    {
        const Site a = addSite(QStringLiteral("unitA"), QStringLiteral("80"));
        const Site b = addSite(QStringLiteral("unitB"), QStringLiteral("80"));
        a.q->SetSubmitAllPending(INETThread::LabelsRun, true);
        // Disconnecting stops the values refresh after each command, so each queue holds only the
        // commands queued here.
        DisconnectLocation(FindSiteLine(b.key)); // no values refresh to keep the queue at one record
        DisconnectLocation(FindSiteLine(a.key));
        // Site b's label command completing leaves site a's run pending.
        answerCommand(b, QStringLiteral("newdata_sp=x&cmd2_sp=l&param_sp=0"), QStringLiteral("OK"));
        QVERIFY(a.q->SubmitAllPending(INETThread::LabelsRun));
        for (const char *q : {"newdata_sp=1&cmd2_sp=l&param_sp=1", "newdata_sp=2&cmd2_sp=l&param_sp=2"})
            a.q->AddQue(QStringLiteral("GET"), a.key, QStringLiteral("get.spi"), QString::fromLatin1(q), 5000,
                        QString());
        a.q->tmrQueProc_Timer();
        a.ro->complete(QStringLiteral("OK"));
        // Two records were queued when the first completed: the run goes on.
        QVERIFY(a.q->SubmitAllPending(INETThread::LabelsRun));
        a.q->tmrQueProc_Timer();
        // The last record completes on an empty queue, so the run ends.
        a.ro->complete(QStringLiteral("OK"));
        QVERIFY(!a.q->SubmitAllPending(INETThread::LabelsRun));
    }
};

// Expands to the test program's entry point for this class; the moc include below provides the
// Q_OBJECT code for this file.
QARN_CORE_TEST_MAIN(tst_RequestQueue)
#include "tst_requestqueue.moc"
