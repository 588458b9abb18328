// Entry point of QarnMulti.
#include "Program.h"
#include "modDemo.h"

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
    Program program;
    if (!program.startUp(options.rest.join(QLatin1Char(' '))))
        return 0;
    if (program.mainWindow()) {
        if (!options.demoFile.isEmpty())
            CreateDemoSites(ReadDemoSites(options.demoFile));
        if (!options.screenshotFile.isEmpty())
            TakeScreenshotWhenLive(options.screenshotFile);
    }
    return app.exec();
}
