// The request server's HTTP client against a real peer on 127.0.0.1: the request as it goes on the
// wire, the body forms it reads, and the exchanges that end without an answer.
#include "HttpFixture.h"
#include "HttpGet.h"
#include "TestTime.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

class tst_HttpGet : public QObject
{
    Q_OBJECT
private slots:
    // Points the XDG data, config and runtime directories into the temporary directory, so
    // anything written under them during the tests lands there. It also starts the one fixture
    // whose port every test shares.
    void initTestCase();
    void encodeTarget_data();
    void encodeTarget();
    void requestOnTheWire();
    void answers_data();
    void answers();
    void noAnswer_data();
    void noAnswer();
    void lengthEndsWithoutClose();
    void bodyBytesUnchanged();
    void abortDropsTheExchange();
    void refusedConnection();
    void hostName();

private:
    // Runs one GET against the fixture and returns once the client reports the end.
    void run(HttpGet &http, const QByteArray &target = "/vardata.htm");

    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_home;
    // The answer set on it persists from one test to the next, so each test sets its own before
    // running.
    HttpFixture m_fixture;
};

void tst_HttpGet::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", m_home.path().toUtf8());
    QVERIFY(m_fixture.listen());
}

void tst_HttpGet::run(HttpGet &http, const QByteArray &target)
{
    QSignalSpy finished(&http, &HttpGet::finished);
    http.get(QStringLiteral("127.0.0.1"), m_fixture.port(), QString::fromLatin1(target));
    // The wait is scaled by QarnTest::scaled, so slow machines get a longer timeout. A failed
    // check here returns only from this helper, not from the calling test.
    QVERIFY(finished.wait(QarnTest::scaled(5000)));
    // Exactly one finished signal per exchange; a second one would mean the client reported the
    // end twice.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(http.readyState(), int(HttpGet::Done));
}

void tst_HttpGet::encodeTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("wire");

    // Plain pages and timestamps must pass through unchanged.
    QTest::newRow("page") << "/setdata.htm&timestamp=20240131235959"
                          << QByteArray("/setdata.htm&timestamp=20240131235959");
    // Characters that URL encoders usually escape, such as braces, the pipe, the caret and the
    // backslash, go out as they are.
    QTest::newRow("alarm sequence bytes") << "/get.spi?newdata_sp=@A{|}^[]\\`~@&cmd3_sp=0"
                                          << QByteArray("/get.spi?newdata_sp=@A{|}^[]\\`~@&cmd3_sp=0");
    // Every printable byte goes as it is but "%", which the unit would read as the start of an
    // escape.
    QTest::newRow("all printable") << QString::fromLatin1("!\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~")
                                   << QByteArray("!\"#$%25&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~");
    // The space becomes %20 and the "%" becomes %25, so "%41" reaches the unit as literal text
    // rather than as an escape.
    QTest::newRow("percent") << "/get.spi?newdata_sp=Tank %41"
                             << QByteArray("/get.spi?newdata_sp=Tank%20%2541");
    QTest::newRow("percent at the end")
        << "/get.spi?newdata_sp=50%" << QByteArray("/get.spi?newdata_sp=50%25");
    QTest::newRow("plus") << "/get.spi?newdata_sp=a+b" << QByteArray("/get.spi?newdata_sp=a+b");
    QTest::newRow("space") << "/get.spi?newdata_sp=Tank 1" << QByteArray("/get.spi?newdata_sp=Tank%201");
    // Control characters, including DEL and NUL, are escaped as uppercase two-digit hex.
    QTest::newRow("controls") << QString("/a\tb\r\nc") + QChar(0x7F) + QChar(0)
                              << QByteArray("/a%09b%0D%0Ac%7F%00");
    // Characters are sent as single bytes of a code page and then escaped; for example U+00FC goes
    // out as %FC and U+20AC as %80.
    QTest::newRow("code page") << QString::fromUtf8("/x?n=K\u00fchl\u20ac\u00a0\u00ff")
                               << QByteArray("/x?n=K%FChl%80%A0%FF");
    // A character outside the code page must not turn into a bare "?" (a query separator).
    QTest::newRow("outside code page") << QString::fromUtf8("/x?n=a\u4e2db") << QByteArray("/x?n=a%3Fb");
}

