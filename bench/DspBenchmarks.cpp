// Timings of the DSP blocks at a 48 kHz base rate. Each benchmark reports
// "ns_per_sample": wall time per base-rate sample, so blocks of different
// lengths and rates compare directly. Every iteration starts from the same
// input block (the copy is timed too, a few hundredths of a nanosecond per
// sample), so repeated in-place processing never drifts into silence or
// overflow. The blocks with a baseline and an AVX2 path run on each (the
// last argument, 0 baseline, 1 AVX2, 2 for the cascades' AVX-512VL encoding),
// and a table of the paths side by side follows the usual output. Benchmarks
// measure; they never fail.

#include "dsp/FFT.h"
#include "dsp/FFTFilt.h"
#include "dsp/Fiveband.h"
#include "dsp/PedalDsp.h"
#include "dsp/Resampler.h"
#include "dsp/SimdPath.h"
#include "dsp/Sos.h"
#include "dsp/SosWavefront.h"
#include "tables/Tables.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr int baseRate = 48000;

std::vector<float> noise (size_t n, float amplitude = 0.5f)
{
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> v (n);
    for (auto& s : v)
        s = dist (rng);
    return v;
}

void reportPerSample (benchmark::State& state, double samplesPerIteration)
{
    state.counters["ns_per_sample"] = benchmark::Counter (samplesPerIteration * 1e-9 * (double) state.iterations(),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Switches to the path named by the benchmark's last argument; false (and
    the benchmark skipped) when the processor lacks it. */
bool usePath (benchmark::State& state, int argument)
{
    const auto arg = state.range (argument);
    const auto path = arg == 2 ? SimdPath::avx512 : (arg == 1 ? SimdPath::avx2 : SimdPath::baseline);
    if (! setSimdPath (path))
    {
        state.SkipWithError ("this processor lacks the instruction set");
        return false;
    }
    return true;
}

//==============================================================================
// The cascade arrangements of the amplifier.

// One cascade of 25 sections (a preamplifier filter alone).
void BM_Sos25 (benchmark::State& state)
{
    const int n = (int) state.range (0);
    if (! usePath (state, 1))
        return;
    Sos sos;
    sos.setTables (tables::noMidBody_48000_sos, tables::noMidBody_48000_gain, 25);
    const auto input = noise ((size_t) n);
    auto x = input;
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), x.begin());
        sos.SosApply (x.data(), n);
        benchmark::DoNotOptimize (x.data());
    }
    reportPerSample (state, n);
}
BENCHMARK (BM_Sos25)->ArgsProduct ({ { 32, 64, 512 }, { 0, 1, 2 } });

// Body and detail: two cascades of 25 sections on the same block, side by
// side in one wavefront.
void BM_SosPairBodyDetail (benchmark::State& state)
{
    const int n = (int) state.range (0);
    if (! usePath (state, 1))
        return;
    Sos body, detail;
    body.setTables (tables::noMidBody_48000_sos, tables::noMidBody_48000_gain, 25);
    detail.setTables (tables::noMidDetail_48000_sos, tables::noMidDetail_48000_gain, 25);
    const auto input = noise ((size_t) n);
    auto x = input, y = input;
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), x.begin());
        std::copy (input.begin(), input.end(), y.begin());
        wavefront::applyPair (body, detail, x.data(), y.data(), n);
        benchmark::DoNotOptimize (x.data());
        benchmark::DoNotOptimize (y.data());
    }
    reportPerSample (state, n);
}
BENCHMARK (BM_SosPairBodyDetail)->ArgsProduct ({ { 32, 64, 512 }, { 0, 1, 2 } });

// The loudspeaker model with its low-pass and high-pass trims: 25 + 4 + 3
// sections in series, one wavefront.
void BM_SosSeriesSpeaker (benchmark::State& state)
{
    const int n = (int) state.range (0);
    if (! usePath (state, 1))
        return;
    Sos cascade, lowPass, highPass;
    cascade.setTables (tables::hpsos2_48000 + 150 * 6, tables::hpgain2_48000 + 26 * 6, 25);
    lowPass.setTables (tables::hpsoslp2_48000, tables::hpgainlp2_48000, 4);
    highPass.setTables (tables::hpsoshp2_48000, tables::hpgainhp2_48000, 3);
    Sos* const parts[] = { &cascade, &lowPass, &highPass };
    const auto input = noise ((size_t) n);
    auto x = input;
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), x.begin());
        wavefront::applySeries (parts, 3, x.data(), n);
        benchmark::DoNotOptimize (x.data());
    }
    reportPerSample (state, n);
}
BENCHMARK (BM_SosSeriesSpeaker)->ArgsProduct ({ { 32, 64, 512 }, { 0, 1, 2 } });

