// Whether a workspace file still holds what this program last loaded or saved there: the file's
// stamp (size and a hash of its bytes), and how a file differs from one. A save
// checks this before it writes over the workspace in use, so that the work of another program (the
// same program run by another user, say) is never overwritten unasked.
#pragma once
#include "WorkspaceSession.h"

#include <QByteArray>
#include <QString>

// The stamp of a file that holds these bytes (just read or written).
WorkspaceFileStamp WorkspaceFileStampOf(const QByteArray &bytes);
// How the file differs from the stamp, for the operator ("changed at ...: ..."); empty when it holds
// the same bytes (a program that wrote the same bytes again changed nothing a save would lose). The
// size and the bytes decide; the time says when.
QString WorkspaceFileChange(const QString &path, const WorkspaceFileStamp &stamp);
