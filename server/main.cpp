// QarnThreadCOM: the request server of QarnMulti. Started by the main program, it serves request
// objects over its stdin and stdout and ends when its stdin closes. It writes nothing else: no log,
// no messages (the requests carry unit passwords).
#include "RequestServer.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {
void silent(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

int main(int argc, char *argv[])
{
    if (::isatty(STDIN_FILENO)) {
        std::fputs("QarnThreadCOM serves QarnMulti and is started by it.\n", stderr);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // One connection and one thread per request object: allow as many files as the system lets us.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    qInstallMessageHandler(silent);

    QCoreApplication app(argc, argv);
    RequestServer server(STDIN_FILENO, STDOUT_FILENO);
    QObject::connect(&server, &RequestServer::inputClosed, &app, &QCoreApplication::quit);
    app.exec();
    // The main program has gone; workers still polling have nobody to answer.
    ::_exit(0);
}
