// Puts the site monitor's headless parts to work for every site of the table: UpdateData shows
// each record the site core stores, and each site's log timer and "Log Now" drive its software-log
// cycle. Called once at start-up (tests call it before they build their site table); calling it
// again changes nothing.
#pragma once

void InstallSiteMonitor();
