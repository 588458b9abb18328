#include "modRender.h"

#include "MeterWindowState.h"
#include "ProgramOptions.h"
#include "SiteState.h"
#include "SiteTable.h"
#include "modMain.h"
#include "modNumberFormat.h"

std::optional<quint8> GaugeThreshold(int channelIndex, quint8 tolerance)
{
    // 100 % is the top of the gauge: 255 raw, or 120 on the temperature channel.
    const double factor = channelIndex == 2 ? 1.2 : 2.55;
    return ToWhole<quint8>(double(tolerance) * factor);
}

QString ReadingText(float value, const QString &pattern)
{
    // Readings and scale ends are single-precision values: they are written from their 7
    // significant digits, as they read.
    constexpr int SingleDigits = 7;
    return FormatNumber(double(value), pattern, SingleDigits);
}

QString ShownUnits(const ChannelInfo &channel, int channelIndex, bool celsius)
{
    if (channelIndex != 2)
        return channel.Units;
    const QString sign = channel.Units.simplified().remove(QLatin1Char(' ')).toUpper();
    if (sign != QStringLiteral(u"\u00B0C") && sign != QStringLiteral(u"\u00B0F"))
        return channel.Units;
    return celsius ? QStringLiteral(u"\u00B0C") : QStringLiteral(u"\u00B0F");
}

std::array<QString, ListValueCount> SiteListValues(const LocationRecord &rec)
{
    const auto onOff = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    std::array<QString, ListValueCount> cells;
    cells[0] = rec.UnitName;
    for (int i = 0; i < 4; ++i) {
        const ChannelInfo &c = rec.Channels[i];
        cells[1 + i] = ReadingText(c.ScaledValue, c.ValueFormat) + QLatin1Char(' ') +
                       ShownUnits(c, i, rec.TempInCelsius);
    }
    cells[5] = onOff(rec.CustomLED[0].IsOn) + QStringLiteral(", ") + onOff(rec.CustomLED[1].IsOn);
    cells[6] = onOff(rec.ExtInput[0].IsOn) + QStringLiteral(", ") + onOff(rec.ExtInput[1].IsOn);
    QStringList relays;
    for (const RelayInfo &r : rec.Relay)
        relays << QString::number(r.IsOn);
    cells[7] = relays.join(QStringLiteral(", "));
    return cells;
}

namespace {

void trap(int number, const QString &description, int line)
{
    TrapError(number, description, QStringLiteral("UpdateData"), QStringLiteral("Module"),
              QStringLiteral("modMain"), line);
}

// What the window shows besides the record's texts and values: its caption, which gauges and
// lamps are enabled and the gauges' alarm thresholds; and whether it shows a values page.
void updateDisplay(const LocationRecord &rec, SiteState *site, bool valuesPage)
{
    // The caption is a property of the window: setting it loads the site first.
    site->Load();
    site->setCaption(rec.UnitName + QStringLiteral(" [") + site->HostPortIDx() + QLatin1Char(']'));

    SiteDisplay &d = MeterWindowState::of(site)->Display;
    for (int i = 0; i < 4; ++i) {
        d.gaugeEnabled[i] = rec.Channels[i].MonitorEnabled;
        // A tolerance beyond the scale is an overflow: the gauge keeps its threshold.
        if (const auto t = GaugeThreshold(i, rec.LowerAlarm[i].Tolerance))
            d.lowerThreshold[i] = *t;
        else
            trap(6, QStringLiteral("Overflow"), __LINE__);
        if (const auto t = GaugeThreshold(i, rec.UpperAlarm[i].Tolerance))
            d.upperThreshold[i] = *t;
        else
            trap(6, QStringLiteral("Overflow"), __LINE__);
        if (i < 2) {
            d.ledCustEnabled[i] = true;
            d.ledExtEnabled[i] = true;
        }
    }
    d.relaysEnabled = true;
    d.alarmStatesEnabled = true;
    d.logNowEnabled = true;
    if (valuesPage)
        d.valuesShownSinceConnect = true;
    MeterWindowState::of(site)->NotifyRendered();
}

} // namespace

void UpdateData(SiteState *site, bool rowFlag)
{
    if (Options().AppClosing())
        return;
    if (!SiteInTable(site))
        return;
    const LocationRecord *rec = site->Record();

    if (rowFlag) {
        ShowLineValues(LineOfSite(site));
    }

    if (Options().AppClosing())
        return;
    if (!site->Connected())
        return;
    updateDisplay(*rec, site, rowFlag);
}
