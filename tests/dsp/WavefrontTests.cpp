// The wavefront arrangements of the cascades against the plain
// section-by-section scalar arithmetic, bit for bit, on every instruction-set
// path this processor offers.

#include "dsp/DcBlocker.h"
#include "dsp/Fiveband.h"
#include "dsp/RCfilt.h"
#include "dsp/RateStream.h"
#include "dsp/SimdPath.h"
#include "dsp/Sos.h"
#include "dsp/SosWavefront.h"
#include "tables/Tables.h"
#include "Reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>
#include <xmmintrin.h>

namespace
{
/** One section after another over the whole block, as scalar code: the
    arithmetic every lane of the wavefront must reproduce. */
void referenceCascade (const float* rows, int nsec, float (*z)[2], float* x, int n)
{
    for (int k = 0; k < nsec; ++k)
    {
        const float* r = rows + 6 * k;
        for (int i = 0; i < n; ++i)
        {
            const float in = x[i];
            float y = r[0] * in + z[k][0];
            if (std::abs ((double) y) < 1e-10)
                y = 0.0f;
            volatile float t1 = (r[1] * in + z[k][1]) - r[4] * y;
            volatile float t2 = r[2] * in - r[5] * y;
            volatile float u1 = t1 + 1.0f, u2 = t2 + 1.0f;
            z[k][0] = u1 - 1.0f;
            z[k][1] = u2 - 1.0f;
            x[i] = y;
        }
    }
}

void referenceGain (float* x, int n, float g)
{
    if (g != 1.0f)
        for (int i = 0; i < n; ++i)
            x[i] *= g;
}

/** Equal bit for bit, or both NaN (which NaN a lane carries is not defined
    by the arithmetic). */
bool sameFloats (const std::vector<float>& a, const std::vector<float>& b, size_t* where)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (std::isnan (a[i]) && std::isnan (b[i]))
            continue;
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
        {
            *where = i;
            return false;
        }
    }
    return true;
}

#define EXPECT_SAME_FLOATS(a, b)                                                            \
    do                                                                                      \
    {                                                                                       \
        size_t at = 0;                                                                      \
        EXPECT_TRUE (sameFloats (a, b, &at)) << "first difference at " << at << ": " << (a)[at] \
                                             << " vs " << (b)[at];                          \
    } while (false)

/** Random block lengths from 1 to 700 covering the signal. */
std::vector<int> randomBlocks (size_t total, uint32_t seed)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> len (1, 700);
    std::vector<int> blocks;
    for (size_t done = 0; done < total;)
    {
        const int b = (int) std::min<size_t> ((size_t) len (rng), total - done);
        blocks.push_back (b);
        done += (size_t) b;
    }
    return blocks;
}

/** The inputs each arrangement is tried with: noise; noise with infinities
    and NaNs in it; a burst that decays into silence, so that section outputs
    fall under the flush threshold and states round to zero. */
std::vector<std::vector<float>> inputs()
{
    std::vector<std::vector<float>> v;
    v.push_back (ref::noise (3000, 21, 0.5f));
    auto nonFinite = ref::noise (1500, 22, 0.5f);
    nonFinite[700] = std::numeric_limits<float>::infinity();
    nonFinite[1200] = std::numeric_limits<float>::quiet_NaN();
    v.push_back (nonFinite);
    auto decay = ref::noise (6000, 23, 1e-3f);
    std::fill (decay.begin() + 200, decay.end(), 0.0f);
    decay[400] = 1e-12f; // below the flush threshold from the start
    decay[401] = -3e-9f;
    v.push_back (decay);
    return v;
}

/** Runs fn once per instruction-set path this processor has and once more
    with flush-to-zero and denormals-are-zero set, as on the audio thread. */
template <typename Fn>
void onEveryPath (Fn fn)
{
    const auto saved = simdPath();
    const unsigned csr = _mm_getcsr();
    for (auto path : { SimdPath::baseline, SimdPath::avx2, SimdPath::avx512 })
    {
        if (! simdPathSupported (path))
            continue;
        for (bool ftz : { false, true })
        {
            SCOPED_TRACE (std::string (simdPathName (path)) + (ftz ? ", FTZ/DAZ" : ""));
            setSimdPath (path);
            _mm_setcsr (ftz ? (csr | 0x8040u) : (csr & ~0x8040u));
            fn();
            _mm_setcsr (csr);
        }
    }
    setSimdPath (saved);
}

