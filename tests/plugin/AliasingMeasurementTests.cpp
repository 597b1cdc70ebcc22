// The tool's aliasing measurement: its exact transform against a direct DFT,
// and what it finds in signals whose folded content is known.

#include "AliasingMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace
{
// Bins of a 48,000-point transform of noise, against the direct sum in
// double precision.
TEST (AliasingMeasurement, TransformMatchesADirectDft)
{
    std::mt19937 rng (3);
    std::normal_distribution<float> nd (0.0f, 0.3f);
    std::vector<float> x (48000);
    for (auto& v : x)
        v = nd (rng);
    const auto energy = cli::measure::energySpectrum (x);
    ASSERT_EQ (energy.size(), 24001u);
    for (int k : { 0, 1, 7, 440, 997, 4999, 12345, 23999, 24000 })
    {
        std::complex<double> sum = 0.0;
        for (size_t n = 0; n < x.size(); ++n)
            sum += (double) x[n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * (double) k * (double) n / 48000.0);
        EXPECT_NEAR (energy[(size_t) k], std::norm (sum), 1e-9 * std::norm (sum) + 1e-6) << "bin " << k;
    }
}

// Folded energy as the measurement defines it: with the drive channel pushed
// hard, a tone that does not divide 48 kHz shows its harmonics above 24 kHz
// landing between its own, while 1000 and 3000 Hz, whose folded harmonics
// land on their own harmonics, show only what is left (noise and the tone's
// neighbours), 30 dB and more lower.
TEST (AliasingMeasurement, SeparatesFoldedEnergyFromTheHarmonics)
{
    const juce::StringArray drive { "boost2=on", "preGainBody2=1", "preGainDetail2=1" };
    const auto rows = cli::measure::measureAliasing ({}, drive, { 997, 1000, 2999, 3000 });
    ASSERT_EQ (rows.size(), 4u);
    EXPECT_EQ (rows[0].toneHz, 997);
    EXPECT_GT (rows[0].foldedDb, -40.0);
    EXPECT_GT (rows[2].foldedDb, -25.0);
    EXPECT_LT (rows[1].foldedDb, rows[0].foldedDb - 30.0);
    EXPECT_LT (rows[3].foldedDb, rows[2].foldedDb - 30.0);
    EXPECT_THROW (cli::measure::measureAliasing ({}, { "nonsense=1" }, { 997 }), std::runtime_error);

    // The valve stages oversampled 8 times: what folds back falls by more
    // than 25 dB at the high tones, where most of it folded.
    const auto oversampled = cli::measure::measureAliasing ({}, drive, { 2999, 4999 }, -12.0, 8);
    const auto plain = cli::measure::measureAliasing ({}, drive, { 2999, 4999 }, -12.0, 1);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_LT (oversampled[i].foldedDb, plain[i].foldedDb - 25.0) << oversampled[i].toneHz;
}
} // namespace
