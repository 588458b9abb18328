#include "Print.h"

namespace {
Print::Handler &printer()
{
    static Print::Handler h;
    return h;
}
Print::Handler &handler()
{
    static Print::Handler h;
    return h;
}
} // namespace

namespace Print {

Result printDocument(const QString &text, bool html, const QString &title)
{
    if (handler())
        return handler()(text, html, title);
    if (printer())
        return printer()(text, html, title);
    return {false, QStringLiteral("no printer can be reached from this program")};
}

void setPrinter(Handler p) { printer() = std::move(p); }
void setHandler(Handler h) { handler() = std::move(h); }

} // namespace Print