// A chain of cascades in series, for every total section count from 0 to 32:
// up to 25 in a first cascade, the rest in a second, with output gains that
// are not 1 so the junction's multiplication is exercised.
TEST (Wavefront, SeriesMatchesSectionBySectionForEverySectionCount)
{
    onEveryPath ([] {
        for (int total = 0; total <= wavefront::maxChainSections; ++total)
        {
            SCOPED_TRACE ("sections " + std::to_string (total));
            const int n1 = std::min (total, Sos::maxSections), n2 = total - n1;
            const float* rows1 = tables::hpsos2_48000 + 6 * 5; // rows of several models, all stable
            const float* rows2 = tables::hpsos2_48000 + 6 * 200;
            float gain1[Sos::maxSections + 1], gain2[Sos::maxSections + 1];
            std::fill (std::begin (gain1), std::end (gain1), 0.0f);
            std::fill (std::begin (gain2), std::end (gain2), 0.0f);
            gain1[n1] = 0.75f;
            gain2[n2] = total % 2 == 0 ? 1.0f : 1.25f;

            int seed = 100 + total;
            for (const auto& input : inputs())
            {
                Sos a, b;
                a.setTables (rows1, gain1, n1);
                b.setTables (rows2, gain2, n2);
                Sos* parts[] = { &a, &b };
                float za[Sos::maxSections][2] {}, zb[Sos::maxSections][2] {};

                auto y = input, expected = input;
                size_t pos = 0;
                for (int len : randomBlocks (input.size(), (uint32_t) seed++))
                {
                    wavefront::applySeries (parts, 2, y.data() + pos, len);
                    referenceCascade (rows1, n1, za, expected.data() + pos, len);
                    referenceGain (expected.data() + pos, len, gain1[n1]);
                    referenceCascade (rows2, n2, zb, expected.data() + pos, len);
                    referenceGain (expected.data() + pos, len, gain2[n2]);
                    pos += (size_t) len;
                }
                EXPECT_SAME_FLOATS (y, expected);
                for (int k = 0; k < n1; ++k)
                    EXPECT_TRUE (std::memcmp (a.state[k], za[k], sizeof (za[k])) == 0 || std::isnan (za[k][0]) || std::isnan (za[k][1]));
            }
        }
    });
}

// The single cascade's own entry point, which every cascade of the chain
// uses, for every length it supports.
TEST (Wavefront, SosApplyMatchesSectionBySectionForEverySectionCount)
{
    onEveryPath ([] {
        const auto input = inputs()[2];
        for (int nsec = 0; nsec <= Sos::maxSections; ++nsec)
        {
            SCOPED_TRACE ("sections " + std::to_string (nsec));
            Sos sos;
            sos.setTables (tables::noMidBody_44100_sos, tables::noMidBody_44100_gain, nsec);
            float z[Sos::maxSections][2] {};
            auto y = input, expected = input;
            size_t pos = 0;
            for (int len : randomBlocks (input.size(), (uint32_t) nsec))
            {
                sos.SosApply (y.data() + pos, len);
                referenceCascade (tables::noMidBody_44100_sos, nsec, z, expected.data() + pos, len);
                referenceGain (expected.data() + pos, len, tables::noMidBody_44100_gain[nsec]);
                pos += (size_t) len;
            }
            EXPECT_SAME_FLOATS (y, expected);
        }
    });
}

// The preamplifier's body and detail cascades side by side, on different
// inputs, and pairs of unequal length (which run one after the other).
TEST (Wavefront, PairMatchesTwoSeparateCascades)
{
    onEveryPath ([] {
        for (int nsec : { 1, 2, 7, 25 })
        {
            SCOPED_TRACE ("sections " + std::to_string (nsec));
            for (const auto& input : inputs())
            {
                Sos a, b;
                a.setTables (tables::MidBody_48000_sos, tables::MidBody_48000_gain, nsec);
                b.setTables (tables::MidDetail_48000_sos, tables::MidDetail_48000_gain, nsec == 7 ? 6 : nsec);
                float za[Sos::maxSections][2] {}, zb[Sos::maxSections][2] {};
                auto xa = input, xb = input, ea = input, eb = input;
                for (size_t i = 0; i < xb.size(); ++i)
                    xb[i] = eb[i] = 0.5f * input[xb.size() - 1 - i];
                size_t pos = 0;
                for (int len : randomBlocks (input.size(), (uint32_t) nsec + 7))
                {
                    wavefront::applyPair (a, b, xa.data() + pos, xb.data() + pos, len);
                    referenceCascade (a.sos, a.nsec, za, ea.data() + pos, len);
                    referenceGain (ea.data() + pos, len, a.gain[a.nsec]);
                    referenceCascade (b.sos, b.nsec, zb, eb.data() + pos, len);
                    referenceGain (eb.data() + pos, len, b.gain[b.nsec]);
                    pos += (size_t) len;
                }
                EXPECT_SAME_FLOATS (xa, ea);
                EXPECT_SAME_FLOATS (xb, eb);
            }
        }
    });
}

