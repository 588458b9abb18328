/*
 * Adds a shared offset to the monotonic clock's milliseconds truncated to 32 bits, so the sum
 * wraps modulo 2^32.
 */
#include "TickCount.h"

#include <QElapsedTimer>

#include <atomic>

namespace {
std::atomic<quint32> g_offset{0};
}

quint32 TickCount()
{
    QElapsedTimer now;
    now.start();
    return static_cast<quint32>(now.msecsSinceReference()) + g_offset.load(std::memory_order_relaxed);
}

void SetTickCountOffset(quint32 offset)
{
    g_offset.store(offset, std::memory_order_relaxed);
}