// The equaliser: five bands of two sections in one wavefront, then the sum.
void BM_Fiveband (benchmark::State& state)
{
    const int n = (int) state.range (0);
    if (! usePath (state, 1))
        return;
    auto eq = std::make_unique<Fiveband>();
    eq->setTables (tables::sos_band_48000, tables::gain_band_48000);
    const float gains[5] = { 1.0f, 0.5f, 2.0f, 1.0f, 0.7f };
    const auto input = noise ((size_t) n);
    auto x = input;
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), x.begin());
        eq->Apply ({ x.data(), n, baseRate }, gains);
        benchmark::DoNotOptimize (x.data());
    }
    reportPerSample (state, n);
}
BENCHMARK (BM_Fiveband)->ArgsProduct ({ { 32, 64, 512 }, { 0, 1, 2 } });

//==============================================================================
// The complex FFT of M points, forward and inverse as the convolver uses
// them; per complex point of one transform.
void BM_FFT (benchmark::State& state)
{
    const int M = (int) state.range (0);
    if (! usePath (state, 1))
        return;
    const int n = 2 * M;
    std::vector<int> ip ((size_t) n, 0);
    std::vector<float> w ((size_t) n, 0.0f);
    const auto input = noise ((size_t) n);
    auto a = input;
    cdftForward (n, a.data(), ip.data(), w.data()); // builds the twiddle table
    const bool inverse = state.range (2) != 0;
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), a.begin());
        if (inverse)
            invcdft (n, a.data(), ip.data(), w.data());
        else
            cdftForward (n, a.data(), ip.data(), w.data());
        benchmark::DoNotOptimize (a.data());
    }
    reportPerSample (state, M);
    state.SetLabel (inverse ? "inverse" : "forward");
}
BENCHMARK (BM_FFT)->ArgsProduct ({ { 256, 1024, 2048, 4096, 8192 }, { 0, 1 }, { 0, 1 } });

//==============================================================================
// Converters between the host rate and the base rate: n base-rate samples per
// call (n D host-rate samples on the high side).
void BM_Resampler (benchmark::State& state)
{
    const int n = (int) state.range (0);
    const int factor = (int) state.range (1);
    const bool down = state.range (2) != 0;
    auto r = std::make_unique<Resampler>();
    r->setup (factor, down);
    const auto input = noise ((size_t) (n * factor));
    auto work = input;
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), work.begin());
        Frame f { work.data(), down ? n * factor : n, down ? baseRate * factor : baseRate };
        r->Apply (&f);
        benchmark::DoNotOptimize (f.data);
    }
    reportPerSample (state, n);
    state.SetLabel (std::string (down ? "down" : "up") + " x" + std::to_string (factor));
}
BENCHMARK (BM_Resampler)->ArgsProduct ({ { 64, 512 }, { 2, 4 }, { 1, 0 } });

//==============================================================================
// The convolver in the reverb's configurations: base-rate block b, reverb
// decimation f, response length irLen at the reduced rate. One Apply call
// covers b base-rate samples.
void BM_FFTFilt (benchmark::State& state)
{
    const int b = (int) state.range (0);
    const int f = (int) state.range (1);
    const int irLen = (int) state.range (2);
    if (! usePath (state, 3))
        return;
    const int B = b / f;
    const int K = std::max (1, 1024 / b);

    auto h = noise ((size_t) irLen);
    for (int i = 0; i < irLen; ++i)
        h[(size_t) i] *= (float) std::exp (-6.0 * i / irLen);
    auto conv = std::make_unique<FFTFilt>();
    conv->Init_lc (h.data(), irLen, B, K);
    if (conv->ready != 1)
    {
        state.SkipWithError ("configuration refused");
        return;
    }
    const auto input = noise ((size_t) B);
    auto x = input;
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), x.begin());
        conv->Apply ({ x.data(), B, baseRate / f });
        benchmark::DoNotOptimize (x.data());
    }
    reportPerSample (state, b);
    if (conv->sumSize > 0)
        state.SetLabel ("F " + std::to_string (conv->sumSize) + ", " + std::to_string (conv->sumParts)
                        + " frame partitions summed, K " + std::to_string (K));
    else
        state.SetLabel ("M " + std::to_string (conv->fftSize) + ", " + std::to_string (conv->lastPartition + 1)
                        + " partitions, K " + std::to_string (K));
}
void convolverConfigurations (benchmark::internal::Benchmark* b)
{
    const int configurations[][3] = { { 256, 4, 15983 }, { 256, 4, 20694 }, { 256, 4, 22649 }, { 512, 2, 31966 },
                                       { 512, 2, 45298 }, { 1024, 4, 17396 }, { 1024, 2, 41389 }, { 2048, 2, 45298 } };
    for (const auto& c : configurations)
        for (int path : { 0, 1 })
            b->Args ({ c[0], c[1], c[2], path });
}
BENCHMARK (BM_FFTFilt)->Apply (convolverConfigurations);

