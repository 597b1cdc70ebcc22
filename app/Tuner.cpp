#include "Tuner.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// How the pitch is found, every 10 ms of input:
//
// 1. Coarse search. The input, DC-blocked and low-passed (6th-order
//    Butterworth at 0.22 of the coarse rate, some 3.5 kHz), is decimated to
//    about 16 kHz: partials closer to the coarse Nyquist frequency would be
//    sampled too sparsely for the dips of a high note's period to show their
//    true depth, and an octave below could win.
//    On the last 40 ms there the YIN difference function and its cumulative
//    mean normalised form (CMNDF) are computed by brute force over every lag
//    from 1483 Hz down to 51.9 Hz (a semitone beyond the range at each end).
//    The period is the first dip whose CMNDF is within reach of the best one:
//    a strong 2nd harmonic leaves a shallow dip at half the period, which the
//    threshold passes over, while the multiples of the period dip as deep.
// 2. Continuity. While a note is shown, a dip near its period wins over a new
//    candidate whose clarity is not clearly better: as a string decays the
//    fundamental may fade below its octave, and the reading must not jump. A
//    new note is recognised by its attack (the energy of the last 20 ms four
//    times that of the 20 ms before), after which the search starts afresh
//    once the windows are past the attack, or by a jump seen twice running.
//    A string being muted (the last 10 ms carrying under a quarter of the
//    energy of a hop 20 to 40 ms before) freezes the display until the gate
//    closes: the falling level misleads the search.
// 3. Refinement at the full rate. The raw input is low-passed just above the
//    coarse fundamental (4th-order Butterworth at 1.25 f0, after a warm-up of
//    three periods), so that the string's inharmonic upper partials, which
//    run sharp, hardly pull the estimate. There the difference after the
//    best gain, 1 - r / sqrt (m0 m1), is walked down to its minimum next to
//    one period, then next to the largest multiple of the period within
//    20 ms; the parabolic vertex there, divided by the multiple, gives the
//    period to a small fraction of a sample.
// 4. Display. The median of the last three estimates of the current note is
//    shown. The display goes blank when the RMS of the coarse window falls
//    below -60 dBFS, or after 150 ms without a clear pitch.
//
// Cost, measured by TunerCpu.CostPerSecondOfAudio (Release build, pushes of
// 1/30 s): about 8 ms of one core per second of audio at 48 kHz and 13 ms at
// 192 kHz, most of it the coarse search. The first reading comes 60 to
// 120 ms after an attack (the refinement waits for a window free of it).

namespace app
{
namespace
{
const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

constexpr double semitone = 1.0594630943592953;     ///< 2^(1/12)
constexpr double coarseTargetRate = 16000.0;         ///< the rate of the coarse search, roughly
constexpr double hopSeconds = 0.01;                  ///< one analysis per hop of input
constexpr double refineSeconds = 0.02;               ///< the refinement's integration window and lag span
constexpr double gateLevel = 0.001;                  ///< -60 dBFS RMS: quieter windows are silence
constexpr double dipThreshold = 0.1;                 ///< a CMNDF dip this deep is a period
constexpr double dipMargin = 0.05;                   ///< ... and so is one this close to the deepest
constexpr double unvoicedLimit = 0.35;               ///< no dip this deep: no clear pitch
constexpr double continuityMargin = 0.1;             ///< how much better a new dip must be to leave the shown note
constexpr double onsetRatio = 4.0;                   ///< an attack: the last 20 ms carry 4 times the energy of the 20 ms before
constexpr double releaseRatio = 0.25;                ///< a muted string: the last 10 ms carry under a quarter of a hop before
constexpr int holdHops = 15;                         ///< how long a shown note survives unclear windows
constexpr int confirmHops = 2;                       ///< a jump without an attack must be seen this often

/** A second-order section, transposed direct form II, in double precision. */
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double s1 = 0, s2 = 0;

    /** A low-pass section of quality Q with its corner at FC Hz (bilinear transform). */
    void setLowPass (double fc, double fs, double q)
    {
        const double k = std::tan (juce::MathConstants<double>::pi * fc / fs);
        const double norm = 1.0 / (1.0 + k / q + k * k);
        b0 = k * k * norm;
        b1 = 2.0 * b0;
        b2 = b0;
        a1 = 2.0 * (k * k - 1.0) * norm;
        a2 = (1.0 - k / q + k * k) * norm;
    }

