// Measurements of a reverb response: the backward-integrated energy decay
// (also used while tuning a room) and the printed figures of a finished pair.

#pragma once

#include "ReverbRoom.h"

#include <vector>

namespace signalgen
{
/** Time (s) at which the backward-integrated energy of h is down by dB
    decibels; -1 if it never gets there. */
double edcCrossing (const std::vector<double>& h, double fs, double dB);

/** Prints the figures of both rates of a room and checks that the direct
    sound is the one peak of exactly 1.0; false if not. */
bool reportReverbPair (const RoomDesign& d, const Reverb& r);
} // namespace signalgen
