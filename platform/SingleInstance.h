// Whether another instance of the program is already running for this user: a lock file in the
// user's runtime folder. The lock of a crashed instance does not block a new start.
#pragma once
#include <QString>

namespace SingleInstance {
// Takes the lock named `name`; false when a running instance holds it. Held until release() or
// the end of the process.
bool acquire(const QString &name);
void release();
} // namespace SingleInstance