    void reset() { s1 = s2 = 0; }

    double process (double x)
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

/** The quality factors of the sections of Butterworth low-passes. */
constexpr std::array<double, 3> butterworth6 { 0.5176380902050415, 0.7071067811865476, 1.9318516525781366 };
constexpr std::array<double, 2> butterworth4 { 0.5411961001461970, 1.3065629648763766 };

/** Vertex offset (-0.5 .. 0.5 when Y0 is the least) of the parabola through three equally spaced points. */
double vertexOffset (double ym, double y0, double yp)
{
    const double curvature = ym - 2.0 * y0 + yp;
    return curvature > 0 ? 0.5 * (ym - yp) / curvature : 0.0;
}

/** A dip of the CMNDF: its lag (coarse samples, interpolated) and depth. */
struct Dip
{
    double lag = 0;
    double value = 1;
};
} // namespace

//==============================================================================
// A frequency that is not positive and finite has no note (an empty name).
Note nearestNote (double frequency, double reference)
{
    Note note;

    if (! (frequency > 0) || ! (reference > 0) || ! std::isfinite (frequency) || ! std::isfinite (reference))
        return note;

    // Semitones from A4, rounded half up so that the cents stay in [-50, 50).
    const double semitones = 12.0 * std::log2 (frequency / reference);
    if (std::abs (semitones) > 1200)
        return note;
    double nearest = std::floor (semitones + 0.5);
    if (semitones - nearest >= 0.5)
        nearest += 1;
    if (semitones - nearest < -0.5)
        nearest -= 1;

    const int midi = 69 + (int) nearest;
    const int octave = (midi >= 0 ? midi / 12 : (midi - 11) / 12) - 1;
    note.name = noteNames[midi - 12 * (octave + 1)];
    note.octave = octave;
    note.cents = (semitones - nearest) * 100.0;
    return note;
}

//==============================================================================
struct Tuner::Impl
{
    // Set by prepare().
    double rate = 0;
    int factor = 1;            ///< decimation to the coarse rate
    double coarseRate = 0;
    int hop = 0;               ///< coarse samples per analysis
    int minLag = 0, maxLag = 0;
    int window = 0;            ///< the coarse difference function's integration length
    int frameLength = 0;       ///< coarse samples per analysis: window + maxLag + 1
    int settleHops = 0;        ///< analyses skipped after an attack, until the window is past it

    // Input history at the full rate and at the coarse rate.
    std::vector<float> input;
    int inputMask = 0, inputWrite = 0;
    std::vector<double> coarse;
    int coarseMask = 0, coarseWrite = 0;
    int phase = 0, hopFill = 0;
    double dcIn = 0, dcOut = 0, dcPole = 0.999;
    std::array<Biquad, 3> antiAlias;
    double hopEnergy = 0;
    std::array<double, 4> hopEnergies {}; ///< the last four hops, oldest first

    // Scratch.
    std::vector<double> frame, diff, cmnd, refined;
    std::vector<Dip> dips;

    // What is shown and how it is followed.
    bool active = false;
    double frequency = 0;
    double shownLag = 0;            ///< the shown note's period in coarse samples; 0 when nothing is followed
    std::array<double, 3> recent {}; ///< the last estimates of the shown note
    int numRecent = 0;
    int misses = 0;
    int settle = 0;
    juce::int64 sinceOnset = 0;     ///< input samples since the last attack
    bool fresh = false;             ///< the next clear pitch is taken as it is
    double candidateLag = 0;
    int candidateCount = 0;

