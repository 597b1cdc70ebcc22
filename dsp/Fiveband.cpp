#include "Fiveband.h"

#include "SosWavefront.h"

void Fiveband::Apply (Frame f, const float* gains, RCfilt* highPassFirst) noexcept
{
    const int n = f.length;
    if (n <= 0 || n > Frame::maxBlockLength)
    {
        if (highPassFirst != nullptr)
            highPassFirst->Apply (f);
        return;
    }

    // The five bands run as one wavefront; each row of the scratch buffer
    // holds the five band outputs of one sample.
    static_assert (sizeof (bandBuf) >= sizeof (float) * wavefront::bankStride * chunkLength);
    float* rows = &bandBuf[0][0];
    const float g0 = gains[0], g1 = gains[1], g2 = gains[2], g3 = gains[3], g4 = gains[4];
    float* x = f.data;

    for (int start = 0; start < n; start += chunkLength)
    {
        const int m = n - start < chunkLength ? n - start : chunkLength;
        wavefront::applyBank (band, numBands, x + start, rows, m, highPassFirst, &layout);

        // Bands are added strictly in order.
        for (int k = 0; k < m; ++k)
        {
            const float* r = rows + k * wavefront::bankStride;
            float out = 0.0f;
            out = out + g0 * r[0];
            out = out + g1 * r[1];
            out = out + g2 * r[2];
            out = out + g3 * r[3];
            out = out + g4 * r[4];
            x[start + k] = out;
        }
    }
}
