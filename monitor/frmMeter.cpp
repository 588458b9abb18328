#include "frmMeter.h"

#include "AlarmStates.h"
#include "Channel.h"
#include "INETThread.h"
#include "LED.h"
#include "RelayBox.h"
#include "WinColor.h"
#include "SoftwareLogCycle.h"
#include "WinTimer.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modSites.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QPushButton>
#include <QResizeEvent>

namespace {
const QString FormName = QStringLiteral("frmMeter");

// Outer size of a newly loaded window, twips.
constexpr int LoadWidthTwips = 11050;
constexpr int LoadHeightTwips = 4300;

// A control's place as it reports it back, in twips.
double leftOf(const QWidget *c)
{
    return Twips::fromPixels(c->x());
}
double topOf(const QWidget *c)
{
    return Twips::fromPixels(c->y());
}
double widthOf(const QWidget *c)
{
    return Twips::fromPixels(c->width());
}
double heightOf(const QWidget *c)
{
    return Twips::fromPixels(c->height());
}

// Moves a control to a rectangle given in twips, brought to whole pixels. A negative size is
// refused and leaves the control where it was.
bool moveTwips(QWidget *c, double left, double top, double width, double height)
{
    if (!c || !(width >= 0 && height >= 0))
        return false;
    c->setGeometry(Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width),
                   Twips::toPixels(height));
    return true;
}

// While the window is hidden the toolkit holds a control's size change back until it is shown; the
// gauges and panels compute their drawing on their size change, so it is handed to them now and a
// hidden window is drawn all the same.
void deliverPendingResize(QWidget *c)
{
    if (!c || !c->testAttribute(Qt::WA_PendingResizeEvent))
        return;
    c->setAttribute(Qt::WA_PendingResizeEvent, false);
    QResizeEvent event(c->size(), QSize(-1, -1));
    QCoreApplication::sendEvent(c, &event);
}
} // namespace

