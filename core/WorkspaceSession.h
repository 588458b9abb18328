// The program's workspace as a load or save works with it: the file it loads and saves, whether the
// sites changed since, which files a save may write over, and what a load leaves for the next save
// (the SMTP credentials as the file held them, the unreadable secrets already reported). One per
// program; WorkspaceFile() and the functions beside it are its names for the rest of the program.
#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>

// What a workspace save came to: written, refused because another program changed the file since
// this program loaded or last saved it, or failed.
struct WorkspaceSaveResult
{
    enum Outcome { Saved, ChangedElsewhere, Failed };
    Outcome outcome = Saved;
    QString file;   // the file written, or the one that was not written
    QString reason; // why not: the system's reason, or how the file changed
    bool ok() const { return outcome == Saved; }
};

// What a file held when this program last loaded or saved it there.
struct WorkspaceFileStamp
{
    qint64 size = -1; // -1: none taken
    QByteArray hash;
};

class WorkspaceSession
{
public:
    static WorkspaceSession &instance();

    // Full path of the current workspace file.
    QString file;
    bool modified = false;
    // A file is being read into the site table (a save then is refused).
    bool loading = false;
    // The file this program last loaded or saved as its workspace (absolute path); empty before.
    QString pathInUse;
    // A file the operator chose to save into (absolute path), its replacement confirmed; empty when
    // none.
    QString pathChosen;
    // The workspace chosen at start could not be loaded, and no workspace has been loaded or saved
    // since: the options file keeps naming the workspace of the last run, which this run never held.
    bool startRefused = false;
    // Protected SMTP credentials that this user cannot unprotect, written back as they were read.
    QString authUNKept;
    QString authPWKept;
    // The protected SMTP credentials the file holds, written back when new ones cannot be protected.
    QString authUNStored;
    QString authPWStored;
    // Unreadable protected values already reported (their owner and the value), so each is told once.
    QSet<QString> reportedUnreadable;
    // The workspace in use as this program last loaded or saved it: a save checks that the file
    // still holds it before writing over it.
    WorkspaceFileStamp stampInUse;
    // What the last save came to.
    WorkspaceSaveResult lastSave;

    // Forgets the credentials of the file loaded before.
    void clearCredentials();
};

// The full path of the current workspace file.
QString WorkspaceFile();
void SetWorkspaceFile(const QString &path);
// The sites or settings changed since the workspace was loaded or saved.
bool WorkspaceModified();
void SetWorkspaceModified(bool modified);
