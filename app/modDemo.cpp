#include "modDemo.h"

#include "EventList.h"
#include "MeterWindowState.h"
#include "MeterWindows.h"
#include "ProgramOptions.h"
#include "SiteState.h"
#include "WindowPlacement.h"
#include "frmMain.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modSites.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

QList<DemoSite> ReadDemoSites(const QString &path, QStringList *rejected)
{
    QList<DemoSite> sites;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (rejected)
            rejected->append(path);
        return sites;
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        const QString key = tab < 0 ? line : line.left(tab);
        const qsizetype colon = key.lastIndexOf(QLatin1Char(':'));
        DemoSite site{colon < 0 ? key : key.left(colon), colon < 0 ? QString() : key.mid(colon + 1),
                      tab < 0 ? QString() : line.mid(tab + 1)};
        const SitePanelVerdict v = CheckSitePanel(site.host, site.port, site.password);
        if (v.field != SitePanelVerdict::None || v.portText != site.port) {
            if (rejected)
                rejected->append(key);
            continue;
        }
        site.host = v.hostText;
        sites.append(site);
    }
    return sites;
}

namespace {
// Shows the site's monitor window beside the main window (to its right, or moved in as far as it
// takes to stand whole on the room of the main window's screen), so that a new user sees the gauges
// at once.
void showBesideMainWindow(SiteState *site, const frmMain *main)
{
    if (!site)
        return;
    QRect frame = MeterWindowState::of(site)->WindowFrame();
    if (main) {
        const QRect beside = WindowPlacement::outerRect(main);
        frame.moveTopLeft(QPoint(beside.right() + 1, beside.top()));
        if (const QScreen *screen = main->screen())
            frame =
                WindowPlacement::wholeOnScreen(frame, {{screen->geometry(), screen->availableGeometry()}});
    }
    MeterWindowState::of(site)->setWindowFrame(frame);
    ShowMeterWindow(site);
}
} // namespace

void CreateDemoSites(const QList<DemoSite> &sites)
{
    for (const DemoSite &s : sites)
        CreateLocation(s.host, s.port, s.password);
    frmMain *f = MainForm();
    // As a demo workspace would, give the window room for every column of the site list.
    if (f) {
        int columns = 0;
        for (int i = 0; i < f->lstDisplay->model()->columnCount(); ++i)
            columns += f->lstDisplay->columnWidth(i);
        const int width = columns + 2 * f->lstDisplay->frameWidth() +
                          f->lstDisplay->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 12;
        if (QScreen *screen = f->screen())
            f->resize(qMin(width, screen->availableGeometry().width()),
                      qMin(qMax(f->height(), 480), screen->availableGeometry().height()));
    }
    if (!sites.isEmpty()) {
        // The site of the first line of the file (also when it was in the list already).
        const DemoSite &first = sites.first();
        const QPointer<SiteState> site =
            ProgramSiteTable().siteByKey(first.host + QLatin1Char(':') + first.port);
        // A window manager chooses where the main window stands: that is known once it stands there.
        if (f)
            WindowPlacement::whenOnScreen(f, f, [site, f] { showBesideMainWindow(site, f); });
        else
            showBesideMainWindow(site, nullptr);
    }
}

void TakeScreenshotWhenLive(const QString &path, int timeoutMs)
{
    auto *timer = new QTimer(MainForm());
    auto clock = std::make_shared<QElapsedTimer>();
    auto liveSince = std::make_shared<qint64>(-1);
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, liveSince, path, timeoutMs] {
        frmMain *f = MainForm();
        if (!f)
            return;
        const int rows = f->lstDisplay->model()->rowCount();
        bool live = rows > 0;
        for (int i = 0; i < rows && live; ++i)
            live = LineIcon(f->LineAt(f->lstDisplay->model()->index(i, 0))) == QLatin1String("green");
        if (live && *liveSince < 0)
            *liveSince = clock->elapsed();
        const bool settled = live && clock->elapsed() - *liveSince >= 4000;
        if (!settled && clock->elapsed() < timeoutMs)
            return;
        timer->stop();
        // The whole screen where the platform can grab it (the monitor window beside the main
        // list shows too); the main window alone where it cannot (offscreen).
        QPixmap shot;
        if (QScreen *screen = f->screen())
            shot = screen->grabWindow(0);
        if (shot.isNull())
            shot = f->grab();
        const bool saved = shot.save(path, "PNG");
        PrintMsg(Options().AppTitle(),
                 (saved ? QStringLiteral("Screenshot saved to ") : QStringLiteral("Screenshot not saved: ")) +
                     path,
                 false);
        f->close();
    });
    timer->start(250);
}

StartOptions SplitStartOptions(const QStringList &args)
{
    StartOptions o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--demo") && i + 1 < args.size())
            o.demoFile = args[++i];
        else if (a == QLatin1String("--screenshot") && i + 1 < args.size())
            o.screenshotFile = args[++i];
        else
            o.rest.append(a);
    }
    return o;
}
