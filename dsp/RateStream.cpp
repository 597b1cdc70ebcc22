/*
 * Carries the stream phase across blocks of any length. The decimator low-passes the whole block,
 * then keeps the samples whose stream position is a multiple of D. The interpolator first puts
 * back the output held from the previous call, then appends the repeated and filtered new samples.
 * It emits the requested count and holds the rest for the next call.
 */
#include "RateStream.h"

#include "SosWavefront.h"
#include "tables/Tables.h"

#include <algorithm>

void StreamDecimator::Apply (Frame* f, RCfilt* highPassFirst) noexcept
{
    const int d = converter.factor;
    const int n = std::max (0, f->length);

    if (n > 0)
    {
        Sos* cascade = &converter.filter;
        wavefront::applySeries (&cascade, 1, f->data, n, highPassFirst, nullptr, 1.0f, &layout);
    }

    // The first sample of this block whose stream position is a multiple of D.
    int m = 0;
    // With d = 4 and phase = 1, k starts at 3. For n = 10 it keeps samples 3 and 7, and phase
    // becomes 11 % 4 = 3.
    for (int k = (d - phase) % d; k < n; k += d)
        converter.buffer[m++] = f->data[k];

    phase = (phase + n) % d;
    *f = Frame { converter.buffer, m, f->sampleRate / d };
}

void StreamInterpolator::setup (int newFactor) noexcept
{
    // Any factor other than 4 becomes 2.
    factor = newFactor == 4 ? 4 : 2;
    if (factor == 4)
        filter.setTables (tables::sosFilt4, tables::gFilt4, 10);
    else
        filter.setTables (tables::sosFilt2, tables::gFilt2, 10);
    heldCount = 0;
}

void StreamInterpolator::Apply (Frame* f, int outputLength, DcBlocker* dcAfter) noexcept
{
    const int d = factor;
    // At most maxBlockLength / d + 1 inputs are taken, so n * d is at most maxBlockLength + d.
    // Adding at most maxFactor held samples keeps the total within the buffer.
    const int n = std::max (0, std::min (f->length, Frame::maxBlockLength / d + 1));

    std::copy (held, held + heldCount, buffer);
    float* fresh = buffer + heldCount;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < d; ++j)
            fresh[i * d + j] = f->data[i];
    if (n > 0)
    {
        Sos* cascade = &filter;
        wavefront::applySeries (&cascade, 1, fresh, n * d, nullptr, dcAfter, 1.0f, &layout);
    }

    const int total = heldCount + n * d;
    const int emitted = std::min (std::max (0, outputLength), total);
    // With 1 held sample, n = 3, d = 2 and outputLength 6: total 7, emitted 6, held 1. Any
    // leftover beyond maxFactor is dropped.
    heldCount = std::min (total - emitted, maxFactor);
    std::copy (buffer + emitted, buffer + emitted + heldCount, held);

    *f = Frame { buffer, emitted, f->sampleRate * d };
}
