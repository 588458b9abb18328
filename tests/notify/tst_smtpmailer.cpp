// The mail client against a scripted SMTP server on loopback: the whole wire text of a dialogue,
// greetings and replies in any shape, every failure at every step ending in one report with the
// queue moving on, the time each reply may take, success only on the reply each step expects,
// messages queued during a dialogue, refused arguments, header injection, and the hand-off to the
// default mail client. Reuse of a connection and STARTTLS have tests of their own
// (tst_smtpreuse, tst_smtptls).
#include "../core/CoreTestSupport.h"
#include "../platform/XdgEmailStub.h"
#include "SmtpTestClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {
// The error log's lines about e-mails that were not sent.
QStringList notSentLines()
{
    // Splits the error log on CR LF and keeps only its "not sent" entries, so callers can count
    // them; the tests that use it first remove the error log file, which keeps the count to their
    // own messages.
    return errorLogText().split(QStringLiteral("\r\n")).filter(QStringLiteral(" E-mail not sent from "));
}
} // namespace

// Each test builds its own scripted server and a Client around a fresh SMTPMailer, so no
// connection, queue or script carries over from one test to the next; the reports a test checks
// are the Client's lines, each in the form "ID|code|text".
class tst_SmtpMailer : public QObject
{
    Q_OBJECT

private slots:
    // A whole dialogue with log-on and two recipients, byte for byte, and its reports.
    void wholeDialogueWireText()
    {
        // Left unscripted, the server answers every step with success and its EHLO reply offers no
        // STARTTLS, which is why a report about an unencrypted log-on appears below.
        FakeSmtpServer server;
        QVERIFY(server.start());
        Client r;
        SMTPMailer &mailer = r.mailer;
        const QString id = QStringLiteral("Pump House [10.0.0.5:80]");
        QVERIFY(mailer.DoSendMessage(id, QStringLiteral("127.0.0.1"), qint16(server.port()),
                                     QStringLiteral("Jo \"Q\" X"), QStringLiteral("s@x.test"),
                                     QStringLiteral("a@x.test; <b@y.test>, c"), QStringLiteral("Alarm"),
                                     QStringLiteral("Line 1\r\n.dot\r\nend"), Auth));
        // The dialogue has to be over before the bytes the server received are compared.
        QVERIFY(r.settled());

        QCOMPARE(server.connectionCount(), 1);
        // The expected text puts '*' where the Date and Message-ID values stand, since they change
        // on every run; their shape is checked separately against the raw wire.
        QCOMPARE(masked(server.last()->received),
                 "EHLO " + helo().toLatin1() + "\r\nAUTH LOGIN\r\n" + User.toLatin1() + "\r\n" +
                     Password.toLatin1() +
                     "\r\nMAIL FROM: <s@x.test>\r\nRCPT TO: <a@x.test>\r\nRCPT TO: <b@y.test>\r\nDATA\r\n"
                     "From: \"Jo Q X\" <s@x.test>\r\nTo: <a@x.test>, <b@y.test>\r\nSubject: Alarm\r\n"
                     "Date: *\r\nMessage-ID: <*>\r\nMime-Version: 1.0\r\n"
                     "Content-Type: text/plain; charset=\"utf-8\"\r\n"
                     "Content-Transfer-Encoding: quoted-printable\r\nX-Mailer: " +
                     ProgramTitle().toLatin1() + "\r\n\r\nLine 1\r\n=2Edot\r\nend\r\n.\r\nQUIT\r\n");
        // The notice about the log-on going out unencrypted comes between "Connecting..." and
        // "Connected", and it carries code 0, not -1.
        const QString clearLogOn = id + "|0|The log-on to 127.0.0.1:" + QString::number(server.port()) +
                                   " was sent unencrypted because the server offers no STARTTLS";
        QCOMPARE(r.lines, (QStringList{id + "|0|Connecting...", clearLogOn, id + "|0|Connected",
                                       id + "|0|Sending to a@x.test, b@y.test", id + "|0|Email(s) sent"}));
        // The Date and Message-ID values are well formed.
        const QString wire = QString::fromUtf8(server.last()->received);
        // Date follows the mail standard's form, for example "Tue, 04 Mar 2025 10:15:00 +0100": a
        // three-letter day, a two-digit day, a three-letter month, the year, the time and a signed
        // four-digit offset.
        QVERIFY(wire.contains(QRegularExpression(QStringLiteral(
            "\r\nDate: [A-Z][a-z]{2}, \\d\\d [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\r\n"))));
        // The Message-ID's local part is 36 characters of hex digits and dashes, which is the
        // textual shape of a UUID, followed by '@' and a host with no blank or '>'.
        QVERIFY(wire.contains(
            QRegularExpression(QStringLiteral("\r\nMessage-ID: <[0-9a-f-]{36}@[^>\\s]+>\r\n"))));
    }

