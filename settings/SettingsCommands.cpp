/*
 * Builds the query and status text of each settings command, with the captions and record fields
 * the window ties to each box. Each family of boxes has an Info table whose rows are picked by the
 * enum value, so those tables must follow the enum order. Queries are made by join from name=value
 * pairs in the order the unit expects, and SettingTarget strips the value pairs so that a newer
 * command for the same setting can be matched against a waiting one. Indexes are zero-based in
 * queries and one-based in captions and status texts.
 */
#include "SettingsCommands.h"

#include "SettingChecks.h"
#include "modConvert.h"

#include <QStringList>

namespace {
QString pair(const char *name, const QString &value)
{
    // The value is joined unchanged, with no escaping, so a value holding "&" would split into
    // another pair.
    return QLatin1String(name) + QLatin1Char('=') + value;
}

QString join(std::initializer_list<QString> pairs)
{
    // The pairs keep the order of the braced list.
    return QStringList(pairs).join(QLatin1Char('&'));
}

QString n(int index)
{
    // One-based numbering for captions and status texts: index 0 gives "1".
    return QString::number(index + 1);
}

QString onOff(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

QString SettingTarget(const QString &query)
{
    // Example: "param_sp=2&newdata_sp=50&cmd2_sp=a" keeps "param_sp=2&cmd2_sp=a", so two commands
    // for the same box with different values share one target. A pair without "=" is kept whole,
    // as section then returns the whole pair.
    QStringList kept;
    for (const QString &p : query.split(QLatin1Char('&'))) {
        const QString name = p.section(QLatin1Char('='), 0, 0);
        if (name != QLatin1String("newdata_sp") && name != QLatin1String("param2_sp"))
            kept << p;
    }
    return kept.join(QLatin1Char('&'));
}

// --- Limits and delays ------------------------------------------------------------------------

const ByteFamilyInfo &Info(ByteFamily family)
{
    // Rows in ByteFamily order; the four channel families have 4 boxes, the external ones 2.
    static const ByteFamilyInfo info[] = {
        {"txtLowerSet", "cmdLowerSubmit", 'a', 4, 100},
        {"txtUpperSet", "cmdUpperSubmit", 'b', 4, 100},
        {"txtLowerONAlarmDet", "cmdLowerONAlarmDetSubmit", 'c', 4, 255},
        {"txtLowerOFFAlarmDet", "cmdLowerOFFAlarmDetSubmit", 'd', 4, 255},
        {"txtUpperONAlarmDet", "cmdUpperONAlarmDetSubmit", 'e', 4, 255},
        {"txtUpperOFFAlarmDet", "cmdUpperOFFAlarmDetSubmit", 'f', 4, 255},
        {"txtExtONAlarmDet", "cmdExtONAlarmDetSubmit", 'g', 2, 255},
        {"txtExtOFFAlarmDet", "cmdExtOFFAlarmDetSubmit", 'h', 2, 255},
    };
    // The family must be one of the listed enum values; it indexes the table directly.
    return info[static_cast<int>(family)];
}

QString Caption(ByteFamily family, int index)
{
    switch (family) {
    case ByteFamily::LowerLimit:
        return QStringLiteral("Channel %1 tolerance value for lower (%)").arg(n(index));
    case ByteFamily::UpperLimit:
        return QStringLiteral("Channel %1 tolerance value for upper (%)").arg(n(index));
    case ByteFamily::LowerOnDelay:
        return QStringLiteral("Channel %1 lower alarm ON delay value").arg(n(index));
    case ByteFamily::LowerOffDelay:
        return QStringLiteral("Channel %1 lower alarm OFF delay value").arg(n(index));
    case ByteFamily::UpperOnDelay:
        return QStringLiteral("Channel %1 upper alarm ON delay value").arg(n(index));
    case ByteFamily::UpperOffDelay:
        return QStringLiteral("Channel %1 upper alarm OFF delay value").arg(n(index));
    case ByteFamily::ExtOnDelay:
        return QStringLiteral("External %1 alarm ON delay value").arg(n(index));
    case ByteFamily::ExtOffDelay:
        return QStringLiteral("External %1 alarm OFF delay value").arg(n(index));
    }
    return {};
}

quint8 &ByteField(LocationRecord &rec, ByteFamily family, int index)
{
    // The returned reference lets the window read the record and write it back through one call.
    const auto i = static_cast<size_t>(index);
    switch (family) {
    case ByteFamily::LowerLimit:
        return rec.LowerAlarm.at(i).Tolerance;
    case ByteFamily::UpperLimit:
        return rec.UpperAlarm.at(i).Tolerance;
    case ByteFamily::LowerOnDelay:
        return rec.LowerOnDelay.at(i);
    case ByteFamily::LowerOffDelay:
        return rec.LowerOffDelay.at(i);
    case ByteFamily::UpperOnDelay:
        return rec.UpperOnDelay.at(i);
    case ByteFamily::UpperOffDelay:
        return rec.UpperOffDelay.at(i);
    case ByteFamily::ExtOnDelay:
        return rec.ExtOnDelay.at(i);
    case ByteFamily::ExtOffDelay:
        // ExtOffDelay leaves the switch and takes the last return, so every path returns a field.
        break;
    }
    return rec.ExtOffDelay.at(i);
}

UnitCommand ByteFieldCommand(ByteFamily family, int index, quint8 stored, double typed)
{
    const ByteFamilyInfo &f = Info(family);
    UnitCommand c;
    // newdata_sp carries the byte held in the record, while the status text below names the number
    // as read from the box.
    c.query = join({pair("param_sp", QString::number(index)), pair("newdata_sp", QString::number(stored)),
                    pair("cmd2_sp", QString(QLatin1Char(f.letter)))});
    const QString v = NumberText(typed);
    switch (family) {
    case ByteFamily::LowerLimit:
        // The limit statuses name no channel, unlike the delay statuses.
        c.status = QStringLiteral("lower limit set to ") + v;
        break;
    case ByteFamily::UpperLimit:
        c.status = QStringLiteral("upper limit set to ") + v;
        break;
    case ByteFamily::LowerOnDelay:
        c.status = QStringLiteral("CH") + n(index) + QStringLiteral(" lower ON alarm delay set to ") + v;
        break;
    case ByteFamily::LowerOffDelay:
        c.status = QStringLiteral("CH") + n(index) + QStringLiteral(" lower OFF alarm delay set to ") + v;
        break;
    case ByteFamily::UpperOnDelay:
        c.status = QStringLiteral("CH") + n(index) + QStringLiteral(" upper ON alarm delay set to ") + v;
        break;
    case ByteFamily::UpperOffDelay:
        c.status = QStringLiteral("CH") + n(index) + QStringLiteral(" upper OFF alarm delay set to ") + v;
        break;
    case ByteFamily::ExtOnDelay:
        c.status = QStringLiteral("External ") + n(index) + QStringLiteral(" ON alarm delay set to ") + v;
        break;
    case ByteFamily::ExtOffDelay:
        c.status = QStringLiteral("External ") + n(index) + QStringLiteral(" OFF alarm delay set to ") + v;
        break;
    }
    return c;
}

// --- Scalars ---------------------------------------------------------------------------------

QString ScalarCaption(int index)
{
    // Only index 2 is captioned as an offset; ScalarCommand still calls every index a scalar in
    // its status.
    return index == 2 ? QStringLiteral("Channel 3 offset value")
                      : QStringLiteral("Channel %1 scalar value").arg(n(index));
}

UnitCommand ScalarCommand(int index, float stored)
{
    // The same text goes into both the query and the status, so the two always agree.
    const QString s = SettingChecks::ScalarText(stored);
    return {join({pair("param_sp", QString::number(index)), pair("newdata_sp", s),
                  pair("cmd2_sp", QStringLiteral("i"))}),
            QStringLiteral("Channel ") + n(index) + QStringLiteral(" scalar set to ") + s};
}

// --- Enables ---------------------------------------------------------------------------------

QString AlarmEnableCaption(int index)
{
    // Index 5 gives "Enable CH2 upper alarms"; index 9 gives "Enable External 2 alarms".
    if (index < 4)
        return QStringLiteral("Enable CH%1 lower alarms").arg(n(index));
    if (index < 8)
        return QStringLiteral("Enable CH%1 upper alarms").arg(n(index - 4));
    return QStringLiteral("Enable External %1 alarms").arg(n(index - 8));
}

QString ChannelEnableCaption(int index)
{
    return QStringLiteral("Enable channel %1 monitoring").arg(n(index));
}

UnitCommand AlarmEnableCommand(int index, bool on)
{
    QString rest = AlarmEnableCaption(index);
    // Index 5 leaves "CH2 upper alarms", so the status reads "enable CH2 upper alarms" or "disable
    // CH2 upper alarms".
    rest.remove(QStringLiteral("Enable "));
    // The new state travels in param2_sp, which SettingTarget drops, so on and off for the same
    // alarm share a target.
    return {join({pair("param_sp", QString::number(index)), pair("param2_sp", onOff(on)),
                  pair("cmd_sp", QStringLiteral("a"))}),
            (on ? QStringLiteral("en") : QStringLiteral("dis")) + QStringLiteral("able ") + rest};
}

UnitCommand ChannelEnableCommand(int index, bool on)
{
    return {join({pair("param_sp", QString::number(index)), pair("param2_sp", onOff(on)),
                  pair("cmd_sp", QStringLiteral("e"))}),
            (on ? QStringLiteral("en") : QStringLiteral("dis")) +
                QStringLiteral("able monitoring on channel ") + n(index)};
}

UnitCommand TempScaleCommand(bool celsius)
{
    // There is no param_sp; the target is just "cmd_sp=t", and "1" means Celsius.
    return {join({pair("param2_sp", onOff(celsius)), pair("cmd_sp", QStringLiteral("t"))}),
            QStringLiteral("Report temperature in ") +
                (celsius ? QStringLiteral("Celcius") : QStringLiteral("Fahrenheit"))};
}

// --- Labels ----------------------------------------------------------------------------------

const LabelFamilyInfo &Info(LabelFamily family)
{
    // Rows in LabelFamily order. L has 5 boxes (the unit name and four channels) and O has 4 (two
    // LEDs and two external inputs).
    static const LabelFamilyInfo info[] = {
        {"txtLblL", "cmdLblLSubmit", 'l', 5, 16}, {"txtLblP", "cmdLblPSubmit", 'p', 3, 8},
        {"txtLblM", "cmdLblMSubmit", 'm', 4, 16}, {"txtLblN", "cmdLblNSubmit", 'n', 4, 16},
        {"txtLblR", "cmdLblRSubmit", 'r', 6, 14}, {"txtLblO", "cmdLblOSubmit", 'o', 4, 16},
    };
    return info[static_cast<int>(family)];
}

QString Caption(LabelFamily family, int index)
{
    switch (family) {
    case LabelFamily::L:
        // Index k above 0 names "Channel k" without n(), because index 0 is the unit; this matches
        // LabelField's Channels.at(i - 1).
        return index == 0 ? QStringLiteral("Unit name") : QStringLiteral("Channel %1 name").arg(index);
    case LabelFamily::P:
        return QStringLiteral("Channel %1 unit name").arg(n(index));
    case LabelFamily::M:
        return QStringLiteral("Channel %1 lower name").arg(n(index));
    case LabelFamily::N:
        return QStringLiteral("Channel %1 upper name").arg(n(index));
    case LabelFamily::R:
        return QStringLiteral("Relay %1 name").arg(n(index));
    case LabelFamily::O:
        return index < 2 ? QStringLiteral("Custom LED %1 name").arg(n(index))
                         : QStringLiteral("External Input %1 name").arg(n(index - 2));
    }
    return {};
}

QString &LabelField(LocationRecord &rec, LabelFamily family, int index)
{
    const auto i = static_cast<size_t>(index);
    switch (family) {
    case LabelFamily::L:
        return i == 0 ? rec.UnitName : rec.Channels.at(i - 1).Name;
    case LabelFamily::P:
        return rec.Channels.at(i).Units;
    case LabelFamily::M:
        return rec.LowerAlarm.at(i).Name;
    case LabelFamily::N:
        return rec.UpperAlarm.at(i).Name;
    case LabelFamily::R:
        return rec.Relay.at(i).Name;
    case LabelFamily::O:
        break;
    }
    // O indexes 0-1 are the custom LEDs, and 2-3 are external inputs 1-2.
    return i < 2 ? rec.CustomLED.at(i).Name : rec.ExtInput.at(i - 2).Name;
}

UnitCommand LabelCommand(LabelFamily family, int index, const QString &text)
{
    // Here newdata_sp comes first and param_sp last, the reverse of the byte commands.
    return {join({pair("newdata_sp", text), pair("cmd2_sp", QString(QLatin1Char(Info(family).letter))),
                  pair("param_sp", QString::number(index))}),
            QStringLiteral("label changed to ") + text};
}

// --- Alarm sequences --------------------------------------------------------------------------

QString AlarmCaption(int alarm)
{
    return QStringLiteral("Alarm #") + n(alarm);
}

namespace {
// The sequence (param_sp 0) or the label (param_sp 1) of an alarm.
UnitCommand alarmCommand(int alarm, char part, const char *what, const QString &value)
{
    // part selects the sequence ('0') or the label ('1'). cmd3_sp carries the zero-based alarm
    // while the status is one-based: alarm 0 gives "cmd3_sp=0" and "alarm sequence #1 submitted".
    return {join({pair("newdata_sp", value), pair("param_sp", QString(QLatin1Char(part))),
                  pair("cmd3_sp", QString::number(alarm))}),
            QStringLiteral("alarm %1 #").arg(QLatin1String(what)) + n(alarm) + QStringLiteral(" submitted")};
}
} // namespace

UnitCommand SequenceCommand(int alarm, const QString &sequence)
{
    return alarmCommand(alarm, '0', "sequence", sequence);
}

UnitCommand AlarmLabelCommand(int alarm, const QString &label)
{
    return alarmCommand(alarm, '1', "label", label);
}

// --- Network address and passwords -------------------------------------------------------------

UnitCommand AddressCommand(const std::array<quint8, 4> &octets, bool staticEnabled)
{
    QString digits;
    for (quint8 o : octets)
        digits += QStringLiteral("%1").arg(o, 3, 10, QLatin1Char('0'));
    // The flag digit follows the digits, so that address as static sends
    // "newdata_sp=1921680010050". A dynamic address still sends its octets, ending in "1".
    return {join({pair("newdata_sp", digits + (staticEnabled ? QStringLiteral("0") : QStringLiteral("1"))),
                  pair("cmd2_sp", QStringLiteral("s"))}),
            QStringLiteral("IP is ") +
                (staticEnabled ? QStringLiteral("static and set to ") + digits : QStringLiteral("dynamic"))};
}

QString PasswordCaption(int box)
{
    // box must lie in 0-2, as it indexes the table directly.
    static const char *const captions[PasswordCount] = {"Admin PW", "Controller PW", "Reader PW"};
    return QString::fromLatin1(captions[box]);
}

UnitCommand PasswordCommand(int box, const QString &password)
{
    static const char letters[PasswordCount] = {'u', 'v', 'w'};
    // The status is the same for every box, so the password never reaches the event list.
    return {join({pair("newdata_sp", password), pair("cmd2_sp", QString(QLatin1Char(letters[box])))}),
            QStringLiteral("password submitted")};
}
