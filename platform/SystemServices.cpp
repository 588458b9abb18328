#include "SystemServices.h"

#include <QFileInfo>

#include <cstdio>

namespace {
std::function<void()> &beepHandler()
{
    static std::function<void()> h;
    return h;
}
std::function<bool(const QString &)> &openHandler()
{
    static std::function<bool(const QString &)> h;
    return h;
}
MsgBox::Handler &testHandler()
{
    static MsgBox::Handler h;
    return h;
}
MsgBox::Handler &presenter()
{
    static MsgBox::Handler h;
    return h;
}
} // namespace

namespace SystemServices {

void beep()
{
    if (beepHandler())
        beepHandler()();
}

bool shellOpen(const QString &pathOrUrl)
{
    return openHandler() ? openHandler()(pathOrUrl) : false;
}

QDateTime fileModified(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return {};
    return info.lastModified().toLocalTime();
}

void setBeepHandler(std::function<void()> handler) { beepHandler() = std::move(handler); }
void setShellOpenHandler(std::function<bool(const QString &)> handler) { openHandler() = std::move(handler); }

} // namespace SystemServices

namespace MsgBox {

StandardButton show(Icon icon, const QString &title, const QString &text, StandardButtons buttons)
{
    if (testHandler())
        return testHandler()(icon, title, text, buttons);
    if (presenter())
        return presenter()(icon, title, text, buttons);
    std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    for (StandardButton b : {Cancel, No, Ok, Yes})
        if (buttons & b)
            return b;
    return NoButton;
}

void setHandler(Handler handler) { testHandler() = std::move(handler); }
void setPresenter(Handler p) { presenter() = std::move(p); }

} // namespace MsgBox
