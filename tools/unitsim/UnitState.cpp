/*
 * Builds, loads and saves the simulated unit's state as JSON. defaults() gives the starting state,
 * and toJson writes every field under the keys the readers accept. loadJson parses a document,
 * then lets readUnit and readParts apply its keys to a copy through one Reader. The Reader keeps
 * only the first error and skips every later key once one has failed. The copy replaces the state
 * only when no error was found, so a bad file changes nothing. Keys that are absent keep the
 * values the state already had.
 */
#include "UnitState.h"

#include "Ansi.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

UnitState UnitState::defaults()
{
    UnitState s;
    // The starting name and passwords. setPasswords, setUnitName or a loaded file can replace
    // them.
    s.unitName = QStringLiteral("North Pump House");
    s.adminPassword = QStringLiteral("admin");
    s.controllerPassword = QStringLiteral("control");
    s.readerPassword = QStringLiteral("reader");

    // Two supply voltages near 12 V and 13 V, a room at about 22.5 degrees, a quiet microphone.
    s.channels[0] = {QStringLiteral("Mains Supply"), QStringLiteral("V"), 123, true, 5, 0, 25};
    s.channels[1] = {QStringLiteral("Battery"), QStringLiteral("V"), 136, true, 5, 0, 25};
    s.channels[2] = {QStringLiteral("Temperature"), QStringLiteral(u"\u00B0C"), 43, true, 0, -20, 100};
    s.channels[3] = {QStringLiteral("Sound Level"), QStringLiteral("dB"), 32, true, 1, -40, 6};

    // The lower and upper alarm names pair with channels by index.
    const char *lower[4] = {"Mains Low", "Battery Low", "Too Cold", "Silence"};
    const char *upper[4] = {"Mains High", "Battery High", "Too Hot", "Noise"};
    for (int i = 0; i < 4; ++i) {
        s.lowerAlarms[i] = {QString::fromLatin1(lower[i]), false, true, 10, 5, 5};
        s.upperAlarms[i] = {QString::fromLatin1(upper[i]), false, true, 90, 5, 5};
    }

    const char *relays[6] = {"Pump 1", "Pump 2", "Fan", "Heater", "Siren", "Yard Light"};
    for (int i = 0; i < 6; ++i)
        s.relays[i] = {QString::fromLatin1(relays[i]), i == 0, false};

    s.customLeds[0] = {QStringLiteral("Service Due"), false};
    s.customLeds[1] = {QStringLiteral("Standby"), true};
    s.extInputs[0] = {QStringLiteral("Door"), false, true, 2, 2};
    s.extInputs[1] = {QStringLiteral("Flood Sensor"), false, true, 2, 2};

    // Alarm 1: "Lower ON (CH1)" pulses relay 1 and pauses 100; the others are disabled.
    s.alarms[0] = {QStringLiteral("AEAf@@@@@@@"), QStringLiteral("Mains Fail")};
    // The other eight alarms get eleven '@' characters and the labels "Alarm 2" to "Alarm 9",
    // because i runs from 1 to 8 and the label uses i + 1.
    for (int i = 1; i < 9; ++i)
        s.alarms[i] = {QString(11, QLatin1Char('@')), QStringLiteral("Alarm %1").arg(i + 1)};
    return s;
}

namespace {

// Reads the keys of one JSON object into fields, keeping the first failure.
class Reader
{
public:
    // Empty while every key read so far was accepted.
    QString error;

    bool ok() const { return error.isEmpty(); }

    // A missing key leaves out unchanged. Otherwise the whole text is checked before anything is
    // stored.
    void text(const QJsonObject &o, const char *key, QString &out, const QString &where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || !ok())
            return;
        if (!v.isString())
            return fail(where, key, "is not a text");
        const QString t = v.toString();
        for (QChar c : t) {
            // Rejects tab, line feed and every other code below 0x20.
            if (c.unicode() < 0x20)
                return fail(where, key, "holds a line break or control character");
            // Any character for which Ansi::codeOf gives a negative code is refused.
            if (Ansi::codeOf(c) < 0)
                return fail(where, key, "holds a character the unit cannot show");
        }
        out = t;
    }

