#include "Background.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace Background {

void Return::post(std::function<void()> fn) const
{
    // Through the application object, which outlives every piece of work; the listener is asked
    // only there, on its own thread. A piece that ends while the program itself ends has no one
    // left to tell.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [listener = m_listener, fn = std::move(fn)] {
            if (listener && fn)
                fn();
        },
        Qt::QueuedConnection);
}

namespace {
// The one thread of the program's background work, alive as long as the program. Work comes in
// bursts (every site's log read in the same minute): threads of a shared pool would come for each
// burst and expire after it, and each new thread may take an allocator arena of its own, so that
// what one burst leaves behind spreads over ever more heaps. One thread keeps to one heap. The
// application object owns it: when the program ends it finishes the piece it runs and goes.
QThreadPool &worker()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}
} // namespace

void start(std::function<void()> fn)
{
    worker().start(std::move(fn));
}

} // namespace Background
