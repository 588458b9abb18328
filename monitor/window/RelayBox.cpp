#include "RelayBox.h"

#include "WinColor.h"
#include "frmImgLeds.h"
#include "modConvert.h"
#include "modGdiDrawing.h"

#include "LampImage.h"
#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>

namespace {
// The lock box keeps its designed size.
constexpr double kLockWidth = 195;
constexpr double kLockHeight = 210;
// Twips between two rows.
constexpr qint16 kRowGap = 40;
} // namespace

void MomentaryButton::mousePressEvent(QMouseEvent *event)
{
    const Qt::MouseButton button = event->button();
    QPointer<MomentaryButton> self(this);
    emit mouseDown(button);
    if (!self)
        return;
    QPushButton::mousePressEvent(event);
    // Only the button reacts to a press over it, whichever mouse button it was.
    event->accept();
}

RelayBox::RelayBox(QWidget *parent) : SurfaceWidget(parent)
{
    setDeferWhileHidden(true);
    QFont buttonFont(QStringLiteral("Arial"));
    buttonFont.setWeight(QFont::Normal);
    buttonFont.setPointSizeF(12);
    for (int row = 0; row < RowCount; ++row) {
        imgState[row] = makeLampImage(QStringLiteral("imgState(%1)").arg(row), QString());

        auto *latch = new QPushButton(this);
        latch->setObjectName(QStringLiteral("cmdRelayLatch(%1)").arg(row));
        latch->setFont(buttonFont);
        latch->setToolTip(QStringLiteral("Latch/Unlatch Relay"));
        connect(latch, &QPushButton::clicked, this, [this, row] { cmdRelayLatch_Click(row); });
        cmdRelayLatch[row] = latch;

        auto *mom = new MomentaryButton(QStringLiteral("M"), this);
        mom->setObjectName(QStringLiteral("cmdRelayMom(%1)").arg(row));
        mom->setFont(buttonFont);
        mom->setToolTip(QStringLiteral("Momentary"));
        connect(mom, &QPushButton::clicked, this, [this, row] { cmdRelayMom_Click(row); });
        connect(mom, &MomentaryButton::mouseDown, this, [this, row] { cmdRelayMom_MouseDown(row); });
        cmdRelayMom[row] = mom;

        auto *lock = new QCheckBox(this);
        lock->setObjectName(QStringLiteral("chkLock(%1)").arg(row));
        lock->setToolTip(QStringLiteral("Lock relay state (disable manual and automatic operation)"));
        lock->resize(Twips::toPixels(kLockWidth), Twips::toPixels(kLockHeight));
        // clicked() comes only from the user (mouse or keyboard), never from setChecked(), so the
        // panel's own changes of the box raise nothing.
        connect(lock, &QCheckBox::clicked, this, [this, row](bool checked) { chkLock_Click(row, checked); });
        chkLock[row] = lock;
    }
    UserControl_Initialize();
}

void RelayBox::UserControl_Initialize()
{
    m_enabled = true;
    for (int row = 0; row < RowCount; ++row) {
        m_captions[row] = QStringLiteral("Relay ") + QString::number(row + 1);
        cmdRelayLatch[row]->setText(m_captions[row]);
        m_states[row] = false;
        m_locks[row] = false;
        imgState[row]->setPixmap(frmImgLeds::imgLED(frmImgLeds::Grey));
        m_rowEnables[row] = false;
        SetRowEnabled(row, false);
    }
}

// --- Properties -------------------------------------------------------------------------------

bool RelayBox::ButtonCaption(int index, const QString &value)
{
    if (!validIndex(index))
        return false;
    cmdRelayLatch[index]->setText(value);
    m_captions[index] = value;
    fitLatchCaptions();
    return true;
}

bool RelayBox::ButtonEnabled(int index, bool value)
{
    if (!validIndex(index))
        return false;
    m_rowEnables[index] = value;
    SetRowEnabled(index, value);
    return true;
}

bool RelayBox::ButtonState(int index, bool value)
{
    if (!validIndex(index))
        return false;
    if (value != m_states[index]) {
        m_states[index] = value;
        imgState[index]->setPixmap(frmImgLeds::imgLED(value ? frmImgLeds::Green : frmImgLeds::Grey));
    }
    return true;
}

void RelayBox::Enabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    UserControl_Paint();
}

bool RelayBox::LockState(int index, bool value)
{
    if (!validIndex(index))
        return false;
    if (value != m_locks[index]) {
        m_locks[index] = value;
        chkLock[index]->setChecked(value);
        SetRowEnabled(index, m_rowEnables[index]);
    }
    return true;
}

// A locked row keeps its lock box usable and its buttons and light closed.
void RelayBox::SetRowEnabled(int row, bool enable)
{
    const bool open = enable && !m_locks[row];
    cmdRelayLatch[row]->setEnabled(open);
    cmdRelayMom[row]->setEnabled(open);
    imgState[row]->setEnabled(open);
    chkLock[row]->setEnabled(enable);
}

// --- User actions -----------------------------------------------------------------------------

void RelayBox::chkLock_Click(int row, bool checked)
{
    QPointer<RelayBox> self(this);
    emit SetLockState(qint16(row), checked);
    if (!self)
        return;
    // The box shows the unit's lock, not the wish: it goes back to the held lock until the host
    // reports a different one, which then shows and applies to the row.
    chkLock[row]->setChecked(m_locks[row]);
}

