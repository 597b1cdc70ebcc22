// The EBU R 128 measurement, through libebur128.

#include "Loudness.h"

#include <cmath>
#include <ebur128.h>
#include <limits>
#include <stdexcept>

namespace cli
{
namespace
{
// The header holds the state as void*, so it does not need the library's header; this is the one
// place the pointer is turned back into its type.
ebur128_state* meter (void* state) { return static_cast<ebur128_state*> (state); }
} // namespace

// One channel, gated integrated loudness plus true peak. A null state from the library is reported
// as std::bad_alloc.
LoudnessMeter::LoudnessMeter (int sampleRate)
    : state (ebur128_init (1, (unsigned long) sampleRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK))
{
    if (state == nullptr)
        throw std::bad_alloc();
}

LoudnessMeter::~LoudnessMeter()
{
    auto* s = meter (state);
    ebur128_destroy (&s);
}

void LoudnessMeter::add (const float* samples, int n)
{
    if (n > 0)
        ebur128_add_frames_float (meter (state), samples, (size_t) n);
}

double LoudnessMeter::integratedLufs() const
{
    double lufs = 0.0;
    // A failed call and a non-finite loudness both come back as minus infinity.
    if (ebur128_loudness_global (meter (state), &lufs) != EBUR128_SUCCESS || ! std::isfinite (lufs))
        return -std::numeric_limits<double>::infinity();
    return lufs;
}

double LoudnessMeter::truePeakDb() const
{
    double peak = 0.0;
    // The peak is a linear amplitude on channel 0, and 20·log10 turns it into dB: 0.5 gives about
    // -6.02 dBTP. Zero or a failure gives minus infinity.
    if (ebur128_true_peak (meter (state), 0, &peak) != EBUR128_SUCCESS || ! (peak > 0.0))
        return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10 (peak);
}
} // namespace cli
