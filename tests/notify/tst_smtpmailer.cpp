// The mail client against a scripted SMTP server on loopback: the whole wire text of a dialogue,
// greetings and replies in any shape, every failure at every step ending in one report with the
// queue moving on, the time each reply may take, success only on the reply each step expects,
// messages queued during a dialogue (a burst to one server over one connection), refused
// arguments, header injection, STARTTLS with a verified and with an unverified certificate, the
// orderly close after QUIT, and the hand-off to the default mail client.
#include "FakeSmtpServer.h"
#include "MailText.h"
#include "SMTPMailer.h"
#include "TestCertificates.h"
#include "WinTimer.h"
#include "modMain.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(FakeSmtpServer::Action)

namespace {
const QString User = QStringLiteral("bWFpbC1vcGVyYXRvcg=="); // "mail-operator"
const QString Password = QStringLiteral("czNjcjN0LXB3");     // "s3cr3t-pw"
const QString Auth = User + QLatin1Char(':') + Password;
const QStringList Secrets{User, Password, QStringLiteral("mail-operator"), QStringLiteral("s3cr3t-pw")};

SMTPMailer::Timing fast()
{
    SMTPMailer::Timing t;
    t.queue = 20;
    t.timeOut = 400;
    t.dataReply = 800;
    t.textReply = 800;
    t.quitWait = 100;
    t.settle = 400;
    return t;
}

// The TLS handshake is not a reply: on a busy machine it may take longer than a step.
SMTPMailer::Timing forTls()
{
    SMTPMailer::Timing t = fast();
    t.timeOut = 5000;
    t.dataReply = 5000;
    t.textReply = 5000;
    return t;
}

// A mail client with short intervals and every report it raised, as "ID|code|text".
struct Client
{
    SMTPMailer mailer;
    QStringList lines;
    // Runs at each report, inside the client's own call.
    std::function<void(const QString &, const QString &, qint16)> also;

    explicit Client(const SMTPMailer::Timing &timing = fast()) : mailer(timing, nullptr)
    {
        QObject::connect(&mailer, &MailSender::Feedback, &mailer,
                         [this](const QString &id, const QString &msg, qint16 code) {
                             lines << id + QLatin1Char('|') + QString::number(code) + QLatin1Char('|') + msg;
                             if (also)
                                 also(id, msg, code);
                         });
    }
    bool idle() const { return mailer.queueLength() == 0 && !mailer.isBusy() && !mailer.tmrQue->isRunning(); }
    // Waits until the client has nothing more to do and has reported `line` (or anything). The
    // event loop runs without pauses, so each step of the dialogue follows at once.
    bool settled(const QString &line = QString(), int ms = 10000)
    {
        const auto done = [&] {
            return idle() && (line.isEmpty() ? !lines.isEmpty() : lines.contains(line));
        };
        QElapsedTimer elapsed;
        elapsed.start();
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done() || elapsed.elapsed() > ms)
                loop.quit();
        });
        check.start(5);
        if (!done())
            loop.exec();
        return done();
    }
    QStringList of(const QString &id) const
    {
        QStringList out;
        for (const QString &l : lines)
            if (l.startsWith(id + QLatin1Char('|')))
                out << l;
        return out;
    }
    int indexOf(const QString &line) const { return int(lines.indexOf(line)); }
};

QString helo()
{
    return MailText::GetHeloName(QHostAddress::LocalHost);
}

// The wire text with the two values that change from message to message masked.
QByteArray masked(QByteArray wire)
{
    QString s = QString::fromUtf8(wire);
    s.replace(QRegularExpression(QStringLiteral("\r\nDate: [^\r]*\r\n")), QStringLiteral("\r\nDate: *\r\n"));
    s.replace(QRegularExpression(QStringLiteral("\r\nMessage-ID: <[^>\r]*>\r\n")),
              QStringLiteral("\r\nMessage-ID: <*>\r\n"));
    return s.toUtf8();
}

QByteArray plainDialogue(const QByteArray &text)
{
    return "EHLO " + helo().toLatin1() + "\r\nMAIL FROM: <s@x.test>\r\nRCPT TO: <a@x.test>\r\nDATA\r\n" +
           text + "QUIT\r\n";
}

QByteArray messageText(const QByteArray &to, const QByteArray &subject, const QByteArray &body)
{
    return "From: \"Ops\" <s@x.test>\r\nTo: " + to + "\r\nSubject: " + subject +
           "\r\nDate: *\r\nMessage-ID: <*>\r\nMime-Version: 1.0\r\nContent-Type: text/plain; "
           "charset=\"utf-8\"\r\n"
           "X-Mailer: " +
           ProgramTitle().toLatin1() + "\r\n\r\n" + body + "\r\n.\r\n";
}
} // namespace

