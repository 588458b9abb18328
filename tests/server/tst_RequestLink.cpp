// The main program's request objects end to end: proxy, link and the QarnThreadCOM process
// against a real peer on 127.0.0.1. Covers the request targets, the busy refusal, the time-outs,
// the answers, many objects at once, nested handlers, and a missing or dying server.
#include "Ansi.h"
#include "HttpAnswer.h"
#include "HttpFixture.h"
#include "RequestLink.h"
#include "RequestObject.h"
#include "TestTime.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace RequestLink;

namespace {

// One completion signal as Site records it: download is true for DownloadComplete and false for
// RequestComplete, the next fields repeat the signal's arguments (request stays empty for
// downloads), and at is when the signal arrived.
struct Completion
{
    bool download = false;
    QString host;
    qint32 port = 0;
    QString file;
    QString request;
    QString raw;
    // Milliseconds on the clock given to Site; init restarts that clock, so the value counts from
    // the start of the current test function.
    qint64 at = 0;
    int status = 0; // the HTTP status the object reported with the completion
};

// A request object with its completions recorded.
struct Site
{
    // The object gets the test object as its Qt parent, and every completion appends one
    // Completion; the lambdas keep a reference to the clock, so the clock must outlive the Site.
    Site(QObject *parent, QElapsedTimer &clock) : object(CreateRequestObject(parent))
    {
        // The object itself is the context, so the handler goes with the object; being connected
        // first, it runs before any handler a test connects to the same signal later.
        QObject::connect(object, &RequestObject::DownloadComplete, object,
                         [this, &clock](const QString &h, qint32 p, const QString &f, const QString &raw) {
                             done.append({true, h, p, f, QString(), raw, clock.elapsed(), object->httpStatus()});
                         });
        QObject::connect(object, &RequestObject::RequestComplete, object,
                         [this, &clock](const QString &h, qint32 p, const QString &f, const QString &r,
                                        const QString &raw) {
                             done.append({false, h, p, f, r, raw, clock.elapsed(), object->httpStatus()});
                         });
    }
    // Deletes the object when the Site ends rather than when the test object does; if the object
    // is already gone, the QPointer reads null and the delete does nothing.
    ~Site() { delete object.data(); }

    // A QPointer, so the destructor and the handlers see null once the object has been deleted.
    QPointer<RequestObject> object;
    QList<Completion> done;
};

// Every peer in these tests listens on the loopback address.
const QString Host = QStringLiteral("127.0.0.1");

} // namespace

// QtTest runs the private slots in the order declared, and the tests share the link's one server
// process: timeOut, for one, checks that an earlier test has already started it.
class tst_RequestLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void missingServer();
    void framing_data();
    void framing();
    void badFrames();
    void targets_data();
    void targets();
    void busyRefusalReachesNothing();
    void busyUntilHandlerReturns();
    void timeOut();
    void timeOutZero();
    void answers_data();
    void answers();
    void codePageBody();
    void oversizedAnswerOfAServer_data();
    void oversizedAnswerOfAServer();
    void refusedConnection();
    void parallelObjects();
    void nestedHandlerLetsOthersThrough();
    void releaseWhileBusy();
    void killedServer();
    void stuckServer();
    void stuckServerBehindAnsweredCall();
    void serverEndsWithItsInput();

private:
    // Holds the XDG directories and the scripts written by oversizedAnswerOfAServer.
    QTemporaryDir m_home;
    HttpFixture m_fixture;
    QElapsedTimer m_clock;
    // Every failure report of the link, in order; tests take its size before a failure and check
    // it grew by exactly one.
    QStringList m_reports;
};

void tst_RequestLink::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The XDG variables point into the temporary directory, so nothing the link or the server
    // writes lands in the user's own directories.
    qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", m_home.path().toUtf8());
    QVERIFY(m_fixture.listen(256));
    // Installed once for the whole run, so reports from every test accumulate in m_reports.
    SetRequestServerFailureReporter([this](const QString &message) { m_reports.append(message); });
    // The built server must sit in QARN_BIN_DIR and be the path the link uses by default.
    QVERIFY(QFileInfo(QStringLiteral(QARN_BIN_DIR "/QarnThreadCOM")).isExecutable());
    QCOMPARE(RequestServerPath(), QStringLiteral(QARN_BIN_DIR "/QarnThreadCOM"));
}

void tst_RequestLink::init()
{
    // Each test starts with no recorded requests and a plain answer whose body is "answer".
    m_fixture.clear();
    m_fixture.setAnswer(HttpFixture::normal("answer"));
    // Restarting here makes every Completion::at relative to the current test.
    m_clock.start();
}

