// The simulated unit over the wire, seen from a plain TCP client: page requests in the unit's URL
// form, log-in levels, commands that later pages show, every fault mode, the request record and
// the unitsim program itself.
#include "TestTime.h"
#include "UnitSim.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Reply
{
    bool connected = false;
    bool closed = false; // the server ended the connection
    QByteArray raw;      // everything received
    int status = 0;
    QByteArray head;
    QByteArray body;
    qint64 msecs = 0; // from sending the request to the end of the connection

    QList<QByteArray> elements() const { return body.split('\n'); } // at CR LF, CR kept
    QByteArray lineAt(int n) const
    {
        QByteArray l = elements().value(n);
        l.chop(1);
        return l;
    }
};

// Sends one raw request and collects the answer until the server closes or waitMs pass. The
// event loop keeps running meanwhile, so an in-process simulator can serve.
Reply exchange(quint16 port, const QByteArray &request, int waitMs = 3000)
{
    Reply r;
    QTcpSocket s;
    QEventLoop loop;
    QElapsedTimer clock;
    QObject::connect(&s, &QTcpSocket::connected, [&] {
        r.connected = true;
        clock.start();
        s.write(request);
    });
    QObject::connect(&s, &QTcpSocket::readyRead, [&] { r.raw += s.readAll(); });
    QObject::connect(&s, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&s, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError)
            loop.quit();
    });
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    s.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    r.raw += s.readAll();
    r.msecs = clock.isValid() ? clock.elapsed() : 0;
    r.closed = r.connected && s.state() == QAbstractSocket::UnconnectedState;
    const qsizetype end = r.raw.indexOf("\r\n\r\n");
    if (end >= 0) {
        r.head = r.raw.left(end);
        r.body = r.raw.mid(end + 4);
        const QList<QByteArray> status = r.head.left(r.head.indexOf("\r\n")).split(' ');
        r.status = status.value(1).toInt();
    }
    return r;
}

QByteArray stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
}

// A page the way the request server asks for it: no "?", the time stamp right after the name.
Reply page(quint16 port, const QByteArray &name, int waitMs = 3000)
{
    return exchange(port,
                    "GET /" + name + "&timestamp=" + stamp() +
                        " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                        "Connection: close\r\n\r\n",
                    waitMs);
}

// A command: the password first, then the query, then the time stamp.
Reply command(quint16 port, const QByteArray &password, const QByteArray &query, int waitMs = 3000)
{
    return exchange(port,
                    "GET /get.spi?pw_sp=" + password + "&" + query + "&timestamp=" + stamp() +
                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
                    waitMs);
}

} // namespace

class tst_UnitSim : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<UnitSim> m_sim;
    quint16 m_port = 0;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pages_data();
    void pages();
    void loginLevels_data();
    void loginLevels();
    void relayCommands();
    void momentary();
    void settingsRoundTrip();
    void faults_data();
    void faults();
    void noAnswer();
    void delay();
    void faultScope();
    void commandFaults();
    void requestRecord();
    void badRequests();
    void drift();
    void stopAndRestart();
    void program();
    void programChannelOptions();
    void programRefusesBadChannelOptions_data();
    void programRefusesBadChannelOptions();
    void programHelpNamesTheValues();
    void programServesManyUnits();
};

void tst_UnitSim::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("run")).toUtf8());
}

void tst_UnitSim::init()
{
    m_sim = std::make_unique<UnitSim>();
    QVERIFY(m_sim->start(0));
    m_port = m_sim->port();
    QVERIFY(m_port != 0);
}

void tst_UnitSim::cleanup()
{
    m_sim.reset();
}

