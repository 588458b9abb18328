#include "SoakPlan.h"

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace {
constexpr qint64 Second = 1000;
constexpr qint64 Minute = 60 * Second;
// The first minute and a half belong to the log-in round and the first entries.
constexpr qint64 FirstChange = 90 * Second;
// Every alarm is off and every fault over this long before the end.
constexpr qint64 CalmEnd = 2 * Minute;

const QByteArray FaultKinds[] = {"silent", "slow", "garbage", "closed", "password"};

void planAlarms(SoakPlan &plan, int alarmUnits, qint64 runMs, QRandomGenerator &rnd)
{
    // A phase is held long enough for a poll round and a notification pass to see it.
    const auto hold = [&rnd] { return rnd.bounded(60, 181) * Second; };
    const qint64 lastSwitch = runMs - CalmEnd - 3 * Minute;
    for (int u = 0; u < alarmUnits; ++u) {
        bool on = false;
        qint64 t = FirstChange + rnd.bounded(0, 121) * Second;
        for (; t < lastSwitch; t += hold()) {
            on = !on;
            plan.events.append({t, u, on ? SoakEvent::AlarmOn : SoakEvent::AlarmOff, {}});
        }
        if (on) // the last phase is held as long as the shortest
            plan.events.append({plan.events.last().atMs + Minute, u, SoakEvent::AlarmOff, {}});
    }
}

void planFaults(SoakPlan &plan, int units, int alarmUnits, qint64 runMs, QRandomGenerator &rnd)
{
    std::vector<qint64> soundFrom(size_t(units), 0); // when each unit is sound again
    const qint64 lastEnd = runMs - CalmEnd;
    int kind = 0;
    for (qint64 t = FirstChange + 30 * Second; t + 2 * Minute <= lastEnd; t += Minute) {
        const int starts = rnd.bounded(1, 4);
        for (int s = 0; s < starts; ++s) {
            std::vector<int> sound;
            for (int u = alarmUnits; u < units; ++u)
                if (soundFrom[size_t(u)] <= t)
                    sound.push_back(u);
            if (sound.empty())
                break;
            const int u = sound[size_t(rnd.bounded(int(sound.size())))];
            const qint64 end = std::min(t + rnd.bounded(120, 301) * Second, lastEnd);
            plan.events.append({t, u, SoakEvent::Fault, FaultKinds[kind]});
            plan.events.append({end, u, SoakEvent::Clear, {}});
            kind = (kind + 1) % int(std::size(FaultKinds));
            // A unit rests a minute before its next fault.
            soundFrom[size_t(u)] = end + Minute;
        }
    }
}
} // namespace

QByteArray SoakEvent::order() const
{
    const QByteArray n = QByteArray::number(unit);
    switch (action) {
    case Fault:
        return "fault " + n + ' ' + fault;
    case Clear:
        return "clear " + n;
    case AlarmOn:
        return "alarm " + n + " 1";
    case AlarmOff:
        return "alarm " + n + " 0";
    }
    return {};
}

SoakPlan planSoak(int units, int alarmUnits, qint64 runMs, quint32 seed)
{
    QRandomGenerator rnd(seed);
    SoakPlan plan;
    planAlarms(plan, alarmUnits, runMs, rnd);
    planFaults(plan, units, alarmUnits, runMs, rnd);
    std::stable_sort(plan.events.begin(), plan.events.end(),
                     [](const SoakEvent &a, const SoakEvent &b) { return a.atMs < b.atMs; });
    for (const SoakEvent &e : plan.events) {
        plan.alarmOn += e.action == SoakEvent::AlarmOn;
        plan.alarmOff += e.action == SoakEvent::AlarmOff;
        plan.faults += e.action == SoakEvent::Fault;
    }
    return plan;
}