//==============================================================================
// Pedals at their longest delays.
void BM_Pedal (benchmark::State& state)
{
    const int n = (int) state.range (0);
    const auto kind = (Pedal_type) state.range (1);
    static const float controls[5][5] = {
        { 0.5f, 0.5f, 1.0f, 0.0f, 0.0f },      // chorus: full 5 ms sweep
        { 1.0f, 0.8f, 0.5f, 0.5f, 0.0f },      // reverb: largest room
        { 0.5f, 0.5f, 0.0f, 0.0f, 0.0f },      // tremolo
        { 0.5f, 1.0f, 0.5f, 0.0f, 0.0f },      // delay: 2 s
        { 0.3f, 0.3f, 0.5f, 0.5f, 0.3f },      // compressor
    };
    static const char* names[5] = { "chorus", "reverb", "tremolo", "delay", "compressor" };
    auto dsp = std::make_unique<PedalDsp>();
    const auto input = noise ((size_t) n, 0.1f);
    auto x = input;
    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), x.begin());
        Frame f { x.data(), n, baseRate };
        dsp->Apply (kind, &f, controls[kind]);
        benchmark::DoNotOptimize (x.data());
    }
    reportPerSample (state, n);
    state.SetLabel (names[kind]);
}
BENCHMARK (BM_Pedal)->ArgsProduct ({ { 64, 512 }, { 0, 1, 2, 3, 4 } });
/** The usual console output, then the benchmarks with a path argument in a
    table: nanoseconds per sample of each path side by side. */
class SideBySideReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            const auto name = run.benchmark_name();
            const auto counter = run.counters.find ("ns_per_sample");
            if (run.error_occurred || counter == run.counters.end())
                continue;
            // The path is the last argument of the cascades' and the
            // convolver's benchmarks and the second of the FFT's; the others
            // have none.
            auto parts = split (name);
            static const std::set<std::string> lastIsPath { "BM_Sos25", "BM_SosPairBodyDetail", "BM_SosSeriesSpeaker",
                                                            "BM_Fiveband", "BM_FFTFilt" };
            if (parts[0] != "BM_FFT" && lastIsPath.count (parts[0]) == 0)
                continue;
            const size_t pathIndex = parts[0] == "BM_FFT" ? 2 : parts.size() - 1;
            if (pathIndex >= parts.size() || (parts[pathIndex] != "0" && parts[pathIndex] != "1" && parts[pathIndex] != "2"))
                continue;
            const int path = parts[pathIndex][0] - '0';
            parts.erase (parts.begin() + (long) pathIndex);
            std::string key;
            for (const auto& p : parts)
                key += (key.empty() ? "" : "/") + p;
            if (! run.report_label.empty())
                key += " (" + run.report_label + ")";
            if (table.find (key) == table.end())
                order.push_back (key);
            table[key][path] = counter->second.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (order.empty())
            return;
        std::printf ("\n%-70s %10s %10s %10s %10s\n", "ns per sample", "baseline", "avx2", "avx512", "base/avx2");
        for (const auto& key : order)
        {
            const auto& row = table[key];
            const double b = row.count (0) ? row.at (0) : 0.0, a = row.count (1) ? row.at (1) : 0.0;
            char wide[16] = "-";
            if (row.count (2))
                std::snprintf (wide, sizeof wide, "%.2f", row.at (2));
            std::printf ("%-70s %10.2f %10.2f %10s %10.2f\n", key.c_str(), b, a, wide, a > 0.0 ? b / a : 0.0);
        }
    }

private:
    static std::vector<std::string> split (const std::string& s)
    {
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t i = 0; i <= s.size(); ++i)
            if (i == s.size() || s[i] == '/')
            {
                parts.push_back (s.substr (start, i - start));
                start = i + 1;
            }
        return parts;
    }

    std::map<std::string, std::map<int, double>> table;
    std::vector<std::string> order;
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    SideBySideReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
