/*
 * Rounds twips to whole pixels: 37.5 twips is 2.5 pixels, which gives 2.
 */
#include "Twips.h"

#include <cmath>

int Twips::toPixels(double twips) { return static_cast<int>(std::nearbyint(twips / PerPixel)); }
