// The plain poller of the scale benchmark: one thread with QNetworkAccessManager polling the same
// units at the same rate as the program, its figures printed as a result line.
#pragma once
#include "ScaleMeasure.h"

// Polls the units of cfg for the measured time, prints the result and ends the process.
int runPoller(const RunConfig &cfg);
