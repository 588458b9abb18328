/*
 * Serves the simulated unit over HTTP on the loopback address. Each accepted socket gets an idle
 * timer and a buffer, and bytes collect until a blank line ends the request head or the head
 * passes MaxHead. The head's first line is parsed and logged with a serial number, then checked
 * for size, form and method. The page's fault is taken next, and the page or get.spi command is
 * built through UnitPages. The answer is then written, delayed, emptied or withheld, and the
 * connection is closed. Private holds all shared state: the unit, the access level the last
 * command granted, the request log and per-relay counters that cancel stale momentary pulses.
 */
#include "UnitSim.h"

#include "UnitPages.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Once a head has gone past this many bytes without a blank line, it is cut to this size and
// answered 431 instead of being buffered further.
constexpr qsizetype MaxHead = 16 * 1024;
constexpr int IdleMs = 30000; // a client that never completes its request is dropped

// Reason phrase for the status line. Any status not listed gets "Error".
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Error";
    }
}

// A page's fault as setFault stored it. takeFault hands out a copy for each request and counts
// down in the stored entry.
struct FaultEntry
{
    UnitSim::Fault mode = UnitSim::Fault::None;
    int arg = 0;
    // -1 never runs out. A positive count drops by one per request hit, and the entry is erased
    // when it reaches 0.
    int count = -1;
};

// One accepted connection: the request head as it arrives, and whether it has been answered.
struct Connection
{
    QByteArray head;
    bool handled = false;
    // Parented to the socket, so it is deleted with it.
    QTimer *idle = nullptr;
};

} // namespace

// Everything behind the public UnitSim API. Pages, commands and the public setters all read and
// write this one state.
struct UnitSim::Private
{
    UnitSim *q;
    QTcpServer server;
    QHash<QTcpSocket *, Connection> connections;
    UnitState state = UnitState::defaults();
    // Replaced by every get.spi request, even a refused or malformed one, and reported by later
    // log-in pages.
    int level = 0;
    bool drift = false;
    // Advances once per values page served while drift is on, so consecutive reads differ.
    int driftStep = 0;
    int momentaryMs = 1000;
    // One counter per relay, raised by setRelay, by a latch, and at the start and end of a pulse.
    // A pending pulse fallback acts only if the counter still holds the value it saw at the start.
    std::array<quint64, 6> relayGeneration{};
    QHash<QString, FaultEntry> faults;
    QList<Request> requests;
    QList<quint64> requestSerials; // parallel to requests: each request's number of arrival
    // Serials let a late answer find its log entry even after clearRequests has shifted or emptied
    // the lists.
    quint64 nextSerial = 0;
    QElapsedTimer clock;

    explicit Private(UnitSim *owner) : q(owner) { clock.start(); }

    void acceptPeers();
    void readRequest(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const QByteArray &head, bool tooLarge);
    // The request line of a head: the request as logged, and the query of its target.
    static Request parseRequest(const QByteArray &head, QByteArray &query);
    // Answers a request that is too large, malformed or not a GET; true when it was one.
    bool refused(QTcpSocket *socket, quint64 serial, const Request &r, bool tooLarge);
    // The answer to a page or a command; false when there is no such page.
    bool serve(const QString &page, const QByteArray &query, const FaultEntry &fault, int &status,
               QByteArray &body);
    // Writes the answer, or writes none, late or empty as the page's fault asks.
    void deliver(QTcpSocket *socket, quint64 serial, const FaultEntry &fault, int status,
                 const QByteArray &body);
    FaultEntry takeFault(const QString &page);
    UnitState served(const QString &page);
    void pulse(int relay);
    // Writes the answer of request `serial` and notes when it went.
    void answer(QTcpSocket *socket, quint64 serial, int status, const QByteArray &body);
    static void send(QTcpSocket *socket, int status, const QByteArray &body);
};

UnitSim::UnitSim(QObject *parent) : QObject(parent), d(std::make_unique<Private>(this))
{
    // Connected once, so all queued connections are drained on each signal.
    connect(&d->server, &QTcpServer::newConnection, this, [this] { d->acceptPeers(); });
}

UnitSim::~UnitSim()
{
    // Runs while Private still exists, so sockets are aborted before the maps they are kept in are
    // destroyed.
    stop();
}

bool UnitSim::start(quint16 port)
{
    // A second start while listening keeps the current port, even if a different one was asked
    // for.
    if (d->server.isListening())
        return true;
    return d->server.listen(QHostAddress::LocalHost, port);
}

quint16 UnitSim::port() const
{
    return d->server.isListening() ? d->server.serverPort() : 0;
}

