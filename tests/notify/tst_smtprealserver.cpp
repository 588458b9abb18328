// The mail client against a real SMTP server: aiosmtpd on loopback with AUTH LOGIN, in the clear,
// behind STARTTLS with a certificate the client verifies and with a self-signed one it cannot
// verify, and a burst of messages over one connection. The server must receive exactly the
// envelope, log-on and message the client was given, each message once.
#include "AiosmtpdServer.h"
#include "MailText.h"
#include "SMTPMailer.h"
#include "TestCertificates.h"
#include "WinTimer.h"

#include <QCoreApplication>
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

struct Reports
{
    QStringList lines;
    void listen(MailSender *m)
    {
        QObject::connect(m, &MailSender::Feedback, m,
                         [this](const QString &id, const QString &msg, qint16 code) {
                             lines << id + QLatin1Char('|') + QString::number(code) + QLatin1Char('|') + msg;
                         });
    }
};

bool idle(const SMTPMailer &m)
{
    return m.queueLength() == 0 && !m.isBusy() && !m.tmrQue->isRunning();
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
        QTRY_VERIFY_WITH_TIMEOUT(idle(mailer) && !r.lines.isEmpty(), 30000);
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
        QCOMPARE(bodyOf(m.content),
                 QByteArray("http://10.0.0.5:80\r\n\r\n.hidden line\r\nbare LF\r\n.\r\nend\r\n"));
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
                                 30000);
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
        QTRY_VERIFY_WITH_TIMEOUT(idle(mailer) && !r.lines.isEmpty(), 30000);
        QCOMPARE(r.lines.last(), QStringLiteral("LogSend|0|Email(s) sent"));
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
                                 30000);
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
        for (int i = 0; i < count; ++i)
            QVERIFY(mailer.DoSendMessage(
                QStringLiteral("Site %1").arg(i), QStringLiteral("127.0.0.1"), qint16(server.port()),
                QStringLiteral("Desk"), QStringLiteral("desk@plant.test"),
                QStringLiteral("ops%1@plant.test").arg(i), QStringLiteral("Alarm %1").arg(i),
                QStringLiteral("Level high"), auth(User, Password)));
        QTRY_VERIFY_WITH_TIMEOUT(
            idle(mailer) && r.lines.filter(QStringLiteral("|0|Email(s) sent")).size() == count, 60000);
        QVERIFY2(r.lines.filter(QStringLiteral("|-1|")).isEmpty(), qPrintable(r.lines.join('\n')));
        QCOMPARE(r.lines.filter(QStringLiteral("|0|Connecting...")).size(), 1);
        const QList<ReceivedMail> got = server.received();
        QCOMPARE(got.size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(got[i].rcptTos, QStringList{QStringLiteral("ops%1@plant.test").arg(i)});
            QCOMPARE(header(got[i].content, "Subject"), QStringLiteral("Alarm %1").arg(i).toLatin1());
            QVERIFY(got[i].authenticated);
        }
    }
};

QTEST_GUILESS_MAIN(tst_SmtpRealServer)
#include "tst_smtprealserver.moc"
