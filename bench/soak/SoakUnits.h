// The units of the soak: N simulated units in one child process, each on its own port, whose faults
// and alarms the driver switches through lines on standard input:
//   fault <unit> silent|slow|garbage|closed|password   the unit misbehaves until cleared
//   clear <unit>                                        the unit is sound again (listening anew)
//   alarm <unit> 0|1                                    the lower alarm of channel 1 goes off / on
//   report                                              one "UNIT <unit> <values> <age ms>" line each,
//                                                       then "END"
// <values> counts the values pages the sound unit served since its last fault ended (or since the
// start), <age ms> is the time since the last one (-1: none).
#pragma once

// Serves `count` units until standard input closes; prints "PORT <n>" for each once all listen.
int runUnits(int count);
