// Reverb impulse responses
//  Each response is one room, synthesised at 48 kHz and resampled to
//  44.1 kHz, so both rates carry the same response:
//  1. Direct sound: one sample of exactly 1.0 at the arrival time, the peak
//     of the response at either rate.
//  2. Early reflections: image sources of order 1 to 3 in a rectangular
//     room (Allen and Berkley 1979), each a fractionally delayed,
//     band-limited pulse whose level follows 1/r and the reflection factors
//     of the surfaces it met and whose bandwidth narrows with every bounce.
//  3. Diffuse tail: a stochastic reflection sequence whose density grows as
//     4 pi c^3 t^2 / V (the statistical density of reflections in a room of
//     volume V), sparse echoes at first and dense Gaussian noise later, so
//     the early-to-late transition happens by itself; it fades in over the
//     first tens of milliseconds after the direct sound. It is shaped in the
//     short-time Fourier domain (Hann frames, 75 % overlap) by a smooth
//     spectral tilt and a decay whose reverberation time falls with
//     frequency as wall and air absorption make it (air absorption grows
//     with the square of frequency), then high-passed causally.
//  4. The mid-band reverberation time is tuned by bisection until the
//     backward-integrated energy (Schroeder 1965) of the whole response
//     falls by 60 dB at the wanted time; the tail level is set by its
//     energy below 5 kHz relative to the direct sound. A half-cosine fade
//     ends both rates at the same moment, 3 ms before the shorter table ends.
//  5. Resampling to 44.1 kHz with a Kaiser-windowed sinc that keeps the
//     frequency response (not the sample values) the same, so the reverb
//     sounds equally loud at both base rates; the direct sound is put back
//     as one sample of 1.0.
//
// The two room designs are defined here. Relies on the FFT and window
// functions of Numerics.h, the generator of Random.h and the energy decay
// measure of ReverbFigures.h.

#include "ReverbRoom.h"

