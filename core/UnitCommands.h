// The unit commands as the request queue sees them: the query of the log-in and what a command
// does, told in words.
#pragma once
#include <QString>

// The query of the log-in command.
QString LoginQuery();
// What a unit command does, in words that hold none of its values ("password submitted", "label
// submitted", ...): a report about a command that was queued without a comment names it so, since
// its query may hold a password or another secret.
QString CommandDescription(const QString &query);
