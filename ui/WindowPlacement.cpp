#include "WindowPlacement.h"

#include "WindowFrame.h"
#include "modResize.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

const char *const PlacerName = "WindowPlacement";

QSize sizeOf(const std::optional<QMargins> &m)
{
    return m ? QSize(0, 0).grownBy(*m) : QSize(0, 0);
}

// The screens of the desktop, each whole and the room it leaves for windows.
QList<WindowPlacement::ScreenArea> screenAreas()
{
    QList<WindowPlacement::ScreenArea> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append({screen->geometry(), screen->availableGeometry()});
    return areas;
}

qint64 areaOf(const QRegion &region)
{
    qint64 area = 0;
    for (const QRect &r : region)
        area += qint64(r.width()) * r.height();
    return area;
}

// Whether at least half of the rectangle lies within the region.
bool halfWithin(const QRect &r, const QRegion &region)
{
    return 2 * areaOf(region.intersected(r)) >= qint64(r.width()) * r.height();
}

// Whole on the room that the window overlaps most; of rooms it does not overlap, the nearest to its
// centre. As large as it was where that room holds it, moved into the room as little as it takes.
QRect intoRoom(const QRect &outer, const QList<WindowPlacement::ScreenArea> &screens)
{
    const auto overlap = [&outer](const QRect &room) {
        const QRect common = room.intersected(outer);
        return qint64(common.width()) * common.height();
    };
    const auto distance = [&outer](const QRect &room) {
        const QPoint c = outer.center();
        const qint64 dx = c.x() - qBound(room.left(), c.x(), room.right());
        const qint64 dy = c.y() - qBound(room.top(), c.y(), room.bottom());
        return dx * dx + dy * dy;
    };
    QRect best;
    for (const WindowPlacement::ScreenArea &screen : screens) {
        const QRect &room = screen.room;
        if (room.isEmpty())
            continue;
        if (best.isNull() || overlap(room) > overlap(best) ||
            (overlap(room) == overlap(best) && distance(room) < distance(best)))
            best = room;
    }
    if (best.isNull())
        return outer;
    QRect fitted(outer.topLeft(), outer.size().boundedTo(best.size()));
    fitted.moveLeft(qBound(best.left(), fitted.left(), best.right() - fitted.width() + 1));
    fitted.moveTop(qBound(best.top(), fitted.top(), best.bottom() - fitted.height() + 1));
    return fitted;
}

// Where the frame of the window stands: its inside grown by the frame. While no frame is known the
// window stands as it was placed (the toolkit's own guess of a frame may be taken mid-way). The
// toolkit's idea of where the inside stands holds for a window the program placed; a window the
// window manager placed itself stands where the window system shows it, which the toolkit learns
// only some time after the window is shown (until then it keeps its own guess, commonly the
// screen's corner, and that guess grown by the frame would lie partly off the screen).
QRect framed(const QWidget *window, const std::optional<QMargins> &frame, bool placedByProgram)
{
    QRect inside = window->geometry();
    if (!placedByProgram) {
        if (const std::optional<QPoint> shown = WindowFrame::shownPosition(window->windowHandle()))
            inside.moveTopLeft(*shown);
    }
    return frame ? inside.marginsAdded(*frame) : inside;
}

// Kept as a child of the placed window: the place it was given, until the window has taken it
// with its frame known (or has shown on the screen without a frame anybody tells of).
class Placer : public QObject
{
public:
    explicit Placer(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(QString::fromLatin1(PlacerName));
        window->installEventFilter(this);
        watchHandle();
    }

    void place(std::optional<QPoint> topLeft, std::optional<QSize> size, std::optional<QPoint> centre)
    {
        if (topLeft) {
            m_topLeft = topLeft;
            m_centre.reset();
        }
        if (centre) {
            m_centre = centre;
            m_topLeft.reset();
        }
        if (topLeft || centre)
            m_chosenPlace = bool(centre);
        if (size)
            m_size = size->expandedTo(QSize(1, 1));
        apply();
    }

    bool positioned() const { return m_positioned; }

    QRect outerRect() const
    {
        QRect r = frameRect();
        if (pending()) {
            const Target asked = target(m_lastFrame);
            r.setSize(asked.size);
            if (asked.topLeft)
                r.moveTopLeft(*asked.topLeft);
        }
        return r;
    }

