// Figures of a finished response, measured on the float tables: decay times
// by octave (Schroeder integration, T20), the energy decay's -60 dB point,
// and how closely the 44.1 kHz table matches the 48 kHz one. Relies on pi
// from Numerics.h and the room types of ReverbRoom.h.

#include "ReverbFigures.h"

#include "Numerics.h"
#include "ReverbRoom.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace signalgen
{
/** Time (s) at which the backward-integrated energy is down by dB decibels,
    interpolated between samples; -1 if it never gets there. */
double edcCrossing (const std::vector<double>& h, double fs, double dB)
{
    std::vector<double> tail (h.size() + 1, 0.0);
    for (size_t i = h.size(); i-- > 0;)
        tail[i] = tail[i + 1] + h[i] * h[i];
    const double level = tail[0] * std::pow (10.0, -dB / 10.0);
    for (size_t i = 1; i < h.size(); ++i)
        if (tail[i] <= level)
        {
            const double a = 10.0 * std::log10 (tail[i - 1] / tail[0]), b = 10.0 * std::log10 (tail[i] / tail[0]);
            return ((double) i - 1.0 + (-dB - a) / (b - a)) / fs;
        }
    return -1.0;
}

namespace
{
/** Octave band-pass: two cascaded constant-peak-gain biquads (bilinear
    transform), run in double precision. */
std::vector<double> octaveBand (const std::vector<float>& x, double fs, double f0)
{
    const double w0 = 2.0 * pi * f0 / fs, q = std::sqrt (2.0);
    const double alpha = std::sin (w0) / (2.0 * q), a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w0) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<double> y (x.begin(), x.end());
    for (int pass = 0; pass < 2; ++pass)
    {
        double s1 = 0.0, s2 = 0.0;
        for (double& v : y)
        {
            const double in = v, out = b0 * in + s1;
            s1 = -a1 * out + s2;
            s2 = b2 * in - a2 * out;
            v = out;
        }
    }
    return y;
}

/** Reverberation time from the -5 to -25 dB part of the backward-integrated
    energy (a least-squares line, extrapolated to 60 dB). */
double t20 (const std::vector<double>& h, double fs)
{
    std::vector<double> tail (h.size() + 1, 0.0);
    for (size_t i = h.size(); i-- > 0;)
        tail[i] = tail[i + 1] + h[i] * h[i];
    double sx = 0, sy = 0, sxx = 0, sxy = 0, cnt = 0;
    for (size_t i = 0; i < h.size(); ++i)
    {
        const double db = 10.0 * std::log10 (tail[i] / tail[0]);
        if (db <= -5.0 && db >= -25.0)
        {
            const double t = (double) i / fs;
            sx += t;
            sy += db;
            sxx += t * t;
            sxy += t * db;
            cnt += 1.0;
        }
    }
    const double slope = (cnt * sxy - sx * sy) / (cnt * sxx - sx * sx);
    return -60.0 / slope;
}

double bandEnergyDb (const std::vector<float>& h, double fs, double f0)
{
    double e = 0.0;
    for (double v : octaveBand (h, fs, f0))
        e += v * v;
    return 10.0 * std::log10 (e * fs); // the integral of |H|^2 over the band, comparable across rates
}

void reportReverb (const char* name, const std::vector<float>& h, double fs)
{
    size_t peak = 0;
    double second = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
        if (std::abs (h[n]) > std::abs (h[peak]))
            peak = n;
    for (size_t n = 0; n < h.size(); ++n)
        if (n != peak)
            second = std::max (second, (double) std::abs (h[n]));
    std::vector<double> hd (h.begin(), h.end());
    std::printf ("%s: %zu samples, peak %.3f at %.3f ms, next largest %.3f, energy -60 dB at %.4f s, "
                 "T20 500 Hz %.3f s, 8 kHz %.3f s (ratio %.2f)\n",
                 name, h.size(), (double) h[peak], 1000.0 * (double) peak / fs, second, edcCrossing (hd, fs, 60.0),
                 t20 (octaveBand (h, fs, 500.0), fs), t20 (octaveBand (h, fs, 8000.0), fs),
                 t20 (octaveBand (h, fs, 8000.0), fs) / t20 (octaveBand (h, fs, 500.0), fs));
    std::printf ("    T20 by octave:");
    for (double f : { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 16000.0 })
        std::printf (" %g Hz %.2f s", f, t20 (octaveBand (h, fs, f), fs));
    std::printf ("\n");
}
} // namespace

bool reportReverbPair (const RoomDesign& d, const Reverb& r)
{
    std::printf ("%s/%s: mid-band T60 %.4f s, %d early reflections\n", d.name44, d.name48, r.t60Mid, r.reflections);
    reportReverb (d.name44, r.at44, 44100.0);
    reportReverb (d.name48, r.at48, masterRate);
    for (double f : { 250.0, 1000.0, 4000.0 })
        std::printf ("    48 kHz against 44.1 kHz, frequency response in the %g Hz octave: %+.2f dB\n", f,
                     bandEnergyDb (r.at48, 48000.0, f) - bandEnergyDb (r.at44, 44100.0, f));
    double rms44 = 0.0, rms48 = 0.0;
    for (size_t n = (size_t) (0.1 * 44100); n < (size_t) (0.5 * 44100); ++n)
        rms44 += (double) r.at44[n] * r.at44[n];
    for (size_t n = (size_t) (0.1 * 48000); n < (size_t) (0.5 * 48000); ++n)
        rms48 += (double) r.at48[n] * r.at48[n];
    std::printf ("    48 kHz against 44.1 kHz, sample level from 0.1 to 0.5 s: %+.2f dB\n",
                 10.0 * std::log10 ((rms48 / 19200.0) / (rms44 / 17640.0)));

    // The direct sound must be the one peak of exactly 1.0.
    for (const auto* t : { &r.at44, &r.at48 })
    {
        int peaks = 0;
        for (float v : *t)
            peaks += std::abs (v) >= 1.0f ? 1 : 0;
        if (peaks != 1)
            return false;
    }
    return true;
}
} // namespace signalgen
