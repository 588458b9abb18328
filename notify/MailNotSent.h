// What the error log says of an e-mail that was not sent: one line per message, whatever became
// of it (refused before it was queued, refused or cut off by the server, given up by the
// watchdog, not taken by the default mail client, or still queued, being sent or being handed to
// the default mail client when the program ended), naming the caller, the site, every recipient,
// the subject, what the message concerns, when it was handed to the mail client and why it was not
// sent; and, at the end of the program, how many messages were dropped.
#pragma once
#include "SmtpSession.h"

#include <QString>

namespace MailNotSent {

// At the end of the program at most this many dropped messages are named one by one, so that a
// burst of alarms neither holds up the end nor fills the error log; the others are counted.
constexpr int NamedAtEnd = 100;
// A reason longer than this (a server's reply may be long) is cut.
constexpr int MaxReason = 1000;

// The line for one message that was not sent, for the reason given.
QString line(const SmtpJob &job, const QString &reason);

// The reasons of the end: the message was queued (position `index` of `count` dropped), being
// sent over the connection to `server` when the dialogue was cut, or being handed to the default
// mail client, which had not taken it (toolLeftRunning: xdg-email had started and runs on, so its
// mail program may still open it).
QString queuedAtEnd(int index, int count);
QString cutAtEnd(const QString &server, int index, int count);
QString handOffCutAtEnd(bool toolLeftRunning, int index, int count);

// What was on its way, besides the queue, when the program ended.
enum class InFlight {
    None,
    Sending,    // over SMTP
    HandingOff, // to the default mail client
};
// The first line of the end: how many messages were dropped (queued, and the one on its way), and
// how many of them the lines that follow name.
QString endSummary(int queued, InFlight inFlight, int named);

} // namespace MailNotSent
