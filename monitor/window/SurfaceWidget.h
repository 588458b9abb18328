// Base of the monitor window's custom controls: the control keeps its drawing in a retained image
// that its drawing routine paints at once whenever a property change asks for a redraw, and the
// window system's paint requests copy that image to the screen. Child controls (lamp images,
// buttons) are placed in twips and shown by the toolkit over the drawing.
#pragma once
#include <QImage>
#include <QWidget>

#include <functional>

class QPainter;

class LampImage;

class SurfaceWidget : public QWidget
{
    Q_OBJECT
public:
    // How often the drawing routine has painted the image; a redraw that draws nothing (before the
    // first size change) does not count.
    int renderCount() const
    {
        flushPending();
        return m_renderCount;
    }
    // The drawing as last painted, without the child controls.
    const QImage &surface() const
    {
        flushPending();
        return m_surface;
    }

protected:
    explicit SurfaceWidget(QWidget *parent);

    // Runs a drawing routine on the retained image of the given pixel size (not shared with anyone,
    // painted without anti-aliasing) and then shows it; nothing happens for an empty size.
    void drawSurface(int pixelWidth, int pixelHeight, const std::function<void(QPainter &, QImage &)> &draw);
    // Lets drawSurface wait while the control's window is hidden; only for a drawing routine that
    // does nothing but draw.
    void setDeferWhileHidden(bool defer) { m_deferWhileHidden = defer; }

    // The control's inner size in twips.
    qint32 widthTwips() const;
    qint32 heightTwips() const;

    // Places a child at a position and size given in twips, each rounded to whole pixels; a
    // negative size fails and leaves the child where it was.
    static bool placeTwips(QWidget *child, double left, double top, double width, double height);
    // A lamp image: a label that stretches its picture to its size.
    LampImage *makeLampImage(const QString &name, const QString &toolTip);

    void paintEvent(QPaintEvent *event) override;

private:
    struct Pending
    {
        int width = 0;
        int height = 0;
        std::function<void(QPainter &, QImage &)> draw;
    };
    void paintSurface(int pixelWidth, int pixelHeight, const std::function<void(QPainter &, QImage &)> &draw);
    // Draws what a change asked for while the window was hidden.
    void flushPending() const;

    mutable Pending m_pending;
    bool m_deferWhileHidden = false;
    QImage m_surface;
    int m_renderCount = 0;
};