    void flag(const QJsonObject &o, const char *key, bool &out, const QString &where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || !ok())
            return;
        if (!v.isBool())
            return fail(where, key, "is not true or false");
        out = v.toBool();
    }

    // 3 is accepted; 3.5 fails the floor test. A quoted "3" fails because it is not a JSON number.
    // lo and hi appear in the error text.
    template <typename T>
    void whole(const QJsonObject &o, const char *key, T &out, double lo, double hi, const QString &where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || !ok())
            return;
        // Defaulting to NaN makes a non-number fail every comparison as well as the isDouble test.
        const double d = v.toDouble(std::nan(""));
        if (!v.isDouble() || d != std::floor(d) || d < lo || d > hi)
            return fail(where, key, QStringLiteral("is not a whole number from %1 to %2").arg(lo).arg(hi));
        out = static_cast<T>(d);
    }

    void byteField(const QJsonObject &o, const char *key, int &out, const QString &where)
    {
        whole(o, key, out, 0, 255, where);
    }

    // The value is narrowed to float before the finite test, so a finite double such as 1e39
    // becomes infinite and is rejected.
    void single(const QJsonObject &o, const char *key, float &out, const QString &where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || !ok())
            return;
        const float f = static_cast<float>(v.toDouble());
        if (!v.isDouble() || !std::isfinite(f))
            return fail(where, key, "is not a number");
        out = f;
    }

    // Calls item(object, where) for every element of an array of at most n objects.
    template <typename F> void list(const QJsonObject &o, const char *key, int n, F item)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || !ok())
            return;
        const QJsonArray a = v.toArray();
        // Fewer than n entries is allowed: entry i updates slot i only, so a "relays" list of two
        // entries changes relays 0 and 1 and leaves the rest as they were.
        if (!v.isArray() || a.size() > n)
            return fail(QString(), key, QStringLiteral("is not a list of at most %1 entries").arg(n));
        for (int i = 0; i < a.size() && ok(); ++i) {
            // The prefix for errors inside one entry, e.g. "relays[1]." giving "relays[1].on is
            // not true or false".
            const QString where = QStringLiteral("%1[%2].").arg(QLatin1String(key)).arg(i);
            // A non-object entry is reported under the list's key alone and stops the list.
            if (!a[i].isObject())
                return fail(QString(), key, "holds an entry that is not an object");
            item(a[i].toObject(), i, where);
        }
    }

    // The first failure wins; later ones are dropped.
    void fail(const QString &where, const char *key, const QString &what)
    {
        if (ok())
            error = where + QLatin1String(key) + QLatin1Char(' ') + what;
    }
    void fail(const QString &where, const char *key, const char *what)
    {
        fail(where, key, QString::fromLatin1(what));
    }
};

// Dotted text with the first array element first, the form readUnit parses back.
QString ipText(const std::array<int, 4> &ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
}

// The unit's own fields: name, firmware, passwords, alarm bits and address.
void readUnit(Reader &r, const QJsonObject &o, UnitState &s)
{
    // An empty prefix, so top-level errors start with the key itself.
    const QString top;
    r.text(o, "unitName", s.unitName, top);
    r.whole(o, "firmwareMajor", s.firmwareMajor, 0, 255, top);
    r.whole(o, "firmwareMinor", s.firmwareMinor, 0, 255, top);
    // A non-object "passwords" fails here. The block below then sees an empty object, and its
    // reads return at once because the Reader has failed.
    if (o.contains(QLatin1String("passwords")) && !o.value(QLatin1String("passwords")).isObject())
        r.fail(top, "passwords", "is not an object");
    if (o.contains(QLatin1String("passwords"))) {
        const QJsonObject p = o.value(QLatin1String("passwords")).toObject();
        r.text(p, "admin", s.adminPassword, QStringLiteral("passwords."));
        r.text(p, "controller", s.controllerPassword, QStringLiteral("passwords."));
        r.text(p, "reader", s.readerPassword, QStringLiteral("passwords."));
    }
    r.flag(o, "tempInCelsius", s.tempInCelsius, top);
    // The whole unsigned 32-bit range.
    r.whole(o, "alarmStateBits", s.alarmStateBits, 0, 4294967295.0, top);
    r.flag(o, "staticIpEnabled", s.staticIpEnabled, top);
    // A non-text staticIp reads as an empty string, which fails setAddress and is reported as not
    // an IPv4 address.
    if (o.contains(QLatin1String("staticIp")) && r.ok()) {
        QHostAddress a;
        if (!a.setAddress(o.value(QLatin1String("staticIp")).toString()) ||
            a.protocol() != QHostAddress::IPv4Protocol) {
            r.fail(top, "staticIp", "is not an IPv4 address");
        } else {
            const quint32 v = a.toIPv4Address();
            // The most significant byte becomes the first element.
            s.staticIp = {int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)};
        }
    }
}

