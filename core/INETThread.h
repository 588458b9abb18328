// The request queue of one site: holds the site's unit requests, sends the head through the
// site's request object one at a time, checks every answer (empty answers and time-outs), hands
// page answers to the page parser and carries out the follow-ups of completed commands; what an
// answer asks of the site beyond its queue (a log-in, the values page, a disconnect, a move) it
// asks of the follow-ups its maker handed it.
//
// A queued record is five fields joined by the character of code 8: flag ("GET" for a command,
// else the page name), site key, page, query (without the password) and time-out in ms.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "RequestObject.h"
#include "SiteState.h"

#include <functional>

class WinTimer;

// What an answer asks of the site beyond its queue, carried out at once, before the queue goes on
// (a step may yield; the queue checks afterwards that it and the site are still there). The maker
// of the queues hands one object to all of them; without one nothing follows.
class QueueFollowUps
{
public:
    virtual ~QueueFollowUps() = default;
    // A site that timed out answers again: it logs in anew.
    virtual void loginDue(SiteState *site) { Q_UNUSED(site); }
    // A command completed with little left in the queue: the values page is fetched.
    virtual void valuesDue(SiteState *site) { Q_UNUSED(site); }
    // The site stopped answering or sent what cannot be read (or a log-in without rights): its line
    // is disconnected and its disconnect notification goes out.
    virtual void disconnectDue(SiteLine *line, SiteState *site)
    {
        Q_UNUSED(line);
        Q_UNUSED(site);
    }
    // An address command completed: the site moves from oldKey to newHost (empty: the static
    // address of its record) with the same port.
    virtual void addressChangeDue(SiteState *site, const QString &oldKey, const QString &newHost, qint32 port)
    {
        Q_UNUSED(site);
        Q_UNUSED(oldKey);
        Q_UNUSED(newHost);
        Q_UNUSED(port);
    }
};

class INETThread : public QObject
{
    Q_OBJECT
public:
    // The queue of a site, which owns it; `followUps` (kept, not owned) does what answers ask of
    // the site beyond the queue.
    explicit INETThread(SiteState *site, QueueFollowUps *followUps = nullptr);
    ~INETThread() override;

    // Appends a request unless the identical record is queued; a comment is shown in the event
    // list as "Command queued: " and the comment.
    void AddQue(const QString &sFlag, const QString &sHostPortIDx, const QString &sFile,
                const QString &sRequest, qint32 lTimeOut, const QString &sComment);
    // Appends a request that supersedes earlier ones: every waiting record of the same flag, key
    // and page whose query `supersedes` accepts is taken out first. The head may be in flight and
    // stays; the new record is appended even when it equals the head or another record, so the
    // unit never ends with an older value than the last one queued.
    void AddQueSuperseding(const QString &sFlag, const QString &sHostPortIDx, const QString &sFile,
                           const QString &sRequest, qint32 lTimeOut, const QString &sComment,
                           const std::function<bool(const QString &queuedRequest)> &supersedes);
    // True when a queued record begins with these four fields.
    bool InQue(const QString &sFlag, const QString &sHostPortIDx, const QString &sFile,
               const QString &sRequest);
    // Without arguments empties the queue; otherwise removes every record that begins with the
    // given fields. A "pw_sp=" part of sRequest is stripped first; the stripped query is written
    // to *strippedRequest when given.
    void ClearQue(const QString &sFlag = QString(), const QString &sHostPortIDx = QString(),
                  const QString &sFile = QString(), const QString &sRequest = QString(),
                  QString *strippedRequest = nullptr);

    // The query without its "pw_sp=" element, as ClearQue matches it.
    static QString StripPassword(const QString &sRequest);
    // The record text AddQue builds.
    static QString QueRecord(const QString &sFlag, const QString &sHostPortIDx, const QString &sFile,
                             const QString &sRequest, qint32 lTimeOut);

    // Follow-ups of commands of this site. Each is held with the command that carries it (its
    // queued query) and carried out only when that command of this site completes; commands of
    // other sites, and other commands of this site, leave it alone.
    // A static-address command: on its completion the site moves to newHost (the address the
    // command sends), or without one to the address in its record, with the same port.
    void SetAddressChangePending(const QString &sRequest, const QString &newHost = QString());
    bool IPChangePending() const { return m_ipChangePending; }
    // A unit-password command: on its completion with a real answer the new password becomes
    // the site's stored password; otherwise the old one stays and the event list says so.
    void SetPasswordPending(const QString &sRequest, const QString &newPassword);
    QString PendingSitePassword() const { return m_pendingPassword; }
    // Submit-all runs of the settings window for this site; a run ends when a command of this
    // site completes while it is the only record left in the queue.
    enum SubmitAllRun { LabelsRun = 0, SettingsRun = 1, SequencesRun = 2 };
    Q_ENUM(SubmitAllRun)
    void SetSubmitAllPending(SubmitAllRun run, bool pending);
    bool SubmitAllPending(SubmitAllRun run) const { return m_submitAll[run]; }

