// The notification list without the window: a site's slots read into rows (gaps, a recipient
// outside the master list, a recipient saved blank, an event outside the list, missing fields) and
// written back packed; the event and time-window texts; the recipient items of the menu and the
// row a chosen recipient gives; the waits an in-place edit accepts.
#include "../core/CoreTestSupport.h"
#include "NotifyList.h"

namespace {
// Character code 8 separates the fields inside each slot (wait, recipient, event) and each master
// entry (address, name, time window).
const QChar Sep(8);

// Texts with "|" standing for the character of code 8.
QString t(const char *text)
{
    // Every "|" is replaced, so test texts cannot contain a literal "|".
    return QString::fromLatin1(text).replace(QLatin1Char('|'), Sep);
}

// Entries 0 and 1 are complete, and 3 has a blank name and window "0". Entry 4 is three blank
// fields, 6 an empty string, and 7 an address with no separators. Indices 2 and 5 are not
// assigned.
NotifyList::MasterEmails masterList()
{
    NotifyList::MasterEmails e;
    e[0] = t("ops@example.net|Ops|08:00 - 17:00");
    e[1] = t("night@example.net|Night|always");
    e[3] = t("old@example.net||0");
    e[4] = t("||");   // saved blank by the master list
    e[6] = QString(); // never written
    e[7] = QStringLiteral("bare@example.net");
    return e;
}

// Slots given as "index=text" pairs.
NotifyList::Slots slotsOf(const QStringList &pairs)
{
    // Each pair is split at its first "=": the number before it picks the slot, and the rest is
    // the text with "|" turned into the separator.
    NotifyList::Slots s;
    for (const QString &p : pairs) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        s[size_t(p.left(eq).toInt())] = p.mid(eq + 1).replace(QLatin1Char('|'), Sep);
    }
    return s;
}

// Joins each row as wait/recipient index/address/time/event, so a whole row compares as one
// string.
QStringList rowTexts(const QList<NotifyList::Row> &rows)
{
    QStringList out;
    for (const NotifyList::Row &r : rows)
        out << QStringList{r.wait, r.tag, r.address, r.time, r.event}.join(QLatin1Char('/'));
    return out;
}
} // namespace

