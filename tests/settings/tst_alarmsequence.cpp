// The alarm sequences' form: the event and action lists, the 11 characters built from an event,
// three actions and three pauses (a pause rounded first, both of its characters from the rounded
// value), characters no code can hold, the sequence read back, and which sequences and labels a
// unit takes.
#include "../core/CoreTestSupport.h"
#include "AlarmSequence.h"
#include "Ansi.h"

namespace {
// The place each logged error is charged to; the error text the charactersNoCodeHolds rows expect,
// "in procedure ConstructSequence of Form frmSettings", is built from these three strings.
const TrapSite Site{QStringLiteral("ConstructSequence"), QStringLiteral("Form"), QStringLiteral("frmSettings")};

// A sequence from its 8-bit codes.
QString fromCodes(const QList<int> &codes)
{
    // Each int is cut to one byte and the bytes go through Ansi::toUnicode, so a code above 127,
    // such as 255, becomes the same character that ConstructSequence returns for it, and the two
    // strings compare equal.
    QByteArray b;
    for (int c : codes)
        b += char(c);
    return Ansi::toUnicode(b);
}
} // namespace

class tst_AlarmSequence : public QObject
{
    Q_OBJECT

private slots:
    // Cleared once, so that entries left by an earlier run cannot fail the empty-log check in
    // construct.
    void initTestCase() { QFile::remove(ErrorLogFile()); }

    // The index into each list is the code a sequence holds, so event 32 and action 23 are the
    // highest codes; they appear as '`' and 'W' in the refusal rows.
    void lists()
    {
        const QStringList &e = AlarmSequence::SeqEvents();
        QCOMPARE(e.size(), 33);
        QCOMPARE(e[0], QStringLiteral("Disabled"));
        QCOMPARE(e[1], QStringLiteral("Lower ON (CH1)"));
        QCOMPARE(e[6], QStringLiteral("Lower ON (CH1 OR CH2)"));
        QCOMPARE(e[10], QStringLiteral("Lower OFF (CH4)"));
        QCOMPARE(e[17], QStringLiteral("Upper ON (CH1 AND CH2)"));
        QCOMPARE(e[24], QStringLiteral("Upper OFF (CH1 OR CH2)"));
        QCOMPARE(e[25], QStringLiteral("External 1 ON"));
        QCOMPARE(e[28], QStringLiteral("External 1 OR 2 ON"));
        QCOMPARE(e[31], QStringLiteral("External 1 AND 2 OFF"));
        QCOMPARE(e[32], QStringLiteral("External 1 OR 2 OFF"));
        const QStringList &a = AlarmSequence::SeqActions();
        QCOMPARE(a.size(), 24);
        QCOMPARE(a[0], QStringLiteral("No Action"));
        QCOMPARE(a[1], QStringLiteral("Turn ON Custom 1"));
        QCOMPARE(a[4], QStringLiteral("Turn OFF Custom 2"));
        QCOMPARE(a[5], QStringLiteral("Momentary: Relay 1"));
        QCOMPARE(a[16], QStringLiteral("Latch: Relay 6"));
        QCOMPARE(a[17], QStringLiteral("Unlatch: Relay 1"));
        QCOMPARE(a[23], QStringLiteral("Reset the Unit"));
    }

