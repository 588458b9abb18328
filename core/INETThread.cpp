#include "INETThread.h"

#include "EventList.h"
#include "PageParser.h"
#include "ProgramOptions.h"
#include "RequestLink.h"
#include "RequestObject.h"
#include "SiteEvents.h"
#include "SiteKey.h"
#include "SiteState.h"
#include "SiteTable.h"
#include "UnitCommands.h"
#include "WinTimer.h"
#include "modMain.h"

#include <QScopeGuard>

namespace {
const QChar Sep(8);
const QString ControlName = QStringLiteral("INETThread");

void trap(int number, const QString &description, const char *procedure, int line)
{
    TrapError(number, description, QString::fromLatin1(procedure), QStringLiteral("User Control"),
              ControlName, line);
}

// The status of a site logged in at this level, as its log-in page shows it.
QString loggedInText(qint16 level)
{
    return QStringLiteral("Logged in as ") + PageParser::AccessLevelText(level);
}

// The end of the status of a fault that the site rides out online (ForceConnect) or that
// disconnected it.
QString faultOutcome()
{
    return Options().ForceConnect() ? QStringLiteral(", staying online.") : QStringLiteral(", disconnected.");
}

// The status of a fault the site stayed online through: it holds only until the site's values are
// read again.
bool isPassingFault(const QString &status)
{
    return status == QLatin1String("No Response, staying online.") ||
           status == QLatin1String("Invalid data received, staying online.");
}

// Names in the event list, under the site's key, the texts of a page that the parser cut. A unit
// sends the same texts at every download of the page, so each page kind is told of once while the
// site stays connected.
void tellTextsCut(SiteState *site, const QString &page, const QStringList &names)
{
    const quint8 kind = page == PageParser::LabelsPage ? 1 : 2;
    if (names.isEmpty() || (site->TextCutsTold & kind))
        return;
    site->TextCutsTold |= kind;
    PrintMsg(site->HostPortIDx(),
             QStringLiteral("Text from the unit longer than %1 characters cut: %2.")
                 .arg(PageParser::MaxUnitText)
                 .arg(names.join(QStringLiteral(", "))),
             false);
}

// Host and port of a site key; the port is the text after the last ":".
void splitKey(const QString &key, QString &host, qint32 &port)
{
    const qsizetype colon = key.lastIndexOf(QLatin1Char(':'));
    host = colon < 0 ? key : key.left(colon);
    const double p = colon < 0 ? 0 : ReadNumber(QStringView(key).mid(colon + 1));
    port = ToWhole<qint32>(p).value_or(0);
}
} // namespace

void UpdateQueueInformation(qint16 n, const INETThread *queue)
{
    emit SiteEvents::instance()->queueLengthChanged(n, queue);
}

void InstallRequestServerReporter()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SetRequestServerFailureReporter([](const QString &message) {
        PrintMsg(QStringLiteral("ERROR"), message, false);
        WriteErrorLog(message);
    });
}

namespace {
// A timer of the queue that runs one of the queue's steps at its tick: a site's queue has two, and
// a connection each would cost more than the timer.
class QueueTimer final : public WinTimer
{
public:
    using Step = void (INETThread::*)();
    QueueTimer(INETThread *queue, Step step, int interval)
        : WinTimer(queue, interval, false), m_queue(queue), m_step(step)
    {
    }

protected:
    void tick() override { (m_queue->*m_step)(); }

private:
    INETThread *m_queue;
    Step m_step;
};

QueueFollowUps &noFollowUps()
{
    static QueueFollowUps none;
    return none;
}
} // namespace

INETThread::INETThread(SiteState *site, QueueFollowUps *followUps)
    : QObject(site), m_site(site), m_followUps(followUps ? followUps : &noFollowUps())
{
    m_tmrQueProc = new QueueTimer(this, &INETThread::tmrQueProc_Timer, 150);
    m_tmrTimeOut = new QueueTimer(this, &INETThread::tmrTimeOut_Timer, 2000);
    // The watchdog that offers a stuck head again may run a little late, so the sites' watchdogs
    // share wake-ups; the queue's own 150 ms timer stays on time.
    m_tmrTimeOut->setSlack(50);

    // An unloading site lets its request object go at once; the queue itself goes with the site.
    connect(site, &SiteState::unloadStarted, this, &INETThread::ReleaseRequestObject);

    // A request server that cannot be started or dies is told to the user, not only to stderr.
    InstallRequestServerReporter();
    m_locationThread = CreateRequestObject(this);
    connect(m_locationThread, &RequestObject::RequestComplete, this,
            &INETThread::LocationThread_RequestComplete);
    connect(m_locationThread, &RequestObject::DownloadComplete, this,
            &INETThread::LocationThread_DownloadComplete);
}

