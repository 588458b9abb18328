// A lamp image of the widgets: shows its picture stretched to its size. A disabled lamp keeps its
// picture, only faded, so that the state it shows stays readable (a locked relay that is on still
// shows green).
#pragma once
#include <QPixmap>
#include <QWidget>

class LampImage : public QWidget
{
    Q_OBJECT
public:
    explicit LampImage(QWidget *parent = nullptr);

    void setPixmap(const QPixmap &picture);
    const QPixmap &pixmap() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPixmap m_picture;
};
