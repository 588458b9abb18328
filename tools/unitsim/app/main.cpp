// unitsim: a simulated monitoring unit on 127.0.0.1 for the demo and for tests that run it as a
// separate process. Prints "PORT <n>" once it listens, then serves until it is ended (by a signal).
#include "UnitSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

bool parseFault(const QString &spec, QString *page, UnitSim::Fault *mode, int *arg)
{
    const QStringList parts = spec.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3 || parts[0].isEmpty())
        return false;
    static const QHash<QString, UnitSim::Fault> modes = {
        {QStringLiteral("none"), UnitSim::Fault::None},
        {QStringLiteral("empty"), UnitSim::Fault::EmptyBody},
        {QStringLiteral("silent"), UnitSim::Fault::NoAnswer},
        {QStringLiteral("delay"), UnitSim::Fault::Delay},
        {QStringLiteral("404"), UnitSim::Fault::NotFound},
        {QStringLiteral("lines"), UnitSim::Fault::WrongLineCount}};
    if (!modes.contains(parts[1]))
        return false;
    bool ok = true;
    *page = parts[0];
    *mode = modes.value(parts[1]);
    *arg = parts.size() == 3 ? parts[2].toInt(&ok) : 0;
    return ok;
}

// The request line with the password replaced, for the trace on standard error.
QByteArray masked(const QByteArray &line)
{
    QByteArray out = line;
    qsizetype at = out.indexOf("pw_sp=");
    while (at >= 0) {
        const qsizetype from = at + 6;
        qsizetype to = from;
        while (to < out.size() && out[to] != '&' && out[to] != ' ')
            ++to;
        out.replace(from, to - from, "***");
        at = out.indexOf("pw_sp=", from + 3);
    }
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("unitsim"));

    QCommandLineParser cl;
    cl.setApplicationDescription(QStringLiteral("A simulated monitoring unit serving its pages and commands "
                                                "over HTTP on 127.0.0.1."));
    cl.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("TCP port; 0 picks a free one (default)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption stateFile(
        QStringLiteral("state"), QStringLiteral("JSON file with the unit's state."), QStringLiteral("FILE"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("The unit's name."),
                                  QStringLiteral("TEXT"));
    const QCommandLineOption admin(QStringLiteral("admin-password"), QStringLiteral("Admin password."),
                                   QStringLiteral("PW"));
    const QCommandLineOption controller(QStringLiteral("controller-password"),
                                        QStringLiteral("Controller password."), QStringLiteral("PW"));
    const QCommandLineOption reader(QStringLiteral("reader-password"), QStringLiteral("Reader password."),
                                    QStringLiteral("PW"));
    const QCommandLineOption firmware(QStringLiteral("firmware"),
                                      QStringLiteral("Firmware version MAJOR.MINOR."), QStringLiteral("X.Y"));
    const QCommandLineOption still(QStringLiteral("still"),
                                   QStringLiteral("Serve the raw values without drift."));
    const QCommandLineOption fault(
        QStringLiteral("fault"),
        QStringLiteral("PAGE:MODE[:ARG], MODE one of none, empty, silent, delay, 404, "
                       "lines; PAGE a page name, get.spi or *. Repeatable."),
        QStringLiteral("SPEC"));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QStringLiteral("Trace every request line on standard error (passwords hidden)."));
    cl.addOptions({port, stateFile, name, admin, controller, reader, firmware, still, fault, verbose});
    cl.process(app);

    QTextStream err(stderr);
    UnitSim sim;
    sim.setDrift(!cl.isSet(still));
    QString error;
    if (cl.isSet(stateFile) && !sim.loadState(cl.value(stateFile), &error)) {
        err << "unitsim: cannot load " << cl.value(stateFile) << ": " << error << Qt::endl;
        return 2;
    }
    if (cl.isSet(name))
        sim.setUnitName(cl.value(name));
    UnitState &s = sim.state();
    if (cl.isSet(admin))
        s.adminPassword = cl.value(admin);
    if (cl.isSet(controller))
        s.controllerPassword = cl.value(controller);
    if (cl.isSet(reader))
        s.readerPassword = cl.value(reader);
    if (cl.isSet(firmware)) {
        const QStringList v = cl.value(firmware).split(QLatin1Char('.'));
        bool okMajor = false, okMinor = false;
        const int major = v.value(0).toInt(&okMajor);
        const int minor = v.value(1).toInt(&okMinor);
        if (v.size() != 2 || !okMajor || !okMinor || major < 0 || major > 255 || minor < 0 || minor > 255) {
            err << "unitsim: --firmware wants MAJOR.MINOR, each 0-255" << Qt::endl;
            return 2;
        }
        sim.setFirmware(major, minor);
    }
    for (const QString &spec : cl.values(fault)) {
        QString page;
        UnitSim::Fault mode;
        int arg = 0;
        if (!parseFault(spec, &page, &mode, &arg)) {
            err << "unitsim: bad --fault " << spec << Qt::endl;
            return 2;
        }
        sim.setFault(page, mode, arg);
    }
    bool okPort = false;
    const uint wanted = cl.value(port).toUInt(&okPort);
    if (!okPort || wanted > 65535) {
        err << "unitsim: --port wants a number from 0 to 65535" << Qt::endl;
        return 2;
    }
    if (!sim.start(quint16(wanted))) {
        err << "unitsim: cannot listen on 127.0.0.1:" << wanted << Qt::endl;
        return 1;
    }
    if (cl.isSet(verbose))
        QObject::connect(&sim, &UnitSim::requestReceived, &app, [](const UnitSim::Request &r) {
            std::fprintf(stderr, "%s\n", masked(r.line).constData());
            std::fflush(stderr);
        });

    std::printf("PORT %u\n", unsigned(sim.port()));
    std::fflush(stdout);
    return app.exec();
}