void UnitSim::stop()
{
    d->server.close();
    // Keys are copied first because aborting a socket can emit disconnected, and its handler
    // removes that socket from connections.
    const QList<QTcpSocket *> open = d->connections.keys();
    for (QTcpSocket *s : open)
        s->abort();
}

UnitState &UnitSim::state()
{
    return d->state;
}

const UnitState &UnitSim::state() const
{
    return d->state;
}

bool UnitSim::loadState(const QString &jsonFile, QString *error)
{
    return d->state.loadFile(jsonFile, error);
}

void UnitSim::setPasswords(const QString &admin, const QString &controller, const QString &reader)
{
    d->state.adminPassword = admin;
    d->state.controllerPassword = controller;
    d->state.readerPassword = reader;
}

void UnitSim::setFirmware(int major, int minor)
{
    d->state.firmwareMajor = major;
    d->state.firmwareMinor = minor;
}

void UnitSim::setUnitName(const QString &name)
{
    d->state.unitName = name;
}

void UnitSim::setRawValue(int channel, int raw)
{
    // Out-of-range values are clamped, not refused: 300 becomes 255, -5 becomes 0.
    d->state.channels.at(channel).raw = qBound(0, raw, 255);
}

void UnitSim::setRelay(int relay, bool on)
{
    d->state.relays.at(relay).on = on;
    // Raising the counter stops a pulse running on this relay from flipping it back later.
    ++d->relayGeneration.at(relay);
}

void UnitSim::setRelayLocked(int relay, bool locked)
{
    d->state.relays.at(relay).locked = locked;
}

int UnitSim::accessLevel() const
{
    return d->level;
}

void UnitSim::setAccessLevel(int level)
{
    d->level = level;
}

void UnitSim::setDrift(bool on)
{
    d->drift = on;
}

void UnitSim::setMomentaryMs(int ms)
{
    // A negative time is treated as 0, so the fallback comes on the next event-loop pass.
    d->momentaryMs = qMax(0, ms);
}

void UnitSim::setFault(const QString &page, Fault mode, int arg, int count)
{
    // A zero count or None removes the page's fault. Anything else replaces whatever fault the
    // page had.
    if (mode == Fault::None || count == 0)
        d->faults.remove(page);
    else
        d->faults.insert(page, {mode, arg, count});
}

void UnitSim::clearFaults()
{
    d->faults.clear();
}

QList<UnitSim::Request> UnitSim::requests() const
{
    return d->requests;
}

QList<QByteArray> UnitSim::targets() const
{
    QList<QByteArray> out;
    for (const Request &r : d->requests)
        out.append(r.target);
    return out;
}

void UnitSim::clearRequests()
{
    d->requests.clear();
    // Both lists are cleared together so they stay parallel.
    d->requestSerials.clear();
}

void UnitSim::Private::acceptPeers()
{
    while (QTcpSocket *s = server.nextPendingConnection()) {
        Connection c;
        c.idle = new QTimer(s);
        c.idle->setSingleShot(true);
        c.idle->start(IdleMs);
        // The timer is stopped in readRequest once the head is complete, so this only drops
        // clients that never finish a request.
        QObject::connect(c.idle, &QTimer::timeout, s, [s] { s->abort(); });
        connections.insert(s, c);
        // The context object is q, so these handlers go away with the simulator.
        QObject::connect(s, &QTcpSocket::readyRead, q, [this, s] { readRequest(s); });
        QObject::connect(s, &QTcpSocket::disconnected, q, [this, s] {
            connections.remove(s);
            s->deleteLater();
        });
        // Bytes that arrived before readyRead was connected would otherwise sit unread until more
        // data came.
        if (s->bytesAvailable() > 0)
            readRequest(s);
    }
}

void UnitSim::Private::readRequest(QTcpSocket *socket)
{
    auto it = connections.find(socket);
    if (it == connections.end())
        return;
    // Data is read even after the request was handled, so the socket's buffer does not keep
    // growing.
    const QByteArray data = socket->readAll();
    if (it->handled)
        return; // one request per connection; anything after it is ignored
    it->head += data;
    qsizetype end = it->head.indexOf("\r\n\r\n");
    // A head ended by bare line feeds is accepted too.
    if (end < 0)
        end = it->head.indexOf("\n\n");
    // Still incomplete and within the limit: wait for the next readyRead.
    if (end < 0 && it->head.size() <= MaxHead)
        return;
    it->handled = true;
    it->idle->stop();
    // The terminator is excluded. An oversized head is cut to MaxHead and flagged tooLarge, so it
    // is answered 431.
    const QByteArray head = end < 0 ? it->head.left(MaxHead) : it->head.left(end);
    handle(socket, head, end < 0);
}

