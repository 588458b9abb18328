/*
 * Works out, in twips, the positions of a tab-change slide and the scroll range of a page taller
 * than its container.
 */
#include "PageSlide.h"

#include "modConvert.h"

namespace PageSlide {

QList<int> Steps(double leavingWidth)
{
    const int limit = -static_cast<int>(RoundHalfEven(leavingWidth));
    QList<int> out;
    // A width of 450.4 rounds to 450, giving 0, -200, -400; -600 passes the limit and is left out.
    for (int c = 0; c >= limit; c -= Step)
        out << c;
    return out;
}

int ComingLeft(int leavingLeft, int leavingWidth)
{
    return leavingLeft + leavingWidth + 60;
}

std::optional<ScrollRange> ScrollFor(double pageHeight, double containerHeight)
{
    if (pageHeight <= containerHeight)
        return std::nullopt;
    ScrollRange r;
    r.maximum = static_cast<int>(RoundHalfEven(pageHeight - containerHeight));
    r.smallStep = static_cast<int>(RoundHalfEven((pageHeight - containerHeight) * 0.5));
    r.largeStep = r.maximum;
    return r;
}

} // namespace PageSlide
