#include "SosWavefront.h"

#include "SimdPath.h"
#include "SosWavefrontLanes.h"

#include <cmath>

using namespace wavefront::detail;

namespace
{
/** The flush test of a section compares |y| in double precision with 1e-10;
    comparing the float |y| with the smallest float whose double value is at
    least 1e-10 gives the same answer for every float, NaN included. */
float findFlushThreshold() noexcept
{
    float f = static_cast<float> (1e-10);
    while (static_cast<double> (f) < 1e-10)
        f = std::nextafter (f, 1.0f);
    while (static_cast<double> (std::nextafter (f, 0.0f)) >= 1e-10)
        f = std::nextafter (f, 0.0f);
    return f;
}

const float flushThreshold = findFlushThreshold();

Kernel chooseKernel (int stride, int lanesUsed, bool gains, bool highPass = false, bool outputDc = false) noexcept
{
    if (simdPath() == SimdPath::avx512)
        return kernelAvx512 (stride, (lanesUsed + 7) / 8, gains, highPass, outputDc);
    if (simdPath() == SimdPath::avx2)
        return kernelAvx2 (stride, (lanesUsed + 7) / 8, gains, highPass, outputDc);
    return kernelBaseline (stride, (lanesUsed + 3) / 4, gains, highPass, outputDc);
}

/** Hands a high-pass's state to the lanes' kernel. */
void takeHighPass (Lanes& L, const RCfilt& hp) noexcept
{
    L.highPassAlpha = hp.alpha;
    L.highPassX = hp.xPrev;
    L.highPassY = hp.yPrev;
}

void giveHighPass (const Lanes& L, RCfilt& hp) noexcept
{
    hp.xPrev = L.highPassX;
    hp.yPrev = L.highPassY;
}

/** Zero coefficients and states in the unused lanes [from, to rounded up
    to 8), unit input gains. */
void clearLanes (Lanes& L, int from, int to) noexcept
{
    const int end = (to + 7) & ~7;
    for (int l = from; l < end; ++l)
    {
        L.b0[l] = L.b1[l] = L.b2[l] = L.a1[l] = L.a2[l] = 0.0f;
        L.z1[l] = L.z2[l] = 0.0f;
        L.g[l] = 1.0f;
    }
}

struct RankTables
{
    alignas (32) float byStride[3][maxLanes];

    RankTables() noexcept
    {
        const int strides[3] = { 1, 2, wavefront::bankStride };
        for (int i = 0; i < 3; ++i)
            for (int l = 0; l < maxLanes; ++l)
                byStride[i][l] = static_cast<float> (l / strides[i]);
    }
};

const RankTables rankTables;

/** Section k of s into lane l, with its delay values. */
void placeSection (Lanes& L, const Sos& s, int k, int l) noexcept
{
    const float* row = s.sos + 6 * k;
    L.b0[l] = row[0];
    L.b1[l] = row[1];
    L.b2[l] = row[2];
    L.a1[l] = row[4];
    L.a2[l] = row[5];
    L.z1[l] = s.state[k][0];
    L.z2[l] = s.state[k][1];
    L.g[l] = 1.0f;
}

/** Section k of s into lane l: its delay values, and its coefficients too
    unless the lane holds them from an earlier call. */
void placeSection (Lanes& L, const Sos& s, int k, int l, bool coefficientsKept) noexcept
{
    if (coefficientsKept)
    {
        L.z1[l] = s.state[k][0];
        L.z2[l] = s.state[k][1];
    }
    else
    {
        placeSection (L, s, k, l);
    }
}

/** Zero delay values in lanes [from, to rounded up to 8). */
void clearStates (Lanes& L, int from, int to) noexcept
{
    const int end = (to + 7) & ~7;
    for (int l = from; l < end; ++l)
        L.z1[l] = L.z2[l] = 0.0f;
}

void takeState (const Lanes& L, Sos& s, int k, int l) noexcept
{
    s.state[k][0] = L.z1[l];
    s.state[k][1] = L.z2[l];
}

void scaleBlock (float* x, int n, float g) noexcept
{
    if (g != 1.0f)
        for (int i = 0; i < n; ++i)
            x[i] *= g;
}
} // namespace

bool wavefront::Layout::holds (Sos* const* cascades, int count, int stride) const noexcept
{
    if (count != parts || stride != laneStride)
        return false;
    for (int i = 0; i < count; ++i)
        if (cascades[i]->sos != tables[i] || cascades[i]->gain != gains[i] || cascades[i]->nsec != sections[i])
            return false;
    return true;
}

