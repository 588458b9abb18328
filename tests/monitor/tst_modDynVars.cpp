// Expansion of the dynamic template variables for one site, in plain and in HTML form: every
// variable, channel numbers, alarm markers, relay and state forms, texts of the unit escaped only
// where they go into HTML, and text that merely looks like a variable left alone.
#include "../core/CoreTestSupport.h"
#include "LogClock.h"
#include "modDynVars.h"

#include <QLocale>

namespace {
// The markup expected for an input or LED whose state is on in an HTML log, a green span, while
// DotOff is the same span in grey; the "html: states as dots" row maps Door (on), Gate (off),
// Service (off) and Ready (on) to DotOn, DotOff, DotOff, DotOn.
const QString DotOn =
    QStringLiteral("<span style=\"font-family: Marlett; font-size: 25px; color: #0F0;\">n</span>");
const QString DotOff =
    QStringLiteral("<span style=\"font-family: Marlett; font-size: 25px; color: #CCC;\">n</span>");
// A header template beginning with this tag makes the site's log an HTML document; fillSite puts
// it in LogFormat[0] only when html is true, and htmlDecidedByTheHeaderTemplate checks which
// headers count.
const QString HtmlHeader = QStringLiteral("<html><head></head><body>");
} // namespace

class tst_modDynVars : public QObject
{
    Q_OBJECT

    // Site 1 of two: its index differs from 0, so a mix-up of sites shows.
    static LocationRecord &site() { return (*LocationAt(1)); }

