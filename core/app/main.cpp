// Entry point of QarnMulti.
#include "modMain.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProgramTitle());
    AppTitle = MakeAppTitle();
    SettingsFile = ProgramFolder() + QStringLiteral("/Settings.ini");
    CarrierListFile = ProgramFolder() + QStringLiteral("/CarrierList.txt");
    DataFolder = ProgramFolder() + QStringLiteral("/data");
    QDir().mkpath(DataFolder);
    return 0;
}
