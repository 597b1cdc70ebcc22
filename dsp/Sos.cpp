#include "Sos.h"

#include "SosWavefront.h"

void Sos::SosApply (float* x, int n) noexcept
{
    // The sections run side by side in a wavefront, each lane doing exactly
    // its section's scalar arithmetic, so the result is bit for bit that of
    // filtering the block through one section after another.
    Sos* self = this;
    wavefront::applySeries (&self, 1, x, n);
}
