// The rules of the master e-mail list window, without the window: how a row's time window follows
// its address, how the time editor's four boxes become a window, how the window's fields are
// filled from EmailSettings and written back by Save, and the two test e-mails.
//
// The window works on a copy: its rows and option fields are filled from EmailSettings when it
// loads, and only Save writes the whole record back at once (the notification pass reads the
// record from its timer and so never sees half of a Save). Save does not mark the workspace as
// modified; the record reaches the file at the next workspace save.
#pragma once
#include "EmailEntry.h"
#include "EmailSettings.h"
#include "TimeWindow.h"

#include <QObject>
#include <QString>

#include <array>

namespace MasterList {

constexpr int RowCount = 20;
// The longest address or name the text editor takes.
constexpr int MaxTyped = 50;

using Rows = std::array<EmailEntry, RowCount>;

// --- Rows ---------------------------------------------------------------------------------------

// The row the list shows for a stored entry: its address, its name, and its time window only when
// it has an address.
EmailEntry RowOfEntry(const QString &stored);

// The row after its address was set (typed into the address cell, or built by the SMS frame). The
// time window follows the address only at its two edges: an address put into a row without one
// opens the window "Always" when the row has none yet, and removing the address clears the window.
// Any other change, a mere click through the cell included, leaves the window as it is.
EmailEntry SetAddress(EmailEntry row, const QString &address);
// The row after its name cell took a text; the time window is never touched.
EmailEntry SetName(EmailEntry row, const QString &name);

// --- Time editor --------------------------------------------------------------------------------

// A box of the time editor as it leaves it: the whole number its text begins with, without sign,
// at most 24 for hours and 59 for minutes, in two digits ("7" -> "07", "75" -> "24" or "59", "-5"
// -> "05", "x" -> "00").
QString NormaliseTimeBox(const QString &text, bool hours);
// The window "Done" writes for the chosen option: "Always", "Never", or the four boxes, each
// normalised, as "HH:MM - HH:MM".
QString EditorWindow(TimeWindow::Kind choice, const TimeWindow::Times &boxes);

// --- Mail options -------------------------------------------------------------------------------

// The option fields of the window as they hold them: texts as typed, the user name and password in
// plain text (the record keeps their Base64 form).
struct MailOptions
{
    QString server;
    QString port;
    QString senderName;
    QString senderEmail;
    bool reqAuth = false;
    bool useOutlook = false;
    QString user;
    QString password;
    QString subject;
    QString additional;
};

// The port box after the operator leaves it (or presses Enter): the number its text begins with,
// within 0 to 32767.
QString NormalisePort(const QString &text);

// The fields the window loads from a record; a port of 0 shows as 25.
MailOptions OptionsOf(const EmailSettingsRecord &settings);
Rows RowsOf(const EmailSettingsRecord &settings);

// The record Save writes: the fields and rows as they stand, every row written as address, name
// and window (an empty row as two characters of code 8), the credentials Base64-encoded. A port
// that does not fit keeps the record's old port (the error is logged).
EmailSettingsRecord SavedSettings(const EmailSettingsRecord &old, const MailOptions &options,
                                  const Rows &rows);

// Writes the record into EmailSettings and tells the listeners.
void Save(const EmailSettingsRecord &settings);

// Told whenever Save has written EmailSettings, so that windows showing recipients of the master
// list (the settings window's notification list) show the new addresses and time windows.
class Events : public QObject
{
    Q_OBJECT
public:
    static Events *instance();
signals:
    void saved();
};

// --- Test e-mails -------------------------------------------------------------------------------

// One test e-mail as it is handed to the mail client (ID "Main", content type "plain").
struct TestMail
{
    QString server;
    qint16 port = 0;
    QString senderName;
    QString senderEmail;
    QString recipient;
    QString subject;
    QString body;
    QString authentication;
    bool useOutlook = false;
};

inline const QString TestMailID = QStringLiteral("Main");

// The SMTP test: the option fields as they stand, saved or not, sent to the sender's own address.
// Refused (the returned text is the message to show) when the server box is empty.
QString SmtpTestRefusal(const MailOptions &options);
TestMail SmtpTestMail(const MailOptions &options);

// The recipient test: the saved settings, sent to the address of the selected row. Refused when
// the saved server is empty and the mail goes out over SMTP; the default mail client needs none.
QString RecipientTestRefusal(const EmailSettingsRecord &settings);
TestMail RecipientTestMail(const EmailSettingsRecord &settings, const QString &address);

// Hands a test e-mail to the program's mail client; true when it was queued.
bool Send(const TestMail &mail);

} // namespace MasterList