void UnitSim::Private::handle(QTcpSocket *socket, const QByteArray &head, bool tooLarge)
{
    QByteArray query;
    Request r = parseRequest(head, query);
    // The request is logged and signalled before any check, so malformed and oversized requests
    // also appear in requests().
    r.msecs = clock.elapsed();
    r.peerPort = socket->peerPort();
    const quint64 serial = nextSerial++;
    requests.append(r);
    requestSerials.append(serial);
    emit q->requestReceived(r);

    if (refused(socket, serial, r, tooLarge))
        return;
    // The fault is taken only after refused(), so refused requests do not use up a counted fault.
    const FaultEntry fault = takeFault(r.page);
    int status = 200;
    QByteArray body;
    // NotFound is checked before serve, so a faulted command never reaches applyCommand.
    if (fault.mode == Fault::NotFound || !serve(r.page, query, fault, status, body)) {
        answer(socket, serial, 404, "<html><body><h1>404 Not Found</h1></body></html>\r\n");
        return;
    }
    deliver(socket, serial, fault, status, body);
}

UnitSim::Request UnitSim::Private::parseRequest(const QByteArray &head, QByteArray &query)
{
    // Only the first line is looked at; header fields are ignored.
    const qsizetype eol = head.indexOf('\n');
    QByteArray line = eol < 0 ? head : head.left(eol);
    if (line.endsWith('\r'))
        line.chop(1);

    // Method, target and version are separated by the first and the last blank.
    const qsizetype sp1 = line.indexOf(' ');
    const qsizetype sp2 = line.lastIndexOf(' ');
    Request r;
    r.line = line;
    // The blanks used are the first and the last, so "GET /a b HTTP/1.1" gives the target "/a b".
    if (sp1 > 0 && sp2 > sp1)
        r.target = line.mid(sp1 + 1, sp2 - sp1 - 1);

    // The page ends at "?" or "&", whichever comes first. "/vardata.htm&timestamp=1" gives page
    // "vardata.htm" and no query. "/get.spi?pw_sp=x&cmd_sp=1" gives page "get.spi" and query
    // "pw_sp=x&cmd_sp=1". When "&" comes before "?", the query stays empty.
    if (r.target.startsWith('/')) {
        const qsizetype qm = r.target.indexOf('?');
        const qsizetype amp = r.target.indexOf('&');
        qsizetype cut = r.target.size();
        if (qm >= 0 && (amp < 0 || qm < amp)) {
            cut = qm;
            query = r.target.mid(qm + 1);
        } else if (amp >= 0) {
            cut = amp;
        }
        r.page = QString::fromLatin1(r.target.mid(1, cut - 1));
    }
    return r;
}

bool UnitSim::Private::refused(QTcpSocket *socket, quint64 serial, const Request &r, bool tooLarge)
{
    const qsizetype sp1 = r.line.indexOf(' ');
    const qsizetype sp2 = r.line.lastIndexOf(' ');
    // Checked in this order: size, then form, then method. A line such as "GET /x" with no version
    // has only one blank, so its target is empty and it gets 400.
    if (tooLarge) {
        answer(socket, serial, 431, "Request too large\r\n");
        return true;
    }
    if (r.target.isEmpty() || !r.target.startsWith('/') || !r.line.mid(sp2 + 1).startsWith("HTTP/")) {
        answer(socket, serial, 400, "Bad request\r\n");
        return true;
    }
    // The method must be exactly "GET", case included.
    if (r.line.left(sp1) != "GET") {
        answer(socket, serial, 405, "Only GET is served\r\n");
        return true;
    }
    return false;
}

bool UnitSim::Private::serve(const QString &page, const QByteArray &query, const FaultEntry &fault,
                             int &status, QByteArray &body)
{
    if (page == QLatin1String("get.spi")) {
        const QList<UnitPages::Param> params = UnitPages::parseQuery(query);
        const QString password = UnitPages::paramValue(params, "pw_sp");
        // A missing pw_sp gives a null string, passed as not present. An empty pw_sp is passed as
        // present.
        level = UnitPages::grantedLevel(state, password, !password.isNull());

        // The command is carried out here, before deliver, so under EmptyBody, Delay or NoAnswer
        // the state has already changed.
        const UnitPages::CommandResult result = UnitPages::applyCommand(state, params, level);
        if (result.latchedRelay >= 0)
            ++relayGeneration[result.latchedRelay]; // a latch ends any pulse still running on it
        if (result.momentaryRelay >= 0)
            pulse(result.momentaryRelay);
        if (result.changed)
            emit q->stateChanged();
        status = result.status;
        body = result.body;
        return true;
    }
    if (!UnitPages::isPage(page))
        return false;
    // Built from a copy that may carry drift, so drift never changes the stored raw values.
    QStringList lines = UnitPages::pageLines(served(page), page, level);
    if (fault.mode == Fault::WrongLineCount) {
        // Examples: arg 0 adds one empty line, arg 2 adds two, arg -3 removes the last three lines
        // (fewer if the page is shorter).
        const int delta = fault.arg == 0 ? 1 : fault.arg;
        for (int i = 0; i < delta; ++i)
            lines.append(QString());
        for (int i = 0; i < -delta && !lines.isEmpty(); ++i)
            lines.removeLast();
    }
    body = UnitPages::encodeLines(lines);
    return true;
}

