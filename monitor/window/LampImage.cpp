/*
 * Holds one picture and paints it stretched over the whole widget with smooth scaling, at 0.6
 * opacity while disabled. setPixmap and an enabled change each schedule a repaint.
 */
#include "LampImage.h"

#include <QEvent>
#include <QPainter>

LampImage::LampImage(QWidget *parent) : QWidget(parent) {}

void LampImage::setPixmap(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void LampImage::paintEvent(QPaintEvent *)
{
    // With no picture, nothing is painted.
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!isEnabled())
        p.setOpacity(0.6);
    p.drawPixmap(rect(), m_picture);
}

void LampImage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}
