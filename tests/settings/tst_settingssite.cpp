// The site the settings window works on, without the window, against the site core with a scripted
// request object: every Submit stores its value before its command is queued; a newer command for
// a setting supersedes a waiting one and is never dropped for an older identical one; taking the
// site offline and online keeps the waiting commands; the Submit-all runs (order, skipped values,
// progress and end); the alarm sequences and labels, one or all; the follow-ups of the address and
// the passwords; and a site that is gone.
#include "../core/CoreTestSupport.h"
#include "SettingsSite.h"
#include "SettingsSubmits.h"
#include "UnitPages.h"
#include "modLifecycle.h"
#include "modWorkspace.h"

#include <QSignalSpy>

namespace {
const QChar Sep(8);

// The queries of the commands in a site's queue, in order.
QStringList queuedCommands(const QString &key)
{
    QStringList out;
    if (SiteState *s = MeterAt(Host2Index(key)))
        for (const QString &r : s->QueObj()->Queue()) {
            const QStringList f = r.split(Sep);
            if (f[0] == QLatin1String("GET"))
                out << f[3];
        }
    return out;
}
} // namespace

class tst_SettingsSite : public QObject
{
    Q_OBJECT
    SiteFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;
    const QString key = QStringLiteral("unit1:80");

    // A site logged in at this level and taken offline, as the settings window leaves it.
    void addSite(qint16 level = 3)
    {
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("adm"));
        site()->setAccLevel(level);
        DisconnectLocation(FindSiteLine(key));
    }
    SiteState *site() const { return MeterAt(Host2Index(key)); }
    INETThread *queue() const { return site()->QueObj(); }
    ScriptedRequestObject *unit() const
    {
        return static_cast<ScriptedRequestObject *>(queue()->LocationThread());
    }
    // Sends the head of the queue; the query as the unit would receive it.
    QString sendHead()
    {
        queue()->tmrQueProc_Timer();
        return unit()->busy ? unit()->calls.last().request : QString();
    }
    // Sends and answers every request of the queue; the requests in order.
    QStringList drain(const std::function<void()> &beforeLast = {})
    {
        QStringList sent;
        while (!queue()->Queue().isEmpty()) {
            sent << sendHead();
            if (queue()->Queue().size() == 1 && beforeLast)
                beforeLast();
            unit()->complete(QStringLiteral("OK"));
        }
        return sent;
    }

