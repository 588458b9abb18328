#include "modPoll.h"

#include "MainWindowHooks.h"
#include "WinTimer.h"
#include "modRequests.h"
#include "modSites.h"

namespace {
bool g_inPollTick = false;
} // namespace

WinTimer *PollTimer()
{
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
    if (PollIndex >= 0 && PollIndex < Meters.size()) {
        const SiteState *visited = Meters[PollIndex];
        SiteRow *row = visited ? FindSiteRow(visited->HostPortIDx()) : nullptr;
        if (row && RowChecked(row)) {
            const QString key = RowText(row);
            const qint16 idx = Host2Index(key);
            if (SiteState *site = MeterAt(idx)) {
                if (site->accLevel() == 0) {
                    if (!site->accPW().isEmpty())
                        doLogin(idx);
                    else
                        PromptForPassword(key);
                } else if (site->LblUpdateCounter() >= 30) {
                    downloadLabels(idx);
                    downloadSettings(idx);
                    downloadAlarmData(idx);
                    if (SiteState *s = MeterAt(idx))
                        s->setLblUpdateCounter(0);
                } else {
                    downloadData(idx);
                    if (SiteState *s = MeterAt(idx))
                        s->setLblUpdateCounter(static_cast<qint16>(s->LblUpdateCounter() + 1));
                }
            }
        }
    }
    ++PollIndex;
    if (PollIndex > Meters.size() - 1)
        PollIndex = 0;
    g_inPollTick = false;
}