class tst_SmtpMailer : public QObject
{
    Q_OBJECT
    TestCertificates certs;

    static bool send(SMTPMailer &m, const QString &id, quint16 port, const QString &auth = QString(),
                     const QString &recipients = QStringLiteral("a@x.test"))
    {
        return m.DoSendMessage(id, QStringLiteral("127.0.0.1"), qint16(port), QStringLiteral("Ops"),
                               QStringLiteral("s@x.test"), recipients, QStringLiteral("Alarm"),
                               QStringLiteral("Level high"), auth);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(certs.make(), qPrintable(certs.error));
        certs.trust();
    }

    // A whole dialogue with log-on and two recipients, byte for byte, and its reports.
    void wholeDialogueWireText()
    {
        FakeSmtpServer server;
        QVERIFY(server.start());
        Client r;
        SMTPMailer &mailer = r.mailer;
        const QString id = QStringLiteral("Pump House [10.0.0.5:80]");
        QVERIFY(mailer.DoSendMessage(id, QStringLiteral("127.0.0.1"), qint16(server.port()),
                                     QStringLiteral("Jo \"Q\" X"), QStringLiteral("s@x.test"),
                                     QStringLiteral("a@x.test; <b@y.test>, c"), QStringLiteral("Alarm"),
                                     QStringLiteral("Line 1\r\n.dot\r\nend"), Auth));
        QVERIFY(r.settled());

        QCOMPARE(server.connectionCount(), 1);
        QCOMPARE(masked(server.last()->received),
                 "EHLO " + helo().toLatin1() + "\r\nAUTH LOGIN\r\n" + User.toLatin1() + "\r\n" +
                     Password.toLatin1() +
                     "\r\nMAIL FROM: <s@x.test>\r\nRCPT TO: <a@x.test>\r\nRCPT TO: <b@y.test>\r\nDATA\r\n"
                     "From: \"Jo Q X\" <s@x.test>\r\nTo: <a@x.test>, <b@y.test>\r\nSubject: Alarm\r\n"
                     "Date: *\r\nMessage-ID: <*>\r\nMime-Version: 1.0\r\n"
                     "Content-Type: text/plain; charset=\"utf-8\"\r\nX-Mailer: " +
                     ProgramTitle().toLatin1() + "\r\n\r\nLine 1\r\n..dot\r\nend\r\n.\r\nQUIT\r\n");
        const QString clearLogOn = id + "|0|The log-on to 127.0.0.1:" + QString::number(server.port()) +
                                   " was sent unencrypted because the server offers no STARTTLS";
        QCOMPARE(r.lines, (QStringList{id + "|0|Connecting...", clearLogOn, id + "|0|Connected",
                                       id + "|0|Sending to a@x.test, b@y.test", id + "|0|Email(s) sent"}));
        // The Date and Message-ID values are well formed.
        const QString wire = QString::fromUtf8(server.last()->received);
        QVERIFY(wire.contains(QRegularExpression(QStringLiteral(
            "\r\nDate: [A-Z][a-z]{2}, \\d\\d [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\r\n"))));
        QVERIFY(wire.contains(
            QRegularExpression(QStringLiteral("\r\nMessage-ID: <[0-9a-f-]{36}@[^>\\s]+>\r\n"))));
    }

    // Greetings and replies in any shape give the same dialogue.
    void repliesInAnyShape_data()
    {
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<QByteArray>("ehlo");
        QTest::addColumn<int>("piece");
        const QByteArray ehlo = "250-fake.test\r\n250-AUTH LOGIN\r\n250 8BITMIME\r\n";
        QTest::newRow("multi-line greeting")
            << QByteArray("220-fake.test ESMTP\r\n220-no spam\r\n220 ready\r\n") << ehlo << 0;
        QTest::newRow("every reply byte by byte") << QByteArray("220-a\r\n220 b\r\n") << ehlo << 1;
        QTest::newRow("pieces of five") << QByteArray("220 ready\r\n") << ehlo << 5;
        QTest::newRow("line ends without CR")
            << QByteArray("220-a\n220 b\n") << QByteArray("250-x\n250 y\n") << 0;
        QTest::newRow("EHLO answered on one line")
            << QByteArray("220 ready\r\n") << QByteArray("250 fake\r\n") << 3;
    }
    void repliesInAnyShape()
    {
        QFETCH(QByteArray, greeting);
        QFETCH(QByteArray, ehlo);
        QFETCH(int, piece);
        FakeSmtpServer server;
        server.greeting = greeting;
        server.ehloReply = ehlo;
        server.pieceSize = piece;
        QVERIFY(server.start());
        SMTPMailer::Timing t = fast();
        t.timeOut = 5000; // replies dribbling in byte by byte on a busy machine
        Client r(t);
        SMTPMailer &mailer = r.mailer;
        QVERIFY(send(mailer, QStringLiteral("M"), server.port()));
        QVERIFY(r.settled());
        QVERIFY2(r.lines.size() == 4, qPrintable(r.lines.join('\n')));
        QCOMPARE(masked(server.last()->received),
                 plainDialogue(messageText("<a@x.test>", "Alarm", "Level high")));
        QCOMPARE(r.lines.last(), QStringLiteral("M|0|Email(s) sent"));
        QCOMPARE(r.lines.size(), 4);
    }