frmMeter::frmMeter(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(FormName);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

frmMeter::~frmMeter() = default;

void frmMeter::Load()
{
    if (m_loaded || m_unloading)
        return;
    m_loaded = true;
    Form_Load();
}

void frmMeter::Form_Load()
{
    setFont(QFont(QStringLiteral("Arial"), 9));

    m_cmdLogNow = new QPushButton(QStringLiteral("Log Now"), this);
    m_cmdLogNow->setObjectName(QStringLiteral("cmdLogNow"));
    m_cmdLogNow->setToolTip(QStringLiteral("Take a software log entry now."));
    m_cmdLogNow->setEnabled(false);
    connect(m_cmdLogNow, &QPushButton::clicked, this, &frmMeter::cmdLogNow_Click);

    m_tmrLogTMR = new WinTimer(this, 60000, false);
    m_tmrLogTMR->setObjectName(QStringLiteral("tmrLogTMR"));
    connect(m_tmrLogTMR, &WinTimer::timeout, this, &frmMeter::tmrLogTMR_Timer);

    m_tmrProcessEmails = new WinTimer(this, 10000, true);
    m_tmrProcessEmails->setObjectName(QStringLiteral("tmrProcessEmails"));
    connect(m_tmrProcessEmails, &WinTimer::timeout, this, &frmMeter::tmrProcessEmails_Timer);

    // The request queue creates the site's request object of the request server.
    m_queObj = new INETThread(this);
    m_queObj->setObjectName(QStringLiteral("QueObj"));
    m_queObj->setVisible(false);

    // The window's own colour. The gauges and panels draw their own faces (and their lock boxes sit
    // on the relay panel's face), so they come after it.
    SetFormBackColor(this, 0xFFE0D0);

    for (int i = 0; i < int(m_ch.size()); ++i) {
        m_ch[i] = new Channel(this);
        m_ch[i]->setObjectName(QStringLiteral("CH(%1)").arg(i));
    }
    for (int i = 0; i < 2; ++i) {
        m_ledCust[i] = new LED(this);
        m_ledCust[i]->setObjectName(QStringLiteral("ledCust(%1)").arg(i));
        m_ledExt[i] = new LED(this);
        m_ledExt[i]->setObjectName(QStringLiteral("ledExt(%1)").arg(i));
    }
    m_relays = new RelayBox(this);
    m_relays->setObjectName(QStringLiteral("Relays"));
    connect(m_relays, &RelayBox::LeftClickLatch, this, &frmMeter::Relays_LeftClickLatch);
    connect(m_relays, &RelayBox::LeftClickMom, this, &frmMeter::Relays_LeftClickMom);
    connect(m_relays, &RelayBox::SetLockState, this, &frmMeter::Relays_SetLockState);
    m_alarmStates = new ::AlarmStates(this);
    m_alarmStates->setObjectName(QStringLiteral("AlarmStates"));

    resizeOuterTwips(LoadWidthTwips, LoadHeightTwips);
    setWindowTitle(m_hostPortIDx);
    ResetLocation();
}

void frmMeter::Unload()
{
    if (m_unloading)
        return;
    m_unloading = true;
    if (m_tmrProcessEmails)
        m_tmrProcessEmails->setEnabled(false);
    if (m_tmrLogTMR)
        m_tmrLogTMR->setEnabled(false);
    if (m_queObj)
        m_queObj->ReleaseRequestObject();
    hide();
    deleteLater();
}

void frmMeter::closeEvent(QCloseEvent *event)
{
    // The operator's close only hides the window; the site stays connected.
    if (!m_unloading) {
        event->ignore();
        hide();
        return;
    }
    event->accept();
}

void frmMeter::hideEvent(QHideEvent *event)
{
    // Remember where the window stood: it comes back there, and the workspace file keeps it.
    if (!event->spontaneous()) {
        m_frameRect = frameGeometry();
        m_outerSize = m_frameRect.size();
    }
    QWidget::hideEvent(event);
}

void frmMeter::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_frameRect.isValid() && pos() != m_frameRect.topLeft())
        move(m_frameRect.topLeft());
    // The frame is known once the window is shown: the outer size asked for includes it.
    const QSize frame = frameGeometry().size() - geometry().size();
    if (m_outerSize.isValid() && frameGeometry().size() != m_outerSize)
        resize(qMax(1, m_outerSize.width() - frame.width()), qMax(1, m_outerSize.height() - frame.height()));
}

QRect frmMeter::WindowRectTwips() const
{
    const QRect r = (isVisible() || !m_frameRect.isValid()) ? frameGeometry() : m_frameRect;
    return QRect(Twips::fromPixels(r.x()), Twips::fromPixels(r.y()), Twips::fromPixels(r.width()),
                 Twips::fromPixels(r.height()));
}

void frmMeter::SetWindowRectTwips(const QRect &twips)
{
    Load();
    const QPoint topLeft(Twips::toPixels(twips.x()), Twips::toPixels(twips.y()));
    move(topLeft);
    resizeOuterTwips(twips.width(), twips.height());
    m_frameRect = QRect(topLeft, m_outerSize);
}

void frmMeter::resizeOuterTwips(int widthTwips, int heightTwips)
{
    // The frame around the inner area is known only once the window system has shown the window.
    const QSize frame = frameGeometry().size() - geometry().size();
    m_outerSize = QSize(qMax(1, Twips::toPixels(widthTwips)), qMax(1, Twips::toPixels(heightTwips)));
    resize(qMax(1, m_outerSize.width() - frame.width()), qMax(1, m_outerSize.height() - frame.height()));
    // A hidden window receives its size change only when shown; its controls are placed now.
    if (!isVisible())
        Form_Resize();
}

void frmMeter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_loaded)
        Form_Resize();
}

