/*
 * Moves e-mail settings between the stored EmailSettingsRecord and the window's editable state.
 * OptionsOf and RowsOf fill the fields and rows from a record, decoding the credentials from
 * Base64. SavedSettings starts from the old record and overlays the edits, and Save stores the
 * result through Options() before signalling listeners. The two tests build a TestMail from either
 * the unsaved fields or the saved record, and Send passes it to SendMailMessage; each test has a
 * refusal check that returns the message to show instead of sending.
 */
#include "MasterList.h"

#include "Base64.h"
#include "MailClient.h"
#include "ProgramOptions.h"
#include "modConvert.h"
#include "modMain.h"

#include <algorithm>
#include <cmath>

namespace MasterList {

namespace {
// Passed to StoreWhole with the line number, so a port that does not fit names this place in the
// log.
const TrapSite SaveSite{QStringLiteral("cmdEmailsUpdate_Click"), QStringLiteral("Form"),
                        QStringLiteral("frmEmailList")};

const QString MissingServer =
    QStringLiteral("SMTP Settings are not set for this location.  Please verify your "
                   "SMTP settings: server, port, authentication settings");
// Points to the Configuration dialog because the recipient test reads the saved record, not the
// window's fields.
const QString MissingSavedServer =
    QStringLiteral("SMTP Settings are not set for this location.  Please verify your SMTP settings in the "
                   "Configuration dialog: server, port, authentication settings");
} // namespace

// --- Rows ---------------------------------------------------------------------------------------

EmailEntry RowOfEntry(const QString &stored)
{
    EmailEntry row = EmailEntry::fromText(stored);
    // A stored window without an address is dropped, so an empty row never shows a leftover
    // window.
    if (row.Email.isEmpty())
        row.TimeWindow.clear();
    return row;
}

EmailEntry SetAddress(EmailEntry row, const QString &address)
{
    // Read before the overwrite so only the edges count: setting "a@b" on an empty row with no
    // window gives "Always", "a@b" to "c@d" keeps the window, and "a@b" to "" clears it.
    const bool had = !row.Email.isEmpty();
    row.Email = address;
    if (!had && !address.isEmpty() && row.TimeWindow.isEmpty())
        row.TimeWindow = TimeWindow::Always;
    else if (had && address.isEmpty())
        row.TimeWindow.clear();
    return row;
}

EmailEntry SetName(EmailEntry row, const QString &name)
{
    row.Name = name;
    return row;
}

// --- Time editor --------------------------------------------------------------------------------

QString NormaliseTimeBox(const QString &text, bool hours)
{
    const double limit = hours ? 24 : 59;
    // For example, "-7.6" becomes 8 ("08"), "2.5" rounds half to even and becomes 2 ("02"), and
    // "75" in an hour box is capped at 24.
    const double value = std::min(RoundHalfEven(std::abs(ReadNumber(text))), limit);
    return QStringLiteral("%1").arg(int(value), 2, 10, QLatin1Char('0'));
}

QString EditorWindow(TimeWindow::Kind choice, const TimeWindow::Times &boxes)
{
    switch (choice) {
    case TimeWindow::Kind::Always:
        return TimeWindow::Always;
    case TimeWindow::Kind::Never:
        return TimeWindow::Never;
    case TimeWindow::Kind::Specified:
        // Falls through to the return below, which joins the four normalised boxes.
        break;
    }
    return TimeWindow::Specified({NormaliseTimeBox(boxes.startHH, true),
                                  NormaliseTimeBox(boxes.startMM, false), NormaliseTimeBox(boxes.endHH, true),
                                  NormaliseTimeBox(boxes.endMM, false)});
}

// --- Mail options -------------------------------------------------------------------------------

QString NormalisePort(const QString &text)
{
    const double value = ReadNumber(text);
    // For example, "40000" gives "32767" and "-3" gives "0"; values in range are formatted by
    // NumberText.
    if (value > 32767)
        return QStringLiteral("32767");
    if (value < 0)
        return QStringLiteral("0");
    return NumberText(value);
}

MailOptions OptionsOf(const EmailSettingsRecord &s)
{
    MailOptions o;
    o.server = s.SMTPServer;
    o.port = s.SMTPPort == 0 ? QStringLiteral("25") : QString::number(s.SMTPPort);
    o.senderName = s.SendersName;
    o.senderEmail = s.SendersEmail;
    o.reqAuth = s.ReqAuth;
    o.useOutlook = s.UseOutlook;
    o.user = Base64Decode(s.AuthUN);
    o.password = Base64Decode(s.AuthPW);
    o.subject = s.Subject;
    o.additional = s.AdditionalMsg;
    return o;
}

Rows RowsOf(const EmailSettingsRecord &settings)
{
    Rows rows;
    for (int i = 0; i < RowCount; ++i)
        rows[i] = RowOfEntry(settings.Emails[i]);
    return rows;
}

EmailSettingsRecord SavedSettings(const EmailSettingsRecord &old, const MailOptions &o, const Rows &rows)
{
    // Fields not assigned below keep the old record's values, and so does the port when StoreWhole
    // does not store it.
    EmailSettingsRecord s = old;
    s.SMTPServer = o.server;
    s.SendersName = o.senderName;
    s.SendersEmail = o.senderEmail;
    StoreWhole(s.SMTPPort, ReadNumber(o.port), SaveSite, __LINE__);
    s.ReqAuth = o.reqAuth;
    s.UseOutlook = o.useOutlook;
    // Kept also while authentication is off, so that ticking it again brings them back.
    s.AuthUN = Base64Encode(o.user);
    s.AuthPW = Base64Encode(o.password);
    s.Subject = o.subject;
    s.AdditionalMsg = o.additional;
    for (int i = 0; i < RowCount; ++i)
        s.Emails[i] = rows[i].toText();
    return s;
}

void Save(const EmailSettingsRecord &settings)
{
    Options().setEmailSettings(settings);
    // Emitted after the record is stored, so listeners already read the new addresses.
    emit Events::instance()->saved();
}

Events *Events::instance()
{
    // A function-local static: created on the first call, and the same object is returned to every
    // caller.
    static Events events;
    return &events;
}

// --- Test e-mails -------------------------------------------------------------------------------

QString SmtpTestRefusal(const MailOptions &options)
{
    return options.server.isEmpty() ? MissingServer : QString();
}

TestMail SmtpTestMail(const MailOptions &o)
{
    TestMail m;
    m.server = o.server;
    // A port outside qint16 gives 0; for example, "40000" sends with port 0.
    m.port = ToWhole<qint16>(ReadNumber(o.port)).value_or(0);
    m.senderName = o.senderName;
    m.senderEmail = o.senderEmail;
    // Sent to the sender's own address, so only the server settings are tested.
    m.recipient = o.senderEmail;
    m.subject = Options().AppTitle() + QStringLiteral(" SMTP Test Email");
    m.body = QStringLiteral("Congratulations, your SMTP settings are correctly configured");
    if (o.reqAuth)
        m.authentication = Base64Encode(o.user) + QLatin1Char(':') + Base64Encode(o.password);
    m.useOutlook = o.useOutlook;
    return m;
}

QString RecipientTestRefusal(const EmailSettingsRecord &settings)
{
    // Outlook needs no server, so only an SMTP send without a server is refused.
    return settings.SMTPServer.isEmpty() && !settings.UseOutlook ? MissingSavedServer : QString();
}

TestMail RecipientTestMail(const EmailSettingsRecord &s, const QString &address)
{
    TestMail m;
    m.server = s.SMTPServer;
    m.port = s.SMTPPort;
    m.senderName = s.SendersName;
    m.senderEmail = s.SendersEmail;
    m.recipient = address;
    m.subject = QStringLiteral("Test email for ") + address;
    m.body = QStringLiteral("Test email from ") + s.SendersName + QStringLiteral(" <") + s.SendersEmail +
             QLatin1Char('>');
    // Taken from the saved record, not from the window's unsaved fields.
    m.authentication = EmailAuthentication(s);
    m.useOutlook = s.UseOutlook;
    return m;
}

bool Send(const TestMail &m)
{
    // Returns what SendMailMessage reports, with the fixed ID and the plain content type.
    return SendMailMessage(TestMailID, m.server, m.port, m.senderName, m.senderEmail, m.recipient, m.subject,
                           m.body, m.authentication, m.useOutlook, QStringLiteral("plain"));
}

} // namespace MasterList
