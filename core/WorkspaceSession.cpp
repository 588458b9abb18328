/*
 * Holds the one workspace session, built on first use, and lets the rest of the program read and
 * set its file and modified flag through free functions.
 */
#include "WorkspaceSession.h"

WorkspaceSession &WorkspaceSession::instance()
{
    static WorkspaceSession session;
    return session;
}

void WorkspaceSession::clearCredentials()
{
    authUNKept.clear();
    authPWKept.clear();
    authUNStored.clear();
    authPWStored.clear();
}

QString WorkspaceFile()
{
    return WorkspaceSession::instance().file;
}

void SetWorkspaceFile(const QString &path)
{
    WorkspaceSession::instance().file = path;
}

bool WorkspaceModified()
{
    return WorkspaceSession::instance().modified;
}

void SetWorkspaceModified(bool modified)
{
    WorkspaceSession::instance().modified = modified;
}