void tst_UnitSim::pages_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("elements");
    QTest::addColumn<int>("lineNo");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("login level") << QByteArray("logindata.htm") << 5 << 1 << QByteArray("0");
    QTest::newRow("values relay 1") << QByteArray("vardata.htm") << 54 << 1 << QByteArray("1");
    QTest::newRow("values raw 1") << QByteArray("vardata.htm") << 54 << 19 << QByteArray("64");
    QTest::newRow("values raw 4") << QByteArray("vardata.htm") << 54 << 22 << QByteArray("0");
    QTest::newRow("values celsius") << QByteArray("vardata.htm") << 54 << 52 << QByteArray("1");
    QTest::newRow("labels unit name") << QByteArray("lbldata.htm") << 28 << 1 << QByteArray("Test Unit");
    QTest::newRow("labels units 3") << QByteArray("lbldata.htm") << 28 << 26
                                    << QByteArray("\xB0"
                                                  "C");
    QTest::newRow("settings static flag") << QByteArray("setdata.htm") << 35 << 29 << QByteArray("1");
    QTest::newRow("settings octet 1") << QByteArray("setdata.htm") << 35 << 30 << QByteArray("192");
    QTest::newRow("alarms sequence 1") << QByteArray("alarmdata.htm") << 20 << 1 << QByteArray("AEAf@@@@@@@");
    QTest::newRow("alarms label 9") << QByteArray("alarmdata.htm") << 20 << 18 << QByteArray("Alarm 9");
}

// Each page comes as a 200 answer with a correct length, the element count the reader expects
// and the field in its line.
void tst_UnitSim::pages()
{
    QFETCH(QByteArray, name);
    QFETCH(int, elements);
    QFETCH(int, lineNo);
    QFETCH(QByteArray, expected);
    m_sim->setUnitName(QStringLiteral("Test Unit"));
    m_sim->setRawValue(0, 64);
    m_sim->setRawValue(3, 0);
    const Reply r = page(m_port, name);
    QCOMPARE(r.status, 200);
    QVERIFY(r.closed);
    QVERIFY(r.head.contains("\r\nContent-Length: " + QByteArray::number(r.body.size()) + "\r\n"));
    QCOMPARE(r.elements().size(), elements);
    QVERIFY(r.elements().last().isEmpty());
    QCOMPARE(r.lineAt(lineNo), expected);
}

void tst_UnitSim::loginLevels_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("level");
    QTest::newRow("admin") << QByteArray("Adm1n") << 3;
    QTest::newRow("controller") << QByteArray("ctl") << 2;
    QTest::newRow("reader") << QByteArray("rdr") << 1;
    QTest::newRow("wrong") << QByteArray("nope") << 0;
    QTest::newRow("wrong case") << QByteArray("adm1n") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("escaped blank") << QByteArray("my%20pw") << 2;
}

// The log-in command with a password, then the log-in page: line 1 holds the level granted,
// lines 2 and 3 the firmware version. A wrong password after a good one takes the level away.
void tst_UnitSim::loginLevels()
{
    QFETCH(QByteArray, password);
    QFETCH(int, level);
    m_sim->setPasswords(QStringLiteral("Adm1n"), QStringLiteral("ctl"), QStringLiteral("rdr"));
    if (password.contains("%20"))
        m_sim->state().controllerPassword = QStringLiteral("my pw");
    m_sim->setFirmware(1, 4);
    m_sim->setAccessLevel(3); // left from an earlier log-in

    const Reply c = command(m_port, password, "pwstat_sp=p");
    QCOMPARE(c.status, 200);
    QVERIFY(!c.body.isEmpty());
    const Reply l = page(m_port, "logindata.htm");
    QCOMPARE(l.lineAt(1), QByteArray::number(level));
    QCOMPARE(l.lineAt(2), QByteArray("1"));
    QCOMPARE(l.lineAt(3), QByteArray("4"));
    QCOMPARE(m_sim->accessLevel(), level);

    // pages carry no password and leave the level alone
    QCOMPARE(page(m_port, "vardata.htm").status, 200);
    QCOMPARE(page(m_port, "logindata.htm").lineAt(1), QByteArray::number(level));
}

