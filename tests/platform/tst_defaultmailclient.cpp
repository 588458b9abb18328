// The hand-off to the desktop's default mail client, against a stand-in xdg-email on PATH that
// records its arguments and ends as the test says: each argument arrives as it was given, a
// failed or missing tool is a failure, a tool that keeps running counts as handed off, and
// addresses the tool could take for something else are refused before it starts.
#include "DefaultMailClient.h"

#include <QCoreApplication>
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

    void argumentsArriveOneByOne()
    {
        makeStub(0);
        DefaultMailClient client(nullptr, 5000);
        QSignalSpy ok(&client, &DefaultMailClient::handedOff);
        QSignalSpy failed(&client, &DefaultMailClient::failed);
        const QString body = QStringLiteral("http://10.0.0.5:80\r\n\r\n$(touch /tmp/x); `id` 'q' \"d\" -x");
        client.compose(QStringLiteral("--attach /etc/passwd"), body,
                       {QStringLiteral("a@x.test"), QStringLiteral("b.c@y.test")});
        QTRY_COMPARE(ok.size() + failed.size(), 1);
        QCOMPARE(ok.size(), 1);
        QCOMPARE(recordedArgs(), (QList<QByteArray>{"--utf8", "--subject", "--attach /etc/passwd", "--body",
                                                    body.toUtf8(), "a@x.test", "b.c@y.test"}));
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
        QTRY_COMPARE(failed.size(), 1);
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
        QTRY_COMPARE(failed.size(), 1);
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
        QTRY_COMPARE(ok.size(), 1);
        QVERIFY(!client.isRunning());
        QTest::qWait(1800); // it ends on its own later; nothing more is reported
        QCOMPARE(ok.size(), 1);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(recordedArgs(), (QList<QByteArray>{"--utf8", "--subject", "S", "--body", "B"}));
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
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(failed[0][0].toString().contains(address));
        QTest::qWait(50);
        QVERIFY(!QFile::exists(argsFile())); // nothing was started
    }
};

QTEST_GUILESS_MAIN(tst_DefaultMailClient)
#include "tst_defaultmailclient.moc"
