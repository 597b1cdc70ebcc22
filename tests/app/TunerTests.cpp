#include "app/Tuner.h"
#include "realtime/Probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <random>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

/** The interval from G to F in cents. */
double centsBetween (double f, double g)
{
    return 1200.0 * std::log2 (f / g);
}

/** The equal-tempered frequency of NAME in OCTAVE (scientific pitch) with A4 at REFERENCE. */
double noteHz (const char* name, int octave, double reference)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    int index = 0;
    while (std::strcmp (names[index], name) != 0)
        ++index;
    const int semitonesFromA4 = 12 * (octave - 4) + index - 9;
    return reference * std::pow (2.0, semitonesFromA4 / 12.0);
}

struct Heard
{
    double time; ///< seconds of input pushed
    app::TunerReading reading;
};

/** Feeds SIGNAL to TUNER in blocks of BLOCK samples, noting the reading after each. */
std::vector<Heard> listen (app::Tuner& tuner, const std::vector<float>& signal, double rate, int block)
{
    std::vector<Heard> heard;
    for (size_t start = 0; start < signal.size(); start += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, signal.size() - start);
        tuner.push (signal.data() + start, n);
        heard.push_back ({ (double) (start + (size_t) n) / rate, tuner.reading() });
    }
    return heard;
}

/** A steady tone of AMPLITUDE at HZ; with HARMONICS, its 2nd and 3rd harmonics at half and a third of it. */
std::vector<float> tone (double hz, double rate, double seconds, double amplitude, bool harmonics)
{
    std::vector<float> out ((size_t) (seconds * rate));
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double w = twoPi * hz * (double) i / rate;
        double v = std::sin (w + 0.3);
        if (harmonics)
            v += 0.5 * std::sin (2 * w + 1.1) + 0.33 * std::sin (3 * w + 2.0);
        out[i] = (float) (amplitude * v);
    }
    return out;
}

/** A plucked string: partial k at k f0 sqrt(1 + B k^2), the 2nd stronger
    than the fundamental, each decaying exponentially (the higher, the
    faster), a noisy attack, and a noise floor at -80 dBFS throughout. */
struct Pluck
{
    double f0;
    double inharmonicity;     ///< B
    double fundamental;       ///< the fundamental's amplitude, the 2nd partial's being 1
    double decay;             ///< the 2nd partial's time constant, s; partial k >= 2 has 2 decay / k
    double fundamentalDecay;  ///< the fundamental's time constant, s
    double muted = 0;         ///< seconds after the pluck when the string is muted; 0: it dies away by itself
    double third = 0.4;       ///< the 3rd partial's amplitude; partial k > 3 has 0.8 / (k - 1)

    double partialHz (int k) const { return k * f0 * std::sqrt (1.0 + inharmonicity * k * k); }

    int numPartials (double rate) const
    {
        int k = 1;
        while (partialHz (k + 1) < std::min (0.45 * rate, 10000.0))
            ++k;
        return k;
    }

    double amplitude (int k) const
    {
        const double relative = k == 1 ? fundamental : k == 2 ? 1.0 : k == 3 ? third : 0.8 / (k - 1);
        return 0.1 * relative; // peaks of about -10 dBFS
    }

    double timeConstant (int k) const { return k == 1 ? fundamentalDecay : 2.0 * decay / k; }

    /** The string's RMS T seconds after the pluck, before any muting. */
    double rmsAt (double t, double rate) const
    {
        double power = 0;
        for (int k = 1; k <= numPartials (rate); ++k)
            power += 0.5 * std::pow (amplitude (k) * std::exp (-t / timeConstant (k)), 2);
        return std::sqrt (power);
    }

    /** When the string's RMS falls below LEVEL, seconds after the pluck. */
    double fallsBelow (double level, double rate) const
    {
        double t = 0;
        while (rmsAt (t, rate) >= level && t < 60)
            t += 0.001;
        return muted > 0 ? std::min (t, muted) : t;
    }

    /** Adds the string plucked at START seconds to OUT. */
    void addTo (std::vector<float>& out, double rate, double start, unsigned seed) const
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<double> phases (0.0, twoPi);
        std::normal_distribution<double> noise (0.0, 1.0);
        const int first = (int) (start * rate);