void tst_UnitSim::relayCommands()
{
    m_sim->setRelay(2, false);
    m_sim->setRelay(5, true);
    QSignalSpy changed(m_sim.get(), &UnitSim::stateChanged);

    // a controller latches relay 3 on and relay 6 off
    QCOMPARE(command(m_port, "control", "param_sp=2&cmd_sp=c").body, QByteArray("OK\r\n"));
    QCOMPARE(command(m_port, "control", "param_sp=5&cmd_sp=o").status, 200);
    Reply v = page(m_port, "vardata.htm");
    QCOMPARE(v.lineAt(3), QByteArray("1"));
    QCOMPARE(v.lineAt(6), QByteArray("0"));
    QCOMPARE(changed.size(), 2);

    // a reader may not; the relay stays as it was and the answer is still not empty
    const Reply denied = command(m_port, "reader", "param_sp=2&cmd_sp=o");
    QCOMPARE(denied.status, 403);
    QVERIFY(!denied.body.isEmpty());
    QCOMPARE(page(m_port, "vardata.htm").lineAt(3), QByteArray("1"));
    QCOMPARE(page(m_port, "logindata.htm").lineAt(1), QByteArray("1"));

    // locking relay 3 shows on line 29 and keeps it from being unlatched
    QCOMPARE(command(m_port, "control", "param_sp=2&param2_sp=1&cmd_sp=v").status, 200);
    QCOMPARE(command(m_port, "admin", "param_sp=2&cmd_sp=o").status, 409);
    v = page(m_port, "vardata.htm");
    QCOMPARE(v.lineAt(29), QByteArray("1"));
    QCOMPARE(v.lineAt(3), QByteArray("1"));
    QCOMPARE(command(m_port, "admin", "param_sp=2&param2_sp=0&cmd_sp=v").status, 200);
    QCOMPARE(command(m_port, "admin", "param_sp=2&cmd_sp=o").status, 200);
    v = page(m_port, "vardata.htm");
    QCOMPARE(v.lineAt(29), QByteArray("0"));
    QCOMPARE(v.lineAt(3), QByteArray("0"));
}

// A momentary command turns the relay over for the pulse time; a latch during the pulse wins.
void tst_UnitSim::momentary()
{
    m_sim->setMomentaryMs(300);
    m_sim->setRelay(1, false);
    QCOMPARE(command(m_port, "control", "param_sp=1&cmd_sp=m").status, 200);
    QCOMPARE(page(m_port, "vardata.htm").lineAt(2), QByteArray("1"));
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->state().relays[1].on, false, QarnTest::scaled(2000));
    QCOMPARE(page(m_port, "vardata.htm").lineAt(2), QByteArray("0"));

    QCOMPARE(command(m_port, "control", "param_sp=1&cmd_sp=m").status, 200);
    QCOMPARE(command(m_port, "control", "param_sp=1&cmd_sp=c").status, 200);
    QTest::qWait(500);
    QCOMPARE(page(m_port, "vardata.htm").lineAt(2), QByteArray("1"));
}

// Settings commands as the settings window sends them, then the pages that show them.
void tst_UnitSim::settingsRoundTrip()
{
    QCOMPARE(command(m_port, "admin", "param_sp=1&newdata_sp=30&cmd2_sp=c").status, 200);
    QCOMPARE(command(m_port, "admin", "newdata_sp=Pump%20%B0&cmd2_sp=r&param_sp=2").status, 200);
    QCOMPARE(command(m_port, "admin", "newdata_sp=AEAf@@@@}R@&param_sp=0&cmd3_sp=3").status, 200);
    QCOMPARE(command(m_port, "admin", "newdata_sp=1921680010200&cmd2_sp=s").status, 200);
    QCOMPARE(command(m_port, "admin", "param2_sp=0&cmd_sp=t").status, 200);
    QCOMPARE(page(m_port, "setdata.htm").lineAt(10), QByteArray("30"));
    QCOMPARE(page(m_port, "lbldata.htm").lineAt(8), QByteArray("Pump \xB0"));
    QCOMPARE(page(m_port, "alarmdata.htm").lineAt(4), QByteArray("AEAf@@@@}R@"));
    const Reply set = page(m_port, "setdata.htm");
    QCOMPARE(set.lineAt(29), QByteArray("0"));
    QCOMPARE(set.lineAt(33), QByteArray("20"));
    QCOMPARE(page(m_port, "vardata.htm").lineAt(52), QByteArray("0"));

    // a new admin password: the old one no longer logs in, the new one does
    QCOMPARE(command(m_port, "admin", "newdata_sp=s3cret&cmd2_sp=u").status, 200);
    command(m_port, "admin", "pwstat_sp=p");
    QCOMPARE(page(m_port, "logindata.htm").lineAt(1), QByteArray("0"));
    command(m_port, "s3cret", "pwstat_sp=p");
    QCOMPARE(page(m_port, "logindata.htm").lineAt(1), QByteArray("3"));

    // below admin level nothing changes
    QCOMPARE(command(m_port, "control", "param_sp=1&newdata_sp=99&cmd2_sp=c").status, 403);
    QCOMPARE(page(m_port, "setdata.htm").lineAt(10), QByteArray("30"));
}

