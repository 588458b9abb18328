// Everything the program knows about one site: what the unit reports on its pages and what the
// program keeps for the site itself (software-log settings and notification slots).
#pragma once
#include <QString>

#include <array>

// One analogue channel. Index 2 of a record is the temperature channel, index 3 the dB channel.
struct ChannelInfo
{
    QString Name;
    QString Units;         // shown after the value; always "dB" for the fourth channel
    float Scalar = 0;      // multiplier of the input voltage (channels 1-2), offset (channel 3)
    float ScaleMin = 0;    // start of the scale, in the channel's units
    float ScaleMax = 0;    // end of the scale
    quint8 RawValue = 0;   // the raw reading, 0-255
    float ScaledValue = 0; // the reading in the channel's units
    QString ValueFormat;   // number pattern of ScaledValue; "0.00" once a values page was read
    bool MonitorEnabled = false;
};

// A lower or upper limit alarm of a channel.
struct ChannelAlarm
{
    QString Name;
    quint8 Tolerance = 0; // the limit in percent of the scale
    bool Active = false;  // the alarm is present at the unit now
};

// A custom LED or an external input.
struct IndicatorInfo
{
    QString Name;
    bool IsOn = false;
};

struct RelayInfo
{
    QString Name;
    quint8 IsOn = 0;     // 1 = on
    quint8 IsLocked = 0; // 1 = locked at the unit
};

// The site's software-log settings.
struct LogSettings
{
    QString LogFile;
    qint16 LogInt = 0;                // minutes between entries; 0 = logging off
    std::array<QString, 2> LogFormat; // 0 header template, 1 line template
    qint16 LogDelInt = 0;             // archives older than this many days are deleted; 0 = never
    qint16 LogSizeLimit = 0;          // KB
    quint8 LogAutoPrint = 0;          // delivery mode of printing
    std::array<quint8, 2> LogAutoPrintDetails{};
    QString LogEmailAddr;
    QString LogEmailSubj;
    quint8 LogAutoEmail = 0; // delivery mode of e-mail
    std::array<quint8, 2> LogAutoEmailDetails{};
    std::array<QString, 2> LogAlarmSym; // 0 lower alarm marker, 1 upper alarm marker
    bool LogAppendMarkers = false;
};

struct LocationRecord
{
    QString UnitName;
    // 0-3 lower alarms of channels 1-4, 4-7 upper alarms 1-4, 8-9 external inputs 1-2
    std::array<bool, 10> AlarmMonEnabled{};
    std::array<ChannelInfo, 4> Channels;
    std::array<ChannelAlarm, 4> LowerAlarm;
    std::array<ChannelAlarm, 4> UpperAlarm;
    std::array<IndicatorInfo, 2> CustomLED;
    std::array<IndicatorInfo, 2> ExtInput;
    std::array<RelayInfo, 6> Relay;
    std::array<quint8, 4> LowerOnDelay{};
    std::array<quint8, 4> LowerOffDelay{};
    std::array<quint8, 4> UpperOnDelay{};
    std::array<quint8, 4> UpperOffDelay{};
    std::array<quint8, 2> ExtOnDelay{};
    std::array<quint8, 2> ExtOffDelay{};
    std::array<quint8, 4> StaticIP{}; // first octet first
    bool StaticIPEnabled = false;
    std::array<QString, 9> AlarmSeq; // each an 11-character alarm sequence
    std::array<QString, 9> AlarmLabel;
    quint8 FirmwareMajor = 0; // both 0 until a login page has been read
    quint8 FirmwareMinor = 0;
    qint32 AlarmStateBits = 0; // bit k set: alarm sequence k+1 active
    bool TempInCelsius = false;
    LogSettings Logging;
    std::array<QString, 20> NotifyInfo; // notification slots; empty = free

    // A record is changed in place and never copied as a whole.
    LocationRecord() = default;
    LocationRecord(const LocationRecord &) = delete;
    LocationRecord &operator=(const LocationRecord &) = delete;
};