INETThread::~INETThread() = default;

SiteState *INETThread::siteOf(const QString &key) const
{
    if (!SiteInTable(m_site) || m_site->HostPortIDx().compare(key, Qt::CaseInsensitive) != 0)
        return nullptr;
    return m_site;
}

void INETThread::ReleaseRequestObject()
{
    if (m_locationThread) {
        disconnect(m_locationThread, nullptr, this, nullptr);
        m_locationThread->deleteLater();
        m_locationThread = nullptr;
    }
    m_tmrQueProc->setEnabled(false);
    m_tmrTimeOut->setEnabled(false);
}

QString INETThread::QueRecord(const QString &sFlag, const QString &sHostPortIDx, const QString &sFile,
                              const QString &sRequest, qint32 lTimeOut)
{
    return sFlag + Sep + sHostPortIDx + Sep + sFile + Sep + sRequest + Sep + QString::number(lTimeOut);
}

void INETThread::queueLengthChanged()
{
    UpdateQueueInformation(static_cast<qint16>(m_lstQue.size()), this);
}

void INETThread::AddQue(const QString &sFlag, const QString &sHostPortIDx, const QString &sFile,
                        const QString &sRequest, qint32 lTimeOut, const QString &sComment)
{
    appendRecord(QueRecord(sFlag, sHostPortIDx, sFile, sRequest, lTimeOut), sHostPortIDx, sComment, true);
}

void INETThread::AddQueSuperseding(const QString &sFlag, const QString &sHostPortIDx, const QString &sFile,
                                   const QString &sRequest, qint32 lTimeOut, const QString &sComment,
                                   const std::function<bool(const QString &)> &supersedes)
{
    const QString match = sFlag + Sep + sHostPortIDx + Sep + sFile + Sep;
    for (qsizetype i = 1; i < m_lstQue.size();) {
        const QString &r = m_lstQue[i];
        if (r.startsWith(match) && supersedes && supersedes(r.section(Sep, 3, 3)))
            removeRecordAt(i);
        else
            ++i;
    }
    appendRecord(QueRecord(sFlag, sHostPortIDx, sFile, sRequest, lTimeOut), sHostPortIDx, sComment, false);
}

void INETThread::appendRecord(const QString &record, const QString &sHostPortIDx, const QString &sComment,
                              bool unlessQueued, bool announce)
{
    if (!unlessQueued || !m_lstQue.contains(record)) {
        m_lstQue.append(record);
        m_comments.append(sComment);
        if (announce && !sComment.isEmpty())
            PrintMsg(sHostPortIDx, QStringLiteral("Command queued: ") + sComment, false);
    }
    if (m_lstQue.size() == 1) {
        m_tmrQueProc->setEnabled(false);
        m_tmrQueProc->setEnabled(true);
    }
    queueLengthChanged();
}

void INETThread::Requeue(const QList<WaitingCommand> &commands)
{
    for (const WaitingCommand &c : commands)
        appendRecord(c.record, c.record.section(Sep, 1, 1), c.comment, false, false);
}

bool INETThread::InQue(const QString &sFlag, const QString &sHostPortIDx, const QString &sFile,
                       const QString &sRequest)
{
    const QString match = sFlag + Sep + sHostPortIDx + Sep + sFile + Sep + sRequest;
    bool found = false;
    for (const QString &r : std::as_const(m_lstQue))
        if (r.startsWith(match)) {
            found = true;
            break;
        }
    if (!m_lstQue.isEmpty() && !m_tmrQueProc->isEnabled())
        m_tmrQueProc->setEnabled(true);
    return found;
}

QString INETThread::StripPassword(const QString &sRequest)
{
    if (sRequest.isEmpty())
        return sRequest;
    QStringList parts = sRequest.split(QLatin1Char('&'));
    for (QString &p : parts)
        if (p.contains(QLatin1String("pw_sp="))) {
            p.clear();
            break;
        }
    QString joined = parts.join(QLatin1Char('&'));
    if (joined.startsWith(QLatin1Char('&')))
        joined.remove(0, 1);
    if (joined.endsWith(QLatin1Char('&')))
        joined.chop(1);
    return joined;
}

