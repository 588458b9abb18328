/*
 * A single lazily created WinTimer drives polling: each tick serves one site, the one at
 * PollIndex, then moves the index on round-robin. A flag makes a tick that starts while another is
 * still running return at once without moving the index.
 */
#include "modPoll.h"

#include "MainWindowPort.h"
#include "WinTimer.h"
#include "modRequests.h"
#include "modSites.h"

namespace {
bool g_inPollTick = false;
} // namespace

WinTimer *PollTimer()
{
    // The timer is created on the first call and never deleted.
    static WinTimer *timer = [] {
        auto *t = new WinTimer(nullptr, 0, true);
        t->setObjectName(QStringLiteral("tmrDownload"));
        QObject::connect(t, &WinTimer::timeout, t, &tmrDownload_Timer);
        return t;
    }();
    return timer;
}

void ApplyPollInterval(int ms)
{
    PollTimer()->setInterval(ms);
}

void tmrDownload_Timer()
{
    if (g_inPollTick)
        return;
    g_inPollTick = true;
    const SiteTable &table = ProgramSiteTable();
    SiteLine *row = LineOfSite(table.MeterAt(PollIndex));
    if (row && LineChecked(row)) {
        const QString key = LineText(row);
        // The site the line stands for, held across the requests (a message may yield).
        if (const QPointer<SiteState> site = SiteOfLine(row)) {
            // Access level 0 leads to a log-in, or to a password prompt when none is stored.
            // Otherwise a counter of 30 triggers the full fetch and resets the counter to 0, so
            // values are fetched on 30 ticks between full fetches.
            if (site->accLevel() == 0) {
                if (!site->accPW().isEmpty())
                    doLogin(site);
                else
                    PromptForPassword(key);
            } else if (site->LblUpdateCounter() >= 30) {
                downloadLabels(site);
                downloadSettings(site);
                downloadAlarmData(site);
                if (SiteInTable(site))
                    site->setLblUpdateCounter(0);
            } else {
                downloadData(site);
                if (SiteInTable(site))
                    site->setLblUpdateCounter(static_cast<qint16>(site->LblUpdateCounter() + 1));
            }
        }
    }
    ++PollIndex;
    // After the last site the index wraps to 0.
    if (PollIndex > table.siteCount() - 1)
        PollIndex = 0;
    g_inPollTick = false;
}
