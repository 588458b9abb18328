/*
 * Builds the error-log texts for e-mails that were not sent. The line function assembles one
 * message's record from its job and a reason. The three end-of-program reasons supply that reason
 * along with the message's place among the dropped ones. endSummary opens the end-of-program block
 * by counting the queued and in-flight messages against how many lines name them.
 */
#include "MailNotSent.h"

#include "modConvert.h"

#include <QDate>

namespace MailNotSent {

namespace {
QString handedOverText(const QDateTime &at)
{
    if (!at.isValid())
        return QStringLiteral("an unknown time");
    // A message handed over today shows the time only, an earlier one its date as well, and an
    // invalid time reads as "an unknown time".
    return FormatTime(at, at.date() == QDate::currentDate() ? QStringLiteral("HH:NN:SS")
                                                            : QStringLiteral("MM/DD/YYYY HH:NN:SS"));
}

QString ofCount(int index, int count)
{
    return QStringLiteral(" (%1 of %2)").arg(index).arg(count);
}
} // namespace

QString line(const SmtpJob &job, const QString &reason)
{
    const MailText::Message &m = job.message;
    QString out = QStringLiteral("E-mail not sent from ") + job.ID;
    // The site and the concern are left out when they are empty, rather than printed blank.
    if (!job.origin.site.isEmpty())
        out += QStringLiteral(", site ") + job.origin.site;
    out += QStringLiteral("; to ") + (m.recipients.isEmpty() ? QStringLiteral("(no address)")
                                                             : m.recipients.join(QStringLiteral(", ")));
    out += QStringLiteral("; subject \"") + m.subject + QLatin1Char('"');
    if (!job.origin.about.isEmpty())
        out += QStringLiteral("; concerning ") + job.origin.about;
    out += QStringLiteral("; handed over at ") + handedOverText(job.handedOver);
    // A 1500-character server reply keeps its first 1000 characters followed by "...".
    const QString why = reason.size() > MaxReason ? reason.left(MaxReason) + QStringLiteral("...") : reason;
    return out + QStringLiteral("; reason: ") + why;
}

QString queuedAtEnd(int index, int count)
{
    return QStringLiteral("the program ended while it was queued") + ofCount(index, count);
}

QString cutAtEnd(const QString &server, int index, int count)
{
    return QStringLiteral("the program ended while it was being sent to ") + server +
           QStringLiteral(", and the dialogue was cut") + ofCount(index, count);
}

QString handOffCutAtEnd(bool toolLeftRunning, int index, int count)
{
    return QStringLiteral("the program ended while it was being handed to the default mail client, "
                          "which had not taken it") +
           (toolLeftRunning
                ? QStringLiteral(" (xdg-email was left running: the mail program may still open it)")
                : QString()) +
           ofCount(index, count);
}

QString endSummary(int queued, InFlight inFlight, int named)
{
    // A message on its way counts as one more. For example, 3 queued while Sending with 2 named
    // gives "4 e-mails not sent (1 being sent and 3 still queued); the next lines name the first
    // 2; the other 2 are not named."
    const int total = queued + (inFlight != InFlight::None ? 1 : 0);
    QStringList parts;
    if (inFlight == InFlight::Sending)
        parts << QStringLiteral("1 being sent");
    else if (inFlight == InFlight::HandingOff)
        parts << QStringLiteral("1 being handed to the default mail client");
    if (queued > 0)
        parts << QStringLiteral("%1 still queued").arg(queued);
    QString out = QStringLiteral("The program ended with %1 e-mail%2 not sent (")
                      .arg(total)
                      .arg(total == 1 ? QString() : QStringLiteral("s")) +
                  parts.join(QStringLiteral(" and ")) + QStringLiteral("); ");
    // When every dropped message is named, the wording switches to singular or plural by the total
    // alone.
    if (named >= total)
        out += total == 1 ? QStringLiteral("the next line names it.")
                          : QStringLiteral("the next lines name each.");
    else
        out += QStringLiteral("the next lines name the first %1; the other %2 are not named.")
                   .arg(named)
                   .arg(total - named);
    return out;
}

} // namespace MailNotSent
