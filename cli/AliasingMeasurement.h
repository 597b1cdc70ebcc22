#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** How much of a sine's distortion folds back into the audible band: a tone
    through the amplifier, and the output's energy between 20 Hz and 20 kHz
    that lies on no harmonic of the tone, relative to the tone itself.

    Method: the processor runs offline at 48 kHz in blocks of 512 (its valve
    stages oversampled as asked); a sine of
    a whole number of hertz plays for 1.5 s; the last second of the output is
    transformed exactly (48,000 points, so every harmonic and every folded
    component sits on a bin of its own: no window, no leakage). Energy on the
    bins of the tone's harmonics (k f, below 24 kHz) is the sound; energy on
    the other bins from 20 Hz to 20 kHz is what folded back. Tones that
    divide 48 kHz (1000, 3000 Hz) fold onto their own harmonics and would
    hide it, so the default tones do not. */
namespace cli::measure
{
struct AliasingRow
{
    int toneHz = 0;
    double foldedDb = 0.0; ///< Non-harmonic energy over the tone's, in dB.
};

/** The default tones: 440, 997, 1997, 2999 and 4999 Hz. */
std::vector<int> defaultTones();

/** Measures each tone at `levelDb` dBFS through a processor set up with the
    factory preset (if not empty) and then the settings. Throws
    std::runtime_error with a one-line reason for a setting it refuses. */
std::vector<AliasingRow> measureAliasing (const juce::String& preset, const juce::StringArray& settings, const std::vector<int>& tones,
                                          double levelDb = -12.0, int oversample = 1);

/** The energy spectrum of x (48,000 samples): |X[k]|^2 for k = 0 to 24,000,
    computed exactly in double precision. */
std::vector<double> energySpectrum (const std::vector<float>& x);
} // namespace cli::measure
