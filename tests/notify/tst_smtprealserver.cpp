// The mail client against a real SMTP server: aiosmtpd on loopback with AUTH LOGIN, in the clear,
// behind STARTTLS with a certificate the client verifies and with a self-signed one it cannot
// verify, a burst of messages over one connection, a relay that limits what a connection carries,
// and one that stops reading a large text. The server (which holds every line to 1000 octets)
// must receive exactly the envelope, log-on and message the client was given, each message once,
// however long its lines and whatever its alphabet.
#include "../core/CoreTestSupport.h"
#include "AiosmtpdServer.h"
#include "LongHeaderTexts.h"
#include "MailReports.h"
#include "MailText.h"
#include "SMTPMailer.h"
#include "TestCertificates.h"
#include "TestTime.h"
#include "WinTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

namespace {
const QString User = QStringLiteral("alarm-desk");
const QString Password = QStringLiteral("Kx9-pump!house");

QString auth(const QString &user, const QString &password)
{
    return QString::fromLatin1(user.toUtf8().toBase64()) + QLatin1Char(':') +
           QString::fromLatin1(password.toUtf8().toBase64());
}

SMTPMailer::Timing timing()
{
    SMTPMailer::Timing t;
    t.queue = 20;
    t.timeOut = 5000; // a real server on a busy machine
    return t;
}

// Sends one alarm with the test's log-on to the server on `port` and waits until the client has
// reported it sent and has nothing more to do.
bool sendAlone(SMTPMailer &m, const Reports &r, const QString &id, quint16 port)
{
    if (!m.DoSendMessage(id, QStringLiteral("127.0.0.1"), qint16(port), QStringLiteral("Desk"),
                         QStringLiteral("desk@plant.test"), QStringLiteral("ops@plant.test"), id,
                         QStringLiteral("Level high"), auth(User, Password)))
        return false;
    return QTest::qWaitFor(
        [&] { return idle(m) && r.lines.contains(id + QStringLiteral("|0|Email(s) sent")); },
        QarnTest::scaled(30000));
}

// Queues `count` alarms at once, as one site's pass does: "Site i" to "opsi@plant.test" with the
// subject "Alarm i", each with the test's log-on.
bool queueAlarms(SMTPMailer &m, quint16 port, int count)
{
    for (int i = 0; i < count; ++i)
        if (!m.DoSendMessage(QStringLiteral("Site %1").arg(i), QStringLiteral("127.0.0.1"), qint16(port),
                             QStringLiteral("Desk"), QStringLiteral("desk@plant.test"),
                             QStringLiteral("ops%1@plant.test").arg(i), QStringLiteral("Alarm %1").arg(i),
                             QStringLiteral("Level high"), auth(User, Password)))
            return false;
    return true;
}

// The header block and the body of a received message.
QByteArray headersOf(const QByteArray &content)
{
    return content.left(content.indexOf("\r\n\r\n") + 2);
}
QByteArray bodyOf(const QByteArray &content)
{
    return content.mid(content.indexOf("\r\n\r\n") + 4);
}
QByteArray header(const QByteArray &content, const QByteArray &name)
{
    QByteArray value;
    bool in = false;
    for (const QByteArray &line : headersOf(content).split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        if (in && l.startsWith(' ')) {
            value += l;
            continue;
        }
        in = l.startsWith(name + ": ");
        if (in)
            value = l.mid(name.size() + 2);
    }
    return value;
}
QString decodeWords(const QByteArray &value)
{
    QString out;
    for (QByteArray w : value.split(' ')) {
        if (w.startsWith("=?UTF-8?B?") && w.endsWith("?="))
            out += QString::fromUtf8(QByteArray::fromBase64(w.mid(10, w.size() - 12)));
        else if (!w.isEmpty())
            out += QString::fromUtf8(w);
    }
    return out;
}

// The server received the alarms of queueAlarms each once, in order, each logged on.
void arrivedOnceEach(const AiosmtpdServer &server, int count)
{
    const QList<ReceivedMail> got = server.received();
    QStringList subjects;
    for (const ReceivedMail &m : got)
        subjects << QString::fromLatin1(header(m.content, "Subject"));
    QStringList expected;
    for (int i = 0; i < count; ++i)
        expected << QStringLiteral("Alarm %1").arg(i);
    QCOMPARE(subjects, expected);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(got[i].rcptTos, QStringList{QStringLiteral("ops%1@plant.test").arg(i)});
        QVERIFY(got[i].authenticated);
    }
}
} // namespace

