#include "WindowFrame.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <cstdlib>
#include <vector>

#include <xcb/xcb.h>

namespace {

// What is told when the frame of a window changes.
struct Listener
{
    QPointer<QWindow> window;
    QPointer<QObject> context;
    std::function<void()> changed;
};

// The X server of the program's windows, while they are shown on one.
xcb_connection_t *xConnection()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t frameExtentsAtom(xcb_connection_t *c)
{
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (atom == XCB_ATOM_NONE) {
        static const char name[] = "_NET_FRAME_EXTENTS";
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        if (reply)
            atom = reply->atom;
        free(reply);
    }
    return atom;
}

// Watches the X server's events for changes of the frame extents of the listeners' windows and
// tells the listeners once the toolkit has handled the event.
class FrameWatch : public QAbstractNativeEventFilter
{
public:
    static FrameWatch &instance()
    {
        static FrameWatch watch;
        return watch;
    }

    void add(Listener listener)
    {
        if (!m_installed && qGuiApp) {
            qGuiApp->installNativeEventFilter(this);
            m_installed = true;
        }
        std::erase_if(m_listeners, [](const Listener &l) { return !l.window || !l.context; });
        m_listeners.push_back(std::move(listener));
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *notify = static_cast<const xcb_property_notify_event_t *>(message);
        xcb_connection_t *c = xConnection();
        if (!c || notify->atom != frameExtentsAtom(c))
            return false;
        for (const Listener &l : m_listeners) {
            if (l.window && l.context && l.window->handle() && l.window->winId() == notify->window)
                QMetaObject::invokeMethod(l.context, l.changed, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_installed = false;
    std::vector<Listener> m_listeners;
};

std::optional<QMargins> publishedExtents(xcb_connection_t *c, QWindow *window)
{
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, xcb_window_t(window->winId()), frameExtentsAtom(c), XCB_ATOM_CARDINAL, 0, 4);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr);
    std::optional<QMargins> extents;
    if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 &&
        xcb_get_property_value_length(reply) == 16) {
        // Left, right, top, bottom.
        const auto *v = static_cast<const quint32 *>(xcb_get_property_value(reply));
        extents = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    free(reply);
    return extents;
}

// Where the X server shows the window's inside on its screen, once the window is viewable.
std::optional<QPoint> viewablePosition(xcb_connection_t *c, xcb_window_t window)
{
    const xcb_get_window_attributes_cookie_t attributesCookie = xcb_get_window_attributes(c, window);
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(c, window);
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr);
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    std::optional<QPoint> at;
    if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
        xcb_translate_coordinates_reply_t *onRoot = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, geometry->root, 0, 0), nullptr);
        if (onRoot)
            at = QPoint(onRoot->dst_x, onRoot->dst_y);
        free(onRoot);
    }
    free(attributes);
    free(geometry);
    return at;
}

// How many of the X server's pixels make one of the toolkit's on the screen.
qreal ratioOf(const QScreen *screen)
{
    return screen ? screen->devicePixelRatio() : 1.0;
}

// The X server's pixels of the screen: a screen starts where the toolkit says, and is as many
// times larger as its ratio.
QRect nativeGeometry(const QScreen *screen)
{
    const QRect logical = screen->geometry();
    return QRect(logical.topLeft(), (QSizeF(logical.size()) * ratioOf(screen)).toSize());
}

// The frame in the toolkit's pixels of the window's screen.
QMargins fromNative(const QMargins &m, const QWindow *window)
{
    const qreal ratio = ratioOf(window->screen());
    return QMargins(qRound(m.left() / ratio), qRound(m.top() / ratio), qRound(m.right() / ratio),
                    qRound(m.bottom() / ratio));
}

// A place on the X server's screens in the toolkit's pixels, by the screen it stands on (the
// window's own when it stands on none).
QPoint fromNative(const QPoint &p, const QWindow *window)
{
    const QScreen *screen = window->screen();
    for (const QScreen *s : QGuiApplication::screens()) {
        if (nativeGeometry(s).contains(p)) {
            screen = s;
            break;
        }
    }
    if (!screen)
        return p;
    const QPoint origin = screen->geometry().topLeft();
    return origin + (QPointF(p - origin) / ratioOf(screen)).toPoint();
}

} // namespace

namespace WindowFrame {

std::optional<QPoint> shownPosition(QWindow *window)
{
    if (!window || !window->handle())
        return std::nullopt;
    if (xcb_connection_t *c = xConnection()) {
        if (const std::optional<QPoint> at = viewablePosition(c, xcb_window_t(window->winId())))
            return fromNative(*at, window);
    }
    return std::nullopt;
}

std::optional<QMargins> extents(QWindow *window)
{
    if (!window || !window->handle())
        return std::nullopt;
    if (xcb_connection_t *c = xConnection()) {
        if (const std::optional<QMargins> published = publishedExtents(c, window))
            return fromNative(*published, window);
        return std::nullopt;
    }
    const QMargins margins = window->frameMargins();
    return margins.isNull() ? std::nullopt : std::optional<QMargins>(margins);
}

std::optional<QSize> size(QWindow *window)
{
    const std::optional<QMargins> m = extents(window);
    return m ? std::optional<QSize>(QSize(0, 0).grownBy(*m)) : std::nullopt;
}

void onChange(QWindow *window, QObject *context, std::function<void()> changed)
{
    if (window && context && xConnection())
        FrameWatch::instance().add({window, context, std::move(changed)});
}

} // namespace WindowFrame
