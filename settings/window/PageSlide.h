// The geometry of the settings window's pages, in twips: the slide of a tab change and the scroll
// bar of a page taller than its container.
#pragma once
#include <QList>

#include <optional>

namespace PageSlide {

inline constexpr int Step = 200; // twips per step of a slide

// The Lefts of the leaving page, one per step: 0, -200, ... down to minus its width (rounded),
// the limit included; the coming page follows at the leaving page's Left + width + 60.
QList<int> Steps(double leavingWidth);
int ComingLeft(int leavingLeft, int leavingWidth);

// The scroll bar for a page of height H in a container of height C: none (the bar is disabled and
// keeps its range and value) when the page fits; otherwise maximum H - C, a small step of half of
// it (halves to even) and a large step of all of it, at value 0.
struct ScrollRange
{
    int maximum = 0;
    int smallStep = 0;
    int largeStep = 0;
};
std::optional<ScrollRange> ScrollFor(double pageHeight, double containerHeight);

} // namespace PageSlide