        for (int k = 1; k <= numPartials (rate); ++k)
        {
            const double phase = phases (random), w = twoPi * partialHz (k) / rate;
            const double a = amplitude (k), fall = std::exp (-1.0 / (timeConstant (k) * rate));
            double envelope = a;
            for (size_t i = (size_t) first; i < out.size(); ++i, envelope *= fall)
            {
                const double t = (double) (i - (size_t) first) / rate;
                const double mute = muted > 0 && t > muted ? std::exp (-(t - muted) / 0.01) : 1.0;
                out[i] += (float) (envelope * mute * std::sin (w * (double) (i - (size_t) first) + phase));
            }
        }
        for (int i = 0; i < (int) (0.02 * rate) && first + i < (int) out.size(); ++i)
            out[(size_t) (first + i)] += (float) (0.1 * std::exp (-i / (0.003 * rate)) * noise (random));
    }
};

/** NUMSAMPLES of gaussian noise at -80 dBFS RMS. */
std::vector<float> noiseFloor (size_t numSamples, unsigned seed)
{
    std::mt19937 random (seed);
    std::normal_distribution<double> noise (0.0, 1e-4);
    std::vector<float> out (numSamples);
    for (auto& v : out)
        v = (float) noise (random);
    return out;
}

//==============================================================================
TEST (TunerNote, NamesOctavesAndCents)
{
    struct Case
    {
        double hz, reference;
        const char* name;
        int octave;
    };
    const double c4 = 261.6255653005986, belowHalf = std::pow (2.0, (0.5 - 1e-9) / 12), aboveHalf = std::pow (2.0, (0.5 + 1e-9) / 12);
    const Case cases[] = {
        { 440.0, 440, "A", 4 },
        { c4, 440, "C", 4 },
        { 55.0, 440, "A", 1 },
        { 27.5, 440, "A", 0 },
        { 16.351597831287414, 440, "C", 0 },
        { 138.59131548843604, 440, "C#", 3 },
        { 146.8323839587038, 440, "D", 3 },
        { 311.1269837220809, 440, "D#", 4 },
        { 82.40688922821748, 440, "E", 2 },
        { 1396.9129257320155, 440, "F", 6 },
        { 1400.0, 440, "F", 6 },
        { 92.4986056779086, 440, "F#", 2 },
        { 196.0, 440, "G", 3 },
        { 415.3046975799451, 440, "G#", 4 },
        { 58.27047018976124, 440, "A#", 1 },
        { 987.7666025122483, 440, "B", 5 },
        { 4186.009044809578, 440, "C", 8 },
        // Another reference moves every note and its cents.
        { 440.0, 430, "A", 4 },
        { 440.0, 450, "A", 4 },
        { 430.0, 430, "A", 4 },
        { 450.0 * std::pow (2.0, -9.0 / 12), 450, "C", 4 },
        { 290.0, 430, "D", 4 },
        { 300.0, 450, "D", 4 },
        // Half a semitone up is the next note at -50 cents; just below it, +50 of this one.
        { 440.0 * belowHalf, 440, "A", 4 },
        { 440.0 * aboveHalf, 440, "A#", 4 },
        { c4 / aboveHalf, 440, "B", 3 },
        { c4 / belowHalf, 440, "C", 4 },
        { 430.0 * aboveHalf, 430, "A#", 4 },
        { 450.0 / aboveHalf, 450, "G#", 4 },
    };

    for (const auto& c : cases)
    {
        const auto note = app::nearestNote (c.hz, c.reference);
        const double cents = centsBetween (c.hz, noteHz (c.name, c.octave, c.reference));
        EXPECT_EQ (note.name, juce::String (c.name)) << c.hz << " Hz, A4 = " << c.reference;
        EXPECT_EQ (note.octave, c.octave) << c.hz << " Hz, A4 = " << c.reference;
        EXPECT_NEAR (note.cents, cents, 1e-6) << c.hz << " Hz, A4 = " << c.reference;
        EXPECT_GE (note.cents, -50.0);
        EXPECT_LT (note.cents, 50.0);
    }

    // No frequency, no note.
    for (double hz : { 0.0, -440.0, std::nan (""), HUGE_VAL })
        EXPECT_TRUE (app::nearestNote (hz, 440).name.isEmpty()) << hz;

    // Exactly half way names the upper note.
    const auto half = app::nearestNote (440.0 * std::pow (2.0, 0.5 / 12), 440);
    EXPECT_TRUE ((half.name == "A#" && half.cents >= -50.0 && half.cents < -49.999)
                 || (half.name == "A" && half.cents > 49.999 && half.cents < 50.0))
        << half.name << " " << half.cents;
}