// Test object for the notification list functions. Each test function gets a fresh site fixture
// from init, which the event message check in loadAndSave reads.
class tst_NotifyList : public QObject
{
    Q_OBJECT
    SiteFixture fx;

private slots:
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    // Columns: the slots before loading, the rows LoadRows gives, the slots as LoadRows leaves
    // them, the slots SaveRows writes back, and whether "Incorrect email index" was logged.
    void loadAndSave_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("afterLoad"); // the slots as the load leaves them
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<bool>("badIndex");
        QTest::newRow("no slots used")
            << QStringList() << QStringList() << QStringList() << QStringList() << false;
        // Trace of slot 2, "0|10|3": wait 10, recipient 0 with its address and window, event 3,
        // which is "Lower ON (CH4)". Saved slots are packed from 0, and the wait "007" is written
        // back as 7.
        QTest::newRow("slots 2, 5 and 9 come back packed")
            << QStringList{"2=0|10|3", "5=1|0|20", "9=0|007|32"}
            << QStringList{"10/0/ops@example.net/08:00 - 17:00/Lower ON (CH4)",
                           "0/1/night@example.net/Always/External 1 ON",
                           "7/0/ops@example.net/08:00 - 17:00/Disconnected"}
            << QStringList{"2=0|10|3", "5=1|0|20", "9=0|007|32"}
            << QStringList{"0=0|10|3", "1=1|0|20", "2=0|7|32"} << false;
        // Recipients 25 and -1 lie outside the master list. They give no row and log the message,
        // but their slots are left as they were by the load.
        QTest::newRow("recipient outside the master list")
            << QStringList{"0=25|10|3", "1=-1|5|0", "3=1|5|0"}
            << QStringList{"5/1/night@example.net/Always/Lower ON (CH1)"}
            << QStringList{"0=25|10|3", "1=-1|5|0", "3=1|5|0"} << QStringList{"0=1|5|0"} << true;
        // Recipient 4 is saved all blank. Its slot gives no row and is cleared by the load itself,
        // with no message.
        QTest::newRow("recipient saved blank is emptied at once")
            << QStringList{"1=4|5|0", "2=0|1|1"}
            << QStringList{"1/0/ops@example.net/08:00 - 17:00/Lower ON (CH2)"} << QStringList{"2=0|1|1"}
            << QStringList{"0=0|1|1"} << false;
        // An empty master entry gives a blank address and "Never". An entry without separators
        // gives its whole text as the address and "Never".
        QTest::newRow("master entry never written, or without separators")
            << QStringList{"0=6|5|1", "1=7|2|2"}
            << QStringList{"5/6//Never/Lower ON (CH2)", "2/7/bare@example.net/Never/Lower ON (CH3)"}
            << QStringList{"0=6|5|1", "1=7|2|2"} << QStringList{"0=6|5|1", "1=7|2|2"} << false;
        // Events 40 and -1 show as no event and are saved as 33, one past the last event.
        QTest::newRow("event outside the list comes back as no event")
            << QStringList{"0=0|3|40", "1=0|3|-1"}
            << QStringList{"3/0/ops@example.net/08:00 - 17:00/", "3/0/ops@example.net/08:00 - 17:00/"}
            << QStringList{"0=0|3|40", "1=0|3|-1"} << QStringList{"0=0|3|33", "1=0|3|33"} << false;
        QTest::newRow("empty recipient field is skipped and kept")
            << QStringList{"0=|5|1"} << QStringList() << QStringList{"0=|5|1"} << QStringList() << false;
        // A missing wait reads as "0" and a missing event as event 0, while a fourth field is
        // dropped when saving.
        QTest::newRow("missing fields read as empty, extra ones dropped")
            << QStringList{"0=1", "1=1|4|2|junk"}
            << QStringList{"0/1/night@example.net/Always/Lower ON (CH1)",
                           "4/1/night@example.net/Always/Lower ON (CH3)"}
            << QStringList{"0=1", "1=1|4|2|junk"} << QStringList{"0=1|0|0", "1=1|4|2"} << false;
        // Recipient "1.4" finds master entry 1, yet the row keeps the text "1.4" and the wait
        // "2.5", and both are saved back unchanged.
        QTest::newRow("recipient and wait as numbers")
            << QStringList{"0=1.4|2.5|3"} << QStringList{"2.5/1.4/night@example.net/Always/Lower ON (CH4)"}
            << QStringList{"0=1.4|2.5|3"} << QStringList{"0=1.4|2.5|3"} << false;
    }
    void loadAndSave()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, afterLoad);
        QFETCH(QStringList, saved);
        QFETCH(bool, badIndex);
        // Not const, because LoadRows may clear slots, as in the blank-recipient row.
        NotifyList::Slots s = slotsOf(entries);
        const QList<NotifyList::Row> loaded =
            NotifyList::LoadRows(s, masterList(), NotifyList::EmailEventList());
        QCOMPARE(rowTexts(loaded), rows);
        QCOMPARE(s, slotsOf(afterLoad));
        QCOMPARE(NotifyList::SaveRows(loaded, NotifyList::EmailEventList()), slotsOf(saved));
        // The message text is looked for among what the fixture recorded during this row.
        QCOMPARE(fx.eventMessages().contains(QStringLiteral("Settings | Incorrect email index")), badIndex);
    }

    // 22 rows are saved, but only 20 slots are written. Slot 19 holds the 20th row (wait "19"),
    // and its empty event is saved as 33.
    void moreThanTwentyRowsKeepTheFirstTwenty()
    {
        QList<NotifyList::Row> rows;
        for (int i = 0; i < 22; ++i)
            rows << NotifyList::Row{QString::number(i), QStringLiteral("1"), {}, {}, {}};
        const NotifyList::Slots s = NotifyList::SaveRows(rows, NotifyList::EmailEventList());
        QCOMPARE(s[19], t("1|19|33"));
    }

    void events()
    {
        const QStringList &e = NotifyList::EmailEventList();
        // 33 events, so index 33 is free to mean "no event" in saved slots.
        QCOMPARE(e.size(), 33);
        QCOMPARE(e.first(), QStringLiteral("Lower ON (CH1)"));
        QCOMPARE(e[9], QStringLiteral("Lower OFF (CH1 AND CH2)"));
        QCOMPARE(e[19], QStringLiteral("Upper OFF (CH1 AND CH2)"));
        QCOMPARE(e[22], QStringLiteral("External 1 AND 2 ON"));
        QCOMPARE(e[31], QStringLiteral("Custom 1 AND 2 OFF"));
        QCOMPARE(e.last(), QStringLiteral("Disconnected"));
    }

    // Matching ignores letter case. An empty name gives 33 (no event), but an unknown text gives
    // 0, the first event.
    void eventIndex_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("first") << "Lower ON (CH1)" << 0;
        QTest::newRow("any letter case") << "external 1 and 2 off" << 25;
        QTest::newRow("last") << "Disconnected" << 32;
        QTest::newRow("empty: no event") << "" << 33;
        QTest::newRow("unknown text") << "Lower ON (CH9)" << 0;
    }
    void eventIndex()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QCOMPARE(int(NotifyList::EmailEvent2Index(name, NotifyList::EmailEventList())), index);
    }

    // "1" and "always" in any case show as "Always". Empty, "0", "Never" and any text that is not
    // a window all show as "Never".
    void timeText_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("shown");
        QTest::newRow("specified") << "22:00 - 06:00"
                                   << "22:00 - 06:00";
        QTest::newRow("older always") << "1"
                                      << "Always";
        QTest::newRow("always in any case") << "aLWAYS"
                                            << "Always";
        QTest::newRow("empty") << ""
                               << "Never";
        QTest::newRow("zero") << "0"
                              << "Never";
        QTest::newRow("never") << "Never"
                               << "Never";
        QTest::newRow("other text") << "8-17"
                                    << "Never";
    }
    void timeText()
    {
        QFETCH(QString, window);
        QFETCH(QString, shown);
        QCOMPARE(NotifyList::EmailTime2Text(window), shown);
    }

    // Each item carries the master index and a caption of address plus bracketed window. Entry 3
    // is listed but greyed, entry 7 is listed enabled, and entries 2, 4, 5 and 6 are not offered.
    void recipientItems()
    {
        QStringList items;
        for (const NotifyList::MenuItem &m : NotifyList::RecipientItems(masterList()))
            items << QString::number(m.index) + QLatin1Char(' ') + m.caption + (m.enabled ? "" : " (greyed)");
        QCOMPARE(items, (QStringList{"0 ops@example.net [08:00 - 17:00]", "1 night@example.net [Always]",
                                     "3 old@example.net [Never] (greyed)", "7 bare@example.net [Never]"}));
        // An entry cleared in the master list is offered no more.
        NotifyList::MasterEmails e = masterList();
        // Setting entry 3 to three blank fields removes it, leaving 3 items.
        e[3] = t("||");
        QCOMPARE(NotifyList::RecipientItems(e).size(), 3);
    }

    void chosenRecipient()
    {
        // A chosen recipient gives a row with wait "0" and the first event preset.
        const NotifyList::Row row = NotifyList::RecipientRow(1, masterList(), NotifyList::EmailEventList());
        QCOMPARE(rowTexts({row}), QStringList{"0/1/night@example.net/Always/Lower ON (CH1)"});
        // Both an all-blank entry and an empty string open the master list. An address does not.
        QVERIFY(NotifyList::OpensMasterList(t("||")));
        QVERIFY(NotifyList::OpensMasterList(QString()));
        QVERIFY(!NotifyList::OpensMasterList(QStringLiteral("a@b")));
    }

    // The whole text must be a number: blanks around it and exponents pass, trailing letters do
    // not. This is stricter than LoadRows, which keeps whatever wait text the slot held.
    void waitEdit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("whole") << "15" << true;
        QTest::newRow("fraction with blanks") << " 2.5 " << true;
        QTest::newRow("exponent") << "1e2" << true;
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("number then letters") << "15s" << false;
        QTest::newRow("empty") << "" << false;
    }
    void waitEdit()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(NotifyList::IsWaitAccepted(text), accepted);
    }
};

QARN_CORE_TEST_MAIN(tst_NotifyList)
#include "tst_notifylist.moc"