void tst_UnitSim::faults_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("arg");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("elements"); // -1: body not split
    QTest::addColumn<bool>("emptyBody");
    QTest::newRow("none") << int(UnitSim::Fault::None) << 0 << 200 << 54 << false;
    QTest::newRow("empty body") << int(UnitSim::Fault::EmptyBody) << 0 << 200 << -1 << true;
    QTest::newRow("404") << int(UnitSim::Fault::NotFound) << 0 << 404 << -1 << false;
    QTest::newRow("one line more") << int(UnitSim::Fault::WrongLineCount) << 0 << 200 << 55 << false;
    QTest::newRow("two lines more") << int(UnitSim::Fault::WrongLineCount) << 2 << 200 << 56 << false;
    QTest::newRow("one line less") << int(UnitSim::Fault::WrongLineCount) << -1 << 200 << 53 << false;
}

void tst_UnitSim::faults()
{
    QFETCH(int, mode);
    QFETCH(int, arg);
    QFETCH(int, status);
    QFETCH(int, elements);
    QFETCH(bool, emptyBody);
    m_sim->setFault(QStringLiteral("vardata.htm"), UnitSim::Fault(mode), arg);
    for (int round = 0; round < 2; ++round) { // the fault lasts until it is removed
        const Reply r = page(m_port, "vardata.htm");
        QVERIFY(r.closed);
        QCOMPARE(r.status, status);
        QCOMPARE(r.body.isEmpty(), emptyBody);
        if (elements >= 0)
            QCOMPARE(r.elements().size(), elements);
        if (status == 404)
            QVERIFY(r.body.contains("404"));
    }
    // other pages are not touched
    QCOMPARE(page(m_port, "setdata.htm").elements().size(), 35);
    m_sim->setFault(QStringLiteral("vardata.htm"), UnitSim::Fault::None);
    QCOMPARE(page(m_port, "vardata.htm").elements().size(), 54);
}