    // Where the frame stands, with the frame the window had when it was last shown while it has
    // none.
    QRect frameRect() const
    {
        frame();
        return framed(m_window, m_lastFrame, m_positioned || m_window->testAttribute(Qt::WA_Moved));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_window && (type == QEvent::Show || type == QEvent::WinIdChange))
            watchHandle();
        if (!pending())
            return false;
        if (watched == m_window && (type == QEvent::Move || type == QEvent::Resize) && !event->spontaneous())
            keepOthersPlace();
        // Some platforms know the frame as soon as the window is shown.
        if (watched == m_window && type == QEvent::Show && frame())
            apply();
        // A window shows on the screen once the window manager has framed it. Without a frame
        // anybody tells of, the place as applied is where the window stands.
        if (watched == m_handle && type == QEvent::Expose && m_window->isVisible()) {
            if (frame())
                apply();
            settle();
        }
        return false;
    }

private:
    void watchHandle()
    {
        QWindow *handle = m_window->windowHandle();
        if (!handle || handle == m_handle)
            return;
        m_handle = handle;
        handle->installEventFilter(this);
        WindowFrame::onChange(handle, this, [this] {
            if (pending() && frame())
                apply();
        });
    }

    // The frame the window manager tells of now; the last one told is kept.
    std::optional<QMargins> frame() const
    {
        const std::optional<QMargins> known = WindowFrame::extents(m_window->windowHandle());
        if (known)
            m_lastFrame = known;
        return known;
    }
    bool pending() const { return m_topLeft || m_size || m_centre; }

    // Other code that moves or sizes the window meanwhile has the last word on that. The size
    // limits cutting the window's inside to them (they follow the frame as soon as it is known,
    // and the inside stands for the whole window until then) leave the size asked for.
    void keepOthersPlace()
    {
        if (m_applying)
            return;
        const QRect now = m_window->geometry();
        const QSize limited =
            m_applied.size().boundedTo(m_window->maximumSize()).expandedTo(m_window->minimumSize());
        if (now.size() != m_applied.size() && now.size() != limited)
            m_size.reset();
        if (now.topLeft() != m_applied.topLeft()) {
            m_topLeft.reset();
            m_centre.reset();
        }
    }

    void settle()
    {
        m_topLeft.reset();
        m_size.reset();
        m_centre.reset();
    }

    static QPoint topLeftAround(const QPoint &centre, const QSize &size)
    {
        return centre - QPoint(size.width() / 2, size.height() / 2);
    }

    // The outer size and, when one was given, the frame's top-left corner that the place asks for
    // with the frame given, fitted to the screens.
    struct Target
    {
        std::optional<QPoint> topLeft;
        QSize size;
    };
    Target target(const std::optional<QMargins> &frame) const
    {
        Target t{m_topLeft, m_size.value_or(m_window->size() + sizeOf(frame))};
        if (m_centre)
            t.topLeft = topLeftAround(*m_centre, t.size);
        if (t.topLeft) {
            const QRect asked(*t.topLeft, t.size);
            const QRect fitted = m_chosenPlace ? WindowPlacement::wholeOnScreen(asked, screenAreas())
                                               : WindowPlacement::fittedToScreens(asked, screenAreas());
            t.topLeft = fitted.topLeft();
            t.size = fitted.size();
        } else if (const QScreen *screen = m_window->screen(); screen && m_size) {
            t.size = t.size.boundedTo(screen->availableGeometry().size());
        }
        return t;
    }

    // Applies the place; with the frame known the window stands where it was placed, and the place
    // is taken. Without it the window's inside takes the outer size for now, and the window system
    // puts the frame's corner where asked.
    void apply()
    {
        m_applying = true;
        place();
        m_applying = false;
        m_applied = m_window->geometry();
    }

    void place()
    {
        const std::optional<QMargins> known = frame();
        const Target asked = target(known);
        if (asked.topLeft)
            m_positioned = true;
        if (known) {
            settle();
            // The size limits hold for the window with its frame: they follow the frame first.
            RefreshResizeLimits(m_window);
            const QSize inside = (asked.size - sizeOf(known)).expandedTo(QSize(1, 1));
            // Given only a size, the window stays where it stands, which may be where the window
            // manager has just put it and the toolkit does not know yet.
            if (asked.topLeft)
                m_window->setGeometry(QRect(*asked.topLeft + QPoint(known->left(), known->top()), inside));
            else
                m_window->resize(inside);
            return;
        }
        m_window->resize(asked.size);
        if (!asked.topLeft)
            return;
        if (QWindow *handle = m_window->windowHandle();
            handle && m_window->testAttribute(Qt::WA_WState_Created))
            handle->setFramePosition(*asked.topLeft);
        else
            m_window->move(*asked.topLeft);
    }

    QWidget *m_window;
    QPointer<QWindow> m_handle;
    std::optional<QPoint> m_topLeft;
    std::optional<QSize> m_size;
    std::optional<QPoint> m_centre;
    QRect m_applied;            // the window's inside as the last placing left it
    bool m_positioned = false;  // a place on the screen was given, not only a size
    bool m_chosenPlace = false; // the place is the program's choice (a centre), not one left there
    bool m_applying = false;
    mutable std::optional<QMargins> m_lastFrame;
};

