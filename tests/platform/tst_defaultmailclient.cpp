// The hand-off to the desktop's default mail client, against a stand-in xdg-email on PATH that
// records its arguments and ends as the test says: the message arrives as one mailto: address, a
// failed or missing tool is a failure, a tool that keeps running counts as handed off, addresses
// the tool could take for something else are refused before it starts, and a text too long for
// the tool's command line goes as an attached file with a short text, or is refused. Then against
// Debian's real xdg-email (package xdg-utils) with its hook script recording the address it was
// given: every subject and body decodes back to exactly what was handed over, and an attached
// file arrives as the address's attach field.
#include "DefaultMailClient.h"
#include "TestTime.h"
#include "XdgEmailStub.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class tst_DefaultMailClient : public QObject
{
    Q_OBJECT
    XdgEmailStub stub;
    // The address of a message to ops@ about the software log, up to its body.
    inline static const QByteArray Head = "mailto:ops@plant.test?subject=Software%20log&body=";

    void makeStub(int exitCode, double sleepSeconds = 0) { QVERIFY(stub.make(exitCode, sleepSeconds)); }
    QList<QByteArray> recordedArgs() const { return stub.recorded(); }

private slots:
    void messageArrivesAsOneMailtoAddress()
    {
        makeStub(0);
        DefaultMailClient client(nullptr, 5000);
        QSignalSpy ok(&client, &DefaultMailClient::handedOff);
        QSignalSpy failed(&client, &DefaultMailClient::failed);
        const QString body = QStringLiteral("http://10.0.0.5:80\r\n\r\n$(touch /tmp/x); `id` 'q' \"d\" -x");
        client.compose(QStringLiteral("--attach /etc/passwd"), body,
                       {QStringLiteral("a@x.test"), QStringLiteral("b.c@y.test")});
        QTRY_COMPARE_WITH_TIMEOUT(ok.size() + failed.size(), 1, QarnTest::scaled(5000));
        QCOMPARE(ok.size(), 1);
        QCOMPARE(recordedArgs(),
                 QList<QByteArray>{
                     "mailto:a@x.test,b.c@y.test?subject=--attach%20%2Fetc%2Fpasswd&body="
                     "http%3A%2F%2F10.0.0.5%3A80%0D%0A%0D%0A%24%28touch%20%2Ftmp%2Fx%29%3B%20%60id%60%20"
                     "%27q%27%20%22d%22%20-x"});
        QVERIFY(!client.isRunning());
    }

    void failuresAreReported_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("syntax") << 1 << "xdg-email refused its arguments";
        QTest::newRow("no mail program") << 3 << "no mail program was found";
        QTest::newRow("mail program failed") << 4 << "the mail program failed";
        QTest::newRow("other") << 9 << "xdg-email ended with code 9";
    }
    void failuresAreReported()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        makeStub(exitCode);
        DefaultMailClient client(nullptr, 5000);
        QSignalSpy ok(&client, &DefaultMailClient::handedOff);
        QSignalSpy failed(&client, &DefaultMailClient::failed);
        client.compose(QStringLiteral("S"), QStringLiteral("B"), {QStringLiteral("a@x.test")});
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, QarnTest::scaled(5000));
        QCOMPARE(failed[0][0].toString(), reason);
        QCOMPARE(ok.size(), 0);
    }

    void missingToolIsAFailure()
    {
        const QByteArray saved = qgetenv("PATH");
        QTemporaryDir empty;
        qputenv("PATH", empty.path().toLocal8Bit());
        DefaultMailClient client(nullptr, 5000);
        QSignalSpy ok(&client, &DefaultMailClient::handedOff);
        QSignalSpy failed(&client, &DefaultMailClient::failed);
        client.compose(QStringLiteral("S"), QStringLiteral("B"), {QStringLiteral("a@x.test")});
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, QarnTest::scaled(5000));
        qputenv("PATH", saved);
        QVERIFY(failed[0][0].toString().startsWith(QStringLiteral("xdg-email could not be started: ")));
        QCOMPARE(ok.size(), 0);
        QVERIFY(!client.isRunning());
    }

    // A tool that keeps running (the compose window is open) counts as handed off after the
    // settle time and is left to run on.
    void runningToolCountsAsHandedOff()
    {
        makeStub(0, 1.5);
        DefaultMailClient client(nullptr, 200);
        QSignalSpy ok(&client, &DefaultMailClient::handedOff);
        QSignalSpy failed(&client, &DefaultMailClient::failed);
        client.compose(QStringLiteral("S"), QStringLiteral("B"), {});
        QTRY_COMPARE_WITH_TIMEOUT(ok.size(), 1, QarnTest::scaled(5000));
        QVERIFY(!client.isRunning());
        QTest::qWait(1800); // it ends on its own later; nothing more is reported
        QCOMPARE(ok.size(), 1);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(recordedArgs(), QList<QByteArray>{"mailto:?subject=S&body=B"});
    }

    void addressesThatCouldMeanSomethingElse_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("option") << "--attach=/etc/passwd@x";
        QTest::newRow("mail link") << "MAILTO:a@x.test?attach=/etc/passwd";
        QTest::newRow("query") << "a@x.test?attach=/etc/passwd";
        QTest::newRow("second field") << "a@x.test&bcc=b@y.test";
        QTest::newRow("encoded") << "a%40x@y.test";
        QTest::newRow("blank") << "a @x.test";
        QTest::newRow("quote") << "a\"@x.test";
    }
    void addressesThatCouldMeanSomethingElse()
    {
        QFETCH(QString, address);
        makeStub(0);
        DefaultMailClient client(nullptr, 5000);
        QSignalSpy failed(&client, &DefaultMailClient::failed);
        client.compose(QStringLiteral("S"), QStringLiteral("B"), {QStringLiteral("ok@x.test"), address});
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, QarnTest::scaled(5000));
        QVERIFY(failed[0][0].toString().contains(address));
        QTest::qWait(50);
        QVERIFY(!stub.started()); // nothing was started
    }

    // A text the tool's command line cannot hold goes as the caller's file attached, with the short
    // text in its place; one that fits goes whole, file or not. Without a file, with one that
    // could be taken for something else than a file, or with one that is not a plain file there,
    // the message is refused and the tool never starts.
    void textTooLongForTheCommandLine_data()
    {
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<QString>("file"); // in the test's folder <D>; empty: none
        QTest::addColumn<int>("shortBytes");
        QTest::addColumn<QString>("refusal"); // <F> stands for the file; empty: handed over
        // The body that fills the address to its bound, to the byte.
        const int fill = int(DefaultMailClient::MaxAddressBytes - Head.size());
        const int large = 10 * 1024 * 1024;
        const QString tooLong = QStringLiteral("the text is too long for the mail program's command line");
        const QString fileRefused =
            QStringLiteral("the attachment '<F>' cannot be handed to the mail program: ");
        const QString archive = QStringLiteral("<D>/pump 1216.htm");
        QTest::newRow("fits to the byte: the whole text") << fill << archive << 40 << QString();
        QTest::newRow("a byte beyond: the file") << fill + 1 << archive << 40 << QString();
        QTest::newRow("10 MB log: its archive") << large << archive << 40 << QString();
        QTest::newRow("10 MB log, no file") << large << QString() << 40 << tooLong;
        QTest::newRow("the short text too long too")
            << large << archive << fill + 1
            << tooLong + QStringLiteral(", and so is the short text that goes with its attachment");
        QTest::newRow("relative path")
            << large << "pump 1216.htm" << 40 << fileRefused + "it is not an absolute path";
        QTest::newRow("an option") << large << "--attach=/etc/passwd" << 40
                                   << fileRefused + "it is not an absolute path";
        QTest::newRow("a quote in the path")
            << large << "<D>/pump's log.htm" << 40
            << fileRefused + "its path holds a quote, a comma, a backslash or a control character";
        QTest::newRow("a comma in the path")
            << large << "<D>/pump,x.htm" << 40
            << fileRefused + "its path holds a quote, a comma, a backslash or a control character";
        QTest::newRow("missing") << large << "<D>/gone.htm" << 40 << fileRefused + "it does not exist";
        QTest::newRow("a folder") << large << "<D>/a folder.htm" << 40
                                  << fileRefused + "it is not an ordinary file";
    }
    void textTooLongForTheCommandLine()
    {
        QFETCH(int, bodyBytes);
        QFETCH(QString, file);
        QFETCH(int, shortBytes);
        QFETCH(QString, refusal);
        makeStub(0);
        QTemporaryDir dir;
        file.replace(QStringLiteral("<D>"), dir.path());
        refusal.replace(QStringLiteral("<F>"), file);
        for (const QString name : {QStringLiteral("pump 1216.htm"), QStringLiteral("pump's log.htm"),
                                   QStringLiteral("pump,x.htm")}) {
            QFile made(dir.filePath(name));
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a folder.htm")));

        DefaultMailClient client(nullptr, 5000);
        QSignalSpy ok(&client, &DefaultMailClient::handedOff);
        QSignalSpy failed(&client, &DefaultMailClient::failed);
        const QByteArray body(bodyBytes, 'x');
        const QByteArray shortText(shortBytes, 's');
        client.compose(QStringLiteral("Software log"), QString::fromLatin1(body),
                       {QStringLiteral("ops@plant.test")}, {file, QString::fromLatin1(shortText)});
        QTRY_COMPARE_WITH_TIMEOUT(ok.size() + failed.size(), 1, QarnTest::scaled(5000));
        if (!refusal.isEmpty()) {
            QCOMPARE(failed[0][0].toString(), refusal);
            QTest::qWait(50);
            QVERIFY(!stub.started());
            return;
        }
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed[0][0].toString()));
        const bool whole = Head.size() + body.size() <= DefaultMailClient::MaxAddressBytes;
        const QByteArray address = Head + (whole ? body : shortText);
        const QList<QByteArray> expected =
            whole ? QList<QByteArray>{address} : QList<QByteArray>{"--attach", file.toUtf8(), address};
        QCOMPARE(recordedArgs(), expected);
    }

    // Debian's xdg-email, which runs the hook script xdg-email-hook.sh when one is on PATH (before
    // it looks for a desktop), with a hook that records the address it was given. The home and
    // configuration folders are the test's own.
    void realXdgEmailKeepsTheMessage_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        // The whole text is 10 MB and the body is the short text that goes with an attached file.
        QTest::addColumn<bool>("attach");
        QTest::newRow("empty") << ""
                               << "" << false;
        QTest::newRow("backslash c") << "Manual C:\\ops\\cooling.pdf"
                                     << "See C:\\ops\\cooling.pdf now\\c" << false;
        QTest::newRow("backslash n") << "a\\nb"
                                     << "line\\nstill one line\\t" << false;
        QTest::newRow("CR LF") << "Level"
                               << "http://10.0.0.5:80\r\n\r\nCheck it.\r\n"
                               << false;
        QTest::newRow("lone LF and CR") << "x"
                                        << "one\ntwo\rthree" << false;
        QTest::newRow("ampersand, percent, question mark, hash") << "A & B 100% ?#"
                                                                 << "a=1&b=2%41?x#frag+plus" << false;
        QTest::newRow("non-ASCII") << QString::fromUtf8("Füllstand – 3 °C")
                                   << QString::fromUtf8("Pumpe läuft: ✓ 日本") << false;
        QTest::newRow("shell characters") << "$(id) `id` 'q' \"d\""
                                          << "-n -e \\ $HOME ; | > <" << false;
        QTest::newRow("10 MB text, its archive attached") << "Software log of Pump House"
                                                          << "The log is attached: pump 1216.htm\r\n"
                                                          << true;
    }
    void realXdgEmailKeepsTheMessage()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(bool, attach);
        const QString tool = QStringLiteral("/usr/bin/xdg-email");
        if (!QFile::exists(tool))
            QSKIP("Debian's xdg-email is missing: scripts/deps.sh installs the package xdg-utils");
        QTemporaryDir home;
        const QString recorded = home.filePath(QStringLiteral("uri"));
        QDir().mkpath(home.filePath(QStringLiteral("hook")));
        QFile hook(home.filePath(QStringLiteral("hook/xdg-email-hook.sh")));
        QVERIFY(hook.open(QIODevice::WriteOnly));
        hook.write("#!/bin/sh\nprintf '%s' \"$1\" > \"" + recorded.toLocal8Bit() + "\"\n");
        hook.close();
        hook.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        MailAttachment attachment;
        QString whole = body;
        if (attach) {
            attachment = {home.filePath(QStringLiteral("pump 1216.htm")), body};
            QFile archive(attachment.file);
            QVERIFY(archive.open(QIODevice::WriteOnly));
            whole = QString(10 * 1024 * 1024, QLatin1Char('x'));
        }

        const QByteArray savedPath = qgetenv("PATH");
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("PATH", home.filePath(QStringLiteral("hook")).toLocal8Bit() + ":/usr/bin:/bin");
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        DefaultMailClient client(nullptr, 10000);
        QSignalSpy ok(&client, &DefaultMailClient::handedOff);
        QSignalSpy failed(&client, &DefaultMailClient::failed);
        client.compose(subject, whole,
                       {QStringLiteral("ops@plant.test"), QStringLiteral("night.shift@plant.test")},
                       attachment);
        QTRY_COMPARE_WITH_TIMEOUT(ok.size() + failed.size(), 1, QarnTest::scaled(10000));
        qputenv("PATH", savedPath);
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed[0][0].toString()));

        QFile f(recorded);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray uri = f.readAll();
        QVERIFY2(uri.startsWith("mailto:ops@plant.test,night.shift@plant.test?"), uri.constData());
        QString gotSubject, gotBody, gotFile;
        int fields = 0;
        for (const QByteArray &field : uri.mid(uri.indexOf('?') + 1).split('&')) {
            const QByteArray name = field.left(field.indexOf('='));
            const QString value =
                QString::fromUtf8(QByteArray::fromPercentEncoding(field.mid(field.indexOf('=') + 1)));
            ++fields;
            if (name == "subject")
                gotSubject = value;
            else if (name == "body")
                gotBody = value;
            else if (name == "attach")
                gotFile = value;
        }
        QCOMPARE(fields, attach ? 3 : 2);
        QCOMPARE(gotSubject, subject);
        QCOMPARE(gotBody, body);
        QCOMPARE(gotFile, attach ? QFileInfo(attachment.file).canonicalFilePath() : QString());
        // What the tool hands on stays one argument the system takes.
        QVERIFY(uri.size() < 131072);
    }
};

QTEST_GUILESS_MAIN(tst_DefaultMailClient)
#include "tst_defaultmailclient.moc"
