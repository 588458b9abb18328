// How the mail client tells a caller that its queued message has ended, against a real SMTP server
// (aiosmtpd on loopback) and a stand-in for the desktop's default mail client: once, on the UI
// thread; Sent once the server took the whole text or the default mail client took the message,
// NotSent once it was given up. A message handed back to go again over a connection of its own is
// told only at its final end. Nothing is told of a message refused before it was queued, nor of one
// that the end of the program leaves unsent, even while the server holds its answer to the text.
#include "../core/CoreTestSupport.h"
#include "../platform/XdgEmailStub.h"
#include "AiosmtpdServer.h"
#include "MailClient.h"
#include "MailReports.h"
#include "SMTPMailer.h"
#include "TestTime.h"
#include "WinTimer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>

Q_DECLARE_METATYPE(AiosmtpdServer::Options)

namespace {
const QString User = QStringLiteral("alarm-desk");
const QString Password = QStringLiteral("Kx9-pump!house");

QString auth()
{
    return QString::fromLatin1(User.toUtf8().toBase64()) + QLatin1Char(':') +
           QString::fromLatin1(Password.toUtf8().toBase64());
}

// Short limits for the replies, so that a silent server gives up the message in seconds.
SMTPMailer::Timing timing()
{
    SMTPMailer::Timing t;
    t.queue = 20;
    t.timeOut = QarnTest::scaled(2000);
    t.dataReply = QarnTest::scaled(2000);
    t.textReply = QarnTest::scaled(2000);
    return t;
}

// What callers were told, in order, as "ID Sent" or "ID NotSent"; `also` runs inside the call.
struct Ends
{
    QStringList told;
    bool offTheUiThread = false;
    bool reasonAmiss = false; // a message given up told without why, or one sent told with a reason
    std::function<void(const QString &id)> also;

    MailOrigin origin(const QString &id)
    {
        MailOrigin o;
        o.site = QStringLiteral("10.0.0.5:80");
        o.ended = [this, id](MailEnd end, const QString &reason) {
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                offTheUiThread = true;
            if ((end == MailEnd::NotSent) == reason.isEmpty())
                reasonAmiss = true;
            told << id + (end == MailEnd::Sent ? QStringLiteral(" Sent") : QStringLiteral(" NotSent"));
            if (also)
                also(id);
        };
        return o;
    }
};

// Queues an alarm `id` (its subject too) for the server on `port`, its end told to `ends`.
bool queueAlarm(SMTPMailer &m, Ends &ends, const QString &id, quint16 port,
                const QString &recipient = QStringLiteral("ops@plant.test"))
{
    return m.DoSendMessage(id, QStringLiteral("127.0.0.1"), qint16(port), QStringLiteral("Desk"),
                           QStringLiteral("desk@plant.test"), recipient, id, QStringLiteral("Level high"),
                           auth(), false, QStringLiteral("plain"), ends.origin(id));
}

// Queues `id` for the default mail client, its end told to `ends`.
bool queueHandOff(SMTPMailer &m, Ends &ends, const QString &id)
{
    return m.DoSendMessage(id, QString(), 0, QStringLiteral("Desk"), QString(),
                           QStringLiteral("ops@plant.test"), id, QStringLiteral("Level high"), QString(),
                           true, QStringLiteral("plain"), ends.origin(id));
}

// Lets events run for a while: a second telling would come meanwhile.
void linger()
{
    QTest::qWait(QarnTest::scaled(300));
}

QStringList subjects(const AiosmtpdServer &server)
{
    static const QRegularExpression subject(QStringLiteral("\r\nSubject: ([^\r]*)\r\n"));
    QStringList out;
    for (const ReceivedMail &m : server.received())
        out << subject.match(QString::fromLatin1(m.content)).captured(1);
    return out;
}
} // namespace

class tst_MailEnd : public QObject
{
    Q_OBJECT

private slots:
    void init() { QFile::remove(ErrorLogFile()); }

