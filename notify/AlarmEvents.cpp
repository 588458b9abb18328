#include "AlarmEvents.h"

#include "LocationRecord.h"
#include "SiteParts.h"
#include "SiteState.h"
#include "SiteTable.h"

#include <array>

namespace {
// Where the items of an event are read.
enum class Source : quint8 { Lower, Upper, External, Custom, Link };

struct EventRule
{
    const char *text;
    Source source;
    qint8 first;  // item index (channel 0-3, input or LED 0-1)
    qint8 second; // the second item of an AND event, -1 for a single event
    bool on;      // the event is the items being on (active) rather than off
};

// The catalogue, in list order. The AND events always combine items 0 and 1.
constexpr std::array<EventRule, EmailEventCount> Rules{{
    {"Lower ON (CH1)", Source::Lower, 0, -1, true},
    {"Lower ON (CH2)", Source::Lower, 1, -1, true},
    {"Lower ON (CH3)", Source::Lower, 2, -1, true},
    {"Lower ON (CH4)", Source::Lower, 3, -1, true},
    {"Lower ON (CH1 AND CH2)", Source::Lower, 0, 1, true},
    {"Lower OFF (CH1)", Source::Lower, 0, -1, false},
    {"Lower OFF (CH2)", Source::Lower, 1, -1, false},
    {"Lower OFF (CH3)", Source::Lower, 2, -1, false},
    {"Lower OFF (CH4)", Source::Lower, 3, -1, false},
    {"Lower OFF (CH1 AND CH2)", Source::Lower, 0, 1, false},
    {"Upper ON (CH1)", Source::Upper, 0, -1, true},
    {"Upper ON (CH2)", Source::Upper, 1, -1, true},
    {"Upper ON (CH3)", Source::Upper, 2, -1, true},
    {"Upper ON (CH4)", Source::Upper, 3, -1, true},
    {"Upper ON (CH1 AND CH2)", Source::Upper, 0, 1, true},
    {"Upper OFF (CH1)", Source::Upper, 0, -1, false},
    {"Upper OFF (CH2)", Source::Upper, 1, -1, false},
    {"Upper OFF (CH3)", Source::Upper, 2, -1, false},
    {"Upper OFF (CH4)", Source::Upper, 3, -1, false},
    {"Upper OFF (CH1 AND CH2)", Source::Upper, 0, 1, false},
    {"External 1 ON", Source::External, 0, -1, true},
    {"External 2 ON", Source::External, 1, -1, true},
    {"External 1 AND 2 ON", Source::External, 0, 1, true},
    {"External 1 OFF", Source::External, 0, -1, false},
    {"External 2 OFF", Source::External, 1, -1, false},
    {"External 1 AND 2 OFF", Source::External, 0, 1, false},
    {"Custom 1 ON", Source::Custom, 0, -1, true},
    {"Custom 2 ON", Source::Custom, 1, -1, true},
    {"Custom 1 AND 2 ON", Source::Custom, 0, 1, true},
    {"Custom 1 OFF", Source::Custom, 0, -1, false},
    {"Custom 2 OFF", Source::Custom, 1, -1, false},
    {"Custom 1 AND 2 OFF", Source::Custom, 0, 1, false},
    {"Disconnected", Source::Link, -1, -1, false},
}};

// One item of an event as the site shows it.
struct Item
{
    bool state;     // alarm active, input or LED on
    bool monitored; // the unit's monitoring flag (custom LEDs have none)
    bool shown;     // its gauge or LED is enabled on the display
    QString name;   // the unit's name for it
    QString tag;    // "CH", "EXT" or "CUST"
};

Item itemOf(Source source, int i, const AlarmSiteView &v)
{
    const LocationRecord &r = v.record;
    const SiteDisplay &d = v.display;
    const auto k = size_t(i);
    switch (source) {
    case Source::Lower:
        return {r.LowerAlarm[k].Active, r.AlarmMonEnabled[k], d.gaugeEnabled[k], r.LowerAlarm[k].Name,
                QStringLiteral("CH")};
    case Source::Upper:
        return {r.UpperAlarm[k].Active, r.AlarmMonEnabled[4 + k], d.gaugeEnabled[k], r.UpperAlarm[k].Name,
                QStringLiteral("CH")};
    case Source::External:
        return {r.ExtInput[k].IsOn, r.AlarmMonEnabled[8 + k], d.ledExtEnabled[k], r.ExtInput[k].Name,
                QStringLiteral("EXT")};
    case Source::Custom:
    case Source::Link:
        break;
    }
    return {r.CustomLED[k].IsOn, true, d.ledCustEnabled[k], r.CustomLED[k].Name, QStringLiteral("CUST")};
}

const EventRule *ruleOf(qint16 eventIdx)
{
    return eventIdx >= 0 && eventIdx < EmailEventCount ? &Rules[size_t(eventIdx)] : nullptr;
}

// The items of an event (one or two).
QList<Item> itemsOf(const EventRule &rule, const AlarmSiteView &v)
{
    QList<Item> items{itemOf(rule.source, rule.first, v)};
    if (rule.second >= 0)
        items << itemOf(rule.source, rule.second, v);
    return items;
}
} // namespace

const QStringList &EmailEventTexts()
{
    static const QStringList texts = [] {
        QStringList t;
        for (const EventRule &r : Rules)
            t << QString::fromLatin1(r.text);
        return t;
    }();
    return texts;
}

AlarmSiteView AlarmSiteView::of(const SiteState &site, const LocationRecord &record)
{
    const QString key = site.HostPortIDx();
    const SiteLine *row = LineOfSite(&site);
    return {record, SiteDisplayOf(&site), key, row != nullptr, LineChecked(row), site.timeoutCnt()};
}

AlarmTestResult TestAlarmPresent(qint16 eventIdx, const AlarmSiteView &site)
{
    const EventRule *rule = ruleOf(eventIdx);
    if (!rule)
        return {};
    if (rule->source == Source::Link) {
        if (site.rowPresent && !site.rowChecked)
            return {true, site.key + QStringLiteral(" disconnected")};
        return {};
    }
    if (!site.display.valuesShownSinceConnect)
        return {};
    const QList<Item> items = itemsOf(*rule, site);
    QStringList names;
    for (qsizetype n = 0; n < items.size(); ++n) {
        const Item &it = items[n];
        if (!it.monitored || !it.shown || it.state != rule->on)
            return {};
        // The number is the item's own (1-4 for a channel); in an AND event the first and second.
        const int number = (n == 0 ? rule->first : rule->second) + 1;
        names << it.name + (rule->on ? QStringLiteral(" ON (") : QStringLiteral(" OFF (")) + it.tag +
                     QString::number(number) + QLatin1Char(')');
    }
    return {true, names.join(QStringLiteral(" and "))};
}

bool AlarmRearmed(qint16 eventIdx, const AlarmSiteView &site)
{
    const EventRule *rule = ruleOf(eventIdx);
    if (!rule)
        return false;
    if (rule->source == Source::Link)
        return site.timeoutCnt == 0;
    if (!site.display.valuesShownSinceConnect)
        return false;
    for (const Item &it : itemsOf(*rule, site))
        if (it.state == rule->on)
            return false;
    return true;
}
