// The unit commands of the settings window: the query and status text of every kind of command,
// built from the stored value; the record field and caption of every box; the setting a command
// targets, by which a newer command supersedes a waiting one.
#include "SettingsCommands.h"

#include <QCoreApplication>
#include <QTest>

// UnitCommand must be registered as a metatype so that QTest::addColumn<UnitCommand> and QFETCH
// can store and read it as a data-table column.
Q_DECLARE_METATYPE(UnitCommand)

class tst_SettingsCommands : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a constructed command with the exact query and status text it must produce.
    // queriesAndStatus then compares both fields, so a change in field order or wording fails here
    // first.
    void queriesAndStatus_data()
    {
        QTest::addColumn<UnitCommand>("command");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("status");
        // Builds one data row from plain C strings. The expected texts are converted from UTF-8 so
        // that they compare as QString against the command's fields.
        auto row = [](const char *name, const UnitCommand &c, const char *query, const char *status) {
            QTest::newRow(name) << c << QString::fromUtf8(query) << QString::fromUtf8(status);
        };
        // Limits and delays carry the stored byte; the status names the number read from the box.
        row("lower limit", ByteFieldCommand(ByteFamily::LowerLimit, 0, 2, 2.5),
            "param_sp=0&newdata_sp=2&cmd2_sp=a", "lower limit set to 2.5");
        // Index 3 here is used only as the query's param_sp. The status for limits names no
        // channel, unlike the delay rows below.
        row("upper limit", ByteFieldCommand(ByteFamily::UpperLimit, 3, 100, 100),
            "param_sp=3&newdata_sp=100&cmd2_sp=b", "upper limit set to 100");
        // Channel captions are one-based. Index 1 becomes "CH2" in the status, while the query
        // keeps param_sp=1.
        row("lower ON delay", ByteFieldCommand(ByteFamily::LowerOnDelay, 1, 30, 30),
            "param_sp=1&newdata_sp=30&cmd2_sp=c", "CH2 lower ON alarm delay set to 30");
        // The stored byte (4) and the box's number (3.5) differ. The query carries the byte and
        // the status repeats the number as typed.
        row("lower OFF delay", ByteFieldCommand(ByteFamily::LowerOffDelay, 3, 4, 3.5),
            "param_sp=3&newdata_sp=4&cmd2_sp=d", "CH4 lower OFF alarm delay set to 3.5");
        row("upper ON delay", ByteFieldCommand(ByteFamily::UpperOnDelay, 0, 255, 255),
            "param_sp=0&newdata_sp=255&cmd2_sp=e", "CH1 upper ON alarm delay set to 255");
        row("upper OFF delay", ByteFieldCommand(ByteFamily::UpperOffDelay, 2, 0, 0),
            "param_sp=2&newdata_sp=0&cmd2_sp=f", "CH3 upper OFF alarm delay set to 0");
        row("external ON delay", ByteFieldCommand(ByteFamily::ExtOnDelay, 0, 5, 5),
            "param_sp=0&newdata_sp=5&cmd2_sp=g", "External 1 ON alarm delay set to 5");
        row("external OFF delay", ByteFieldCommand(ByteFamily::ExtOffDelay, 1, 12, 12),
            "param_sp=1&newdata_sp=12&cmd2_sp=h", "External 2 OFF alarm delay set to 12");
        // Scalars carry and name the stored single-precision value, "." as the decimal point.
        row("scalar", ScalarCommand(0, 2.5f), "param_sp=0&newdata_sp=2.5&cmd2_sp=i",
            "Channel 1 scalar set to 2.5");
        // 1.8f is not exact in binary, and widened to double it would print as 1.79999995. The
        // expected "1.8" requires the text to be formed at single precision.
        row("scalar 1.8", ScalarCommand(2, 1.8f), "param_sp=2&newdata_sp=1.8&cmd2_sp=i",
            "Channel 3 scalar set to 1.8");
        // A whole value prints with no decimal part, so 2.0f gives "2" and not "2.0".
        row("scalar whole", ScalarCommand(3, 2.0f), "param_sp=3&newdata_sp=2&cmd2_sp=i",
            "Channel 4 scalar set to 2");
        row("scalar small", ScalarCommand(1, 0.125f), "param_sp=1&newdata_sp=0.125&cmd2_sp=i",
            "Channel 2 scalar set to 0.125");
        // The enables.
        row("external 2 alarms on", AlarmEnableCommand(9, true), "param_sp=9&param2_sp=1&cmd_sp=a",
            "enable External 2 alarms");
        // The enable indices run CH1 to CH4 lower at 0–3, CH1 to CH4 upper at 4–7, and External 1
        // and 2 at 8–9. So 0 is "CH1 lower", 5 is "CH2 upper" and 9 is "External 2".
        row("CH1 lower alarms off", AlarmEnableCommand(0, false), "param_sp=0&param2_sp=0&cmd_sp=a",
            "disable CH1 lower alarms");
        row("CH2 upper alarms on", AlarmEnableCommand(5, true), "param_sp=5&param2_sp=1&cmd_sp=a",
            "enable CH2 upper alarms");
        // Channel numbers here are one-based words ("channel 4"), not the "CH" form used by
        // alarms.
        row("channel 4 monitoring off", ChannelEnableCommand(3, false), "param_sp=3&param2_sp=0&cmd_sp=e",
            "disable monitoring on channel 4");
        row("channel 1 monitoring on", ChannelEnableCommand(0, true), "param_sp=0&param2_sp=1&cmd_sp=e",
            "enable monitoring on channel 1");
        // This command carries no param_sp, so only its value and letter appear in the query.
        row("Fahrenheit", TempScaleCommand(false), "param2_sp=0&cmd_sp=t",
            "Report temperature in Fahrenheit");
        row("Celsius", TempScaleCommand(true), "param2_sp=1&cmd_sp=t", "Report temperature in Celcius");
        // Labels: the text as it is, then the letter, then the box's index.
        row("relay 3", LabelCommand(LabelFamily::R, 2, QStringLiteral("Pump")),
            "newdata_sp=Pump&cmd2_sp=r&param_sp=2", "label changed to Pump");
        // Spaces are put into the query as they are, with no percent-encoding.
        row("unit name", LabelCommand(LabelFamily::L, 0, QStringLiteral("Tank Farm")),
            "newdata_sp=Tank Farm&cmd2_sp=l&param_sp=0", "label changed to Tank Farm");
        row("channel 1 name", LabelCommand(LabelFamily::L, 1, QStringLiteral("Mains")),
            "newdata_sp=Mains&cmd2_sp=l&param_sp=1", "label changed to Mains");
        row("external input 1", LabelCommand(LabelFamily::O, 2, QStringLiteral("Door")),
            "newdata_sp=Door&cmd2_sp=o&param_sp=2", "label changed to Door");
        row("channel 2 unit", LabelCommand(LabelFamily::P, 1, QStringLiteral("bar")),
            "newdata_sp=bar&cmd2_sp=p&param_sp=1", "label changed to bar");
        row("lower name", LabelCommand(LabelFamily::M, 3, QStringLiteral("Low")),
            "newdata_sp=Low&cmd2_sp=m&param_sp=3", "label changed to Low");
        row("upper name", LabelCommand(LabelFamily::N, 0, QStringLiteral("High")),
            "newdata_sp=High&cmd2_sp=n&param_sp=0", "label changed to High");
        // An empty label still forms a command, with nothing after "newdata_sp=" and nothing after
        // "changed to ".
        row("empty name", LabelCommand(LabelFamily::L, 0, QString()), "newdata_sp=&cmd2_sp=l&param_sp=0",
            "label changed to ");
        // Alarms: the value, then 0 for the sequence or 1 for the label, then the alarm's index.
        row("alarm 4 sequence", SequenceCommand(3, QStringLiteral("`V}RW|[N{\\@")),
            "newdata_sp=`V}RW|[N{\\@&param_sp=0&cmd3_sp=3", "alarm sequence #4 submitted");
        // The alarm index 8 becomes "#9" in the status. param_sp=1 marks the label, where a
        // sequence has 0.
        row("alarm 9 label", AlarmLabelCommand(8, QStringLiteral("Mains Fail")),
            "newdata_sp=Mains Fail&param_sp=1&cmd3_sp=8", "alarm label #9 submitted");
        // Address: three digits per octet, then 0 for static and 1 for dynamic.
        row("static address", AddressCommand({192, 168, 1, 20}, true), "newdata_sp=1921680010200&cmd2_sp=s",
            "IP is static and set to 192168001020");
        // With static given as false, the last digit is 1 and the status names no address. The
        // digits are still those of the given octets.
        row("dynamic address", AddressCommand({192, 168, 1, 20}, false), "newdata_sp=1921680010201&cmd2_sp=s",
            "IP is dynamic");
        // Passwords: the status never holds the password.
        row("admin password", PasswordCommand(0, QStringLiteral("s3cret")), "newdata_sp=s3cret&cmd2_sp=u",
            "password submitted");
        // Index 1 selects letter v. Index 0 gives u and index 2 gives w.
        row("controller password", PasswordCommand(1, QStringLiteral("ctl")), "newdata_sp=ctl&cmd2_sp=v",
            "password submitted");
        row("reader password", PasswordCommand(2, QStringLiteral("rdr")), "newdata_sp=rdr&cmd2_sp=w",
            "password submitted");
    }
    void queriesAndStatus()
    {
        QFETCH(UnitCommand, command);
        QFETCH(QString, query);
        QFETCH(QString, status);
        // The query and status are read as stored fields of the command, so both are fixed when
        // the command is constructed.
        QCOMPARE(command.query, query);
        QCOMPARE(command.status, status);
    }

    // Writes a distinct value through every accessor and then checks where each landed. A mix-up
    // between two families or indices shows up as a wrong number in a named field.
    void fieldsAndCaptions()
    {
        // Every box of every family names its own record field.
        LocationRecord rec;
        quint8 v = 1;
        // The expected numbers depend on the order of ByteFamilies and their counts. Four boxes
        // each for the two limits and four channel delays take 1 to 24, and two each for the
        // external delays take 25 to 28.
        for (ByteFamily f : ByteFamilies)
            for (int i = 0; i < Info(f).count; ++i)
                ByteField(rec, f, i) = v++;
        QCOMPARE(rec.LowerAlarm[0].Tolerance, quint8(1));
        // UpperLimit follows LowerLimit's four values 1–4, so its fourth box receives 8.
        QCOMPARE(rec.UpperAlarm[3].Tolerance, quint8(8));
        QCOMPARE(rec.LowerOnDelay[0], quint8(9));
        QCOMPARE(rec.LowerOffDelay[0], quint8(13));
        QCOMPARE(rec.UpperOnDelay[0], quint8(17));
        QCOMPARE(rec.UpperOffDelay[3], quint8(24));
        QCOMPARE(rec.ExtOnDelay[1], quint8(26));
        QCOMPARE(rec.ExtOffDelay[1], quint8(28));

        // The labels run as follows. L takes 0–4 (the unit, then channels 1–4), P takes 5–7 and M
        // takes 8–11. N takes 12–15, R takes 16–21 (six relays) and O takes 22–25 (two custom
        // LEDs, then two external inputs).
        int n = 0;
        for (LabelFamily f : LabelFamilies)
            for (int i = 0; i < Info(f).count; ++i)
                LabelField(rec, f, i) = QString::number(n++);
        // The label boxes total 26, which confirms that no family was skipped or counted twice.
        QCOMPARE(n, 26);
        QCOMPARE(rec.UnitName, QStringLiteral("0"));
        QCOMPARE(rec.Channels[0].Name, QStringLiteral("1"));
        QCOMPARE(rec.Channels[3].Name, QStringLiteral("4"));
        QCOMPARE(rec.Channels[2].Units, QStringLiteral("7"));
        QCOMPARE(rec.LowerAlarm[0].Name, QStringLiteral("8"));
        QCOMPARE(rec.UpperAlarm[3].Name, QStringLiteral("15"));
        QCOMPARE(rec.Relay[5].Name, QStringLiteral("21"));
        QCOMPARE(rec.CustomLED[1].Name, QStringLiteral("23"));
        QCOMPARE(rec.ExtInput[0].Name, QStringLiteral("24"));
        QCOMPARE(rec.ExtInput[1].Name, QStringLiteral("25"));

        // Byte captions are one-based, so index 3 reads "Channel 4".
        QCOMPARE(Caption(ByteFamily::LowerLimit, 3),
                 QStringLiteral("Channel 4 tolerance value for lower (%)"));
        QCOMPARE(Caption(ByteFamily::ExtOffDelay, 1), QStringLiteral("External 2 alarm OFF delay value"));
        // ScalarCaption does not use one wording for every index: index 2 reads "offset" while
        // index 3 reads "scalar".
        QCOMPARE(ScalarCaption(2), QStringLiteral("Channel 3 offset value"));
        QCOMPARE(ScalarCaption(3), QStringLiteral("Channel 4 scalar value"));
        // In family L, index 0 is the unit itself, so channel n is at index n.
        QCOMPARE(Caption(LabelFamily::L, 0), QStringLiteral("Unit name"));
        QCOMPARE(Caption(LabelFamily::L, 4), QStringLiteral("Channel 4 name"));
        // In family O, indices 0–1 are custom LEDs and 2–3 are external inputs, each numbered from
        // 1 within its own group.
        QCOMPARE(Caption(LabelFamily::O, 1), QStringLiteral("Custom LED 2 name"));
        QCOMPARE(Caption(LabelFamily::O, 2), QStringLiteral("External Input 1 name"));
        QCOMPARE(AlarmEnableCaption(7), QStringLiteral("Enable CH4 upper alarms"));
        QCOMPARE(AlarmEnableCaption(8), QStringLiteral("Enable External 1 alarms"));
        QCOMPARE(ChannelEnableCaption(1), QStringLiteral("Enable channel 2 monitoring"));
        QCOMPARE(AlarmCaption(8), QStringLiteral("Alarm #9"));
    }

    // Two queries count as the same setting when they differ only in the value sent. Any
    // difference in the letter, its parameter name, or an index makes them different settings.
    void settingTarget_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        // Only newdata_sp differs, and that is the value.
        QTest::newRow("same delay, new value") << "param_sp=1&newdata_sp=30&cmd2_sp=c"
                                               << "param_sp=1&newdata_sp=7&cmd2_sp=c" << true;
        QTest::newRow("another channel") << "param_sp=1&newdata_sp=30&cmd2_sp=c"
                                         << "param_sp=2&newdata_sp=30&cmd2_sp=c" << false;
        QTest::newRow("another family") << "param_sp=1&newdata_sp=30&cmd2_sp=c"
                                        << "param_sp=1&newdata_sp=30&cmd2_sp=d" << false;
        // The same letter under another parameter name is another setting.
        QTest::newRow("tolerance and alarm enable") << "param_sp=0&newdata_sp=1&cmd2_sp=a"
                                                    << "param_sp=0&param2_sp=1&cmd_sp=a" << false;
        // For enables, param2_sp is the value (ticked or cleared), so a difference there still
        // means the same setting.
        QTest::newRow("enable ticked and cleared") << "param_sp=9&param2_sp=1&cmd_sp=a"
                                                   << "param_sp=9&param2_sp=0&cmd_sp=a" << true;
        QTest::newRow("temperature") << "param2_sp=1&cmd_sp=t"
                                     << "param2_sp=0&cmd_sp=t" << true;
        QTest::newRow("label") << "newdata_sp=Pump&cmd2_sp=r&param_sp=2"
                               << "newdata_sp=Fan&cmd2_sp=r&param_sp=2" << true;
        QTest::newRow("label of another relay") << "newdata_sp=Pump&cmd2_sp=r&param_sp=2"
                                                << "newdata_sp=Pump&cmd2_sp=r&param_sp=3" << false;
        // The address has no index, so every address command targets one setting whatever digits
        // it carries.
        QTest::newRow("address") << "newdata_sp=1921680010200&cmd2_sp=s"
                                 << "newdata_sp=0000000000001&cmd2_sp=s" << true;
        QTest::newRow("sequence of the same alarm") << "newdata_sp=AEAf@@@@@@@&param_sp=0&cmd3_sp=3"
                                                    << "newdata_sp=@@@@@@@@@@@&param_sp=0&cmd3_sp=3" << true;
        // param_sp separates an alarm's sequence (0) from its label (1), and cmd3_sp names the
        // alarm.
        QTest::newRow("sequence and label of an alarm") << "newdata_sp=AEAf@@@@@@@&param_sp=0&cmd3_sp=3"
                                                        << "newdata_sp=AEAf@@@@@@@&param_sp=1&cmd3_sp=3" << false;
        QTest::newRow("sequences of two alarms") << "newdata_sp=AEAf@@@@@@@&param_sp=0&cmd3_sp=3"
                                                 << "newdata_sp=AEAf@@@@@@@&param_sp=0&cmd3_sp=4" << false;
        // The password level is carried only by the letter (u, v or w), so the same text for two
        // levels is two settings.
        QTest::newRow("admin and reader password") << "newdata_sp=abc&cmd2_sp=u"
                                                   << "newdata_sp=abc&cmd2_sp=w" << false;
    }
    void settingTarget()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // The comparison is made on the two SettingTarget results, not on the queries themselves.
        QCOMPARE(SettingTarget(a) == SettingTarget(b), same);
    }
};

// The GUI-less main creates only a QCoreApplication, which is enough because nothing here needs
// widgets.
QTEST_GUILESS_MAIN(tst_SettingsCommands)
#include "tst_settingscommands.moc"