TEST (TunerNote, ReferenceIsClampedAndAppliesAtOnce)
{
    const double rate = 48000;
    app::Tuner tuner;
    tuner.prepare (rate);
    listen (tuner, tone (440.0, rate, 0.5, 0.2, false), rate, 1600);
    ASSERT_TRUE (tuner.reading().active);
    EXPECT_NEAR (tuner.reading().note.cents, 0.0, 1.0);

    tuner.setReference (450);
    EXPECT_EQ (tuner.reading().note.name, "A");
    EXPECT_NEAR (tuner.reading().note.cents, centsBetween (440, 450), 1.0);

    for (auto [asked, kept] : { std::pair { 1000.0, 450.0 }, { 10.0, 430.0 }, { -440.0, 430.0 },
                                { std::nan (""), 430.0 }, { 442.0, 442.0 }, { 430.0, 430.0 } })
    {
        tuner.setReference (asked);
        EXPECT_EQ (tuner.getReference(), kept) << asked;
    }

    tuner.prepare (44100);
    EXPECT_FALSE (tuner.reading().active);
}

//==============================================================================
TEST (TunerSteady, WithinOneCentAfter200Milliseconds)
{
    struct Case
    {
        double nominal, centsOff, rate, reference;
        bool harmonics;
        const char* name;
        int octave;
    };
    const Case cases[] = {
        { 55.0, 0, 44100, 440, false, "A", 1 },
        { 55.0, 0, 48000, 440, true, "A", 1 },
        { 55.0, 0, 192000, 440, true, "A", 1 },
        { 82.41, 0, 48000, 440, false, "E", 2 },
        { 82.41, 0, 44100, 440, true, "E", 2 },
        { 82.41, 7, 96000, 440, false, "E", 2 },
        { 82.41, -7, 44100, 440, true, "E", 2 },
        { 110.0, 0, 96000, 440, false, "A", 2 },
        { 196.0, 0, 44100, 440, true, "G", 3 },
        { 261.63, 0, 22050, 440, true, "C", 4 },
        { 329.63, 0, 48000, 440, false, "E", 4 },
        { 329.63, -7, 96000, 440, true, "E", 4 },
        { 440.0, 7, 48000, 440, true, "A", 4 },
        { 440.0, 0, 96000, 450, false, "A", 4 },
        { 146.83, 0, 48000, 430, true, "D", 3 },
        { 659.26, 0, 96000, 440, true, "E", 5 },
        { 1000.0, 0, 48000, 440, false, "B", 5 },
        { 1046.5, 0, 48000, 440, false, "C", 6 },
        { 1046.5, -7, 44100, 440, true, "C", 6 },
        { 1400.0, 0, 44100, 440, false, "F", 6 },
        { 1400.0, 0, 192000, 440, true, "F", 6 },
    };

    double worst = 0;
    std::cout << "settling (reading within 1 cent from then on), error after 200 ms:\n";
    for (const auto& c : cases)
    {
        const double hz = c.nominal * std::pow (2.0, c.centsOff / 1200);
        const double expectedCents = centsBetween (hz, noteHz (c.name, c.octave, c.reference));
        app::Tuner tuner;
        tuner.prepare (c.rate);
        tuner.setReference (c.reference);
        const auto heard = listen (tuner, tone (hz, c.rate, 1.0, 0.25, c.harmonics), c.rate, (int) (c.rate / 200));

        double settled = 0, worstHere = 0;
        for (const auto& h : heard)
        {
            const bool within = h.reading.active && std::abs (centsBetween (h.reading.frequency, hz)) < 1.0;
            if (! within)
                settled = h.time + 0.005;
            if (h.time < 0.2)
                continue;

            ASSERT_TRUE (h.reading.active) << hz << " Hz at " << c.rate << ", " << h.time << " s";
            worstHere = std::max (worstHere, std::abs (centsBetween (h.reading.frequency, hz)));
            EXPECT_EQ (h.reading.note.name, juce::String (c.name)) << hz << " Hz at " << c.rate;
            EXPECT_EQ (h.reading.note.octave, c.octave) << hz << " Hz at " << c.rate;
            EXPECT_NEAR (h.reading.note.cents, expectedCents, 1.0) << hz << " Hz at " << c.rate << ", " << h.time << " s";
        }
        EXPECT_LT (worstHere, 1.0) << hz << " Hz at " << c.rate;
        worst = std::max (worst, worstHere);
        std::cout << "  " << std::setw (8) << hz << " Hz at " << std::setw (6) << c.rate << ": settled after "
                  << std::setw (3) << (int) std::lround (settled * 1000) << " ms, worst after 200 ms "
                  << std::setprecision (3) << worstHere << " cents\n"
                  << std::setprecision (6);
    }
    std::cout << "worst error after 200 ms over the range: " << worst << " cents\n";
}

