// Every e-mail the mail client does not send leaves one line in the error log, against a real SMTP
// server (aiosmtpd on loopback) that fails in the ways real servers do: the port closed, a
// recipient refused, the text refused, the connection broken in the middle of the dialogue, no
// greeting at all, and the end of the program with messages still queued or being sent (a burst
// of them counted, the first hundred named). Each line names the sender's ID and site, every
// recipient, the subject, what the message concerns and why it was not sent; the event list says
// what it always said, and the server receives nothing.
#include "../core/CoreTestSupport.h"
#include "AiosmtpdServer.h"
#include "EventList.h"
#include "MailClient.h"
#include "SMTPMailer.h"
#include "TestTime.h"
#include "WinTimer.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

Q_DECLARE_METATYPE(AiosmtpdServer::Options)

namespace {
const QString Pump = QStringLiteral("Pump House [10.0.0.5:80]");

// The messages a row queues, in order: an alarm of Pump House to two recipients, the delivery of
// its software log, and an alarm of another site whose subject does not name the alarm.
struct Outgoing
{
    QString id;
    MailOrigin origin;
    QString recipients;
    QString subject;
};
const QList<Outgoing> &outgoing()
{
    static const QList<Outgoing> list{
        {Pump,
         {QStringLiteral("10.0.0.5:80"), QString()},
         QStringLiteral("ops@plant.test; <night@plant.test>"),
         QStringLiteral("High level CH2 at Pump House")},
        {QStringLiteral("LogSend"),
         {QStringLiteral("10.0.0.5:80"),
          QStringLiteral("the software log \"/logs/pump.htm\", archived as \"/logs/pump 1216.htm\"")},
         QStringLiteral("ops@plant.test"),
         QStringLiteral("Software log of Pump House")},
        {QStringLiteral("Tank Farm [10.0.0.6:80]"),
         {QStringLiteral("10.0.0.6:80"), QStringLiteral("the alarm \"Input 1 on\"")},
         QStringLiteral("night@plant.test"),
         QStringLiteral("Alarm at Tank Farm")},
    };
    return list;
}

// A port on 127.0.0.1 that nothing listens on, below 32768 (the program's ports are 16-bit signed).
quint16 closedPort()
{
    for (int i = 0; i < 1000; ++i) {
        const quint16 port = quint16(QRandomGenerator::global()->bounded(20000, 32000));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port; // closed again as the probe goes
    }
    return 0;
}

// The event list as "source | message".
QStringList events()
{
    QStringList out;
    for (const EventListRow &r : EventList::instance()->rows())
        out << r.src + QStringLiteral(" | ") + r.msg;
    return out;
}

// An expected line: "<P>" stands for the server's port, "<T>" for the time the message was
// handed over (hours, minutes and seconds), "<S>" for the watchdog's limit in seconds.
QRegularExpression expectedLine(QString line, quint16 port, int timeOut)
{
    line = QRegularExpression::escape(line);
    line.replace(QStringLiteral("\\<P\\>"), QString::number(port));
    line.replace(QStringLiteral("\\<T\\>"), QStringLiteral("\\d\\d:\\d\\d:\\d\\d"));
    line.replace(QStringLiteral("\\<S\\>"),
                 QRegularExpression::escape(QString::number(timeOut / 1000.0, 'g', 6)));
    return QRegularExpression(QLatin1Char('^') + line + QLatin1Char('$'));
}

// What the error log says of each message of outgoing(), up to its reason.
QString about(int message)
{
    switch (message) {
    case 0:
        return QStringLiteral(
            "E-mail not sent from Pump House [10.0.0.5:80], site 10.0.0.5:80; to ops@plant.test, "
            "night@plant.test; subject \"High level CH2 at Pump House\"; handed over at <T>; "
            "reason: ");
    case 1:
        return QStringLiteral(
            "E-mail not sent from LogSend, site 10.0.0.5:80; to ops@plant.test; subject "
            "\"Software log of Pump House\"; concerning the software log \"/logs/pump.htm\", "
            "archived as \"/logs/pump 1216.htm\"; handed over at <T>; reason: ");
    default:
        return QStringLiteral(
            "E-mail not sent from Tank Farm [10.0.0.6:80], site 10.0.0.6:80; to "
            "night@plant.test; subject \"Alarm at Tank Farm\"; concerning the alarm \"Input 1 "
            "on\"; handed over at <T>; reason: ");
    }
}

enum class End { None, AtOnce, WhileConnecting };
} // namespace
Q_DECLARE_METATYPE(End)

