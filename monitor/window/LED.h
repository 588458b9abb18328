// The small captioned indicator of the monitor window: a round lamp at the left and a one-line
// caption to its right, on a rounded panel in one of the panel colour schemes (grey while disabled).
//
// Properties carry their names: a call with a value sets it, Enabled() reads the enabled flag. The
// colour sets return false, changing nothing, for an LED colour index outside 1 to 9.
#pragma once
#include "SurfaceWidget.h"

#include <QPixmap>

class LampImage;
class QPainter;

class LED : public SurfaceWidget
{
    Q_OBJECT
public:
    explicit LED(QWidget *parent = nullptr);

    void Caption(const QString &value);
    bool Enabled() const { return m_enabled; }
    void Enabled(bool value);
    bool LEDOFFColor(qint32 index); // redraws at every set
    bool LEDONColor(qint32 index);  // redraws at every set
    void SchemeColor(quint8 value); // a value above 4 is taken as 1
    void State(bool value);

    qint16 schemeNumber() const { return m_scheme; }
    bool state() const { return m_state; }
    QString caption() const { return m_caption; }
    qint16 fontHeight() const { return m_fontHeight; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void UserControl_Initialize();
    void UserControl_Paint();
    void UserControl_Resize();
    void DrawLED(QPainter &dc);
    void showLamp();

    qint16 m_scheme = 1;
    bool m_state = false;
    QString m_caption;
    bool m_enabled = true;
    qint32 m_pixelWidth = 0;
    qint32 m_pixelHeight = 0;
    qint16 m_fontHeight = 0;
    // Where the lamp stands, in twips, as the layout placed it.
    double m_lampLeft = 0;
    double m_lampWidth = 0;

    QPixmap imgON, imgOFF;
    LampImage *imgLed = nullptr;
};