    void construct_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<QList<int>>("actions");
        QTest::addColumn<QList<double>>("pauses");
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QList<int>>("readBack"); // the pauses the sequence reads back as
        const QList<int> none{0, 0, 0};
        // A sequence is laid out as event, action 1, two pause characters, action 2, two pause
        // characters, action 3, two pause characters and a closing '@', with each code shifted up
        // by 64. A pause of 100 is one 62 and 38 over, so it is written 'A' (64+1) then 'f'
        // (64+38), and it reads back as 1*62+38.
        QTest::newRow("relay 1 pulse, pause 100")
            << 1 << QList<int>{5, 0, 0} << QList<double>{100, 0, 0} << "AEAf@@@@@@@" << QList<int>{100, 0, 0};
        QTest::newRow("disabled, no actions") << 0 << none << QList<double>{0, 0, 0} << "@@@@@@@@@@@"
                                              << QList<int>{0, 0, 0};
        // 3800 is 61*62 + 18, which gives '}' (125) then 'R' (82).
        QTest::newRow("longest pause") << 0 << none << QList<double>{3800, 0, 0} << "@@}R@@@@@@@"
                                       << QList<int>{3800, 0, 0};
        // Rounded first: 61.6 is 62, one 62 and nothing more.
        QTest::newRow("61.6 rounds to 62") << 0 << none << QList<double>{61.6, 0, 0} << "@@A@@@@@@@@"
                                           << QList<int>{62, 0, 0};
        QTest::newRow("123.7 rounds to 124") << 0 << none << QList<double>{0, 123.7, 0} << "@@@@@B@@@@@"
                                             << QList<int>{0, 124, 0};
        // Rounding goes to even: 12.5 gives 12 ('L' is 64+12), 0.5 gives 0 and 1.5 gives 2 ('@B').
        QTest::newRow("halves to even") << 0 << none << QList<double>{12.5, 0.5, 1.5} << "@@@L@@@@@B@"
                                        << QList<int>{12, 0, 2};
        // 62 is one whole 62 with nothing over, so it becomes 'A@' rather than anything in the
        // second character alone.
        QTest::newRow("62 carries") << 0 << none << QList<double>{0, 0, 62} << "@@@@@@@@A@@"
                                    << QList<int>{0, 0, 62};
        // Every character the pauses and the last event take, as they go to the unit.
        QTest::newRow("high codes") << 32 << QList<int>{22, 23, 14} << QList<double>{3800, 3747, 3686}
                                    << "`V}RW|[N{\\@" << QList<int>{3800, 3747, 3686};
        QTest::newRow("] and ^") << 27 << QList<int>{11, 0, 0} << QList<double>{29, 30, 0} << "[K@]@@^@@@@"
                                 << QList<int>{29, 30, 0};
        // -1 gives floor(-1/62) = -1, so '?', and a remainder of -1, also '?'; read back as -1*62
        // + -1, it comes out as -63 rather than -1.
        QTest::newRow("pause -1") << 0 << none << QList<double>{-1, 0, 0} << "@@??@@@@@@@" << QList<int>{-63, 0, 0};
        QTest::newRow("pause -124") << 0 << none << QList<double>{-124, 0, 0} << "@@>@@@@@@@@"
                                    << QList<int>{-124, 0, 0};
        // A -1 for the event, action 1 or action 3 is written '?' (64-1) and reads back as -1.
        QTest::newRow("nothing chosen") << -1 << QList<int>{-1, 3, -1} << QList<double>{0, 0, 0} << "??@@C@@?@@@"
                                        << QList<int>{0, 0, 0};
    }
    void construct()
    {
        QFETCH(int, event);
        QFETCH(QList<int>, actions);
        QFETCH(QList<double>, pauses);
        QFETCH(QString, sequence);
        QFETCH(QList<int>, readBack);
        AlarmSequence::Steps steps;
        steps.event = event;
        for (int k = 0; k < 3; ++k) {
            steps.actions[k] = actions[k];
            steps.pauses[k] = pauses[k];
        }
        // The built text must match exactly, and ParseSequence must give back the event and the
        // actions unchanged; the pauses come back as the values in readBack, not as the unrounded
        // input.
        QCOMPARE(AlarmSequence::ConstructSequence(steps, Site), sequence);
        const auto d = AlarmSequence::ParseSequence(sequence);
        QVERIFY(d);
        QCOMPARE(d->event, event);
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(d->actions[k], actions[k]);
            QCOMPARE(d->pauses[k], readBack[k]);
        }
        // Every row here, the negative pauses and the -1 codes included, must leave the error log
        // empty.
        QVERIFY(errorLogText().isEmpty());
    }

    void charactersNoCodeHolds_data()
    {
        QTest::addColumn<double>("pause");
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QString>("error");
        // 64 + floor(-3969 / 62) is -1; 64 + 11904 / 62 is 256: the first character of the pause
        // is left out, the second stays.
        QTest::newRow("-3969") << -3969.0 << fromCodes({64, 64, 63, 64, 64, 64, 64, 64, 64, 64})
                               << "Error 5 (Invalid procedure call or argument) in procedure ConstructSequence "
                                  "of Form frmSettings";
        QTest::newRow("11904") << 11904.0 << fromCodes({64, 64, 64, 64, 64, 64, 64, 64, 64, 64})
                               << "Error 5 (Invalid procedure call or argument)";
        // 11903 is 191 sixty-twos and 61 over, so its codes are 255 and 125, both still one byte;
        // 11904 pushes the first code to 256.
        QTest::newRow("11903 still fits") << 11903.0 << fromCodes({64, 64, 255, 125, 64, 64, 64, 64, 64, 64, 64})
                                          << "";
        // Too large for a whole number: both characters are left out.
        QTest::newRow("1e12") << 1e12 << fromCodes({64, 64, 64, 64, 64, 64, 64, 64, 64}) << "Error 6 (Overflow)";
    }
    void charactersNoCodeHolds()
    {
        QFETCH(double, pause);
        QFETCH(QString, sequence);
        QFETCH(QString, error);
        // Removed for each row, since each row looks for its own error text, or for none.
        QFile::remove(ErrorLogFile());
        AlarmSequence::Steps steps;
        steps.event = 0;
        steps.actions = {0, 0, 0};
        steps.pauses = {pause, 0, 0};
        QCOMPARE(AlarmSequence::ConstructSequence(steps, Site), sequence);
        if (error.isEmpty())
            QVERIFY(errorLogText().isEmpty());
        else
            QVERIFY2(errorLogText().contains(error), qPrintable(errorLogText()));
        // Whatever ConstructSequence returns in these rows, a unit must refuse it; this includes
        // the 11903 row, whose pause lies beyond 3800.
        QVERIFY(!AlarmSequence::SequenceRefusal(sequence).isEmpty());
    }

    // Only an exact length of 11 characters is parsed; shorter, longer and empty strings are all
    // refused with the same reason.
    void parseNeedsElevenCharacters_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::newRow("empty") << "";
        QTest::newRow("10") << "AEAf@@@@@@";
        QTest::newRow("12") << "AEAf@@@@@@@@";
    }
    void parseNeedsElevenCharacters()
    {
        QFETCH(QString, sequence);
        QVERIFY(!AlarmSequence::ParseSequence(sequence));
        QCOMPARE(AlarmSequence::SequenceRefusal(sequence), QStringLiteral("not 11 characters"));
    }

    // An empty reason means a unit takes the sequence; otherwise the text names the part that
    // fails.
    void refusal_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QString>("why"); // empty: a unit takes it
        QTest::newRow("relay pulse") << "AEAf@@@@@@@" << "";
        QTest::newRow("last event, last action, longest pause") << "`W}R@@@@@@@" << "";
        QTest::newRow("event beyond the list") << "aEAf@@@@@@@" << "no event of the list";
        QTest::newRow("no event chosen") << "?EAf@@@@@@@" << "no event of the list";
        QTest::newRow("action beyond the list") << "A@@@X@@@@@@" << "action 2 not of the list";
        // '}S' is 61*62 + 19 = 3801, one over the longest pause.
        QTest::newRow("pause 3801") << "@@}S@@@@@@@" << "pause 1 outside 0 to 3800";
        QTest::newRow("negative pause") << "@@@@@@@@>@@" << "pause 3 outside 0 to 3800";
        // '~' is 64+62, a remainder that no pause gives, so the pause is refused even though 0*62
        // + 62 is itself inside the range.
        QTest::newRow("pause rest beyond 61") << "@@@~@@@@@@@" << "pause 1 outside 0 to 3800";
        QTest::newRow("not ended by @") << "AEAf@@@@@@A" << "not ended by @";
        // The tab has code 9, so as the second character of pause 2 it stands for 9-64 = -55,
        // which puts the pause outside the range.
        QTest::newRow("control character") << QStringLiteral("AEAf@@\t@@@@") << "pause 2 outside 0 to 3800";
        // A character that the 8-bit code page cannot hold, placed last, means the sequence is not
        // seen as ending with '@'.
        QTest::newRow("outside the code page") << QStringLiteral("AEAf@@@@@@") + QChar(0x4E2D)
                                               << "not ended by @";
    }
    void refusal()
    {
        QFETCH(QString, sequence);
        QFETCH(QString, why);
        QCOMPARE(AlarmSequence::SequenceRefusal(sequence), why);
    }

    // Labels of up to 14 characters are taken, the empty label included; a 15-character label is
    // refused.
    void labels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("kept");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("14 characters") << "Mains Fail 123" << true;
        QTest::newRow("15 characters") << "Mains Failure 1" << false;
        // Each of these, placed inside a label, gets the label refused; '&', '=' and '?' are the
        // characters that split the request targets built from the query text into their fields.
        for (const char *c : {"&", "=", "#", "?"})
            QTest::newRow(c) << QStringLiteral("A%1B").arg(QLatin1String(c)) << false;
    }
    void labels()
    {
        QFETCH(QString, label);
        QFETCH(bool, kept);
        QCOMPARE(AlarmSequence::LabelRefusal(label).isEmpty(), kept);
    }
};

QARN_CORE_TEST_MAIN(tst_AlarmSequence)
#include "tst_alarmsequence.moc"