void wavefront::Layout::record (Sos* const* cascades, int count, int stride) noexcept
{
    parts = -1;
    if (count > maxParts)
        return;
    for (int i = 0; i < count; ++i)
    {
        tables[i] = cascades[i]->sos;
        gains[i] = cascades[i]->gain;
        sections[i] = cascades[i]->nsec;
    }
    laneStride = stride;
    parts = count;
}

const float* wavefront::detail::rankTable (int stride) noexcept
{
    return rankTables.byStride[stride == 1 ? 0 : (stride == 2 ? 1 : 2)];
}

void wavefront::applySeries (Sos* const* parts, int count, float* x, int n, RCfilt* highPassFirst,
                             DcBlocker* dcAfter, float finalScale, Layout* layout) noexcept
{
    if (n <= 0)
        return;
    if (highPassFirst != nullptr && highPassFirst->lowpass)
    {
        highPassFirst->Apply (Frame { x, n, 0 });
        highPassFirst = nullptr;
    }

    // Sections are gathered into one wavefront as long as they fit and every
    // junction needs at most one multiplication by a gain; then the gathered
    // wavefront runs and the next one starts. A layout that already holds
    // these cascades' coefficients only takes their states.
    Lanes local;
    Lanes& L = layout != nullptr ? layout->lanes : local;
    const bool laidOut = layout != nullptr && layout->holds (parts, count, 1);
    int runs = 0;
    L.flushBelow = flushThreshold;
    L.stride = 1;
    L.rank = rankTable (1);
    L.gains = false;
    int lanes = 0;
    Sos* placed[maxChainSections];
    int placedCount = 0;
    float pending = 1.0f; // gain waiting between the gathered sections and the next

    auto run = [&] (bool last) {
        // The high-pass in front runs inside the first wavefront when it can,
        // else on its own before it; likewise the output gain and the DC
        // blocker after the last one.
        const bool fuse = highPassFirst != nullptr && lanes > 0 && ! L.gains;
        const bool fuseDc = last && dcAfter != nullptr && lanes > 0 && ! fuse;
        if (highPassFirst != nullptr && ! fuse)
            highPassFirst->Apply (Frame { x, n, 0 });
        if (fuse)
            takeHighPass (L, *highPassFirst);
        if (fuseDc)
        {
            L.outGain = pending;
            L.outScale = finalScale;
            L.dcR = dcAfter->r;
            L.dcX = dcAfter->xPrev;
            L.dcY = dcAfter->yPrev;
        }
        ++runs;
        if (lanes > 0)
        {
            clearLanes (L, lanes, lanes);
            L.depth = lanes;
            chooseKernel (1, lanes, L.gains, fuse, fuseDc) (L, x, nullptr, x, nullptr, n);
            if (fuse)
                giveHighPass (L, *highPassFirst);
            int l = 0;
            for (int p = 0; p < placedCount; ++p)
                for (int k = 0; k < placed[p]->nsec; ++k)
                    takeState (L, *placed[p], k, l++);
        }
        highPassFirst = nullptr;
        lanes = 0;
        placedCount = 0;
        L.gains = false;
        if (fuseDc)
        {
            dcAfter->xPrev = L.dcX;
            dcAfter->yPrev = L.dcY;
        }
        else
        {
            scaleBlock (x, n, pending);
            if (last)
            {
                scaleBlock (x, n, finalScale);
                if (dcAfter != nullptr)
                    dcAfter->Apply (x, n);
            }
        }
        pending = 1.0f;
    };

    for (int i = 0; i < count; ++i)
    {
        Sos& s = *parts[i];
        if (s.nsec > 0)
        {
            if (lanes + s.nsec > maxChainSections)
                run (false);
            for (int k = 0; k < s.nsec; ++k)
                placeSection (L, s, k, lanes + k, laidOut);
            L.g[lanes] = pending;
            L.gains = L.gains || pending != 1.0f;
            pending = 1.0f;
            lanes += s.nsec;
            placed[placedCount++] = &s;
        }
        const float g = s.gain[s.nsec];
        if (g != 1.0f)
        {
            if (pending != 1.0f)
                run (false);
            pending = g;
        }
    }
    run (true);

    // One wavefront held everything: the coefficients stay laid out.
    if (layout != nullptr && ! laidOut)
    {
        if (runs == 1)
            layout->record (parts, count, 1);
        else
            layout->parts = -1;
    }
}

