// The hand-off to the desktop's default mail client, against a stand-in xdg-email on PATH that
// records its arguments and ends as the test says: the message arrives as one mailto: address, a
// failed or missing tool is a failure, a tool that keeps running counts as handed off, and
// addresses the tool could take for something else are refused before it starts. Then against
// Debian's real xdg-email (package xdg-utils) with its hook script recording the address it was
// given: every subject and body decodes back to exactly what was handed over.
#include "DefaultMailClient.h"
#include "TestTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class tst_DefaultMailClient : public QObject
{
    Q_OBJECT
    QTemporaryDir bin;
    QByteArray path;

    QString argsFile() const { return bin.filePath(QStringLiteral("args")); }

    // The stand-in tool: writes its arguments, NUL-separated, then sleeps and exits as asked.
    void makeStub(int exitCode, double sleepSeconds = 0)
    {
        QFile::remove(argsFile());
        QFile stub(bin.filePath(QStringLiteral("xdg-email")));
        QVERIFY(stub.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stub.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" + argsFile().toLocal8Bit() + "\"\nsleep " +
                   QByteArray::number(sleepSeconds) + "\nexit " + QByteArray::number(exitCode) + "\n");
        stub.close();
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QList<QByteArray> recordedArgs() const
    {
        QFile f(argsFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> a = f.readAll().split('\0');
        a.removeLast();
        return a;
    }

private slots:
    void initTestCase()
    {
        path = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
    }
    void cleanupTestCase() { qputenv("PATH", path); }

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
        QVERIFY(!QFile::exists(argsFile())); // nothing was started
    }

    // Debian's xdg-email, which runs the hook script xdg-email-hook.sh when one is on PATH (before
    // it looks for a desktop), with a hook that records the address it was given. The home and
    // configuration folders are the test's own.
    void realXdgEmailKeepsTheMessage_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("backslash c") << "Manual C:\\ops\\cooling.pdf"
                                     << "See C:\\ops\\cooling.pdf now\\c";
        QTest::newRow("backslash n") << "a\\nb"
                                     << "line\\nstill one line\\t";
        QTest::newRow("CR LF") << "Level"
                               << "http://10.0.0.5:80\r\n\r\nCheck it.\r\n";
        QTest::newRow("lone LF and CR") << "x"
                                        << "one\ntwo\rthree";
        QTest::newRow("ampersand, percent, question mark, hash") << "A & B 100% ?#"
                                                                 << "a=1&b=2%41?x#frag+plus";
        QTest::newRow("non-ASCII") << QString::fromUtf8("Füllstand – 3 °C")
                                   << QString::fromUtf8("Pumpe läuft: ✓ 日本");
        QTest::newRow("shell characters") << "$(id) `id` 'q' \"d\""
                                          << "-n -e \\ $HOME ; | > <";
    }
    void realXdgEmailKeepsTheMessage()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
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

        const QByteArray savedPath = qgetenv("PATH");
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("PATH", home.filePath(QStringLiteral("hook")).toLocal8Bit() + ":/usr/bin:/bin");
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        DefaultMailClient client(nullptr, 10000);
        QSignalSpy ok(&client, &DefaultMailClient::handedOff);
        QSignalSpy failed(&client, &DefaultMailClient::failed);
        client.compose(subject, body,
                       {QStringLiteral("ops@plant.test"), QStringLiteral("night.shift@plant.test")});
        QTRY_COMPARE_WITH_TIMEOUT(ok.size() + failed.size(), 1, QarnTest::scaled(10000));
        qputenv("PATH", savedPath);
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed[0][0].toString()));

        QFile f(recorded);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray uri = f.readAll();
        QVERIFY2(uri.startsWith("mailto:ops@plant.test,night.shift@plant.test?"), uri.constData());
        QString gotSubject, gotBody;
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
        }
        QCOMPARE(fields, 2);
        QCOMPARE(gotSubject, subject);
        QCOMPARE(gotBody, body);
    }
};

QTEST_GUILESS_MAIN(tst_DefaultMailClient)
#include "tst_defaultmailclient.moc"