// The equaliser's five bands in one wavefront, then their weighted sum in
// band order, against each band filtered on its own.
TEST (Wavefront, EqualiserBandsMatchSeparateBands)
{
    onEveryPath ([] {
        const float gains[5] = { 0.9f, 0.1f, 0.5f, 1.0f, 0.3f };
        for (const auto& input : inputs())
        {
            auto eq = std::make_unique<Fiveband>();
            eq->setTables (tables::sos_band_44100, tables::gain_band_44100);
            float z[5][Sos::maxSections][2] {};
            auto y = input, expected = input;
            std::vector<float> band (700);
            size_t pos = 0;
            for (int len : randomBlocks (input.size(), 5))
            {
                eq->Apply ({ y.data() + pos, len, 44100 }, gains);
                float out[700];
                std::fill (out, out + len, 0.0f);
                for (int b = 0; b < 5; ++b)
                {
                    std::copy (expected.begin() + (long) pos, expected.begin() + (long) pos + len, band.begin());
                    referenceCascade (tables::sos_band_44100 + 12 * b, 2, z[b], band.data(), len);
                    referenceGain (band.data(), len, tables::gain_band_44100[3 * b + 2]);
                    for (int i = 0; i < len; ++i)
                        out[i] = out[i] + gains[b] * band[(size_t) i];
                }
                std::copy (out, out + len, expected.begin() + (long) pos);
                pos += (size_t) len;
            }
            EXPECT_SAME_FLOATS (y, expected);
        }
    });
}

