// What one more amplifier costs besides processing: the heap it holds once
// prepared and playing, the resident memory it adds, and the time from
// construction to the end of its first block, at 48 kHz with blocks of 64,
// for the default settings and for everything on. The same two figures the
// plug-in's host-level measurement gives, without a plug-in wrapper, so a
// change can be judged on its own. Prints figures; never fails.
//
// Usage: bc_instance_bench [INSTANCES]   (default 16)

#include "plugin/PluginProcessor.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

namespace
{
std::atomic<long long> liveHeap { 0 };

long long residentKb()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::atoll (line.c_str() + 6);
    return 0;
}

void setValue (juce::RangedAudioParameter* param, float value)
{
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

struct Amp
{
    std::unique_ptr<BrindlecrestAudioProcessor> processor;
    juce::AudioBuffer<float> buffer { 2, 64 };
    juce::MidiBuffer midi;
};

/** Constructs, prepares and plays one block: what a host does to a new instance. */
std::unique_ptr<Amp> start (bool everythingOn)
{
    auto amp = std::make_unique<Amp>();
    amp->processor = std::make_unique<BrindlecrestAudioProcessor>();
    auto& p = *amp->processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    p.setBusesLayout (layout);
    if (everythingOn)
    {
        for (auto& pedal : p.pedals)
            setValue (pedal.onOff, 1.0f);
        setValue (p.reverb, 0.5f);
        setValue (p.hqReverb, 1.0f);
    }
    p.setRateAndBufferSizeDetails (48000.0, 64);
    p.prepareToPlay (48000.0, 64);
    for (int i = 0; i < 64; ++i)
        amp->buffer.setSample (0, i, 0.1f * std::sin (0.1f * (float) i));
    p.processBlock (amp->buffer, amp->midi);
    return amp;
}

void measure (const char* name, bool everythingOn, int instances)
{
    std::vector<std::unique_ptr<Amp>> amps;
    std::vector<double> ms;
    const long long heapBefore = liveHeap.load(), rssBefore = residentKb();
    long long heapAfterFirst = 0, rssAfterFirst = 0;
    for (int i = 0; i < instances; ++i)
    {
        const auto t0 = std::chrono::steady_clock::now();
        amps.push_back (start (everythingOn));
        ms.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - t0).count());
        if (i == 0)
        {
            heapAfterFirst = liveHeap.load();
            rssAfterFirst = residentKb();
        }
    }
    const long long heapAll = liveHeap.load(), rssAll = residentKb();
    const double first = ms.front();
    std::vector<double> rest (ms.begin() + 1, ms.end());
    std::sort (rest.begin(), rest.end());
    const double median = rest.empty() ? first : rest[rest.size() / 2];
    const int later = std::max (1, instances - 1);
    std::printf ("%-14s heap first %7.0f kB, heap per later instance %7.0f kB, resident per later instance %7.0f kB\n", name,
                 (double) (heapAfterFirst - heapBefore) / 1024.0, (double) (heapAll - heapAfterFirst) / 1024.0 / later,
                 (double) (rssAll - rssAfterFirst) / later);
    std::printf ("%-14s start (construct, prepare, first block): first %.2f ms, later instances median %.2f ms\n", name, first,
                 median);
    (void) rssBefore;
}
} // namespace

// Every allocation of the process is counted by its usable size, so the live
// heap is known at any point.
namespace
{
void* counted (size_t size, size_t alignment = 0)
{
    void* p = alignment > alignof (std::max_align_t) ? std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment)
                                                    : std::malloc (size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    liveHeap += (long long) malloc_usable_size (p);
    return p;
}

void uncounted (void* p) noexcept
{
    if (p != nullptr)
        liveHeap -= (long long) malloc_usable_size (p);
    std::free (p);
}
} // namespace

void* operator new (size_t size) { return counted (size); }
void* operator new[] (size_t size) { return counted (size); }
void operator delete (void* p) noexcept { uncounted (p); }
void operator delete[] (void* p) noexcept { uncounted (p); }
void operator delete (void* p, size_t) noexcept { uncounted (p); }
void operator delete[] (void* p, size_t) noexcept { uncounted (p); }
void* operator new (size_t size, std::align_val_t a) { return counted (size, (size_t) a); }
void* operator new[] (size_t size, std::align_val_t a) { return counted (size, (size_t) a); }
void operator delete (void* p, std::align_val_t) noexcept { uncounted (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { uncounted (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { uncounted (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { uncounted (p); }

int main (int argc, char** argv)
{
    const int instances = argc > 1 ? std::max (2, std::atoi (argv[1])) : 16;
    juce::ScopedJuceInitialiser_GUI framework;
    std::printf ("%d instances at 48 kHz, blocks of 64\n", instances);
    measure ("defaults", false, instances);
    measure ("everything on", true, instances);
    return 0;
}