    // Greetings and replies in any shape give the same dialogue.
    void repliesInAnyShape_data()
    {
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<QByteArray>("ehlo");
        // piece goes into server.pieceSize; the row names use 1 for byte by byte and 5 for pieces
        // of five.
        QTest::addColumn<int>("piece");
        const QByteArray ehlo = "250-fake.test\r\n250-AUTH LOGIN\r\n250 8BITMIME\r\n";
        QTest::newRow("multi-line greeting")
            << QByteArray("220-fake.test ESMTP\r\n220-no spam\r\n220 ready\r\n") << ehlo << 0;
        QTest::newRow("every reply byte by byte") << QByteArray("220-a\r\n220 b\r\n") << ehlo << 1;
        QTest::newRow("pieces of five") << QByteArray("220 ready\r\n") << ehlo << 5;
        // Lines ending in a bare LF, in both the greeting and the EHLO reply, have to be read as
        // whole lines too.
        QTest::newRow("line ends without CR")
            << QByteArray("220-a\n220 b\n") << QByteArray("250-x\n250 y\n") << 0;
        // A single-line "250" answers EHLO with no list of extensions; no log-on is asked for here
        // anyway, because sendAlarm gets no Auth.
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
        // Five seconds per reply, because a multi-line reply sent one byte at a time can take far
        // longer than fast() allows.
        t.timeOut = 5000; // replies dribbling in byte by byte on a busy machine
        Client r(t);
        SMTPMailer &mailer = r.mailer;
        QVERIFY(sendAlarm(mailer, QStringLiteral("M"), server.port()));
        QVERIFY(r.settled());
        // Expects four reports (Connecting, the unencrypted notice, Connected, sent; the sending
        // report is left out because this is a plain alarm); QVERIFY2 prints them all if the count
        // is wrong.
        QVERIFY2(r.lines.size() == 4, qPrintable(r.lines.join('\n')));
        // With no log-on the wire is the plain dialogue around the default alarm text, whatever
        // the shape of the greeting and replies.
        QCOMPARE(masked(server.last()->received),
                 plainDialogue(messageText("<a@x.test>", "Alarm", "Level high")));
        QCOMPARE(r.lines.last(), QStringLiteral("M|0|Email(s) sent"));
        QCOMPARE(r.lines.size(), 4);
    }

    // A server that refuses EHLO is greeted with HELO, and no log-on follows it.
    void heloWhenEhloIsRefused()
    {
        FakeSmtpServer server;
        // actions are keyed by the step name; a 5xx reply to EHLO is what makes the client fall
        // back to HELO.
        server.actions.insert("EHLO", FakeSmtpServer::reply("500 5.5.1 command unrecognized\r\n"));
        QVERIFY(server.start());
        Client r;
        SMTPMailer &mailer = r.mailer;
        // Auth is given but never used: HELO brings no list of extensions, and the expected wire
        // goes from HELO straight to MAIL FROM.
        QVERIFY(sendAlarm(mailer, QStringLiteral("M"), server.port(), Auth));
        QVERIFY(r.settled());
        const QByteArray h = helo().toLatin1();
        QCOMPARE(masked(server.last()->received),
                 "EHLO " + h + "\r\nHELO " + h +
                     "\r\nMAIL FROM: <s@x.test>\r\nRCPT TO: <a@x.test>\r\nDATA\r\n" +
                     messageText("<a@x.test>", "Alarm", "Level high") + "QUIT\r\n");
        QCOMPARE(r.lines.last(), QStringLiteral("M|0|Email(s) sent"));
        // The refused EHLO is not reported as an error, because the fallback to HELO recovers from
        // it.
        QVERIFY(!r.lines.join(QLatin1Char('\n')).contains(QLatin1String("|-1|")));
    }