    void prepare (double sampleRate)
    {
        rate = std::isfinite (sampleRate) && sampleRate > 0 ? juce::jlimit (8000.0, 768000.0, sampleRate) : 48000.0;
        factor = std::max (1, (int) std::lround (rate / coarseTargetRate));
        coarseRate = rate / factor;
        hop = std::max (1, (int) std::lround (coarseRate * hopSeconds));

        const double lowHz = lowestHz / semitone, highHz = highestHz * semitone;
        minLag = std::max (2, (int) std::floor (coarseRate / highHz));
        maxLag = (int) std::ceil (coarseRate / lowHz) + 1;
        window = maxLag;
        frameLength = window + maxLag + 1;
        settleHops = (frameLength + hop - 1) / hop + 1;

        // The refinement needs a warm-up of three periods, then up to 20 ms
        // or one period of window and about as much again of lag.
        const double longest = (maxLag + 1.0) * factor;
        const double lagSpan = std::max (longest, refineSeconds * rate);
        const int refineSpan = (int) std::ceil (3.5 * longest + 2.5 * lagSpan) + factor + 16;
        refined.assign ((size_t) refineSpan, 0.0);
        input.assign ((size_t) juce::nextPowerOfTwo (refineSpan + 1), 0.0f);
        inputMask = (int) input.size() - 1;
        coarse.assign ((size_t) juce::nextPowerOfTwo (frameLength + 1), 0.0);
        coarseMask = (int) coarse.size() - 1;
        frame.assign ((size_t) frameLength, 0.0);
        diff.assign ((size_t) maxLag + 2, 0.0);
        cmnd.assign ((size_t) maxLag + 2, 1.0);
        dips.clear();
        dips.reserve ((size_t) maxLag);

        inputWrite = coarseWrite = phase = hopFill = 0;
        dcIn = dcOut = 0;
        dcPole = 1.0 - juce::MathConstants<double>::twoPi * 10.0 / rate;
        for (size_t i = 0; i < antiAlias.size(); ++i)
        {
            antiAlias[i].setLowPass (0.22 * coarseRate, rate, butterworth6[i]);
            antiAlias[i].reset();
        }
        hopEnergy = 0;
        hopEnergies = {};
        forget();
        settle = 0;
        sinceOnset = 1 << 30;
    }

    /** Stops following a note; the display goes blank. */
    void forget()
    {
        active = false;
        frequency = 0;
        shownLag = 0;
        numRecent = 0;
        misses = 0;
        fresh = true;
        candidateLag = 0;
        candidateCount = 0;
    }

    void push (const float* samples, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = std::isfinite (samples[i]) ? samples[i] : 0.0f;
            input[(size_t) inputWrite] = x;
            inputWrite = (inputWrite + 1) & inputMask;
            ++sinceOnset;

            double v = x - dcIn + dcPole * dcOut;
            dcIn = x;
            dcOut = v;
            for (auto& section : antiAlias)
                v = section.process (v);

            if (++phase < factor)
                continue;
            phase = 0;
            coarse[(size_t) coarseWrite] = v;
            coarseWrite = (coarseWrite + 1) & coarseMask;
            hopEnergy += v * v;

            if (++hopFill == hop)
            {
                hopFill = 0;
                std::rotate (hopEnergies.begin(), hopEnergies.begin() + 1, hopEnergies.end());
                hopEnergies.back() = hopEnergy;
                hopEnergy = 0;
                analyse();
            }
        }
    }

    /** One step of the tracking, at the end of a hop. */
    void analyse()
    {
        for (int j = 0; j < frameLength; ++j)
            frame[(size_t) j] = coarse[(size_t) ((coarseWrite - frameLength + j) & coarseMask)];

        double sumSquares = 0;
        for (auto v : frame)
            sumSquares += v * v;
        if (sumSquares < gateLevel * gateLevel * frameLength)
        {
            forget();
            settle = 0;
            return;
        }

        // An attack: wait until the window has passed it, then start afresh.
        // A string being muted: keep what is shown until the gate closes, as
        // the falling level misleads the difference function.
        const double lately = hopEnergies[2] + hopEnergies[3], before = hopEnergies[0] + hopEnergies[1];
        if (lately > onsetRatio * before && lately > 2 * hop * gateLevel * gateLevel)
        {
            settle = settleHops;
            sinceOnset = 0;
        }
        if (hopEnergies[3] < releaseRatio * 0.5 * before)
            return;
        if (settle > 0)
        {
            if (--settle > 0)
                return;
            fresh = true;
            candidateLag = 0;
            candidateCount = 0;
        }

        const auto lag = choosePeriod();
        if (lag <= 0)
        {
            miss();
            return;
        }

        // A jump away from the shown note, without an attack, must persist.
        if (! fresh && shownLag > 0 && ! near (lag, shownLag))
        {
            if (candidateLag > 0 && near (lag, candidateLag))
                ++candidateCount;
            else
                candidateCount = 1;
            candidateLag = lag;
            if (candidateCount < confirmHops)
            {
                miss();
                return;
            }
            numRecent = 0;
        }
        if (fresh)
            numRecent = 0;

        const double period = refine (lag);
        if (period < 0)
            return; // the refinement's window still holds the attack
        if (period == 0)
        {
            miss();
            return;
        }

        show (rate / period);
    }