void INETThread::ClearQue(const QString &sFlag, const QString &sHostPortIDx, const QString &sFile,
                          const QString &sRequest, QString *strippedRequest)
{
    const QString request = StripPassword(sRequest);
    if (strippedRequest)
        *strippedRequest = request;
    const QString match = sFlag + Sep + sHostPortIDx + Sep + sFile + Sep + request;
    if (match.size() < 5) {
        m_lstQue = QStringList();
        m_comments = QStringList();
    } else {
        for (qsizetype i = 0; i < m_lstQue.size();) {
            if (m_lstQue[i].startsWith(match))
                removeRecordAt(i);
            else
                ++i;
        }
    }
    queueLengthChanged();
}

void INETThread::removeFirstMatch(const QString &sFlag, const QString &sHostPortIDx, const QString &sFile,
                                  const QString &sRequest)
{
    const QString match = sFlag + Sep + sHostPortIDx + Sep + sFile + Sep + StripPassword(sRequest) + Sep;
    for (qsizetype i = 0; i < m_lstQue.size(); ++i)
        if (m_lstQue[i].startsWith(match)) {
            removeRecordAt(i);
            break;
        }
    queueLengthChanged();
}

void INETThread::removeRecordAt(qsizetype i)
{
    m_lstQue.removeAt(i);
    m_comments.removeAt(i);
    // An empty queue holds no storage: most sites' queues are empty most of the time.
    if (m_lstQue.isEmpty()) {
        m_lstQue = QStringList();
        m_comments = QStringList();
    }
}

QList<INETThread::WaitingCommand> INETThread::waitingCommands(const QString &except) const
{
    const QString command = QStringLiteral("GET") + Sep;
    QList<WaitingCommand> out;
    for (qsizetype i = 0; i < m_lstQue.size(); ++i) {
        const QString &r = m_lstQue[i];
        if (!r.startsWith(command) || (!except.isEmpty() && r.startsWith(except)))
            continue;
        if (r.section(Sep, 3, 3) == LoginQuery())
            continue; // the program's own log-in comes again with the next poll
        out.append({r, m_comments.value(i)});
    }
    return out;
}

bool INETThread::reportDropped(const QList<WaitingCommand> &before)
{
    bool dropped = false;
    for (const WaitingCommand &c : before) {
        if (m_lstQue.contains(c.record))
            continue;
        dropped = true;
        PrintMsg(c.record.section(Sep, 1, 1),
                 QStringLiteral("Command dropped: ") +
                     (c.comment.isEmpty() ? CommandDescription(c.record.section(Sep, 3, 3)) : c.comment),
                 false);
    }
    return dropped;
}

void INETThread::SetAddressChangePending(const QString &sRequest, const QString &newHost)
{
    m_ipChangePending = true;
    m_ipChangeRequest = StripPassword(sRequest);
    m_ipChangeHost = newHost;
}

void INETThread::SetPasswordPending(const QString &sRequest, const QString &newPassword)
{
    m_passwordRequest = StripPassword(sRequest);
    m_pendingPassword = newPassword;
}

void INETThread::SetSubmitAllPending(SubmitAllRun run, bool pending)
{
    m_submitAll[run] = pending;
}

void INETThread::tmrQueProc_Timer()
{
    m_tmrQueProc->setEnabled(false);
    m_tmrTimeOut->setEnabled(false);
    m_tmrTimeOut->setEnabled(true);
    if (m_lstQue.isEmpty())
        return;
    const QStringList f = m_lstQue.first().split(Sep);
    if (f.size() < 5) {
        trap(9, QStringLiteral("Subscript out of range"), "tmrQueProc_Timer", __LINE__);
        return;
    }
    QString host;
    qint32 port = 0;
    splitKey(f[1], host, port);
    const SiteState *site = siteOf(SiteKey(host, port));
    if (Options().AppClosing() || !site || !m_locationThread)
        return; // the record stays at the head
    const qint32 timeOut = ToWhole<qint32>(ReadNumber(f[4])).value_or(0);
    // A refused call (the request object still busy) leaves the head to be offered again by the
    // watchdog; the record stays queued until its completion removes it.
    if (f[0] != QLatin1String("GET")) {
        m_locationThread->HTTPReq_DOWNLOAD(host, port, f[2], timeOut);
    } else {
        m_locationThread->HTTPReq_GET(
            host, port, f[2], QStringLiteral("pw_sp=") + site->accPW() + QLatin1Char('&') + f[3], timeOut);
    }
}

void INETThread::answerArrived()
{
    // The next request leaves 150 ms after this answer at the earliest: a queue timer started while
    // the request was on its way (a poll finding the queue busy, the watchdog) would fire sooner.
    // The completion starts the timer again once it is done with the queue.
    m_tmrQueProc->setEnabled(false);
}

