/*
 * Follows one site for a settings window through a guarded pointer to its state object, found once
 * by key in bind and checked again on every access by present(), which also refreshes the cached
 * key. Each accessor goes through present() and gives null or 0 once the site has left the table,
 * is unloading or carries the removal key. Commands go onto the site's queue and replace a waiting
 * command for the same setting. Address and admin-password changes add a follow-up for when their
 * command is through. A Submit-all run is marked pending on the queue. Its progress comes from
 * queue-length signals, and its end from the queue's own signal or from the queue being emptied.
 */
#include "SettingsSite.h"

#include "SettingChecks.h"
#include "SiteEvents.h"
#include "SiteState.h"
#include "SystemServices.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modSites.h"

namespace {
const QString Get = QStringLiteral("GET");
const QString CommandPage = QStringLiteral("get.spi");
constexpr qint32 TimeOut = 5000;
// The key a removal gives a site while the workspace is written without it.
const QString LeavingKey = QStringLiteral("REMOVEME");
} // namespace

SettingsSite::SettingsSite(QObject *parent) : QObject(parent)
{
    // Length changes of every site's queue arrive here; queueLengthChanged keeps only those of
    // this site's queue.
    connect(SiteEvents::instance(), &SiteEvents::queueLengthChanged, this, &SettingsSite::queueLengthChanged);
}

void SettingsSite::bind(const QString &key)
{
    m_key = key;
    // Drops the connection to a previously bound site's queue, so a rebound window never reports
    // another site's run ends.
    disconnect(m_runEnded);
    // m_state is a QPointer, so it reads null once the state object is destroyed.
    m_state = ProgramSiteTable().siteByKey(key);
    // With no site of that key, m_state stays null and no connection is made, so every accessor
    // gives null or 0.
    if (m_state)
        m_runEnded =
            connect(m_state->QueObj(), &INETThread::submitAllRunEnded, this, &SettingsSite::runEnded);
}

bool SettingsSite::present() const
{
    const SiteState *site = m_state.data();
    if (!SiteInTable(site) || site->IsUnloading() || site->HostPortIDx() == LeavingKey)
        return false;
    // m_key is mutable so that this const check can follow a key the site takes later; once the
    // site is gone, the last key seen stays.
    m_key = site->HostPortIDx();
    return true;
}

QString SettingsSite::siteKey() const
{
    present(); // brings the key up to date while the site is there
    return m_key;
}

SiteLine *SettingsSite::siteLine() const
{
    SiteState *s = state();
    return s && s->Line.present ? &s->Line : nullptr;
}

LocationRecord *SettingsSite::record() const
{
    return present() ? m_state->Record() : nullptr;
}

SiteState *SettingsSite::state() const
{
    return present() ? m_state.data() : nullptr;
}

INETThread *SettingsSite::queue() const
{
    SiteState *s = state();
    return s ? s->QueObj() : nullptr;
}

qint16 SettingsSite::accessLevel() const
{
    const SiteState *s = state();
    return s ? s->accLevel() : qint16(0);
}

bool SettingsSite::isAdmin() const
{
    return SettingChecks::IsAdmin(accessLevel());
}

QString SettingsSite::goneMessage() const
{
    return siteKey() + QStringLiteral(" is no longer in the site list.  The change was not sent.");
}

bool SettingsSite::checkPresent() const
{
    if (present())
        return true;
    MsgBox::show(MsgBox::Warning, ProgramTitle(), goneMessage());
    return false;
}

bool SettingsSite::send(const UnitCommand &command)
{
    if (!checkPresent())
        return false;
    const QString target = SettingTarget(command.query);
    // checkPresent has just confirmed the site, so queue() reads its queue; the predicate compares
    // each waiting query's target with the one computed once above.
    queue()->AddQueSuperseding(Get, siteKey(), CommandPage, command.query, TimeOut, command.status,
                               [&target](const QString &queued) { return SettingTarget(queued) == target; });
    return true;
}