void tst_RequestLink::missingServer()
{
    // A path with nothing there, so every attempt to start a server fails.
    SetRequestServerPath(m_home.filePath("nowhere/QarnThreadCOM"));
    // An empty path puts the default back, also when a check below returns early.
    auto restore = qScopeGuard([] { SetRequestServerPath(QString()); });
    Site site(this, m_clock);
    // No server process is running at this point.
    QCOMPARE(RequestServerProcessId(), 0);

    // Two rounds show that each call after a failed start tries again and ends the same way, while
    // the failure is reported only once.
    for (int call = 1; call <= 2; ++call) {
        // The call is accepted even though no server can start; the failure shows up only as an
        // empty completion later.
        QVERIFY(site.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "vardata.htm", QarnTest::scaled(5000)));
        // Never answered inside the call itself.
        QCOMPARE(site.done.size(), call - 1);
        // Until that completion arrives the object is busy, so this second call is refused.
        QVERIFY(!site.object->HTTPReq_GET(Host, m_fixture.port(), "get.spi", "pwstat_sp=p",
                                          QarnTest::scaled(5000)));
        QTRY_COMPARE_WITH_TIMEOUT(site.done.size(), call, QarnTest::scaled(2000));
        QCOMPARE(site.done.last().raw, QString());
        QCOMPARE(site.done.last().file, QStringLiteral("vardata.htm"));
        // The failed start is known at once, so the empty completion comes long before the 5 s
        // time-out.
        QVERIFY(site.done.last().at < QarnTest::scaled(1000));
    }
    // One report for the two failed starts.
    QCOMPARE(m_reports.size(), 1);
    QVERIFY(m_reports.first().contains("could not be started"));
    // No request ever reached the HTTP peer.
    QCOMPARE(m_fixture.requestLines().size(), 0);

    // The next call tries a server again, and this one is there.
    SetRequestServerPath(QString());
    // With the default path restored, the same object starts a server and gets a real answer.
    QVERIFY(site.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "vardata.htm", QarnTest::scaled(5000)));
    QTRY_COMPARE_WITH_TIMEOUT(site.done.size(), 3, QarnTest::scaled(5000));
    QCOMPARE(site.done.last().raw, QStringLiteral("answer"));
    QVERIFY(RequestServerProcessId() > 0);
    // A successful start adds no report.
    QCOMPARE(m_reports.size(), 1);
}

void tst_RequestLink::framing_data()
{
    // One row per message kind, so framing and parsing are round-tripped for each.
    QTest::addColumn<int>("kind");
    QTest::newRow("create") << int(Kind::Create);
    QTest::newRow("download") << int(Kind::Download);
    QTest::newRow("get") << int(Kind::Get);
    QTest::newRow("release") << int(Kind::Release);
    QTest::newRow("complete") << int(Kind::Complete);
}

void tst_RequestLink::framing()
{
    QFETCH(int, kind);
    Message m;
    m.kind = Kind(kind);
    m.id = 0xA1B2C3D4;
    if (m.kind == Kind::Download || m.kind == Kind::Get) {
        m.seq = 77;
        m.host = QStringLiteral("unit.example");
        m.port = 8080;
        m.file = QStringLiteral("get.spi");
        // A negative time-out must come through the framing unchanged.
        m.timeOut = -1;
        if (m.kind == Kind::Get)
            m.request = QString::fromUtf8("pw_sp=\u00e9&x={|}");
    }
    if (m.kind == Kind::Complete) {
        m.seq = 78;
        // The length is given explicitly because the literal holds a zero byte, which would
        // otherwise end the array there.
        m.body = QByteArray("\0\x80\xff body", 8);
    }
    // Two copies back to back check that takeMessage stops exactly at the end of the first frame.
    const QByteArray bytes = frame(m) + frame(m);

    // Fed a byte at a time, each message comes out whole, once, and nothing more.
    QByteArray buffer;
    QList<Message> out;
    for (char c : bytes) {
        buffer.append(c);
        Message got;
        // takeMessage takes a whole frame off the front of the buffer; for every prefix of a frame
        // it must answer NeedMore, never Bad.
        const Take t = takeMessage(buffer, got);
        QVERIFY(t != Take::Bad);
        if (t == Take::Message)
            out.append(got);
    }
    QCOMPARE(out.size(), 2);
    // Both frames were consumed, with no byte left over.
    QVERIFY(buffer.isEmpty());
    for (const Message &got : out) {
        QCOMPARE(int(got.kind), kind);
        QCOMPARE(got.id, m.id);
        QCOMPARE(got.seq, m.seq);
        QCOMPARE(got.host, m.host);
        QCOMPARE(got.port, m.port);
        QCOMPARE(got.file, m.file);
        QCOMPARE(got.request, m.request);
        QCOMPARE(got.timeOut, m.timeOut);
        QCOMPARE(got.body, m.body);
    }
}