    // One message over SMTP: Sent once the server has it, NotSent once it was given up (refused at
    // any step, cut off, or "Timeout"); once either way, and the queue moves on.
    void toldOnceAtTheEnd_data()
    {
        QTest::addColumn<AiosmtpdServer::Options>("options");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("report"); // how the message's last report begins

        QTest::newRow("taken") << AiosmtpdServer::Options{} << "M Sent"
                               << "M|0|Email(s) sent";
        AiosmtpdServer::Options o;
        o.refuseRcpt = QStringLiteral("ops@plant.test");
        QTest::newRow("recipient refused") << o << "M NotSent"
                                           << "M|-1|550 5.1.1";
        o = {};
        o.refuseData = QStringLiteral("554 5.6.0 Message content rejected");
        QTest::newRow("text refused") << o << "M NotSent"
                                      << "M|-1|554 5.6.0";
        o = {};
        o.dropAt = QStringLiteral("DATA");
        QTest::newRow("cut at DATA") << o << "M NotSent"
                                     << "M|-1|Error: ";
        o = {};
        o.noGreeting = true;
        QTest::newRow("no greeting") << o << "M NotSent"
                                     << "M|-1|Timeout";
        o = {};
        o.stallReply = 1;
        QTest::newRow("no answer to the text") << o << "M NotSent"
                                               << "M|-1|Timeout";
    }
    void toldOnceAtTheEnd()
    {
        QFETCH(AiosmtpdServer::Options, options);
        QFETCH(QString, end);
        QFETCH(QString, report);
        AiosmtpdServer server;
        QVERIFY2(server.start(User, Password, options), "aiosmtpd did not start");
        Ends ends;
        qsizetype receivedWhenTold = -1;
        ends.also = [&](const QString &) { receivedWhenTold = server.received().size(); };
        SMTPMailer mailer(timing(), nullptr);
        Reports r;
        r.listen(&mailer);
        QVERIFY(queueAlarm(mailer, ends, QStringLiteral("M"), server.port()));
        QVERIFY(ends.told.isEmpty()); // queued is not ended
        QTRY_VERIFY_WITH_TIMEOUT(idle(mailer) && !ends.told.isEmpty(), QarnTest::scaled(30000));
        linger();
        QCOMPARE(ends.told, QStringList{end});
        QVERIFY(!ends.offTheUiThread);
        QVERIFY(!ends.reasonAmiss);
        QVERIFY2(r.lines.last().startsWith(report), qPrintable(r.lines.join('\n')));
        // Sent means the server has it.
        const qsizetype received = end.endsWith(QLatin1String(" Sent")) ? 1 : 0;
        QCOMPARE(receivedWhenTold, received);
        QCOMPARE(server.received().size(), received);
    }

    // A relay that takes one message per connection: the second, which followed the first over
    // the same connection, is handed back and sent again over a connection of its own. It is told
    // only at its end there, whatever that end is, and once.
    void handedBackToldOnlyAtItsEnd_data()
    {
        QTest::addColumn<QString>("limitReply");
        QTest::addColumn<QString>("refuseRcpt");
        QTest::addColumn<QString>("end");
        const QString tooMany = QStringLiteral("421 4.7.0 Too many messages on this connection");
        QTest::newRow("421, then sent") << tooMany << QString() << "Second Sent";
        QTest::newRow("closed, then sent") << QString() << QString() << "Second Sent";
        QTest::newRow("421, then refused") << tooMany << "second@plant.test"
                                           << "Second NotSent";
    }
    void handedBackToldOnlyAtItsEnd()
    {
        QFETCH(QString, limitReply);
        QFETCH(QString, refuseRcpt);
        QFETCH(QString, end);
        AiosmtpdServer::Options o;
        o.limit = 1;
        o.limitReply = limitReply;
        o.refuseRcpt = refuseRcpt;
        AiosmtpdServer server;
        QVERIFY2(server.start(User, Password, o), "aiosmtpd did not start");
        Ends ends;
        SMTPMailer mailer(timing(), nullptr);
        Reports r;
        r.listen(&mailer);
        QStringList connectionsWhenTold;
        ends.also = [&](const QString &id) {
            connectionsWhenTold << id + QLatin1Char(' ') + QString::number(r.connections());
        };
        QVERIFY(queueAlarm(mailer, ends, QStringLiteral("First"), server.port()));
        QVERIFY(queueAlarm(mailer, ends, QStringLiteral("Second"), server.port(),
                           QStringLiteral("second@plant.test")));
        QTRY_VERIFY_WITH_TIMEOUT(idle(mailer) && ends.told.size() >= 2, QarnTest::scaled(30000));
        linger();
        QCOMPARE(ends.told, (QStringList{QStringLiteral("First Sent"), end}));
        // The second was told once its own connection had carried (or refused) it.
        QCOMPARE(connectionsWhenTold, (QStringList{QStringLiteral("First 1"), QStringLiteral("Second 2")}));
        QCOMPARE(r.connections(), 2);
        const QStringList arrived =
            end.endsWith(QLatin1String(" Sent")) ? QStringList{"First", "Second"} : QStringList{"First"};
        QCOMPARE(subjects(server), arrived);
    }

