#include "SiteState.h"

#include "INETThread.h"
#include "SiteEvents.h"
#include "SiteTable.h"
#include "Twips.h"
#include "WinTimer.h"
#include "modMain.h"
#include "modSites.h"

#include <cmath>

namespace {
// The n-th site loaded in this run ticks its notification pass at n times the golden ratio (its
// fractional part) of the period: however many sites there are, the points fill the period
// evenly, so a workspace of a thousand sites runs one pass every few milliseconds instead of all
// passes in one block.
int NotificationPhase(int period)
{
    static quint64 loaded = 0;
    const double golden = 0.6180339887498949;
    const double f = std::fmod(double(loaded++) * golden, 1.0);
    return int(f * period);
}

// Outer size of a monitor window that was never placed, twips.
constexpr int WindowWidthTwips = 11050;
constexpr int WindowHeightTwips = 4300;

QRect pixelsOf(const QRect &twips)
{
    return QRect(Twips::toPixels(twips.x()), Twips::toPixels(twips.y()), Twips::toPixels(twips.width()),
                 Twips::toPixels(twips.height()));
}

// The cell of a column key, or null (logged as the list's own lookup logs it) for an unknown key.
template <typename Row> auto cellOf(Row *row, const QString &columnKey) -> decltype(&row->cells[0])
{
    const auto &keys = SiteRow::cellKeys();
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == columnKey)
            return &row->cells[i];
    TrapError(35601, QStringLiteral("Element not found"), QStringLiteral("GetColumnIndex"),
              QStringLiteral("Module"), QStringLiteral("modMain"), __LINE__);
    return nullptr;
}

void rowChanged(SiteRow *row)
{
    if (row->site) {
        emit row->site->rowChanged();
        emit SiteEvents::instance()->rowChanged(row->site);
    }
}

// Changes a line's text or presence, keeping the table's lookup of lines in step.
template <typename Change> void changeLine(SiteRow *row, Change change)
{
    const bool had = row->present;
    const QString old = row->text;
    change();
    SiteTable *table = row->site ? row->site->Table() : nullptr;
    if (table && (had != row->present || old != row->text))
        table->lineChanged(row->site, had, old);
}

bool sameKey(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

const std::array<QString, 9> &SiteRow::cellKeys()
{
    static const std::array<QString, 9> keys{QStringLiteral("name"),   QStringLiteral("ch1"),
                                             QStringLiteral("ch2"),    QStringLiteral("ch3"),
                                             QStringLiteral("ch4"),    QStringLiteral("cust"),
                                             QStringLiteral("ext"),    QStringLiteral("relays"),
                                             QStringLiteral("status")};
    return keys;
}

SiteState::SiteState(QObject *parent)
    : QObject(parent), m_record(std::make_unique<LocationRecord>()),
      m_windowFrame(pixelsOf(QRect(0, 0, WindowWidthTwips, WindowHeightTwips)))
{
    Row.site = this;
}

SiteState::~SiteState()
{
    if (m_table)
        m_table->forget(this);
    emit SiteEvents::instance()->siteDestroyed(this);
}

void SiteState::Load()
{
    if (m_loaded || m_unloading)
        return;
    m_loaded = true;

    m_tmrLogTMR = new WinTimer(this, 60000, false);
    m_tmrLogTMR->setObjectName(QStringLiteral("tmrLogTMR"));
    connect(m_tmrLogTMR, &WinTimer::timeout, this, [this] {
        emit logTimerTick();
        emit SiteEvents::instance()->logTimerTick(this);
    });

    m_tmrProcessEmails = new WinTimer(this, 10000, false);
    m_tmrProcessEmails->setObjectName(QStringLiteral("tmrProcessEmails"));
    m_tmrProcessEmails->setPhase(NotificationPhase(10000));
    m_tmrProcessEmails->setEnabled(true);
    connect(m_tmrProcessEmails, &WinTimer::timeout, this, &SiteState::tmrProcessEmails_Timer);

    // The request queue creates the site's request object of the request server.
    m_queObj = new INETThread(this);
    m_queObj->setObjectName(QStringLiteral("QueObj"));

    setCaption(m_hostPortIDx);
    emit SiteEvents::instance()->siteLoaded(this);
    ResetLocation();
}

void SiteState::Unload()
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
    emit unloading();
    emit SiteEvents::instance()->siteUnloading(this);
    deleteLater();
}

void SiteState::setAccLevel(qint16 level)
{
    Load();
    if (level == m_accLevel)
        return;
    m_accLevel = level;
    emit accLevelChanged();
}

void SiteState::setHostPortIDx(const QString &key)
{
    if (key == m_hostPortIDx)
        return;
    const QString old = m_hostPortIDx;
    m_hostPortIDx = key;
    if (m_table)
        m_table->keyChanged(this, old);
}

bool SiteState::RefreshSiteIDx()
{
    SiteIDx = m_table ? m_table->indexOfSite(this) : qint16(-1);
    return SiteIDx >= 0;
}

void SiteState::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    emit captionChanged();
}

void SiteState::ResetLocation()
{
    Load();
    if (m_unloading)
        return;
    Display.gaugeEnabled.fill(false);
    Display.ledCustEnabled.fill(false);
    Display.ledExtEnabled.fill(false);
    Display.relaysEnabled = false;
    Display.alarmStatesEnabled = false;
    Display.logNowEnabled = false;
    Display.resetSinceRender = Display.rendered;
    emit displayReset();
}