#include "Numerics.h"
#include "Random.h"
#include "ReverbFigures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace signalgen
{
/** Response 1: a medium hall (14 x 11 x 6.5 m) heard from 4.6 m. */
const RoomDesign hall {
    "sr144100", "sr148000", 63932, 69584,
    0.0134, 1.296,
    { 14.0, 11.0, 6.5 }, { 4.3, 4.1, 0.55 }, { 0.93, 0.25, 0.17 },
    { 0.87, 0.84, 0.88, 0.85, 0.70, 0.80 },
    { 13000.0, 11000.0, 12000.0, 10000.0, 6000.0, 9000.0 },
    2, 14.0, 0.050, 0.45, 0.15, 4000.0, 70.0,
    0x5eed0001a11ull
};

/** Response 2: a live room with hard walls (8 x 6 x 3.5 m), the amplifier
    near the back wall and heard from 0.7 m. */
const RoomDesign liveRoom {
    "sr244100", "sr248000", 82778, 90596,
    0.00205, 1.722,
    { 8.0, 6.0, 3.5 }, { 0.6, 2.4, 0.5 }, { 0.9, 0.3, 0.3 },
    { 0.90, 0.95, 0.94, 0.93, 0.88, 0.92 },
    { 14000.0, 15000.0, 15000.0, 13000.0, 8000.0, 11000.0 },
    3, 12.0, 0.025, 0.5, 0.12, 6000.0, 70.0,
    0x5eed0002b0bull
};

namespace
{
constexpr double speedOfSound = 343.0;

/** Adds a band-limited pulse of unit DC gain times a at fractional sample
    position pos: a Kaiser-windowed sinc with the given cut-off. */
void addPulse (std::vector<double>& h, double pos, double a, double cutoffHz, double fs)
{
    constexpr int halfWidth = 24;
    const double fcNorm = cutoffHz / fs;
    const long centre = std::lround (pos);
    for (long n = centre - halfWidth; n <= centre + halfWidth; ++n)
        if (n >= 0 && n < (long) h.size())
        {
            const double d = (double) n - pos;
            h[(size_t) n] += a * 2.0 * fcNorm * sinc (2.0 * fcNorm * d) * kaiser (d / (halfWidth + 1), 7.0);
        }
}

double roomVolume (const RoomDesign& d) { return d.dims[0] * d.dims[1] * d.dims[2]; }

/** Reverberation time at frequency f relative to the mid-band time: wall
    absorption with a little more bass, plus air absorption growing with the
    square of frequency, set to give t60Ratio8k at 8 kHz against 500 Hz. */
double relativeT60 (const RoomDesign& d, double f)
{
    auto wall = [&d] (double fv) { return 1.0 - d.bassLift / (1.0 + (fv / 250.0) * (fv / 250.0)); };
    const double r = d.t60Ratio8k;
    const double air = (wall (500.0) - r * wall (8000.0)) / (r - 1.0 / 256.0);
    return 1.0 / (wall (f) + air * (f / 8000.0) * (f / 8000.0));
}

/** Amplitude of the tail's initial spectrum above the bass: it falls by
    3 dB per octave above colourHighHz. */
double tailColour (const RoomDesign& d, double f)
{
    const double hi = (f / d.colourHighHz) * (f / d.colourHighHz);
    return 1.0 / std::pow (1.0 + hi, 0.25);
}

/** Second-order Butterworth high-pass (bilinear transform), run causally in
    place: it takes the rumble out of the tail without smearing any echo
    backwards in time. */
void highPass (std::vector<double>& x, double cutoffHz, double fs)
{
    const double k = std::tan (pi * cutoffHz / fs), q = 1.0 / std::sqrt (2.0);
    const double norm = 1.0 / (1.0 + k / q + k * k);
    const double b0 = norm, b1 = -2.0 * norm, b2 = norm;
    const double a1 = 2.0 * (k * k - 1.0) * norm, a2 = (1.0 - k / q + k * k) * norm;
    double s1 = 0.0, s2 = 0.0;
    for (double& v : x)
    {
        const double in = v, out = b0 * in + s1;
        s1 = b1 * in - a1 * out + s2;
        s2 = b2 * in - a2 * out;
        v = out;
    }
}

/** Image sources up to the room's highest order (Allen and Berkley 1979),
    rendered at 48 kHz without the direct sound itself. */
std::vector<double> earlyReflections (const RoomDesign& d, size_t length, int& count)
{
    const double directDistance = speedOfSound * d.directSeconds;
    double dirLength = 0.0;
    for (double v : d.towardsMic)
        dirLength += v * v;
    dirLength = std::sqrt (dirLength);
    double mic[3];
    for (int a = 0; a < 3; ++a)
        mic[a] = d.source[a] + d.towardsMic[a] / dirLength * directDistance;

    std::vector<double> h (length, 0.0);
    count = 0;
    const double directPos = std::round (d.directSeconds * masterRate);
    const int reach = d.maxOrder;
    for (int ux = 0; ux < 2; ++ux)
        for (int lx = -reach; lx <= reach; ++lx)
            for (int uy = 0; uy < 2; ++uy)
                for (int ly = -reach; ly <= reach; ++ly)
                    for (int uz = 0; uz < 2; ++uz)
                        for (int lz = -reach; lz <= reach; ++lz)
                        {
                            const int u[3] = { ux, uy, uz }, l[3] = { lx, ly, lz };
                            int bounces = 0;
                            double gain = 1.0, invBw2 = 1.0 / (20000.0 * 20000.0), dist2 = 0.0;
                            for (int a = 0; a < 3; ++a)
                            {
                                const int nearWall = std::abs (l[a] - u[a]), farWall = std::abs (l[a]);
                                bounces += nearWall + farWall;
                                gain *= std::pow (d.reflection[2 * a], nearWall) * std::pow (d.reflection[2 * a + 1], farWall);
                                invBw2 += nearWall / (d.bounceBandwidth[2 * a] * d.bounceBandwidth[2 * a])
                                          + farWall / (d.bounceBandwidth[2 * a + 1] * d.bounceBandwidth[2 * a + 1]);
                                const double image = (1 - 2 * u[a]) * d.source[a] + 2.0 * l[a] * d.dims[a];
                                dist2 += (image - mic[a]) * (image - mic[a]);
                            }
                            if (bounces < 1 || bounces > d.maxOrder)
                                continue;
                            const double dist = std::sqrt (dist2);
                            const double pos = directPos + (dist - directDistance) / speedOfSound * masterRate;
                            addPulse (h, pos, gain * directDistance / dist, 1.0 / std::sqrt (invBw2), masterRate);
                            ++count;
                        }
    return h;
}

/** The stochastic reflection sequence: one echo per sample with probability
    p = 4 pi c^3 t^2 / V / fs (at least 1/32, at most 1), of Gaussian size
    scaled by 1/sqrt(p) so the energy per second stays constant, faded in
    after the direct sound. The lower bound on p keeps the sparse start from
    throwing single echoes louder than the early reflections. */
std::vector<double> reflectionSequence (const RoomDesign& d, size_t length)
{
    Random rng (d.seed);
    std::vector<double> s (length, 0.0);
    const double densityScale = 4.0 * pi * std::pow (speedOfSound, 3.0) / roomVolume (d);
    const size_t first = (size_t) std::round (d.directSeconds * masterRate) + 1;
    for (size_t n = first; n < length; ++n)
    {
        const double t = (double) n / masterRate;
        const double p = std::clamp (densityScale * t * t / masterRate, 1.0 / 32.0, 1.0);
        const double draw = rng.uniform();
        const double g = rng.gauss();
        if (draw < p)
        {
            const double since = t - d.directSeconds;
            const double ramp = since >= d.rampSeconds ? 1.0 : std::pow (std::sin (0.5 * pi * since / d.rampSeconds), 2.0);
            s[n] = ramp * g / std::sqrt (p);
        }
    }
    return s;
}

/** Shapes the sequence in the short-time Fourier domain: Hann frames of 512
    samples at a hop of 128 (the windows sum to a constant), zero-padded to
    1024 so that the short shaping kernel never wraps round; each frame is
    multiplied by the tail colour and the decay exp(-3 ln 10 t / T60(f)) at
    its centre time and added back whole. Then the bass is cut below
    colourLowHz. */
std::vector<double> shapeTail (const RoomDesign& d, const std::vector<double>& s, double t60Mid)
{
    constexpr int frame = 512, hop = 128, size = 1024;
    std::vector<double> window (frame);
    for (int j = 0; j < frame; ++j)
        window[(size_t) j] = 0.25 - 0.25 * std::cos (2.0 * pi * j / frame);

    std::vector<double> rate (size / 2 + 1), colour (size / 2 + 1);
    for (int k = 0; k <= size / 2; ++k)
    {
        const double f = masterRate * k / size;
        rate[(size_t) k] = 3.0 * std::log (10.0) / (t60Mid * relativeT60 (d, f));
        colour[(size_t) k] = tailColour (d, f);
    }

    const long length = (long) s.size();
    std::vector<double> out (s.size(), 0.0);
    std::vector<std::complex<double>> buf (size);
    for (long start = -frame + hop; start < length; start += hop)
    {
        std::fill (buf.begin(), buf.end(), 0.0);
        for (int j = 0; j < frame; ++j)
        {
            const long n = start + j;
            if (n >= 0 && n < length)
                buf[(size_t) j] = s[(size_t) n] * window[(size_t) j];
        }
        fft (buf, false);
        const double since = std::max (0.0, (start + frame / 2) / masterRate - d.directSeconds);
        for (int k = 0; k <= size / 2; ++k)
        {
            const double g = colour[(size_t) k] * std::exp (-rate[(size_t) k] * since);
            buf[(size_t) k] *= g;
            if (k > 0 && k < size / 2)
                buf[(size_t) (size - k)] *= g;
        }
        fft (buf, true);
        // The zero-phase kernel spreads the frame a little both ways: the
        // last quarter of the buffer holds what falls before its start.
        for (int j = 0; j < size; ++j)
        {
            const long n = start + (j < size - size / 4 ? j : j - size);
            if (n >= 0 && n < length)
                out[(size_t) n] += buf[(size_t) j].real() / size;
        }
    }
    highPass (out, d.colourLowHz, masterRate);
    return out;
}

/** Energy of h between 0 Hz and 5 kHz (Parseval over a zero-padded FFT). */
double energyBelow5k (const std::vector<double>& h)
{
    size_t n = 1;
    while (n < h.size())
        n <<= 1;
    std::vector<std::complex<double>> buf (n, 0.0);
    for (size_t i = 0; i < h.size(); ++i)
        buf[i] = h[i];
    fft (buf, false);
    const size_t top = (size_t) std::floor (5000.0 / masterRate * (double) n);
    double e = std::norm (buf[0]);
    for (size_t k = 1; k <= top; ++k)
        e += 2.0 * std::norm (buf[k]);
    return e / (double) n;
}

/** Half-cosine fade to zero ending at endSeconds. */
void fadeOut (std::vector<double>& h, double endSeconds, double fadeSeconds)
{
    for (size_t n = 0; n < h.size(); ++n)
    {
        const double t = (double) n / masterRate;
        if (t >= endSeconds)
            h[n] = 0.0;
        else if (t > endSeconds - fadeSeconds)
            h[n] *= 0.5 + 0.5 * std::cos (pi * (t - (endSeconds - fadeSeconds)) / fadeSeconds);
    }
}

/** Resamples 48 kHz to 44.1 kHz (ratio 147/160) with a Kaiser-windowed sinc
    cut off at 20 kHz, scaled by 48000/44100 so that the frequency response,
    not the sample values, is kept. */
std::vector<double> resampleTo44k (const std::vector<double>& x, size_t outLength)
{
    constexpr int up = 147, down = 160, halfWidth = 96;
    constexpr double beta = 9.0, cutoff = 20000.0;
    const double fcNorm = cutoff / masterRate;
    std::vector<double> kernel ((size_t) up * (2 * halfWidth + 1));
    for (int phase = 0; phase < up; ++phase)
        for (int j = -halfWidth; j <= halfWidth; ++j)
        {
            const double d = (double) j - (double) phase / up; // input position minus output position
            kernel[(size_t) phase * (2 * halfWidth + 1) + (size_t) (j + halfWidth)]
                = (double) down / up * 2.0 * fcNorm * sinc (2.0 * fcNorm * d) * kaiser (d / (halfWidth + 1), beta);
        }
    std::vector<double> y (outLength, 0.0);
    for (size_t m = 0; m < outLength; ++m)
    {
        const long base = (long) (m * down / up);
        const int phase = (int) (m * down % up);
        double acc = 0.0;
        for (int j = -halfWidth; j <= halfWidth; ++j)
        {
            const long n = base + j;
            if (n >= 0 && n < (long) x.size())
                acc += x[(size_t) n] * kernel[(size_t) phase * (2 * halfWidth + 1) + (size_t) (j + halfWidth)];
        }
        y[m] = acc;
    }
    return y;
}

/** The 48 kHz response for a given mid-band reverberation time, without the
    direct sound. */
std::vector<double> synthesise (const RoomDesign& d, const std::vector<double>& sequence,
                                const std::vector<double>& early, double t60Mid, double endSeconds)
{
    std::vector<double> tail = shapeTail (d, sequence, t60Mid);
    // The direct sound is a single unit sample, so its energy below 5 kHz is
    // the fraction of the band.
    const double directEnergy = 5000.0 / (0.5 * masterRate);
    const double gain = std::sqrt (directEnergy * std::pow (10.0, d.tailToDirectDb / 10.0) / energyBelow5k (tail));
    std::vector<double> h (tail.size());
    for (size_t n = 0; n < h.size(); ++n)
        h[n] = gain * tail[n] + early[n];
    fadeOut (h, endSeconds, 0.08);
    return h;
}
} // namespace

Reverb makeReverb (const RoomDesign& d)
{
    const size_t length = (size_t) d.length48;
    const double endSeconds = std::min ((double) d.length44 / 44100.0, (double) d.length48 / masterRate) - 0.003;
    const size_t direct48 = (size_t) std::lround (d.directSeconds * masterRate);
    const size_t direct44 = (size_t) std::lround (d.directSeconds * 44100.0);

    Reverb r;
    const std::vector<double> sequence = reflectionSequence (d, length);
    const std::vector<double> early = earlyReflections (d, length, r.reflections);

    // Bisection on the mid-band time until the whole response's energy
    // decay reaches -60 dB at the wanted time.
    double lo = 0.5 * d.edc60Seconds, hi = 2.0 * d.edc60Seconds;
    std::vector<double> h;
    for (int iter = 0; iter < 40; ++iter)
    {
        r.t60Mid = 0.5 * (lo + hi);
        h = synthesise (d, sequence, early, r.t60Mid, endSeconds);
        h[direct48] += 1.0;
        const double t = edcCrossing (h, masterRate, 60.0);
        h[direct48] -= 1.0;
        if (t < 0.0 || t > d.edc60Seconds)
            hi = r.t60Mid;
        else
            lo = r.t60Mid;
    }

    const std::vector<double> h44 = resampleTo44k (h, (size_t) d.length44);
    r.at48.resize (length);
    r.at44.resize ((size_t) d.length44);
    for (size_t n = 0; n < length; ++n)
        r.at48[n] = (float) h[n];
    for (size_t n = 0; n < h44.size(); ++n)
        r.at44[n] = (float) h44[n];
    r.at48[direct48] = 1.0f;
    r.at44[direct44] = 1.0f;
    return r;
}
} // namespace signalgen