void tst_HttpGet::encodeTarget()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, wire);
    QCOMPARE(HttpGet::encodeTarget(target), wire);
}

void tst_HttpGet::requestOnTheWire()
{
    m_fixture.clear();
    m_fixture.setAnswer(HttpFixture::normal("ok"));
    HttpGet http;
    run(http, "/get.spi?pw_sp=x&cmd_sp={|}^ &timestamp=20240131235959");
    QCOMPARE(m_fixture.heads().size(), 1);
    const QList<QByteArray> lines = m_fixture.heads().first().split('\n');
    // The client's own escaping shows on the wire: the space after "^" arrives as %20.
    QCOMPARE(lines.value(0),
             QByteArray("GET /get.spi?pw_sp=x&cmd_sp={|}^%20&timestamp=20240131235959 HTTP/1.1\r"));
    // The fixture cuts the head before the final blank line, so there are three lines (request
    // line, Host, Connection). That also means the last line has no trailing "\r", which the check
    // below allows for.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.contains("Host: 127.0.0.1:" + QByteArray::number(m_fixture.port()) + '\r'));
    QVERIFY(lines.contains("Connection: close\r") || lines.last() == "Connection: close");
    QCOMPARE(http.body(), QByteArray("ok"));
    QCOMPARE(http.status(), 200);
}

void tst_HttpGet::answers_data()
{
    QTest::addColumn<HttpFixture::Answer>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    // The page uses CRLF line breaks, so the body check also shows that these bytes survive
    // unchanged.
    const QByteArray page = "vardata\r\n1\r\n0\r\n";
    QTest::newRow("content length") << HttpFixture::normal(page) << 200 << page;
    QTest::newRow("404 with body") << HttpFixture::Answer{HttpFixture::Mode::NotFound, "<h1>Not Found</h1>"}
                                   << 404 << QByteArray("<h1>Not Found</h1>");
    QTest::newRow("empty body") << HttpFixture::Answer{HttpFixture::Mode::Empty} << 200 << QByteArray();
    QTest::newRow("late") << HttpFixture::Answer{HttpFixture::Mode::Late, "late", 150} << 200
                          << QByteArray("late");
    // An HTTP/1.0 reply with no length is read until the peer closes; its pieces arrive 20 ms
    // apart.
    QTest::newRow("close delimited 1.0")
        << HttpFixture::raw({"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n", "vardata\r\n", "1\r\n"},
                            20)
        << 200 << QByteArray("vardata\r\n1\r\n");
    QTest::newRow("status without reason")
        << HttpFixture::raw({"HTTP/1.0 200\r\n\r\nabc"}) << 200 << QByteArray("abc");
    // A head using bare LF line breaks is still accepted.
    QTest::newRow("line feeds only") << HttpFixture::raw({"HTTP/1.1 200 OK\nContent-Length: 3\n\nabc"}) << 200
                                     << QByteArray("abc");
    // The first chunk of 7 bytes is split across two pieces as "var" and "data". The next size "A"
    // (10) carries an extension and covers "\r\n12345678". The size 0 ends the body, and the
    // trailer is ignored.
    QTest::newRow("chunked in pieces")
        << HttpFixture::raw({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7\r\nvar", "data\r\n",
                             "A;name=value\r\n\r\n12345678\r\n0\r\nX-Trailer: 1\r\n\r\n"},
                            20)
        << 200 << QByteArray("vardata\r\n12345678");
    // 1B is 27 bytes, the 26 letters plus "!". The final CRLF after the size 0 is missing, and the
    // fixture then closes.
    QTest::newRow("chunked upper hex, no trailer section at close")
        << HttpFixture::raw({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1B\r\n",
                             "abcdefghijklmnopqrstuvwxyz!\r\n0\r\n"})
        << 200 << QByteArray("abcdefghijklmnopqrstuvwxyz!");
    // Transfer-Encoding takes precedence, so the stated length of 99 is ignored.
    QTest::newRow("chunked wins over length")
        << HttpFixture::raw({"HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n"
                             "2\r\nok\r\n0\r\n\r\n"})
        << 200 << QByteArray("ok");
    // With a coding other than chunked, the body runs to the close: four bytes arrive although the
    // length says 2.
    QTest::newRow("other coding runs to the close")
        << HttpFixture::raw(
               {"HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nContent-Length: 2\r\n\r\nabcd"})
        << 200 << QByteArray("abcd");
    // The 100 interim reply is skipped, and the final 200 supplies the status and body.
    QTest::newRow("interim answer first")
        << HttpFixture::raw({"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"})
        << 200 << QByteArray("ok");
    // The connection stays open, so a 204 must end the exchange with no body and without waiting
    // for a close.
    QTest::newRow("204 no content") << HttpFixture::raw({"HTTP/1.1 204 No Content\r\n\r\n"}, 0, true) << 204
                                    << QByteArray();
    // A unit's page is under 2 KB; the limit leaves ample room.
    QTest::newRow("body at the limit") << HttpFixture::normal(QByteArray(HttpGet::MaxBody, 'x')) << 200
                                       << QByteArray(HttpGet::MaxBody, 'x');
    QTest::newRow("500 with body") << HttpFixture::raw(
                                          {"HTTP/1.1 500 Error\r\nContent-Length: 4\r\n\r\noops"})
                                   << 500 << QByteArray("oops");
}

