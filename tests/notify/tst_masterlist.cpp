// The rules of the master e-mail list without its window: when a row's time window follows its
// address, how the time editor's boxes become a window, what Save writes into EmailSettings from
// the window's fields, and the two test e-mails.
#include "../core/CoreTestSupport.h"
#include "Base64.h"
#include "MasterList.h"

#include <QSignalSpy>

namespace {
// The field separator of a master-list entry as EmailSettings stores it: address, name and time
// window joined by this character, as in the entries built in loadAndSave.
const QString B(QChar(8));

// Builds an EmailEntry from its three fields in the order address, name, time window, so that the
// data rows below read as they would be typed into the list.
EmailEntry row(const QString &email, const QString &name, const QString &time)
{
    return {email, name, time};
}
} // namespace

// Registering the type lets QTest::addColumn<EmailEntry> and QFETCH carry whole rows through the
// data table.
Q_DECLARE_METATYPE(EmailEntry)

class tst_MasterList : public QObject
{
    Q_OBJECT
private slots:
    // Set once for the whole run, because the SMTP test mail's subject is built from the
    // application title and smtpTestUsesTheFieldsAsTyped compares against it.
    void initTestCase() { Options().setAppTitle(MakeAppTitle()); }

    // A commit of the address or name cell, and the row's time window after it.
    void timeWindowFollowsTheAddress_data()
    {
        // The rule under test: an address committed into a row with no window gives "Always". A
        // window that is already set, including "Never", is kept. Removing the address empties the
        // window. A name commit never touches the window.
        QTest::addColumn<EmailEntry>("before");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("window");
        const EmailEntry empty = row("", "", "");
        const EmailEntry day = row("a@plant.example", "Ann", "08:00 - 17:00");
        QTest::newRow("address into an empty row") << empty << "email"
                                                   << "ops@plant.example"
                                                   << "Always";
        QTest::newRow("address into a row whose window was chosen first")
            << row("", "", "22:00 - 06:00") << "email"
            << "ops@plant.example"
            << "22:00 - 06:00";
        QTest::newRow("address clicked through unchanged") << day << "email"
                                                           << "a@plant.example"
                                                           << "08:00 - 17:00";
        QTest::newRow("address changed") << day << "email"
                                         << "b@plant.example"
                                         << "08:00 - 17:00";
        QTest::newRow("Never stays Never") << row("a@plant.example", "", "Never") << "email"
                                           << "a@plant.example"
                                           << "Never";
        QTest::newRow("address removed") << day << "email"
                                         << ""
                                         << "";
        QTest::newRow("empty address into an empty row") << empty << "email"
                                                         << ""
                                                         << "";
        QTest::newRow("name changed") << day << "name"
                                      << "Bob"
                                      << "08:00 - 17:00";
        QTest::newRow("name cleared") << day << "name"
                                      << ""
                                      << "08:00 - 17:00";
        QTest::newRow("name into an empty row") << empty << "name"
                                                << "Ann"
                                                << "";
    }
    void timeWindowFollowsTheAddress()
    {
        QFETCH(EmailEntry, before);
        QFETCH(QString, cell);
        QFETCH(QString, text);
        QFETCH(QString, window);
        // Only the committed cell may change. The lines after the call check that the other field
        // comes back as it was and that the window matches the expected value.
        const bool address = cell == QLatin1String("email");
        const EmailEntry after =
            address ? MasterList::SetAddress(before, text) : MasterList::SetName(before, text);
        QCOMPARE(after.Email, address ? text : before.Email);
        QCOMPARE(after.Name, address ? before.Name : text);
        QCOMPARE(after.TimeWindow, window);
    }