// Places the controls in proportion to the inner size W x H (twips): a 2 x 2 block of gauges on the
// left, the relay panel and the alarm panel at the top right, the two LED columns under the relay
// panel and the Log Now button beside them. Each position follows from the controls already placed,
// as they report it back in whole pixels. A step whose size would be negative leaves its control where
// it was and the layout goes on.
void frmMeter::Form_Resize()
{
    if (!m_loaded || !m_relays)
        return;
    const double W = Twips::fromPixels(width());
    const double H = Twips::fromPixels(height());
    const double w = W - 120;
    Channel *ch0 = m_ch[0], *ch1 = m_ch[1];
    LED *cust0 = m_ledCust[0], *ext0 = m_ledExt[0];

    moveTwips(ch0, 60, 60, 0.23 * w, 0.5 * (H - 120));
    moveTwips(ch1, leftOf(ch0) + widthOf(ch0) + 60, 60, 0.23 * w, 0.5 * (H - 120));
    moveTwips(m_ch[2], leftOf(ch0), topOf(ch0) + heightOf(ch0) + 60, 0.23 * w, 0.5 * (H - 240));
    moveTwips(m_ch[3], leftOf(ch1), topOf(ch1) + heightOf(ch1) + 60, 0.23 * w, 0.5 * (H - 240));
    moveTwips(m_relays, leftOf(ch1) + widthOf(ch1) + 60, 60, 0.3 * w, 0.7 * (H - 120));
    moveTwips(m_alarmStates, leftOf(m_relays) + widthOf(m_relays) + 60, 60, 0.225 * w, 0.7 * (H - 120));
    moveTwips(cust0, leftOf(ch1) + widthOf(ch1) + 60, topOf(m_relays) + heightOf(m_relays) + 30, 0.2 * w,
              0.15 * (H - 300));
    moveTwips(m_ledCust[1], leftOf(cust0), topOf(cust0) + heightOf(cust0) + 30, 0.2 * w, 0.15 * (H - 300));
    moveTwips(ext0, leftOf(cust0) + widthOf(cust0) + 60, topOf(cust0), 0.2 * w, 0.15 * (H - 300));
    moveTwips(m_ledExt[1], leftOf(ext0), topOf(m_ledCust[1]), 0.2 * w, 0.15 * (H - 300));
    moveTwips(m_cmdLogNow, leftOf(ext0) + widthOf(ext0) + 60, topOf(ext0), 0.12 * w, 0.3 * (H - 240));

    if (!isVisible()) {
        for (QWidget *c :
             std::initializer_list<QWidget *>{m_ch[0], m_ch[1], m_ch[2], m_ch[3], m_relays, m_alarmStates,
                                              m_ledCust[0], m_ledCust[1], m_ledExt[0], m_ledExt[1]})
            deliverPendingResize(c);
    }
}

void frmMeter::setAccLevel(qint16 level)
{
    Load();
    m_accLevel = level;
    // Relay commands need the controller level.
    if (m_relays)
        for (int row = 0; row < RelayBox::RowCount; ++row)
            m_relays->ButtonEnabled(row, level >= 2);
}

void frmMeter::setHostPortIDx(const QString &key)
{
    if (key != m_hostPortIDx)
        m_hostPortIDx = key;
}

qint16 frmMeter::CurrentSiteIndex() const
{
    return Host2Index(m_hostPortIDx);
}

void frmMeter::ResetLocation()
{
    Load();
    if (!m_relays)
        return; // unloading
    for (Channel *gauge : m_ch) {
        gauge->MeterValue(0);
        gauge->LowerState(false);
        gauge->UpperState(false);
        gauge->ActiveAlarm(0);
        gauge->Enabled(false);
    }
    for (int i = 0; i < 2; ++i) {
        m_ledCust[i]->State(false);
        m_ledCust[i]->Enabled(false);
        m_ledExt[i]->State(false);
        m_ledExt[i]->Enabled(false);
    }
    m_relays->Enabled(false);
    m_alarmStates->Enabled(false);
    m_cmdLogNow->setEnabled(false);
}

void frmMeter::SetLoggingParams(bool restartLog, qint16 newInterval)
{
    Load();
    if (newInterval == 0) {
        m_tmrLogTMR->setEnabled(false);
        return;
    }
    if (restartLog)
        LogCounter = 0;
    LogInterval = newInterval;
    m_tmrLogTMR->setEnabled(true);
}