class tst_MailNotSent : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SetEmailClient(nullptr); }

    void everyMessageNotSentIsSaid_data()
    {
        QTest::addColumn<bool>("portClosed");
        QTest::addColumn<AiosmtpdServer::Options>("server");
        QTest::addColumn<int>("messages");
        QTest::addColumn<End>("end");
        QTest::addColumn<int>("timeOut");
        QTest::addColumn<QStringList>("eventList");
        QTest::addColumn<QStringList>("errorLog");
        // A real server on a busy machine answers well within this; only the silent one waits it out.
        const int patient = QarnTest::scaled(5000);
        const int silent = QarnTest::scaled(1500);
        const QString connecting = Pump + QStringLiteral(" | Connecting...");
        const QString connected = Pump + QStringLiteral(" | Connected");
        const QString sending = Pump + QStringLiteral(" | Sending to ops@plant.test, night@plant.test");

        QTest::newRow("the port closed")
            << true << AiosmtpdServer::Options() << 1 << End::None << patient
            << QStringList{Pump + QStringLiteral(" | Error: 0 Connection refused SMTP")}
            << QStringList{about(0) + QStringLiteral("no connection to 127.0.0.1:<P>: Connection refused")};

        AiosmtpdServer::Options rcpt;
        rcpt.refuseRcpt = QStringLiteral("night@plant.test");
        const QString rejected = QStringLiteral("550 5.1.1 <night@plant.test>: Recipient address rejected");
        QTest::newRow("550 on one of two recipients")
            << false << rcpt << 1 << End::None << patient
            << QStringList{connecting, connected, Pump + QStringLiteral(" | ") + rejected}
            << QStringList{about(0) + QStringLiteral("127.0.0.1:<P> refused RCPT TO <night@plant.test>: ") +
                           rejected};

        AiosmtpdServer::Options data;
        data.refuseData = QStringLiteral("554 5.6.0 Message content rejected");
        QTest::newRow("554 after the data")
            << false << data << 1 << End::None << patient
            << QStringList{connecting, connected, sending, Pump + QStringLiteral(" | ") + data.refuseData}
            << QStringList{about(0) + QStringLiteral("127.0.0.1:<P> refused the message text: ") +
                           data.refuseData};

        AiosmtpdServer::Options drop;
        drop.dropAt = QStringLiteral("RCPT");
        QTest::newRow("connection broken mid-dialogue")
            << false << drop << 1 << End::None << patient
            << QStringList{connecting, connected,
                           Pump + QStringLiteral(" | Error: 1 The remote host closed the connection SMTP")}
            << QStringList{about(0) +
                           QStringLiteral("the connection to 127.0.0.1:<P> ended at RCPT TO "
                                          "<ops@plant.test>: The remote host closed the connection")};

        AiosmtpdServer::Options mute;
        mute.noGreeting = true;
        QTest::newRow("no greeting, the watchdog")
            << false << mute << 1 << End::None << silent
            << QStringList{connecting, Pump + QStringLiteral(" | Timeout")}
            << QStringList{about(0) +
                           QStringLiteral("no greeting from 127.0.0.1:<P> within <S> s (Timeout)")};

        QTest::newRow("the end with two messages queued")
            << false << AiosmtpdServer::Options() << 2 << End::AtOnce << patient << QStringList()
            << QStringList{
                   QStringLiteral("The program ended with 2 e-mails not sent (2 still queued); the next "
                                  "lines name each."),
                   about(0) + QStringLiteral("the program ended while it was queued (1 of 2)"),
                   about(1) + QStringLiteral("the program ended while it was queued (2 of 2)")};

        QTest::newRow("the end with one being sent and two queued")
            << false << mute << 3 << End::WhileConnecting << patient << QStringList{connecting}
            << QStringList{
                   QStringLiteral("The program ended with 3 e-mails not sent (1 being sent and 2 still "
                                  "queued); the next lines name each."),
                   about(0) + QStringLiteral("the program ended while it was being sent to "
                                             "127.0.0.1:<P>, and the dialogue was cut (1 of 3)"),
                   about(1) + QStringLiteral("the program ended while it was queued (2 of 3)"),
                   about(2) + QStringLiteral("the program ended while it was queued (3 of 3)")};
    }
    void everyMessageNotSentIsSaid()
    {
        QFETCH(bool, portClosed);
        QFETCH(AiosmtpdServer::Options, server);
        QFETCH(int, messages);
        QFETCH(End, end);
        QFETCH(int, timeOut);
        QFETCH(QStringList, eventList);
        QFETCH(QStringList, errorLog);

        AiosmtpdServer smtp;
        quint16 port = 0;
        if (portClosed) {
            port = closedPort();
        } else {
            QVERIFY2(smtp.start(QStringLiteral("desk"), QStringLiteral("pump-secret"), server),
                     "aiosmtpd did not start");
            port = smtp.port();
        }
        QVERIFY(port != 0);
        QFile::remove(ErrorLogFile());
        EventList::instance()->clearRows();

        SMTPMailer::Timing timing;
        timing.queue = 20;
        timing.timeOut = timeOut;
        auto *mailer = new SMTPMailer(timing, nullptr);
        SetEmailClient(mailer);
        for (int i = 0; i < messages; ++i) {
            const Outgoing &m = outgoing()[i];
            QVERIFY(SendMailMessage(m.id, QStringLiteral("127.0.0.1"), qint16(port), QStringLiteral("Desk"),
                                    QStringLiteral("desk@plant.test"), m.recipients, m.subject,
                                    QStringLiteral("Level high"), QString(), false, QStringLiteral("plain"),
                                    m.origin));
        }
        switch (end) {
        case End::None:
            // The message fails, and nothing more is going on.
            QTRY_VERIFY_WITH_TIMEOUT(mailer->queueLength() == 0 && !mailer->isBusy() &&
                                         !mailer->tmrQue->isRunning(),
                                     QarnTest::scaled(30000));
            break;
        case End::AtOnce:
            break;
        case End::WhileConnecting:
            QTRY_VERIFY_WITH_TIMEOUT(events().contains(eventList.last()), QarnTest::scaled(30000));
            QCOMPARE(mailer->queueLength(), messages - 1);
            break;
        }
        // The program ends.
        delete mailer;

        QCOMPARE(events(), eventList);
        const QStringList logged = errorLogEntries();
        QVERIFY2(logged.size() == errorLog.size(), qPrintable(logged.join(QLatin1Char('\n'))));
        for (qsizetype i = 0; i < errorLog.size(); ++i)
            QVERIFY2(expectedLine(errorLog[i], port, timeOut).match(logged[i]).hasMatch(),
                     qPrintable(QStringLiteral("\n  got:      ") + logged[i] +
                                QStringLiteral("\n  expected: ") + errorLog[i]));
        // A message that was not sent went to none of its recipients.
        if (!portClosed)
            QCOMPARE(smtp.received().size(), 0);
    }

    // A burst of alarms still queued at the end: the first line counts them all, the first hundred
    // are named in order, and the rest only counted, so that the end stays short and the error log
    // is not filled.
    void burstQueuedAtTheEndIsCounted()
    {
        QFile::remove(ErrorLogFile());
        auto *mailer = new SMTPMailer(SMTPMailer::Timing(), nullptr);
        for (int i = 0; i < 150; ++i)
            QVERIFY(mailer->DoSendMessage(QStringLiteral("Site %1").arg(i), QStringLiteral("127.0.0.1"), 2525,
                                          QStringLiteral("Desk"), QStringLiteral("desk@plant.test"),
                                          QStringLiteral("ops@plant.test"), QStringLiteral("Alarm %1").arg(i),
                                          QStringLiteral("Level high")));
        delete mailer;
        const QStringList logged = errorLogEntries();
        QCOMPARE(logged.size(), 101);
        QCOMPARE(logged[0],
                 QStringLiteral("The program ended with 150 e-mails not sent (150 still queued); the "
                                "next lines name the first 100; the other 50 are not named."));
        for (int i = 0; i < 100; ++i)
            QVERIFY2(logged[i + 1].startsWith(QStringLiteral("E-mail not sent from Site %1; ").arg(i)) &&
                         logged[i + 1].endsWith(QStringLiteral("queued (%1 of 150)").arg(i + 1)),
                     qPrintable(logged[i + 1]));
    }
};

QARN_CORE_TEST_MAIN(tst_MailNotSent)
#include "tst_mailnotsent.moc"
