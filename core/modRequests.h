// The unit requests of a site: the log-in and the page downloads, each queued on the site's request
// queue unless the same request is already waiting (time-out 5000 ms).
#pragma once
#include <QString>
#include <QtGlobal>

// Log-in: the command "pwstat_sp=p" (the queue puts the password in front), then the login page.
void doLogin(qint16 idx);
// The query of the log-in command.
QString LoginQuery();
// What a unit command does, in words that hold none of its values ("password submitted", "label
// submitted", ...): a report about a command that was queued without a comment names it so, since
// its query may hold a password or another secret.
QString CommandDescription(const QString &query);
// The values page, only for a site whose main-list row exists and is checked.
void downloadData(qint16 idx);
void downloadLabels(qint16 idx);
void downloadSettings(qint16 idx);
// The alarm settings, only while the site is logged in.
void downloadAlarmData(qint16 idx);
