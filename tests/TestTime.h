// How long the tests wait, on a slow build or a busy machine.
//
// A wait for something that is going to happen is a ceiling: it ends as soon as the thing happens
// and only a failing test waits it out, so a generous ceiling costs nothing. A time window that a
// test measures the program against (an answer long before a time-out, a time-out that ends the
// call in time) is stretched together with the time-outs the test hands the program, so that the
// window keeps its meaning. Both go through scaled(), which multiplies by
//  - the slowdown of this build: a sanitizer runs the program several times slower;
//  - QARN_TEST_TIME_FACTOR, a number of at least 1 that CI and the test scripts set when the tests
//    share the machine with other work (unset: 1).
// The program's own time-outs are never stretched; a test that measures one keeps its figures.
#pragma once

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <cmath>

#if defined(__SANITIZE_THREAD__)
#define QARN_TEST_THREAD_SANITIZER 1
#elif defined(__SANITIZE_ADDRESS__)
#define QARN_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QARN_TEST_THREAD_SANITIZER 1
#elif __has_feature(address_sanitizer)
#define QARN_TEST_ADDRESS_SANITIZER 1
#endif
#endif

namespace QarnTest {

// The slowdown of this build against an ordinary one.
constexpr double buildTimeFactor()
{
#if defined(QARN_TEST_THREAD_SANITIZER)
    return 3.0;
#elif defined(QARN_TEST_ADDRESS_SANITIZER)
    return 2.0;
#else
    return 1.0;
#endif
}

// The build's slowdown times QARN_TEST_TIME_FACTOR; read once.
inline double timeFactor()
{
    static const double factor = [] {
        bool ok = false;
        const double set = qEnvironmentVariable("QARN_TEST_TIME_FACTOR").toDouble(&ok);
        // Below 1 would tighten the figures the tests were written with; above 100 is a typo.
        return buildTimeFactor() * (ok ? std::clamp(set, 1.0, 100.0) : 1.0);
    }();
    return factor;
}

// ms stretched by timeFactor(), for a ceiling, a window, or a time-out the test hands the program.
inline int scaled(qint64 ms)
{
    return int(std::min<double>(std::ceil(double(ms) * timeFactor()), INT_MAX / 2));
}

} // namespace QarnTest