class tst_SmtpRealServer : public QObject
{
    Q_OBJECT
    AiosmtpdServer plain;

private slots:
    void initTestCase() { QVERIFY2(plain.start(User, Password), "aiosmtpd did not start"); }

    void messageArrivesWithLogOn()
    {
        SMTPMailer mailer(timing(), nullptr);
        Reports r;
        r.listen(&mailer);
        const QString subject = QString::fromUtf8("Füllstand hoch (CH2) on Pump House – 07:59");
        const QString body = QStringLiteral("http://10.0.0.5:80\r\n\r\n.hidden line\nbare LF\n.\nend");
        QVERIFY(mailer.DoSendMessage(
            QStringLiteral("Pump House [10.0.0.5:80]"), QStringLiteral("127.0.0.1"), qint16(plain.port()),
            QStringLiteral("Alarm Desk"), QStringLiteral("desk@plant.test"),
            QStringLiteral("ops@plant.test; <night@plant.test>"), subject, body, auth(User, Password)));
        QTRY_VERIFY_WITH_TIMEOUT(idle(mailer) && !r.lines.isEmpty(), QarnTest::scaled(30000));
        QCOMPARE(r.lines.last(), QStringLiteral("Pump House [10.0.0.5:80]|0|Email(s) sent"));

        const QList<ReceivedMail> got = plain.received();
        QCOMPARE(got.size(), 1);
        const ReceivedMail &m = got[0];
        QVERIFY(m.authenticated);
        QCOMPARE(m.login, User);
        QVERIFY(!m.tls);
        QCOMPARE(m.helo, MailText::GetHeloName(QHostAddress::LocalHost));
        QCOMPARE(m.mailFrom, QStringLiteral("desk@plant.test"));
        QCOMPARE(m.rcptTos, (QStringList{"ops@plant.test", "night@plant.test"}));
        QCOMPARE(header(m.content, "From"), QByteArray("\"Alarm Desk\" <desk@plant.test>"));
        QCOMPARE(header(m.content, "To"), QByteArray("<ops@plant.test>, <night@plant.test>"));
        QCOMPARE(decodeWords(header(m.content, "Subject")), subject);
        QCOMPARE(header(m.content, "Content-Type"), QByteArray("text/plain; charset=\"utf-8\""));
        // A "." that begins a line goes as "=2E": no line of the text needs a dot in front.
        QCOMPARE(bodyOf(m.content),
                 QByteArray("http://10.0.0.5:80\r\n\r\n=2Ehidden line\r\nbare LF\r\n=2E\r\nend\r\n"));
        QCOMPARE(m.text, QStringLiteral("http://10.0.0.5:80\r\n\r\n.hidden line\r\nbare LF\r\n.\r\nend\r\n"));
    }

