/*
 * Encodes the alarms page's choices into the unit's fixed 11-character sequence, and reads and
 * checks such sequences; each character carries one 8-bit code through the Ansi code page.
 * ConstructSequence and ParseSequence share one layout: the event at 0, step k's action at 3k+1
 * and its two pause digits at 3k+2 and 3k+3, and "@" at 10. SequenceRefusal checks those same
 * positions and reuses ParseSequence for the pause values.
 */
#include "AlarmSequence.h"

#include "Ansi.h"
#include "SettingChecks.h"
#include "modMain.h"

#include <cmath>
#include <limits>

namespace AlarmSequence {

namespace {
constexpr int Base = 64;      // "@": the code of 0
// Pauses are written in base 62, so two digits reach up to 61*62+61 = 3843, above MaxPause.
constexpr int PauseRadix = 62;

// The cast to char keeps only the low byte, so a code must already lie in 0-255.
QChar charOf(int code)
{
    return Ansi::toUnicode(QByteArray(1, static_cast<char>(code))).at(0);
}

// The 8-bit code of a character of a sequence; a character the code page lacks counts as "?".
int codeAt(const QString &s, int position)
{
    const int code = Ansi::codeOf(s.at(position));
    return code < 0 ? int('?') : code;
}

bool inRange(int code, int count)
{
    return code >= Base && code < Base + count;
}
} // namespace

const QStringList &SeqEvents()
{
    // Built once: "Disabled", then 6 entries for each of 2 sides x 2 states, then 4 External
    // entries per state, giving 1 + 24 + 8 = 33 events.
    static const QStringList events = [] {
        QStringList l{QStringLiteral("Disabled")};
        for (const char *side : {"Lower", "Upper"})
            for (const char *state : {"ON", "OFF"}) {
                const QString head = QLatin1String(side) + QLatin1Char(' ') + QLatin1String(state);
                for (int ch = 1; ch <= 4; ++ch)
                    l << head + QStringLiteral(" (CH%1)").arg(ch);
                l << head + QStringLiteral(" (CH1 AND CH2)") << head + QStringLiteral(" (CH1 OR CH2)");
            }
        for (const char *state : {"ON", "OFF"}) {
            const QString s = QLatin1String(state);
            l << QStringLiteral("External 1 ") + s << QStringLiteral("External 2 ") + s
              << QStringLiteral("External 1 AND 2 ") + s << QStringLiteral("External 1 OR 2 ") + s;
        }
        return l;
    }();
    return events;
}

const QStringList &SeqActions()
{
    // 1 + 2 customs x 2 + 3 kinds x 6 relays + 1 = 24 actions.
    static const QStringList actions = [] {
        QStringList l{QStringLiteral("No Action")};
        for (int led = 1; led <= 2; ++led)
            l << QStringLiteral("Turn ON Custom %1").arg(led) << QStringLiteral("Turn OFF Custom %1").arg(led);
        for (const char *kind : {"Momentary", "Latch", "Unlatch"})
            for (int relay = 1; relay <= 6; ++relay)
                l << QLatin1String(kind) + QStringLiteral(": Relay %1").arg(relay);
        l << QStringLiteral("Reset the Unit");
        return l;
    }();
    return actions;
}

QString ConstructSequence(const Steps &steps, const TrapSite &site)
{
    QString s;
    // An unchosen event (-1) gives code 63, and so does each unchosen action.
    s += charOf(Base + steps.event);
    for (int k = 0; k < StepCount; ++k) {
        s += charOf(Base + steps.actions[k]);
        // A pause that rounds beyond qint32, or is NaN and so fails the <= test, is logged and
        // both of its characters are skipped, which leaves the sequence shorter.
        const double r = RoundHalfEven(steps.pauses[k]);
        if (!(std::fabs(r) <= double(std::numeric_limits<qint32>::max()))) {
            TrapError(6, QStringLiteral("Overflow"), site.procedure, site.kind, site.object, __LINE__);
            continue;
        }
        const auto rounded = static_cast<qint32>(r);
        // Floor division, and a rest that takes the sign of the pause.
        const qint64 high = Base + qint64(std::floor(double(rounded) / PauseRadix));
        // Example: pause 100 gives floor(100/62) = 1, code 65, and rest 38, code 102. Pause -5
        // gives code 63 and rest -5, code 59. Only the first digit can leave 0-255, since the rest
        // stays within -61 to 61.
        if (high < 0 || high > 255)
            TrapError(5, QStringLiteral("Invalid procedure call or argument"), site.procedure, site.kind,
                      site.object, __LINE__);
        else
            s += charOf(int(high));
        s += charOf(Base + rounded % PauseRadix);
    }
    s += QLatin1Char('@');
    return s;
}

std::optional<Decoded> ParseSequence(const QString &sequence)
{
    if (sequence.size() != Length)
        return std::nullopt;
    Decoded d;
    d.event = codeAt(sequence, 0) - Base;
    for (int k = 0; k < StepCount; ++k) {
        d.actions[k] = codeAt(sequence, 3 * k + 1) - Base;
        // The inverse of the construction: codes 65 and 102 give 1*62 + 38 = 100.
        d.pauses[k] = (codeAt(sequence, 3 * k + 2) - Base) * PauseRadix + codeAt(sequence, 3 * k + 3) - Base;
    }
    return d;
}

QString SequenceRefusal(const QString &sequence)
{
    if (sequence.size() != Length)
        return QStringLiteral("not %1 characters").arg(Length);
    if (!inRange(codeAt(sequence, 0), int(SeqEvents().size())))
        return QStringLiteral("no event of the list");
    for (int k = 0; k < StepCount; ++k) {
        if (!inRange(codeAt(sequence, 3 * k + 1), int(SeqActions().size())))
            return QStringLiteral("action %1 not of the list").arg(k + 1);
        const bool digits = inRange(codeAt(sequence, 3 * k + 2), PauseRadix) &&
                            inRange(codeAt(sequence, 3 * k + 3), PauseRadix);
        // The size check above guarantees a value here. Both digits at 64 or more keep the pause
        // non-negative, so only the 3800 limit is left to test.
        if (!digits || ParseSequence(sequence)->pauses[k] > MaxPause)
            return QStringLiteral("pause %1 outside 0 to %2").arg(k + 1).arg(MaxPause);
    }
    if (sequence.at(Length - 1) != QLatin1Char('@'))
        return QStringLiteral("not ended by @");
    return {};
}

QString LabelRefusal(const QString &label)
{
    if (label.size() > LabelMaxLength)
        return QStringLiteral("longer than %1 characters").arg(LabelMaxLength);
    if (SettingChecks::HasRefusedCharacter(label))
        return QStringLiteral("holds &, =, # or ?");
    return {};
}

} // namespace AlarmSequence
