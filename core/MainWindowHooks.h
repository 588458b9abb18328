// How the small windows reach the main window without depending on it. The main window installs
// the hooks when it loads; until then (and in tests) a call does nothing.
#pragma once
#include <functional>

// Brings the main window to the front; the hook itself does nothing while the main window is
// hidden. Called when the Options, About, settings or e-mail list window closes.
void SetMainWindowToFrontHook(std::function<void()> hook);
void BringMainWindowToFront();

// Gives the main window's poll timer (tmrDownload) a new interval in milliseconds.
void SetPollIntervalHook(std::function<void(int ms)> hook);
void ApplyPollInterval(int ms);
