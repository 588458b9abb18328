#include "SMTPMailer.h"

#include "DefaultMailClient.h"
#include "MailNotSent.h"
#include "MailText.h"
#include "TlsPreload.h"
#include "WinTimer.h"
#include "modMain.h"

#include <QDateTime>

#include <algorithm>

namespace {
const QString NotHandedOff = QStringLiteral("Email not handed to the default mail client: ");
} // namespace

SMTPMailer::SMTPMailer(QObject *parent) : SMTPMailer(Timing(), parent) {}

SMTPMailer::SMTPMailer(const Timing &timing, QObject *parent) : MailSender(parent), m_timing(timing)
{
    TlsPreload::start();
    tmrQue = new WinTimer(this, timing.queue, false);
    tmrQue->setObjectName(QStringLiteral("tmrQue"));
    connect(tmrQue, &WinTimer::timeout, this, &SMTPMailer::tmrQue_Timer);
    m_defaultClient = new DefaultMailClient(this, timing.settle);
    connect(m_defaultClient, &DefaultMailClient::handedOff, this, [this] { handoffEnded(true, QString()); });
    connect(m_defaultClient, &DefaultMailClient::failed, this,
            [this](const QString &reason) { handoffEnded(false, reason); });
}

SMTPMailer::~SMTPMailer()
{
    // Messages still queued are not sent; a dialogue in progress ends without a report. The error
    // log says what was dropped. A hand-off to the default mail client runs on without the client.
    InFlight inFlight;
    if (m_session) {
        m_session->disconnect(this);
        if (m_session->carriesMessage())
            inFlight = {m_session->job(), MailNotSent::InFlight::Sending, false};
        m_session->cancel();
    }
    m_defaultClient->disconnect(this);
    if (m_handingOff)
        inFlight = {m_handoff.job, MailNotSent::InFlight::HandingOff, m_defaultClient->isRunning()};
    sayDroppedAtEnd(inFlight);
}

void SMTPMailer::sayNotSent(const SmtpJob &job, const QString &reason)
{
    WriteErrorLog(MailNotSent::line(job, reason), ErrorLogRepeats::Kept);
}

void SMTPMailer::sayDroppedAtEnd(const InFlight &inFlight) const
{
    const bool onItsWay = inFlight.kind != MailNotSent::InFlight::None;
    const int queued = int(m_queue.size());
    const int count = queued + (onItsWay ? 1 : 0);
    if (count == 0)
        return;
    const int named = std::min(count, MailNotSent::NamedAtEnd);
    WriteErrorLog(MailNotSent::endSummary(queued, inFlight.kind, named), ErrorLogRepeats::Kept);
    int index = 1;
    if (onItsWay) {
        const SmtpJob &j = inFlight.job;
        sayNotSent(j, inFlight.kind == MailNotSent::InFlight::Sending
                          ? MailNotSent::cutAtEnd(j.server + QLatin1Char(':') + QString::number(j.port),
                                                  index, count)
                          : MailNotSent::handOffCutAtEnd(inFlight.toolLeftRunning, index, count));
        ++index;
    }
    for (auto it = m_queue.cbegin(); it != m_queue.cend() && index <= named; ++it, ++index)
        sayNotSent(it->job, MailNotSent::queuedAtEnd(index, count));
}

bool SMTPMailer::DoSendMessage(const QString &ID, const QString &sServer, qint16 iPort,
                               const QString &sSenderName, const QString &sSenderEmail,
                               const QString &sRecipientEmail, const QString &sSubject, const QString &sBody,
                               const QString &Authentication, bool UseOutlook, const QString &sContentType,
                               const MailOrigin &origin, const MailAttachment &attachment)
{
    MailQueRecord r;
    r.useOutlook = UseOutlook;
    r.attachment = attachment;
    SmtpJob &j = r.job;
    j.ID = ID;
    j.origin = origin;
    j.handedOver = QDateTime::currentDateTime();
    j.server = sServer.trimmed();
    j.port = iPort > 0 ? quint16(iPort) : 0;
    MailText::Message &m = j.message;
    m.senderName = sSenderName;
    m.senderEmail = MailText::CleanAddress(sSenderEmail);
    m.recipients = MailText::CleanRecipients(sRecipientEmail);
    m.subject = sSubject;
    m.body = sBody;
    m.contentType = sContentType;

    if (UseOutlook) {
        // What the desktop's mail client cannot be handed (a text too long for its command line
        // with no attachment to go instead, a recipient it could misread) is refused now.
        const QString refusal =
            DefaultMailClient::handover(m.subject, m.body, m.recipients, attachment).refusal;
        if (!refusal.isEmpty()) {
            emit Feedback(ID, NotHandedOff + refusal, -1);
            sayNotSent(j, refusal);
            return false;
        }
    } else {
        QString refusal;
        qint16 code = 0;
        if (j.server.isEmpty()) {
            refusal = QStringLiteral("SMTP server is blank");
            code = 1;
        } else if (j.port == 0) {
            refusal = QStringLiteral("Invalid port");
            code = 2;
        } else if (m.senderEmail.isEmpty()) {
            refusal = QStringLiteral("Sender's email is blank");
            code = 3;
        } else if (m.recipients.isEmpty()) {
            // Nothing to connect for: no part of the list is an address.
            refusal = QStringLiteral("Receiver list is empty");
            code = 5;
        }
        if (code != 0) {
            emit Feedback(ID, refusal, code);
            // What the caller gave is named where no part of it is an address.
            if (m.recipients.isEmpty() && !sRecipientEmail.trimmed().isEmpty())
                m.recipients = QStringList{sRecipientEmail.trimmed()};
            sayNotSent(j, refusal);
            return false;
        }
    }

    // Empty, or the Base64 user name, ":" and the Base64 password; no user name, no log-on.
    if (!Authentication.isEmpty()) {
        const qsizetype colon = Authentication.indexOf(QLatin1Char(':'));
        // Each half goes on a line of its own: no line break may come with it.
        j.user = MailText::HeaderSafe(colon < 0 ? Authentication : Authentication.left(colon));
        if (!j.user.isEmpty() && colon >= 0)
            j.password = MailText::HeaderSafe(Authentication.mid(colon + 1));
    }

    if (isBusy())
        emit Feedback(ID, QStringLiteral("Email client is busy"), 6);
    m_queue.push_back(std::move(r));
    // While a message is being sent, its end starts the queue again.
    if (!isBusy())
        tmrQue->setEnabled(true);
    return true;
}