// The lists of the unit's parts: channels, alarms, relays, LEDs and inputs.
void readParts(Reader &r, const QJsonObject &o, UnitState &s)
{
    r.list(o, "channels", 4, [&](const QJsonObject &c, int i, const QString &w) {
        r.text(c, "name", s.channels[i].name, w);
        r.text(c, "units", s.channels[i].units, w);
        r.byteField(c, "raw", s.channels[i].raw, w);
        r.flag(c, "monitorEnabled", s.channels[i].monitorEnabled, w);
        r.single(c, "scalar", s.channels[i].scalar, w);
        r.single(c, "scaleMin", s.channels[i].scaleMin, w);
        r.single(c, "scaleMax", s.channels[i].scaleMax, w);
    });
    // Returns a reader for one array of limit alarms, so lower and upper alarms share one set of
    // keys. It captures the array by reference, and that array lives in s for the whole call.
    auto limits = [&](std::array<UnitState::LimitAlarm, 4> &alarms) {
        return [&](const QJsonObject &a, int i, const QString &w) {
            r.text(a, "name", alarms[i].name, w);
            r.flag(a, "active", alarms[i].active, w);
            r.flag(a, "monitorEnabled", alarms[i].monitorEnabled, w);
            r.byteField(a, "tolerance", alarms[i].tolerance, w);
            r.byteField(a, "onDelay", alarms[i].onDelay, w);
            r.byteField(a, "offDelay", alarms[i].offDelay, w);
        };
    };
    r.list(o, "lowerAlarms", 4, limits(s.lowerAlarms));
    r.list(o, "upperAlarms", 4, limits(s.upperAlarms));
    r.list(o, "relays", 6, [&](const QJsonObject &a, int i, const QString &w) {
        r.text(a, "name", s.relays[i].name, w);
        r.flag(a, "on", s.relays[i].on, w);
        r.flag(a, "locked", s.relays[i].locked, w);
    });
    r.list(o, "customLeds", 2, [&](const QJsonObject &a, int i, const QString &w) {
        r.text(a, "name", s.customLeds[i].name, w);
        r.flag(a, "on", s.customLeds[i].on, w);
    });
    r.list(o, "extInputs", 2, [&](const QJsonObject &a, int i, const QString &w) {
        r.text(a, "name", s.extInputs[i].name, w);
        r.flag(a, "on", s.extInputs[i].on, w);
        r.flag(a, "monitorEnabled", s.extInputs[i].monitorEnabled, w);
        r.byteField(a, "onDelay", s.extInputs[i].onDelay, w);
        r.byteField(a, "offDelay", s.extInputs[i].offDelay, w);
    });
    // Sequence and label only have to pass the text checks; their length is not checked.
    r.list(o, "alarms", 9, [&](const QJsonObject &a, int i, const QString &w) {
        r.text(a, "sequence", s.alarms[i].sequence, w);
        r.text(a, "label", s.alarms[i].label, w);
    });
}

} // namespace

bool UnitState::loadJson(const QByteArray &json, QString *error)
{
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
    // A parse error reports Qt's message. A valid document whose top level is not an object gets
    // its own message.
    if (doc.isNull() || !doc.isObject()) {
        if (error)
            *error = doc.isNull() ? perr.errorString() : QStringLiteral("the file does not hold an object");
        return false;
    }
    const QJsonObject o = doc.object();
    // Keys are applied to a copy, so the current values are the defaults for missing keys, and a
    // failure leaves *this untouched.
    UnitState s = *this;
    Reader r;

    readUnit(r, o, s);
    readParts(r, o, s);

    if (!r.ok()) {
        if (error)
            *error = r.error;
        return false;
    }
    *this = s;
    return true;
}

