// Everything a simulated monitoring unit holds: names, live values and states, limits, delays,
// network address, alarm sequences and the three passwords. The pages are built from it and the
// commands change it. Defaults look like a unit in service; a JSON file can replace any part.
#pragma once
#include <QByteArray>
#include <QString>

#include <array>

struct UnitState
{
    struct Channel
    {
        QString name;
        QString units; // channels 1-3 report theirs; the fourth is always in dB
        int raw = 0;   // 0-255, the reading the unit reports
        bool monitorEnabled = true;
        float scalar = 1;   // multiplier for channels 1-2, offset in degrees for channel 3
        float scaleMin = 0; // reported for channels 1-2 only
        float scaleMax = 10;
    };
    struct LimitAlarm
    {
        QString name;
        bool active = false;
        bool monitorEnabled = true;
        int tolerance = 0; // percent of scale, byte
        int onDelay = 0;   // bytes
        int offDelay = 0;
    };
    struct Relay
    {
        QString name;
        bool on = false;
        bool locked = false; // a locked relay ignores latch and momentary commands
    };
    struct Led
    {
        QString name;
        bool on = false;
    };
    struct Input
    {
        QString name;
        bool on = false;
        bool monitorEnabled = true;
        int onDelay = 0;
        int offDelay = 0;
    };
    struct Alarm
    {
        QString sequence; // 11 characters of codes 64-125 ("@" to "}")
        QString label;
    };

    QString unitName;
    int firmwareMajor = 2;
    int firmwareMinor = 0;
    QString adminPassword;
    QString controllerPassword;
    QString readerPassword;
    std::array<Channel, 4> channels;
    std::array<LimitAlarm, 4> lowerAlarms;
    std::array<LimitAlarm, 4> upperAlarms;
    std::array<Relay, 6> relays;
    std::array<Led, 2> customLeds;
    std::array<Input, 2> extInputs;
    std::array<Alarm, 9> alarms;
    quint32 alarmStateBits = 0; // bit k set: sequence k+1 is running
    bool tempInCelsius = true;
    bool staticIpEnabled = false;
    std::array<int, 4> staticIp{192, 168, 1, 20};

    // A unit as it leaves the workshop, with plausible names and readings.
    static UnitState defaults();

    // Reads a JSON object over this state: keys that are missing keep their value. Texts with
    // line breaks or control characters, and numbers out of their field's range, are refused
    // (the state is then unchanged and error says which key).
    bool loadJson(const QByteArray &json, QString *error = nullptr);
    bool loadFile(const QString &path, QString *error = nullptr);
    QByteArray toJson() const;
};