void tst_RequestLink::badFrames()
{
    Message m;
    m.kind = Kind::Complete;
    m.id = 1;
    m.seq = 2;
    m.body = "x";
    // Each bad case starts as a copy of this good frame with one change.
    const QByteArray good = frame(m);

    QByteArray tooLong = good;
    // The first four bytes hold the big-endian length of what follows; a length over MaxMessage is
    // Bad at once, without waiting for the rest.
    qToBigEndian<quint32>(MaxMessage + 1, tooLong.data());
    QByteArray unknownKind = good;
    // Byte 4, the first after the length, holds the kind; 99 is not one of the kinds.
    unknownKind[4] = char(99);
    QByteArray trailing = good;
    trailing.append('z');
    // One extra byte with the length raised to cover it: the frame is complete, but its fields end
    // before it does.
    qToBigEndian<quint32>(quint32(trailing.size() - 4), trailing.data());
    QByteArray shortBody = good;
    // The declared length grows by four, so the frame needs good.size() + 4 bytes in all; with
    // three of the four extra bytes appended one is still missing, hence NeedMore, and once the
    // fourth arrives the unused bytes make it Bad.
    qToBigEndian<quint32>(quint32(good.size() - 4 + 4), shortBody.data());
    shortBody.append("\0\0\0", 3); // a declared length the fields do not fill

    // The loop works on copies, since takeMessage may remove bytes from the buffer it is given.
    for (QByteArray b : {tooLong, unknownKind, trailing}) {
        Message got;
        QCOMPARE(takeMessage(b, got), Take::Bad);
    }
    Message got;
    QCOMPARE(takeMessage(shortBody, got), Take::NeedMore);
    shortBody.append('\0');
    QCOMPARE(takeMessage(shortBody, got), Take::Bad);
}

void tst_RequestLink::targets_data()
{
    // Each row is one call and a regular expression the whole request target must match.
    QTest::addColumn<bool>("download");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("pattern");

    // A download's target is the file with "&timestamp=" and 14 digits appended directly, with no
    // question mark.
    QTest::newRow("page") << true << "setdata.htm" << QString() << R"(^/setdata\.htm&timestamp=\d{14}$)";
    QTest::newRow("log-in") << false << "get.spi"
                            << "pwstat_sp=p"
                            << R"(^/get\.spi\?pwstat_sp=p&timestamp=\d{14}$)";
    // Braces, bar, caret, brackets, backslash and backquote all reach the target unescaped, as the
    // escaped pattern shows.
    QTest::newRow("braces, bar and caret")
        << false << "get.spi"
        << "pw_sp=x&newdata_sp=A{|}^[]\\`B&cmd3_sp=0"
        << R"(^/get\.spi\?pw_sp=x&newdata_sp=A\{\|\}\^\[\]\\`B&cmd3_sp=0&timestamp=\d{14}$)";
    // A space is sent as %20.
    QTest::newRow("space") << false << "get.spi"
                           << "newdata_sp=Tank 1"
                           << R"(^/get\.spi\?newdata_sp=Tank%201&timestamp=\d{14}$)";
    // A character outside ASCII is sent as one percent-escaped byte of the code page, here ü as
    // %FC, not as UTF-8.
    QTest::newRow("code page") << false << "get.spi" << QString::fromUtf8("newdata_sp=K\u00fchl")
                               << R"(^/get\.spi\?newdata_sp=K%FChl&timestamp=\d{14}$)";
}

void tst_RequestLink::targets()
{
    QFETCH(bool, download);
    QFETCH(QString, file);
    QFETCH(QString, request);
    QFETCH(QString, pattern);

    Site site(this, m_clock);
    QVERIFY(download
                ? site.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), file, QarnTest::scaled(5000))
                : site.object->HTTPReq_GET(Host, m_fixture.port(), file, request, QarnTest::scaled(5000)));
    QTRY_COMPARE_WITH_TIMEOUT(site.done.size(), 1, QarnTest::scaled(5000));

    // One call makes exactly one HTTP request.
    QCOMPARE(m_fixture.requestLines().size(), 1);
    const QByteArray line = m_fixture.requestLines().first();
    QVERIFY2(line.startsWith("GET ") && line.endsWith(" HTTP/1.1"), line.constData());
    // The pattern is matched against the target alone; the whole request line is shown only when
    // it fails.
    QVERIFY2(QRegularExpression(pattern).match(QString::fromLatin1(m_fixture.targets().first())).hasMatch(),
             line.constData());

    // The completion repeats the call's own host, port, file and request.
    const Completion &c = site.done.first();
    QCOMPARE(c.download, download);
    QCOMPARE(c.host, Host);
    QCOMPARE(c.port, qint32(m_fixture.port()));
    QCOMPARE(c.file, file);
    QCOMPARE(c.request, request);
    QCOMPARE(c.raw, QStringLiteral("answer"));
}