    // Which Authentication values log on.
    void authentication_data()
    {
        // auth is "user:password" with each part already encoded; logOn is the exact text expected
        // between the EHLO line and MAIL FROM.
        QTest::addColumn<QString>("auth");
        QTest::addColumn<QByteArray>("logOn");
        QTest::newRow("none") << QString() << QByteArray();
        // An empty user means no log-on at all, even when a password part is present.
        QTest::newRow("both parts empty") << ":" << QByteArray();
        QTest::newRow("password without user") << ":cHc=" << QByteArray();
        // A user with no colon still logs on, and the password line is sent empty, giving the
        // "\r\n\r\n" at the end.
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
        QVERIFY(sendAlarm(mailer, QStringLiteral("M"), server.port(), auth));
        QVERIFY(r.settled());
        const QByteArray wire = server.last()->received;
        // Skips the EHLO line; with no log-on the rest starts directly at MAIL FROM, so the text
        // before it is empty.
        const QByteArray afterEhlo = wire.mid(wire.indexOf("\r\n") + 2);
        QCOMPARE(afterEhlo.left(afterEhlo.indexOf("MAIL FROM")), logOn);
        QCOMPARE(r.lines.last(), QStringLiteral("M|0|Email(s) sent"));
    }

    // Every failure at every step ends the message with exactly one report and one line in the
    // error log, which names the step and why; no credentials are ever shown; the next message goes
    // out over a new connection.
    void failureAtEveryStep_data()
    {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("reason");
        // R, S and C are the three scripted kinds: reply with the given text, stay silent, or
        // close the connection.
        const int R = FakeSmtpServer::Action::Reply;
        const int S = FakeSmtpServer::Action::Stall;
        const int C = FakeSmtpServer::Action::Close;
        // Each pair is the script's step key and the name the error log uses for that step; RCPT2
        // is the second recipient's RCPT TO, reached only because two recipients are sent.
        const QList<std::pair<QByteArray, QString>> steps{
            {"GREETING", "the greeting"},
            {"EHLO", "EHLO"},
            {"AUTH", "AUTH LOGIN"},
            {"USER", "the user name of the log-on"},
            {"PASS", "the password of the log-on"},
            {"MAIL", "MAIL FROM <s@x.test>"},
            {"RCPT", "RCPT TO <a@x.test>"},
            {"RCPT2", "RCPT TO <b@y.test>"},
            {"DATA", "DATA"},
            {"DOT", "the message text"}};
        for (const auto &[step, at] : steps) {
            // EHLO is refused with 421 rather than 554, because a 5xx to EHLO leads to the HELO
            // fallback and not to a failure.
            const QByteArray refusal = step == "EHLO" ? QByteArray("421 4.3.2 Service shutting down")
                                                      : "554 5.7.1 Refused at " + step;
            QTest::addRow("%s refused", step.constData())
                << step << R << refusal + "\r\n" << QString::fromLatin1(refusal)
                << " refused " + (step == "GREETING" ? QStringLiteral("the connection") : at) + ": " +
                       QString::fromLatin1(refusal);
            // A silent step reports "Timeout"; the log names the step and its limit, or, at the
            // greeting, that no greeting came from the host.
            QTest::addRow("%s stalls", step.constData())
                << step << S << QByteArray() << "Timeout"
                << (step == "GREETING" ? QStringLiteral("no greeting from 127.0.0.1:") : " to " + at + " within ");
            QTest::addRow("%s closes", step.constData())
                << step << C << QByteArray() << "Error: "
                << " ended at " + at + ": The remote host closed the connection";
        }
        // The lines of a multi-line refusal are joined with blanks in both the report and the log.
        QTest::newRow("multi-line refusal")
            << QByteArray("MAIL") << R << QByteArray("452-4.3.1 Insufficient\r\n452 4.3.1 storage\r\n")
            << "452-4.3.1 Insufficient 452 4.3.1 storage"
            << " refused MAIL FROM <s@x.test>: 452-4.3.1 Insufficient 452 4.3.1 storage";
        // Text that is not an SMTP reply at all fails the step and is quoted in the reason.
        QTest::newRow("garbage instead of a reply")
            << QByteArray("MAIL") << R << QByteArray("hello there\r\n") << "hello there"
            << " sent what is no SMTP reply at MAIL FROM <s@x.test>: hello there";
    }
    void failureAtEveryStep()
    {
        QFETCH(QByteArray, step);
        QFETCH(int, kind);
        QFETCH(QByteArray, reply);
        QFETCH(QString, report);
        QFETCH(QString, reason);
        QFile::remove(ErrorLogFile());
        FakeSmtpServer server;
        // Only the first connection follows the script, so "Next" runs a clean dialogue on the
        // second connection.
        server.scriptedConnections = 1;
        server.actions.insert(step, {FakeSmtpServer::Action::Kind(kind), reply});
        QVERIFY(server.start());
        Client r;
        SMTPMailer &mailer = r.mailer;
        // Auth and two recipients make the dialogue pass through every step in the list, including
        // USER, PASS and RCPT2.
        QVERIFY(sendAlarm(mailer, QStringLiteral("First"), server.port(), Auth,
                          QStringLiteral("a@x.test, b@y.test")));
        QVERIFY(sendAlarm(mailer, QStringLiteral("Next"), server.port()));
        QVERIFY(r.settled(QStringLiteral("Next|0|Email(s) sent")));

        const QStringList first = r.of(QStringLiteral("First"));
        QVERIFY2(first.last().startsWith(QStringLiteral("First|-1|") + report), qPrintable(first.join('\n')));
        // The failure produces one "-1" report and nothing more, even when a close follows a
        // refusal.
        QCOMPARE(first.filter(QStringLiteral("|-1|")).size(), 1);
        QVERIFY(!first.contains(QStringLiteral("First|0|Email(s) sent")));
        // The next message starts only after the failed one has ended.
        QVERIFY(r.indexOf(first.last()) < r.indexOf(QStringLiteral("Next|0|Connecting...")));
        // Two connections: the failed one is not reused for "Next".
        QCOMPARE(server.connectionCount(), 2);
        for (const QString &line : std::as_const(r.lines))
            for (const QString &secret : Secrets)
                QVERIFY2(!line.contains(secret), qPrintable(line));
        // After a refusal nothing but QUIT is sent.
        if (kind == FakeSmtpServer::Action::Reply && step != "GREETING") {
            const QByteArray wire = server.connections[0]->received;
            QVERIFY(wire.endsWith("\r\nQUIT\r\n"));
        }
        // The error log has the one line, with all the recipients and why.
        const QStringList logged = notSentLines();
        QCOMPARE(logged.size(), 1);
        // Drops the first three blank-separated fields so that the entry starts at "E-mail not
        // sent".
        const QString entry = logged[0].section(QLatin1Char(' '), 3);
        const QString head = QStringLiteral(
            "E-mail not sent from First; to a@x.test, b@y.test; subject \"Alarm\"; handed over at ");
        QVERIFY2(entry.startsWith(head), qPrintable(entry));
        const QString why = entry.section(QStringLiteral("; reason: "), 1);
        QVERIFY2(why.contains(reason), qPrintable(entry));
        // The " (Timeout)" suffix appears exactly when the server was silent, and never for a
        // refusal or a close.
        QCOMPARE(why.endsWith(QStringLiteral(" (Timeout)")), kind == FakeSmtpServer::Action::Stall);
        for (const QString &secret : Secrets)
            QVERIFY2(!entry.contains(secret), qPrintable(entry));
    }