// No answer: the connection is accepted and stays open without a byte until the client gives
// up; the next request is served normally once the fault is lifted; stop() drops silent
// connections.
void tst_UnitSim::noAnswer()
{
    m_sim->setFault(QStringLiteral("lbldata.htm"), UnitSim::Fault::NoAnswer);
    Reply r = page(m_port, "lbldata.htm", 700);
    QVERIFY(r.connected);
    QVERIFY(!r.closed);
    QVERIFY(r.raw.isEmpty());
    QCOMPARE(m_sim->requests().size(), 1);

    QTcpSocket held;
    held.connectToHost(QHostAddress::LocalHost, m_port);
    QVERIFY(held.waitForConnected(QarnTest::scaled(2000)));
    held.write("GET /lbldata.htm&timestamp=" + stamp() + " HTTP/1.1\r\n\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->requests().size(), 2, QarnTest::scaled(5000));
    QTest::qWait(200);
    QCOMPARE(held.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(held.bytesAvailable(), 0);
    m_sim->stop();
    QTRY_COMPARE_WITH_TIMEOUT(held.state(), QAbstractSocket::UnconnectedState, QarnTest::scaled(5000));
    QVERIFY(held.readAll().isEmpty());
}

void tst_UnitSim::delay()
{
    m_sim->setFault(QStringLiteral("setdata.htm"), UnitSim::Fault::Delay, 400);
    const Reply r = page(m_port, "setdata.htm");
    QCOMPARE(r.status, 200);
    QCOMPARE(r.elements().size(), 35);
    QVERIFY2(r.msecs >= 380, QByteArray::number(r.msecs).constData());
    QVERIFY(r.msecs < 2500);
    // a client that gives up before the delay ends gets nothing, and the simulator carries on
    const Reply gaveUp = page(m_port, "setdata.htm", 100);
    QVERIFY(gaveUp.raw.isEmpty());
    QTest::qWait(500);
    m_sim->clearFaults();
    const Reply fast = page(m_port, "setdata.htm");
    QCOMPARE(fast.status, 200);
    QVERIFY(fast.msecs < 300);
}

// A count limits a fault to the next requests of the page; "*" hits every page and commands.
void tst_UnitSim::faultScope()
{
    m_sim->setFault(QStringLiteral("vardata.htm"), UnitSim::Fault::EmptyBody, 0, 2);
    QVERIFY(page(m_port, "vardata.htm").body.isEmpty());
    QVERIFY(page(m_port, "vardata.htm").body.isEmpty());
    QCOMPARE(page(m_port, "vardata.htm").elements().size(), 54);

    m_sim->setFault(QStringLiteral("*"), UnitSim::Fault::NotFound);
    for (const QByteArray &name : {QByteArray("logindata.htm"), QByteArray("alarmdata.htm")})
        QCOMPARE(page(m_port, name).status, 404);
    QCOMPARE(command(m_port, "admin", "pwstat_sp=p").status, 404);
    // a page's own fault comes before the one for every page
    m_sim->setFault(QStringLiteral("alarmdata.htm"), UnitSim::Fault::WrongLineCount, 1);
    QCOMPARE(page(m_port, "alarmdata.htm").elements().size(), 21);
    m_sim->clearFaults();
    QCOMPARE(page(m_port, "alarmdata.htm").elements().size(), 20);
}

// A command answered with 404 is not carried out; one whose answer is lost (empty, silent,
// late) is, as a unit that did the work but whose answer went missing.
void tst_UnitSim::commandFaults()
{
    m_sim->setRelay(0, false);
    m_sim->setFault(QStringLiteral("get.spi"), UnitSim::Fault::NotFound, 0, 1);
    QCOMPARE(command(m_port, "admin", "param_sp=0&cmd_sp=c").status, 404);
    QCOMPARE(m_sim->state().relays[0].on, false);

    m_sim->setFault(QStringLiteral("get.spi"), UnitSim::Fault::EmptyBody, 0, 1);
    const Reply empty = command(m_port, "admin", "param_sp=0&cmd_sp=c");
    QVERIFY(empty.closed);
    QVERIFY(empty.body.isEmpty());
    QCOMPARE(m_sim->state().relays[0].on, true);

    m_sim->setFault(QStringLiteral("get.spi"), UnitSim::Fault::NoAnswer, 0, 1);
    const Reply silent = command(m_port, "reader", "pwstat_sp=p", 300);
    QVERIFY(silent.raw.isEmpty());
    QCOMPARE(page(m_port, "logindata.htm").lineAt(1), QByteArray("1"));
}

void tst_UnitSim::requestRecord()
{
    QSignalSpy spy(m_sim.get(), &UnitSim::requestReceived);
    const QByteArray pageTarget = "/vardata.htm&timestamp=20240131235959";
    const QByteArray commandTarget = "/get.spi?pw_sp=adm{}&newdata_sp=@@}R[\\]^`{|}@&param_sp=0&cmd3_sp=2"
                                     "&timestamp=20240131235959";
    exchange(m_port, "GET " + pageTarget + " HTTP/1.1\r\nHost: x\r\n\r\n");
    exchange(m_port, "GET " + commandTarget + " HTTP/1.1\r\n\r\n");
    exchange(m_port, "GET /setdata.htm?x=1 HTTP/1.0\n\n");

    const QList<UnitSim::Request> req = m_sim->requests();
    QCOMPARE(req.size(), 3);
    QCOMPARE(spy.size(), 3);
    QCOMPARE(req[0].target, pageTarget);
    QCOMPARE(req[0].line, "GET " + pageTarget + " HTTP/1.1");
    QCOMPARE(req[0].page, QStringLiteral("vardata.htm"));
    QCOMPARE(req[1].target, commandTarget); // byte for byte, nothing decoded
    QCOMPARE(req[1].page, QStringLiteral("get.spi"));
    QCOMPARE(req[2].page, QStringLiteral("setdata.htm"));
    QVERIFY(req[0].msecs <= req[1].msecs && req[1].msecs <= req[2].msecs);
    QVERIFY(req[0].peerPort != 0 && req[0].peerPort != req[1].peerPort);
    QCOMPARE(m_sim->targets(), QList<QByteArray>({pageTarget, commandTarget, "/setdata.htm?x=1"}));
    QCOMPARE(spy[1][0].value<UnitSim::Request>().target, commandTarget);

    m_sim->clearRequests();
    QVERIFY(m_sim->requests().isEmpty());
    page(m_port, "alarmdata.htm");
    QCOMPARE(m_sim->requests().size(), 1);
    QVERIFY(m_sim->requests()[0].target.startsWith("/alarmdata.htm&timestamp="));
    QCOMPARE(m_sim->requests()[0].target.size(), qsizetype(14 + 25));
}

// Malformed or foreign requests are recorded and answered with an error body; the simulator
// keeps serving.
void tst_UnitSim::badRequests()
{
    QCOMPARE(exchange(m_port, "GET /favicon.ico HTTP/1.1\r\n\r\n").status, 404);
    QCOMPARE(exchange(m_port, "GET /VARDATA.HTM&timestamp=1 HTTP/1.1\r\n\r\n").status, 404);
    QCOMPARE(exchange(m_port, "POST /get.spi?pw_sp=admin&pwstat_sp=p HTTP/1.1\r\n\r\n").status, 405);
    QCOMPARE(exchange(m_port, "GET HTTP/1.1\r\n\r\n").status, 400);
    QCOMPARE(exchange(m_port, "GET vardata.htm HTTP/1.1\r\n\r\n").status, 400);
    QCOMPARE(exchange(m_port, "GET /get.spi&timestamp=1 HTTP/1.1\r\n\r\n").status, 400); // no query
    const Reply huge = exchange(m_port, "GET /" + QByteArray(20000, 'a'));
    QCOMPARE(huge.status, 431);
    QCOMPARE(m_sim->requests().size(), 7);
    QCOMPARE(page(m_port, "vardata.htm").status, 200);
}

void tst_UnitSim::drift()
{
    m_sim->setRawValue(0, 100);
    m_sim->setRawValue(3, 255);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(page(m_port, "vardata.htm").lineAt(19), QByteArray("100"));

    m_sim->setDrift(true);
    QSet<int> seen;
    for (int i = 0; i < 8; ++i) {
        const Reply r = page(m_port, "vardata.htm");
        const int v = r.lineAt(19).toInt();
        QVERIFY(v >= 98 && v <= 102);
        QVERIFY(r.lineAt(22).toInt() <= 255);
        seen.insert(v);
    }
    QCOMPARE(seen.size(), 5);                      // it does move, over the whole cycle
    QCOMPARE(m_sim->state().channels[0].raw, 100); // the set value stays
}

void tst_UnitSim::stopAndRestart()
{
    m_sim->stop();
    QCOMPARE(m_sim->port(), quint16(0));
    const Reply refused = page(m_port, "vardata.htm", 1000);
    QVERIFY(!refused.connected);
    QVERIFY(m_sim->start(0));
    QCOMPARE(page(m_sim->port(), "vardata.htm").status, 200);
}

// The program as the demo runs it: the port it prints, a state file, names and passwords from
// the command line, and nothing of the password in its trace.
void tst_UnitSim::program()
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("unit.json"));
    QFile f(state);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"unitName": "From File", "relays": [{"on": false}, {"on": true}]})");
    f.close();

    QProcess p;
    p.start(QStringLiteral(QARN_BIN_DIR "/unitsim"),
            {"--port", "0", "--state", state, "--name", "Demo Unit", "--admin-password", "s3cret",
             "--firmware", "1.4", "--still", "--verbose", "--fault", "alarmdata.htm:lines:-2"});
    QVERIFY(p.waitForStarted(QarnTest::scaled(5000)));
    QVERIFY(p.waitForReadyRead(QarnTest::scaled(5000)));
    const QByteArray first = p.readLine().trimmed();
    QVERIFY2(first.startsWith("PORT "), first.constData());
    const quint16 port = quint16(first.mid(5).toUInt());
    QVERIFY(port != 0);

    QCOMPARE(page(port, "lbldata.htm").lineAt(1), QByteArray("Demo Unit"));
    const Reply v = page(port, "vardata.htm");
    QCOMPARE(v.lineAt(1), QByteArray("0"));
    QCOMPARE(v.lineAt(2), QByteArray("1"));
    command(port, "s3cret", "pwstat_sp=p");
    const Reply login = page(port, "logindata.htm");
    QCOMPARE(login.lineAt(1), QByteArray("3"));
    QCOMPARE(login.lineAt(2) + "." + login.lineAt(3), QByteArray("1.4"));
    QCOMPARE(page(port, "alarmdata.htm").elements().size(), 18);
    // A new reader password is no more shown than the one presented.
    command(port, "s3cret", "newdata_sp=n3wrdr&cmd2_sp=w");
    QCOMPARE(page(port, "logindata.htm").lineAt(1), QByteArray("3"));

    p.terminate();
    QVERIFY(p.waitForFinished(QarnTest::scaled(5000)));
    const QByteArray trace = p.readAllStandardError();
    QVERIFY(trace.contains("GET /get.spi?pw_sp=***&pwstat_sp=p&timestamp="));
    QVERIFY(trace.contains("GET /get.spi?pw_sp=***&newdata_sp=***&cmd2_sp=w&timestamp="));
    QVERIFY(!trace.contains("s3cret"));
    QVERIFY(!trace.contains("n3wrdr"));

    // a bad state file stops it with a message
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"channels": [{"raw": 300}]})");
    f.close();
    QProcess bad;
    bad.start(QStringLiteral(QARN_BIN_DIR "/unitsim"), {"--state", state});
    QVERIFY(bad.waitForFinished(QarnTest::scaled(5000)));
    QCOMPARE(bad.exitCode(), 2);
    QVERIFY(bad.readAllStandardError().contains("channels[0].raw"));
}