    static bool near (double lagA, double lagB)
    {
        return lagA < lagB * semitone && lagB < lagA * semitone;
    }

    void miss()
    {
        if (++misses > holdHops)
            forget();
    }

    void show (double hz)
    {
        if (numRecent == (int) recent.size())
            std::rotate (recent.begin(), recent.begin() + 1, recent.end());
        else
            ++numRecent;
        recent[(size_t) numRecent - 1] = hz;

        const double a = recent[0], b = recent[1], c = recent[2];
        if (numRecent == 1)
            frequency = a;
        else if (numRecent == 2)
            frequency = 0.5 * (a + b);
        else
            frequency = std::max (std::min (a, b), std::min (std::max (a, b), c));
        shownLag = coarseRate / frequency;
        active = true;
        misses = 0;
        fresh = false;
        candidateLag = 0;
        candidateCount = 0;
    }

    /** The period of the frame in coarse samples, or 0 when it has no clear pitch. */
    double choosePeriod()
    {
        const double* x = frame.data();
        diff[0] = 0;
        for (int lag = 1; lag <= maxLag + 1; ++lag)
        {
            double sum = 0;
            for (int j = 0; j < window; ++j)
            {
                const double d = x[j] - x[j + lag];
                sum += d * d;
            }
            diff[(size_t) lag] = sum;
        }

        cmnd[0] = 1;
        double running = 0;
        for (int lag = 1; lag <= maxLag + 1; ++lag)
        {
            running += diff[(size_t) lag];
            cmnd[(size_t) lag] = running > 0 ? diff[(size_t) lag] * lag / running : 1.0;
        }

        dips.clear();
        double deepest = 1e9;
        for (int lag = minLag; lag <= maxLag; ++lag)
        {
            const double cm = cmnd[(size_t) lag - 1], c0 = cmnd[(size_t) lag], cp = cmnd[(size_t) lag + 1];
            if (! (c0 < cm && c0 <= cp))
                continue;

            Dip dip;
            dip.lag = lag + vertexOffset (diff[(size_t) lag - 1], diff[(size_t) lag], diff[(size_t) lag + 1]);
            const double t = vertexOffset (cm, c0, cp);
            dip.value = std::max (0.0, c0 - 0.25 * (cm - cp) * t);
            dips.push_back (dip);
            deepest = std::min (deepest, dip.value);
        }

        if (dips.empty() || deepest > unvoicedLimit)
            return 0;

        // The first dip deep enough: a partial's period is shorter than the
        // note's, and its dip shallower, while the note's multiples are as deep.
        const double threshold = std::max (dipThreshold, deepest + dipMargin);
        const Dip* pick = nullptr;
        for (const auto& dip : dips)
            if (dip.value <= threshold)
            {
                pick = &dip;
                break;
            }

        if (fresh || shownLag <= 0 || near (pick->lag, shownLag))
            return pick->lag;

        // Stay with the shown note while its dip is about as deep.
        const Dip* kept = nullptr;
        for (const auto& dip : dips)
            if (near (dip.lag, shownLag) && (kept == nullptr || dip.value < kept->value))
                kept = &dip;

        if (kept != nullptr && kept->value <= pick->value + continuityMargin)
            return kept->lag;
        return pick->lag;
    }