// Below the gate (-60 dBFS) and in noise the display stays blank; just above it, it reads.
TEST (TunerSteady, BlankInSilenceAndNoise)
{
    const double rate = 48000, seconds = 1.0;
    const auto n = (size_t) (rate * seconds);
    const double quiet = std::sqrt (2.0) * std::pow (10.0, -66.0 / 20), audible = std::sqrt (2.0) * std::pow (10.0, -54.0 / 20);
    struct Case
    {
        const char* what;
        std::vector<float> signal;
        bool reads;
    };
    const Case cases[] = {
        { "silence", std::vector<float> (n), false },
        { "noise at -80 dBFS", noiseFloor (n, 1), false },
        { "a tone at -66 dBFS", tone (196.0, rate, seconds, quiet, false), false },
        { "a tone at -54 dBFS", tone (196.0, rate, seconds, audible, false), true },
    };

    for (const auto& c : cases)
    {
        app::Tuner tuner;
        tuner.prepare (rate);
        for (const auto& h : listen (tuner, c.signal, rate, 1600))
        {
            if (h.time > 0.2 || ! c.reads)
            {
                EXPECT_EQ (h.reading.active, c.reads) << c.what << " at " << h.time << " s";
            }
        }
    }
}

//==============================================================================
TEST (TunerPluck, NoOctaveJumpsWhileDecayingAndBlankAfter)
{
    struct Case
    {
        Pluck pluck;
        double rate;
    };
    // f0, B, fundamental, decay, fundamental's decay, muted (and the 3rd partial).
    const Case cases[] = {
        { { 82.41, 1e-4, 0.5, 1.5, 2.0, 3.0 }, 48000 },
        { { 55.0, 1e-4, 0.5, 2.0, 2.5, 3.0 }, 44100 },
        { { 110.0, 2e-4, 0.6, 1.2, 1.8, 3.0 }, 96000 },
        { { 146.83, 2e-4, 0.35, 1.2, 1.5, 3.0 }, 48000 },
        { { 196.0, 3e-4, 0.5, 1.0, 1.5, 3.0 }, 48000 },
        { { 329.63, 4e-4, 0.5, 0.8, 1.2, 3.0 }, 44100 },
        { { 659.26, 5e-4, 0.5, 0.6, 0.9, 3.0 }, 192000 },
        { { 1046.5, 5e-4, 0.5, 0.25, 0.35, 0 }, 48000 },
        { { 1400.0, 4e-4, 0.6, 0.3, 0.4, 0 }, 44100 },
        // A weak fundamental that also fades first: only the octave is left
        // in the end, and the reading must stay on the note.
        { { 110.0, 2e-4, 0.4, 1.5, 0.5, 3.0 }, 48000 },
        { { 329.63, 4e-4, 0.4, 1.0, 0.3, 3.0 }, 48000 },
        // A strong 3rd partial too: neither the twelfth nor the fifth above.
        { { 82.41, 1e-4, 0.3, 1.5, 1.5, 3.0, 0.9 }, 48000 },
        { { 246.94, 3e-4, 0.4, 1.0, 1.0, 3.0, 1.2 }, 96000 },
        { { 1318.5, 5e-4, 0.15, 0.8, 0.8, 3.0, 1.5 }, 44100 },
        // Odd partials all weak: the fundamental alone tells the note from its octave.
        { { 784.0, 1e-4, 0.15, 0.8, 0.8, 3.0, 0.2 }, 96000 },
    };

    const double start = 0.25, seconds = 4.5;
    double worstCase = 0;
    for (const auto& c : cases)
    {
        const auto& p = c.pluck;
        auto signal = noiseFloor ((size_t) (seconds * c.rate), 7);
        p.addTo (signal, c.rate, start, 11);

        app::Tuner tuner;
        tuner.prepare (c.rate);
        const auto heard = listen (tuner, signal, c.rate, (int) (c.rate / 200));

        // Reads from 200 ms after the pluck while the string is above -50 dBFS,
        // and is blank 300 ms after it is muted or falls below -60 dBFS.
        const double reads = start + p.fallsBelow (std::pow (10.0, -50.0 / 20), c.rate);
        const double gone = start + p.fallsBelow (std::pow (10.0, -60.0 / 20), c.rate) + 0.3;
        double worst = 0, blankAt = 0;
        for (const auto& h : heard)
        {
            if (h.reading.active)
            {
                const double error = centsBetween (h.reading.frequency, p.f0);
                worst = std::max (worst, std::abs (error));
                EXPECT_LT (std::abs (error), 3.0) << p.f0 << " Hz at " << c.rate << ", " << h.time << " s";
                blankAt = h.time + 0.005;
            }
            if (h.time > start + 0.2 && h.time < reads)
            {
                EXPECT_TRUE (h.reading.active) << p.f0 << " Hz at " << c.rate << ", " << h.time << " s";
            }
            if (h.time < start || h.time > gone)
            {
                EXPECT_FALSE (h.reading.active) << p.f0 << " Hz at " << c.rate << ", " << h.time << " s";
            }
        }
        worstCase = std::max (worstCase, worst);
        std::cout << "  pluck " << std::setw (7) << p.f0 << " Hz, B " << p.inharmonicity << ", at " << c.rate
                  << ": worst " << std::setprecision (3) << worst << " cents from f0 ("
                  << centsBetween (p.partialHz (1), p.f0) << " for the fundamental); blank "
                  << (int) std::lround ((blankAt - (gone - 0.3)) * 1000) << " ms after the string "
                  << (p.muted > 0 ? "is muted" : "falls below -60 dBFS") << "\n"
                  << std::setprecision (6);
    }
    std::cout << "plucks: worst reading " << worstCase << " cents from f0\n";
}