    // A server that refuses EHLO is greeted with HELO, and no log-on follows it.
    void heloWhenEhloIsRefused()
    {
        FakeSmtpServer server;
        server.actions.insert("EHLO", FakeSmtpServer::reply("500 5.5.1 command unrecognized\r\n"));
        QVERIFY(server.start());
        Client r;
        SMTPMailer &mailer = r.mailer;
        QVERIFY(send(mailer, QStringLiteral("M"), server.port(), Auth));
        QVERIFY(r.settled());
        const QByteArray h = helo().toLatin1();
        QCOMPARE(masked(server.last()->received),
                 "EHLO " + h + "\r\nHELO " + h +
                     "\r\nMAIL FROM: <s@x.test>\r\nRCPT TO: <a@x.test>\r\nDATA\r\n" +
                     messageText("<a@x.test>", "Alarm", "Level high") + "QUIT\r\n");
        QCOMPARE(r.lines.last(), QStringLiteral("M|0|Email(s) sent"));
        QVERIFY(!r.lines.join(QLatin1Char('\n')).contains(QLatin1String("|-1|")));
    }

    // Which Authentication values log on.
    void authentication_data()
    {
        QTest::addColumn<QString>("auth");
        QTest::addColumn<QByteArray>("logOn");
        QTest::newRow("none") << QString() << QByteArray();
        QTest::newRow("both parts empty") << ":" << QByteArray();
        QTest::newRow("password without user") << ":cHc=" << QByteArray();
        QTest::newRow("user without colon") << "dXNlcg==" << QByteArray("AUTH LOGIN\r\ndXNlcg==\r\n\r\n");
        QTest::newRow("user and password")
            << "dXNlcg==:cHc=" << QByteArray("AUTH LOGIN\r\ndXNlcg==\r\ncHc=\r\n");
    }
    void authentication()
    {
        QFETCH(QString, auth);
        QFETCH(QByteArray, logOn);
        FakeSmtpServer server;
        QVERIFY(server.start());
        Client r;
        SMTPMailer &mailer = r.mailer;
        QVERIFY(send(mailer, QStringLiteral("M"), server.port(), auth));
        QVERIFY(r.settled());
        const QByteArray wire = server.last()->received;
        const QByteArray afterEhlo = wire.mid(wire.indexOf("\r\n") + 2);
        QCOMPARE(afterEhlo.left(afterEhlo.indexOf("MAIL FROM")), logOn);
        QCOMPARE(r.lines.last(), QStringLiteral("M|0|Email(s) sent"));
    }