void tst_RequestLink::busyRefusalReachesNothing()
{
    // The peer never answers, so the first call keeps the object busy until its 500 ms time-out.
    m_fixture.setAnswer({HttpFixture::Mode::Never});
    Site site(this, m_clock);
    QVERIFY(site.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "vardata.htm", 500));
    QVERIFY(!site.object->HTTPReq_GET(Host, m_fixture.port(), "get.spi", "pwstat_sp=p", 500));
    QVERIFY(!site.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "lbldata.htm", 500));
    // Waits until the peer holds the first request, then tries once more while it is in flight.
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture.requestLines().size(), 1, QarnTest::scaled(3000));
    QVERIFY(!site.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "setdata.htm", 500));

    QTRY_COMPARE_WITH_TIMEOUT(site.done.size(), 1, QarnTest::scaled(3000));
    // After the single completion, a pause shows that none of the refused calls was kept and sent
    // later.
    QTest::qWait(300);
    QCOMPARE(site.done.size(), 1);
    QCOMPARE(site.done.first().file, QStringLiteral("vardata.htm"));
    // Refused calls never reached the peer.
    QCOMPARE(m_fixture.requestLines().size(), 1);
}

void tst_RequestLink::busyUntilHandlerReturns()
{
    Site site(this, m_clock);
    bool refusedInHandler = false;
    bool acceptedAfter = false;
    // Connected after Site's recorder, so this handler runs once the first completion has been
    // recorded.
    connect(site.object, &RequestObject::DownloadComplete, this, [&] {
        // Inside the completion handler the object still counts as busy.
        refusedInHandler = !site.object->HTTPReq_GET(Host, m_fixture.port(), "get.spi", "pwstat_sp=p",
                                                     QarnTest::scaled(5000));
        // Let events run inside the handler: the object stays busy throughout.
        QTest::qWait(100);
        refusedInHandler =
            refusedInHandler &&
            !site.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "vardata.htm", QarnTest::scaled(5000));
        // A zero timer fires only after the handler has returned, when the object accepts calls
        // again.
        QTimer::singleShot(0, this, [&] {
            acceptedAfter = site.object->HTTPReq_GET(Host, m_fixture.port(), "get.spi", "pwstat_sp=p",
                                                     QarnTest::scaled(5000));
        });
    });
    QVERIFY(site.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "logindata.htm", QarnTest::scaled(5000)));
    // Two completions: the first download and the GET made from the timer.
    QTRY_COMPARE_WITH_TIMEOUT(site.done.size(), 2, QarnTest::scaled(5000));
    QVERIFY(refusedInHandler);
    QVERIFY(acceptedAfter);
    // The calls refused inside the handler sent nothing to the peer.
    QCOMPARE(m_fixture.requestLines().size(), 2);
    QCOMPARE(site.done.last().request, QStringLiteral("pwstat_sp=p"));
}

void tst_RequestLink::timeOut()
{
    m_fixture.setAnswer({HttpFixture::Mode::Never});
    Site site(this, m_clock);
    // The server is running already: the time measured is the request's own.
    QVERIFY(RequestServerProcessId() > 0);
    const qint64 called = m_clock.elapsed();
    // The 300 ms time-out is not scaled, only the bound on how late the completion may come.
    QVERIFY(site.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "vardata.htm", 300));
    QTRY_COMPARE_WITH_TIMEOUT(site.done.size(), 1, QarnTest::scaled(3000));
    const qint64 took = site.done.first().at - called;
    // The empty completion may come no earlier than the time-out and no later than the scaled
    // slack after it.
    QVERIFY2(took >= 300 && took < 300 + QarnTest::scaled(400), qPrintable(QString::number(took)));
    QCOMPARE(site.done.first().raw, QString());
    // No second completion follows the one the time-out produced.
    QTest::qWait(500);
    QCOMPARE(site.done.size(), 1);
}

void tst_RequestLink::timeOutZero()
{
    // The peer answers only after a scaled 400 ms delay.
    m_fixture.setAnswer({HttpFixture::Mode::Late, "late", QarnTest::scaled(400)});
    Site site(this, m_clock);
    const qint64 called = m_clock.elapsed();
    // A time-out of zero is accepted.
    QVERIFY(site.object->HTTPReq_GET(Host, m_fixture.port(), "get.spi", "pwstat_sp=p", 0));
    QTRY_COMPARE_WITH_TIMEOUT(site.done.size(), 1, QarnTest::scaled(3000));
    // It ends empty well before the late answer arrives, so zero does not wait for the answer.
    QVERIFY(site.done.first().at - called < QarnTest::scaled(300));
    QCOMPARE(site.done.first().raw, QString());
    // The answer arriving afterwards causes no second completion.
    QTest::qWait(300);
    QCOMPARE(site.done.size(), 1);
}

