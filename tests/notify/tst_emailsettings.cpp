// The text forms of the e-mail settings: recipient entries, daily time windows as each reader
// takes them, the Authentication value and the defaults of a workspace load.
#include "EmailEntry.h"
#include "EmailSettings.h"
#include "ProgramOptions.h"
#include "TimeWindow.h"
#include "modMain.h"

#include <QCoreApplication>
#include <QTest>

namespace {
// B is the one-character separator between an entry's Email, Name and TimeWindow in its text form,
// and every multi-field text in these rows is built with it.
const QString B(QChar(8));
}

class tst_EmailSettings : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives a stored text, the three fields EmailEntry::fromText must read from it, and
    // whether the entry then counts as free.
    void entryRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("free");
        QTest::newRow("workspace reset: empty text") << "" << QStringList{"", "", ""} << true;
        // Two separators alone split into three empty parts, so this row must read exactly like
        // the empty text of a workspace reset: all fields empty and free.
        QTest::newRow("empty row of the master list") << B + B << QStringList{"", "", ""} << true;
        QTest::newRow("address only, no window") << "a@x.test" << QStringList{"a@x.test", "", ""} << false;
        QTest::newRow("all three") << "a@x.test" + B + "Ann" + B + "08:00 - 17:00"
                                   << QStringList{"a@x.test", "Ann", "08:00 - 17:00"} << false;
        // Splitting on B gives four parts here, and only the first three land in fields, so the
        // "extra" part is dropped without error.
        QTest::newRow("parts after the third ignored") << "a@x.test" + B + "Ann" + B + "Always" + B + "extra"
                                                       << QStringList{"a@x.test", "Ann", "Always"} << false;
        // Being free follows the address alone: a name and a window without an address still leave
        // the row free.
        QTest::newRow("name without address is free")
            << B + "Ann" + B + "Always" << QStringList{"", "Ann", "Always"} << true;
    }
    void entryRead()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        QFETCH(bool, free);
        const EmailEntry e = EmailEntry::fromText(text);
        // The braces keep the list's commas from being taken as QCOMPARE's argument separators.
        QCOMPARE((QStringList{e.Email, e.Name, e.TimeWindow}), fields);
        QCOMPARE(e.isFree(), free);
    }

    void entryWrite()
    {
        // A default entry writes as two separators around three empty fields, the same text that
        // row 27 reads back as free.
        QCOMPARE(EmailEntry().toText(), B + B);
        const EmailEntry e{QStringLiteral("a@x.test; b@y.test"), QStringLiteral("Night shift"),
                           QStringLiteral("22:00 - 06:00")};
        QCOMPARE(e.toText(), "a@x.test; b@y.test" + B + "Night shift" + B + "22:00 - 06:00");
        // The round trip needs the field texts to hold no B: a "; "-joined address list and a
        // window past midnight must come back unchanged.
        const EmailEntry back = EmailEntry::fromText(e.toText());
        QCOMPARE(back.Email, e.Email);
        QCOMPARE(back.Name, e.Name);
        QCOMPARE(back.TimeWindow, e.TimeWindow);
    }

    // The notification pass's test of a window at a local time.
    void inside_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("inside");
        const QString day = QStringLiteral("08:00 - 17:00");
        // Windows are half-open: 08:00 is inside 08:00 - 17:00, 16:59 is the last inside minute
        // and 17:00 is outside.
        QTest::newRow("day, at its start") << day << "08:00" << true;
        QTest::newRow("day, last minute") << day << "16:59" << true;
        QTest::newRow("day, at its end") << day << "17:00" << false;
        QTest::newRow("day, before") << day << "07:59" << false;
        // When the start is later than the end, the window wraps past midnight: 22:00 - 06:00
        // covers 22:00 to 23:59 and 00:00 to 05:59, while 21:59 is outside.
        const QString night = QStringLiteral("22:00 - 06:00");
        QTest::newRow("night, at its start") << night << "22:00" << true;
        QTest::newRow("night, midnight") << night << "00:00" << true;
        QTest::newRow("night, last minute") << night << "05:59" << true;
        QTest::newRow("night, at its end") << night << "06:00" << false;
        QTest::newRow("night, afternoon") << night << "21:59" << false;
        // An end of 24:00 is accepted and keeps 23:59 inside, so this window covers the whole day.
        QTest::newRow("whole day, first minute") << "00:00 - 24:00"
                                                 << "00:00" << true;
        QTest::newRow("whole day, last minute") << "00:00 - 24:00"
                                                << "23:59" << true;
        // Equal ends give an empty window rather than a whole day.
        QTest::newRow("equal ends") << "08:00 - 08:00"
                                    << "08:00" << false;
        QTest::newRow("minutes count") << "08:30 - 08:45"
                                       << "08:44" << true;
        QTest::newRow("minutes count, before") << "08:30 - 08:45"
                                               << "08:29" << false;
        // Single-digit hours, as TimeWindow::Specified writes them, must match zero-padded times.
        QTest::newRow("editor text without leading zero") << "9:00 - 16:00"
                                                          << "09:00" << true;
        QTest::newRow("no blanks") << "08:00-17:00"
                                   << "12:00" << true;
        // The colon makes the notification pass treat "08:00" as a specified window, but with no
        // dash there is no range, so no time falls inside.
        QTest::newRow("colon but no dash") << "08:00"
                                           << "08:00" << false;
        QTest::newRow("Always") << "Always"
                                << "03:00" << true;
        QTest::newRow("always in any case") << "aLWAYS"
                                            << "03:00" << true;
        // The stored value "1" counts as Always, and "0" at row 101 as Never.
        QTest::newRow("older Always") << "1"
                                      << "03:00" << true;
        QTest::newRow("Never") << "Never"
                               << "12:00" << false;
        QTest::newRow("empty") << ""
                               << "12:00" << false;
        QTest::newRow("zero") << "0"
                              << "12:00" << false;
        // Without a colon the pass does not treat the text as a time window, so a dash alone gives
        // Never.
        QTest::newRow("dash without colon") << "8 - 17"
                                            << "12:00" << false;
    }
    void inside()
    {
        QFETCH(QString, window);
        QFETCH(QString, time);
        QFETCH(bool, inside);
        QCOMPARE(TimeWindow::IsInside(window, QTime::fromString(time, QStringLiteral("hh:mm"))), inside);
    }

    // The two readers of the forms: the pass (":" and "always" in any case) and the master list's
    // time editor ("-" and only "Always" itself).
    void readers_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("pass");
        QTest::addColumn<int>("editor");
        using K = TimeWindow::Kind;
        // The readers differ in three cases: the editor takes only "Always" in exactly that case,
        // it needs a dash where the pass needs a colon, so "08:00" and "8 - 17" come out opposite.
        QTest::newRow("Always") << "Always" << int(K::Always) << int(K::Always);
        QTest::newRow("always") << "always" << int(K::Always) << int(K::Never);
        QTest::newRow("1") << "1" << int(K::Always) << int(K::Always);
        QTest::newRow("Never") << "Never" << int(K::Never) << int(K::Never);
        QTest::newRow("empty") << "" << int(K::Never) << int(K::Never);
        QTest::newRow("specified") << "08:00 - 17:00" << int(K::Specified) << int(K::Specified);
        QTest::newRow("colon only") << "08:00" << int(K::Specified) << int(K::Never);
        QTest::newRow("dash only") << "8 - 17" << int(K::Never) << int(K::Specified);
    }
    void readers()
    {
        QFETCH(QString, window);
        QFETCH(int, pass);
        QFETCH(int, editor);
        QCOMPARE(int(TimeWindow::Classify(window)), pass);
        QCOMPARE(int(TimeWindow::EditorKind(window)), editor);
    }

    void editorBoxes_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("specified") << "08:00 - 17:30" << QStringList{"08", "00", "17", "30"};
        QTest::newRow("missing end") << "08:00 -" << QStringList{"08", "00", "", ""};
        // Only the first two "-" parts are read, and in each only the first two ":" parts: 1:2:3
        // gives 1 and 2, and 4:5 gives 4 and 5.
        QTest::newRow("further parts ignored") << "1:2:3 - 4:5 - 6" << QStringList{"1", "2", "4", "5"};
    }
    void editorBoxes()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, boxes);
        const TimeWindow::Times t = TimeWindow::EditorTimes(window);
        QCOMPARE((QStringList{t.startHH, t.startMM, t.endHH, t.endMM}), boxes);
        // Specified trims each box and joins the four as "H:MM - H:MM" without padding, so " 9"
        // becomes "9".
        QCOMPARE(TimeWindow::Specified({QStringLiteral(" 9"), QStringLiteral("00 "), QStringLiteral("16"),
                                        QStringLiteral("00")}),
                 QStringLiteral("9:00 - 16:00"));
    }

    // Stored credentials are ignored until ReqAuth is set; then they are joined with a colon
    // exactly as stored, so two empty ones still give ":".
    void authenticationOnlyWhenRequired()
    {
        EmailSettingsRecord s;
        s.AuthUN = QStringLiteral("dXNlcg==");
        s.AuthPW = QStringLiteral("cHc=");
        QCOMPARE(EmailAuthentication(s), QString());
        s.ReqAuth = true;
        QCOMPARE(EmailAuthentication(s), QStringLiteral("dXNlcg==:cHc="));
        s.AuthUN.clear();
        s.AuthPW.clear();
        QCOMPARE(EmailAuthentication(s), QStringLiteral(":"));
    }

    void defaultsOfAWorkspaceLoad()
    {
        // The app title is set first because the defaults' SendersName must equal it.
        Options().setAppTitle(MakeAppTitle());
        const EmailSettingsRecord d = DefaultEmailSettings();
        // Every master-list row of a workspace load's defaults is free.
        for (const QString &e : d.Emails)
            QVERIFY(EmailEntry::fromText(e).isFree());
        QCOMPARE(d.SMTPServer, QString());
        QCOMPARE(d.SMTPPort, qint16(25));
        QVERIFY(!d.ReqAuth && !d.UseOutlook);
        QVERIFY(d.AuthUN.isEmpty() && d.AuthPW.isEmpty());
        QCOMPARE(d.SendersName, Options().AppTitle());
        QVERIFY(d.SendersEmail.contains(QLatin1Char('@')));
        QCOMPARE(d.Subject, QStringLiteral("%alarmname triggered on %sitename at %timestamp"));
        QCOMPARE(d.AdditionalMsg, QString());
        // Before any workspace load the record is empty and the port 0.
        const EmailSettingsRecord start;
        QCOMPARE(start.SMTPPort, qint16(0));
        QVERIFY(start.SendersName.isEmpty() && start.Subject.isEmpty());
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_EmailSettings)
#include "tst_emailsettings.moc"
