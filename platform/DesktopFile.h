// Handing a file to the desktop's handler. The desktop runs a program, a script, a launcher or a
// Java archive when it is handed one, and installs what a software installation file names; the
// paths handed over come from files that may have been written elsewhere (a workspace names each
// site's log). So one rule stands before every such open: only a plain file of a kind a log or a
// list can be (text, CSV, HTML, RTF, or an empty file) goes, by its absolute path; anything else is
// refused with a message that says why, and nothing is started. The kind is taken from the
// system's MIME database by the file's name and its content, never from its mode bits (a share
// mounted from another system shows every file as executable); a file whose first line begins
// with "#!" is a script whatever its kind.
// The look at the file reads the file system and may wait for a slow folder, so callers on the UI
// thread run it on a worker and hand the outcome to open().
#pragma once
#include <QByteArray>
#include <QString>

namespace DesktopFile {

// What is at a path, as handing it to the desktop needs to know.
struct Look
{
    enum Verdict {
        Missing, // nothing at the path (or a link to nothing)
        Fit,     // a plain file of a kind that may go to the desktop
        Unfit,   // something that must not: `reason` says what it is ("a program", "a folder", ...)
        Failed,  // the look itself failed: `reason` is the system's
    };
    QString path; // as the caller named it
    QString absolutePath;
    Verdict verdict = Missing;
    QString reason;
};
// Looks at the path (links followed) and, for a plain file, reads its first bytes to tell its
// kind; safe from any thread.
Look look(const QString &path);

// Why a plain file of this name and these first bytes must not go to the desktop ("a program",
// "a script" (also any file whose first line begins with "#!"), "a launcher", "a software
// installation file", or that it is no text, CSV, HTML or RTF file); empty when it may.
QString unfitKind(const QString &fileName, const QByteArray &head);

struct Opening
{
    enum Outcome {
        Opened,   // handed to the desktop, which took it
        NotTaken, // handed to the desktop, which had nothing to open it with
        Missing,  // nothing at the path: nothing handed; each caller says so in its own words
        Refused,  // not a file that may go, or the look failed: nothing handed
    };
    Outcome outcome = Missing;
    QString refusal; // for Refused: why nothing was opened, in the words every caller shows
};
// Hands what the look found to the desktop by its absolute path, only when it may go. Reads
// nothing from the file system itself.
Opening open(const Look &found);

} // namespace DesktopFile