private slots:
    void initTestCase()
    {
        factory.install();
        boxes.install();
    }
    void init()
    {
        fx.setUp();
        boxes.texts.clear();
    }
    void cleanup() { fx.tearDown(); }

    void byteFieldSubmit_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("query"); // empty: nothing queued
        QTest::addColumn<QString>("status");
        QTest::newRow("delay") << int(ByteFamily::LowerOnDelay) << 1 << "30" << 9 << 30
                               << "param_sp=1&newdata_sp=30&cmd2_sp=c"
                               << "CH2 lower ON alarm delay set to 30";
        QTest::newRow("2.5 stores and sends 2")
            << int(ByteFamily::UpperOnDelay) << 2 << "2.5" << 9 << 2 << "param_sp=2&newdata_sp=2&cmd2_sp=e"
            << "CH3 upper ON alarm delay set to 2.5";
        QTest::newRow("3.5 stores and sends 4")
            << int(ByteFamily::LowerLimit) << 0 << "3.5" << 0 << 4 << "param_sp=0&newdata_sp=4&cmd2_sp=a"
            << "lower limit set to 3.5";
        QTest::newRow("empty box sends 0")
            << int(ByteFamily::ExtOffDelay) << 1 << "" << 7 << 0 << "param_sp=1&newdata_sp=0&cmd2_sp=h"
            << "External 2 OFF alarm delay set to 0";
        QTest::newRow("limit above 100 refused") << int(ByteFamily::UpperLimit) << 3 << "150" << 9 << 9 << ""
                                                 << "";
        QTest::newRow("delay 256 refused") << int(ByteFamily::LowerOffDelay) << 0 << "256" << 9 << 9 << ""
                                           << "";
    }
    void byteFieldSubmit()
    {
        QFETCH(int, family);
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(QString, query);
        QFETCH(QString, status);
        addSite();
        const auto f = static_cast<ByteFamily>(family);
        ByteField(*LocationAt(Host2Index(key)), f, index) = quint8(before);
        SettingsSite s;
        s.bind(key);
        QCOMPARE(SettingsSubmit::ByteField(s, f, index, text), !query.isEmpty());
        QCOMPARE(int(ByteField(*LocationAt(Host2Index(key)), f, index)), after);
        QCOMPARE(queuedCommands(key), query.isEmpty() ? QStringList() : QStringList{query});
        if (!query.isEmpty())
            QCOMPARE(fx.eventMessages().last(), key + QStringLiteral(" | Command queued: ") + status);
        // The record is written before the command goes out, and the unit receives the stored value.
        if (!query.isEmpty())
            QCOMPARE(sendHead(), QStringLiteral("pw_sp=adm&") + query);
    }

    void scalarAndLabelSubmits()
    {
        addSite();
        SettingsSite s;
        s.bind(key);
        LocationRecord *rec = LocationAt(Host2Index(key));
        rec->Channels[0].Scalar = 1.5f;
        QVERIFY(!SettingsSubmit::Scalar(s, 0, QStringLiteral("abc")));
        QVERIFY(SettingsSubmit::Scalar(s, 0, QStringLiteral("2.5")));
        QCOMPARE(rec->Channels[0].Scalar, 2.5f);

        // Quotes never reach the unit; refused and empty names are not sent and leave the record.
        rec->Relay[2].Name = QStringLiteral("Fan");
        QVERIFY(SettingsSubmit::Label(s, LabelFamily::R, 2, QStringLiteral("\"Pump's\"")));
        QCOMPARE(rec->Relay[2].Name, QStringLiteral("Pumps"));
        QVERIFY(!SettingsSubmit::Label(s, LabelFamily::R, 3, QStringLiteral("A&B")));
        QVERIFY(!SettingsSubmit::Label(s, LabelFamily::R, 4, QString()));
        QCOMPARE(rec->Relay[3].Name, QString());
        QCOMPARE(queuedCommands(key), (QStringList{"param_sp=0&newdata_sp=2.5&cmd2_sp=i",
                                                   "newdata_sp=Pumps&cmd2_sp=r&param_sp=2"}));
        QCOMPARE(fx.eventMessages().last(),
                 key + QStringLiteral(" | Command queued: label changed to Pumps"));
    }

    void newerCommandSupersedesWaitingOne()
    {
        addSite();
        SettingsSite s;
        s.bind(key);
        // Ticked, cleared and ticked again while the first command is on its way: the cleared one,
        // still waiting, is replaced; the newest follows the one in flight although it is identical.
        QVERIFY(SettingsSubmit::TempScale(s, true));
        QCOMPARE(sendHead(), QStringLiteral("pw_sp=adm&param2_sp=1&cmd_sp=t"));
        QVERIFY(SettingsSubmit::TempScale(s, false));
        QVERIFY(SettingsSubmit::Label(s, LabelFamily::R, 0, QStringLiteral("Pump")));
        QVERIFY(SettingsSubmit::TempScale(s, true));
        QCOMPARE(queuedCommands(key),
                 (QStringList{"param2_sp=1&cmd_sp=t", "newdata_sp=Pump&cmd2_sp=r&param_sp=0",
                              "param2_sp=1&cmd_sp=t"}));
        // Another setting of the same kind stays beside it.
        QVERIFY(SettingsSubmit::Label(s, LabelFamily::R, 1, QStringLiteral("Fan")));
        QVERIFY(SettingsSubmit::Label(s, LabelFamily::R, 0, QStringLiteral("Valve")));
        QCOMPARE(queuedCommands(key), (QStringList{"param2_sp=1&cmd_sp=t", "param2_sp=1&cmd_sp=t",
                                                   "newdata_sp=Fan&cmd2_sp=r&param_sp=1",
                                                   "newdata_sp=Valve&cmd2_sp=r&param_sp=0"}));
        // The completion of the first takes only its own record: the identical later one still goes.
        unit()->complete(QStringLiteral("OK"));
        QCOMPARE(drain(), (QStringList{"pw_sp=adm&param2_sp=1&cmd_sp=t",
                                       "pw_sp=adm&newdata_sp=Fan&cmd2_sp=r&param_sp=1",
                                       "pw_sp=adm&newdata_sp=Valve&cmd2_sp=r&param_sp=0"}));
        QCOMPARE(fx.eventMessages().count(key +
                                          QStringLiteral(" | Command queued: Report temperature in Celcius")),
                 2);
    }

    void offlineAndOnlineKeepWaitingCommands()
    {
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("adm"));
        site()->setAccLevel(3);
        SettingsSite s;
        s.bind(key);
        QVERIFY(SettingsSubmit::Label(s, LabelFamily::L, 0, QStringLiteral("Tank")));
        queue()->AddQue(QStringLiteral("vardata.htm"), key, QStringLiteral("vardata.htm"), QString(), 5000,
                        QString());
        queue()->AddQue(QStringLiteral("GET"), key, QStringLiteral("get.spi"), QStringLiteral("pwstat_sp=p"),
                        5000, QString());
        QVERIFY(SettingsSubmit::ChannelEnable(s, 1, false));

        s.takeOffline();
        QVERIFY(!LineChecked(FindSiteLine(key)));
        QCOMPARE(LineIcon(FindSiteLine(key)), QStringLiteral("black"));
        QCOMPARE(site()->accLevel(), qint16(3));
        const QStringList kept{"newdata_sp=Tank&cmd2_sp=l&param_sp=0", "param_sp=1&param2_sp=0&cmd_sp=e"};
        QCOMPARE(queuedCommands(key), kept);
        QCOMPARE(queue()->Queue().size(), 2); // the page and the log-in went

        // The first is on its way when the site comes online again: it is not sent twice.
        QCOMPARE(sendHead(), QStringLiteral("pw_sp=adm&") + kept[0]);
        s.bringOnline();
        QVERIFY(LineChecked(FindSiteLine(key)));
        QCOMPARE(site()->accLevel(), qint16(0));
        QCOMPARE(queuedCommands(key), kept);
        unit()->complete(QStringLiteral("OK"));
        QCOMPARE(queuedCommands(key), QStringList{kept[1]});
        QCOMPARE(sendHead(), QStringLiteral("pw_sp=adm&") + kept[1]);
    }

    void submitAllSettingsSkipsRefusedValues()
    {
        addSite();
        LocationRecord *rec = LocationAt(Host2Index(key));
        rec->LowerAlarm[0].Tolerance = 9;
        SettingsSite s;
        s.bind(key);
        const auto text = [](ByteFamily f, int i) {
            if (f == ByteFamily::LowerLimit && i == 0)
                return QStringLiteral("150");
            if (f == ByteFamily::UpperOnDelay && i == 2)
                return QStringLiteral("256");
            return QString::number(int(f) * 10 + i);
        };
        const SettingsSubmit::SubmitAllResult r = SettingsSubmit::AllSettings(s, text);
        QCOMPARE(r.queued, 26);
        const QStringList skipped{
            "Not sent: Channel 1 tolerance value for lower (%) (150 is outside 0 to 100)",
            "Not sent: Channel 3 upper alarm ON delay value (256 is outside 0 to 255)"};
        QCOMPARE(r.skipped, skipped);
        for (const QString &line : skipped)
            QVERIFY(fx.eventMessages().contains(key + QStringLiteral(" | ") + line));
        QCOMPARE(rec->LowerAlarm[0].Tolerance, quint8(9));
        // Family by family, every index, unchanged values too.
        QStringList expected;
        for (ByteFamily f : ByteFamilies)
            for (int i = 0; i < Info(f).count; ++i)
                if (!(f == ByteFamily::LowerLimit && i == 0) && !(f == ByteFamily::UpperOnDelay && i == 2))
                    expected << QStringLiteral("param_sp=%1&newdata_sp=%2&cmd2_sp=%3")
                                    .arg(i)
                                    .arg(int(f) * 10 + i)
                                    .arg(QLatin1Char(Info(f).letter));
        QCOMPARE(queuedCommands(key), expected);
        QVERIFY(s.submitAllPending(INETThread::SettingsRun));
    }

    void submitAllLabelsInOrder()
    {
        addSite();
        SettingsSite s;
        s.bind(key);
        const auto text = [](LabelFamily f, int i) {
            if (f == LabelFamily::M && i == 1)
                return QString();
            if (f == LabelFamily::R && i == 4)
                return QStringLiteral("No#1");
            return QStringLiteral("%1%2").arg(QLatin1Char(Info(f).letter)).arg(i);
        };
        const SettingsSubmit::SubmitAllResult r = SettingsSubmit::AllLabels(s, text);
        QCOMPARE(r.queued, 24);
        QCOMPARE(r.skipped, (QStringList{"Not sent: Channel 2 lower name (empty)",
                                         "Not sent: Relay 5 name (holds &, =, # or ?)"}));
        const QStringList q = queuedCommands(key);
        QCOMPARE(q.size(), 24);
        QCOMPARE(q.first(), QStringLiteral("newdata_sp=l0&cmd2_sp=l&param_sp=0"));
        QCOMPARE(q[5], QStringLiteral("newdata_sp=p0&cmd2_sp=p&param_sp=0"));
        QCOMPARE(q[8], QStringLiteral("newdata_sp=m0&cmd2_sp=m&param_sp=0"));
        QCOMPARE(q[9], QStringLiteral("newdata_sp=m2&cmd2_sp=m&param_sp=2"));
        QCOMPARE(q.last(), QStringLiteral("newdata_sp=o3&cmd2_sp=o&param_sp=3"));
    }

    void alarmSubmit_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("sent");
        QTest::newRow("sent") << "AEAf@@@@@@@"
                              << "Mains Fail" << true;
        QTest::newRow("empty label") << "@@@@@@@@@@@"
                                     << "" << true;
        // A negative pause need not give one of the four characters (-124 gives ">@").
        QTest::newRow("pause -124") << "@@>@@@@@@@@"
                                    << "Mains Fail" << false;
        QTest::newRow("pause -1") << "@@??@@@@@@@"
                                  << "Mains Fail" << false;
        QTest::newRow("no event chosen") << "?EAf@@@@@@@"
                                         << "Mains Fail" << false;
        QTest::newRow("a character left out") << "AEA@@@@@@@"
                                              << "Mains Fail" << false;
        QTest::newRow("label with =") << "AEAf@@@@@@@"
                                      << "a=b" << false;
    }
    void alarmSubmit()
    {
        QFETCH(QString, sequence);
        QFETCH(QString, label);
        QFETCH(bool, sent);
        addSite();
        LocationRecord *rec = LocationAt(Host2Index(key));
        rec->AlarmSeq[3] = QStringLiteral("@@@@@@@@@@@");
        rec->AlarmLabel[3] = QStringLiteral("Alarm 4");
        SettingsSite s;
        s.bind(key);
        QCOMPARE(SettingsSubmit::Alarm(s, 3, sequence, label), sent);
        if (!sent) {
            // Refused as a whole, with one message whatever the reason.
            QCOMPARE(boxes.texts, QStringList{SettingsSubmit::AlarmRefusedMessage(3)});
            QVERIFY(boxes.texts[0].contains(QLatin1String("&, =, # or ?")));
            QVERIFY(boxes.texts[0].endsWith(QLatin1String("Alarm #4 was not sent.")));
            QCOMPARE(queuedCommands(key), QStringList());
            QCOMPARE(rec->AlarmSeq[3], QStringLiteral("@@@@@@@@@@@"));
            QCOMPARE(rec->AlarmLabel[3], QStringLiteral("Alarm 4"));
            return;
        }
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(rec->AlarmSeq[3], sequence);
        QCOMPARE(rec->AlarmLabel[3], label);
        QCOMPARE(queuedCommands(key), (QStringList{"newdata_sp=" + sequence + "&param_sp=0&cmd3_sp=3",
                                                   "newdata_sp=" + label + "&param_sp=1&cmd3_sp=3"}));
        const QStringList events = fx.eventMessages();
        QCOMPARE(events.mid(events.size() - 2),
                 (QStringList{key + " | Command queued: alarm sequence #4 submitted",
                              key + " | Command queued: alarm label #4 submitted"}));
        QCOMPARE(sendHead(), "pw_sp=adm&newdata_sp=" + sequence + "&param_sp=0&cmd3_sp=3");
    }

    void submitAllSequences()
    {
        addSite();
        LocationRecord *rec = LocationAt(Host2Index(key));
        for (int i = 0; i < 9; ++i) {
            rec->AlarmSeq[i] = QString(11, QLatin1Char('@'));
            rec->AlarmLabel[i] = QStringLiteral("Alarm %1").arg(i + 1);
        }
        // What the unit's alarm page gave: one sequence cut short, one label the query cannot carry.
        rec->AlarmSeq[1] = QStringLiteral("@@@");
        rec->AlarmLabel[6] = QStringLiteral("Gate?");
        SettingsSite s;
        s.bind(key);
        QSignalSpy ended(&s, &SettingsSite::submitAllEnded);
        const auto r = SettingsSubmit::AllSequences(s, 3, QStringLiteral("AEAf@@@@@@@"), QStringLiteral("Flood"));
        QCOMPARE(r.queued, 7);
        const QStringList skipped{"Not sent: Alarm #2 (sequence not 11 characters)",
                                  "Not sent: Alarm #7 (label holds &, =, # or ?)"};
        QCOMPARE(r.skipped, skipped);
        for (const QString &line : skipped)
            QVERIFY(fx.eventMessages().contains(key + QStringLiteral(" | ") + line));
        QVERIFY(boxes.texts.isEmpty());
        // The alarm shown first, from the page; then the others in ascending number, from the record.
        QStringList expected{"newdata_sp=AEAf@@@@@@@&param_sp=0&cmd3_sp=3", "newdata_sp=Flood&param_sp=1&cmd3_sp=3"};
        for (int i : {0, 2, 4, 5, 7, 8})
            expected << QStringLiteral("newdata_sp=@@@@@@@@@@@&param_sp=0&cmd3_sp=%1").arg(i)
                     << QStringLiteral("newdata_sp=Alarm %1&param_sp=1&cmd3_sp=%2").arg(i + 1).arg(i);
        QCOMPARE(queuedCommands(key), expected);
        QCOMPARE(rec->AlarmSeq[3], QStringLiteral("AEAf@@@@@@@"));
        QVERIFY(s.submitAllPending(INETThread::SequencesRun));
        drain();
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended[0][0].value<INETThread::SubmitAllRun>(), INETThread::SequencesRun);

        // Nothing that can be sent: the run ends at once and its button opens again.
        for (QString &seq : rec->AlarmSeq)
            seq.clear();
        const auto none = SettingsSubmit::AllSequences(s, 0, QStringLiteral("@@??@@@@@@@"), QStringLiteral("x"));
        QCOMPARE(none.queued, 0);
        QCOMPARE(none.skipped.size(), 9);
        QCOMPARE(none.skipped.first(), QStringLiteral("Not sent: Alarm #1 (sequence pause 1 outside 0 to 3800)"));
        QCOMPARE(ended.size(), 2);
        QVERIFY(ended[1][1].toBool());
        QVERIFY(!s.submitAllPending(INETThread::SequencesRun));
    }

    void submitAllRunEnds_data()
    {
        QTest::addColumn<int>("levelAtEnd");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("admin") << 3 << true;
        QTest::newRow("controller") << 2 << false;
        QTest::newRow("reader") << 1 << false;
    }
    void submitAllRunEnds()
    {
        QFETCH(int, levelAtEnd);
        QFETCH(bool, enabled);
        addSite();
        SettingsSite s;
        s.bind(key);
        QSignalSpy captions(&s, &SettingsSite::submitAllCaption);
        QSignalSpy ended(&s, &SettingsSite::submitAllEnded);
        SettingsSubmit::AllLabels(s, [](LabelFamily, int) { return QStringLiteral("x"); });
        QCOMPARE(captions.last().at(1).toString(), QStringLiteral("Processing #26"));
        QVERIFY(ended.isEmpty());
        drain([&] { site()->setAccLevel(qint16(levelAtEnd)); });
        QCOMPARE(captions.last().at(1).toString(), QStringLiteral("Submit all labels"));
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended[0][0].value<INETThread::SubmitAllRun>(), INETThread::LabelsRun);
        QCOMPARE(ended[0][1].toBool(), enabled);
        QVERIFY(!s.submitAllPending(INETThread::LabelsRun));
    }

    void submitAllRunEndsWithoutCompletion()
    {
        addSite();
        SettingsSite s;
        s.bind(key);
        QSignalSpy ended(&s, &SettingsSite::submitAllEnded);
        // Nothing to send: the run is over at once.
        const auto r = SettingsSubmit::AllLabels(s, [](LabelFamily, int) { return QString(); });
        QCOMPARE(r.queued, 0);
        QCOMPARE(ended.size(), 1);
        QVERIFY(!s.submitAllPending(INETThread::LabelsRun));
        // The queue emptied by a disconnect ends the run too, so its button does not stay closed.
        SettingsSubmit::AllSettings(s, [](ByteFamily, int) { return QStringLiteral("1"); });
        QVERIFY(s.submitAllPending(INETThread::SettingsRun));
        queue()->ClearQue();
        QCOMPARE(ended.size(), 2);
        QCOMPARE(ended[1][0].value<INETThread::SubmitAllRun>(), INETThread::SettingsRun);
        QVERIFY(ended[1][1].toBool());
        QVERIFY(!s.submitAllPending(INETThread::SettingsRun));
    }

    void passwordFollowUps()
    {
        addSite();
        SettingsSite s;
        s.bind(key);
        // A reader or controller password is only sent; the program keeps logging in as admin.
        QVERIFY(SettingsSubmit::Password(s, 2, QStringLiteral("rdr2")));
        QVERIFY(SettingsSubmit::Password(s, 1, QStringLiteral("ctl2")));
        QVERIFY(queue()->PendingSitePassword().isEmpty());
        QVERIFY(!SettingsSubmit::Password(s, 0, QStringLiteral("ab&cd")));
        QVERIFY(!SettingsSubmit::Password(s, 0, QStringLiteral("ab")));
        QVERIFY(SettingsSubmit::Password(s, 0, QStringLiteral("newadm")));
        QCOMPARE(queue()->PendingSitePassword(), QStringLiteral("newadm"));
        QCOMPARE(queuedCommands(key), (QStringList{"newdata_sp=rdr2&cmd2_sp=w", "newdata_sp=ctl2&cmd2_sp=v",
                                                   "newdata_sp=newadm&cmd2_sp=u"}));
        for (const QString &line : fx.eventMessages())
            QVERIFY2(!line.contains(QLatin1String("rdr2")) && !line.contains(QLatin1String("newadm")),
                     qPrintable(line));
        // The commands before it go out with the old password; the new one is adopted on its answer.
        drain();
        QCOMPARE(unit()->calls.last().request, QStringLiteral("pw_sp=adm&newdata_sp=newadm&cmd2_sp=u"));
        QCOMPARE(site()->accPW(), QStringLiteral("newadm"));

        // Below admin level nothing becomes the log-in password.
        site()->setAccLevel(2);
        QVERIFY(SettingsSubmit::Password(s, 0, QStringLiteral("other")));
        QVERIFY(queue()->PendingSitePassword().isEmpty());
    }

    void addressFollowUp()
    {
        addSite();
        SettingsSite s;
        s.bind(key);
        LocationRecord *rec = LocationAt(Host2Index(key));
        rec->StaticIP = {10, 0, 0, 5};
        // A dynamic address moves nothing.
        QVERIFY(SettingsSubmit::Address(s, {"192", "168", "1", "20"}, false));
        QVERIFY(!queue()->IPChangePending());
        QCOMPARE(rec->StaticIP, (std::array<quint8, 4>{192, 168, 1, 20}));
        QVERIFY(!rec->StaticIPEnabled);
        // An octet that rounds beyond 255 refuses the whole address: nothing stored, nothing sent.
        QVERIFY(!SettingsSubmit::Address(s, {"10", "0", "0", "255.5"}, true));
        QCOMPARE(boxes.texts.last(),
                 QStringLiteral("Each part of the IP address must be a number from 0 to 255.  "
                                "The address was not sent."));
        QCOMPARE(rec->StaticIP, (std::array<quint8, 4>{192, 168, 1, 20}));
        QVERIFY(SettingsSubmit::Address(s, {"10", "0", "0", "010"}, true));
        QVERIFY(queue()->IPChangePending());
        // The dynamic one is at the head, where it may be on its way: it stays, and the new one
        // follows it.
        QCOMPARE(queuedCommands(key),
                 (QStringList{"newdata_sp=1921680010201&cmd2_sp=s", "newdata_sp=0100000000100&cmd2_sp=s"}));
    }

    // A static address at which another site of the list already stands is refused before anything
    // is stored or sent, as a duplicate host is refused when a site is created.
    void addressOfAnotherSiteIsRefused()
    {
        addSite();
        CreateLocation(QStringLiteral("10.0.0.7"), QStringLiteral("80"), QStringLiteral("adm"));
        CreateLocation(QStringLiteral("10.0.0.8"), QStringLiteral("81"), QStringLiteral("adm"));
        SettingsSite s;
        s.bind(key);
        LocationRecord *rec = LocationAt(Host2Index(key));
        rec->StaticIP = {10, 0, 0, 5};
        rec->StaticIPEnabled = false;
        QVERIFY(!SettingsSubmit::Address(s, {"10", "0", "0", "7"}, true));
        QCOMPARE(boxes.texts.last(), QStringLiteral("10.0.0.7 already exists in the list.  Host not added."));
        QCOMPARE(rec->StaticIP, (std::array<quint8, 4>{10, 0, 0, 5}));
        QVERIFY(!rec->StaticIPEnabled);
        QVERIFY(queuedCommands(key).isEmpty());
        QVERIFY(!queue()->IPChangePending());
        // Another site's host on another port is no duplicate, nor is a dynamic address.
        boxes.texts.clear();
        QVERIFY(SettingsSubmit::Address(s, {"10", "0", "0", "8"}, true));
        QVERIFY(queue()->IPChangePending());
        QVERIFY(boxes.texts.isEmpty());
    }

    void addressMovesToTheAddressSent()
    {
        addSite();
        SettingsSite s;
        s.bind(key);
        // The settings page the window asked for at its load is still to come.
        queue()->AddQue(QStringLiteral("setdata.htm"), key, QStringLiteral("setdata.htm"), QString(), 5000,
                        QString());
        QVERIFY(SettingsSubmit::Address(s, {"10", "0", "0", "10"}, true));
        QCOMPARE(LocationAt(Host2Index(key))->StaticIP, (std::array<quint8, 4>{10, 0, 0, 10}));
        // It brings the unit's address so far into the record while the command is on its way.
        queue()->tmrQueProc_Timer();
        const QStringList page =
            UnitPages::pageLines(UnitState::defaults(), QStringLiteral("setdata.htm"), 3);
        unit()->complete(QString::fromLatin1(UnitPages::encodeLines(page)));
        QCOMPARE(LocationAt(Host2Index(key))->StaticIP, (std::array<quint8, 4>{192, 168, 1, 20}));
        QCOMPARE(sendHead(), QStringLiteral("pw_sp=adm&newdata_sp=0100000000100&cmd2_sp=s"));
        unit()->complete(QStringLiteral("OK"));
        // The site follows the address the unit was sent.
        QCOMPARE(Host2Index(key), qint16(-1));
        QVERIFY(Host2Index(QStringLiteral("10.0.0.10:80")) >= 0);
        QVERIFY(FindSiteLine(QStringLiteral("10.0.0.10:80")));
    }

    void editsOfAGoneSiteAreDropped_data()
    {
        QTest::addColumn<bool>("removed"); // else a workspace holding the same key was loaded
        QTest::newRow("site removed") << true;
        QTest::newRow("workspace loaded") << false;
    }
    void editsOfAGoneSiteAreDropped()
    {
        QFETCH(bool, removed);
        addSite();
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("80"), QStringLiteral("adm"));
        SettingsSite s;
        s.bind(key);
        QVERIFY(s.present());
        if (removed) {
            QVERIFY(DeleteLocation(MeterAt(Host2Index(key))));
            QCOMPARE(Host2Index(key), qint16(-1));
        } else {
            QVERIFY(ProcessWorkSpaceSave());
            QVERIFY(ProcessWorkSpaceLoad());
            QVERIFY(Host2Index(key) >= 0); // a new site of the same key
        }
        QVERIFY(!s.present());
        QVERIFY(!s.record());
        QVERIFY(!SettingsSubmit::Label(s, LabelFamily::L, 0, QStringLiteral("Tank")));
        QCOMPARE(boxes.texts.last(),
                 key + QStringLiteral(" is no longer in the site list.  The change was not sent."));
        const auto r = SettingsSubmit::AllSettings(s, [](ByteFamily, int) { return QStringLiteral("1"); });
        QCOMPARE(r.queued, 0);
        QCOMPARE(boxes.texts.size(), 2);
        QCOMPARE(queuedCommands(key), QStringList());
        if (!removed)
            QCOMPARE(LocationAt(Host2Index(key))->UnitName, QString());
        // Bringing it online touches no site.
        const bool checked = !removed && LineChecked(FindSiteLine(key));
        s.bringOnline();
        if (!removed)
            QCOMPARE(LineChecked(FindSiteLine(key)), checked);
    }
};

QARN_CORE_TEST_MAIN(tst_SettingsSite)
#include "tst_settingssite.moc"