    // The server took the message and does not answer QUIT: the message counts as sent.
    void silentAfterQuitStillSent()
    {
        FakeSmtpServer server;
        // The server stays silent at QUIT, after the message text has already been accepted.
        server.actions.insert("QUIT", FakeSmtpServer::stall());
        QVERIFY(server.start());
        Client r;
        SMTPMailer &mailer = r.mailer;
        QVERIFY(sendAlarm(mailer, QStringLiteral("M"), server.port()));
        QVERIFY(r.settled());
        QCOMPARE(r.lines.last(), QStringLiteral("M|0|Email(s) sent"));
        QVERIFY(server.last()->received.endsWith("\r\n.\r\nQUIT\r\n"));
    }

    void connectionRefused()
    {
        // The probe server is destroyed at the end of its block, so its port is closed when
        // "First" tries to connect and the connection is refused.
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
        QVERIFY(sendAlarm(mailer, QStringLiteral("First"), port));
        QVERIFY(sendAlarm(mailer, QStringLiteral("Next"), server.port()));
        QVERIFY(r.settled(QStringLiteral("Next|0|Email(s) sent")));
        // The refused connection gives "First" exactly one report, an error starting "Error: 0 ",
        // and "Next" still goes out afterwards.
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
        // also is called for each report; Third is queued the first time First reports
        // "Connecting...", while the first dialogue is under way.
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
        QVERIFY(sendAlarm(mailer, QStringLiteral("First"), a.port(), Auth));
        QVERIFY(mailer.DoSendMessage(QStringLiteral("Second"), QStringLiteral("127.0.0.1"), qint16(b.port()),
                                     QStringLiteral("Ops"), QStringLiteral("s@x.test"),
                                     QStringLiteral("b@y.test"), QStringLiteral("Second"),
                                     QStringLiteral("2")));
        // Both messages are still waiting in the queue and no report has been made yet; because
        // nothing was being sent when they were queued, neither gets a busy report.
        QCOMPARE(mailer.queueLength(), 2);
        QVERIFY(r.lines.isEmpty()); // nothing was being sent: no busy report
        QVERIFY(r.settled(QStringLiteral("Third|0|Email(s) sent")));

        // Only Third, queued while a dialogue was running, starts with the busy report, which has
        // code 6.
        QCOMPARE(r.of(QStringLiteral("Third")).first(), QStringLiteral("Third|6|Email client is busy"));
        for (const char *id : {"First", "Second", "Third"})
            QCOMPARE(r.of(QString::fromLatin1(id)).filter(QStringLiteral("|0|Email(s) sent")).size(), 1);
        QVERIFY(r.indexOf(QStringLiteral("First|0|Email(s) sent")) <
                r.indexOf(QStringLiteral("Second|0|Connecting...")));
        QVERIFY(r.indexOf(QStringLiteral("Second|0|Email(s) sent")) <
                r.indexOf(QStringLiteral("Third|0|Connecting...")));
        // Server a saw First and then Third over separate connections, with log-on only on the
        // first; server b saw Second alone.
        QCOMPARE(a.connectionCount(), 2);
        QCOMPARE(b.connectionCount(), 1);
        QVERIFY(a.connections[0]->received.contains("AUTH LOGIN\r\n" + User.toLatin1() + "\r\n"));
        QVERIFY(a.connections[0]->received.contains("RCPT TO: <a@x.test>\r\nDATA"));
        QVERIFY(!a.connections[1]->received.contains("AUTH"));
        QVERIFY(a.connections[1]->received.contains("RCPT TO: <c@z.test>\r\nDATA"));
        QVERIFY(!b.connections[0]->received.contains("AUTH"));
        QVERIFY(b.connections[0]->received.contains("RCPT TO: <b@y.test>\r\nDATA"));
    }