void wavefront::applyPair (Sos& a, Sos& b, float* xa, float* xb, int n, Layout* layout) noexcept
{
    if (n <= 0)
        return;
    const int D = a.nsec;
    if (D != b.nsec || D == 0)
    {
        Sos* pa = &a;
        Sos* pb = &b;
        applySeries (&pa, 1, xa, n);
        applySeries (&pb, 1, xb, n);
        return;
    }

    Lanes local;
    Lanes& L = layout != nullptr ? layout->lanes : local;
    Sos* const both[] = { &a, &b };
    const bool laidOut = layout != nullptr && layout->holds (both, 2, 2);
    L.flushBelow = flushThreshold;
    L.stride = 2;
    L.rank = rankTable (2);
    L.depth = D;
    L.gains = false;
    clearLanes (L, 2 * D, 2 * D);
    for (int k = 0; k < D; ++k)
    {
        placeSection (L, a, k, 2 * k, laidOut);
        placeSection (L, b, k, 2 * k + 1, laidOut);
    }
    if (layout != nullptr && ! laidOut)
        layout->record (both, 2, 2);
    chooseKernel (2, 2 * D, false) (L, xa, xb, xa, xb, n);
    for (int k = 0; k < D; ++k)
    {
        takeState (L, a, k, 2 * k);
        takeState (L, b, k, 2 * k + 1);
    }
    scaleBlock (xa, n, a.gain[D]);
    scaleBlock (xb, n, b.gain[D]);
}

void wavefront::applyBank (Sos* bank, int count, float* x, float* out, int n, RCfilt* highPassFirst,
                           Layout* layout) noexcept
{
    if (n <= 0)
        return;
    if (highPassFirst != nullptr && (highPassFirst->lowpass || count <= 0))
    {
        highPassFirst->Apply (Frame { x, n, 0 });
        highPassFirst = nullptr;
    }
    if (count <= 0)
        return;
    const int D = bank[0].nsec;
    bool uniform = count <= maxBankCascades && D >= 1 && D <= maxBankDepth;
    for (int c = 1; c < count; ++c)
        uniform = uniform && bank[c].nsec == D;

    if (! uniform)
    {
        if (highPassFirst != nullptr)
            highPassFirst->Apply (Frame { x, n, 0 });
        // Cascade by cascade, through a short buffer.
        constexpr int chunk = 256;
        float buf[chunk];
        for (int c = 0; c < count && c < maxBankCascades; ++c)
        {
            Sos* s = &bank[c];
            for (int start = 0; start < n; start += chunk)
            {
                const int m = n - start < chunk ? n - start : chunk;
                for (int i = 0; i < m; ++i)
                    buf[i] = x[start + i];
                applySeries (&s, 1, buf, m);
                for (int i = 0; i < m; ++i)
                    out[(start + i) * bankStride + c] = buf[i];
            }
        }
        return;
    }

    Lanes local;
    Lanes& L = layout != nullptr ? layout->lanes : local;
    Sos* cascades[maxBankCascades];
    for (int c = 0; c < count; ++c)
        cascades[c] = &bank[c];
    const bool laidOut = layout != nullptr && layout->holds (cascades, count, bankStride);
    L.flushBelow = flushThreshold;
    L.stride = bankStride;
    L.rank = rankTable (bankStride);
    L.depth = D;
    L.gains = false;
    // Lanes without a cascade hold zero coefficients (kept from the first
    // call) and start every call with cleared states.
    if (laidOut)
        clearStates (L, 0, bankStride * D);
    else
        clearLanes (L, 0, bankStride * D);
    for (int c = 0; c < count; ++c)
        for (int k = 0; k < D; ++k)
            placeSection (L, bank[c], k, k * bankStride + c, laidOut);
    for (int c = 0; c < count; ++c)
        L.g[c] = bank[c].gain[D];
    if (layout != nullptr && ! laidOut)
        layout->record (cascades, count, bankStride);
    if (highPassFirst != nullptr)
        takeHighPass (L, *highPassFirst);
    chooseKernel (bankStride, bankStride * D, false, highPassFirst != nullptr) (L, x, nullptr, out, nullptr, n);
    if (highPassFirst != nullptr)
        giveHighPass (L, *highPassFirst);
    for (int c = 0; c < count; ++c)
        for (int k = 0; k < D; ++k)
            takeState (L, bank[c], k, k * bankStride + c);
}
