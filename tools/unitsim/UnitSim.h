// A simulated monitoring unit: a small HTTP/1.1 server on 127.0.0.1 that serves the unit's five
// pages and carries out its get.spi commands, for tests (in-process) and the demo (the unitsim
// program). It lives on the thread that creates it; that thread must run its event loop.
//
// Requests it understands (the time stamp is not checked):
//   GET /<page>&timestamp=YYYYMMDDHHNNSS                     one of UnitPages::pageNames()
//   GET /get.spi?pw_sp=<password>&<query>&timestamp=...      a command
// Every answer ends the connection. A command first sets the access level to the one its pw_sp
// grants (0 for a wrong or missing password); the next logindata.htm reports that level. A
// command that is carried out answers 200 "OK"; a refused one answers with a non-empty body too
// (403 level too low, 409 relay locked, 400 malformed) and changes nothing.
#pragma once
#include "UnitState.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class UnitSim : public QObject
{
    Q_OBJECT
public:
    // Faults a page (or "get.spi", or "*" for every request) can be given.
    enum class Fault {
        None,           // normal answer; setFault(page, None) removes the page's fault
        EmptyBody,      // 200 with an empty body
        NoAnswer,       // the connection stays open and silent until the client or stop() ends it
        Delay,          // the normal answer, arg milliseconds late
        NotFound,       // 404 with a short HTML body; a command is then not carried out
        WrongLineCount, // the page with arg lines more (arg > 0) or fewer (arg < 0); 0 means one more
    };

    struct Request
    {
        QByteArray line;      // the request line as received: "GET /vardata.htm&timestamp=... HTTP/1.1"
        QByteArray target;    // its target, byte for byte: "/vardata.htm&timestamp=20240131235959"
        QString page;         // "vardata.htm", "get.spi", ...: the target up to "?" or the first "&"
        qint64 msecs = 0;     // arrival, in milliseconds since the simulator was created
        quint16 peerPort = 0; // the client's port, one per connection
        // When the answer was written, on the same clock; -1 while none was (a silent fault, or a
        // delayed answer still to come).
        qint64 answeredMsecs = -1;
    };

    explicit UnitSim(QObject *parent = nullptr);
    ~UnitSim() override;

    // Listens on 127.0.0.1; port 0 picks a free port. False when the port cannot be had.
    bool start(quint16 port = 0);
    quint16 port() const; // 0 while not listening
    // Stops listening and drops every open connection, silent ones included. State is kept.
    void stop();

    // The whole state, to read or change directly (UnitState::defaults() at creation).
    UnitState &state();
    const UnitState &state() const;
    bool loadState(const QString &jsonFile, QString *error = nullptr);

    void setPasswords(const QString &admin, const QString &controller, const QString &reader);
    void setFirmware(int major, int minor);
    void setUnitName(const QString &name);
    void setRawValue(int channel, int raw); // channel 0-3, raw 0-255
    void setRelay(int relay, bool on);      // relay 0-5
    void setRelayLocked(int relay, bool locked);

    // The level granted to the password last presented; what logindata.htm reports (0 at start).
    int accessLevel() const;
    void setAccessLevel(int level);

    // Off by default: the raw values are served as set. On: each values page moves every raw
    // value by at most 2 along a fixed cycle, so a display shows life and tests stay repeatable.
    void setDrift(bool on);
    // How long a momentary command turns its relay over before it falls back (1000 ms).
    void setMomentaryMs(int ms);

    // count: how many requests of the page the fault hits before it ends; -1 until removed.
    void setFault(const QString &page, Fault mode, int arg = 0, int count = -1);
    void clearFaults();

    // Every request received, in order of arrival, malformed ones and faulted ones included.
    QList<Request> requests() const;
    QList<QByteArray> targets() const;
    void clearRequests();

signals:
    void requestReceived(const UnitSim::Request &request);
    void stateChanged(); // a command or the end of a momentary pulse changed the state

private:
    struct Private;
    std::unique_ptr<Private> d;
};
