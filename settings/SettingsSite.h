// The site a settings window edits. The window holds the site itself (its state object), found by
// the key it was opened with, and follows it whatever key it takes later (a move to its static
// address, an update of its location). Only a site that has left the table is gone: removed, or
// replaced by a workspace load (also when the new table holds a site of the same key); an edit made
// for it is then dropped with a message instead of reaching another site.
//
// The site's commands go on its request queue; while the window is open the site is offline, and
// taking it offline or online again keeps the commands that are still waiting, with the comments
// they were queued with. The site's Submit-all runs are followed here: their progress and their
// end, for the window's buttons.
#pragma once
#include "INETThread.h"
#include "SettingsCommands.h"

#include <QObject>
#include <QPointer>
#include <QString>

class SiteState;

class SettingsSite : public QObject
{
    Q_OBJECT
public:
    explicit SettingsSite(QObject *parent = nullptr);

    // Holds the site that has this key now in the program's site table (none when no site has it).
    void bind(const QString &key);
    // The site's key now; once the site is gone, the last key it had.
    QString siteKey() const;

    // The site is there: its table still holds it, it is not being let go, and it is not marked
    // for removal.
    bool present() const;
    // The site's record and the site itself while it is there; else null.
    LocationRecord *record() const;
    SiteState *state() const;
    // The access level of the site's last log-in (0 when the site is gone).
    qint16 accessLevel() const;
    bool isAdmin() const;
    // True while the site is there; otherwise tells the user that the edit was not sent.
    bool checkPresent() const;
    // The message of an edit dropped because the site is gone.
    QString goneMessage() const;

    // Queues a command with the window's site key. A command for the same setting that is still
    // waiting is replaced (the newest value is the one the unit keeps). False, with the message,
    // when the site is gone.
    bool send(const UnitCommand &command);
    // The same, with the follow-up that moves the site to its static address once the command is
    // through, or that makes the new admin password the site's log-in password.
    bool sendAddressChange(const UnitCommand &command, const QString &newHost);
    // True, with the box that refuses a duplicate host shown, when the site on this port at
    // newHost would have the key of another site of its list: the unit must not be moved there.
    // Asked only while the site is there (false otherwise).
    bool refuseAddressOfOther(const QString &newHost) const;
    bool sendAdminPassword(const UnitCommand &command, const QString &password);

    // A Submit-all run of the site begins (before its commands are queued), or ends at once when it
    // queued nothing.
    void beginSubmitAll(INETThread::SubmitAllRun run);
    void abandonSubmitAll(INETThread::SubmitAllRun run);
    bool submitAllPending(INETThread::SubmitAllRun run) const;
    // The caption of a Submit-all button: "Processing #" and the queue length while two or more
    // requests are queued, its own caption otherwise.
    static QString SubmitAllCaption(INETThread::SubmitAllRun run);
    static QString SubmitAllProgress(INETThread::SubmitAllRun run, qint16 queueLength);

    // Takes the site offline (the settings window opens) and online again (it closes), keeping the
    // commands still waiting in its queue; page requests and a waiting log-in are dropped.
    void takeOffline();
    void bringOnline();

signals:
    // The site's queue length changed while its run is pending: the button's caption.
    void submitAllCaption(INETThread::SubmitAllRun run, const QString &caption);
    // A run ended: the button takes its caption back and is open again when enable is set.
    void submitAllEnded(INETThread::SubmitAllRun run, bool enable);

private:
    void queueLengthChanged(qint16 n, const INETThread *queue);
    void runEnded(INETThread::SubmitAllRun run, bool enable);
    INETThread *queue() const;
    // The site's line in the main list (null when it is gone or has none).
    SiteLine *siteLine() const;

    mutable QString m_key; // the key of the site when it was last found
    QPointer<SiteState> m_state;
    QMetaObject::Connection m_runEnded;
};
