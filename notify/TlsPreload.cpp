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
    QThread *thread = loader();
    if (!thread)
        return true;
    // A loading still running is left (deleting its QThread now would end the program); a later
    // call collects it once it has ended.
    if (!thread->wait(QDeadlineTimer(waitMs)))
        return false;
    loader() = nullptr;
    delete thread;
    return true;
}

} // namespace TlsPreload
