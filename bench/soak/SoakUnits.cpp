/*
 * Hosts every simulated unit in one process and steers them by orders from standard input. Units
 * owns one Unit per index, each with its UnitSim, its port and its count of sound values pages.
 * start makes them listen and prints their ports, and order applies fault, clear, alarm and report
 * lines. The requestReceived signal feeds seen, which counts only while the unit has no fault. A
 * timer clears the requests the simulators keep once a minute.
 */
#include "SoakUnits.h"

#include "StdinLines.h"
#include "UnitSim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The faults a unit can be given, as the soak cycles them.
bool applyFault(UnitSim &sim, const QByteArray &kind)
{
    // Each fault applies to every page ("*"). An unknown kind returns false, so order prints a bad
    // order and leaves the unit marked sound.
    if (kind == "silent")
        sim.setFault(QStringLiteral("*"), UnitSim::Fault::NoAnswer);
    else if (kind == "slow") // late, but within the program's time-out
        sim.setFault(QStringLiteral("*"), UnitSim::Fault::Delay, 4000);
    else if (kind == "garbage") // pages of the wrong shape
        sim.setFault(QStringLiteral("*"), UnitSim::Fault::WrongLineCount, 9);
    else if (kind == "closed") // nothing listens: connections are refused
        sim.stop();
    else if (kind == "password") // the program's password is refused
        sim.state().adminPassword = QStringLiteral("changed");
    else
        return false;
    return true;
}

struct Unit
{
    std::unique_ptr<UnitSim> sim;
    quint16 port = 0;
    bool faulted = false;
    qint64 values = 0;    // values pages served sound since the last fault ended
    qint64 lastGood = -1; // when the last one came, on the process's clock
};

class Units
{
public:
    // The vector is sized once here and never grows, so the unit references and the indexes
    // captured in start stay valid.
    explicit Units(int count) : m_units(size_t(count)) { m_clock.start(); }

    bool start()
    {
        for (size_t i = 0; i < m_units.size(); ++i) {
            Unit &u = m_units[i];
            u.sim = std::make_unique<UnitSim>();
            u.sim->setDrift(true);
            u.sim->setUnitName(QStringLiteral("Unit %1").arg(i + 1));
            if (!u.sim->start())
                return false;
            u.port = u.sim->port();
            // The lambda looks its unit up by index on each request; with the simulator as context
            // object, the connection ends with it.
            QObject::connect(u.sim.get(), &UnitSim::requestReceived, u.sim.get(),
                             [this, i](const UnitSim::Request &r) { seen(m_units[i], r); });
        }
        // Every request is kept by a unit until cleared: cleared each minute, so that the units'
        // own memory stays flat over hours.
        QObject::connect(&m_tidy, &QTimer::timeout, [this] {
            for (Unit &u : m_units)
                u.sim->clearRequests();
        });
        m_tidy.start(60000);
        // Ports are printed only after every unit listens; if any start fails, none are printed.
        for (const Unit &u : m_units)
            std::printf("PORT %u\n", unsigned(u.port));
        std::fflush(stdout);
        return true;
    }

    void order(const QByteArray &line)
    {
        const QList<QByteArray> w = line.split(' ');
        const int i = w.value(1).toInt();
        // report carries no index, so it is handled before the range check.
        if (w[0] == "report") {
            report();
            return;
        }
        if (i < 0 || i >= int(m_units.size())) {
            std::fprintf(stderr, "soak units: bad order %s\n", line.constData());
            return;
        }
        Unit &u = m_units[size_t(i)];
        if (w[0] == "fault" && applyFault(*u.sim, w.value(2))) {
            u.faulted = true;
        } else if (w[0] == "clear") {
            // Clearing undoes every kind of fault: it restores the password and listens again on
            // the same port only if the closed fault stopped the unit. The count of sound pages
            // starts over from zero.
            u.sim->clearFaults();
            u.sim->state().adminPassword = QStringLiteral("admin");
            if (u.sim->port() == 0 && !u.sim->start(u.port))
                std::fprintf(stderr, "soak units: unit %d cannot listen on %u again\n", i, unsigned(u.port));
            u.faulted = false;
            u.values = 0;
        } else if (w[0] == "alarm") {
            u.sim->state().lowerAlarms[0].active = w.value(2) == "1";
        } else {
            std::fprintf(stderr, "soak units: bad order %s\n", line.constData());
        }
    }

private:
    void seen(Unit &u, const UnitSim::Request &r)
    {
        // Only values pages served while the unit is sound count, timed on the process's own clock
        // so report can give the age as a difference on it.
        if (u.faulted || r.page != QLatin1String("vardata.htm"))
            return;
        ++u.values;
        u.lastGood = m_clock.elapsed();
    }

    void report()
    {
        for (size_t i = 0; i < m_units.size(); ++i) {
            const Unit &u = m_units[i];
            // The age is -1 when no sound values page has come since the process started.
            std::printf("UNIT %zu %lld %lld\n", i, u.values,
                        u.lastGood < 0 ? -1 : m_clock.elapsed() - u.lastGood);
        }
        std::printf("END\n");
        std::fflush(stdout);
    }

    std::vector<Unit> m_units;
    QElapsedTimer m_clock;
    QTimer m_tidy;
};

} // namespace

// Returns 1 when a unit cannot listen; otherwise runs until standard input closes and the loop
// exits with 0.
int runUnits(int count)
{
    Units units(count);
    if (!units.start()) {
        std::fprintf(stderr, "soak units: a unit cannot listen\n");
        return 1;
    }
    StdinLines input([&units](const QByteArray &line) { units.order(line); },
                     [] { QCoreApplication::exit(0); });
    return QCoreApplication::exec();
}
