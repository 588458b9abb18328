// QarnThreadCOM: the request server of QarnMulti. Started by the main program, it serves request
// objects over its stdin and stdout and ends when its stdin closes. It writes nothing else: no log,
// no messages (the requests carry unit passwords).
#include "RequestServer.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <malloc.h>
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
    // One connection per request object under way: allow as many files as the system lets us.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    qInstallMessageHandler(silent);
    // The request objects share a few threads, each running an event loop over many connections
    // and timers: the plain event dispatcher is the lighter one, and one malloc arena for all
    // threads keeps the pool from holding pages of an arena per thread. The threads mostly wait;
    // they seldom allocate at the same time.
    qputenv("QT_NO_GLIB", "1");
    mallopt(M_ARENA_MAX, 1);

    QCoreApplication app(argc, argv);
    RequestServer server(STDIN_FILENO, STDOUT_FILENO);
    QObject::connect(&server, &RequestServer::inputClosed, &app, &QCoreApplication::quit);
    app.exec();
    // The main program has gone; exchanges still under way have nobody to answer.
    ::_exit(0);
}
