/*
 * Each print job goes to a test handler when one is set, otherwise to the installed printer, and
 * otherwise fails at once. Whichever answers calls one wrapper, which runs ended on the answering
 * thread and posts done through a Background::Return bound to context.
 */
#include "Print.h"

#include "Background.h"

namespace {
Print::Printer &printer()
{
    static Print::Printer p;
    return p;
}
Print::Handler &handler()
{
    static Print::Handler h;
    return h;
}
} // namespace

namespace Print {

void printDocument(const QString &text, bool html, const QString &title, QObject *context, Done done,
                   Done ended)
{
    const Background::Return back(context);
    // Even a result known immediately goes through back.post, so done never runs inside
    // printDocument.
    const Done finished = [back, done = std::move(done), ended = std::move(ended)](const Result &result) {
        if (ended)
            ended(result);
        back.post([done, result] {
            if (done)
                done(result);
        });
    };
    if (handler())
        finished(handler()(text, html, title));
    else if (printer())
        printer()(text, html, title, finished);
    else
        finished({false, QStringLiteral("no printer can be reached from this program")});
}

void setPrinter(Printer p) { printer() = std::move(p); }
void setHandler(Handler h) { handler() = std::move(h); }

} // namespace Print
