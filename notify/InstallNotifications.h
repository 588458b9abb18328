// Puts the notification pass to work for every site of the table: each site's pass state is set
// up when the site loads, its 10-second tick runs a pass and the site core's disconnect
// notification runs one in disconnecting mode. The e-mails go through the program's mail client.
// Called once at start-up (tests call it before they build their site table); calling it again
// changes nothing.
#pragma once

void InstallNotifications();
