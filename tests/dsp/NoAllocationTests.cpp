// Every audio-thread entry point of the DSP blocks runs without touching the
// heap. This executable replaces the global allocation functions with
// counting ones; the first test proves the counter sees an allocation.

#include "dsp/FFTFilt.h"
#include "dsp/Fiveband.h"
#include "dsp/PedalDsp.h"
#include "dsp/RCfilt.h"
#include "dsp/Resampler.h"
#include "dsp/Sos.h"
#include "dsp/ValveStage.h"
#include "tables/Tables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace
{
// Shared by the replaced operator new and the probe; relaxed ordering is enough because only the
// running total matters.
std::atomic<long> allocations { 0 };
}

// Replaces the global operator new for the whole test executable: each call adds one to the
// counter and then takes memory from malloc. A zero-byte request asks malloc for 1 byte, and a
// failed malloc throws bad_alloc.
void* operator new (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Forwards to the scalar form, so an array allocation is counted once.
void* operator new[] (std::size_t size)
{
    return operator new (size);
}

// All four delete forms release with free, to match the malloc in the replaced new.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
/** Counts the allocations made while it is alive. */
struct AllocationProbe
{
    // The starting total is taken when the probe is constructed, so count() covers allocations
    // from every thread since then.
    long start = allocations.load();
    long count() const { return allocations.load() - start; }
};

TEST (NoAllocation, ProbeSeesAnAllocation)
{
    AllocationProbe probe;
    auto v = std::make_unique<std::vector<float>> (100);
    // make_unique allocates the vector object, and the vector allocates its 100-float buffer: that
    // gives at least two.
    EXPECT_GE (probe.count(), 2);
}

TEST (NoAllocation, AudioThreadEntryPoints)
{
    // Everything is built before the probe starts, the convolvers' kernels
    // and running state included.
    std::vector<float> x (8192, 0.25f);
    std::vector<float> table (65536, 0.1f);
    std::vector<float> ir (5000, 0.001f);
    auto sos = std::make_unique<Sos>();
    auto eq = std::make_unique<Fiveband>();
    auto rc = std::make_unique<RCfilt>();
    auto down = std::make_unique<Resampler>();
    auto up = std::make_unique<Resampler>();
    auto conv1 = std::make_unique<FFTFilt>();
    auto conv4 = std::make_unique<FFTFilt>();
    auto pedals = std::make_unique<PedalDsp>();
    ValveStage valve;
    valve.table = table.data();
    sos->setTables (tables::sosFilt2, tables::gFilt2, 10);
    eq->setTables (tables::sos_band_48000, tables::gain_band_48000);
    rc->setup (false, 50.265484f, 48000);
    down->setup (4, true);
    up->setup (4, false);
    const float gains[5] = { 1, 1, 1, 1, 1 };
    const float controls[5] = { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };

    // Init_lc runs before the probe starts, so any allocation it makes for kernels and running
    // state is not counted.
    conv1->Init_lc (ir.data(), (int) ir.size(), 256, 1);
    conv4->Init_lc (ir.data(), (int) ir.size(), 16, 4);

    // Eight rounds check the calls after the first one as well, once the running state is live.
    AllocationProbe probe;
    for (int block = 0; block < 8; ++block)
    {
        sos->SosApply (x.data(), 512);
        eq->Apply ({ x.data(), 512, 48000 }, gains);
        rc->Apply ({ x.data(), 512, 48000 });
        valve.Apply (x.data(), 512);
        Frame f { x.data(), 2048, 192000 };
        // The frame is passed by pointer, so up takes whatever down leaves in it.
        down->Apply (&f);
        up->Apply (&f);
        conv1->Apply ({ x.data(), 256, 12000 });
        conv4->Apply ({ x.data(), 16, 12000 });
        // Covers the first five Pedal_type values, cast from an int.
        for (int kind = 0; kind < 5; ++kind)
        {
            Frame p { x.data(), 512, 48000 };
            pedals->Apply ((Pedal_type) kind, &p, controls);
        }
    }
    EXPECT_EQ (probe.count(), 0);
}
} // namespace
