// unitsim: simulated monitoring units on 127.0.0.1 for the demo, for tests that run it as a separate
// process and for the scale benchmark. Serves one unit, or with --units N as many, each on its own
// port; prints "PORT <n>" for each once all listen, then serves until it is ended (by a signal).
#include "UnitSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

// Enough for the scale benchmark's largest run, well below what one process may keep open.
constexpr int MaxUnits = 5000;

// Every unit listens on a socket of its own and each client connection takes one more: ask for as
// many open files as the system lets this user have.
void raiseFileLimit(int units)
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= files.rlim_max)
        return;
    if (files.rlim_cur < rlim_t(units) * 2 + 64) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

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

// Replaces every value of the parameter `name` (the text after it up to "&" or a blank).
void maskValues(QByteArray &out, const QByteArray &name)
{
    qsizetype at = out.indexOf(name);
    while (at >= 0) {
        const qsizetype from = at + name.size();
        qsizetype to = from;
        while (to < out.size() && out[to] != '&' && out[to] != ' ')
            ++to;
        out.replace(from, to - from, "***");
        at = out.indexOf(name, from + 3);
    }
}

// The request line with the passwords replaced, for the trace on standard error: the one presented
// and, in a command that sets a password (cmd2_sp u, v or w), the new one.
QByteArray masked(const QByteArray &line)
{
    QByteArray out = line;
    maskValues(out, "pw_sp=");
    for (const char *setsPassword : {"cmd2_sp=u", "cmd2_sp=v", "cmd2_sp=w"}) {
        const qsizetype at = out.indexOf(setsPassword);
        const qsizetype after = at + qsizetype(qstrlen(setsPassword));
        if (at >= 0 && (after == out.size() || out[after] == '&' || out[after] == ' ')) {
            maskValues(out, "newdata_sp=");
            break;
        }
    }
    return out;
}

// The command line's options.
struct Options
{
    const QCommandLineOption port{QStringLiteral("port"),
                                  QStringLiteral("TCP port; 0 picks a free one (default)."),
                                  QStringLiteral("N"), QStringLiteral("0")};
    const QCommandLineOption stateFile{
        QStringLiteral("state"), QStringLiteral("JSON file with the unit's state."), QStringLiteral("FILE")};
    const QCommandLineOption name{QStringLiteral("name"), QStringLiteral("The unit's name."),
                                  QStringLiteral("TEXT")};
    const QCommandLineOption admin{QStringLiteral("admin-password"), QStringLiteral("Admin password."),
                                   QStringLiteral("PW")};
    const QCommandLineOption controller{QStringLiteral("controller-password"),
                                        QStringLiteral("Controller password."), QStringLiteral("PW")};
    const QCommandLineOption reader{QStringLiteral("reader-password"), QStringLiteral("Reader password."),
                                    QStringLiteral("PW")};
    const QCommandLineOption firmware{QStringLiteral("firmware"),
                                      QStringLiteral("Firmware version MAJOR.MINOR."), QStringLiteral("X.Y")};
    const QCommandLineOption still{QStringLiteral("still"),
                                   QStringLiteral("Serve the raw values without drift.")};
    const QCommandLineOption fault{
        QStringLiteral("fault"),
        QStringLiteral("PAGE:MODE[:ARG], MODE one of none, empty, silent, delay, 404, "
                       "lines; PAGE a page name, get.spi or *. Repeatable."),
        QStringLiteral("SPEC")};
    const QCommandLineOption verbose{
        QStringLiteral("verbose"),
        QStringLiteral("Trace every request line on standard error (passwords hidden).")};
    const QCommandLineOption channelName{
        QStringLiteral("channel-name"),
        QStringLiteral("The name of channel CH (1-4), of any length. Repeatable."),
        QStringLiteral("CH:TEXT")};
    const QCommandLineOption scalar{
        QStringLiteral("scalar"),
        QStringLiteral("The scalar of channel CH (1-4; the offset of channel 3), any single-precision "
                       "number. Repeatable."),
        QStringLiteral("CH:X")};
    const QCommandLineOption units{
        QStringLiteral("units"),
        QStringLiteral("How many units to serve, each on its own port (default 1); with --port P other "
                       "than 0 they take P, P+1, ...; their names get \" 1\", \" 2\", ... behind."),
        QStringLiteral("N"), QStringLiteral("1")};

    void addTo(QCommandLineParser &cl) const
    {
        cl.addOptions({port, stateFile, name, admin, controller, reader, firmware, still, fault, verbose,
                       channelName, scalar});
        cl.addOption(units);
    }
};

struct FaultSpec
{
    QString page;
    UnitSim::Fault mode;
    int arg;
};

// What the command line asks of every unit, its numbers checked.
struct Settings
{
    int count = 1;
    uint wanted = 0; // the first unit's port, 0 for free ones
    int firmwareMajor = -1;
    int firmwareMinor = -1;
    QList<FaultSpec> faults;
    // The channel options as a state file would give them, checked by the same reader.
    QByteArray channels;
};