// A unit no real unit is (a channel name of 60,000 characters) holding a scalar of 1e20, from
// the command line, over what the state file gave.
void tst_UnitSim::programChannelOptions()
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("unit.json"));
    QFile f(state);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"channels": [{"name": "From File", "scalar": 3}, {"name": "Kept"}]})");
    f.close();
    const QString longName(60000, QLatin1Char('n'));
    QProcess p;
    p.start(QStringLiteral(QARN_BIN_DIR "/unitsim"),
            {"--state", state, "--still", "--channel-name", "1:" + longName, "--scalar", "1:1e20", "--scalar",
             "3:-2.5", "--channel-name", "4:Sound Level 2"});
    QVERIFY(p.waitForStarted(QarnTest::scaled(5000)));
    QVERIFY(p.waitForReadyRead(QarnTest::scaled(5000)));
    const QByteArray first = p.readLine().trimmed();
    QVERIFY2(first.startsWith("PORT "), first.constData());
    const quint16 port = quint16(first.mid(5).toUInt());

    const Reply labels = page(port, "lbldata.htm");
    QCOMPARE(labels.status, 200);
    QCOMPARE(labels.lineAt(2), longName.toLatin1());
    QCOMPARE(labels.lineAt(3), QByteArray("Kept"));
    QCOMPARE(labels.lineAt(5), QByteArray("Sound Level 2"));
    QCOMPARE(labels.elements().size(), 28);
    const Reply values = page(port, "vardata.htm");
    QCOMPARE(values.lineAt(44), QByteArray("1e+20"));
    QCOMPARE(values.lineAt(46), QByteArray("-2.5"));
    p.terminate();
    QVERIFY(p.waitForFinished(QarnTest::scaled(5000)));
}