// The flush threshold of the lanes is the float nearest 1e-10 from above:
// a value just below it must flush and the threshold itself must pass.
TEST (Wavefront, FlushThresholdIsTheDoubleComparison)
{
    onEveryPath ([] {
        const float row[6] = { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f }; // y = x
        const float gain[2] = { 1.0f, 1.0f };
        float t = (float) 1e-10;
        while ((double) t < 1e-10)
            t = std::nextafter (t, 1.0f);
        const float below = std::nextafter (t, 0.0f);
        Sos sos;
        sos.setTables (row, gain, 1);
        float x[4] = { t, below, -t, -below };
        sos.SosApply (x, 4);
        EXPECT_EQ (x[0], t);
        EXPECT_EQ (x[1], 0.0f);
        EXPECT_EQ (x[2], -t);
        EXPECT_EQ (x[3], 0.0f);
    });
}
// A flushed output must not reach the states either. The section below
// puts its first output (2^-34, under the threshold) into z1 through
// a1 = -1 exactly at a rounding tie: 1 + 2^-24 rounds down to 1, while
// 1 + 2^-24 + 2^-34 would round up and leave 2^-23 in the state. Short and
// long cascades, so that both ways of ordering the flush are exercised.
TEST (Wavefront, FlushedOutputLeavesNoTraceInTheState)
{
    onEveryPath ([] {
        float rows[6 * wavefront::maxChainSections];
        for (int k = 0; k < wavefront::maxChainSections; ++k)
        {
            const float row[6] = { 1.0f, 1024.0f, 0.0f, 1.0f, -1.0f, 0.0f };
            std::copy (row, row + 6, rows + 6 * k);
        }
        float gain[Sos::maxSections + 1];
        std::fill (std::begin (gain), std::end (gain), 1.0f);
        for (int nsec : { 1, 2, 9, 17, 25 })
        {
            SCOPED_TRACE ("sections " + std::to_string (nsec));
            Sos sos;
            sos.setTables (rows, gain, nsec);
            std::vector<float> y = { 0x1p-34f, 0.0f, 0.0f, 0.0f }, expected = y;
            float z[Sos::maxSections][2] {};
            sos.SosApply (y.data(), (int) y.size());
            referenceCascade (rows, nsec, z, expected.data(), (int) expected.size());
            EXPECT_SAME_FLOATS (y, expected);
            EXPECT_EQ (sos.state[0][0], 0.0f);
            EXPECT_EQ (expected, std::vector<float> (4, 0.0f));
        }
    });
}
// A high-pass in front of a wavefront runs beside it: the result is that of
// the high-pass over the block first, for a cascade (a decimator's filter),
// a bank (the equaliser) and the decimator itself, in blocks of any length.
TEST (Wavefront, HighPassInFrontIsTheHighPassFirst)
{
    onEveryPath ([] {
        const float gains[5] = { 0.9f, 0.1f, 0.5f, 1.0f, 0.3f };
        for (const auto& input : inputs())
        {
            RCfilt hpA, hpB;
            hpA.setup (false, 50.265484f, 48000);
            hpB = hpA;

            Sos a, b;
            a.setTables (tables::sosFilt2, tables::gFilt2, 10);
            b.setTables (tables::sosFilt2, tables::gFilt2, 10);
            auto eqA = std::make_unique<Fiveband>(), eqB = std::make_unique<Fiveband>();
            eqA->setTables (tables::sos_band_48000, tables::gain_band_48000);
            eqB->setTables (tables::sos_band_48000, tables::gain_band_48000);
            RCfilt eqHpA = hpA, eqHpB = hpA;
            auto decA = std::make_unique<StreamDecimator>(), decB = std::make_unique<StreamDecimator>();
            decA->setup (2);
            decB->setup (2);
            RCfilt decHpA = hpA, decHpB = hpA;

            auto x = input, e = input, q = input, f = input;
            std::vector<float> decOut, decExpected;
            size_t pos = 0;
            for (int len : randomBlocks (input.size(), 31))
            {
                Sos* pa = &a;
                Sos* pb = &b;
                wavefront::applySeries (&pa, 1, x.data() + pos, len, &hpA);
                hpB.Apply ({ e.data() + pos, len, 48000 });
                wavefront::applySeries (&pb, 1, e.data() + pos, len);

                auto qe = std::vector<float> (q.begin() + (long) pos, q.begin() + (long) pos + len);
                eqA->Apply ({ q.data() + pos, len, 48000 }, gains, &eqHpA);
                eqHpB.Apply ({ qe.data(), len, 48000 });
                eqB->Apply ({ qe.data(), len, 48000 }, gains);
                EXPECT_TRUE (std::equal (qe.begin(), qe.end(), q.begin() + (long) pos,
                                         [] (float u, float v) { return std::memcmp (&u, &v, sizeof u) == 0 || (std::isnan (u) && std::isnan (v)); }));

                auto fa = std::vector<float> (f.begin() + (long) pos, f.begin() + (long) pos + len), fb = fa;
                Frame ga { fa.data(), len, 96000 }, gb { fb.data(), len, 96000 };
                decA->Apply (&ga, &decHpA);
                decHpB.Apply (gb);
                decB->Apply (&gb);
                decOut.insert (decOut.end(), ga.data, ga.data + ga.length);
                decExpected.insert (decExpected.end(), gb.data, gb.data + gb.length);
                pos += (size_t) len;
            }
            EXPECT_SAME_FLOATS (x, e);
            EXPECT_SAME_FLOATS (decOut, decExpected);
            EXPECT_SAME_FLOATS ((std::vector<float> { hpA.xPrev, hpA.yPrev, eqHpA.xPrev, eqHpA.yPrev, decHpA.yPrev }),
                                (std::vector<float> { hpB.xPrev, hpB.yPrev, eqHpB.xPrev, eqHpB.yPrev, decHpB.yPrev }));
        }
    });
}