    void timeBoxes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hours");
        QTest::addColumn<QString>("shown");
        // Hours are clamped to 24, which stands for the end of the day, and minutes to 59. A sign
        // is dropped, leading blanks and trailing text are ignored, a fraction rounds half to
        // even, and anything that is not a number gives 00. Every result has two digits.
        QTest::newRow("one digit") << "7" << true << "07";
        QTest::newRow("hour above 24") << "30" << true << "24";
        QTest::newRow("24 stays, the end of the day") << "24" << true << "24";
        QTest::newRow("hour 75") << "75" << true << "24";
        QTest::newRow("minute above 59") << "75" << false << "59";
        QTest::newRow("minute 60") << "60" << false << "59";
        QTest::newRow("sign dropped") << "-5" << true << "05";
        QTest::newRow("no number") << "x" << false << "00";
        QTest::newRow("empty") << "" << true << "00";
        QTest::newRow("blanks and trailing text") << " 8h" << true << "08";
        QTest::newRow("fraction rounds half to even") << "8.5" << true << "08";
        // "1e5" reads as 100000 minutes, so it clamps to 59 just like "75".
        QTest::newRow("exponent") << "1e5" << false << "59";
    }
    void timeBoxes()
    {
        QFETCH(QString, text);
        QFETCH(bool, hours);
        QFETCH(QString, shown);
        QCOMPARE(MasterList::NormaliseTimeBox(text, hours), shown);
    }

    // "Done" writes the chosen option; a specified window from its boxes in their two-digit form.
    void editorWindow_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("window");
        const QStringList day{"08", "00", "16", "00"};
        QTest::newRow("Always") << int(TimeWindow::Kind::Always) << day << "Always";
        QTest::newRow("Never") << int(TimeWindow::Kind::Never) << day << "Never";
        // For a specified window, each box is normalised as in timeBoxes and the four are joined
        // as "hh:mm - hh:mm".
        QTest::newRow("as the boxes hold it") << int(TimeWindow::Kind::Specified) << day << "08:00 - 16:00";
        QTest::newRow("a box still as typed")
            << int(TimeWindow::Kind::Specified) << QStringList{"9", "5", "16", "00"} << "09:05 - 16:00";
        // Worked case: hour "30" becomes 24 and minute "75" becomes 59; the end hour "-5" loses
        // its sign and becomes 05, and the end minute "x" becomes 00, giving "24:59 - 05:00".
        QTest::newRow("out of range")
            << int(TimeWindow::Kind::Specified) << QStringList{"30", "75", "-5", "x"} << "24:59 - 05:00";
        QTest::newRow("blanks") << int(TimeWindow::Kind::Specified) << QStringList{" 8 ", "", " 17", "30 "}
                                << "08:00 - 17:30";
    }
    void editorWindow()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, boxes);
        QFETCH(QString, window);
        const QString w =
            MasterList::EditorWindow(TimeWindow::Kind(choice), {boxes[0], boxes[1], boxes[2], boxes[3]});
        QCOMPARE(w, window);
        // What the editor writes is what the notification pass and the editor read back.
        if (TimeWindow::Kind(choice) == TimeWindow::Kind::Specified) {
            // Both readers must take the written text as Specified. Otherwise a window saved by
            // the editor would reopen under another option, or be treated otherwise by the
            // notification pass.
            QCOMPARE(TimeWindow::Classify(w), TimeWindow::Kind::Specified);
            QCOMPARE(TimeWindow::EditorKind(w), TimeWindow::Kind::Specified);
        }
    }

    void portBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // SMTPPort is a qint16, so a typed port above its range shows as 32767. A negative value
        // or text without a leading number shows as 0, and digits followed by letters keep the
        // digits.
        QTest::newRow("too large") << "70000"
                                   << "32767";
        QTest::newRow("negative") << "-5"
                                  << "0";
        QTest::newRow("letters") << "abc"
                                 << "0";
        QTest::newRow("number then letters") << "587x"
                                             << "587";
        QTest::newRow("plain") << "25"
                               << "25";
    }
    void portBox()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(MasterList::NormalisePort(text), shown);
    }

    void loadAndSave()
    {
        EmailSettingsRecord s = DefaultEmailSettings();
        // A stored port of 0 is shown as 25 in the options, and saving those options writes 25
        // back.
        s.SMTPPort = 0;
        s.Emails[0] = "ops@plant.example" + B + "Ops" + B + "08:00 - 17:00";
        s.Emails[1] = B + "Name only" + B + "Always"; // no address: the window is not shown
        s.Emails[2] = "old@plant.example";            // an older entry without separators
        s.ReqAuth = true;
        // The stored credentials are Base64, while the options hold them decoded. The password
        // includes a colon and a blank to show they survive the round trip.
        s.AuthUN = Base64Encode(QStringLiteral("alarm-desk"));
        s.AuthPW = Base64Encode(QStringLiteral("p:w d"));

        const MasterList::MailOptions o = MasterList::OptionsOf(s);
        QCOMPARE(o.port, QStringLiteral("25")); // a port of 0 shows as 25
        QCOMPARE(o.user, QStringLiteral("alarm-desk"));
        QCOMPARE(o.password, QStringLiteral("p:w d"));
        // A row without an address shows no window even though one is stored. An older entry with
        // no separators reads as an address alone.
        const MasterList::Rows rows = MasterList::RowsOf(s);
        QCOMPARE(rows[0].TimeWindow, QStringLiteral("08:00 - 17:00"));
        QCOMPARE(rows[1].Name, QStringLiteral("Name only"));
        QCOMPARE(rows[1].TimeWindow, QString());
        QCOMPARE(rows[2].Email, QStringLiteral("old@plant.example"));

        // Save writes every row as three separated fields, so unused rows become two separators
        // and the older entry gains empty name and window fields. Untouched settings such as
        // Subject and the credentials come back unchanged.
        const EmailSettingsRecord saved = MasterList::SavedSettings(s, o, rows);
        QCOMPARE(saved.SMTPPort, qint16(25));
        QCOMPARE(saved.Emails[0], s.Emails[0]);
        QCOMPARE(saved.Emails[1], B + "Name only" + B); // the name stays, the hidden window goes
        QCOMPARE(saved.Emails[2], "old@plant.example" + B + B);
        for (int i = 3; i < MasterList::RowCount; ++i)
            QCOMPARE(saved.Emails[i], B + B);
        QCOMPARE(saved.AuthUN, s.AuthUN);
        QCOMPARE(saved.AuthPW, s.AuthPW);
        QCOMPARE(saved.Subject, s.Subject);

        // The credentials are kept while authentication is off; a port that does not fit keeps the
        // old one.
        MasterList::MailOptions off = o;
        off.reqAuth = false;
        // 99999 does not fit a qint16, so the port already in the record is kept: 25 from the
        // first save.
        off.port = QStringLiteral("99999");
        off.user = QStringLiteral("night");
        const EmailSettingsRecord again = MasterList::SavedSettings(saved, off, rows);
        QVERIFY(!again.ReqAuth);
        // The user name is still stored, encoded, while authentication is off; EmailAuthentication
        // returns nothing for such a record.
        QCOMPARE(Base64Decode(again.AuthUN), QStringLiteral("night"));
        QCOMPARE(again.SMTPPort, qint16(25));
        QCOMPARE(EmailAuthentication(again), QString());
        // A fractional port rounds to the nearest whole number, so 2525.5 becomes 2526, consistent
        // with the half-to-even rounding of the time boxes.
        off.port = QStringLiteral("2525.5");
        QCOMPARE(MasterList::SavedSettings(saved, off, rows).SMTPPort, qint16(2526));
    }

    void saveWritesTheRecordAndTellsListeners()
    {
        // Save must store the record in Options and notify listeners through the shared Events
        // object exactly once.
        QSignalSpy saved(MasterList::Events::instance(), &MasterList::Events::saved);
        EmailSettingsRecord s = DefaultEmailSettings();
        s.SMTPServer = QStringLiteral("mail.plant.example");
        MasterList::Save(s);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(Options().EmailSettings().SMTPServer, QStringLiteral("mail.plant.example"));
    }

    void smtpTestUsesTheFieldsAsTyped()
    {
        MasterList::MailOptions o;
        o.server = QStringLiteral("mail.plant.example");
        o.port = QStringLiteral("587");
        o.senderName = QStringLiteral("Control Room");
        o.senderEmail = QStringLiteral("control@plant.example");
        o.reqAuth = true;
        o.user = QStringLiteral("alarm-desk");
        o.password = QStringLiteral("secret");
        // An empty refusal means the test mail may be sent with these fields.
        QCOMPARE(MasterList::SmtpTestRefusal(o), QString());
        const MasterList::TestMail m = MasterList::SmtpTestMail(o);
        QCOMPARE(m.server, o.server);
        QCOMPARE(m.port, qint16(587));
        QCOMPARE(m.senderName, o.senderName);
        QCOMPARE(m.senderEmail, o.senderEmail);
        // The SMTP test is sent to the sender's own address.
        QCOMPARE(m.recipient, o.senderEmail);
        QCOMPARE(m.subject, Options().AppTitle() + QStringLiteral(" SMTP Test Email"));
        QCOMPARE(m.body, QStringLiteral("Congratulations, your SMTP settings are correctly configured"));
        // For the SMTP test the typed user and password are each Base64-encoded and joined by a
        // colon; with authentication off the field is empty.
        QCOMPARE(m.authentication, Base64Encode(o.user) + QLatin1Char(':') + Base64Encode(o.password));
        QVERIFY(!m.useOutlook);
        o.reqAuth = false;
        QCOMPARE(MasterList::SmtpTestMail(o).authentication, QString());

        // Without a server the test is refused with a message that lists the settings to check.
        o.server.clear();
        QCOMPARE(
            MasterList::SmtpTestRefusal(o),
            QStringLiteral("SMTP Settings are not set for this location.  Please verify your SMTP settings: "
                           "server, port, authentication settings"));
    }

    void recipientTestUsesTheSavedSettings()
    {
        EmailSettingsRecord s = DefaultEmailSettings();
        s.SMTPServer = QStringLiteral("mail.plant.example");
        s.SMTPPort = 2525;
        s.SendersName = QStringLiteral("Control Room");
        s.SendersEmail = QStringLiteral("control@plant.example");
        s.ReqAuth = true;
        // The saved record already holds the credentials encoded. The recipient test joins them
        // unchanged with a colon, as the authentication compared below shows.
        s.AuthUN = QStringLiteral("dXNlcg==");
        s.AuthPW = QStringLiteral("cHc=");
        QCOMPARE(MasterList::RecipientTestRefusal(s), QString());
        const MasterList::TestMail m = MasterList::RecipientTestMail(s, QStringLiteral("ops@plant.example"));
        QCOMPARE(m.server, s.SMTPServer);
        QCOMPARE(m.port, qint16(2525));
        QCOMPARE(m.recipient, QStringLiteral("ops@plant.example"));
        // Subject and body name the recipient and the saved sender, so the receiver can tell which
        // list entry the test belongs to.
        QCOMPARE(m.subject, QStringLiteral("Test email for ops@plant.example"));
        QCOMPARE(m.body, QStringLiteral("Test email from Control Room <control@plant.example>"));
        QCOMPARE(m.authentication, QStringLiteral("dXNlcg==:cHc="));

        // Without a saved server only the default mail client can send it.
        s.SMTPServer.clear();
        // This refusal differs from the SMTP test's in pointing to the Configuration dialog, since
        // it reads the saved settings rather than typed fields.
        QCOMPARE(MasterList::RecipientTestRefusal(s),
                 QStringLiteral(
                     "SMTP Settings are not set for this location.  Please verify your SMTP settings in "
                     "the Configuration dialog: server, port, authentication settings"));
        // With the default mail client chosen, a missing server no longer blocks the test, and the
        // mail is marked to be handed to that client.
        s.UseOutlook = true;
        QCOMPARE(MasterList::RecipientTestRefusal(s), QString());
        QVERIFY(MasterList::RecipientTestMail(s, QStringLiteral("ops@plant.example")).useOutlook);
    }
};

QARN_CORE_TEST_MAIN(tst_MasterList)
#include "tst_masterlist.moc"