void tst_UnitSim::programRefusesBadChannelOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("complaint");
    QTest::newRow("channel 0") << QStringList{"--channel-name", "0:x"}
                               << QByteArray("--channel-name wants CH:TEXT");
    QTest::newRow("channel 5") << QStringList{"--scalar", "5:1"} << QByteArray("--scalar wants CH:X");
    QTest::newRow("no channel") << QStringList{"--channel-name", "Pump"}
                                << QByteArray("--channel-name wants");
    QTest::newRow("scalar not a number") << QStringList{"--scalar", "1:abc"} << QByteArray("--scalar wants");
    QTest::newRow("scalar beyond single precision")
        << QStringList{"--scalar", "2:1e39"} << QByteArray("channels[1].scalar is not a number");
    QTest::newRow("name with a tab") << QStringList{"--channel-name", "3:a\tb"}
                                     << QByteArray(
                                            "channels[2].name holds a line break or control character");
}

void tst_UnitSim::programRefusesBadChannelOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, complaint);
    QProcess bad;
    bad.start(QStringLiteral(QARN_BIN_DIR "/unitsim"), args);
    QVERIFY(bad.waitForFinished(QarnTest::scaled(5000)));
    QCOMPARE(bad.exitCode(), 2);
    const QByteArray err = bad.readAllStandardError();
    QVERIFY2(err.contains(complaint), err.constData());
}