    // Whatever the program mails reaches a server that holds every line to 1000 octets: a software
    // log whose first line (the log's head and the delivery notice) is long, an alarm with a long
    // row, text in other alphabets. The server takes each once, and a mail reader reads the text
    // that was sent, its line ends CR LF. On the wire it is quoted-printable, 7-bit in lines of at
    // most 76 characters, and MAIL FROM asks for no 8-bit transport.
    void anyTextArrivesWhole_data()
    {
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("read"); // what a mail reader decodes

        const QString open = QStringLiteral("<html><head><title>");
        const QString close = QStringLiteral("</title></head><body>");
        const QString notice =
            QStringLiteral("This software log is delivered by e-mail at this interval:<br/>"
                           "Every day at 07:00<br/><br/>This log file is now archived.<br/><br/>") +
            QString(100, QLatin1Char('=')) + QStringLiteral("<br/>");
        const QString title = QStringLiteral("Pump House North ")
                                  .repeated(200)
                                  .left(3000 - open.size() - close.size() - notice.size());
        const QString firstLine = open + title + close + notice;
        QVERIFY(firstLine.size() == 3000);
        const QString log = firstLine + QStringLiteral("\r\n<p>07:00 Level=2.50 m </p>\r\n</body></html>");
        QTest::newRow("software log, first line of 3000") << QStringLiteral("html") << log << log + "\r\n";

        const QString alarm = QStringLiteral("http://10.0.0.5:80\r\n\r\n<table><tr>") +
                              QStringLiteral("<td>CH1 Level=2.50 m</td>").repeated(200) +
                              QStringLiteral("</tr></table>");
        QTest::newRow("alarm with an HTML row of 5000") << QStringLiteral("plain") << alarm << alarm + "\r\n";

        QTest::newRow("other alphabets")
            << QStringLiteral("plain")
            << QString::fromUtf8("Уровень воды высокий: 2,50 м  \r\n.\r\n水位警報 🚨\nΣτάθμη = υψηλή\t")
            << QString::fromUtf8("Уровень воды высокий: 2,50 м  \r\n.\r\n水位警報 🚨\r\nΣτάθμη = υψηλή\t\r\n");
    }
    void anyTextArrivesWhole()
    {
        QFETCH(QString, contentType);
        QFETCH(QString, body);
        QFETCH(QString, read);
        const qsizetype before = plain.received().size();
        SMTPMailer mailer(timing(), nullptr);
        Reports r;
        r.listen(&mailer);
        const QString id = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(mailer.DoSendMessage(id, QStringLiteral("127.0.0.1"), qint16(plain.port()),
                                     QStringLiteral("Desk"), QStringLiteral("desk@plant.test"),
                                     QStringLiteral("ops@plant.test"), id, body, auth(User, Password), false,
                                     contentType));
        QTRY_VERIFY_WITH_TIMEOUT(idle(mailer) && !r.lines.isEmpty(), QarnTest::scaled(30000));
        QCOMPARE(r.lines.last(), id + QStringLiteral("|0|Email(s) sent"));

        const QList<ReceivedMail> got = plain.received().mid(before);
        QCOMPARE(got.size(), 1);
        const ReceivedMail &m = got[0];
        QCOMPARE(m.mailOptions, QStringList());
        QCOMPARE(header(m.content, "Content-Type"), "text/" + contentType.toLatin1() + "; charset=\"utf-8\"");
        QCOMPARE(m.transferEncoding, QStringLiteral("quoted-printable"));
        QCOMPARE(m.text, read);
        for (const char c : m.content)
            QVERIFY2(uchar(c) < 0x80, "8-bit byte on the wire");
        for (const QByteArray &line : bodyOf(m.content).split('\n'))
            QVERIFY2(line.size() <= 77, line.constData()); // 76 and the CR
    }

