#include "Background.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace Background {

void Return::post(std::function<void()> fn) const
{
    // Through the application object, which outlives every piece of work; the listener is asked
    // only there, on its own thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [listener = m_listener, fn = std::move(fn)] {
            if (listener && fn)
                fn();
        },
        Qt::QueuedConnection);
}

void start(std::function<void()> fn)
{
    QThreadPool::globalInstance()->start(std::move(fn));
}

} // namespace Background
