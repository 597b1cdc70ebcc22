// Tones through the amplifier, and the energy that folds back between their
// harmonics.

#include "AliasingMeasurement.h"

#include "FactoryPresets.h"
#include "ParameterSettings.h"

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <complex>
#include <stdexcept>

namespace cli::measure
{
namespace
{
constexpr int rate = 48000;
constexpr int block = 512;
constexpr double settleSeconds = 0.5;

using Complex = std::complex<double>;

/** The discrete Fourier transform of x (stride `stride`, n points), by
    splitting n into its smallest prime factor p: p interleaved transforms of
    n / p points, combined with twiddles. Exact for any n; fast when n has
    small factors only (48,000 = 2^7 x 3 x 5^3). */
void transform (const Complex* x, int n, int stride, Complex* out, std::vector<Complex>& scratch)
{
    if (n == 1)
    {
        out[0] = x[0];
        return;
    }
    int p = 2;
    while (n % p != 0)
        ++p;
    const int m = n / p;
    for (int r = 0; r < p; ++r)
        transform (x + r * stride, m, stride * p, out + r * m, scratch);

    // out[r m + k] holds sub-transform r at k; combine into X[k + q m].
    scratch.assign (out, out + n);
    const double w = -2.0 * juce::MathConstants<double>::pi / n;
    for (int k = 0; k < m; ++k)
        for (int q = 0; q < p; ++q)
        {
            const int bin = k + q * m;
            Complex sum = 0.0;
            for (int r = 0; r < p; ++r)
                sum += scratch[(size_t) (r * m + k)] * std::polar (1.0, w * (double) r * bin);
            out[bin] = sum;
        }
}
} // namespace

std::vector<int> defaultTones()
{
    return { 440, 997, 1997, 2999, 4999 };
}

std::vector<double> energySpectrum (const std::vector<float>& x)
{
    const int n = (int) x.size();
    std::vector<Complex> in (x.begin(), x.end()), out ((size_t) n), scratch;
    transform (in.data(), n, 1, out.data(), scratch);
    std::vector<double> energy ((size_t) (n / 2 + 1));
    for (size_t k = 0; k < energy.size(); ++k)
        energy[k] = std::norm (out[k]);
    return energy;
}

std::vector<AliasingRow> measureAliasing (const juce::String& preset, const juce::StringArray& settings, const std::vector<int>& tones,
                                          double levelDb, int oversample)
{
    std::vector<AliasingRow> rows;
    for (int tone : tones)
    {
        auto p = presets::makeOfflineProcessor (2);
        if (const auto error = presets::applyPresetAndSettings (*p, preset, settings); error.isNotEmpty())
            throw std::runtime_error (error.toStdString());
        p->setValveOversampling (oversample);
        p->setRateAndBufferSizeDetails (rate, block);
        p->prepareToPlay (rate, block);

        const int total = (int) (settleSeconds * rate) + rate;
        const double amplitude = std::pow (10.0, levelDb / 20.0);
        const double step = 2.0 * juce::MathConstants<double>::pi * tone / rate;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        std::vector<float> y;
        for (int done = 0; done < total; done += block)
        {
            const int m = std::min (block, total - done);
            buffer.setSize (2, m, false, false, true);
            buffer.clear();
            for (int i = 0; i < m; ++i)
                buffer.setSample (0, i, (float) (amplitude * std::sin (step * (double) ((done + i) % rate))));
            p->processBlock (buffer, midi);
            for (int i = 0; i < m; ++i)
                if (done + i >= total - rate)
                    y.push_back (buffer.getSample (0, i));
        }

        const auto energy = energySpectrum (y);
        double folded = 0.0;
        for (int k = 20; k <= 20000; ++k)
            if (k % tone != 0)
                folded += energy[(size_t) k];
        rows.push_back ({ tone, 10.0 * std::log10 (std::max (folded, 1e-300) / std::max (energy[(size_t) tone], 1e-300)) });
    }
    return rows;
}
} // namespace cli::measure