    /** The period in samples at the full rate near COARSELAG (coarse samples);
        0 when there is none, -1 when the input since the last attack is too
        short to tell. */
    double refine (double coarseLag)
    {
        const double guess = coarseLag * factor;
        const int multiple = std::max (1, (int) (refineSeconds * rate / guess));
        const int length = std::max ((int) std::ceil (guess), (int) (refineSeconds * rate));
        const int warmUp = (int) std::ceil (3 * guess);
        const int lagLimit = (int) std::ceil (multiple * guess * 1.15 + 0.3 * guess) + factor + 4;
        if (sinceOnset < warmUp + length + (juce::int64) std::ceil (multiple * guess))
            return -1;
        const int span = std::min (warmUp + length + lagLimit + 1, (int) refined.size());
        const int usable = span - warmUp - length - 1; // the longest lag the window holds

        std::array<Biquad, 2> lowPass;
        for (size_t i = 0; i < lowPass.size(); ++i)
            lowPass[i].setLowPass (std::min (1.25 * rate / guess, 0.45 * rate), rate, butterworth4[i]);

        for (int j = 0; j < span; ++j)
        {
            double v = input[(size_t) ((inputWrite - span + j) & inputMask)];
            for (auto& section : lowPass)
                v = section.process (v);
            refined[(size_t) j] = v;
        }

        // The difference after the best gain, 1 - r / sqrt (m0 m1) (r the
        // correlation, m0 and m1 the energies of the two stretches): unlike
        // the plain difference, its minimum does not move as the note decays.
        const double* z = refined.data() + warmUp;
        const auto difference = [z, length] (int lag)
        {
            double r = 0, m0 = 0, m1 = 0;
            for (int j = 0; j < length; ++j)
            {
                r += z[j] * z[j + lag];
                m0 += z[j] * z[j];
                m1 += z[j + lag] * z[j + lag];
            }
            return m0 > 0 && m1 > 0 ? 1.0 - r / std::sqrt (m0 * m1) : 1.0;
        };

        // Walks down the difference function from CENTRE to its minimum within
        // a quarter period, and returns the interpolated vertex (0 if none).
        const auto descend = [&] (double centre)
        {
            const int lo = std::max (2, (int) std::floor (centre - 0.25 * guess));
            const int hi = std::min (usable - 1, (int) std::ceil (centre + 0.25 * guess));
            if (hi - lo < 2)
                return 0.0;
            int lag = juce::jlimit (lo + 1, hi - 1, (int) std::lround (centre));

            double dm = difference (lag - 1), d0 = difference (lag), dp = difference (lag + 1);
            for (;;)
            {
                if (dm < d0 && lag - 1 > lo)
                {
                    --lag;
                    dp = d0;
                    d0 = dm;
                    dm = difference (lag - 1);
                }
                else if (dp < d0 && lag + 1 < hi)
                {
                    ++lag;
                    dm = d0;
                    d0 = dp;
                    dp = difference (lag + 1);
                }
                else
                    break;
            }
            if (! (d0 <= dm && d0 <= dp))
                return 0.0;
            return lag + vertexOffset (dm, d0, dp);
        };

        const double single = descend (guess);
        if (single <= 0 || multiple == 1)
            return single;
        const double longer = descend (multiple * single);
        return longer > 0 ? longer / multiple : single;
    }
};

//==============================================================================
Tuner::Tuner() : impl (std::make_unique<Impl>())
{
    impl->prepare (48000.0);
}

Tuner::~Tuner() = default;

void Tuner::prepare (double sampleRate)
{
    impl->prepare (sampleRate);
}

void Tuner::push (const float* samples, int numSamples)
{
    if (samples == nullptr || numSamples <= 0)
        return;
    juce::ScopedNoDenormals noDenormals;
    impl->push (samples, numSamples);
}

TunerReading Tuner::reading() const
{
    TunerReading r;
    if (impl->active)
    {
        r.active = true;
        r.frequency = impl->frequency;
        r.note = nearestNote (impl->frequency, referenceHz);
    }
    return r;
}

void Tuner::setReference (double a4)
{
    if (std::isfinite (a4))
        referenceHz = juce::jlimit (minReference, maxReference, a4);
}
} // namespace app