void tst_HttpGet::answers()
{
    QFETCH(HttpFixture::Answer, answer);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_fixture.setAnswer(answer);
    HttpGet http;
    run(http);
    QVERIFY(http.hasAnswer());
    QCOMPARE(http.status(), status);
    QCOMPARE(http.body(), body);
}

void tst_HttpGet::noAnswer_data()
{
    QTest::addColumn<HttpFixture::Answer>("answer");

    // Each row must end with no answer: hasAnswer false, empty body and status 0.
    QTest::newRow("closed at once") << HttpFixture::Answer{HttpFixture::Mode::Close};
    // Fewer bytes arrive than the length promises, and then the peer closes.
    QTest::newRow("length cut short")
        << HttpFixture::raw({"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"});
    QTest::newRow("chunk cut short") << HttpFixture::raw(
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc"});
    // The connection is kept open on purpose, so the client must reject the chunk size itself
    // rather than wait for a close.
    QTest::newRow("bad chunk size") << HttpFixture::raw(
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\nabc\r\n0\r\n\r\n"}, 0, true);
    QTest::newRow("not http") << HttpFixture::raw({"hello there\r\n\r\n"}, 0, true);
    QTest::newRow("two lengths") << HttpFixture::raw(
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc"}, 0, true);
    // A single header line of 70000 bytes with no end to the head; the connection is kept open, so
    // the client must give up by itself.
    QTest::newRow("head never ends") << HttpFixture::raw({"HTTP/1.1 200 OK\r\nX: " + QByteArray(70000, 'a')},
                                                         0, true);
    // Beyond the body limit, in each body form: a page of a megabyte is no answer of a unit.
    const QByteArray big(1024 * 1024, '1');
    // The body limit is checked at exactly one byte above the edge that the "body at the limit"
    // row accepts.
    QTest::newRow("length one byte beyond the limit") << HttpFixture::normal(QByteArray(HttpGet::MaxBody + 1, 'x'));
    QTest::newRow("length of 1 MB") << HttpFixture::normal(big);
    // Two chunks of 0x8000 and 0x8001 bytes, 65537 in all, are each checked against the limit only
    // when added together.
    QTest::newRow("chunks beyond the limit")
        << HttpFixture::raw({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8000\r\n" + big.left(0x8000) +
                             "\r\n8001\r\n" + big.left(0x8001) + "\r\n0\r\n\r\n"});
    QTest::newRow("close-delimited 1 MB") << HttpFixture::raw({"HTTP/1.0 200 OK\r\n\r\n", big});
    // The head has no blank line before the peer closes, so it never ends.
    QTest::newRow("headers only, then close")
        << HttpFixture::raw({"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"});
}

void tst_HttpGet::noAnswer()
{
    QFETCH(HttpFixture::Answer, answer);
    m_fixture.setAnswer(answer);
    HttpGet http;
    run(http);
    QVERIFY(!http.hasAnswer());
    QCOMPARE(http.body(), QByteArray());
    QCOMPARE(http.status(), 0);
}

void tst_HttpGet::lengthEndsWithoutClose()
{
    // A unit that keeps its connection open after a complete answer does not hold the answer back.
    m_fixture.setAnswer(HttpFixture::raw({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, 0, true));
    HttpGet http;
    QElapsedTimer clock;
    clock.start();
    run(http);
    QVERIFY(clock.elapsed() < QarnTest::scaled(1000));
    QCOMPARE(http.body(), QByteArray("ok"));
}

void tst_HttpGet::bodyBytesUnchanged()
{
    QByteArray every;
    for (int i = 0; i < 256; ++i)
        every.append(static_cast<char>(i));
    // 256 byte values repeated 250 times give 64000 bytes, including NUL, CR and LF. Each byte
    // must come back exactly as sent.
    every = every.repeated(250); // more than one read, within the body limit
    m_fixture.setAnswer(HttpFixture::normal(every));
    HttpGet http;
    run(http);
    QCOMPARE(http.body(), every);
}

void tst_HttpGet::abortDropsTheExchange()
{
    // The reply is due 200 ms after the request. The abort comes at 50 ms, and the 400 ms wait
    // runs past the time the reply would have been sent.
    m_fixture.setAnswer({HttpFixture::Mode::Late, "late", 200});
    HttpGet http;
    QSignalSpy finished(&http, &HttpGet::finished);
    http.get(QStringLiteral("127.0.0.1"), m_fixture.port(), QStringLiteral("/a"));
    QTest::qWait(50);
    http.abort();
    QCOMPARE(http.readyState(), int(HttpGet::Unsent));
    QTest::qWait(400);
    // An aborted exchange emits no finished signal, not even when the late reply comes due.
    QCOMPARE(finished.count(), 0);
    QCOMPARE(http.readyState(), int(HttpGet::Unsent));

    // The client serves the next exchange after an abort.
    m_fixture.setAnswer(HttpFixture::normal("next"));
    // The same object is reused with the new answer.
    run(http);
    QCOMPARE(http.body(), QByteArray("next"));
}

void tst_HttpGet::refusedConnection()
{
    // A port taken and then released should have nothing listening on it, so a connection there is
    // refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    struct Case
    {
        QString host;
        qint32 port;
    };
    // The cases are a refused port, a host containing a line break and a header, a host containing
    // a path, an empty host, port 0, and port 70000, which is above 65535.
    const QList<Case> cases = {{QStringLiteral("127.0.0.1"), closedPort},
                               {QStringLiteral("127.0.0.1\r\nX-Injected: 1"), m_fixture.port()},
                               {QStringLiteral("127.0.0.1/x"), m_fixture.port()},
                               {QStringLiteral(""), m_fixture.port()},
                               {QStringLiteral("127.0.0.1"), 0},
                               {QStringLiteral("127.0.0.1"), 70000}};
    // The records are cleared first so that the final count shows only what these cases sent.
    m_fixture.clear();
    for (const Case &c : cases) {
        HttpGet http;
        QSignalSpy finished(&http, &HttpGet::finished);
        QElapsedTimer clock;
        clock.start();
        http.get(c.host, c.port, QStringLiteral("/vardata.htm"));
        QVERIFY(finished.wait(QarnTest::scaled(3000)));
        // Every case must end quickly on its own, not by timing out; the host is printed to show
        // which case failed.
        QVERIFY2(clock.elapsed() < QarnTest::scaled(2000), qPrintable(c.host));
        QVERIFY(!http.hasAnswer());
    }
    // None of them reached the peer.
    QCOMPARE(m_fixture.requestLines().size(), 0);
}

void tst_HttpGet::hostName()
{
    // A name goes through the resolver (here the local hosts file) and into the Host header as given.
    m_fixture.clear();
    m_fixture.setAnswer(HttpFixture::normal("by name"));
    HttpGet http;
    QSignalSpy finished(&http, &HttpGet::finished);
    // "localhost" is given as a name and not as an address.
    http.get(QStringLiteral("localhost"), m_fixture.port(), QStringLiteral("/vardata.htm"));
    QVERIFY(finished.wait(QarnTest::scaled(5000)));
    QCOMPARE(http.body(), QByteArray("by name"));
    QVERIFY(
        m_fixture.heads().value(0).contains("\r\nHost: localhost:" + QByteArray::number(m_fixture.port())));
}

QTEST_GUILESS_MAIN(tst_HttpGet)
#include "tst_HttpGet.moc"
