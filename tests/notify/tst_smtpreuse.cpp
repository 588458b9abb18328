// The mail client's reuse of a connection, against a scripted SMTP server on loopback: a burst for
// one server and log-on over one connection with RSET between messages, and a message that such a
// connection refuses or loses going again, once, over a connection of its own.
#include "../core/CoreTestSupport.h"
#include "SmtpTestClient.h"

#include <QTest>

class tst_SmtpReuse : public QObject
{
    Q_OBJECT

private slots:
    // A burst of messages for the same server and log-on goes over one connection, RSET between
    // two, each reported under its own ID and sent once; a message with another log-on gets a
    // connection of its own. A server that refuses RSET gets the next message over a new
    // connection.
    void burstOverOneConnection_data()
    {
        QTest::addColumn<bool>("refuseReset");
        QTest::newRow("RSET accepted") << false;
        QTest::newRow("RSET refused") << true;
    }
    void burstOverOneConnection()
    {
        QFETCH(bool, refuseReset);
        FakeSmtpServer server;
        if (refuseReset)
            server.actions.insert("RSET", FakeSmtpServer::reply("502 5.5.2 no\r\n"));
        QVERIFY(server.start());
        Client r;
        SMTPMailer &mailer = r.mailer;
        for (const char *id : {"A", "B", "C"})
            QVERIFY(sendAlarm(mailer, QString::fromLatin1(id), server.port(), Auth,
                              QString::fromLatin1(id).toLower() + QStringLiteral("@x.test")));
        QVERIFY(sendAlarm(mailer, QStringLiteral("D"), server.port(), QString(), QStringLiteral("d@x.test")));
        QVERIFY(r.settled(QStringLiteral("D|0|Email(s) sent")));
        for (const char *id : {"A", "B", "C", "D"}) {
            const QStringList lines = r.of(QString::fromLatin1(id));
            QCOMPARE(lines.filter(QStringLiteral("|0|Email(s) sent")).size(), 1);
            QVERIFY2(lines.filter(QStringLiteral("|-1|")).isEmpty(), qPrintable(lines.join('\n')));
        }
        if (refuseReset) {
            QCOMPARE(server.connectionCount(), 4);
            return;
        }
        QCOMPARE(server.connectionCount(), 2);
        QCOMPARE(r.of(QStringLiteral("B")),
                 (QStringList{"B|0|Connected", "B|0|Sending to b@x.test", "B|0|Email(s) sent"}));
        const QByteArray wire = masked(server.connections[0]->received);
        const QByteArray rest = wire.mid(wire.indexOf("MAIL FROM"));
        QCOMPARE(rest, "MAIL FROM: <s@x.test>\r\nRCPT TO: <a@x.test>\r\nDATA\r\n" +
                           messageText("<a@x.test>", "Alarm", "Level high") +
                           "RSET\r\nMAIL FROM: <s@x.test>\r\nRCPT TO: <b@x.test>\r\nDATA\r\n" +
                           messageText("<b@x.test>", "Alarm", "Level high") +
                           "RSET\r\nMAIL FROM: <s@x.test>\r\nRCPT TO: <c@x.test>\r\nDATA\r\n" +
                           messageText("<c@x.test>", "Alarm", "Level high") + "QUIT\r\n");
        QCOMPARE(wire.count("AUTH LOGIN"), 1);
        QVERIFY(!server.connections[1]->received.contains("AUTH"));
    }

