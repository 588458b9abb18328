#include "SurfaceWidget.h"

#include "WinColor.h"
#include "modConvert.h"

#include "LampImage.h"
#include <QPainter>

SurfaceWidget::SurfaceWidget(QWidget *parent) : QWidget(parent)
{
    // The image covers the whole control, so the toolkit need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SurfaceWidget::drawSurface(int pixelWidth, int pixelHeight,
                                const std::function<void(QPainter &, QImage &)> &draw)
{
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return;
    // A control inside a window that is not shown (most monitor windows while their sites
    // are polled) draws once it is needed: when shown, grabbed or read. The drawing then shows the
    // control's state at that moment, which is what drawing every change would have left.
    if (m_deferWhileHidden && parentWidget() && !window()->isVisible()) {
        m_pending = {pixelWidth, pixelHeight, draw};
        return;
    }
    m_pending = {};
    paintSurface(pixelWidth, pixelHeight, draw);
}

void SurfaceWidget::flushPending() const
{
    if (!m_pending.draw)
        return;
    const Pending p = std::move(m_pending);
    m_pending = {};
    const_cast<SurfaceWidget *>(this)->paintSurface(p.width, p.height, p.draw);
}

void SurfaceWidget::paintSurface(int pixelWidth, int pixelHeight,
                                 const std::function<void(QPainter &, QImage &)> &draw)
{
    if (m_surface.width() != pixelWidth || m_surface.height() != pixelHeight) {
        m_surface = QImage(pixelWidth, pixelHeight, QImage::Format_RGB32);
        m_surface.fill(WinColor::toQColor(WinColor::FormBack));
    } else {
        // Pixels are read back while drawing: make sure no copy shares the buffer.
        m_surface.bits();
    }
    {
        QPainter dc(&m_surface);
        dc.setRenderHint(QPainter::Antialiasing, false);
        draw(dc, m_surface);
    }
    ++m_renderCount;
    update();
}

qint32 SurfaceWidget::widthTwips() const
{
    return Twips::fromPixels(width());
}
qint32 SurfaceWidget::heightTwips() const
{
    return Twips::fromPixels(height());
}

bool SurfaceWidget::placeTwips(QWidget *child, double left, double top, double width, double height)
{
    if (!(width >= 0 && height >= 0))
        return false;
    auto px = [](double twips) { return static_cast<int>(RoundHalfEven(twips / Twips::PerPixel)); };
    child->setGeometry(px(left), px(top), px(width), px(height));
    return true;
}

LampImage *SurfaceWidget::makeLampImage(const QString &name, const QString &toolTip)
{
    auto *img = new LampImage(this);
    img->setObjectName(name);
    img->setToolTip(toolTip);
    return img;
}

void SurfaceWidget::paintEvent(QPaintEvent *)
{
    flushPending();
    QPainter p(this);
    if (m_surface.isNull()) {
        p.fillRect(rect(), WinColor::toQColor(WinColor::FormBack));
        return;
    }
    p.drawImage(0, 0, m_surface);
    if (m_surface.width() < width() || m_surface.height() < height()) {
        const QColor back = WinColor::toQColor(WinColor::FormBack);
        p.fillRect(m_surface.width(), 0, width() - m_surface.width(), height(), back);
        p.fillRect(0, m_surface.height(), m_surface.width(), height() - m_surface.height(), back);
    }
}