// The help names what each channel option takes, as its complaint does.
void tst_UnitSim::programHelpNamesTheValues()
{
    QProcess help;
    help.start(QStringLiteral(QARN_BIN_DIR "/unitsim"), {"--help"});
    QVERIFY(help.waitForFinished(QarnTest::scaled(5000)));
    QCOMPARE(help.exitCode(), 0);
    const QByteArray out = help.readAllStandardOutput();
    QVERIFY2(out.contains("--channel-name <CH:TEXT>"), out.constData());
    QVERIFY2(out.contains("--scalar <CH:X>"), out.constData());
}

// Many units from one program, as the scale benchmark starts them: one port each, printed in
// order, each unit with its own name and its own log-in state.
void tst_UnitSim::programServesManyUnits()
{
    QProcess p;
    p.start(QStringLiteral(QARN_BIN_DIR "/unitsim"),
            {"--units", "3", "--name", "Farm", "--admin-password", "s3cret", "--still"});
    QVERIFY(p.waitForStarted(QarnTest::scaled(5000)));
    QList<quint16> ports;
    QElapsedTimer clock;
    clock.start();
    while (ports.size() < 3 && clock.elapsed() < QarnTest::scaled(5000)) {
        if (!p.canReadLine() && !p.waitForReadyRead(QarnTest::scaled(1000)))
            continue;
        while (p.canReadLine()) {
            const QByteArray line = p.readLine().trimmed();
            QVERIFY2(line.startsWith("PORT "), line.constData());
            ports.append(quint16(line.mid(5).toUInt()));
        }
    }
    QCOMPARE(ports.size(), 3);
    QCOMPARE(QSet<quint16>(ports.begin(), ports.end()).size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(page(ports[i], "lbldata.htm").lineAt(1), QByteArray("Farm ") + QByteArray::number(i + 1));
    command(ports[1], "s3cret", "pwstat_sp=p");
    QCOMPARE(page(ports[1], "logindata.htm").lineAt(1), QByteArray("3"));
    QCOMPARE(page(ports[0], "logindata.htm").lineAt(1), QByteArray("0"));
    p.terminate();
    QVERIFY(p.waitForFinished(QarnTest::scaled(5000)));

    QProcess bad;
    bad.start(QStringLiteral(QARN_BIN_DIR "/unitsim"), {"--units", "0"});
    QVERIFY(bad.waitForFinished(QarnTest::scaled(5000)));
    QCOMPARE(bad.exitCode(), 2);
}

QTEST_GUILESS_MAIN(tst_UnitSim)
#include "tst_unitsim.moc"
