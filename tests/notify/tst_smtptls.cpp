// The mail client over STARTTLS against a scripted SMTP server on loopback: the server's
// certificate verified or, when it cannot be, reported once and the mail sent all the same, the
// log-on only after the handshake, the progress of a log delivery's text as it leaves, and the
// orderly close after QUIT.
#include "../core/CoreTestSupport.h"
#include "SmtpTestClient.h"
#include "TestCertificates.h"
#include "TestTime.h"

#include <QCryptographicHash>
#include <QTest>

class tst_SmtpTls : public QObject
{
    Q_OBJECT
    TestCertificates certs;

private slots:
    void initTestCase()
    {
        QVERIFY2(certs.make(), qPrintable(certs.error));
        certs.trust();
    }

    // Only log deliveries show how much of their text is still to go, in the clear and over
    // STARTTLS alike: the count reaches 0 only when the whole text has left, and from then on the
    // server may take longer than the limit between two bits of progress to take it.
    void bytesRemainingOnlyForLogSend_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("in the clear") << false;
        QTest::newRow("over STARTTLS") << true;
    }
    void bytesRemainingOnlyForLogSend()
    {
        QFETCH(bool, tls);
        FakeSmtpServer server;
        server.offerStartTls = tls;
        server.certificate = certs.server;
        server.key = certs.key;
        server.scriptedConnections = 1;
        server.actions.insert("DOT", FakeSmtpServer::late(4000));
        QVERIFY(server.start());
        SMTPMailer::Timing t = forTls();
        t.timeOut = 2000;
        t.textReply = 20000;
        Client r(t);
        SMTPMailer &mailer = r.mailer;
        const QString body =
            QStringLiteral("<tr><td>2026-03-02 07:59</td><td>12.5</td></tr>\r\n").repeated(8000);
        // A large text and a small one, each taken only after more than that limit.
        for (const char *id : {"LogSend", "Other"})
            QVERIFY(mailer.DoSendMessage(
                QString::fromLatin1(id), QStringLiteral("127.0.0.1"), qint16(server.port()),
                QStringLiteral("Ops"), QStringLiteral("s@x.test"), QStringLiteral("a@x.test"),
                QStringLiteral("Log"), id == QByteArray("LogSend") ? body : QStringLiteral("<p>ok</p>"),
                QString(), false, QStringLiteral("html")));
        QVERIFY(r.settled(QStringLiteral("Other|0|Email(s) sent"), 30000));
        const QStringList log = r.of(QStringLiteral("LogSend"));
        QVERIFY2(log.filter(QStringLiteral("|-1|")).isEmpty(), qPrintable(log.join('\n')));
        const QStringList progress = log.filter(QStringLiteral("|0|Bytes Remaining "));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), QStringLiteral("LogSend|0|Bytes Remaining 0"));
        QVERIFY(log.indexOf(progress.first()) >
                log.indexOf(QRegularExpression(QStringLiteral(".*Sending to.*"))));
        QCOMPARE(log.last(), QStringLiteral("LogSend|0|Email(s) sent"));
        QCOMPARE(r.of(QStringLiteral("Other")).last(), QStringLiteral("Other|0|Email(s) sent"));
        QVERIFY(r.of(QStringLiteral("Other")).filter(QStringLiteral("Bytes Remaining")).isEmpty());
        QVERIFY(server.connections[0]->received.contains("Content-Type: text/html; charset=\"utf-8\"\r\n"));
    }

    // STARTTLS when offered: the server's certificate is verified, and the log-on and the message go
    // only over the encrypted connection; bytes sent in the clear after the go-ahead never count.
    void startTls_data()
    {
        QTest::addColumn<QByteArray>("afterGoAhead");
        QTest::newRow("offered") << QByteArray();
        QTest::newRow("clear bytes after the go-ahead")
            << QByteArray("250-fake.test\r\n250 AUTH LOGIN\r\n334 VXNlcm5hbWU6\r\n");
    }
    void startTls()
    {
        QFETCH(QByteArray, afterGoAhead);
        FakeSmtpServer server;
        server.offerStartTls = true;
        server.afterStartTlsGoAhead = afterGoAhead;
        server.certificate = certs.server;
        server.key = certs.key;
        QVERIFY(server.start());
        Client r(forTls());
        SMTPMailer &mailer = r.mailer;
        QVERIFY(sendAlarm(mailer, QStringLiteral("M"), server.port(), Auth));
        QVERIFY(r.settled());
        QCOMPARE(r.lines.last(), QStringLiteral("M|0|Email(s) sent"));
        const FakeSmtpServer::Connection *c = server.last();
        QVERIFY(c->encrypted);
        const QByteArray h = helo().toLatin1();
        QCOMPARE(c->receivedClear, "EHLO " + h + "\r\nSTARTTLS\r\n");
        QCOMPARE(masked(c->received.mid(c->receivedClear.size())),
                 "EHLO " + h + "\r\nAUTH LOGIN\r\n" + User.toLatin1() + "\r\n" + Password.toLatin1() +
                     "\r\nMAIL FROM: <s@x.test>\r\nRCPT TO: <a@x.test>\r\nDATA\r\n" +
                     messageText("<a@x.test>", "Alarm", "Level high") + "QUIT\r\n");
    }

    // A certificate that cannot be verified (another name, or self-signed) still gives an
    // encrypted connection: the message goes out, the log-on and the message only after STARTTLS,
    // and the event list says once per server and certificate which one it was and why, however
    // many connections follow.
    void unverifiedCertificateStillDelivers_data()
    {
        QTest::addColumn<bool>("selfSigned");
        QTest::addColumn<QString>("why");
        QTest::newRow("certificate for another name")
            << false << "The host name did not match any of the valid hosts for this certificate";
        QTest::newRow("self-signed") << true << "The certificate is self-signed, and untrusted";
    }
    void unverifiedCertificateStillDelivers()
    {
        QFETCH(bool, selfSigned);
        QFETCH(QString, why);
        FakeSmtpServer server;
        server.offerStartTls = true;
        server.certificate = selfSigned ? certs.selfSigned : certs.otherServer;
        server.key = selfSigned ? certs.selfSignedKey : certs.key;
        QVERIFY(server.start());
        Client r(forTls());
        SMTPMailer &mailer = r.mailer;
        // Different log-ons: each message gets a connection (and a handshake) of its own.
        QVERIFY(sendAlarm(mailer, QStringLiteral("First"), server.port(), Auth));
        QVERIFY(sendAlarm(mailer, QStringLiteral("Second"), server.port()));
        QVERIFY(r.settled(QStringLiteral("Second|0|Email(s) sent")));
        QVERIFY(r.lines.contains(QStringLiteral("First|0|Email(s) sent")));
        QCOMPARE(server.connectionCount(), 2);
        const QStringList notes = r.lines.filter(QStringLiteral(" was not verified ("));
        QCOMPARE(notes.size(), 1);
        const QString note = notes.first();
        QVERIFY2(note.startsWith(QStringLiteral("First|0|The certificate of 127.0.0.1:") +
                                 QString::number(server.port()) + QStringLiteral(" was not verified (")),
                 qPrintable(note));
        QVERIFY2(note.contains(why), qPrintable(note));
        const QSslCertificate &cert = selfSigned ? certs.selfSigned : certs.otherServer;
        QVERIFY(
            note.contains(QString::fromLatin1(cert.digest(QCryptographicHash::Sha256).toHex(':').toUpper())));
        QVERIFY(r.lines.filter(QStringLiteral("|-1|")).isEmpty());
        const QByteArray h = helo().toLatin1();
        for (const FakeSmtpServer::Connection *c : std::as_const(server.connections)) {
            QVERIFY(c->encrypted);
            QCOMPARE(c->receivedClear, "EHLO " + h + "\r\nSTARTTLS\r\n");
        }
        QVERIFY(server.connections[0]->received.contains("AUTH LOGIN\r\n" + User.toLatin1() + "\r\n"));

        // A new mail client (a new run of the program) says it again.
        Client again(forTls());
        QVERIFY(sendAlarm(again.mailer, QStringLiteral("Later"), server.port()));
        QVERIFY(again.settled(QStringLiteral("Later|0|Email(s) sent")));
        QCOMPARE(again.lines.filter(QStringLiteral(" was not verified (")).size(), 1);
    }

    // After QUIT the connection is closed in order: on an encrypted connection the client's
    // closing alert reaches the server, whether the server answers QUIT or not.
    void closedInOrderAfterQuit_data()
    {
        QTest::addColumn<bool>("answersQuit");
        QTest::newRow("QUIT answered, the server waits for the client to close") << true;
        QTest::newRow("QUIT not answered") << false;
    }
    void closedInOrderAfterQuit()
    {
        QFETCH(bool, answersQuit);
        FakeSmtpServer server;
        server.offerStartTls = true;
        server.certificate = certs.server;
        server.key = certs.key;
        server.actions.insert("QUIT", answersQuit ? FakeSmtpServer::late(0, "221 2.0.0 Bye\r\n")
                                                  : FakeSmtpServer::stall());
        QVERIFY(server.start());
        Client r(forTls());
        QVERIFY(sendAlarm(r.mailer, QStringLiteral("M"), server.port()));
        QVERIFY(r.settled());
        QCOMPARE(r.lines.last(), QStringLiteral("M|0|Email(s) sent"));
        QTRY_VERIFY_WITH_TIMEOUT(server.last()->closed, QarnTest::scaled(5000));
        QCOMPARE(server.last()->closeError, QStringLiteral("The TLS/SSL connection has been closed"));
    }
};

// The mail client writes the error log: it goes into a private home.
QARN_CORE_TEST_MAIN(tst_SmtpTls)
#include "tst_smtptls.moc"