    // Writes a fixed record into site 1 that every expected string in this file is worked out
    // from; html picks the header template and markers turns on the alarm symbols appended to
    // values.
    void fillSite(bool html, bool markers)
    {
        LocationRecord &r = site();
        const QStringList names{"Inlet", "Outlet", "Temp", "Level"};
        const QStringList units{"V", "A", "F", "dB"};
        // Each value is written with the pattern "0.00": 70.125 has an exact binary form and is a
        // true half, so it becomes "70.13", and -3.5 becomes "-3.50".
        const float values[] = {1.5f, 2.25f, 70.125f, -3.5f};
        for (int i = 0; i < 4; ++i) {
            r.Channels[i].Name = names[i];
            r.Channels[i].Units = units[i];
            r.Channels[i].ScaledValue = values[i];
            r.Channels[i].ValueFormat = QStringLiteral("0.00");
            // Both alarm flags of each channel are cleared first, so after the lines below only
            // channels 1, 3 and 4 carry alarms.
            r.LowerAlarm[i].Active = false;
            r.UpperAlarm[i].Active = false;
        }
        r.LowerAlarm[0].Active = true;                          // channel 1 below its limit
        // With both alarms on, channel 3 is given the lower symbol "*" in the markers row, not
        // "#".
        r.LowerAlarm[2].Active = r.UpperAlarm[2].Active = true; // channel 3 both
        r.UpperAlarm[3].Active = true;                          // channel 4 above
        r.ExtInput[0] = {QStringLiteral("Door"), true};
        r.ExtInput[1] = {QStringLiteral("Gate"), false};
        r.CustomLED[0] = {QStringLiteral("Service"), false};
        r.CustomLED[1] = {QStringLiteral("Ready"), true};
        for (int i = 0; i < 6; ++i)
            r.Relay[i].IsOn = 0;
        // Relays 1 and 3 on give "1,0,1,0,0,0" for %relaystates; relay 5 with byte 2 is written as
        // 0 there and grey in HTML.
        r.Relay[0].IsOn = 1;
        r.Relay[2].IsOn = 1;
        r.Relay[4].IsOn = 2; // anything but 1 counts as off
        r.Logging.LogAppendMarkers = markers;
        // The first symbol is appended to a value under its lower limit, the second to one over
        // its upper limit.
        r.Logging.LogAlarmSym = {QStringLiteral("*"), QStringLiteral("#")};
        r.Logging.LogFormat[0] = html ? HtmlHeader : QString();
        // The second format template is cleared so that it adds nothing to what a row sees.
        r.Logging.LogFormat[1].clear();
    }

private slots:
    void initTestCase()
    {
        // In the C locale the time stamp uses "/" between date parts and ":" between time parts,
        // as the "time stamp" row expects.
        QLocale::setDefault(QLocale::c());
        // A fixed clock makes the time stamp the same text in every run.
        LogClock::setClock([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4)); });
    }
    void init()
    {
        // After the reset and one append the table holds two sites, so index 1 is valid and 2 is
        // past the end.
        ProgramSiteTable().resetSites();
        ProgramSiteTable().appendSite();
        MeterAt(0)->setHostPortIDx(QStringLiteral("10.0.0.9:81"));
        MeterAt(1)->setHostPortIDx(QStringLiteral("10.0.0.5:80"));
        // Site 0 gets another key and a name that would show in any result read from the wrong
        // site.
        LocationAt(0)->Channels[0].Name = QStringLiteral("WRONG SITE");
    }
    void cleanupTestCase()
    {
        ProgramSiteTable().discardSites();
        LogClock::setClock({});
    }

    void expansion_data()
    {
        QTest::addColumn<bool>("html");
        QTest::addColumn<bool>("markers");
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("expected");
        // One outer span carries the font; each of the six relays, in order, gets a green span if
        // on and a grey one otherwise, so relays 1 and 3 are green and relay 5 (byte 2) is grey.
        const QString relaysHtml = QStringLiteral("<span style=\"font-family: Marlett; font-size: 25px;\">") +
                                   QStringLiteral("<span style=\"color: #0F0;\">n</span>") +
                                   QStringLiteral("<span style=\"color: #CCC;\">n</span>") +
                                   QStringLiteral("<span style=\"color: #0F0;\">n</span>") +
                                   QStringLiteral("<span style=\"color: #CCC;\">n</span>").repeated(3) +
                                   QStringLiteral("</span>");
        auto row = [](const char *name, bool html, bool markers, const QString &t, const QString &e) {
            QTest::newRow(name) << html << markers << t << e;
        };
        row("site key", false, false, "%sitename", "10.0.0.5:80");
        row("time stamp", false, false, "[%timestamp]", "[03/07/26 09:05:04]");
        row("channel names", false, false, "%mtrname1 %mtrname2 %mtrname3 %mtrname4",
            "Inlet Outlet Temp Level");
        row("values without markers", false, false, "%mtrval1|%mtrval2|%mtrval3|%mtrval4",
            "1.50 V|2.25 A|70.13 F|-3.50 dB");
        row("markers: lower, none, both, upper", false, true, "%mtrval1|%mtrval2|%mtrval3|%mtrval4",
            "1.50 V*|2.25 A|70.13 F*|-3.50 dB#");
        row("inputs", false, false, "%extname1=%extval1 %extname2=%extval2", "Door=1 Gate=0");
        row("leds", false, false, "%custname1=%custval1 %custname2=%custval2", "Service=0 Ready=1");
        row("relays 1 and 3 on", false, false, "%relaystates", "1,0,1,0,0,0");
        row("every relay text replaced", false, false, "%relaystates/%relaystates",
            "1,0,1,0,0,0/1,0,1,0,0,0");
        // The variable name is matched as %mtrval1, and the trailing "0" stays as literal text.
        row("channel 10 is channel 1 and a 0", false, false, "%mtrval10", "1.50 V0");
        // Only channels 1 to 4 and inputs and LEDs 1 and 2 are replaced; an index outside that
        // range leaves the whole variable untouched.
        row("no channel 5", false, false, "%mtrval5 %mtrname5 %extval3 %custname0",
            "%mtrval5 %mtrname5 %extval3 %custname0");
        row("case matters", false, false, "%SITENAME %SiteName", "%SITENAME %SiteName");
        row("alarm name left for the alarm mail", false, false, "%alarmname on %sitename",
            "%alarmname on 10.0.0.5:80");
        row("no variables", false, false, "plain text, 100%", "plain text, 100%");
        row("html: states as dots", true, false, "%extval1%extval2%custval1%custval2",
            DotOn + DotOff + DotOff + DotOn);
        row("html: relays", true, false, "%relaystates", relaysHtml);
        row("html: alarmed value wrapped", true, false, "%mtrval1",
            "<span style=\"background-color: #F88;\">1.50 V</span>");
        // With markers on but no alarm on channel 2, the value gets neither a span nor a symbol.
        row("html: value without alarm", true, true, "%mtrval2", "2.25 A");
        row("html: marker inside the span", true, true, "%mtrval4",
            "<span style=\"background-color: #F88;\">-3.50 dB#</span>");
        row("html: names", true, false, "<td>%mtrname1</td><td>%extname1</td>",
            "<td>Inlet</td><td>Door</td>");
    }
    void expansion()
    {
        QFETCH(bool, html);
        QFETCH(bool, markers);
        QFETCH(QString, templ);
        QFETCH(QString, expected);
        // The site is filled anew for each row, so a row's html and markers flags do not carry
        // over to the next.
        fillSite(html, markers);
        QCOMPARE(ProcDynDataReplacements(MeterAt(1), templ), expected);
    }

    // The time stamp is written with the user's date and time separators.
    void timestampUsesTheUsersSeparators_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("US") << QLocale(QLocale::English, QLocale::UnitedStates) << "03/07/26 09:05:04";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "03.07.26 09:05:04";
        // Finnish also changes the time separator, to ".", while the C locale would give "/" and
        // ":".
        QTest::newRow("Finnish") << QLocale(QLocale::Finnish, QLocale::Finland) << "03.07.26 09.05.04";
    }
    void timestampUsesTheUsersSeparators()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        fillSite(false, false);
        QLocale::setDefault(locale);
        const QString text = ProcDynDataReplacements(MeterAt(1), QStringLiteral("%sitename %timestamp"));
        // The C locale is put back before the comparison, because a failing QCOMPARE returns at
        // once and would leave the locale changed for later tests.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(text, QStringLiteral("10.0.0.5:80 ") + expected);
    }

    // Names and units come from the unit: in an HTML log they are text, never markup; in a text
    // that is not an HTML document (an e-mail) they stay as the unit gave them, in either format.
    void unitTextsEscapedOnlyInHtmlDocuments_data()
    {
        QTest::addColumn<bool>("html");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("expected");
        // In the log document, &, <, > and " in names and units become entities, while the alarm
        // span around channel 1's value stays markup.
        const int log = int(DynVarTarget::LogDocument);
        const int text = int(DynVarTarget::Text);
        QTest::newRow("plain log") << false << log << "<b>A&B</b>|<i>|1.50 <u>|x\"y";
        QTest::newRow("html log") << true << log
                                  << "&lt;b&gt;A&amp;B&lt;/b&gt;|&lt;i&gt;|"
                                     "<span style=\"background-color: #F88;\">1.50 &lt;u&gt;</span>|x&quot;y";
        // With the Text target the texts are left raw, yet an HTML site still wraps the alarmed
        // value in its span.
        QTest::newRow("plain site, e-mail text") << false << text << "<b>A&B</b>|<i>|1.50 <u>|x\"y";
        QTest::newRow("html site, e-mail text")
            << true << text << "<b>A&B</b>|<i>|<span style=\"background-color: #F88;\">1.50 <u></span>|x\"y";
    }
    void unitTextsEscapedOnlyInHtmlDocuments()
    {
        QFETCH(bool, html);
        QFETCH(int, target);
        QFETCH(QString, expected);
        fillSite(html, false);
        // These overrides come after fillSite so that they replace its names and units.
        site().Channels[0].Name = QStringLiteral("<b>A&B</b>");
        site().Channels[0].Units = QStringLiteral("<u>");
        site().ExtInput[0].Name = QStringLiteral("<i>");
        site().CustomLED[0].Name = QStringLiteral("x\"y");
        QCOMPARE(ProcDynDataReplacements(MeterAt(1),
                                         QStringLiteral("%mtrname1|%extname1|%mtrval1|%custname1"),
                                         DynVarTarget(target)),
                 expected);
    }

    void htmlDecidedByTheHeaderTemplate_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("expected");
        // The tag is matched without regard to case, but only at the very start: a leading blank
        // or an empty header gives the plain "1".
        QTest::newRow("upper case") << "<HTML><body>" << DotOn;
        QTest::newRow("mixed case") << "<Html>" << DotOn;
        QTest::newRow("blank before") << " <html>"
                                      << "1";
        QTest::newRow("empty") << ""
                               << "1";
    }
    void htmlDecidedByTheHeaderTemplate()
    {
        QFETCH(QString, header);
        QFETCH(QString, expected);
        fillSite(false, false);
        site().Logging.LogFormat[0] = header;
        site().Logging.LogFile = QStringLiteral("/tmp/x.txt"); // the extension plays no part
        QCOMPARE(ProcDynDataReplacements(MeterAt(1), QStringLiteral("%extval1")), expected);
    }

    // A name holding a later variable has it expanded (the steps see what earlier ones inserted),
    // while text inserted by a step is not expanded again by that step.
    void laterStepsSeeInsertedText()
    {
        fillSite(false, false);
        // The relay step runs after the name step and expands "%relaystates" inside the inserted
        // name, while the "%mtrname2" inserted by the name step stays as it is.
        site().Channels[0].Name = QStringLiteral("%relaystates");
        site().Channels[1].Name = QStringLiteral("%mtrname2");
        QCOMPARE(ProcDynDataReplacements(MeterAt(1), QStringLiteral("%mtrname1 %mtrname2")),
                 QStringLiteral("1,0,1,0,0,0 %mtrname2"));
    }

    // The clock (which reads the time zone) is read only for a text that holds the time stamp: an
    // alarm e-mail's subject and text do not pay for it.
    void clockReadOnlyForTheTimeStamp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("reads");
        QTest::newRow("subject") << "Alarm at %sitename: %mtrname1 %mtrval1 %relaystates" << 0;
        QTest::newRow("no variables") << "Level low" << 0;
        QTest::newRow("time stamp") << "%timestamp %mtrval1" << 1;
    }
    void clockReadOnlyForTheTimeStamp()
    {
        QFETCH(QString, text);
        QFETCH(int, reads);
        fillSite(false, false);
        int read = 0;
        // The counting clock captures a local by reference and counts every read.
        LogClock::setClock([&read] {
            ++read;
            return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4));
        });
        const QString expanded = ProcDynDataReplacements(MeterAt(1), text);
        // The plain clock is restored before the comparisons, since a failing QCOMPARE returns and
        // would leave the clock holding a reference to the gone local.
        LogClock::setClock([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4)); });
        QCOMPARE(read, reads);
        // Every variable in each text must still be replaced, so the saved clock read is not paid
        // for with text left unexpanded.
        QVERIFY(!expanded.contains(QLatin1Char('%')));
    }

    void invalidIndexGivesEmptyText_data()
    {
        QTest::addColumn<int>("idx");
        QTest::newRow("-1") << -1;
        // With two sites after init, index 2 is the first one past the end.
        QTest::newRow("past the end") << 2;
    }
    void invalidIndexGivesEmptyText()
    {
        QFETCH(int, idx);
        // An invalid site gives an empty string even for text that holds no variable.
        QCOMPARE(ProcDynDataReplacements(MeterAt(idx), QStringLiteral("no variables")), QString());
        QCOMPARE(ProcDynDataReplacements(MeterAt(idx), QStringLiteral("%sitename")), QString());
    }
};

QARN_CORE_TEST_MAIN(tst_modDynVars)
#include "tst_modDynVars.moc"
