#include "frmMeter.h"

#include "INETThread.h"
#include "SoftwareLogCycle.h"
#include "WinTimer.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modSites.h"

#include <QCloseEvent>
#include <QFont>
#include <QPushButton>

namespace {
constexpr int TwipsPerPixel = 15;
const QString FormName = QStringLiteral("frmMeter");
} // namespace

frmMeter::frmMeter(QWidget *parent) : QWidget(parent, Qt::Tool)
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
    resize(11050 / TwipsPerPixel, 4300 / TwipsPerPixel);
    setWindowTitle(m_hostPortIDx);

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

    SetFormBackColor(this, 0xFFE0D0);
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

void frmMeter::setAccLevel(qint16 level)
{
    Load();
    m_accLevel = level;
    // The relay rows are enabled from level 2 (controller) on; the relay panel comes with the
    // monitor widgets and reads the level when it is attached.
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
    if (m_cmdLogNow)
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