void INETThread::tmrTimeOut_Timer()
{
    m_tmrTimeOut->setEnabled(false);
    if (!m_lstQue.isEmpty())
        m_tmrQueProc->setEnabled(true);
}

bool INETThread::CheckValidResponse(const QString &sRawData, SiteState *site, SiteLine *item)
{
    if (!SiteInTable(site) || !item)
        return false;
    const QPointer<SiteState> meter(site);
    if (!sRawData.isEmpty()) {
        m_emptyCount = 0;
        meter->setTimeoutCnt(0);
        if (LineStatus(item).contains(QLatin1String("Timed Out")))
            m_followUps->loginDue(meter);
        return true;
    }
    if (m_emptyCount == 32767) {
        trap(6, QStringLiteral("Overflow"), "CheckValidResponse", __LINE__);
        // The error log may have shown a message box: the site may have gone, or its row with it.
        item = SiteInTable(meter) ? LineOfSite(meter) : nullptr;
        if (!item)
            return false;
    } else {
        ++m_emptyCount;
    }
    if (m_emptyCount < 3)
        return false;
    meter->setTimeoutCnt(static_cast<quint8>(meter->timeoutCnt() + 1));
    SetLineStatus(item, QStringLiteral("Timed Out x") + QString::number(meter->timeoutCnt()));
    if (meter->timeoutCnt() < 3)
        return false;
    meter->setTimeoutCnt(0);
    if (Options().ForceConnect()) {
        ClearQue();
    } else {
        m_followUps->disconnectDue(item, meter);
        item = LineOfSite(meter); // the notification pass may yield
    }
    SetLineStatus(item, QStringLiteral("No Response") + faultOutcome());
    return false;
}

void INETThread::endSubmitAllRuns(const SiteState *site)
{
    const bool admin = SiteInTable(site) && site->accLevel() >= 3;
    for (int run = 0; run < 3; ++run) {
        if (!m_submitAll[run])
            continue;
        m_submitAll[run] = false;
        emit submitAllRunEnded(static_cast<SubmitAllRun>(run), admin);
    }
}

void INETThread::moveToNewAddress(SiteState *site, const QString &key, qint32 lPort)
{
    m_ipChangePending = false;
    m_ipChangeRequest.clear();
    // The address the command sent: a settings page read while it was on its way may have put the
    // unit's earlier address into the record.
    const QString newHost = m_ipChangeHost;
    m_ipChangeHost.clear();
    m_followUps->addressChangeDue(site, key, newHost, lPort);
}

void INETThread::LocationThread_RequestComplete(const QString &sHost, qint32 lPort, const QString &sFile,
                                                const QString &sRequest, const QString &sRawData)
{
    if (Options().AppClosing())
        return;
    answerArrived();
    const QPointer<INETThread> self(this);
    // A command's status is known only when the request object reports it; a body that came with
    // an HTTP error status is no confirmation of the command.
    const bool httpError = m_locationThread && m_locationThread->httpStatus() >= 400;
    const QString key = SiteKey(sHost, lPort);
    const QString query = StripPassword(sRequest);
    const QPointer<SiteState> site = siteOf(key);
    if (site) {
        // The other commands waiting behind this one: an answer check that empties the queue (the
        // site disconnected) drops them, and the user is told.
        const QList<WaitingCommand> waiting =
            waitingCommands(QStringLiteral("GET") + Sep + key + Sep + sFile + Sep + query + Sep);
        // Address change carried by this command: the site moves to its static address with the
        // same port. A unit that moves may not answer, so the move does not depend on the answer.
        if (m_ipChangePending && query == m_ipChangeRequest) {
            moveToNewAddress(site, key, lPort);
            if (!self)
                return;
        }
        // New site password carried by this command: adopted only when the unit really answered.
        if (!m_pendingPassword.isEmpty() && query == m_passwordRequest) {
            const QString pw = m_pendingPassword;
            m_pendingPassword.clear();
            m_passwordRequest.clear();
            if (!sRawData.isEmpty() && !httpError) {
                if (SiteInTable(site))
                    site->setAccPW(pw);
            } else {
                PrintMsg(site ? site->HostPortIDx() : key,
                         QStringLiteral("Password change failed.  The stored password was kept."), false);
            }
        }
        if (SiteInTable(site)) {
            const bool valid = CheckValidResponse(sRawData, site, LineOfSite(site));
            if (!self)
                return;
            if (valid && m_lstQue.size() <= 2)
                m_followUps->valuesDue(site);
            // The run ends with its last command, or when the queue was emptied under it.
            const bool dropped = reportDropped(waiting);
            if (m_lstQue.size() <= 1 || dropped)
                endSubmitAllRuns(site);
        }
    }
    // Only the completed record goes: the same command queued again after it is still to be sent.
    removeFirstMatch(QStringLiteral("GET"), key, sFile, sRequest);
    m_tmrQueProc->setEnabled(true);
}