    // Every failure at every step ends the message with exactly one report; no credentials are
    // ever shown; the next message goes out over a new connection.
    void failureAtEveryStep_data()
    {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("report");
        const int R = FakeSmtpServer::Action::Reply;
        const int S = FakeSmtpServer::Action::Stall;
        const int C = FakeSmtpServer::Action::Close;
        const QList<QByteArray> steps{"GREETING", "EHLO", "AUTH",  "USER", "PASS",
                                      "MAIL",     "RCPT", "RCPT2", "DATA", "DOT"};
        for (const QByteArray &step : steps) {
            const QByteArray refusal = step == "EHLO" ? QByteArray("421 4.3.2 Service shutting down")
                                                      : "554 5.7.1 Refused at " + step;
            QTest::addRow("%s refused", step.constData()) << step << R << refusal + "\r\n"
                                                          << QString::fromLatin1(refusal);
            QTest::addRow("%s stalls", step.constData()) << step << S << QByteArray() << "Timeout";
            QTest::addRow("%s closes", step.constData()) << step << C << QByteArray() << "Error: ";
        }
        QTest::newRow("multi-line refusal")
            << QByteArray("MAIL") << R << QByteArray("452-4.3.1 Insufficient\r\n452 4.3.1 storage\r\n")
            << "452-4.3.1 Insufficient 452 4.3.1 storage";
        QTest::newRow("garbage instead of a reply")
            << QByteArray("MAIL") << R << QByteArray("hello there\r\n") << "hello there";
    }
    void failureAtEveryStep()
    {
        QFETCH(QByteArray, step);
        QFETCH(int, kind);
        QFETCH(QByteArray, reply);
        QFETCH(QString, report);
        FakeSmtpServer server;
        server.scriptedConnections = 1;
        server.actions.insert(step, {FakeSmtpServer::Action::Kind(kind), reply});
        QVERIFY(server.start());
        Client r;
        SMTPMailer &mailer = r.mailer;
        QVERIFY(
            send(mailer, QStringLiteral("First"), server.port(), Auth, QStringLiteral("a@x.test, b@y.test")));
        QVERIFY(send(mailer, QStringLiteral("Next"), server.port()));
        QVERIFY(r.settled(QStringLiteral("Next|0|Email(s) sent")));

        const QStringList first = r.of(QStringLiteral("First"));
        QVERIFY2(first.last().startsWith(QStringLiteral("First|-1|") + report), qPrintable(first.join('\n')));
        QCOMPARE(first.filter(QStringLiteral("|-1|")).size(), 1);
        QVERIFY(!first.contains(QStringLiteral("First|0|Email(s) sent")));
        // The next message starts only after the failed one has ended.
        QVERIFY(r.indexOf(first.last()) < r.indexOf(QStringLiteral("Next|0|Connecting...")));
        QCOMPARE(server.connectionCount(), 2);
        for (const QString &line : std::as_const(r.lines))
            for (const QString &secret : Secrets)
                QVERIFY2(!line.contains(secret), qPrintable(line));
        // After a refusal nothing but QUIT is sent.
        if (kind == FakeSmtpServer::Action::Reply && step != "GREETING") {
            const QByteArray wire = server.connections[0]->received;
            QVERIFY(wire.endsWith("\r\nQUIT\r\n"));
        }
    }

    // The server took the message and does not answer QUIT: the message counts as sent.
    void silentAfterQuitStillSent()
    {
        FakeSmtpServer server;
        server.actions.insert("QUIT", FakeSmtpServer::stall());
        QVERIFY(server.start());
        Client r;
        SMTPMailer &mailer = r.mailer;
        QVERIFY(send(mailer, QStringLiteral("M"), server.port()));
        QVERIFY(r.settled());
        QCOMPARE(r.lines.last(), QStringLiteral("M|0|Email(s) sent"));
        QVERIFY(server.last()->received.endsWith("\r\n.\r\nQUIT\r\n"));
    }

    void connectionRefused()
    {
        quint16 port = 0;
        {
            FakeSmtpServer probe;
            QVERIFY(probe.start());
            port = probe.port();
        }
        FakeSmtpServer server;
        QVERIFY(server.start());
        Client r;
        SMTPMailer &mailer = r.mailer;
        QVERIFY(send(mailer, QStringLiteral("First"), port));
        QVERIFY(send(mailer, QStringLiteral("Next"), server.port()));
        QVERIFY(r.settled(QStringLiteral("Next|0|Email(s) sent")));
        QCOMPARE(r.of(QStringLiteral("First")).size(), 1);
        QVERIFY(r.lines.first().startsWith(QStringLiteral("First|-1|Error: 0 ")));
    }