    // The default mail client: Sent once it took the message (the tool ended well, or still runs
    // after the settle interval), NotSent when the tool failed.
    void defaultMailClient_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<double>("runs"); // seconds the tool runs
        QTest::addColumn<QString>("end");
        QTest::newRow("taken") << 0 << 0.0 << "M Sent";
        QTest::newRow("still running after the settle interval") << 0 << 3.0 << "M Sent";
        QTest::newRow("no mail program") << 3 << 0.0 << "M NotSent";
    }
    void defaultMailClient()
    {
        QFETCH(int, exitCode);
        QFETCH(double, runs);
        QFETCH(QString, end);
        XdgEmailStub stub;
        QVERIFY(stub.make(exitCode, runs));
        Ends ends;
        SMTPMailer::Timing t = timing();
        t.settle = 300;
        SMTPMailer mailer(t, nullptr);
        QVERIFY(queueHandOff(mailer, ends, QStringLiteral("M")));
        QTRY_VERIFY_WITH_TIMEOUT(idle(mailer) && !ends.told.isEmpty(), QarnTest::scaled(30000));
        linger();
        QCOMPARE(ends.told, QStringList{end});
        QVERIFY(stub.started());
    }

    // A message refused before it was queued is never told: the caller learns from DoSendMessage.
    void refusedBeforeQueueingTellsNothing_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("useOutlook");
        QTest::addColumn<QString>("body");
        QTest::newRow("blank server") << QString() << 25 << false << "Level high";
        QTest::newRow("invalid port") << "127.0.0.1" << 0 << false << "Level high";
        QTest::newRow("too long for the default mail client")
            << QString() << 0 << true << QString(100000, QLatin1Char('x'));
    }
    void refusedBeforeQueueingTellsNothing()
    {
        QFETCH(QString, server);
        QFETCH(int, port);
        QFETCH(bool, useOutlook);
        QFETCH(QString, body);
        XdgEmailStub stub;
        QVERIFY(stub.make(0));
        Ends ends;
        SMTPMailer mailer(timing(), nullptr);
        QVERIFY(!mailer.DoSendMessage(QStringLiteral("M"), server, qint16(port), QStringLiteral("Desk"),
                                      QStringLiteral("desk@plant.test"), QStringLiteral("ops@plant.test"),
                                      QStringLiteral("Alarm"), body, QString(), useOutlook,
                                      QStringLiteral("plain"), ends.origin(QStringLiteral("M"))));
        linger();
        QVERIFY(idle(mailer));
        QCOMPARE(ends.told, QStringList());
        QCOMPARE(errorLogEntries().size(), 1); // the refusal is said there
    }

    // The program ends while a message is on its way, the server holding its answer to the whole
    // text or the default mail client not having decided, with another queued behind it: neither
    // is told, before or at the end, and the error log names both, as always.
    void endOfProgramTellsNothing_data()
    {
        QTest::addColumn<bool>("handOff");
        QTest::addColumn<QString>("onItsWay"); // as the error log's count says it
        QTest::addColumn<QString>("reason");   // of the message on its way
        QTest::newRow("server holds its answer") << false << "1 being sent"
                                                 << "the program ended while it was being sent to 127.0.0.1:";
        QTest::newRow("default mail client still running")
            << true << "1 being handed to the default mail client"
            << "the program ended while it was being handed to the default mail client";
    }
    void endOfProgramTellsNothing()
    {
        QFETCH(bool, handOff);
        QFETCH(QString, onItsWay);
        QFETCH(QString, reason);
        AiosmtpdServer::Options o;
        o.stallReply = 1;
        AiosmtpdServer server;
        QVERIFY2(server.start(User, Password, o), "aiosmtpd did not start");
        XdgEmailStub stub;
        QVERIFY(stub.make(0, 3));
        Ends ends;
        SMTPMailer::Timing t = timing();
        t.textReply = 600000; // the server may take its time
        t.settle = QarnTest::scaled(60000);
        QPointer<SMTPMailer> mailer = new SMTPMailer(t, nullptr);
        const auto release = qScopeGuard([&] { delete mailer.data(); });
        Reports r;
        r.listen(mailer);
        if (handOff)
            QVERIFY(queueHandOff(*mailer, ends, QStringLiteral("LogSend")));
        else
            QVERIFY(queueAlarm(*mailer, ends, QStringLiteral("LogSend"), server.port()));
        QVERIFY(queueAlarm(*mailer, ends, QStringLiteral("Next"), server.port(),
                           QStringLiteral("next@plant.test")));
        // The whole text has left for the server, or the tool runs.
        QTRY_VERIFY_WITH_TIMEOUT(handOff ? stub.started()
                                         : r.lines.contains(QStringLiteral("LogSend|0|Bytes Remaining 0")),
                                 QarnTest::scaled(30000));
        linger();
        QVERIFY(mailer->isBusy());
        QCOMPARE(ends.told, QStringList());
        delete mailer.data(); // the program ends
        linger();
        QCOMPARE(ends.told, QStringList());
        QVERIFY2(r.lines.filter(QStringLiteral("|-1|")).isEmpty(), qPrintable(r.lines.join('\n')));

        const QStringList logged = errorLogEntries();
        QVERIFY2(logged.size() == 3, qPrintable(logged.join('\n')));
        QCOMPARE(logged[0], QStringLiteral("The program ended with 2 e-mails not sent (") + onItsWay +
                                QStringLiteral(" and 1 still queued); the next lines name each."));
        QVERIFY2(logged[1].startsWith(QStringLiteral("E-mail not sent from LogSend, site 10.0.0.5:80; ")) &&
                     logged[1].contains(QStringLiteral("; reason: ") + reason) &&
                     logged[1].endsWith(QStringLiteral(" (1 of 2)")),
                 qPrintable(logged[1]));
        QVERIFY2(logged[2].startsWith(QStringLiteral("E-mail not sent from Next, site 10.0.0.5:80; ")) &&
                     logged[2].endsWith(
                         QStringLiteral("; reason: the program ended while it was queued (2 of 2)")),
                 qPrintable(logged[2]));
    }

    // The caller told that its message was sent may hold the event loop (a window of its own)
    // while the server, which took the message, closes the connection: the message stays sent, and
    // nothing is reported as failed.
    void callerMayLetEventsRun()
    {
        AiosmtpdServer::Options o;
        o.dropAfter = 1;
        AiosmtpdServer server;
        QVERIFY2(server.start(User, Password, o), "aiosmtpd did not start");
        Ends ends;
        SMTPMailer mailer(timing(), nullptr);
        Reports r;
        r.listen(&mailer);
        ends.also = [&](const QString &) {
            QEventLoop loop;
            QTimer::singleShot(QarnTest::scaled(500), &loop, &QEventLoop::quit);
            loop.exec();
        };
        QVERIFY(queueAlarm(mailer, ends, QStringLiteral("M"), server.port()));
        QTRY_VERIFY_WITH_TIMEOUT(idle(mailer) && !ends.told.isEmpty(), QarnTest::scaled(30000));
        linger();
        QCOMPARE(ends.told, QStringList{QStringLiteral("M Sent")});
        QVERIFY2(r.lines.filter(QStringLiteral("|-1|")).isEmpty(), qPrintable(r.lines.join('\n')));
        QCOMPARE(r.lines.last(), QStringLiteral("M|0|Email(s) sent"));
        QCOMPARE(server.received().size(), 1);
        QCOMPARE(errorLogEntries(), QStringList());
    }

    // The caller told may let events run and end the program, from inside the dialogue or the
    // hand-off: it is told once, and the end of the program does not count its message as dropped.
    void callerMayEndTheProgram_data()
    {
        QTest::addColumn<bool>("handOff");
        QTest::addColumn<int>("exitCode"); // of the default mail client's tool
        QTest::addColumn<QString>("refuseRcpt");
        QTest::addColumn<QString>("end");
        QTest::newRow("sent") << false << 0 << QString() << "M Sent";
        QTest::newRow("refused") << false << 0 << "ops@plant.test"
                                 << "M NotSent";
        QTest::newRow("handed off") << true << 0 << QString() << "M Sent";
        QTest::newRow("not handed off") << true << 3 << QString() << "M NotSent";
    }
    void callerMayEndTheProgram()
    {
        QFETCH(bool, handOff);
        QFETCH(int, exitCode);
        QFETCH(QString, refuseRcpt);
        QFETCH(QString, end);
        AiosmtpdServer::Options o;
        o.refuseRcpt = refuseRcpt;
        AiosmtpdServer server;
        QVERIFY2(server.start(User, Password, o), "aiosmtpd did not start");
        XdgEmailStub stub;
        QVERIFY(stub.make(exitCode));
        Ends ends;
        QPointer<SMTPMailer> mailer = new SMTPMailer(timing(), nullptr);
        const auto release = qScopeGuard([&] { delete mailer.data(); });
        ends.also = [&](const QString &) {
            QTest::qWait(50);
            delete mailer.data();
        };
        if (handOff)
            QVERIFY(queueHandOff(*mailer, ends, QStringLiteral("M")));
        else
            QVERIFY(queueAlarm(*mailer, ends, QStringLiteral("M"), server.port()));
        QTRY_VERIFY_WITH_TIMEOUT(!mailer, QarnTest::scaled(30000));
        linger();
        QCOMPARE(ends.told, QStringList{end});
        const QStringList logged = errorLogEntries();
        QVERIFY2(logged.filter(QStringLiteral("The program ended")).isEmpty(), qPrintable(logged.join('\n')));
        QCOMPARE(logged.size(), end.endsWith(QLatin1String(" NotSent")) ? 1 : 0);
    }

    // The test server's held answer: the first message's whole text is taken and never answered
    // nor recorded, for as long as its client stays; a message over another connection meanwhile,
    // and one after the first client went, are answered and recorded.
    void serverHoldsOnlyTheFirstAnswer()
    {
        AiosmtpdServer::Options o;
        o.stallReply = 1;
        AiosmtpdServer server;
        QVERIFY2(server.start(User, Password, o), "aiosmtpd did not start");
        SMTPMailer::Timing t = timing();
        t.textReply = 600000;
        QPointer<SMTPMailer> held = new SMTPMailer(t, nullptr);
        const auto release = qScopeGuard([&] { delete held.data(); });
        Reports r;
        r.listen(held);
        QVERIFY(held->DoSendMessage(QStringLiteral("LogSend"), QStringLiteral("127.0.0.1"),
                                    qint16(server.port()), QStringLiteral("Desk"),
                                    QStringLiteral("desk@plant.test"), QStringLiteral("ops@plant.test"),
                                    QStringLiteral("Held"), QStringLiteral("Level high"), auth()));
        QTRY_VERIFY_WITH_TIMEOUT(r.lines.contains(QStringLiteral("LogSend|0|Bytes Remaining 0")),
                                 QarnTest::scaled(30000));

        // A message of another client: its last report.
        const auto sendOther = [&](const QString &id) {
            SMTPMailer other(timing(), nullptr);
            Reports otherReports;
            otherReports.listen(&other);
            if (!other.DoSendMessage(id, QStringLiteral("127.0.0.1"), qint16(server.port()),
                                     QStringLiteral("Desk"), QStringLiteral("desk@plant.test"),
                                     QStringLiteral("ops@plant.test"), id, QStringLiteral("Level high"),
                                     auth()))
                return QString();
            if (!QTest::qWaitFor([&] { return idle(other) && !otherReports.lines.isEmpty(); },
                                 QarnTest::scaled(30000)))
                return QStringLiteral("(no end)");
            return otherReports.lines.last();
        };
        QCOMPARE(sendOther(QStringLiteral("Meanwhile")), QStringLiteral("Meanwhile|0|Email(s) sent"));
        QVERIFY(held->isBusy());
        QCOMPARE(r.lines.last(), QStringLiteral("LogSend|0|Bytes Remaining 0"));
        delete held.data(); // its client goes
        QCOMPARE(sendOther(QStringLiteral("After")), QStringLiteral("After|0|Email(s) sent"));
        QCOMPARE(subjects(server), (QStringList{"Meanwhile", "After"}));
    }
};

// The mail client writes the error log: it goes into a private home.
QARN_CORE_TEST_MAIN(tst_MailEnd)
#include "tst_mailend.moc"