void tst_RequestLink::answers_data()
{
    QTest::addColumn<HttpFixture::Answer>("answer");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("status");

    // A 404 still delivers its body, with the status reported as 404.
    QTest::newRow("404 with body") << HttpFixture::Answer{HttpFixture::Mode::NotFound, "<h1>404</h1>"}
                                   << "<h1>404</h1>" << 404;
    QTest::newRow("empty body") << HttpFixture::Answer{HttpFixture::Mode::Empty} << QString() << 200;
    // A connection closed without any answer gives empty text and status 0.
    QTest::newRow("closed at once") << HttpFixture::Answer{HttpFixture::Mode::Close} << QString() << 0;
    QTest::newRow("late") << HttpFixture::Answer{HttpFixture::Mode::Late, "late", 200} << "late" << 200;
    // The body is chunked: a chunk of 9 bytes "logindata", then a chunk of 5 bytes, CR LF 3 CR LF,
    // then the last chunk of size 0, so the decoded text is "logindata\r\n3\r\n".
    QTest::newRow("chunked") << HttpFixture::raw({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                                                  "9\r\nlogindata\r\n", "5\r\n\r\n3\r\n\r\n0\r\n\r\n"},
                                                 20)
                             << "logindata\r\n3\r\n" << 200;
}

void tst_RequestLink::answers()
{
    QFETCH(HttpFixture::Answer, answer);
    QFETCH(QString, raw);
    QFETCH(int, status);
    m_fixture.setAnswer(answer);
    Site site(this, m_clock);
    QVERIFY(site.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "logindata.htm", QarnTest::scaled(3000)));
    QTRY_COMPARE_WITH_TIMEOUT(site.done.size(), 1, QarnTest::scaled(5000));
    QCOMPARE(site.done.first().raw, raw);
    QCOMPARE(site.done.first().status, status);
    // Every case ends within a scaled 2 s, before the scaled 3 s time-out of the call.
    QVERIFY(site.done.first().at < QarnTest::scaled(2000));
}

void tst_RequestLink::codePageBody()
{
    QByteArray every;
    // Every byte value from 1 to 255; zero is left out.
    for (int i = 1; i < 256; ++i)
        every.append(char(i));
    m_fixture.setAnswer(HttpFixture::normal(every));
    Site site(this, m_clock);
    QVERIFY(site.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "lbldata.htm", QarnTest::scaled(3000)));
    QTRY_COMPARE_WITH_TIMEOUT(site.done.size(), 1, QarnTest::scaled(5000));
    // The body arrives through Ansi::toUnicode, and converting it back gives the same bytes, so no
    // byte value is lost on the way.
    QCOMPARE(site.done.first().raw, Ansi::toUnicode(every));
    QCOMPARE(Ansi::fromUnicode(site.done.first().raw), every);
}

void tst_RequestLink::oversizedAnswerOfAServer_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("delivered");
    // MaxBody bytes are delivered; one byte more is not.
    QTest::newRow("at the limit") << int(HttpAnswer::MaxBody) << true;
    QTest::newRow("one byte beyond") << int(HttpAnswer::MaxBody + 1) << false;
}

// The main program does not take the server's word for the size of an answer: a server that sends
// more than a unit's answer can be (another build, a broken one) is answered as no answer.
void tst_RequestLink::oversizedAnswerOfAServer()
{
    QFETCH(int, size);
    QFETCH(bool, delivered);
    // A stand-in server that answers every call with `size` bytes and status 200.
    const QString script = m_home.filePath(QStringLiteral("bigserver-%1").arg(size));
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The script reads length-prefixed messages from its input and exits at end of input; for
    // kinds 2 and 3 it writes back a kind 5 message with the same id, the seq taken from the next
    // four bytes, a length, size bytes of '7' and the status 200.
    f.write(QStringLiteral("#!/usr/bin/env python3\n"
                           "import struct, sys\n"
                           "inp, out = sys.stdin.buffer, sys.stdout.buffer\n"
                           "while True:\n"
                           "    head = inp.read(4)\n"
                           "    if len(head) < 4: sys.exit(0)\n"
                           "    p = inp.read(struct.unpack('>I', head)[0])\n"
                           "    kind, oid = struct.unpack('>BI', p[:5])\n"
                           "    if kind in (2, 3):\n"
                           "        body = b'7' * %1\n"
                           "        m = struct.pack('>BII', 5, oid, struct.unpack('>I', p[5:9])[0])\n"
                           "        m += struct.pack('>I', len(body)) + body + struct.pack('>i', 200)\n"
                           "        out.write(struct.pack('>I', len(m)) + m)\n"
                           "        out.flush()\n")
                .arg(size)
                .toLatin1());
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The running server is ended first, so the next call starts the script.
    EndRequestServer();
    SetRequestServerPath(script);
    // Ends the script and restores the default path, also when a check fails, so later tests get
    // the real server.
    auto restore = qScopeGuard([] {
        EndRequestServer();
        SetRequestServerPath(QString());
    });

    Site site(this, m_clock);
    QVERIFY(site.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "vardata.htm", QarnTest::scaled(3000)));
    QTRY_COMPARE_WITH_TIMEOUT(site.done.size(), 1, QarnTest::scaled(5000));
    // Beyond MaxBody the call completes with empty text and status 0.
    QCOMPARE(site.done.first().raw.size(), delivered ? size : 0);
    QCOMPARE(site.done.first().status, delivered ? 200 : 0);
}

