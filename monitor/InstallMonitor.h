// Puts the site monitor's headless parts to work for every site of the table: UpdateData shows
// each record the site core stores, and "Log Now" asked for from below drives the site's
// software-log cycle. Called once at start-up (tests call it before they build their site table);
// calling it again changes nothing.
#pragma once

void InstallSiteMonitor();

// Names to the site core how the monitor's parts of a site are made (its window state and its
// software-log cycle), so that a workspace load, a connect and a disconnect reach them. Part of
// InstallSiteMonitor; a test of the core alone calls just this.
void ProvideMonitorSiteParts();