void INETThread::LocationThread_DownloadComplete(const QString &sHost, qint32 lPort, const QString &sFile,
                                                 const QString &sRawData)
{
    if (Options().AppClosing())
        return;
    answerArrived();
    const QPointer<INETThread> self(this);
    const QString key = SiteKey(sHost, lPort);
    SiteState *site = siteOf(key);
    if (!site) {
        if (PageParser::IsPageName(sFile))
            ClearQue(sFile, key, sFile, QString());
    } else {
        const QList<WaitingCommand> waiting = WaitingCommands();
        if (!CheckValidResponse(sRawData, site, LineOfSite(site))) {
            if (!self)
                return;
            // An empty answer (or a site without a row) empties the site's whole queue: the user's
            // commands in it are named, and the site's Submit-all runs end with it.
            ClearQue();
            reportDropped(waiting);
            endSubmitAllRuns(m_site);
        } else {
            handlePage(sFile, sRawData, site);
            if (!self)
                return; // the window went away while a message box was open
            ClearQue(sFile, key, sFile, QString());
        }
    }
    m_tmrQueProc->setEnabled(true);
}

void INETThread::handlePage(const QString &sFile, const QString &sRawData, SiteState *site)
{
    using namespace PageParser;
    SiteLine *row = LineOfSite(site);
    if (!row)
        return;
    const QPointer<SiteState> meter(site);
    LocationRecord *rec = site->Record();
    // Errors met while reading the page are written once the record is no longer held.
    QStringList errors;
    QStringList cut; // the texts the page brought that were cut to their length
    const auto writeErrors = qScopeGuard([&errors] {
        for (const QString &e : std::as_const(errors))
            WriteErrorLog(e);
    });
    // A page that cannot be read: the site is disconnected (or stays online with ForceConnect) and
    // its status says why. A disconnected site keeps the disconnected icon.
    auto invalidPage = [&] {
        if (!Options().ForceConnect())
            m_followUps->disconnectDue(row, meter);
        const QString text = QStringLiteral("Invalid data received") + faultOutcome();
        if (SiteLine *r = LineOfSite(meter); r && LineStatus(r) != text)
            SetLineStatus(r, text);
    };
    if (sFile == LoginPage) {
        qint16 level = meter->accLevel();
        if (!StoreLoginPage(sRawData, level, *rec, &errors)) {
            invalidPage();
            return;
        }
        meter->setAccLevel(level);
        if (LineIcon(row) != QLatin1String("green"))
            SetLineIcon(row, QStringLiteral("green"));
        if (meter->accLevel() == 0) {
            SetLineStatus(row, QStringLiteral("Invalid PW. Disconnected."));
            if (!Options().ForceConnect())
                m_followUps->disconnectDue(row, meter);
        } else {
            const QString text = loggedInText(meter->accLevel());
            if (text != LineStatus(row)) {
                SetLineStatus(row, text);
                SetLineNamePending(row);
            }
        }
    } else if (sFile == ValuesPage) {
        if (StoreValuesPage(sRawData, *rec, &errors)) {
            emit SiteEvents::instance()->recordChanged(meter, true);
            // The site answers with readable values again: a fault it stayed online through has
            // passed, and its status shows the log-in it still has (the event list keeps the fault).
            if (SiteLine *r = LineOfSite(meter); r && isPassingFault(LineStatus(r)))
                SetLineStatus(r, meter->accLevel() > 0 ? loggedInText(meter->accLevel()) : QString());
        } else {
            invalidPage();
        }
    } else if (sFile == LabelsPage) {
        StoreLabelsPage(sRawData, *rec, &errors, &cut);
        tellTextsCut(meter, sFile, cut);
    } else if (sFile == SettingsPage) {
        if (StoreSettingsPage(sRawData, *rec, &errors))
            emit SiteEvents::instance()->recordChanged(meter, false);
    } else if (sFile == AlarmsPage) {
        StoreAlarmPage(sRawData, *rec, &errors, &cut);
        tellTextsCut(meter, sFile, cut);
    }
}