void RelayBox::cmdRelayLatch_Click(int row)
{
    emit LeftClickLatch(qint16(row));
}

void RelayBox::cmdRelayMom_Click(int row)
{
    emit LeftClickMom(qint16(row));
}

void RelayBox::cmdRelayMom_MouseDown(int row)
{
    cmdRelayLatch_Click(row);
}

// --- Layout and drawing -----------------------------------------------------------------------

void RelayBox::resizeEvent(QResizeEvent *event)
{
    SurfaceWidget::resizeEvent(event);
    UserControl_Resize();
}

void RelayBox::UserControl_Resize()
{
    // Positions and sizes in twips; a step that fails leaves its controls where they were.
    const qint32 W = widthTwips();
    const qint32 H = heightTwips();
    m_pixelWidth = ConvertTwipsToPixels(W, false);
    m_pixelHeight = ConvertTwipsToPixels(H, true);

    const double latchPoints = 0.05 * m_pixelHeight;
    const double momPoints = 0.07 * m_pixelHeight;
    if (latchPoints > 0 && momPoints > 0) {
        m_latchPoints = latchPoints;
        for (int row = 0; row < RowCount; ++row) {
            QFont momFont = cmdRelayMom[row]->font();
            momFont.setPointSizeF(momPoints);
            cmdRelayMom[row]->setFont(momFont);
        }
    }

    // colX: the centre line of the lights; m: the side of a light.
    qint32 colX = static_cast<qint32>(RoundHalfEven(0.1 * W));
    if (0.12 * H < colX)
        colX = static_cast<qint32>(RoundHalfEven(0.12 * H));
    float m = 0.1f * float(H);
    if (0.1f * float(W) < m)
        m = 0.1f * float(W);
    const auto avail = ToWhole<qint16>(W - 4.0 * m);
    const auto rowH = ToWhole<qint16>(0.14 * H);
    const auto top0 = ToWhole<qint16>(0.05 * H);
    if (!avail || !rowH || !top0) {
        UserControl_Paint();
        return;
    }

    const double light = m;
    const double latchWidth = 0.75 * *avail;
    const double momWidth = 0.3 * *avail;
    const QRectF light0(colX - m / 2.0, *top0 + *rowH / 2.0 - m / 2.0, light, light);
    const double latchLeft = light0.left() + light0.width() + m / 3.0;
    const double momLeft = latchLeft + latchWidth;
    const double lockLeft = momLeft + momWidth + m / 3.0;

    for (int row = 0; row < RowCount; ++row) {
        // Row tops are 16-bit: a panel too tall for them keeps the rows below where they were.
        const auto top = ToWhole<qint16>(double(*top0) + row * (double(*rowH) + kRowGap));
        if (!top)
            continue;
        placeTwips(cmdRelayLatch[row], latchLeft, *top, latchWidth, *rowH);
        placeTwips(imgState[row], light0.left(), *top + *rowH / 2.0 - m / 2.0, light, light);
        placeTwips(cmdRelayMom[row], momLeft, *top, momWidth, *rowH);
        placeTwips(chkLock[row], lockLeft, *top + *rowH / 2.0 - kLockHeight / 2.0, kLockWidth, kLockHeight);
    }
    fitLatchCaptions();
    UserControl_Paint();
}

// The latch buttons share one font size: the one the panel's height gives, or a smaller one when a
// relay's name would not fit its button (the style keeps a margin on each side of the text).
void RelayBox::fitLatchCaptions()
{
    if (m_latchPoints <= 0)
        return;
    const QPushButton *first = cmdRelayLatch[0];
    const int margin = 2 * first->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, first);
    QFont font = first->font();
    double points = m_latchPoints;
    const auto fits = [&] {
        font.setPointSizeF(points);
        const QFontMetricsF fm(font);
        for (int row = 0; row < RowCount; ++row)
            if (fm.horizontalAdvance(m_captions[row]) + margin > cmdRelayLatch[row]->width())
                return false;
        return true;
    };
    while (points > 1 && !fits())
        points -= 0.5;
    font.setPointSizeF(points);
    for (QPushButton *latch : cmdRelayLatch)
        latch->setFont(font);
}

void RelayBox::UserControl_Paint()
{
    if (m_pixelWidth == 0)
        return;
    // The rows follow the panel's state at once, also while the drawing waits for a hidden window.
    for (int row = 0; row < RowCount; ++row)
        SetRowEnabled(row, m_enabled && m_rowEnables[row]);
    drawSurface(m_pixelWidth, m_pixelHeight, [this](QPainter &dc, QImage &) { DrawRelays(dc); });
}

void RelayBox::DrawRelays(QPainter &dc)
{
    // Enabled: scheme 1's rim with a near-white inside; disabled: the grey scheme.
    const quint32 light = m_enabled ? 0xF8F8F8 : 0xE0E0E0;
    const quint32 mid = m_enabled ? 0x30C030 : 0xA0A0A0;
    const quint32 dark = m_enabled ? 0x209020 : 0x505050;
    DrawRoundedPanel(dc, 0, 0, m_pixelWidth, m_pixelHeight, light, mid, dark, WinColor::FormBack);
}
