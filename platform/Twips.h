// Twips, the length unit of window and control placement: 15 twips = 1 pixel.
#pragma once

namespace Twips {
inline constexpr int PerPixel = 15;
inline double toPixelsF(double twips) { return twips / PerPixel; }
// Whole pixels, halves to the even neighbour as every conversion to a whole number in the program.
int toPixels(double twips);
inline int fromPixels(int pixels) { return pixels * PerPixel; }
} // namespace Twips
