/*
 * Routes the desktop services to handlers installed at run time, each kept in a function-local
 * static that starts empty. An empty handler means the service does nothing: beep is silent and
 * shellOpen returns false. Message boxes go through present, which asks a test's handler first,
 * then the windowing layer's presenter, and otherwise answers headless on the standard error.
 */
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
MsgBox::CaptionedHandler &testHandler()
{
    static MsgBox::CaptionedHandler h;
    return h;
}
MsgBox::CaptionedHandler &presenter()
{
    static MsgBox::CaptionedHandler h;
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
    // A folder or a missing path gives an invalid QDateTime.
    if (!info.exists() || !info.isFile())
        return {};
    return info.lastModified().toLocalTime();
}

void setBeepHandler(std::function<void()> handler) { beepHandler() = std::move(handler); }
void setShellOpenHandler(std::function<bool(const QString &)> handler) { openHandler() = std::move(handler); }

} // namespace SystemServices

namespace MsgBox {

namespace {
StandardButton present(Icon icon, const QString &title, const QString &text, StandardButtons buttons,
                       const Captions &captions)
{
    if (testHandler())
        return testHandler()(icon, title, text, buttons, captions);
    if (presenter())
        return presenter()(icon, title, text, buttons, captions);
    std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    // Tries the safest button first: Yes|No|Cancel answers Cancel, Ok alone answers Ok, and no
    // offered button gives NoButton.
    for (StandardButton b : {Cancel, No, Ok, Yes})
        if (buttons & b)
            return b;
    return NoButton;
}
} // namespace

StandardButton show(Icon icon, const QString &title, const QString &text, StandardButtons buttons)
{
    return present(icon, title, text, buttons, {});
}

StandardButton ask(Icon icon, const QString &title, const QString &text, const Captions &captions)
{
    // The buttons offered are the union of the captions' buttons, so the headless answer still
    // picks the safest of them.
    StandardButtons buttons = NoButton;
    for (const Caption &c : captions)
        buttons |= c.button;
    return present(icon, title, text, buttons, captions);
}

void setHandler(Handler handler)
{
    if (!handler) {
        testHandler() = nullptr;
        return;
    }
    // A plain handler is wrapped to ignore the captions, so both kinds share the one test slot and
    // the later setter replaces the earlier.
    testHandler() = [handler = std::move(handler)](Icon icon, const QString &title, const QString &text,
                                                   StandardButtons buttons, const Captions &) {
        return handler(icon, title, text, buttons);
    };
}
void setCaptionedHandler(CaptionedHandler handler)
{
    testHandler() = std::move(handler);
}
void setPresenter(CaptionedHandler p)
{
    presenter() = std::move(p);
}

} // namespace MsgBox