void tst_RequestLink::refusedConnection()
{
    QTcpServer probe;
    // Listening on port 0 gets a free port; closing it again leaves a port where connections are
    // refused.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    Site site(this, m_clock);
    QVERIFY(site.object->HTTPReq_DOWNLOAD(Host, closedPort, "vardata.htm", QarnTest::scaled(5000)));
    QTRY_COMPARE_WITH_TIMEOUT(site.done.size(), 1, QarnTest::scaled(6000));
    QCOMPARE(site.done.first().raw, QString());
    // A refused connection ends the call long before its 5 s time-out.
    QVERIFY(site.done.first().at < QarnTest::scaled(2000));
}

void tst_RequestLink::parallelObjects()
{
    // Each page is answered after its own delay, so the answers come back in another order.
    m_fixture.setResponder([](const QByteArray &target) {
        // The page name runs from after the leading slash to the first '&', so
        // "/page7.htm&timestamp=…" gives "page7.htm".
        const QByteArray page = target.mid(1, target.indexOf('&') - 1);
        const int n = page.mid(4).toInt();
        return HttpFixture::Answer{HttpFixture::Mode::Late, "answer of " + page, (n * 37) % 200};
    });
    std::vector<std::unique_ptr<Site>> sites;
    for (int i = 0; i < 50; ++i)
        sites.push_back(std::make_unique<Site>(this, m_clock));
    // All fifty objects have a call in flight at once.
    for (int i = 0; i < 50; ++i)
        QVERIFY(sites[i]->object->HTTPReq_DOWNLOAD(
            Host, m_fixture.port(), QStringLiteral("page%1.htm").arg(i), QarnTest::scaled(5000)));
    for (int i = 0; i < 50; ++i) {
        // Each object gets the answer for its own page.
        QTRY_COMPARE_WITH_TIMEOUT(sites[i]->done.size(), 1, QarnTest::scaled(10000));
        QCOMPARE(sites[i]->done.first().file, QStringLiteral("page%1.htm").arg(i));
        QCOMPARE(sites[i]->done.first().raw, QStringLiteral("answer of page%1.htm").arg(i));
    }
    // One request per object, none repeated or lost.
    QCOMPARE(m_fixture.requestLines().size(), 50);
}

void tst_RequestLink::nestedHandlerLetsOthersThrough()
{
    m_fixture.setResponder([](const QByteArray &target) {
        // Targets starting with "/slow" are answered after 150 ms; all others at once.
        return target.startsWith("/slow") ? HttpFixture::Answer{HttpFixture::Mode::Late, "slow", 150}
                                          : HttpFixture::normal("fast");
    });
    Site fast(this, m_clock);
    Site slow(this, m_clock);
    qint64 handlerEnd = 0;
    // The fast object's handler keeps running a nested event loop while the slow answer arrives.
    connect(fast.object, &RequestObject::DownloadComplete, this, [&] {
        QTest::qWait(QarnTest::scaled(600)); // a handler that waits while events keep flowing
        handlerEnd = m_clock.elapsed();
    });
    QVERIFY(fast.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "fast.htm", QarnTest::scaled(5000)));
    QVERIFY(slow.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "slow.htm", QarnTest::scaled(5000)));
    QTRY_VERIFY_WITH_TIMEOUT(handlerEnd > 0, QarnTest::scaled(5000));
    QCOMPARE(slow.done.size(), 1);
    QCOMPARE(slow.done.first().raw, QStringLiteral("slow"));
    // The slow object's completion was delivered during that wait, so one waiting handler holds
    // back no other object.
    QVERIFY(slow.done.first().at < handlerEnd);
}

void tst_RequestLink::releaseWhileBusy()
{
    // The peer never answers, so the call is still open when its Site is destroyed.
    m_fixture.setAnswer({HttpFixture::Mode::Never});
    {
        Site gone(this, m_clock);
        QVERIFY(gone.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "vardata.htm", 300));
        // Waits until the request is out before the object is released.
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.requestLines().size(), 1, QarnTest::scaled(3000));
    }
    QTest::qWait(QarnTest::scaled(500)); // its worker ends and answers nobody
    // The server running after the released object's call ended.
    const qint64 pid = RequestServerProcessId();
    m_fixture.setAnswer(HttpFixture::normal("still here"));
    Site next(this, m_clock);
    QVERIFY(next.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "vardata.htm", QarnTest::scaled(3000)));
    QTRY_COMPARE_WITH_TIMEOUT(next.done.size(), 1, QarnTest::scaled(5000));
    QCOMPARE(next.done.first().raw, QStringLiteral("still here"));
    // The same server process serves the next object: the ended call of the released object
    // neither stopped nor replaced it.
    QCOMPARE(RequestServerProcessId(), pid);
}