// A layout kept from call to call gives exactly the result of laying the
// lanes out afresh, also when the cascades switch tables between blocks
// (another model, another section count), for a chain, a chain longer than
// one wavefront (which is never kept), a pair and a bank.
TEST (Wavefront, KeptLayoutIsAFreshLayout)
{
    onEveryPath ([] {
        const float* rowsA = tables::hpsos2_48000 + 6 * 5;
        const float* rowsB = tables::hpsos2_48000 + 6 * 200;
        float gainA[Sos::maxSections + 1] {}, gainB[Sos::maxSections + 1] {};
        std::fill (std::begin (gainA), std::end (gainA), 1.0f);
        std::fill (std::begin (gainB), std::end (gainB), 1.0f);
        gainA[4] = 0.5f;
        gainB[25] = 1.25f;
        struct Choice
        {
            const float* rows;
            const float* gain;
            int nsec;
        };
        // Each block picks one of these per cascade, by block number.
        const Choice choices[] = { { rowsA, gainA, 4 }, { rowsB, gainB, 25 }, { rowsA, gainB, 25 }, { rowsB, gainA, 4 } };

        for (const auto& input : inputs())
        {
            Sos kept[3], fresh[3];
            wavefront::Layout series, longSeries, pair;
            auto y = input, expected = input, z = input, zExpected = input, w = input, wExpected = input;
            size_t pos = 0;
            int blockNumber = 0;
            for (int len : randomBlocks (input.size(), 91))
            {
                // Tables change only every few blocks, as a parameter would.
                const int pick = (blockNumber++ / 3) % 4;
                for (int c = 0; c < 3; ++c)
                {
                    const auto& ch = choices[(pick + c) % 4];
                    if (kept[c].sos != ch.rows || kept[c].gain != ch.gain || kept[c].nsec != ch.nsec)
                    {
                        kept[c].setTables (ch.rows, ch.gain, ch.nsec);
                        fresh[c].setTables (ch.rows, ch.gain, ch.nsec);
                    }
                }
                Sos* keptParts[] = { &kept[0], &kept[1] };
                Sos* freshParts[] = { &fresh[0], &fresh[1] };
                wavefront::applySeries (keptParts, 2, y.data() + pos, len, nullptr, nullptr, 1.0f, &series);
                wavefront::applySeries (freshParts, 2, expected.data() + pos, len);

                Sos* keptLong[] = { &kept[0], &kept[1], &kept[2] };
                Sos* freshLong[] = { &fresh[0], &fresh[1], &fresh[2] };
                wavefront::applySeries (keptLong, 3, z.data() + pos, len, nullptr, nullptr, 1.0f, &longSeries);
                wavefront::applySeries (freshLong, 3, zExpected.data() + pos, len);

                if (kept[0].nsec == kept[1].nsec)
                {
                    wavefront::applyPair (kept[0], kept[1], w.data() + pos, z.data() + pos, len, &pair);
                    wavefront::applyPair (fresh[0], fresh[1], wExpected.data() + pos, zExpected.data() + pos, len);
                }
                pos += (size_t) len;
            }
            EXPECT_SAME_FLOATS (y, expected);
            EXPECT_SAME_FLOATS (z, zExpected);
            EXPECT_SAME_FLOATS (w, wExpected);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ (std::memcmp (kept[c].state, fresh[c].state, sizeof (kept[c].state)), 0) << c;
        }

        // The equaliser keeps its bank's layout; switching its tables (another
        // rate) in the middle of the stream must lay it out again.
        for (const auto& input : inputs())
        {
            auto kept = std::make_unique<Fiveband>(), fresh = std::make_unique<Fiveband>();
            const float gains[5] = { 0.9f, 0.1f, 0.5f, 1.0f, 0.3f };
            auto y = input, expected = input;
            size_t pos = 0;
            int blockNumber = 0;
            for (int len : randomBlocks (input.size(), 92))
            {
                if (blockNumber++ % 5 == 0)
                {
                    const bool other = (blockNumber / 5) % 2 == 1;
                    kept->setTables (other ? tables::sos_band_44100 : tables::sos_band_48000,
                                     other ? tables::gain_band_44100 : tables::gain_band_48000);
                    fresh->setTables (other ? tables::sos_band_44100 : tables::sos_band_48000,
                                      other ? tables::gain_band_44100 : tables::gain_band_48000);
                    fresh->layout.parts = -1;
                }
                kept->Apply ({ y.data() + pos, len, 48000 }, gains);
                fresh->layout.parts = -1; // laid out afresh on every block
                fresh->Apply ({ expected.data() + pos, len, 48000 }, gains);
                pos += (size_t) len;
            }
            EXPECT_SAME_FLOATS (y, expected);
        }
    });
}

/** The output DC blocker's recursion, written out in double precision. */
struct ReferenceDc
{
    double r, x1 = 0.0, y1 = 0.0;