    // A message that follows another over a connection and is refused there for what may be the
    // connection's limit (any 4xx, a refused MAIL FROM) or loses the connection before its DATA is
    // answered goes again, once, first over a connection of its own. A recipient or a text refused
    // for good, a connection lost after the whole text, and a failure on the message's own
    // connection fail it as on a connection of its own: one report, no new attempt.
    void followerRefusedOverAReusedConnection_data()
    {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<FakeSmtpServer::Action>("action");
        QTest::addColumn<QByteArray>("againRefused"); // the answer to MAIL FROM on its own connection
        QTest::addColumn<QString>("failure");         // empty: the message goes out after all
        const auto reply = [](const char *text) { return FakeSmtpServer::reply(QByteArray(text) + "\r\n"); };
        const QByteArray none;
        const char *tooMany = "421 4.7.0 Too many messages on this connection";
        QTest::newRow("421 to MAIL FROM") << QByteArray("MAIL2") << reply(tooMany) << none << QString();
        QTest::newRow("550 to MAIL FROM")
            << QByteArray("MAIL2") << reply("550 5.7.1 Message limit reached") << none << QString();
        QTest::newRow("451 to RCPT") << QByteArray("RCPT2") << reply("451 4.7.1 Try again later") << none
                                     << QString();
        QTest::newRow("452 to DATA") << QByteArray("DATA2") << reply("452 4.3.1 Insufficient storage") << none
                                     << QString();
        QTest::newRow("451 to the end of the text")
            << QByteArray("DOT2") << reply("451 4.3.0 Local error") << none << QString();
        QTest::newRow("closed at MAIL FROM")
            << QByteArray("MAIL2") << FakeSmtpServer::close() << none << QString();
        QTest::newRow("closed at DATA")
            << QByteArray("DATA2") << FakeSmtpServer::close() << none << QString();
        QTest::newRow("550 to RCPT") << QByteArray("RCPT2") << reply("550 5.1.1 No such user") << none
                                     << "550 5.1.1 No such user";
        QTest::newRow("554 to the end of the text")
            << QByteArray("DOT2") << reply("554 5.7.1 Rejected") << none << "554 5.7.1 Rejected";
        QTest::newRow("closed after the whole text")
            << QByteArray("DOT2") << FakeSmtpServer::close() << none << "Error: ";
        QTest::newRow("refused again on its own connection")
            << QByteArray("MAIL2") << reply(tooMany) << QByteArray("421 4.3.2 Service not available\r\n")
            << "421 4.3.2 Service not available";
    }
    void followerRefusedOverAReusedConnection()
    {
        QFETCH(QByteArray, step);
        QFETCH(FakeSmtpServer::Action, action);
        QFETCH(QByteArray, againRefused);
        QFETCH(QString, failure);
        FakeSmtpServer server;
        server.actionsOn[0].insert(step, action);
        if (!againRefused.isEmpty())
            server.actionsOn[1].insert("MAIL", FakeSmtpServer::reply(againRefused));
        QVERIFY(server.start());
        Client r;
        // A and B share a connection; C, with another log-on, follows over one of its own.
        for (const char *id : {"A", "B"})
            QVERIFY(sendAlarm(r.mailer, QString::fromLatin1(id), server.port(), Auth,
                              QString::fromLatin1(id).toLower() + QStringLiteral("@x.test")));
        QVERIFY(
            sendAlarm(r.mailer, QStringLiteral("C"), server.port(), QString(), QStringLiteral("c@x.test")));
        QVERIFY(r.settled(QStringLiteral("C|0|Email(s) sent")));

        for (const char *id : {"A", "C"})
            QCOMPARE(r.of(QString::fromLatin1(id)).filter(QStringLiteral("|0|Email(s) sent")).size(), 1);
        const QStringList b = r.of(QStringLiteral("B"));
        const bool sentAgain = failure.isEmpty() || !againRefused.isEmpty();
        QCOMPARE(server.connectionCount(), sentAgain ? 3 : 2);
        QCOMPARE(server.connections[0]->received.count("MAIL FROM: "), 2);
        if (sentAgain) {
            // B went first over the second connection, after A's connection was left.
            const QByteArray own = server.connections[1]->received;
            QVERIFY(own.contains("AUTH LOGIN\r\n"));
            QCOMPARE(own.count("MAIL FROM: "), 1);
            QVERIFY(r.indexOf(QStringLiteral("B|0|Connecting...")) >
                    r.indexOf(QStringLiteral("A|0|Email(s) sent")));
        }
        if (failure.isEmpty()) {
            QVERIFY2(b.filter(QStringLiteral("|-1|")).isEmpty(), qPrintable(b.join('\n')));
            QCOMPARE(b.last(), QStringLiteral("B|0|Email(s) sent"));
            QVERIFY(server.connections[1]->received.contains("RCPT TO: <b@x.test>\r\nDATA\r\n"));
            return;
        }
        QCOMPARE(b.filter(QStringLiteral("|-1|")).size(), 1);
        QVERIFY2(b.last().startsWith(QStringLiteral("B|-1|") + failure), qPrintable(b.join('\n')));
        QVERIFY(!b.contains(QStringLiteral("B|0|Email(s) sent")));
    }
};

// The mail client writes the error log: it goes into a private home.
QARN_CORE_TEST_MAIN(tst_SmtpReuse)
#include "tst_smtpreuse.moc"
