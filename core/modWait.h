// A delay that keeps the calling thread's events flowing (timers, completions, painting, input).
#pragma once

// All waits of one process share one due time: every call re-arms it, so a wait started while
// another is in progress (nested on this thread or on another thread) moves the end of both.
void Wait(double milliseconds);