// A new note on the same string, an octave or a fifth away: the attack makes
// the tuner let go of the old note, even when the new one's period is a part
// of the old one's.
TEST (TunerPluck, FollowsANewNote)
{
    const double rate = 48000, second = 1.2, seconds = 2.5;
    const double pairs[][2] = { { 110.0, 220.0 }, { 220.0, 110.0 }, { 110.0, 164.81 }, { 164.81, 110.0 }, { 329.63, 659.26 } };

    for (const auto& pair : pairs)
    {
        auto signal = noiseFloor ((size_t) (seconds * rate), 3);
        Pluck first { pair[0], 1e-4, 0.5, 1.5, 2.0, second - 0.1 };
        Pluck next { pair[1], 1e-4, 0.5, 1.5, 2.0, 0 };
        first.addTo (signal, rate, 0.1, 5);
        next.addTo (signal, rate, second, 6);

        app::Tuner tuner;
        tuner.prepare (rate);
        for (const auto& h : listen (tuner, signal, rate, 1600))
        {
            const double expected = h.time < second ? pair[0] : pair[1];
            if ((h.time > 0.3 && h.time < second) || h.time > second + 0.2)
            {
                ASSERT_TRUE (h.reading.active) << pair[0] << " to " << pair[1] << " at " << h.time << " s";
                EXPECT_LT (std::abs (centsBetween (h.reading.frequency, expected)), 3.0)
                    << pair[0] << " to " << pair[1] << " at " << h.time << " s: " << h.reading.frequency << " Hz";
            }
        }
    }
}

//==============================================================================
// The message thread's cost: a note plucked every second, pushed 30 times a
// second as the app does. Once prepared, pushing takes nothing from the heap.
TEST (TunerCpu, CostPerSecondOfAudio)
{
    const double notes[] = { 82.41, 110.0, 196.0, 329.63, 659.26, 1046.5 };
    for (double rate : { 48000.0, 192000.0 })
    {
        const double seconds = (double) std::size (notes);
        auto signal = noiseFloor ((size_t) (seconds * rate), 2);
        for (size_t i = 0; i < std::size (notes); ++i)
            Pluck { notes[i], 2e-4, 0.5, 1.0, 1.5, 0.95 }.addTo (signal, rate, (double) i, (unsigned) i);

        app::Tuner tuner;
        tuner.prepare (rate);
        const int block = (int) (rate / 30);
        int active = 0, readings = 0;
        long heapCalls = 0;
        std::chrono::duration<double, std::milli> spent {};
        for (size_t startSample = 0; startSample + (size_t) block <= signal.size(); startSample += (size_t) block)
        {
            const auto began = std::chrono::steady_clock::now();
            {
                bcprobe::Probe probe;
                tuner.push (signal.data() + startSample, block);
                heapCalls += probe.heap();
            }
            spent += std::chrono::steady_clock::now() - began;
            active += tuner.reading().active ? 1 : 0;
            ++readings;
        }

        EXPECT_GT (active, readings * 3 / 4) << rate;
        if (! BC_UNDER_ADDRESS_SANITIZER)
        {
            EXPECT_EQ (heapCalls, 0) << rate;
        }
        std::cout << "tuner at " << rate << " Hz: " << spent.count() / seconds << " ms of CPU per second of audio\n";
    }
}
} // namespace
