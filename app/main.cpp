// Entry point of QarnMulti.
#include "frmMain.h"
#include "modDemo.h"
#include "modStartup.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments();
    args.removeFirst();
    // The hidden demo options (used by scripts/demo.sh) are taken out first; the program takes the
    // rest as one command line, as the shell passed it.
    const StartOptions options = SplitStartOptions(args);
    InstallProgramWindows();
    if (!Main(options.rest.join(QLatin1Char(' '))))
        return 0;
    if (MainForm()) {
        if (!options.demoFile.isEmpty())
            CreateDemoSites(ReadDemoSites(options.demoFile));
        if (!options.screenshotFile.isEmpty())
            TakeScreenshotWhenLive(options.screenshotFile);
    }
    return app.exec();
}
