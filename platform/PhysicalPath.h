// The name by which the file system knows a file: one file named in several ways (a relative name,
// "." and "..", a folder reached through a link, a link to the file) has one physical name. A part
// of the path that does not exist yet (a log not written yet, or its folder) is kept as written, so
// that a file has the same name before and after it is made. It looks at the file system (each
// folder of the path, and the links met): never on the UI thread, since a share that does not
// answer holds the call.
#pragma once
#include <QString>

namespace PhysicalPath {

// The absolute name of the file path names (a relative path from the current folder): every link
// followed, "." and ".." taken as the file system takes them (after a link, ".." leaves the folder
// the link led to). From the first part that is missing or cannot be looked at, the rest is kept
// as written (cleaned). Safe from any thread.
QString of(const QString &path);

} // namespace PhysicalPath
