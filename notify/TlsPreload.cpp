#include "TlsPreload.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSslSocket>
#include <QThread>

#include <utility>

namespace TlsPreload {

namespace {
QThread *&loader()
{
    static QThread *thread = nullptr;
    return thread;
}

void finishAtEnd()
{
    finish();
}
} // namespace

void start(const std::function<void()> &work)
{
    static bool started = false;
    if (started || !QCoreApplication::instance())
        return;
    started = true;
    loader() = work ? QThread::create(work) : QThread::create([] { QSslSocket::supportsSsl(); });
    qAddPostRoutine(finishAtEnd);
    loader()->start(QThread::LowPriority);
}

bool finish(int waitMs)
{
    QThread *thread = std::exchange(loader(), nullptr);
    if (!thread)
        return true;
    if (!thread->wait(QDeadlineTimer(waitMs)))
        return false; // left running, and its QThread with it: deleting it now would end the program
    delete thread;
    return true;
}

} // namespace TlsPreload