void tst_RequestLink::killedServer()
{
    m_fixture.setAnswer({HttpFixture::Mode::Never});
    Site a(this, m_clock);
    Site b(this, m_clock);
    // Long time-outs, so only the server's death can end these calls in time.
    QVERIFY(a.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "vardata.htm", QarnTest::scaled(20000)));
    QVERIFY(b.object->HTTPReq_GET(Host, m_fixture.port(), "get.spi", "pw_sp=secret&pwstat_sp=p",
                                  QarnTest::scaled(20000)));
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture.requestLines().size(), 2, QarnTest::scaled(3000));

    const qint64 pid = RequestServerProcessId();
    QVERIFY(pid > 0);
    const int reportsBefore = m_reports.size();
    const qint64 killedAt = m_clock.elapsed();
    // SIGKILL ends the server while both requests are open at the peer.
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);

    // Both open calls end empty soon after the kill, not at their 20 s time-outs.
    QTRY_COMPARE_WITH_TIMEOUT(a.done.size(), 1, QarnTest::scaled(5000));
    QTRY_COMPARE_WITH_TIMEOUT(b.done.size(), 1, QarnTest::scaled(5000));
    QCOMPARE(a.done.first().raw, QString());
    QCOMPARE(b.done.first().raw, QString());
    // The completion still carries the request exactly as it was called.
    QCOMPARE(b.done.first().request, QStringLiteral("pw_sp=secret&pwstat_sp=p"));
    QVERIFY(a.done.first().at - killedAt < QarnTest::scaled(2000));
    // Exactly one report for the server's death.
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), reportsBefore + 1, QarnTest::scaled(2000));
    // The report does not contain the request text with its password value.
    QVERIFY(!m_reports.last().contains("secret"));

    // The next call starts a new server; the objects go on working.
    m_fixture.setAnswer(HttpFixture::normal("after restart"));
    QVERIFY(a.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "vardata.htm", QarnTest::scaled(5000)));
    QVERIFY(b.object->HTTPReq_GET(Host, m_fixture.port(), "get.spi", "pwstat_sp=p", QarnTest::scaled(5000)));
    QTRY_COMPARE_WITH_TIMEOUT(a.done.size(), 2, QarnTest::scaled(5000));
    QTRY_COMPARE_WITH_TIMEOUT(b.done.size(), 2, QarnTest::scaled(5000));
    QCOMPARE(a.done.last().raw, QStringLiteral("after restart"));
    QCOMPARE(b.done.last().raw, QStringLiteral("after restart"));
    QVERIFY(RequestServerProcessId() > 0);
    // A new process, not the killed one.
    QVERIFY(RequestServerProcessId() != pid);
    QTest::qWait(100);
    // Starting the new server added no further report.
    QCOMPARE(m_reports.size(), reportsBefore + 1);
}

void tst_RequestLink::stuckServer()
{
    const int grace = QarnTest::scaled(400);
    // The grace is extra time after a call's own time-out; the bounds below show a call to a
    // stopped server ends only after both.
    SetRequestServerAnswerGrace(grace);
    // 0 is set back when the test ends, also on failure.
    auto restore = qScopeGuard([] { SetRequestServerAnswerGrace(0); });
    Site site(this, m_clock);
    const qint64 pid = RequestServerProcessId();
    QVERIFY(pid > 0);
    const int reportsBefore = m_reports.size();
    // SIGSTOP freezes the server without ending it, so it neither answers nor exits.
    QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);

    const qint64 called = m_clock.elapsed();
    QVERIFY(site.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "vardata.htm", 100));
    QTRY_COMPARE_WITH_TIMEOUT(site.done.size(), 1, QarnTest::scaled(5000));
    QCOMPARE(site.done.first().raw, QString());
    const qint64 took = site.done.first().at - called;
    // The call ends no earlier than its 100 ms time-out plus the grace, and within the scaled
    // slack after that.
    QVERIFY2(took >= 100 + grace && took < 100 + grace + QarnTest::scaled(1500),
             qPrintable(QString::number(took)));
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), reportsBefore + 1, QarnTest::scaled(2000));
    // The report names the server as not answering in time.
    QVERIFY(m_reports.last().contains("did not answer in time"));

    // The stuck server is gone; the next call gets a new one.
    QVERIFY(site.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "vardata.htm", QarnTest::scaled(3000)));
    // The next call is served by a new process.
    QTRY_COMPARE_WITH_TIMEOUT(site.done.size(), 2, QarnTest::scaled(5000));
    QCOMPARE(site.done.last().raw, QStringLiteral("answer"));
    QVERIFY(RequestServerProcessId() != pid);
    // The stuck process itself has been ended and reaped.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)), QarnTest::scaled(2000));
}