    // Messages queued before and during a dialogue: each waits for the one before, goes over its
    // own connection with its own server, port and log-on, and is reported under its own ID.
    void queueKeepsEachMessageApart()
    {
        FakeSmtpServer a, b;
        QVERIFY(a.start());
        QVERIFY(b.start());
        Client r;
        SMTPMailer &mailer = r.mailer;
        bool third = false;
        r.also = [&](const QString &id, const QString &msg, qint16) {
            // Queued from inside the first dialogue's own report.
            if (id == QLatin1String("First") && msg == QLatin1String("Connecting...") && !third) {
                third = true;
                QVERIFY(mailer.DoSendMessage(
                    QStringLiteral("Third"), QStringLiteral("127.0.0.1"), qint16(a.port()),
                    QStringLiteral("Ops"), QStringLiteral("s@x.test"), QStringLiteral("c@z.test"),
                    QStringLiteral("Third"), QStringLiteral("3"), QStringLiteral(":")));
            }
        };
        QVERIFY(send(mailer, QStringLiteral("First"), a.port(), Auth));
        QVERIFY(mailer.DoSendMessage(QStringLiteral("Second"), QStringLiteral("127.0.0.1"), qint16(b.port()),
                                     QStringLiteral("Ops"), QStringLiteral("s@x.test"),
                                     QStringLiteral("b@y.test"), QStringLiteral("Second"),
                                     QStringLiteral("2")));
        QCOMPARE(mailer.queueLength(), 2);
        QVERIFY(r.lines.isEmpty()); // nothing was being sent: no busy report
        QVERIFY(r.settled(QStringLiteral("Third|0|Email(s) sent")));

        QCOMPARE(r.of(QStringLiteral("Third")).first(), QStringLiteral("Third|6|Email client is busy"));
        for (const char *id : {"First", "Second", "Third"})
            QCOMPARE(r.of(QString::fromLatin1(id)).filter(QStringLiteral("|0|Email(s) sent")).size(), 1);
        QVERIFY(r.indexOf(QStringLiteral("First|0|Email(s) sent")) <
                r.indexOf(QStringLiteral("Second|0|Connecting...")));
        QVERIFY(r.indexOf(QStringLiteral("Second|0|Email(s) sent")) <
                r.indexOf(QStringLiteral("Third|0|Connecting...")));
        QCOMPARE(a.connectionCount(), 2);
        QCOMPARE(b.connectionCount(), 1);
        QVERIFY(a.connections[0]->received.contains("AUTH LOGIN\r\n" + User.toLatin1() + "\r\n"));
        QVERIFY(a.connections[0]->received.contains("RCPT TO: <a@x.test>\r\nDATA"));
        QVERIFY(!a.connections[1]->received.contains("AUTH"));
        QVERIFY(a.connections[1]->received.contains("RCPT TO: <c@z.test>\r\nDATA"));
        QVERIFY(!b.connections[0]->received.contains("AUTH"));
        QVERIFY(b.connections[0]->received.contains("RCPT TO: <b@y.test>\r\nDATA"));
    }