    // Arguments refused before anything is queued, in the order of the checks; nothing connects,
    // and the error log says that the message was not sent, and why.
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
        // A blank server is reported even when the port, sender and recipients are bad as well,
        // because the server is checked first.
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
        // Entries without '@' and an empty "<>" are all dropped, which leaves no recipient.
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
        QFile::remove(ErrorLogFile());
        FakeSmtpServer fake;
        QVERIFY(fake.start());
        // Rows that would pass the port check are pointed at the fake server, so any connection
        // made by mistake would be counted.
        if (server == QLatin1String("127.0.0.1") && port == 25)
            port = fake.port();
        Client r;
        SMTPMailer &mailer = r.mailer;
        // A refused argument makes DoSendMessage return false and report at once; nothing is
        // queued.
        QVERIFY(!mailer.DoSendMessage(QStringLiteral("Main"), server, qint16(port), QStringLiteral("Ops"),
                                      sender, recipients, QStringLiteral("S"), QStringLiteral("B")));
        QCOMPARE(r.lines, QStringList{"Main|" + report});
        const QStringList logged = notSentLines();
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged[0].contains(QStringLiteral(" E-mail not sent from Main; to ")) &&
                     logged[0].endsWith(QStringLiteral("; reason: ") + report.section(QLatin1Char('|'), 1)),
                 qPrintable(logged[0]));
        QCOMPARE(mailer.queueLength(), 0);
        // Leaves time for a connection made by mistake to reach the fake server before the count
        // is checked.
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
        // Every field carries CR or LF. The QString() and false arguments mean no log-on and no
        // hand-off to the default mail client; the last argument carries CR LF as well, and the
        // header check below shows it adds no header line.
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
        // 6 is the length of "DATA\r\n", so dataAt is where the message text starts.
        const qsizetype dataAt = wire.indexOf("DATA\r\n") + 6;
        const QList<QByteArray> commands = wire.left(dataAt).split('\n');
        // The commands split on LF into five parts, which proves the addresses added no command of
        // their own.
        QCOMPARE(commands.size(), 5); // EHLO, MAIL, RCPT, DATA and the empty rest
        // CR and LF are removed from the address, and so are its inner angle brackets, so the
        // injected RCPT stays inside the MAIL FROM argument.
        QCOMPARE(commands[1], QByteArray("MAIL FROM: <s@x.testRCPT TO:evil@z.test>\r"));
        QCOMPARE(commands[2], QByteArray("RCPT TO: <a@x.testDATA>\r"));
        const QByteArray text = wire.mid(dataAt);
        QCOMPARE(text.count("\r\n.\r\n"), 1);
        QVERIFY(text.endsWith("\r\n.\r\nQUIT\r\n"));
        const QByteArray headers = text.left(text.indexOf("\r\n\r\n"));
        static const QList<QByteArray> names{
            "From: ",       "To: ",           "Subject: ",      "Date: ",
            "Message-ID: ", "Mime-Version: ", "Content-Type: ", "Content-Transfer-Encoding: ",
            "X-Mailer: "};
        for (const QByteArray &line : headers.split('\n')) {
            // Removes the line's own CR first, so that any CR left in the line fails the check.
            const QByteArray l = line.endsWith('\r') ? line.left(line.size() - 1) : line;
            QVERIFY2(
                std::any_of(names.begin(), names.end(), [&](const QByteArray &n) { return l.startsWith(n); }),
                l.constData());
            QVERIFY(!l.contains('\r'));
        }
        QVERIFY(headers.contains("\r\nSubject: Low ON (CH1)Bcc: victim@z.testX-Evil: 2\r\n"));
        QVERIFY(headers.contains("From: \"OpsX-Evil: 1\" <s@x.testRCPT TO:evil@z.test>\r\n"));
        const QByteArray body = text.mid(text.indexOf("\r\n\r\n") + 4);
        // A bare LF, a bare CR and the pair "\n\r" each become CR LF, and the lone-dot lines are
        // sent as "=2E", so the only "\r\n.\r\n" on the wire is the real end of the text.
        QCOMPARE(body, QByteArray("ok\r\n=2E\r\nMAIL FROM:<x@z.test>\r\n\r\n=2E\r\n\r\n.\r\nQUIT\r\n"));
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
        // 1200 ms is named as three step limits, so fast() allows 400 ms per step, which is also
        // the minimum the MAIL FROM row expects; the longer limits for DATA and the text are set
        // in the test.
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
        // The action is {kind, reply text, delay in ms}; Late answers after the delay and Stall
        // never answers.
        server.actions.insert(step, {FakeSmtpServer::Action::Kind(kind), {}, delay});
        QVERIFY(server.start());
        SMTPMailer::Timing t = fast();
        // The reply to DATA may take up to 2000 ms and the reply to the end of the text up to 2500
        // ms, far beyond the normal step limit.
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
        // First has no log-on, so MAIL FROM is the command sent right after "Connected", which
        // makes that report the start of the timing.
        QVERIFY(sendAlarm(r.mailer, QStringLiteral("First"), server.port(), QString(),
                          QStringLiteral("a@x.test")));
        QVERIFY(sendAlarm(r.mailer, QStringLiteral("Next"), server.port(), Auth));
        // A longer wait for the whole run, since the silent rows use the time limits in full
        // before "Next" can start.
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
        // Example: in the "silence after DATA" row, MAIL FROM, RCPT and DATA follow "Connected",
        // and then 2000 ms of silence pass, so at least 2000 ms lie between the two reports.
        QVERIFY2(timeoutAt - commandAt >= atLeast, qPrintable(QString::number(timeoutAt - commandAt)));
    }

    // With the program's own limits, a server that stores the message for six seconds before it
    // answers gets it counted as sent.
    void finalReplyAfterSixSecondsIsSent()
    {
        FakeSmtpServer server;
        server.actions.insert("DOT", FakeSmtpServer::late(6000));
        QVERIFY(server.start());
        // Timing{} keeps the program's own limits; the final reply comes 6000 ms after the end of
        // the text.
        Client r(SMTPMailer::Timing{});
        QVERIFY(sendAlarm(r.mailer, QStringLiteral("M"), server.port()));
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
        // TEXT is the step while the body is being written; the early reply arrives before the
        // end-of-text dot has gone out.
        QTest::newRow("250 while the text is written")
            << QByteArray("TEXT") << FakeSmtpServer::early("250 2.0.0 Ok: queued\r\n")
            << "Email not sent: the server answered before the whole message was sent: 250 2.0.0 Ok: queued";
        QTest::newRow("354 to MAIL FROM") << QByteArray("MAIL") << FakeSmtpServer::reply("354 go on\r\n")
                                          << "Email not sent: unexpected reply: 354 go on";
        QTest::newRow("greeting that is no greeting")
            << QByteArray("GREETING") << FakeSmtpServer::reply("120 wait\r\n")
            << "Email not sent: unexpected reply: 120 wait";
        // A 334 reply to the password asks for more input, which is not the success that ends the
        // log-on, so the message fails.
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
        QVERIFY(sendAlarm(r.mailer, QStringLiteral("Next"), server.port()));
        QVERIFY(r.settled(QStringLiteral("Next|0|Email(s) sent"), 20000));
        const QStringList first = r.of(QStringLiteral("First"));
        QCOMPARE(first.filter(QStringLiteral("|-1|")), QStringList{QStringLiteral("First|-1|") + report});
        QVERIFY(!first.contains(QStringLiteral("First|0|Email(s) sent")));
        // A failure at any step closes the connection, so "Next" needs a second one.
        QCOMPARE(server.connectionCount(), 2);
    }

    // The default mail client: no check runs, and the hand-off is reported once it was made, or as
    // an error when it failed, which the error log says too; the next message follows either way.
    void handOffToTheDefaultMailClient_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("report");
        // exitCode is what the stub in place of the default mail client exits with; 0 means the
        // hand-off is accepted.
        QTest::newRow("handed off")
            << 0 << "M|0|Email information sent to default mail client for 'a@x.test, b@y.test'";
        QTest::newRow("no mail program")
            << 3 << "M|-1|Email not handed to the default mail client: no mail program was found";
    }
    void handOffToTheDefaultMailClient()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, report);
        QFile::remove(ErrorLogFile());
        XdgEmailStub stub;
        QVERIFY(stub.make(exitCode));

        FakeSmtpServer server;
        QVERIFY(server.start());
        Client r;
        SMTPMailer &mailer = r.mailer;
        bool ranBeforeReport = false;
        // Records whether the stub had already been started when M made its report, proving the
        // report follows the hand-off.
        r.also = [&](const QString &id, const QString &, qint16) {
            if (id == QLatin1String("M"))
                ranBeforeReport = stub.started();
        };
        // The blank server, port 0 and blank sender pass because the last argument, true, chooses
        // the default mail client, where none of these checks run.
        QVERIFY(mailer.DoSendMessage(QStringLiteral("M"), QString(), 0, QStringLiteral("Ops"), QString(),
                                     QStringLiteral("a@x.test; <b@y.test>"), QStringLiteral("Alarm"),
                                     QStringLiteral("Line 1\r\nLine 2"), Auth, true));
        QVERIFY(sendAlarm(mailer, QStringLiteral("Next"), server.port()));
        QVERIFY(r.settled(QStringLiteral("Next|0|Email(s) sent")));

        // M makes exactly one report: the hand-off, or its failure with code -1.
        QCOMPARE(r.of(QStringLiteral("M")), QStringList{report});
        const QStringList logged = notSentLines();
        if (exitCode == 0) {
            // A successful hand-off adds no "not sent" line to the error log.
            QVERIFY2(logged.isEmpty(), qPrintable(logged.join('\n')));
        } else {
            QCOMPARE(logged.size(), 1);
            QVERIFY2(logged[0].contains(QStringLiteral(" E-mail not sent from M; to a@x.test, b@y.test; subject "
                                                       "\"Alarm\"; handed over at ")) &&
                         logged[0].endsWith(QStringLiteral(
                             "; reason: the default mail client did not take it: no mail program was found")),
                     qPrintable(logged[0]));
        }
        QVERIFY(ranBeforeReport);
        // The recipients are joined with ',' and lose their brackets, and the body is
        // percent-encoded: a blank becomes %20 and CR LF becomes %0D%0A.
        QCOMPARE(stub.recorded(),
                 QList<QByteArray>{"mailto:a@x.test,b@y.test?subject=Alarm&body=Line%201%0D%0ALine%202"});
    }
};

// The mail client writes the error log: it goes into a private home.
QARN_CORE_TEST_MAIN(tst_SmtpMailer)
#include "tst_smtpmailer.moc"