// --channel-name and --scalar ("CH:VALUE", CH 1-4) as the "channels" list of a state file, so that
// the state file's checks apply (a text the unit can show, a finite single-precision number).
bool readChannels(const QCommandLineParser &cl, const Options &o, Settings &s, QTextStream &err)
{
    QJsonArray channels{QJsonObject(), QJsonObject(), QJsonObject(), QJsonObject()};
    auto take = [&](const QCommandLineOption &option, const QString &key, bool number) {
        for (const QString &spec : cl.values(option)) {
            const qsizetype colon = spec.indexOf(QLatin1Char(':'));
            bool okChannel = false, okNumber = true;
            const int ch = colon < 0 ? 0 : spec.left(colon).toInt(&okChannel);
            const QString value = spec.mid(colon + 1);
            const QJsonValue v = number ? QJsonValue(value.toDouble(&okNumber)) : QJsonValue(value);
            if (!okChannel || ch < 1 || ch > 4 || !okNumber) {
                err << "unitsim: --" << option.names().constFirst() << " wants " << option.valueName()
                    << " with CH 1-4" << Qt::endl;
                return false;
            }
            QJsonObject c = channels[ch - 1].toObject();
            c.insert(key, v);
            channels[ch - 1] = c;
        }
        return true;
    };
    if (!take(o.channelName, QStringLiteral("name"), false) ||
        !take(o.scalar, QStringLiteral("scalar"), true))
        return false;
    s.channels = QJsonDocument(QJsonObject{{QStringLiteral("channels"), channels}}).toJson();
    QString error;
    UnitState probe = UnitState::defaults();
    if (!probe.loadJson(s.channels, &error)) {
        err << "unitsim: " << error << Qt::endl;
        return false;
    }
    return true;
}

bool readFirmware(const QString &text, Settings &s, QTextStream &err)
{
    const QStringList v = text.split(QLatin1Char('.'));
    bool okMajor = false, okMinor = false;
    s.firmwareMajor = v.value(0).toInt(&okMajor);
    s.firmwareMinor = v.value(1).toInt(&okMinor);
    if (v.size() != 2 || !okMajor || !okMinor || s.firmwareMajor < 0 || s.firmwareMajor > 255 ||
        s.firmwareMinor < 0 || s.firmwareMinor > 255) {
        err << "unitsim: --firmware wants MAJOR.MINOR, each 0-255" << Qt::endl;
        return false;
    }
    return true;
}

// The settings of the command line; false once a complaint is written.
bool readSettings(const QCommandLineParser &cl, const Options &o, Settings &s, QTextStream &err)
{
    bool okCount = false;
    s.count = cl.value(o.units).toInt(&okCount);
    if (!okCount || s.count < 1 || s.count > MaxUnits) {
        err << "unitsim: --units wants a number from 1 to " << MaxUnits << Qt::endl;
        return false;
    }
    bool okPort = false;
    s.wanted = cl.value(o.port).toUInt(&okPort);
    if (!okPort || s.wanted > 65535 || (s.wanted != 0 && s.wanted + uint(s.count) - 1 > 65535)) {
        err << "unitsim: --port wants a number from 0 to 65535 (the last unit's port included)" << Qt::endl;
        return false;
    }
    if (cl.isSet(o.firmware) && !readFirmware(cl.value(o.firmware), s, err))
        return false;
    for (const QString &spec : cl.values(o.fault)) {
        FaultSpec f{QString(), UnitSim::Fault::None, 0};
        if (!parseFault(spec, &f.page, &f.mode, &f.arg)) {
            err << "unitsim: bad --fault " << spec << Qt::endl;
            return false;
        }
        s.faults.append(f);
    }
    return readChannels(cl, o, s, err);
}

// Gives unit i its state and starts it; the program's exit code when that fails, otherwise 0.
int startUnit(UnitSim &sim, int i, const QCommandLineParser &cl, const Options &o, const Settings &settings,
              QTextStream &err)
{
    sim.setDrift(!cl.isSet(o.still));
    QString error;
    if (cl.isSet(o.stateFile) && !sim.loadState(cl.value(o.stateFile), &error)) {
        err << "unitsim: cannot load " << cl.value(o.stateFile) << ": " << error << Qt::endl;
        return 2;
    }
    if (cl.isSet(o.name))
        sim.setUnitName(settings.count > 1 ? cl.value(o.name) + QLatin1Char(' ') + QString::number(i + 1)
                                           : cl.value(o.name));
    UnitState &s = sim.state();
    if (cl.isSet(o.admin))
        s.adminPassword = cl.value(o.admin);
    if (cl.isSet(o.controller))
        s.controllerPassword = cl.value(o.controller);
    if (cl.isSet(o.reader))
        s.readerPassword = cl.value(o.reader);
    if (settings.firmwareMajor >= 0)
        sim.setFirmware(settings.firmwareMajor, settings.firmwareMinor);
    s.loadJson(settings.channels); // checked when the command line was read
    for (const FaultSpec &f : settings.faults)
        sim.setFault(f.page, f.mode, f.arg);
    const quint16 at = settings.wanted == 0 ? 0 : quint16(settings.wanted + uint(i));
    if (!sim.start(at)) {
        err << "unitsim: cannot listen on 127.0.0.1:" << at << Qt::endl;
        return 1;
    }
    return 0;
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
    const Options o;
    o.addTo(cl);
    cl.process(app);

    QTextStream err(stderr);
    Settings settings;
    if (!readSettings(cl, o, settings, err))
        return 2;
    if (settings.count > 1)
        raiseFileLimit(settings.count);

    std::vector<std::unique_ptr<UnitSim>> sims;
    sims.reserve(size_t(settings.count));
    for (int i = 0; i < settings.count; ++i) {
        auto sim = std::make_unique<UnitSim>();
        if (const int code = startUnit(*sim, i, cl, o, settings, err))
            return code;
        if (cl.isSet(o.verbose))
            QObject::connect(sim.get(), &UnitSim::requestReceived, &app, [](const UnitSim::Request &r) {
                std::fprintf(stderr, "%s\n", masked(r.line).constData());
                std::fflush(stderr);
            });
        sims.push_back(std::move(sim));
    }

    for (const auto &sim : sims)
        std::printf("PORT %u\n", unsigned(sim->port()));
    std::fflush(stdout);
    return app.exec();
}