    // Arguments refused before anything is queued, in the order of the checks; nothing connects.
    void refusedArguments_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("report");
        QTest::newRow("no server") << "" << 25 << "s@x.test"
                                   << "a@x.test"
                                   << "1|SMTP server is blank";
        QTest::newRow("blank server, bad port too") << "  " << 0 << ""
                                                    << ""
                                                    << "1|SMTP server is blank";
        QTest::newRow("port 0") << "127.0.0.1" << 0 << "s@x.test"
                                << "a@x.test"
                                << "2|Invalid port";
        QTest::newRow("negative port") << "127.0.0.1" << -5 << "s@x.test"
                                       << "a@x.test"
                                       << "2|Invalid port";
        QTest::newRow("no sender") << "127.0.0.1" << 25 << ""
                                   << "a@x.test"
                                   << "3|Sender's email is blank";
        QTest::newRow("sender of brackets only") << "127.0.0.1" << 25 << " <> "
                                                 << "a@x.test"
                                                 << "3|Sender's email is blank";
        QTest::newRow("no recipients") << "127.0.0.1" << 25 << "s@x.test"
                                       << ""
                                       << "5|Receiver list is empty";
        QTest::newRow("no valid recipient") << "127.0.0.1" << 25 << "s@x.test"
                                            << "nobody; <>, ops"
                                            << "5|Receiver list is empty";
    }
    void refusedArguments()
    {
        QFETCH(QString, server);
        QFETCH(int, port);
        QFETCH(QString, sender);
        QFETCH(QString, recipients);
        QFETCH(QString, report);
        FakeSmtpServer fake;
        QVERIFY(fake.start());
        if (server == QLatin1String("127.0.0.1") && port == 25)
            port = fake.port();
        Client r;
        SMTPMailer &mailer = r.mailer;
        QVERIFY(!mailer.DoSendMessage(QStringLiteral("Main"), server, qint16(port), QStringLiteral("Ops"),
                                      sender, recipients, QStringLiteral("S"), QStringLiteral("B")));
        QCOMPARE(r.lines, QStringList{"Main|" + report});
        QCOMPARE(mailer.queueLength(), 0);
        QTest::qWait(100);
        QCOMPARE(fake.connectionCount(), 0);
        QVERIFY(r.idle());
    }

    // Values that would add header lines or commands stay inside their own line.
    void injectedControlCharactersNeverReachAHeader()
    {
        FakeSmtpServer server;
        QVERIFY(server.start());
        Client r;
        SMTPMailer &mailer = r.mailer;
        QVERIFY(mailer.DoSendMessage(QStringLiteral("M"), QStringLiteral("127.0.0.1"), qint16(server.port()),
                                     QStringLiteral("Ops\nX-Evil: 1"),
                                     QStringLiteral("s@x.test\r\nRCPT TO:<evil@z.test>"),
                                     QStringLiteral("a@x.test\r\nDATA"),
                                     QStringLiteral("Low ON (CH1)\r\nBcc: victim@z.test\rX-Evil: 2"),
                                     QStringLiteral("ok\n.\nMAIL FROM:<x@z.test>\n\r.\r"), QString(), false,
                                     QStringLiteral("plain\r\nX-Evil: 3")));
        QVERIFY(r.settled());
        QCOMPARE(r.lines.last(), QStringLiteral("M|0|Email(s) sent"));

        const QByteArray wire = server.last()->received;
        const qsizetype dataAt = wire.indexOf("DATA\r\n") + 6;
        const QList<QByteArray> commands = wire.left(dataAt).split('\n');
        QCOMPARE(commands.size(), 5); // EHLO, MAIL, RCPT, DATA and the empty rest
        QCOMPARE(commands[1], QByteArray("MAIL FROM: <s@x.testRCPT TO:evil@z.test>\r"));
        QCOMPARE(commands[2], QByteArray("RCPT TO: <a@x.testDATA>\r"));
        const QByteArray text = wire.mid(dataAt);
        QCOMPARE(text.count("\r\n.\r\n"), 1);
        QVERIFY(text.endsWith("\r\n.\r\nQUIT\r\n"));
        const QByteArray headers = text.left(text.indexOf("\r\n\r\n"));
        static const QList<QByteArray> names{
            "From: ",       "To: ",           "Subject: ",      "Date: ",
            "Message-ID: ", "Mime-Version: ", "Content-Type: ", "X-Mailer: "};
        for (const QByteArray &line : headers.split('\n')) {
            const QByteArray l = line.endsWith('\r') ? line.left(line.size() - 1) : line;
            QVERIFY2(
                std::any_of(names.begin(), names.end(), [&](const QByteArray &n) { return l.startsWith(n); }),
                l.constData());
            QVERIFY(!l.contains('\r'));
        }
        QVERIFY(headers.contains("\r\nSubject: Low ON (CH1)Bcc: victim@z.testX-Evil: 2\r\n"));
        QVERIFY(headers.contains("From: \"OpsX-Evil: 1\" <s@x.testRCPT TO:evil@z.test>\r\n"));
        const QByteArray body = text.mid(text.indexOf("\r\n\r\n") + 4);
        QCOMPARE(body, QByteArray("ok\r\n..\r\nMAIL FROM:<x@z.test>\r\n\r\n..\r\n\r\n.\r\nQUIT\r\n"));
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
        QVERIFY(send(mailer, QStringLiteral("M"), server.port(), Auth));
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
        QVERIFY(send(mailer, QStringLiteral("First"), server.port(), Auth));
        QVERIFY(send(mailer, QStringLiteral("Second"), server.port()));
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
        QVERIFY(send(again.mailer, QStringLiteral("Later"), server.port()));
        QVERIFY(again.settled(QStringLiteral("Later|0|Email(s) sent")));
        QCOMPARE(again.lines.filter(QStringLiteral(" was not verified (")).size(), 1);
    }

    // The server may take its time with the replies to DATA and to the end of the text (the mail
    // standard allows minutes); a server that stays silent still ends the message with one
    // "Timeout", after the limit of the step it was silent at. The next message follows.
    void replyTimeLimitsPerStep_data()
    {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<int>("atLeast"); // ms from the command to the "Timeout"
        const int L = FakeSmtpServer::Action::Late;
        const int S = FakeSmtpServer::Action::Stall;
        QTest::newRow("reply to DATA after three step limits")
            << QByteArray("DATA") << L << 1200 << true << 0;
        QTest::newRow("final reply after three step limits") << QByteArray("DOT") << L << 1200 << true << 0;
        QTest::newRow("silence after DATA") << QByteArray("DATA") << S << 0 << false << 2000;
        QTest::newRow("silence after the text") << QByteArray("DOT") << S << 0 << false << 2500;
        QTest::newRow("silence after MAIL FROM") << QByteArray("MAIL") << S << 0 << false << 400;
    }
    void replyTimeLimitsPerStep()
    {
        QFETCH(QByteArray, step);
        QFETCH(int, kind);
        QFETCH(int, delay);
        QFETCH(bool, sent);
        QFETCH(int, atLeast);
        FakeSmtpServer server;
        server.scriptedConnections = 1;
        server.actions.insert(step, {FakeSmtpServer::Action::Kind(kind), {}, delay});
        QVERIFY(server.start());
        SMTPMailer::Timing t = fast();
        t.dataReply = 2000;
        t.textReply = 2500;
        Client r(t);
        // From "Connected" (MAIL FROM goes out right after it) to "Timeout": at least the limit
        // of the step the server was silent at.
        QElapsedTimer clock;
        qint64 commandAt = -1;
        qint64 timeoutAt = -1;
        r.also = [&](const QString &id, const QString &msg, qint16) {
            if (id == QLatin1String("First") && msg == QLatin1String("Connected"))
                commandAt = clock.elapsed();
            if (id == QLatin1String("First") && msg == QLatin1String("Timeout"))
                timeoutAt = clock.elapsed();
        };
        clock.start();
        QVERIFY(
            send(r.mailer, QStringLiteral("First"), server.port(), QString(), QStringLiteral("a@x.test")));
        QVERIFY(send(r.mailer, QStringLiteral("Next"), server.port(), Auth));
        QVERIFY(r.settled(QStringLiteral("Next|0|Email(s) sent"), 20000));
        const QStringList first = r.of(QStringLiteral("First"));
        if (sent) {
            QCOMPARE(first.last(), QStringLiteral("First|0|Email(s) sent"));
            QVERIFY2(first.filter(QStringLiteral("|-1|")).isEmpty(), qPrintable(first.join('\n')));
            return;
        }
        QCOMPARE(first.filter(QStringLiteral("|-1|")), QStringList{"First|-1|Timeout"});
        QVERIFY(!first.contains(QStringLiteral("First|0|Email(s) sent")));
        QVERIFY(commandAt >= 0 && timeoutAt >= 0);
        QVERIFY2(timeoutAt - commandAt >= atLeast, qPrintable(QString::number(timeoutAt - commandAt)));
    }

    // With the program's own limits, a server that stores the message for six seconds before it
    // answers gets it counted as sent.
    void finalReplyAfterSixSecondsIsSent()
    {
        FakeSmtpServer server;
        server.actions.insert("DOT", FakeSmtpServer::late(6000));
        QVERIFY(server.start());
        Client r(SMTPMailer::Timing{});
        QVERIFY(send(r.mailer, QStringLiteral("M"), server.port()));
        QVERIFY(r.settled(QString(), 20000));
        QCOMPARE(r.lines.last(), QStringLiteral("M|0|Email(s) sent"));
        QVERIFY(r.lines.filter(QStringLiteral("|-1|")).isEmpty());
        QVERIFY(server.last()->received.endsWith("\r\n.\r\nQUIT\r\n"));
    }

    // Only the reply a step waits for moves the dialogue on: anything else ends the message as
    // failed, with the reply in the report, and never as sent; a reply that comes while the text
    // is still being written means the server did not get it whole. The next message goes out.
    void onlyTheExpectedReplyCounts_data()
    {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<FakeSmtpServer::Action>("action");
        QTest::addColumn<QString>("report");
        QTest::newRow("250 to DATA") << QByteArray("DATA") << FakeSmtpServer::reply("250 2.0.0 Ok\r\n")
                                     << "Email not sent: unexpected reply: 250 2.0.0 Ok";
        QTest::newRow("250 while the text is written")
            << QByteArray("TEXT") << FakeSmtpServer::early("250 2.0.0 Ok: queued\r\n")
            << "Email not sent: the server answered before the whole message was sent: 250 2.0.0 Ok: queued";
        QTest::newRow("354 to MAIL FROM") << QByteArray("MAIL") << FakeSmtpServer::reply("354 go on\r\n")
                                          << "Email not sent: unexpected reply: 354 go on";
        QTest::newRow("greeting that is no greeting")
            << QByteArray("GREETING") << FakeSmtpServer::reply("120 wait\r\n")
            << "Email not sent: unexpected reply: 120 wait";
        QTest::newRow("334 to the password") << QByteArray("PASS") << FakeSmtpServer::reply("334 again\r\n")
                                             << "Email not sent: unexpected reply: 334 again";
    }
    void onlyTheExpectedReplyCounts()
    {
        QFETCH(QByteArray, step);
        QFETCH(FakeSmtpServer::Action, action);
        QFETCH(QString, report);
        FakeSmtpServer server;
        server.scriptedConnections = 1;
        server.actions.insert(step, action);
        QVERIFY(server.start());
        Client r;
        // A text far larger than the connection's buffers: most of it is still unwritten when
        // an early reply comes.
        const QString body = QStringLiteral("level 12.5 bar\r\n").repeated(step == "TEXT" ? 500000 : 1);
        QVERIFY(r.mailer.DoSendMessage(QStringLiteral("First"), QStringLiteral("127.0.0.1"),
                                       qint16(server.port()), QStringLiteral("Ops"),
                                       QStringLiteral("s@x.test"), QStringLiteral("a@x.test"),
                                       QStringLiteral("Alarm"), body, Auth));
        QVERIFY(send(r.mailer, QStringLiteral("Next"), server.port()));
        QVERIFY(r.settled(QStringLiteral("Next|0|Email(s) sent"), 20000));
        const QStringList first = r.of(QStringLiteral("First"));
        QCOMPARE(first.filter(QStringLiteral("|-1|")), QStringList{QStringLiteral("First|-1|") + report});
        QVERIFY(!first.contains(QStringLiteral("First|0|Email(s) sent")));
        QCOMPARE(server.connectionCount(), 2);
    }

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
            QVERIFY(send(mailer, QString::fromLatin1(id), server.port(), Auth,
                         QString::fromLatin1(id).toLower() + QStringLiteral("@x.test")));
        QVERIFY(send(mailer, QStringLiteral("D"), server.port(), QString(), QStringLiteral("d@x.test")));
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
            QVERIFY(send(r.mailer, QString::fromLatin1(id), server.port(), Auth,
                         QString::fromLatin1(id).toLower() + QStringLiteral("@x.test")));
        QVERIFY(send(r.mailer, QStringLiteral("C"), server.port(), QString(), QStringLiteral("c@x.test")));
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
        QVERIFY(send(r.mailer, QStringLiteral("M"), server.port()));
        QVERIFY(r.settled());
        QCOMPARE(r.lines.last(), QStringLiteral("M|0|Email(s) sent"));
        QTRY_VERIFY(server.last()->closed);
        QCOMPARE(server.last()->closeError, QStringLiteral("The TLS/SSL connection has been closed"));
    }

    // The default mail client: no check runs, and the hand-off is reported once it was made, or as
    // an error when it failed; the next message follows either way.
    void handOffToTheDefaultMailClient_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("report");
        QTest::newRow("handed off")
            << 0 << "M|0|Email information sent to default mail client for 'a@x.test, b@y.test'";
        QTest::newRow("no mail program")
            << 3 << "M|-1|Email not handed to the default mail client: no mail program was found";
    }
    void handOffToTheDefaultMailClient()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, report);
        QTemporaryDir bin;
        const QString argsFile = bin.filePath(QStringLiteral("args"));
        QFile stub(bin.filePath(QStringLiteral("xdg-email")));
        QVERIFY(stub.open(QIODevice::WriteOnly));
        stub.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" + argsFile.toLocal8Bit() + "\"\nexit " +
                   QByteArray::number(exitCode) + "\n");
        stub.close();
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);

        FakeSmtpServer server;
        QVERIFY(server.start());
        Client r;
        SMTPMailer &mailer = r.mailer;
        bool ranBeforeReport = false;
        r.also = [&](const QString &id, const QString &, qint16) {
            if (id == QLatin1String("M"))
                ranBeforeReport = QFile::exists(argsFile);
        };
        QVERIFY(mailer.DoSendMessage(QStringLiteral("M"), QString(), 0, QStringLiteral("Ops"), QString(),
                                     QStringLiteral("a@x.test; <b@y.test>"), QStringLiteral("Alarm"),
                                     QStringLiteral("Line 1\r\nLine 2"), Auth, true));
        QVERIFY(send(mailer, QStringLiteral("Next"), server.port()));
        QVERIFY(r.settled(QStringLiteral("Next|0|Email(s) sent")));
        qputenv("PATH", path);

        QCOMPARE(r.of(QStringLiteral("M")), QStringList{report});
        QVERIFY(ranBeforeReport);
        QFile args(argsFile);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(
            args.readAll().split('\0'),
            (QList<QByteArray>{"mailto:a@x.test,b@y.test?subject=Alarm&body=Line%201%0D%0ALine%202", ""}));
    }
};

QTEST_GUILESS_MAIN(tst_SmtpMailer)
#include "tst_smtpmailer.moc"