// Waits, as a child of the caller's context, for the window to stand on the screen, then calls
// what the caller gave once and goes.
class OnScreenWatch : public QObject
{
public:
    OnScreenWatch(QWidget *window, QObject *context, std::function<void()> then)
        : QObject(context), m_window(window), m_then(std::move(then))
    {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, &QObject::deleteLater);
        watchHandle();
        if (onScreen())
            finish();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_window && (type == QEvent::Show || type == QEvent::WinIdChange))
            watchHandle();
        // The window manager shows a window once it has placed and framed it.
        if (watched == m_handle && type == QEvent::Expose && onScreen())
            finish();
        return false;
    }

private:
    bool onScreen() const
    {
        return m_window && m_window->isVisible() && m_window->windowHandle() &&
               m_window->windowHandle()->isExposed();
    }

    void watchHandle()
    {
        QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
        if (handle && handle != m_handle) {
            m_handle = handle;
            handle->installEventFilter(this);
        }
    }

    // Not within the event that told: the caller may show or place other windows.
    void finish()
    {
        if (m_finishing)
            return;
        m_finishing = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_window)
                    m_then();
                deleteLater();
            },
            Qt::QueuedConnection);
    }

    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
    std::function<void()> m_then;
    bool m_finishing = false;
};

Placer *placerOf(const QWidget *window)
{
    return static_cast<Placer *>(
        window->findChild<QObject *>(QString::fromLatin1(PlacerName), Qt::FindDirectChildrenOnly));
}

Placer *makePlacer(QWidget *window)
{
    Placer *placer = placerOf(window);
    return placer ? placer : new Placer(window);
}

} // namespace

namespace WindowPlacement {

QRect fittedToScreens(const QRect &outer, const QList<ScreenArea> &screens)
{
    QRegion desktop;
    for (const ScreenArea &screen : screens)
        desktop += screen.geometry;
    if (desktop.isEmpty() || outer.isEmpty())
        return outer;
    // The title bar's top edge, by which the operator takes the window.
    const QRect topEdge(outer.topLeft(), QSize(outer.width(), 1));
    if (halfWithin(outer, desktop) && halfWithin(topEdge, desktop))
        return outer;
    return intoRoom(outer, screens);
}

QRect wholeOnScreen(const QRect &outer, const QList<ScreenArea> &screens)
{
    for (const ScreenArea &screen : screens)
        if (screen.room.contains(outer))
            return outer;
    return intoRoom(outer, screens);
}

void placeOuter(QWidget *window, std::optional<QPoint> topLeft, std::optional<QSize> size)
{
    if (window && (topLeft || size))
        makePlacer(window)->place(topLeft, size, std::nullopt);
}

void placeOuter(QWidget *window, const QRect &outer)
{
    placeOuter(window, outer.topLeft(), outer.size());
}

void centreOn(QWidget *window, const QPoint &centre)
{
    if (window)
        makePlacer(window)->place(std::nullopt, std::nullopt, centre);
}

void openWhole(QWidget *window)
{
    whenOnScreen(window, window, [window] {
        if (const Placer *placer = placerOf(window); placer && placer->positioned())
            return;
        const QRect outer = outerRect(window);
        const QRect whole = wholeOnScreen(outer, screenAreas());
        if (whole != outer)
            placeOuter(window, whole);
    });
}

QRect outerRect(const QWidget *window)
{
    if (!window)
        return {};
    if (const Placer *placer = placerOf(window))
        return placer->outerRect();
    return framed(window, WindowFrame::extents(window->windowHandle()), window->testAttribute(Qt::WA_Moved));
}

void whenOnScreen(QWidget *window, QObject *context, std::function<void()> then)
{
    if (window && context && then)
        new OnScreenWatch(window, context, std::move(then));
}

} // namespace WindowPlacement