    // A subject or sender's name of any length reaches a server that holds every line to 1000
    // octets, in an alarm and in a software-log delivery: the server takes the message, every line
    // of its header block is 7-bit and at most 78 characters, and a mail reader reads the subject
    // as it was given.
    void longHeaderValuesArrive_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("senderName");
        QTest::addColumn<QString>("subject");
        const QString noBlanks = LongHeaderTexts::noBlanks();
        const QString words = LongHeaderTexts::words();
        const QString nonAscii = LongHeaderTexts::nonAscii();
        const QString desk = QStringLiteral("Desk");
        const QString alarm = QStringLiteral("Pump House [10.0.0.5:80]");
        for (const auto &[id, type, what] : {std::tuple{alarm, "plain", "alarm"},
                                             std::tuple{QStringLiteral("LogSend"), "html", "software log"}}) {
            const auto row = [&](const char *name) -> QTestData & {
                const QString tag =
                    QString::fromLatin1(what) + QStringLiteral(", ") + QString::fromLatin1(name);
                return QTest::newRow(qPrintable(tag)) << id << QString::fromLatin1(type);
            };
            row("2000 ASCII without blanks") << desk << noBlanks;
            row("2000 ASCII with blanks") << desk << words;
            row("long, other alphabets") << desk << nonAscii;
        }
        QTest::newRow("alarm, long sender name with blanks")
            << alarm << QStringLiteral("plain")
            << QStringLiteral("Plant Desk of the Northern Water Works ").repeated(30).trimmed()
            << QStringLiteral("Level high");
        QTest::newRow("software log, long sender name without blanks")
            << QStringLiteral("LogSend") << QStringLiteral("html")
            << QStringLiteral("PlantDesk-NorthernWaterWorks_").repeated(50) << QStringLiteral("Software log");
    }
    void longHeaderValuesArrive()
    {
        QFETCH(QString, id);
        QFETCH(QString, contentType);
        QFETCH(QString, senderName);
        QFETCH(QString, subject);
        const qsizetype before = plain.received().size();
        SMTPMailer mailer(timing(), nullptr);
        Reports r;
        r.listen(&mailer);
        const QString body = contentType == QLatin1String("html")
                                 ? QStringLiteral("<html><body><p>07:00 Level=2.50 m</p></body></html>")
                                 : QStringLiteral("http://10.0.0.5:80\r\n\r\nLevel high");
        QVERIFY(mailer.DoSendMessage(id, QStringLiteral("127.0.0.1"), qint16(plain.port()), senderName,
                                     QStringLiteral("desk@plant.test"), QStringLiteral("ops@plant.test"),
                                     subject, body, auth(User, Password), false, contentType));
        QTRY_VERIFY_WITH_TIMEOUT(idle(mailer) && !r.lines.isEmpty(), QarnTest::scaled(30000));
        QCOMPARE(r.lines.last(), id + QStringLiteral("|0|Email(s) sent"));

        const QList<ReceivedMail> got = plain.received().mid(before);
        QCOMPARE(got.size(), 1);
        const ReceivedMail &m = got[0];
        QCOMPARE(m.subject, subject);
        QVERIFY(header(m.content, "From").endsWith(" <desk@plant.test>"));
        for (const QByteArray &line : headersOf(m.content).split('\n')) {
            QVERIFY2(line.size() <= 79, line.constData()); // 78 and the CR
            for (const char c : line)
                QVERIFY2(uchar(c) < 0x80, "8-bit byte on the wire");
        }
    }

    // A server that offers AUTH but no STARTTLS gets the log-on in the clear: the messages go out,
    // and the event list says once per server in a run, without the credentials, that the log-on
    // was sent unencrypted.
    void clearLogOnSaidOncePerServer()
    {
        const QString note = QStringLiteral("|0|The log-on to 127.0.0.1:") + QString::number(plain.port()) +
                             QStringLiteral(" was sent unencrypted because the server offers no STARTTLS");
        const qsizetype before = plain.received().size();
        SMTPMailer mailer(timing(), nullptr);
        Reports r;
        r.listen(&mailer);
        // One after the other: each over a connection of its own, each logging on.
        for (const char *id : {"First", "Second"})
            QVERIFY(sendAlone(mailer, r, QString::fromLatin1(id), plain.port()));
        QCOMPARE(r.lines.filter(QStringLiteral("|0|Connecting...")).size(), 2);
        QCOMPARE(r.lines.filter(QStringLiteral(" was sent unencrypted ")),
                 QStringList{QStringLiteral("First") + note});
        QVERIFY(r.lines.indexOf(QStringLiteral("First") + note) <
                r.lines.indexOf(QStringLiteral("First|0|Connected")));
        for (const QString &line : std::as_const(r.lines))
            for (const QString &secret : {User, Password, auth(User, Password).section(':', 0, 0),
                                          auth(User, Password).section(':', 1)})
                QVERIFY2(!line.contains(secret), qPrintable(line));
        const QList<ReceivedMail> got = plain.received();
        QCOMPARE(got.size(), before + 2);
        QVERIFY(got[before].authenticated && got[before + 1].authenticated);

        // A new mail client (a new run of the program) says it again.
        SMTPMailer again(timing(), nullptr);
        Reports r2;
        r2.listen(&again);
        QVERIFY(sendAlone(again, r2, QStringLiteral("Later"), plain.port()));
        QCOMPARE(r2.lines.filter(QStringLiteral(" was sent unencrypted ")),
                 QStringList{QStringLiteral("Later") + note});
    }

    // A wrong password is refused by the server: one report, nothing delivered, the next message
    // still goes out.
    void wrongPasswordIsOneReport()
    {
        const qsizetype before = plain.received().size();
        SMTPMailer mailer(timing(), nullptr);
        Reports r;
        r.listen(&mailer);
        for (const auto &[id, credentials] : {std::pair{"Wrong", auth(User, QStringLiteral("nope"))},
                                              std::pair{"Right", auth(User, Password)}})
            QVERIFY(mailer.DoSendMessage(QString::fromLatin1(id), QStringLiteral("127.0.0.1"),
                                         qint16(plain.port()), QStringLiteral("Desk"),
                                         QStringLiteral("desk@plant.test"), QStringLiteral("ops@plant.test"),
                                         QString::fromLatin1(id), QStringLiteral("text"), credentials));
        QTRY_VERIFY_WITH_TIMEOUT(idle(mailer) && r.lines.contains(QStringLiteral("Right|0|Email(s) sent")),
                                 QarnTest::scaled(30000));
        const QStringList wrong = r.lines.filter(QRegularExpression(QStringLiteral("^Wrong\\|")));
        QCOMPARE(wrong.filter(QStringLiteral("|-1|")).size(), 1);
        QVERIFY2(wrong.last().startsWith(QStringLiteral("Wrong|-1|535")), qPrintable(wrong.last()));
        const QList<ReceivedMail> got = plain.received();
        QCOMPARE(got.size(), before + 1);
        QCOMPARE(header(got.last().content, "Subject"), QByteArray("Right"));
    }

    // STARTTLS offered: the client checks the certificate against its trusted authorities, and the
    // server (which takes AUTH only when encrypted) receives the message.
    void overStartTls()
    {
        TestCertificates certs;
        QVERIFY2(certs.make(), qPrintable(certs.error));
        certs.trust();
        AiosmtpdServer tls;
        QVERIFY2(tls.start(User, Password, certs.path("server.pem"), certs.path("server.key")),
                 "aiosmtpd did not start");
        SMTPMailer mailer(timing(), nullptr);
        Reports r;
        r.listen(&mailer);
        QVERIFY(mailer.DoSendMessage(
            QStringLiteral("LogSend"), QStringLiteral("127.0.0.1"), qint16(tls.port()),
            QStringLiteral("Desk"), QStringLiteral("desk@plant.test"), QStringLiteral("ops@plant.test"),
            QStringLiteral("Software log"), QStringLiteral("<html><body>log</body></html>"),
            auth(User, Password), false, QStringLiteral("html")));
        QTRY_VERIFY_WITH_TIMEOUT(idle(mailer) && !r.lines.isEmpty(), QarnTest::scaled(30000));
        QCOMPARE(r.lines.last(), QStringLiteral("LogSend|0|Email(s) sent"));
        QVERIFY(r.lines.filter(QStringLiteral(" was sent unencrypted ")).isEmpty());
        const QList<ReceivedMail> got = tls.received();
        QCOMPARE(got.size(), 1);
        QVERIFY(got[0].tls);
        QVERIFY(got[0].authenticated);
        QCOMPARE(header(got[0].content, "Content-Type"), QByteArray("text/html; charset=\"utf-8\""));
        QCOMPARE(bodyOf(got[0].content), QByteArray("<html><body>log</body></html>\r\n"));
    }

    // A relay with a self-signed certificate (which takes AUTH only when encrypted) still gets
    // every message, encrypted and logged on; the event list says once that its certificate was
    // not verified, and why.
    void overStartTlsWithASelfSignedCertificate()
    {
        TestCertificates certs;
        QVERIFY2(certs.make(), qPrintable(certs.error));
        AiosmtpdServer tls;
        QVERIFY2(tls.start(User, Password, certs.path("self.pem"), certs.path("self.key")),
                 "aiosmtpd did not start");
        SMTPMailer mailer(timing(), nullptr);
        Reports r;
        r.listen(&mailer);
        for (const char *id : {"First", "Second"})
            QVERIFY(mailer.DoSendMessage(
                QString::fromLatin1(id), QStringLiteral("127.0.0.1"), qint16(tls.port()),
                QStringLiteral("Desk"), QStringLiteral("desk@plant.test"), QStringLiteral("ops@plant.test"),
                QString::fromLatin1(id), QStringLiteral("Level high"), auth(User, Password)));
        QTRY_VERIFY_WITH_TIMEOUT(idle(mailer) && r.lines.contains(QStringLiteral("Second|0|Email(s) sent")),
                                 QarnTest::scaled(30000));
        QVERIFY(r.lines.contains(QStringLiteral("First|0|Email(s) sent")));
        QVERIFY2(r.lines.filter(QStringLiteral("|-1|")).isEmpty(), qPrintable(r.lines.join('\n')));
        const QStringList notes = r.lines.filter(QStringLiteral(" was not verified ("));
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes[0].contains(QStringLiteral("The certificate is self-signed, and untrusted")),
                 qPrintable(notes[0]));
        const QList<ReceivedMail> got = tls.received();
        QCOMPARE(got.size(), 2);
        for (const ReceivedMail &m : got) {
            QVERIFY(m.tls);
            QVERIFY(m.authenticated);
            QCOMPARE(m.login, User);
        }
        QCOMPARE(header(got[0].content, "Subject"), QByteArray("First"));
        QCOMPARE(header(got[1].content, "Subject"), QByteArray("Second"));
    }

    // A burst of alarms for one server: every message arrives once, in order, each to its own
    // recipient, over one connection.
    void burstArrivesOnceEach()
    {
        AiosmtpdServer server;
        QVERIFY2(server.start(User, Password), "aiosmtpd did not start");
        SMTPMailer mailer(timing(), nullptr);
        Reports r;
        r.listen(&mailer);
        const int count = 30;
        QVERIFY(queueAlarms(mailer, server.port(), count));
        QTRY_VERIFY_WITH_TIMEOUT(idle(mailer) &&
                                     r.lines.filter(QStringLiteral("|0|Email(s) sent")).size() == count,
                                 QarnTest::scaled(60000));
        QVERIFY2(r.lines.filter(QStringLiteral("|-1|")).isEmpty(), qPrintable(r.lines.join('\n')));
        QCOMPARE(r.lines.filter(QStringLiteral("|0|Connecting...")).size(), 1);
        arrivedOnceEach(server, count);
    }

    // A relay that limits what a connection carries: a message refused, or cut off before the
    // reply to its DATA, on a connection that already carried another goes again over a
    // connection of its own. Every message arrives exactly once, in order, and none is reported
    // as failed.
    void relayLimitsPerConnection_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("limitReply");
        QTest::addColumn<int>("dropAfter");
        QTest::addColumn<int>("count");
        const QString tooMany = QStringLiteral("421 4.7.0 Too many messages on this connection");
        QTest::newRow("421 to the third MAIL FROM, four messages") << 2 << tooMany << 0 << 4;
        QTest::newRow("421 to the third MAIL FROM, six messages") << 2 << tooMany << 0 << 6;
        QTest::newRow("closed at the third MAIL FROM") << 2 << QString() << 0 << 5;
        QTest::newRow("closed after the second of five") << 0 << QString() << 2 << 5;
    }
    void relayLimitsPerConnection()
    {
        QFETCH(int, limit);
        QFETCH(QString, limitReply);
        QFETCH(int, dropAfter);
        QFETCH(int, count);
        AiosmtpdServer::Options o;
        o.limit = limit;
        o.limitReply = limitReply;
        o.dropAfter = dropAfter;
        AiosmtpdServer server;
        QVERIFY2(server.start(User, Password, o), "aiosmtpd did not start");
        SMTPMailer mailer(timing(), nullptr);
        Reports r;
        r.listen(&mailer);
        QVERIFY(queueAlarms(mailer, server.port(), count));
        const auto ended = [&] {
            return r.lines.filter(QStringLiteral("|0|Email(s) sent")).size() +
                   r.lines.filter(QStringLiteral("|-1|")).size();
        };
        QTRY_VERIFY_WITH_TIMEOUT(idle(mailer) && ended() >= count, QarnTest::scaled(60000));
        QVERIFY2(r.lines.filter(QStringLiteral("|-1|")).isEmpty(), qPrintable(r.lines.join('\n')));
        for (int i = 0; i < count; ++i)
            QCOMPARE(r.lines.filter(QStringLiteral("Site %1|0|Email(s) sent").arg(i)).size(), 1);
        arrivedOnceEach(server, count);
    }

    // A relay that stops reading in the middle of a large software log sent over STARTTLS: the
    // client sees that nothing leaves any more and ends the message with "Timeout" after the limit
    // between two bits of progress, not after the minutes the reply to a whole text may take;
    // "Bytes Remaining" never claims the text has left. The next message then goes out.
    void relayStopsReadingOverTls()
    {
        TestCertificates certs;
        QVERIFY2(certs.make(), qPrintable(certs.error));
        certs.trust();
        AiosmtpdServer::Options o;
        o.certFile = certs.path("server.pem");
        o.keyFile = certs.path("server.key");
        o.stallData = 1024;
        AiosmtpdServer tls;
        QVERIFY2(tls.start(User, Password, o), "aiosmtpd did not start");
        SMTPMailer::Timing t = timing();
        t.timeOut = 3000; // the reply to the whole text may still take its 10 minutes
        SMTPMailer mailer(t, nullptr);
        Reports r;
        r.listen(&mailer);
        QElapsedTimer clock;
        qint64 sendingAt = -1;
        qint64 timeoutAt = -1;
        QObject::connect(&mailer, &MailSender::Feedback, &mailer,
                         [&](const QString &id, const QString &msg, qint16) {
                             if (id != QLatin1String("LogSend"))
                                 return;
                             if (msg.startsWith(QLatin1String("Sending to ")))
                                 sendingAt = clock.elapsed();
                             else if (msg == QLatin1String("Timeout"))
                                 timeoutAt = clock.elapsed();
                         });
        clock.start();
        // Far more than the buffers of both ends hold.
        const QString log =
            QStringLiteral("<tr><td>2026-03-02 07:59</td><td>12.5</td></tr>\r\n").repeated(400000);
        QVERIFY(mailer.DoSendMessage(
            QStringLiteral("LogSend"), QStringLiteral("127.0.0.1"), qint16(tls.port()),
            QStringLiteral("Desk"), QStringLiteral("desk@plant.test"), QStringLiteral("ops@plant.test"),
            QStringLiteral("Software log"), log, auth(User, Password), false, QStringLiteral("html")));
        QVERIFY(mailer.DoSendMessage(QStringLiteral("Next"), QStringLiteral("127.0.0.1"), qint16(tls.port()),
                                     QStringLiteral("Desk"), QStringLiteral("desk@plant.test"),
                                     QStringLiteral("ops@plant.test"), QStringLiteral("Next"),
                                     QStringLiteral("Level high"), auth(User, Password)));
        const auto shown = [&] {
            // Every report but the progress of the text, and the last of that.
            QStringList out = r.lines;
            out.removeIf([](const QString &l) { return l.contains(QLatin1String("|0|Bytes Remaining ")); });
            const QStringList progress = r.lines.filter(QStringLiteral("|0|Bytes Remaining "));
            if (!progress.isEmpty())
                out << QStringLiteral("last progress: ") + progress.last();
            return out.join(QLatin1Char('\n'));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(idle(mailer) && r.lines.contains(QStringLiteral("Next|0|Email(s) sent")),
                                  qPrintable(shown()), QarnTest::scaled(60000));
        const QStringList logSend = r.lines.filter(QRegularExpression(QStringLiteral("^LogSend\\|")));
        QCOMPARE(logSend.filter(QStringLiteral("|-1|")), QStringList{QStringLiteral("LogSend|-1|Timeout")});
        QVERIFY(sendingAt >= 0 && timeoutAt > sendingAt);
        QVERIFY2(timeoutAt - sendingAt < 30000, qPrintable(QString::number(timeoutAt - sendingAt)));
        const QStringList progress = logSend.filter(QStringLiteral("|0|Bytes Remaining "));
        QVERIFY(!progress.isEmpty());
        QVERIFY2(progress.filter(QRegularExpression(QStringLiteral("Bytes Remaining 0$"))).isEmpty(),
                 qPrintable(progress.last()));
        const QList<ReceivedMail> got = tls.received();
        QCOMPARE(got.size(), 1);
        QCOMPARE(header(got[0].content, "Subject"), QByteArray("Next"));
        QVERIFY(got[0].tls);
    }
};

// The mail client writes the error log: it goes into a private home.
QARN_CORE_TEST_MAIN(tst_SmtpRealServer)
#include "tst_smtprealserver.moc"