void SiteState::NotifyRendered()
{
    Display.rendered = true;
    Display.resetSinceRender = false;
    emit rendered();
}

void SiteState::SetLoggingParams(bool restartLog, qint16 newInterval)
{
    Load();
    if (!m_tmrLogTMR)
        return; // unloading
    if (newInterval == 0) {
        m_tmrLogTMR->setEnabled(false);
        return;
    }
    if (restartLog)
        LogCounter = 0;
    LogInterval = newInterval;
    m_tmrLogTMR->setEnabled(true);
}

void SiteState::DisconnectNotify()
{
    emit disconnectNotifyRequested();
    emit SiteEvents::instance()->disconnectNotifyRequested(this);
}

void SiteState::cmdLogNow_Click()
{
    TakeLogEntries(1);
}

void SiteState::TakeLogEntries(int entries)
{
    emit logNowRequested(entries);
    emit SiteEvents::instance()->logNowRequested(this, entries);
}

INETThread *SiteState::QueObj()
{
    Load();
    return m_queObj;
}

WinTimer *SiteState::tmrProcessEmails()
{
    Load();
    return m_tmrProcessEmails;
}

WinTimer *SiteState::tmrLogTMR()
{
    Load();
    return m_tmrLogTMR;
}

void SiteState::tmrProcessEmails_Timer()
{
    RefreshSiteIDx();
    emit notificationTick();
    emit SiteEvents::instance()->notificationTick(this);
}

void SiteState::setWindowVisible(bool visible)
{
    if (visible == m_windowVisible)
        return;
    m_windowVisible = visible;
    emit windowVisibleChanged(visible);
    emit SiteEvents::instance()->windowVisibleChanged(this, visible);
}

void SiteState::setWindowFrame(const QRect &frame)
{
    m_windowFrame = frame;
    emit windowFrameChanged();
}

QRect SiteState::WindowRectTwips() const
{
    const QRect &r = m_windowFrame;
    return QRect(Twips::fromPixels(r.x()), Twips::fromPixels(r.y()), Twips::fromPixels(r.width()),
                 Twips::fromPixels(r.height()));
}

void SiteState::SetWindowRectTwips(const QRect &twips)
{
    setWindowFrame(pixelsOf(twips));
}

// --- Main-list lines ----------------------------------------------------------------------------

SiteRow *FindSiteRow(const QString &key)
{
    SiteState *site = ProgramSiteTable().siteByLine(key);
    return site ? &site->Row : nullptr;
}

const SiteRow *RowOfSite(const SiteState *site)
{
    const SiteTable *table = site ? site->Table() : nullptr;
    if (!table)
        return nullptr;
    // Two sites of one key (a workspace file can hold them) each keep to their own line.
    if (site->Row.present && sameKey(site->Row.text, site->HostPortIDx()))
        return &site->Row;
    const SiteState *found = table->siteByLine(site->HostPortIDx());
    return found ? &found->Row : nullptr;
}

SiteRow *RowOfSite(SiteState *site)
{
    // Every line is a member of a site the table holds as a changeable object.
    return const_cast<SiteRow *>(RowOfSite(static_cast<const SiteState *>(site)));
}

SiteState *SiteOfRow(const SiteRow *row)
{
    const SiteTable *table = row && row->site ? row->site->Table() : nullptr;
    if (!table)
        return nullptr;
    if (sameKey(row->site->HostPortIDx(), row->text))
        return row->site;
    return table->siteByKey(row->text);
}

SiteRow *AddSiteRow(SiteState *site, const QString &text)
{
    if (!site || !site->Table())
        return nullptr;
    SiteRow &row = site->Row;
    changeLine(&row, [&] {
        row.present = true;
        row.text = text;
    });
    row.checked = false;
    row.icon.clear();
    for (QString &c : row.cells)
        c.clear();
    rowChanged(&row);
    return &row;
}

void RemoveSiteRow(SiteRow *row)
{
    if (!row || !row->present)
        return;
    changeLine(row, [row] { row->present = false; });
    rowChanged(row);
}

QString RowText(const SiteRow *row)
{
    return row ? row->text : QString();
}

void SetRowText(SiteRow *row, const QString &text)
{
    if (!row || row->text == text)
        return;
    changeLine(row, [&] { row->text = text; });
    rowChanged(row);
}

QString RowCell(const SiteRow *row, const QString &columnKey)
{
    if (!row)
        return {};
    if (columnKey == QLatin1String("host"))
        return row->text;
    const QString *cell = cellOf(row, columnKey);
    return cell ? *cell : QString();
}

void SetRowCell(SiteRow *row, const QString &columnKey, const QString &text)
{
    if (!row)
        return;
    if (columnKey == QLatin1String("host")) {
        SetRowText(row, text);
        return;
    }
    QString *cell = cellOf(row, columnKey);
    if (!cell || *cell == text)
        return;
    *cell = text;
    rowChanged(row);
}

QString RowIcon(const SiteRow *row)
{
    return row ? row->icon : QString();
}

void SetRowIcon(SiteRow *row, const QString &iconKey)
{
    if (!row || row->icon == iconKey)
        return;
    row->icon = iconKey;
    rowChanged(row);
}

bool RowChecked(const SiteRow *row)
{
    return row && row->checked;
}

void SetRowChecked(SiteRow *row, bool checked)
{
    if (!row || row->checked == checked)
        return;
    row->checked = checked;
    rowChanged(row);
}
