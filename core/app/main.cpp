// Entry point of QarnMulti.
#include "modStartup.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The program takes one command line, as the shell passed it; the arguments are joined again.
    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (!Main(args.join(QLatin1Char(' '))))
        return 0;
    return app.exec();
}