bool UnitState::loadFile(const QString &path, QString *error)
{
    QFile f(path);
    // Failing to open the file leaves the state unchanged and reports QFile's error text.
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return loadJson(f.readAll(), error);
}

// Writes every field, including those still at their defaults, using the keys and forms that
// loadJson reads.
QByteArray UnitState::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("unitName"), unitName);
    o.insert(QStringLiteral("firmwareMajor"), firmwareMajor);
    o.insert(QStringLiteral("firmwareMinor"), firmwareMinor);
    o.insert(QStringLiteral("passwords"), QJsonObject{{QStringLiteral("admin"), adminPassword},
                                                      {QStringLiteral("controller"), controllerPassword},
                                                      {QStringLiteral("reader"), readerPassword}});
    o.insert(QStringLiteral("tempInCelsius"), tempInCelsius);
    // Written as a double, which holds any 32-bit value exactly and reads back through the 0 to
    // 4294967295 check.
    o.insert(QStringLiteral("alarmStateBits"), double(alarmStateBits));
    o.insert(QStringLiteral("staticIpEnabled"), staticIpEnabled);
    o.insert(QStringLiteral("staticIp"), ipText(staticIp));

    QJsonArray ch;
    for (const Channel &c : channels)
        ch.append(QJsonObject{{QStringLiteral("name"), c.name},
                              {QStringLiteral("units"), c.units},
                              {QStringLiteral("raw"), c.raw},
                              {QStringLiteral("monitorEnabled"), c.monitorEnabled},
                              {QStringLiteral("scalar"), double(c.scalar)},
                              {QStringLiteral("scaleMin"), double(c.scaleMin)},
                              {QStringLiteral("scaleMax"), double(c.scaleMax)}});
    o.insert(QStringLiteral("channels"), ch);
    // The same shape for lower and upper alarms, mirroring the reader's limits lambda.
    auto limits = [](const std::array<LimitAlarm, 4> &alarms) {
        QJsonArray a;
        for (const LimitAlarm &l : alarms)
            a.append(QJsonObject{{QStringLiteral("name"), l.name},
                                 {QStringLiteral("active"), l.active},
                                 {QStringLiteral("monitorEnabled"), l.monitorEnabled},
                                 {QStringLiteral("tolerance"), l.tolerance},
                                 {QStringLiteral("onDelay"), l.onDelay},
                                 {QStringLiteral("offDelay"), l.offDelay}});
        return a;
    };
    o.insert(QStringLiteral("lowerAlarms"), limits(lowerAlarms));
    o.insert(QStringLiteral("upperAlarms"), limits(upperAlarms));
    QJsonArray rl;
    for (const Relay &r : relays)
        rl.append(QJsonObject{{QStringLiteral("name"), r.name},
                              {QStringLiteral("on"), r.on},
                              {QStringLiteral("locked"), r.locked}});
    o.insert(QStringLiteral("relays"), rl);
    QJsonArray leds;
    for (const Led &l : customLeds)
        leds.append(QJsonObject{{QStringLiteral("name"), l.name}, {QStringLiteral("on"), l.on}});
    o.insert(QStringLiteral("customLeds"), leds);
    QJsonArray ins;
    for (const Input &in : extInputs)
        ins.append(QJsonObject{{QStringLiteral("name"), in.name},
                               {QStringLiteral("on"), in.on},
                               {QStringLiteral("monitorEnabled"), in.monitorEnabled},
                               {QStringLiteral("onDelay"), in.onDelay},
                               {QStringLiteral("offDelay"), in.offDelay}});
    o.insert(QStringLiteral("extInputs"), ins);
    QJsonArray al;
    for (const Alarm &a : alarms)
        al.append(QJsonObject{{QStringLiteral("sequence"), a.sequence}, {QStringLiteral("label"), a.label}});
    o.insert(QStringLiteral("alarms"), al);
    // Indented, so a written file can be edited by hand and loaded again.
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}
