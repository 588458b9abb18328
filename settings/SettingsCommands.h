// The unit commands of the settings window: the fields each one sets, their captions, and the query
// and status text of each command, built from the value stored in the site record. A query never
// holds the password (the request queue puts it in front when it sends the command).
#pragma once
#include "LocationRecord.h"

#include <QString>

#include <array>

// One command for a unit.
struct UnitCommand
{
    QString query;  // "name=value" pairs joined by "&", in the unit's order, values as stored
    QString status; // shown in the event list after "Command queued: "; never holds a password
};

// The setting a query changes: the query without its new value ("newdata_sp", "param2_sp"). A
// newer command for the same setting supersedes one that is still waiting.
QString SettingTarget(const QString &query);

// --- Limits and delays (byte fields) ----------------------------------------------------------

// In the order in which "Submit all settings" sends them.
enum class ByteFamily {
    LowerLimit,
    UpperLimit,
    LowerOnDelay,
    LowerOffDelay,
    UpperOnDelay,
    UpperOffDelay,
    ExtOnDelay,
    ExtOffDelay
};
inline constexpr std::array<ByteFamily, 8> ByteFamilies{
    ByteFamily::LowerLimit,   ByteFamily::UpperLimit,    ByteFamily::LowerOnDelay, ByteFamily::LowerOffDelay,
    ByteFamily::UpperOnDelay, ByteFamily::UpperOffDelay, ByteFamily::ExtOnDelay,   ByteFamily::ExtOffDelay};

struct ByteFamilyInfo
{
    const char *box;    // text-box array, e.g. "txtLowerSet"
    const char *button; // Submit-button array, e.g. "cmdLowerSubmit"
    char letter;        // cmd2_sp
    int count;          // boxes in the family
    int bound;          // largest value accepted: 100 for the limits (percent), 255 for the delays
};
const ByteFamilyInfo &Info(ByteFamily family);
// "Channel 1 tolerance value for lower (%)", ..., "External 2 alarm OFF delay value".
QString Caption(ByteFamily family, int index);
quint8 &ByteField(LocationRecord &rec, ByteFamily family, int index);
// stored is the byte the record now holds (what the unit receives); typed is the number read from
// the box, which the status text names.
UnitCommand ByteFieldCommand(ByteFamily family, int index, quint8 stored, double typed);

// --- Scalars ---------------------------------------------------------------------------------

inline constexpr int ScalarCount = 4;
// "Channel 1 scalar value", ..., "Channel 3 offset value", "Channel 4 scalar value".
QString ScalarCaption(int index);
UnitCommand ScalarCommand(int index, float stored);

// --- Enables on the window --------------------------------------------------------------------

inline constexpr int AlarmEnableCount = 10; // 0-3 lower CH1-4, 4-7 upper CH1-4, 8-9 external 1-2
inline constexpr int ChannelEnableCount = 4;
// "Enable CH1 lower alarms", ..., "Enable External 2 alarms".
QString AlarmEnableCaption(int index);
// "Enable channel 1 monitoring", ...
QString ChannelEnableCaption(int index);
inline const QString TempScaleCaption = QStringLiteral("Report Temperature in Celcius");
UnitCommand AlarmEnableCommand(int index, bool on);
UnitCommand ChannelEnableCommand(int index, bool on);
UnitCommand TempScaleCommand(bool celsius);

// --- Labels ----------------------------------------------------------------------------------

// In the order in which "Submit all labels" sends them.
enum class LabelFamily { L, P, M, N, R, O };
inline constexpr std::array<LabelFamily, 6> LabelFamilies{LabelFamily::L, LabelFamily::P, LabelFamily::M,
                                                          LabelFamily::N, LabelFamily::R, LabelFamily::O};
struct LabelFamilyInfo
{
    const char *box;    // "txtLblL", ...
    const char *button; // "cmdLblLSubmit", ...
    char letter;        // cmd2_sp
    int count;
    int maxLength; // the longest text the box takes when typed
};
const LabelFamilyInfo &Info(LabelFamily family);
// "Unit name", "Channel 1 name", ..., "External Input 2 name".
QString Caption(LabelFamily family, int index);
QString &LabelField(LocationRecord &rec, LabelFamily family, int index);
UnitCommand LabelCommand(LabelFamily family, int index, const QString &text);

// --- Alarm sequences --------------------------------------------------------------------------

inline constexpr int AlarmCount = 9; // alarm n (1-9) is index n - 1
// "Alarm #1", ..., "Alarm #9".
QString AlarmCaption(int alarm);
UnitCommand SequenceCommand(int alarm, const QString &sequence);
UnitCommand AlarmLabelCommand(int alarm, const QString &label);

// --- Network address and passwords -------------------------------------------------------------

// The four octets as three digits each, then "0" for the static address or "1" for a dynamic one.
UnitCommand AddressCommand(const std::array<quint8, 4> &octets, bool staticEnabled);
inline constexpr int PasswordCount = 3; // 0 admin, 1 controller, 2 reader
QString PasswordCaption(int box);
UnitCommand PasswordCommand(int box, const QString &password);
