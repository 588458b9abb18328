// The alarm sequences a unit runs: the 33 trigger events, the 24 actions, and the 11-character
// form in which the unit delivers and receives a sequence (the event, three steps of an action and
// a pause, and "@"). Every character is the character of an 8-bit code: 64 + the event, 64 + each
// action, and a pause of 0 to 3800 in two characters, 64 + its 62s and 64 + the rest.
#pragma once
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

struct TrapSite;

namespace AlarmSequence {

inline constexpr int Length = 11;
inline constexpr int StepCount = 3;
inline constexpr int MaxPause = 3800;
inline constexpr int LabelMaxLength = 14;

// The texts of the trigger events ("Disabled" first) and of the actions ("No Action" first), in
// the order of their codes.
const QStringList &SeqEvents();
const QStringList &SeqActions();

// What the alarms page shows: the list indexes of the event and of the three actions (-1: nothing
// chosen) and the three pauses as read from their boxes.
struct Steps
{
    int event = -1;
    std::array<int, StepCount> actions{-1, -1, -1};
    std::array<double, StepCount> pauses{};
};

// The sequence of these steps. A pause is rounded to a whole number first (halves to even) and
// both of its characters come from the rounded value. A list without a choice gives "?"; a
// character that no 8-bit code can hold (a pause far outside 0 to 3800) is left out and logged as
// an error of the given procedure, so that the result is shorter than 11 characters.
QString ConstructSequence(const Steps &steps, const TrapSite &site);

// The codes of a sequence read back: the event and action indexes (code - 64) and the pauses
// ((first code - 64) x 62 + second code - 64), whatever their range; none unless it has exactly
// 11 characters. The last character is not examined.
struct Decoded
{
    int event = 0;
    std::array<int, StepCount> actions{};
    std::array<int, StepCount> pauses{};
};
std::optional<Decoded> ParseSequence(const QString &sequence);

// Why a sequence is not one a unit takes (empty when it is): 11 characters, an event and three
// actions among the lists, pauses of 0 to 3800 in their two characters each, and "@" at the end.
// A negative pause or a list without a choice always fails here.
QString SequenceRefusal(const QString &sequence);
// Why an alarm label cannot be kept (empty when it can): longer than 14 characters, or holding
// "&", "=", "#" or "?", which would change the unit's query.
QString LabelRefusal(const QString &label);

} // namespace AlarmSequence