    void run (float* x, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const double in = x[i];
            const double out = in - x1 + r * y1;
            x1 = in;
            y1 = out;
            x[i] = (float) out;
        }
    }
};

// A DC blocker after a chain, with a last scale before it, runs beside the
// last wavefront: the result is that of the chain, the scale and the DC
// blocker one after the other, for chains with and without inner gains, a
// chain longer than one wavefront, and the host-rate interpolators, whose
// output leaves in pieces of any length.
TEST (Wavefront, DcBlockerAfterIsTheDcBlockerLast)
{
    onEveryPath ([] {
        struct Chain
        {
            int n1, n2;
            float innerGain, lastGain, scale;
        };
        const Chain chains[] = { { 1, 0, 1.0f, 1.0f, 1.0f },  { 10, 0, 1.0f, 0.0083f, 1.0f }, { 25, 7, 0.5f, 1.25f, 0.6f },
                                 { 25, 15, 1.0f, 0.75f, 1.0f }, { 3, 1, 0.8f, 1.0f, 0.37f } };
        for (const auto& c : chains)
            for (const auto& input : inputs())
            {
                SCOPED_TRACE ("sections " + std::to_string (c.n1) + " + " + std::to_string (c.n2));
                float gain1[Sos::maxSections + 1] {}, gain2[Sos::maxSections + 1] {};
                gain1[c.n1] = c.innerGain;
                gain2[c.n2] = c.lastGain;
                const float* rows1 = tables::hpsos2_48000 + 6 * 5;
                const float* rows2 = tables::hpsos2_48000 + 6 * 200;
                Sos a, b;
                a.setTables (rows1, gain1, c.n1);
                b.setTables (rows2, gain2, c.n2);
                Sos* parts[] = { &a, &b };
                float za[Sos::maxSections][2] {}, zb[Sos::maxSections][2] {};
                DcBlocker dc;
                dc.setup (5.0, 48000.0);
                ReferenceDc expectedDc { dc.r };

                auto y = input, expected = input;
                size_t pos = 0;
                for (int len : randomBlocks (input.size(), 77))
                {
                    wavefront::applySeries (parts, 2, y.data() + pos, len, nullptr, &dc, c.scale);
                    float* e = expected.data() + pos;
                    referenceCascade (rows1, c.n1, za, e, len);
                    referenceGain (e, len, c.innerGain);
                    referenceCascade (rows2, c.n2, zb, e, len);
                    referenceGain (e, len, c.lastGain);
                    for (int i = 0; i < len; ++i)
                        e[i] *= c.scale;
                    expectedDc.run (e, len);
                    pos += (size_t) len;
                }
                EXPECT_SAME_FLOATS (y, expected);
            }

        for (int factor : { 2, 4 })
            for (const auto& input : inputs())
            {
                SCOPED_TRACE ("interpolator x" + std::to_string (factor));
                auto upA = std::make_unique<StreamInterpolator>(), upB = std::make_unique<StreamInterpolator>();
                upA->setup (factor);
                upB->setup (factor);
                DcBlocker dc;
                dc.setup (5.0, 96000.0);
                ReferenceDc expectedDc { dc.r };

                // Host blocks of any length: each brings the base-rate samples
                // whose stream position is a multiple of the factor, and asks
                // for as many samples back as it holds.
                std::vector<float> out, expected;
                size_t pos = 0, hostPos = 0;
                for (int hostLen : randomBlocks (input.size() * (size_t) factor, 78))
                {
                    int len = 0;
                    for (size_t p = hostPos; p < hostPos + (size_t) hostLen; ++p)
                        len += p % (size_t) factor == 0 ? 1 : 0;
                    hostPos += (size_t) hostLen;
                    len = std::min (len, (int) (input.size() - pos));
                    auto fa = std::vector<float> (input.begin() + (long) pos, input.begin() + (long) pos + len), fb = fa;
                    Frame ga { fa.data(), len, 48000 }, gb { fb.data(), len, 48000 };
                    upA->Apply (&ga, hostLen, &dc);
                    upB->Apply (&gb, hostLen);
                    expectedDc.run (gb.data, gb.length);
                    out.insert (out.end(), ga.data, ga.data + ga.length);
                    expected.insert (expected.end(), gb.data, gb.data + gb.length);
                    pos += (size_t) len;
                }
                ASSERT_GT (out.size(), input.size());
                EXPECT_SAME_FLOATS (out, expected);
            }
    });
}
} // namespace