void frmMeter::DisconnectNotify() {}

void frmMeter::cmdLogNow_Click()
{
    // A "Log Now" that arrives while a tick runs is carried out right after that tick.
    logCycle()->logNow();
}

SoftwareLogCycle *frmMeter::logCycle()
{
    if (!m_logCycle)
        m_logCycle = new SoftwareLogCycle(this);
    return m_logCycle;
}

INETThread *frmMeter::QueObj()
{
    Load();
    return m_queObj;
}

WinTimer *frmMeter::tmrProcessEmails()
{
    Load();
    return m_tmrProcessEmails;
}

WinTimer *frmMeter::tmrLogTMR()
{
    Load();
    return m_tmrLogTMR;
}

QPushButton *frmMeter::cmdLogNow()
{
    Load();
    return m_cmdLogNow;
}

Channel *frmMeter::CH(int index)
{
    Load();
    return index >= 0 && index < int(m_ch.size()) ? m_ch[index] : nullptr;
}

LED *frmMeter::ledCust(int index)
{
    Load();
    return index >= 0 && index < 2 ? m_ledCust[index] : nullptr;
}

LED *frmMeter::ledExt(int index)
{
    Load();
    return index >= 0 && index < 2 ? m_ledExt[index] : nullptr;
}

RelayBox *frmMeter::Relays()
{
    Load();
    return m_relays;
}

AlarmStates *frmMeter::AlarmStates()
{
    Load();
    return m_alarmStates;
}

void frmMeter::tmrProcessEmails_Timer()
{
    SiteIDx = Host2Index(m_hostPortIDx);
    emit notificationTick();
}

void frmMeter::tmrLogTMR_Timer()
{
    const QPointer<frmMeter> self(this);
    logCycle()->timerTick();
    if (self)
        emit logCycleTick();
}

void frmMeter::queueRelayCommand(const QString &query, const QString &comment)
{
    QueObj()->AddQue(QStringLiteral("GET"), m_hostPortIDx, QStringLiteral("get.spi"), query, 5000, comment);
}

void frmMeter::Relays_LeftClickLatch(qint16 bIndex)
{
    // The relay's state is read from this window's own site, looked up by its key now: an index
    // remembered earlier may name another site after the table was rebuilt.
    const qint16 idx = CurrentSiteIndex();
    const LocationRecord *rec = LocationAt(idx);
    if (!rec || bIndex < 0 || bIndex > 5) {
        TrapError(9, QStringLiteral("Subscript out of range"), QStringLiteral("Relays_LeftClickLatch"),
                  QStringLiteral("Form"), FormName, __LINE__);
        return;
    }
    const bool on = rec->Relay[static_cast<size_t>(bIndex)].IsOn == 1;
    const QString n = QString::number(bIndex);
    queueRelayCommand(QStringLiteral("param_sp=") + n + QStringLiteral("&cmd_sp=") +
                          (on ? QStringLiteral("o") : QStringLiteral("c")),
                      (on ? QStringLiteral("un") : QString()) + QStringLiteral("latch relay #") +
                          QString::number(bIndex + 1));
}

void frmMeter::Relays_LeftClickMom(qint16 bIndex)
{
    queueRelayCommand(QStringLiteral("param_sp=") + QString::number(bIndex) + QStringLiteral("&cmd_sp=m"),
                      QStringLiteral("toggle relay #") + QString::number(bIndex + 1));
}

void frmMeter::Relays_SetLockState(qint16 bIndex, bool bState)
{
    queueRelayCommand(QStringLiteral("param_sp=") + QString::number(bIndex) + QStringLiteral("&param2_sp=") +
                          (bState ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral("&cmd_sp=v"),
                      (bState ? QString() : QStringLiteral("un")) + QStringLiteral("lock relay #") +
                          QString::number(bIndex + 1));
}
