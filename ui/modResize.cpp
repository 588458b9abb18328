/*
 * Keeps a window's minimum and maximum size within limits given in twips. SetResizeLimits turns
 * the limits into pixels and hands them to one ResizeLimiter, a child of the window found again by
 * its object name. The limiter re-applies them when the window is shown, gets a new native handle,
 * changes screen, its screen's geometry changes or its frame changes. Its outer limits are turned
 * into client limits by taking off the current frame size.
 */
#include "modResize.h"

#include "WinColor.h"
#include "WindowFrame.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int DefaultMinWidthTwips = 2000;
constexpr int DefaultMinHeightTwips = 1000;
constexpr int SmallestWidth = 150;
constexpr int SmallestHeight = 100;

const char *const LimiterName = "ResizeLimits";

QSize frameOf(const QWidget *window)
{
    return WindowFrame::size(window->windowHandle()).value_or(QSize(0, 0));
}

// Kept as a child of the limited window, so the limits go with it.
class ResizeLimiter : public QObject
{
public:
    ResizeLimiter(QWidget *window)
        : QObject(window), m_window(window), m_oldMin(window->minimumSize()), m_oldMax(window->maximumSize())
    {
        setObjectName(QString::fromLatin1(LimiterName));
        window->installEventFilter(this);
    }

    void setLimits(QSize minPixels, QSize maxPixels)
    {
        m_min = minPixels;
        m_max = maxPixels;
        watchScreen();
        apply();
    }

    // Applies the limits again when the frame around the window is not the one they were made for.
    void refresh()
    {
        // Skips the work when the frame is unchanged, so a frame notification that changes nothing
        // does not reset the sizes again.
        if (frameOf(m_window) != m_frame)
            apply();
    }

    void remove()
    {
        m_window->removeEventFilter(this);
        m_window->setMinimumSize(m_oldMin);
        m_window->setMaximumSize(m_oldMax);
        deleteLater();
        // Detaching at once keeps findChild from finding this dying limiter, so a hook right after
        // an unhook builds a new one.
        setParent(nullptr);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::WinIdChange) {
            watchScreen();
            apply();
        }
        // Returning false lets the window handle the event as usual.
        return false;
    }

private:
    void watchScreen()
    {
        // Connects only once per native handle, which can be recreated (WinIdChange), so signals
        // are not doubled.
        if (QWindow *handle = m_window->windowHandle(); handle && handle != m_handle) {
            m_handle = handle;
            connect(handle, &QWindow::screenChanged, this, [this] {
                watchScreen();
                apply();
            });
            // The window manager frames the window after it is shown, and may change its frame.
            WindowFrame::onChange(handle, this, [this] { refresh(); });
        }
        QScreen *screen = m_window->screen();
        if (screen != m_screen) {
            // Drops the old screen's connection so a geometry change there no longer reshapes this
            // window.
            if (m_screen)
                disconnect(m_screen, nullptr, this, nullptr);
            m_screen = screen;
            if (screen)
                connect(screen, &QScreen::geometryChanged, this, [this] { apply(); });
        }
    }

    void apply()
    {
        // With no screen, the maximum itself is used, so the clamp below leaves it unchanged.
        const QSize screenSize = m_screen ? m_screen->geometry().size() : m_max;
        const QSize outerMin(qMax(m_min.width(), SmallestWidth), qMax(m_min.height(), SmallestHeight));
        const QSize outerMax(qMin(m_max.width(), screenSize.width()),
                             qMin(m_max.height(), screenSize.height()));
        // The frame is part of the limits; the widget's own size is its client area.
        const QSize frame = frameOf(m_window);
        m_frame = frame;
        // For example, an outer minimum of 150 x 100 with a 16 x 39 frame gives a client minimum
        // of 134 x 61; a frame larger than the limit gives 0.
        const QSize clientMin = (outerMin - frame).expandedTo(QSize(0, 0));
        // The client maximum is never below the client minimum, so Qt never gets a maximum smaller
        // than the minimum.
        const QSize clientMax = (outerMax - frame).expandedTo(clientMin);
        m_window->setMinimumSize(clientMin);
        m_window->setMaximumSize(clientMax);
    }

    QWidget *m_window;
    QPointer<QWindow> m_handle;
    QPointer<QScreen> m_screen;
    QSize m_oldMin;
    QSize m_oldMax;
    QSize m_min;
    QSize m_max;
    QSize m_frame; // the frame the limits were last made for
};

ResizeLimiter *limiterOf(QWidget *frm)
{
    // Only direct children are searched, so a limiter on a child widget is not taken for this
    // window's.
    return static_cast<ResizeLimiter *>(
        frm->findChild<QObject *>(QString::fromLatin1(LimiterName), Qt::FindDirectChildrenOnly));
}

} // namespace

void SetResizeLimits(QWidget *frm, bool hook, int minW, int minH, int maxW, int maxH)
{
    if (!frm)
        return;
    ResizeLimiter *limiter = limiterOf(frm);
    if (!hook) {
        if (limiter)
            limiter->remove();
        return;
    }
    const QScreen *screen = frm->screen();
    // Without a screen the default maximum is QWIDGETSIZE_MAX, Qt's largest widget size.
    const QSize screenPixels = screen ? screen->geometry().size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const auto pixels = [](int twips, int defaultTwips) {
        return Twips::toPixels(twips ? twips : defaultTwips);
    };
    const QSize minPixels(pixels(minW, DefaultMinWidthTwips), pixels(minH, DefaultMinHeightTwips));
    const QSize maxPixels(maxW ? Twips::toPixels(maxW) : screenPixels.width(),
                          maxH ? Twips::toPixels(maxH) : screenPixels.height());
    if (!limiter)
        limiter = new ResizeLimiter(frm);
    limiter->setLimits(minPixels, maxPixels);
}

void RefreshResizeLimits(QWidget *frm)
{
    if (ResizeLimiter *limiter = frm ? limiterOf(frm) : nullptr)
        limiter->refresh();
}