bool SettingsSite::sendAddressChange(const UnitCommand &command, const QString &newHost)
{
    if (!send(command))
        return false;
    // The follow-up is tied to this command's query, so it takes effect only once that command is
    // through.
    queue()->SetAddressChangePending(command.query, newHost);
    return true;
}

bool SettingsSite::refuseAddressOfOther(const QString &newHost) const
{
    // The port is the number after the last colon of the current key; for a key ending ":8080" the
    // new key is built with port 8080.
    const QString newKey = SiteKey(newHost, siteKey().section(QLatin1Char(':'), -1).toInt());
    const SiteState *site = state();
    // A key held by the site itself is no conflict; only another site of the same table makes the
    // refusal.
    if (!site || !site->Table()->keyTakenByOther(newKey, site))
        return false;
    // As a duplicate is refused when a site is created or updated.
    MsgBox::show(MsgBox::Information, QStringLiteral("Notification"), DuplicateHostMessage(newHost));
    return true;
}

bool SettingsSite::sendAdminPassword(const UnitCommand &command, const QString &password)
{
    if (!send(command))
        return false;
    queue()->SetPasswordPending(command.query, password);
    return true;
}

void SettingsSite::beginSubmitAll(INETThread::SubmitAllRun run)
{
    if (INETThread *q = queue())
        q->SetSubmitAllPending(run, true);
}

void SettingsSite::abandonSubmitAll(INETThread::SubmitAllRun run)
{
    if (INETThread *q = queue())
        q->SetSubmitAllPending(run, false);
    // Emitted even when no queue is left, so the window's button is reset; enable is false then,
    // because isAdmin reads access level 0 for a gone site.
    emit submitAllEnded(run, isAdmin());
}

bool SettingsSite::submitAllPending(INETThread::SubmitAllRun run) const
{
    const INETThread *q = queue();
    return q && q->SubmitAllPending(run);
}

QString SettingsSite::SubmitAllCaption(INETThread::SubmitAllRun run)
{
    // Indexed by the run value itself, so it relies on the runs being numbered 0 to 2 in the order
    // of these captions.
    static const char *const captions[3] = {"Submit all labels", "Submit all settings",
                                            "Submit all sequences"};
    return QString::fromLatin1(captions[run]);
}

QString SettingsSite::SubmitAllProgress(INETThread::SubmitAllRun run, qint16 queueLength)
{
    // A length of 5 gives "Processing #5"; 1 or 0 give the button's own caption.
    return queueLength >= 2 ? QStringLiteral("Processing #") + QString::number(queueLength)
                            : SubmitAllCaption(run);
}

void SettingsSite::queueLengthChanged(qint16 n, const INETThread *q)
{
    // Also returns once the site is gone, because queue() is then null.
    if (!q || q != queue())
        return;
    // More than one run can be pending at a time; each is handled on its own.
    for (int r = 0; r < 3; ++r) {
        const auto run = static_cast<INETThread::SubmitAllRun>(r);
        if (!q->SubmitAllPending(run))
            continue;
        if (n == 0) {
            // The queue was emptied before its last command completed (the site was disconnected):
            // the run is over all the same.
            abandonSubmitAll(run);
        } else {
            emit submitAllCaption(run, SubmitAllProgress(run, n));
        }
    }
}

void SettingsSite::runEnded(INETThread::SubmitAllRun run, bool enable)
{
    emit submitAllEnded(run, enable);
}

void SettingsSite::takeOffline()
{
    INETThread *q = queue();
    if (!q)
        return;
    // The waiting commands are copied first because disconnecting the site empties its queue;
    // Requeue puts them back afterwards.
    const QList<INETThread::WaitingCommand> kept = q->WaitingCommands();
    // A workspace saved while the window is open (at exit, say) keeps the site as the operator had it.
    SiteLine *line = siteLine();
    // m_state is not null here, since queue() found the site.
    m_state->ConnectedBeforeHold = line && LineChecked(line);
    DisconnectLocation(line);
    q->Requeue(kept);
}

void SettingsSite::bringOnline()
{
    BringHeldSiteOnline(state());
}