void UnitSim::Private::deliver(QTcpSocket *socket, quint64 serial, const FaultEntry &fault, int status,
                               const QByteArray &body)
{
    switch (fault.mode) {
    case Fault::EmptyBody:
        // The status is 200 whatever serve produced, so a refused command also comes back as 200
        // with no body.
        answer(socket, serial, 200, QByteArray());
        break;
    case Fault::NoAnswer:
        break; // the socket stays open until the client gives up or stop() drops it
    case Fault::Delay: {
        // The guard becomes null if the socket is deleted before the timer fires, and then no
        // answer is written.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(qMax(0, fault.arg), q, [this, guard, serial, status, body] {
            if (guard)
                answer(guard, serial, status, body);
        });
        break;
    }
    default:
        answer(socket, serial, status, body);
    }
}

void UnitSim::Private::answer(QTcpSocket *socket, quint64 serial, int status, const QByteArray &body)
{
    // If the client has gone, nothing is written and answeredMsecs stays -1.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    // The newest requests are at the end; a cleared log no longer holds the request.
    for (qsizetype i = requestSerials.size() - 1; i >= 0; --i)
        if (requestSerials[i] == serial) {
            requests[i].answeredMsecs = clock.elapsed();
            break;
        }
    send(socket, status, body);
}

FaultEntry UnitSim::Private::takeFault(const QString &page)
{
    // A page's own fault takes precedence over the "*" fault.
    auto it = faults.find(page);
    if (it == faults.end())
        it = faults.find(QStringLiteral("*"));
    if (it == faults.end())
        return {};
    const FaultEntry f = *it;
    // Only positive counts are decremented, so a count of -1 lasts until removed.
    if (it->count > 0 && --it->count == 0)
        faults.erase(it);
    return f;
}

// The state as a page shows it: with drift on, every values page moves the raw readings a step
// along a short triangle (0, 1, 2, 1, 0, -1, -2, -1), each channel at its own phase.
UnitState UnitSim::Private::served(const QString &page)
{
    if (!drift || page != QLatin1String("vardata.htm"))
        return state;
    // Example with driftStep 0: channel 1 moves by wave[2] = +2, and channel 3 by wave[6] = -2.
    // The result is clamped to 0-255, so a reading of 0 given -1 stays 0.
    static constexpr int wave[8] = {0, 1, 2, 1, 0, -1, -2, -1};
    UnitState s = state;
    for (int i = 0; i < 4; ++i)
        s.channels[i].raw = qBound(0, s.channels[i].raw + wave[(driftStep + 2 * i) % 8], 255);
    // The step advances on every drifted values page, whichever client asked for it.
    ++driftStep;
    return s;
}

// A momentary command turns the relay over and lets it fall back after a while, unless a latch
// has set the relay in the meantime.
void UnitSim::Private::pulse(int relay)
{
    // The relay is flipped, not switched on: a relay that is already on goes off for the length of
    // the pulse.
    state.relays[relay].on = !state.relays[relay].on;
    const quint64 generation = ++relayGeneration[relay];
    // The timer's context is q, so the fallback is dropped if the simulator is destroyed first.
    QTimer::singleShot(momentaryMs, q, [this, relay, generation] {
        if (relayGeneration[relay] != generation)
            return;
        state.relays[relay].on = !state.relays[relay].on;
        // The counter is raised again so any other pending fallback for this relay sees a change
        // and does nothing.
        ++relayGeneration[relay];
        emit q->stateChanged();
    });
}

void UnitSim::Private::send(QTcpSocket *socket, int status, const QByteArray &body)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    out += "Content-Type: text/html; charset=windows-1252\r\n";
    // The length is taken from the body actually sent, which is 0 for EmptyBody.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Cache-Control: no-cache\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    socket->write(out);
    // The connection is closed after every answer, matching the Connection: close header.
    socket->disconnectFromHost(); // after the answer has been written
}
