// Puts the notification pass to work for every site of the table: names to the site core how a
// site's notification part is made, so that each site's pass is set up and its 10-second timer
// started when the site loads, and the site core's disconnect notification runs a pass in
// disconnecting mode. The e-mails go through the program's mail client.
// Called once at start-up (tests call it before they build their site table); calling it again
// changes nothing.
#pragma once

void InstallNotifications();
