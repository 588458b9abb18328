// A file that may go with an e-mail in place of its whole text. The desktop's mail program is
// handed a message on a command line, which holds a text of limited length: a message whose text
// does not fit goes there with this file attached and this short text instead (a software log's
// delivery gives its archive and a line that names it). Over SMTP the whole text goes, and the
// file is not attached.
#pragma once
#include <QString>

struct MailAttachment
{
    QString file; // an absolute path to a plain file; empty for none
    QString text; // what the message says in place of its whole text when the file goes instead
};
