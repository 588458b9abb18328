// A delay that keeps the calling thread's events flowing (timers, completions, painting, input).
#pragma once

// The waits of one thread share one due time: every call re-arms it, so a wait started while
// another is in progress on the same thread (nested in it) moves the end of both. A wait on
// another thread has a due time of its own and never moves this thread's.
void Wait(double milliseconds);
