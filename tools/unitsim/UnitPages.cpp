/*
 * Simulates the unit's five data pages and its command handling over a UnitState. pageLines writes
 * a page as lines whose meaning is fixed by position, after a first line naming the page, and
 * encodeLines turns them into bytes via Ansi with CRLF after each line. On the command side
 * parseQuery splits a query into named, percent-decoded parameters, grantedLevel turns a password
 * into level 0 to 3, and applyCommand requires exactly one command parameter, checks the level,
 * and hands off to a handler that validates every value before writing the state. Only done() sets
 * a CommandResult's changed flag.
 */
#include "UnitPages.h"

#include "Ansi.h"

#include <cmath>
#include <optional>

namespace UnitPages {

namespace {

QString flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

QString num(qint64 v)
{
    return QString::number(v);
}

// Shortest text of a single-precision value, at most seven significant digits, "." as point.
QString single(float f)
{
    // Seven digits hide float noise: 1.8f is 1.79999995... as a double, and 'g' with precision 7
    // gives "1.8".
    return QString::number(double(f), 'g', 7);
}

CommandResult answer(int status, const char *body, bool changed = false)
{
    // The body always ends in CRLF; changed stays false unless the caller passes true, which only
    // done() does.
    CommandResult r;
    r.status = status;
    r.body = QByteArray(body) + "\r\n";
    r.changed = changed;
    return r;
}

CommandResult done()
{
    return answer(200, "OK", true);
}
CommandResult bad()
{
    return answer(400, "Bad request");
}
CommandResult denied()
{
    return answer(403, "Access denied");
}

// A whole decimal number of digits only, within lo..hi.
std::optional<int> wholeIn(const QString &text, int lo, int hi)
{
    // At most six digits keeps v below 1000000, so the loop cannot overflow an int; signs, spaces
    // and points fail the digit test, while leading zeros pass, so "016" gives 16.
    if (text.isEmpty() || text.size() > 6)
        return std::nullopt;
    int v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c.unicode() - '0');
    }
    if (v < lo || v > hi)
        return std::nullopt;
    return v;
}