void SMTPMailer::tmrQue_Timer()
{
    tmrQue->setEnabled(false);
    if (isBusy() || m_queue.empty())
        return;
    const MailQueRecord r = takeHead();
    if (r.useOutlook) {
        startHandoff(r);
        return;
    }
    SmtpClientLink link;
    link.hasFollowUp = [this](const SmtpJob &current) { return headMayFollow(current); };
    link.takeFollowUp = [this] { return takeHead().job; };
    link.sendAgain = [this](const SmtpJob &job) { m_queue.push_front(MailQueRecord{job, false}); };
    link.sent = [](const SmtpJob &job) { tellEnded(job, MailEnd::Sent, QString()); };
    link.notSent = [](const SmtpJob &job, const QString &reason) {
        sayNotSent(job, reason);
        tellEnded(job, MailEnd::NotSent, reason);
    };
    link.firstNote = [this](const QString &key) {
        if (m_notesGiven.contains(key))
            return false;
        m_notesGiven.insert(key);
        return true;
    };
    auto *s = new SmtpSession(
        r.job, SmtpTiming{m_timing.timeOut, m_timing.dataReply, m_timing.textReply, m_timing.quitWait}, link,
        this);
    m_session = s;
    connect(s, &SmtpSession::feedback, this, &MailSender::Feedback);
    connect(s, &SmtpSession::finished, this, &SMTPMailer::messageEnded);
    s->start();
}

void SMTPMailer::startHandoff(const MailQueRecord &record)
{
    m_handingOff = true;
    m_handoff = record;
    const MailText::Message &m = record.job.message;
    m_defaultClient->compose(m.subject, m.body, m.recipients, record.attachment);
}

void SMTPMailer::handoffEnded(bool ok, const QString &reason)
{
    if (!m_handingOff)
        return;
    m_handingOff = false;
    const SmtpJob j = m_handoff.job;
    // A handler of a report, or the caller told, may end the program: the message has ended
    // all the same, and is said and told from the copy.
    const QPointer<SMTPMailer> self(this);
    if (ok)
        emit Feedback(j.ID,
                      QStringLiteral("Email information sent to default mail client for '") +
                          j.message.recipients.join(QStringLiteral(", ")) + QLatin1Char('\''),
                      0);
    else
        emit Feedback(j.ID, NotHandedOff + reason, -1);
    if (!ok)
        sayNotSent(j, QStringLiteral("the default mail client did not take it: ") + reason);
    if (self)
        tmrQue->setEnabled(true);
    tellEnded(j, ok ? MailEnd::Sent : MailEnd::NotSent,
              ok ? QString() : QStringLiteral("the default mail client did not take it: ") + reason);
}

void SMTPMailer::tellEnded(const SmtpJob &job, MailEnd end, const QString &reason)
{
    // A copy: the caller may do anything, even end the program, which takes the message with it.
    if (const std::function<void(MailEnd, const QString &)> ended = job.origin.ended)
        ended(end, reason);
}

SMTPMailer::MailQueRecord SMTPMailer::takeHead()
{
    MailQueRecord r = std::move(m_queue.front());
    m_queue.pop_front();
    return r;
}

bool SMTPMailer::headMayFollow(const SmtpJob &current) const
{
    if (m_queue.empty())
        return false;
    const MailQueRecord &next = m_queue.front();
    const SmtpJob &j = next.job;
    return !next.useOutlook && j.server.compare(current.server, Qt::CaseInsensitive) == 0 &&
           j.port == current.port && j.user == current.user && j.password == current.password;
}

void SMTPMailer::messageEnded()
{
    if (m_session) {
        m_session->disconnect(this);
        m_session->deleteLater();
        m_session = nullptr;
    }
    tmrQue->setEnabled(true);
}
