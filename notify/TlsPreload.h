// The TLS library loaded aside. The first secure socket of a run loads the TLS plugins and the TLS
// library: tens of milliseconds of reading and setting up. The first mail client has that done on
// a thread of its own, so that the first e-mail's connection finds it ready instead of doing it on
// the UI thread in the middle of an alarm storm.
#pragma once
#include <functional>

namespace TlsPreload {

// How long the end of the application waits for the loading.
inline constexpr int EndWaitMs = 2000;

// Starts the loading (or `work` in its place) on a low-priority thread of its own: once per run,
// and only while an application exists, whose end waits for it (finish()).
void start(const std::function<void()> &work = {});

// Waits at most waitMs for the loading to end; true when it has ended or none ran. A loading still
// running then is left (a library's set-up cannot be broken off safely, and the end of the program
// does not hang on it); a later call collects it once it has ended.
bool finish(int waitMs = EndWaitMs);

} // namespace TlsPreload