std::optional<bool> bit(const QString &text)
{
    if (text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// A name the unit can keep on its own line of a page.
bool storableText(const QString &text)
{
    // A null text is an absent parameter and is refused, while an empty one, which parseQuery
    // makes non-null, is allowed; a control character or DEL could break the line and shift every
    // later line of the page.
    if (text.isNull())
        return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

// Eleven characters of codes 64 to 125: one event, three actions with their pauses, and "@".
bool validSequence(const QString &text)
{
    if (text.size() != 11)
        return false;
    for (QChar c : text)
        if (c.unicode() < 64 || c.unicode() > 125)
            return false;
    return true;
}

CommandResult relayCommand(UnitState &s, QChar letter, const QList<Param> &p)
{
    // Six relays, indices 0 to 5; an absent or non-numeric index is a bad request for every relay
    // letter.
    const auto idx = wholeIn(paramValue(p, "param_sp"), 0, 5);
    if (!idx)
        return bad();
    UnitState::Relay &relay = s.relays[*idx];
    switch (letter.unicode()) {
    case 'c':
    case 'o': {
        if (relay.locked)
            return answer(409, "Relay locked");
        // 'c' sets the relay on and 'o' sets it off; latchedRelay reports which relay changed.
        relay.on = letter == u'c';
        CommandResult r = done();
        r.latchedRelay = *idx;
        return r;
    }
    case 'm': {
        if (relay.locked)
            return answer(409, "Relay locked");
        // 'm' leaves on as it is and only reports the index in momentaryRelay, though the result
        // still counts as changed.
        CommandResult r = done();
        r.momentaryRelay = *idx;
        return r;
    }
    // Only 'v' reaches here, since applyCommand passes relay letters from "comv" alone; the lock
    // is set or cleared whatever its current value.
    default: { // 'v'
        const auto on = bit(paramValue(p, "param2_sp"));
        if (!on)
            return bad();
        relay.locked = *on;
        return done();
    }
    }
}

CommandResult enableCommand(UnitState &s, QChar letter, const QList<Param> &p)
{
    // The bit is read before the letter is examined, so a missing or malformed param2_sp is a bad
    // request for 't', 'e' and 'a' alike.
    const auto on = bit(paramValue(p, "param2_sp"));
    if (!on)
        return bad();
    if (letter == u't') {
        s.tempInCelsius = *on;
        return done();
    }
    if (letter == u'e') {
        const auto idx = wholeIn(paramValue(p, "param_sp"), 0, 3);
        if (!idx)
            return bad();
        s.channels[*idx].monitorEnabled = *on;
        return done();
    }
    // 'a': the limit alarms' enables 0-3 lower and 4-7 upper, then the two external inputs.
    const auto idx = wholeIn(paramValue(p, "param_sp"), 0, 9);
    if (!idx)
        return bad();
    // Example: index 5 writes upperAlarms[1] and index 9 writes extInputs[1].
    if (*idx < 4)
        s.lowerAlarms[*idx].monitorEnabled = *on;
    else if (*idx < 8)
        s.upperAlarms[*idx - 4].monitorEnabled = *on;
    else
        s.extInputs[*idx - 8].monitorEnabled = *on;
    return done();
}

// The field that a limit or delay setting ('a' to 'h') writes.
int &limitField(UnitState &s, char l, int idx)
{
    switch (l) {
    case 'a':
        return s.lowerAlarms[idx].tolerance;
    case 'b':
        return s.upperAlarms[idx].tolerance;
    case 'c':
        return s.lowerAlarms[idx].onDelay;
    case 'd':
        return s.lowerAlarms[idx].offDelay;
    case 'e':
        return s.upperAlarms[idx].onDelay;
    case 'f':
        return s.upperAlarms[idx].offDelay;
    case 'g':
        return s.extInputs[idx].onDelay;
    default:
        return s.extInputs[idx].offDelay;
    }
}

CommandResult limitSetting(UnitState &s, char l, const QList<Param> &p, const QString &data)
{
    // Letters 'g' and 'h' address the two external inputs, 0 to 1, the others the four lower or
    // upper alarms, 0 to 3; every value is 0 to 255, and both are checked before the write.
    const auto idx = wholeIn(paramValue(p, "param_sp"), 0, l >= 'g' ? 1 : 3);
    const auto v = wholeIn(data, 0, 255);
    if (!idx || !v)
        return bad();
    limitField(s, l, *idx) = *v;
    return done();
}

CommandResult scalarSetting(UnitState &s, const QList<Param> &p, const QString &data)
{
    const auto idx = wholeIn(paramValue(p, "param_sp"), 0, 3);
    bool ok = false;
    // Surrounding spaces are dropped before parsing; isfinite also refuses infinities and NaN, so
    // only finite scalars reach the state.
    const float f = data.trimmed().toFloat(&ok);
    if (!idx || !ok || !std::isfinite(f))
        return bad();
    s.channels[*idx].scalar = f;
    return done();
}

CommandResult addressSetting(UnitState &s, const QString &data)
{
    // Four octets of three digits each, then 0 for a static address or 1 for a dynamic one.
    if (data.size() != 13)
        return bad();
    std::array<int, 4> ip{};
    for (int k = 0; k < 4; ++k) {
        const auto o = wholeIn(data.mid(3 * k, 3), 0, 255);
        if (!o)
            return bad();
        ip[k] = *o;
    }
    // The flag is the thirteenth character; staticIpEnabled is its inverse.
    const auto dynamic = bit(data.mid(12, 1));
    if (!dynamic)
        return bad();
    // The state is written only after all five parts parsed, so a bad octet leaves the old address
    // in place.
    s.staticIp = ip;
    s.staticIpEnabled = !*dynamic;
    return done();
}

CommandResult passwordSetting(UnitState &s, char l, const QString &data)
{
    // Passwords are 3 to 8 storable characters; 'u' writes the admin password, 'v' the controller
    // one and any other letter the reader one.
    if (!storableText(data) || data.size() < 3 || data.size() > 8)
        return bad();
    (l == 'u' ? s.adminPassword : l == 'v' ? s.controllerPassword : s.readerPassword) = data;
    return done();
}

CommandResult nameSetting(UnitState &s, char l, const QList<Param> &p, const QString &data)
{
    // Names: an empty text is a valid name.
    if (!storableText(data))
        return bad();
    // last is the highest index each name letter accepts, so the second switch never indexes past
    // its array.
    int last = 0;
    switch (l) {
    case 'l':
        last = 4;
        break;
    case 'p':
        last = 2;
        break;
    case 'm':
    case 'n':
    case 'o':
        last = 3;
        break;
    case 'r':
        last = 5;
        break;
    default:
        return bad();
    }
    const auto idx = wholeIn(paramValue(p, "param_sp"), 0, last);
    if (!idx)
        return bad();
    // 'l' index 0 is the unit name and 1 to 4 the channels; 'o' index 0 to 1 the custom LEDs and 2
    // to 3 the external inputs; 'p' sets units for channels 0 to 2 only, matching the three units
    // lines of lbldata.htm.
    switch (l) {
    case 'l':
        (*idx == 0 ? s.unitName : s.channels[*idx - 1].name) = data;
        break;
    case 'p':
        s.channels[*idx].units = data;
        break;
    case 'm':
        s.lowerAlarms[*idx].name = data;
        break;
    case 'n':
        s.upperAlarms[*idx].name = data;
        break;
    case 'r':
        s.relays[*idx].name = data;
        break;
    default:
        (*idx < 2 ? s.customLeds[*idx].name : s.extInputs[*idx - 2].name) = data;
        break;
    }
    return done();
}

CommandResult settingCommand(UnitState &s, QChar letter, const QList<Param> &p)
{
    // newdata_sp is read once here; when it is absent the null text fails every handler's own
    // checks.
    const QString data = paramValue(p, "newdata_sp");
    const char l = char(letter.unicode());
    if (l >= 'a' && l <= 'h')
        return limitSetting(s, l, p, data);
    if (l == 'i')
        return scalarSetting(s, p, data);
    if (l == 's')
        return addressSetting(s, data);
    if (l == 'u' || l == 'v' || l == 'w')
        return passwordSetting(s, l, data);
    return nameSetting(s, l, p, data);
}

CommandResult sequenceCommand(UnitState &s, const QList<Param> &p)
{
    // cmd3_sp carries the alarm number, 0 to 8, as well as marking the command kind; param_sp 0
    // writes the sequence and 1 the label.
    const auto n = wholeIn(paramValue(p, "cmd3_sp"), 0, 8);
    const auto what = wholeIn(paramValue(p, "param_sp"), 0, 1);
    const QString data = paramValue(p, "newdata_sp");
    if (!n || !what)
        return bad();
    if (*what == 0) {
        if (!validSequence(data))
            return bad();
        s.alarms[*n].sequence = data;
    } else {
        if (!storableText(data))
            return bad();
        s.alarms[*n].label = data;
    }
    return done();
}

// vardata.htm: the states, raw values and scaling of the unit.
void stateLines(const UnitState &s, QStringList &l)
{
    // Readers find each value by its line position, so this order is the page format; reordering
    // or adding a line shifts everything after it.
    for (const auto &r : s.relays)
        l << flag(r.on);
    for (const auto &a : s.lowerAlarms)
        l << flag(a.active);
    for (const auto &a : s.upperAlarms)
        l << flag(a.active);
    for (const auto &led : s.customLeds)
        l << flag(led.on);
    for (const auto &in : s.extInputs)
        l << flag(in.on);
    for (const auto &c : s.channels)
        l << num(c.raw);
    for (const auto &c : s.channels)
        l << flag(c.monitorEnabled);
    for (const auto &r : s.relays)
        l << flag(r.locked);
    for (const auto &a : s.lowerAlarms)
        l << flag(a.monitorEnabled);
    for (const auto &a : s.upperAlarms)
        l << flag(a.monitorEnabled);
    for (const auto &in : s.extInputs)
        l << flag(in.monitorEnabled);
    // The 32-bit alarm bits as one unsigned decimal, e.g. 0x80000001 prints as 2147483649.
    l << num(s.alarmStateBits);
    for (const auto &c : s.channels)
        l << single(c.scalar);
    l << single(s.channels[0].scaleMin) << single(s.channels[1].scaleMin);
    l << single(s.channels[0].scaleMax) << single(s.channels[1].scaleMax);
    l << flag(s.tempInCelsius);
}

// lbldata.htm: the names of the unit and its parts.
void labelLines(const UnitState &s, QStringList &l)
{
    l << s.unitName;
    for (const auto &c : s.channels)
        l << c.name;
    for (const auto &r : s.relays)
        l << r.name;
    for (const auto &a : s.lowerAlarms)
        l << a.name;
    for (const auto &a : s.upperAlarms)
        l << a.name;
    for (const auto &led : s.customLeds)
        l << led.name;
    for (const auto &in : s.extInputs)
        l << in.name;
    // Units are listed for the first three channels only, the ones nameSetting's 'p' can write.
    for (int i = 0; i < 3; ++i)
        l << s.channels[i].units;
}

// setdata.htm: the alarm limits and delays and the network address.
void limitLines(const UnitState &s, QStringList &l)
{
    for (const auto &a : s.lowerAlarms)
        l << num(a.tolerance);
    for (const auto &a : s.upperAlarms)
        l << num(a.tolerance);
    for (const auto &a : s.lowerAlarms)
        l << num(a.onDelay);
    for (const auto &a : s.lowerAlarms)
        l << num(a.offDelay);
    for (const auto &a : s.upperAlarms)
        l << num(a.onDelay);
    for (const auto &a : s.upperAlarms)
        l << num(a.offDelay);
    for (const auto &in : s.extInputs)
        l << num(in.onDelay);
    for (const auto &in : s.extInputs)
        l << num(in.offDelay);
    l << flag(!s.staticIpEnabled); // the unit reports 0 while its static address is in use
    for (int o : s.staticIp)
        l << num(o);
}

// alarmdata.htm: the alarm sequences and their labels.
void alarmLines(const UnitState &s, QStringList &l)
{
    for (const auto &a : s.alarms)
        l << a.sequence;
    for (const auto &a : s.alarms)
        l << a.label;
}

} // namespace

QStringList pageNames()
{
    // A name added here without its own branch in pageLines would fall through to the alarm lines.
    return {QStringLiteral("logindata.htm"), QStringLiteral("vardata.htm"), QStringLiteral("lbldata.htm"),
            QStringLiteral("setdata.htm"), QStringLiteral("alarmdata.htm")};
}

bool isPage(const QString &name)
{
    return pageNames().contains(name);
}

QStringList pageLines(const UnitState &s, const QString &page, int accessLevel)
{
    if (!isPage(page))
        return {};
    QStringList l;
    // chopped(4) drops ".htm", so "vardata.htm" starts with the line "vardata".
    l << page.chopped(4); // line 0 names the page; readers skip it

    if (page == QLatin1String("logindata.htm"))
        l << num(accessLevel) << num(s.firmwareMajor) << num(s.firmwareMinor);
    else if (page == QLatin1String("vardata.htm"))
        stateLines(s, l);
    else if (page == QLatin1String("lbldata.htm"))
        labelLines(s, l);
    else if (page == QLatin1String("setdata.htm"))
        limitLines(s, l);
    else
        alarmLines(s, l);
    return l;
}

QByteArray encodeLines(const QStringList &lines)
{
    QByteArray out;
    // Each line, the last included, ends in CRLF after Ansi::fromUnicode converts it.
    for (const QString &line : lines)
        out += Ansi::fromUnicode(line) + "\r\n";
    return out;
}

QList<Param> parseQuery(const QByteArray &query)
{
    QList<Param> out;
    // Example: "cmd_sp=c&param_sp=2" gives (cmd_sp, c) and (param_sp, 2); empty pieces from "&&"
    // are skipped, a piece with no "=" keeps its whole text as the name with an empty value, and
    // duplicates are all kept.
    for (const QByteArray &piece : query.split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf('=');
        const QByteArray raw = eq < 0 ? QByteArray() : piece.mid(eq + 1);
        // Only "%" with two hex digits is an escape; every other byte stands for itself.
        QByteArray bytes;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            // i + 2 < size makes sure both hex digits exist, so a trailing "%4" stays as literal
            // bytes, while "%2B" becomes '+'.
            if (raw[i] == '%' && i + 2 < raw.size() && isxdigit(uchar(raw[i + 1])) &&
                isxdigit(uchar(raw[i + 2]))) {
                bytes += char(QByteArray::fromHex(raw.mid(i + 1, 2)).at(0));
                i += 2;
            } else {
                bytes += raw[i];
            }
        }
        QString v = Ansi::toUnicode(bytes);
        // paramValue returns a null string for an absent name, so a present but empty value must
        // be non-null here for applyCommand's count and storableText to treat it as present.
        if (v.isNull())
            v = QLatin1String(""); // present but empty
        out.append({eq < 0 ? piece : piece.left(eq), v});
    }
    return out;
}

QString paramValue(const QList<Param> &params, const char *name)
{
    for (const Param &p : params)
        if (p.name == name)
            return p.value;
    return QString();
}

int grantedLevel(const UnitState &s, const QString &password, bool present)
{
    // Without a password the level is 0 whatever the state holds; otherwise the highest matching
    // level wins, admin first.
    if (!present)
        return 0;
    if (password == s.adminPassword)
        return 3;
    if (password == s.controllerPassword)
        return 2;
    if (password == s.readerPassword)
        return 1;
    return 0;
}

CommandResult applyCommand(UnitState &s, const QList<Param> &p, int level)
{
    const QString pwstat = paramValue(p, "pwstat_sp");
    const QString cmd = paramValue(p, "cmd_sp");
    const QString cmd2 = paramValue(p, "cmd2_sp");
    const QString cmd3 = paramValue(p, "cmd3_sp");
    // Exactly one of the four command parameters must be present: none, or e.g. both cmd_sp and
    // cmd2_sp, is a bad request.
    const int kinds = int(!pwstat.isNull()) + int(!cmd.isNull()) + int(!cmd2.isNull()) + int(!cmd3.isNull());
    if (kinds != 1)
        return bad();

    if (!pwstat.isNull()) // the log-in: the level is reported by the next log-in page
        return pwstat == QLatin1String("p") ? answer(200, "OK") : bad();

    if (!cmd3.isNull())
        return level < 3 ? denied() : sequenceCommand(s, p);

    const QString &letter = cmd.isNull() ? cmd2 : cmd;
    if (letter.size() != 1)
        return bad();
    const QChar c = letter[0];
    if (!cmd.isNull()) {
        // An unknown cmd_sp letter is bad at any level, a known one below its level is denied;
        // relay letters need level 2, the enable letters level 3.
        if (QStringLiteral("comv").contains(c))
            return level < 2 ? denied() : relayCommand(s, c, p);
        if (QStringLiteral("aet").contains(c))
            return level < 3 ? denied() : enableCommand(s, c, p);
        return bad();
    }
    // cmd2_sp carries the setting letters, all of which need level 3.
    if (!QStringLiteral("abcdefghilpmnrosuvw").contains(c))
        return bad();
    return level < 3 ? denied() : settingCommand(s, c, p);
}

} // namespace UnitPages