// A call due earlier that has been answered does not hide a later call the server leaves open.
void tst_RequestLink::stuckServerBehindAnsweredCall()
{
    // The early call is answered within its time-out and grace, also on a slow build or machine.
    const int timeOut = QarnTest::scaled(100);
    // Keeps the late call open after its time-out, so its end can be told apart from the early
    // call's.
    const int grace = QarnTest::scaled(400);
    SetRequestServerAnswerGrace(grace);
    auto restore = qScopeGuard([] { SetRequestServerAnswerGrace(0); });
    Site early(this, m_clock);
    Site late(this, m_clock);
    const qint64 pid = RequestServerProcessId();
    QVERIFY(pid > 0);
    // Sends SIGCONT on the way out, so a server left stopped by a failing check can go on.
    auto resume = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
    const int reportsBefore = m_reports.size();

    // The late call goes out while the early one is being answered, before the server is stopped.
    qint64 called = 0;
    // Runs inside the early call's completion: the server is stopped and only then is the late
    // call sent.
    QObject::connect(early.object, &RequestObject::DownloadComplete, this, [&] {
        QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
        called = m_clock.elapsed();
        QVERIFY(late.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "vardata.htm", timeOut));
    });
    QVERIFY(early.object->HTTPReq_DOWNLOAD(Host, m_fixture.port(), "vardata.htm", timeOut));
    QTRY_COMPARE_WITH_TIMEOUT(early.done.size(), 1, QarnTest::scaled(5000));
    QCOMPARE(early.done.first().raw, QStringLiteral("answer"));
    QVERIFY(called > 0);

    QTRY_COMPARE_WITH_TIMEOUT(late.done.size(), 1, QarnTest::scaled(5000));
    QCOMPARE(late.done.first().raw, QString());
    const qint64 took = late.done.first().at - called;
    // The late call is measured from the moment it was made, so the early call's answer does not
    // count toward its end.
    QVERIFY2(took >= timeOut + grace && took < timeOut + grace + QarnTest::scaled(1500),
             qPrintable(QString::number(took)));
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), reportsBefore + 1, QarnTest::scaled(2000));
    QVERIFY(m_reports.last().contains("did not answer in time"));
    // The stopped process has been ended and is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)), QarnTest::scaled(2000));
}

void tst_RequestLink::serverEndsWithItsInput()
{
    // Talks to a server of its own over the same messages, and then closes its input.
    QProcess server;
    // A separate server process started by the test itself, talked to over its standard input and
    // output.
    server.start(QStringLiteral(QARN_BIN_DIR "/QarnThreadCOM"), {});
    QVERIFY(server.waitForStarted(QarnTest::scaled(5000)));

    Message create;
    create.kind = Kind::Create;
    create.id = 5;
    // The get addresses object 5, which the create before it makes known.
    Message get;
    get.kind = Kind::Get;
    get.id = 5;
    get.seq = 9;
    get.host = Host;
    get.port = m_fixture.port();
    get.file = QStringLiteral("get.spi");
    get.request = QStringLiteral("pw_sp=secret&pwstat_sp=p");
    get.timeOut = QarnTest::scaled(5000);
    // The same call for object 6, which no create made known.
    Message unknown = get;
    unknown.id = 6;
    unknown.seq = 10;
    // All three frames go in one write.
    server.write(frame(create) + frame(get) + frame(unknown));

    QByteArray buffer;
    QList<Message> got;
    QElapsedTimer clock;
    clock.start();
    // Polls the output for up to a scaled 5 s, taking every complete message out of the buffer,
    // until two have arrived.
    while (got.size() < 2 && clock.elapsed() < QarnTest::scaled(5000)) {
        QTest::qWait(10);
        buffer += server.readAllStandardOutput();
        Message m;
        while (takeMessage(buffer, m) == Take::Message)
            got.append(m);
    }
    QCOMPARE(got.size(), 2);
    // The call for an object the server does not know is answered empty at once.
    QCOMPARE(got[0].kind, Kind::Complete);
    QCOMPARE(got[0].id, 6u);
    QCOMPARE(got[0].seq, 10u);
    QCOMPARE(got[0].body, QByteArray());
    // The call for the known object comes second, carrying the peer's answer body.
    QCOMPARE(got[1].id, 5u);
    QCOMPARE(got[1].seq, 9u);
    QCOMPARE(got[1].body, QByteArray("answer"));

    // Closing the server's input tells it to end.
    server.closeWriteChannel();
    QVERIFY(server.waitForFinished(QarnTest::scaled(3000)));
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    // No partial message was left in the buffer.
    QVERIFY(buffer.isEmpty());
    QCOMPARE(server.readAllStandardOutput(), QByteArray());
    // The server writes nothing else: no log, no message.
    QCOMPARE(server.readAllStandardError(), QByteArray());
}

QTEST_GUILESS_MAIN(tst_RequestLink)
#include "tst_RequestLink.moc"
