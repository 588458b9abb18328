// Handing a file to the desktop's handler. For a program, or a launcher marked executable, that
// handler starts it, and the paths handed over come from files that may have been written
// elsewhere (a workspace names each site's log). So one rule stands before every such open: only a
// plain file that is not a program goes, by its absolute path; anything else is refused with one
// message and nothing is started. The look at the file reads the file system and may wait for a
// slow folder, so callers on the UI thread run it on a worker and hand the outcome to open().
#pragma once
#include <QString>

namespace DesktopFile {

// What is at a path, as handing it to the desktop needs to know.
struct Look
{
    QString path;            // as the caller named it
    bool exists = false;     // something is at the path
    bool plain = false;      // a plain file (links followed)
    bool executable = false; // a program (links followed)
    QString absolutePath;
};
// Looks at the path without opening it; safe from any thread.
Look look(const QString &path);

struct Opening
{
    enum Outcome {
        Opened,   // handed to the desktop, which took it
        NotTaken, // handed to the desktop, which had nothing to open it with
        Missing,  // nothing at the path: nothing handed; each caller says so in its own words
        Refused,  // something other than a plain file that is not a program: nothing handed
    };
    Outcome outcome = Missing;
    QString refusal; // for Refused: why nothing was opened, in the words every caller shows
};
// Hands what the look found to the desktop by its absolute path, only when it is a plain file that
// is not a program. Reads nothing from the file system itself.
Opening open(const Look &found);

} // namespace DesktopFile
