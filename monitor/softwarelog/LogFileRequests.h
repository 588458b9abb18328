// The operator's own work on a software log file: the settings window's Clear Log and Open Log,
// the main window's View Log and the name Browse proposes for a site without a log file. Each runs
// on the worker of the log's folder (LogQueue), after the entries, reads and archives queued there
// before it, so the UI thread never waits for a folder that answers slowly and nothing comes
// between two pieces of the log's own work. The outcome comes back to the UI thread, to the
// listener while it lives.
#pragma once
#include "DesktopFile.h"

#include <QString>

#include <functional>

class QObject;
class SoftwareLogCycle;

namespace LogFileRequests {

// Cuts the log to length 0; a missing file is not made, and a path that is not a plain file is
// left alone. With the log cycle of the site whose log it is, the cut comes after the requests the
// cycle holds now: after the entries taken before it, before those taken after it, and never
// between a delivery's read and its archive. The cut belongs to the log, not to whoever asked: it
// is carried out when the listener goes meanwhile, or the cycle, or the program ends. done gets
// the reason when nothing was cut, else an empty text, while the listener lives.
void clear(const QString &file, SoftwareLogCycle *cycle, QObject *listener,
           std::function<void(const QString &error)> done);
// The same at once, behind the work queued for the log's folder.
void clearNow(const QString &file, QObject *listener, std::function<void(const QString &error)> done);

// What is at the log's path, as handing it to the desktop needs to know (DesktopFile::open).
void look(const QString &file, QObject *listener, std::function<void(const DesktopFile::Look &)> done);

// The first free name of the path's series (GetNextAvailFile): empty, and the error log says so,
// when every name is taken.
void nextFreeName(const QString &path, QObject *listener, std::function<void(const QString &)> done);

} // namespace LogFileRequests
