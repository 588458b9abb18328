// The reader of one kind of unit page (FUZZ_PAGE: 0 login, 1 values, 2 labels, 3 settings,
// 4 alarm settings). Properties: reading a page twice gives the same record as reading it once
// (nothing depends on what a half-read page left behind); a refused page changes nothing; a page
// with more lines than its kind may have, or larger than the request path lets through, is refused.
//
// Input: the first byte chooses the firmware version of the record (which decides the line-count
// tolerance), the rest is the page as the unit sent it (Windows-1252).
#include "Ansi.h"
#include "FuzzSupport.h"
#include "PageParser.h"

#include <QStringList>

#include <cstring>

using namespace PageParser;

namespace {

const QString &pageName()
{
    static const QString names[] = {LoginPage, ValuesPage, LabelsPage, SettingsPage, AlarmsPage};
    return names[FUZZ_PAGE];
}

QString f(float v)
{
    // The bits, so that two NaNs of the same pattern compare equal.
    quint32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return QString::number(bits, 16);
}

// Every field a page can write, as one text.
QString describe(const LocationRecord &r, qint16 accLevel)
{
    QStringList p{QString::number(accLevel),         r.UnitName,
                  QString::number(r.FirmwareMajor),  QString::number(r.FirmwareMinor),
                  QString::number(r.AlarmStateBits), QString::number(r.TempInCelsius),
                  QString::number(r.StaticIPEnabled)};
    for (bool b : r.AlarmMonEnabled)
        p << QString::number(b);
    for (const ChannelInfo &c : r.Channels)
        p << c.Name << c.Units << f(c.Scalar) << f(c.ScaleMin) << f(c.ScaleMax) << QString::number(c.RawValue)
          << f(c.ScaledValue) << c.ValueFormat << QString::number(c.MonitorEnabled);
    for (const auto *alarms : {&r.LowerAlarm, &r.UpperAlarm})
        for (const ChannelAlarm &a : *alarms)
            p << a.Name << QString::number(a.Tolerance) << QString::number(a.Active);
    for (const auto *leds : {&r.CustomLED, &r.ExtInput})
        for (const IndicatorInfo &i : *leds)
            p << i.Name << QString::number(i.IsOn);
    for (const RelayInfo &relay : r.Relay)
        p << relay.Name << QString::number(relay.IsOn) << QString::number(relay.IsLocked);
    for (const auto *delays : {&r.LowerOnDelay, &r.LowerOffDelay, &r.UpperOnDelay, &r.UpperOffDelay})
        for (quint8 d : *delays)
            p << QString::number(d);
    for (const auto *delays : {&r.ExtOnDelay, &r.ExtOffDelay})
        for (quint8 d : *delays)
            p << QString::number(d);
    for (quint8 b : r.StaticIP)
        p << QString::number(b);
    for (const QString &s : r.AlarmSeq)
        p << s;
    for (const QString &s : r.AlarmLabel)
        p << s;
    return p.join(QChar(8));
}

// Reads the page into the record; true when it was taken.
bool store(const QString &raw, qint16 &accLevel, LocationRecord &rec, QStringList &errors)
{
    switch (FUZZ_PAGE) {
    case 0:
        return StoreLoginPage(raw, accLevel, rec, &errors);
    case 1:
        return StoreValuesPage(raw, rec, &errors);
    case 2:
        return StoreLabelsPage(raw, rec, &errors);
    case 3:
        return StoreSettingsPage(raw, rec, &errors);
    default:
        return StoreAlarmPage(raw, rec, &errors);
    }
}

void setFirmware(LocationRecord &rec, uint8_t choice)
{
    // 0.0 (never read a login page), the three tolerant versions, and two others.
    static const quint8 versions[][2] = {{0, 0}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 0}};
    const auto &v = versions[choice % 6];
    rec.FirmwareMajor = v[0];
    rec.FirmwareMinor = v[1];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString raw = Ansi::toUnicode(fuzzBytes(data + 1, size - 1));

    LocationRecord untouched;
    setFirmware(untouched, data[0]);
    const QString before = describe(untouched, 0);

    LocationRecord rec;
    setFirmware(rec, data[0]);
    qint16 level = 0;
    QStringList errors;
    const bool taken = store(raw, level, rec, errors);
    const QString once = describe(rec, level);
    if (!taken)
        FUZZ_CHECK(once == before, QStringLiteral("a refused page changed the record"));

    const qsizetype lines = raw.count(QLatin1String("\r\n")) + 1;
    if (raw.size() > MaxPageSize || lines > PageLineLimit(pageName()))
        FUZZ_CHECK(
            !taken,
            QStringLiteral("a page of %1 lines and %2 characters was taken").arg(lines).arg(raw.size()));

    QStringList errorsAgain;
    const bool takenAgain = store(raw, level, rec, errorsAgain);
    FUZZ_CHECK(takenAgain == taken, QStringLiteral("taken once: %1, again: %2").arg(taken).arg(takenAgain));
    FUZZ_CHECK(describe(rec, level) == once, QStringLiteral("a second reading changed the record"));
    FUZZ_CHECK(errorsAgain == errors,
               errorsAgain.join(QLatin1Char('|')) + QStringLiteral(" vs ") + errors.join(QLatin1Char('|')));
    return 0;
}