    // The user's commands waiting in the queue (every "GET" record but the log-in), each with the
    // comment it was queued with. Taking a site offline and online again empties its queue; the
    // commands taken before are put back with Requeue, in their order and with their comments,
    // without a second "Command queued: " line.
    struct WaitingCommand
    {
        QString record;
        QString comment;
    };
    QList<WaitingCommand> WaitingCommands() const { return waitingCommands(QString()); }
    void Requeue(const QList<WaitingCommand> &commands);

    QStringList Queue() const { return m_lstQue; }
    qint16 EmptyCount() const { return m_emptyCount; }
    RequestObject *LocationThread() const { return m_locationThread; }
    WinTimer *tmrQueProc() const { return m_tmrQueProc; }
    WinTimer *tmrTimeOut() const { return m_tmrTimeOut; }
    // Drops the site's request object (the site unloads); a request still running ends there
    // without a listener.
    void ReleaseRequestObject();

    // Handlers, public so that the request object's events and tests reach them.
    void tmrQueProc_Timer();
    void tmrTimeOut_Timer();
    void LocationThread_RequestComplete(const QString &sHost, qint32 lPort, const QString &sFile,
                                        const QString &sRequest, const QString &sRawData);
    void LocationThread_DownloadComplete(const QString &sHost, qint32 lPort, const QString &sFile,
                                         const QString &sRawData);

signals:
    // A Submit-all run of this site ended: its button takes its caption back and is enabled again
    // when the site is logged in as admin.
    void submitAllRunEnded(INETThread::SubmitAllRun run, bool enable);

private:
    // The queue's site when a record or an answer of this key is its own: the site is still in its
    // table and has that key (without regard to case). A record queued before the site moved to
    // another key, and the answer to one, belong to no site.
    SiteState *siteOf(const QString &key) const;
    bool CheckValidResponse(const QString &sRawData, SiteState *site, SiteLine *item);
    // The waiting commands without the record that begins with `except` (the command completing,
    // up to and including the separator after its query).
    QList<WaitingCommand> waitingCommands(const QString &except) const;
    // Writes "Command dropped: " and what the command does to the event list for each command of
    // `before` that the queue no longer holds; true when one went. The query itself is never
    // written: it may hold a password.
    bool reportDropped(const QList<WaitingCommand> &before);
    void removeRecordAt(qsizetype i);
    void handlePage(const QString &sFile, const QString &sRawData, SiteState *site);
    // The address change a completed command carried: the pending change is done with and the move
    // is asked of the follow-ups. May yield: the caller checks that it still exists afterwards.
    void moveToNewAddress(SiteState *site, const QString &key, qint32 lPort);
    void endSubmitAllRuns(const SiteState *site);
    // An answer of the site's unit has come: the queue timer stops until the completion is handled.
    void answerArrived();
    void queueLengthChanged();
    // Appends a record (unlessQueued: only when no identical one is queued), reports its comment
    // (when announce is set), starts the queue timer when it is the only record and announces the
    // length.
    void appendRecord(const QString &record, const QString &sHostPortIDx, const QString &sComment,
                      bool unlessQueued, bool announce = true);
    void removeFirstMatch(const QString &sFlag, const QString &sHostPortIDx, const QString &sFile,
                          const QString &sRequest);

    SiteState *m_site;
    QueueFollowUps *m_followUps;
    QStringList m_lstQue;
    QStringList m_comments; // the comment each queued record was queued with, parallel to m_lstQue
    qint16 m_emptyCount = 0;
    QPointer<RequestObject> m_locationThread;
    WinTimer *m_tmrQueProc = nullptr;
    WinTimer *m_tmrTimeOut = nullptr;

    bool m_ipChangePending = false;
    QString m_ipChangeRequest;
    QString m_ipChangeHost;
    QString m_pendingPassword;
    QString m_passwordRequest;
    bool m_submitAll[3] = {false, false, false};
};

// A request queue's new length, for the status-bar panel "qsize" and, while a Submit-all run of
// that queue's site is in progress, the settings window's Submit-all buttons.
void UpdateQueueInformation(qint16 n, const INETThread *queue = nullptr);

// The site core's report of a request server that cannot be started or has died: once, in the
// event list (source "ERROR") and the error log, until a server has worked again. Installed by the
// request queue before it creates its first request object, so every run of the site core reports;
// installing it again changes nothing.
void InstallRequestServerReporter();
