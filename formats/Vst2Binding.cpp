// The version-2 plug-in's entry point. The framework's wrapper does the work;
// this layer stands between it and the host and takes the orders real hosts
// use in its stride:
//
// - a sample rate or block size that arrives while the plug-in is switched on
//   (Audacity prepares at 44.1 kHz, switches on, then sends the project's
//   rate) is applied at once: the plug-in is switched off, given the new
//   value and switched on again, with no block running meanwhile. The
//   framework's wrapper alone keeps the old preparation until the host
//   switches off and on by itself;
// - a rate or block size that is not a number, zero or negative is ignored;
// - a block longer than the host announced runs in pieces of the prepared
//   length (the wrapper's scratch buffers are sized for that length), a block
//   of no samples does nothing, and audio handed over while the plug-in is
//   off switches it on first (the wrapper does that for the very first block
//   only, and would write through freed buffers after a switch-off);
// - switching on and off never happens while a block runs.
//
// The host is given an effect structure of ours whose functions forward to
// the framework's; the framework's calls to the host are passed back with
// ours in place of its own, so the host sees one effect throughout.
//
// The framework's entry point is compiled under another name and its "main"
// is replaced by ours at link time (plugin/CMakeLists.txt).

#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffectx.h"
}

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

extern "C" Vst2::AEffect* bcFrameworkVstPluginMain (Vst2::audioMasterCallback);

namespace
{
using Vst2::AEffect;

/** One instance: the structure the host holds, the framework's behind it,
    and what the host has told it. */
struct Instance
{
    AEffect outer {};
    AEffect* inner = nullptr;
    Vst2::audioMasterCallback host = nullptr;
    BrindlecrestAudioProcessor* processor = nullptr;

    /** The values the host last gave (the framework's own defaults until
        then), and whether the plug-in is switched on. */
    float sampleRate = 44100.0f;
    int blockSize = 1024;
    std::atomic<bool> on { false };
    /** The block length the wrapper was last prepared for. */
    std::atomic<int> preparedBlock { 1024 };
    std::atomic<bool> toldAboutLateSwitchOn { false };

    Vst2::BcVstPtrInt innerDispatch (int opcode, int index = 0, Vst2::BcVstPtrInt value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        const auto result = inner->dispatcher (inner, opcode, index, value, ptr, opt);
        syncFields();
        return result;
    }

    /** The fields a host may read at any time follow the framework's. */
    void syncFields() noexcept
    {
        outer.numPrograms = inner->numPrograms;
        outer.numParams = inner->numParams;
        outer.numInputs = inner->numInputs;
        outer.numOutputs = inner->numOutputs;
        outer.flags = inner->flags;
        outer.initialDelay = inner->initialDelay;
    }

    /** Switches on or off with no block running. */
    Vst2::BcVstPtrInt switchTo (bool shouldBeOn)
    {
        const juce::ScopedLock lock (processor->getCallbackLock());
        const auto result = innerDispatch (Vst2::effMainsChanged, 0, shouldBeOn ? 1 : 0);
        if (shouldBeOn)
            preparedBlock.store (blockSize);
        on.store (shouldBeOn);
        return result;
    }

    /** Passes on a new rate or block size; a switched-on plug-in is prepared
        again for it before the next block. */
    Vst2::BcVstPtrInt change (int opcode, Vst2::BcVstPtrInt value, float opt, bool changed)
    {
        if (! on.load() || ! changed)
            return innerDispatch (opcode, 0, value, nullptr, opt);
        const juce::ScopedLock lock (processor->getCallbackLock());
        switchTo (false);
        const auto result = innerDispatch (opcode, 0, value, nullptr, opt);
        switchTo (true);
        return result;
    }
};

Instance* instanceOf (AEffect* e) noexcept
{
    return static_cast<Instance*> (e->object);
}

/** The instance being created on this thread, for the framework's calls to
    the host before its effect is known here. */
thread_local Instance* instanceBeingCreated = nullptr;

Vst2::BcVstPtrInt hostCallback (AEffect* inner, int opcode, int index, Vst2::BcVstPtrInt value, void* ptr, float opt)
{
    auto* instance = inner != nullptr && inner->user != nullptr ? static_cast<Instance*> (inner->user)
                                                                : instanceBeingCreated;
    if (instance == nullptr || instance->host == nullptr)
        return 0;
    if (opcode == Vst2::audioMasterIOChanged && instance->inner != nullptr)
        instance->syncFields();
    return instance->host (inner != nullptr ? &instance->outer : nullptr, opcode, index, value, ptr, opt);
}

Vst2::BcVstPtrInt dispatch (AEffect* e, int opcode, int index, Vst2::BcVstPtrInt value, void* ptr, float opt)
{
    auto* instance = instanceOf (e);
    switch (opcode)
    {
        case Vst2::effSetSampleRate:
            if (! (opt > 0.0f) || ! std::isfinite (opt))
                return 0;
            {
                const bool changed = opt != instance->sampleRate;
                instance->sampleRate = opt;
                return instance->change (opcode, value, opt, changed);
            }

        case Vst2::effSetBlockSize:
            if (value <= 0 || value > (1 << 20))
                return 0;
            {
                const bool changed = (int) value != instance->blockSize;
                instance->blockSize = (int) value;
                return instance->change (opcode, value, opt, changed);
            }

        case Vst2::effMainsChanged:
            return instance->switchTo (value != 0);

        case Vst2::effClose:
        {
            // The framework's wrapper deletes itself here; ours goes with it.
            std::unique_ptr<Instance> owned (instance);
            return instance->inner->dispatcher (instance->inner, opcode, index, value, ptr, opt);
        }

        default:
            return instance->innerDispatch (opcode, index, value, ptr, opt);
    }
}

template <typename Sample, typename Process>
void processInPieces (AEffect* e, Sample** inputs, Sample** outputs, int numSamples, Process process)
{
    auto* instance = instanceOf (e);
    if (numSamples <= 0)
        return;
    if (! instance->on.load())
    {
        // A host that hands over audio without switching the plug-in on (or
        // after switching it off) gets it switched on now, once prepared as
        // it asked.
        if (! instance->toldAboutLateSwitchOn.exchange (true))
            std::fprintf (stderr, "Brindlecrest: the host sends audio while the plug-in is switched off; switching it on\n");
        instance->switchTo (true);
    }

    auto* inner = instance->inner;
    const int piece = std::max (1, instance->preparedBlock.load());
    if (numSamples <= piece)
    {
        process (inner, inputs, outputs, numSamples);
        return;
    }

    constexpr int maxChannels = 8;
    Sample* ins[maxChannels] {};
    Sample* outs[maxChannels] {};
    const int numIns = std::min (inner->numInputs, maxChannels);
    const int numOuts = std::min (inner->numOutputs, maxChannels);
    for (int start = 0; start < numSamples; start += piece)
    {
        for (int c = 0; c < numIns; ++c)
            ins[c] = inputs[c] != nullptr ? inputs[c] + start : nullptr;
        for (int c = 0; c < numOuts; ++c)
            outs[c] = outputs[c] != nullptr ? outputs[c] + start : nullptr;
        process (inner, ins, outs, std::min (piece, numSamples - start));
    }
}

void processReplacing (AEffect* e, float** inputs, float** outputs, int numSamples)
{
    processInPieces (e, inputs, outputs, numSamples,
                     [] (AEffect* inner, float** in, float** out, int n) { inner->processReplacing (inner, in, out, n); });
}

void processDoubleReplacing (AEffect* e, double** inputs, double** outputs, int numSamples)
{
    processInPieces (e, inputs, outputs, numSamples, [] (AEffect* inner, double** in, double** out, int n) {
        inner->processDoubleReplacing (inner, in, out, n);
    });
}

void setParameter (AEffect* e, int index, float value)
{
    auto* inner = instanceOf (e)->inner;
    inner->setParameter (inner, index, value);
}

float getParameter (AEffect* e, int index)
{
    auto* inner = instanceOf (e)->inner;
    return inner->getParameter (inner, index);
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback host)
{
    if (host == nullptr)
        return nullptr;
    auto instance = std::make_unique<Instance>();
    instance->host = host;
    instanceBeingCreated = instance.get();
    auto* inner = bcFrameworkVstPluginMain (hostCallback);
    instanceBeingCreated = nullptr;
    auto* processor = BrindlecrestAudioProcessor::lastCreatedOnThisThread();
    if (inner == nullptr)
        return nullptr;
    if (processor == nullptr)
    {
        inner->dispatcher (inner, Vst2::effClose, 0, 0, nullptr, 0.0f);
        return nullptr;
    }

    instance->inner = inner;
    instance->processor = processor;
    inner->user = instance.get();

    auto& outer = instance->outer;
    outer = *inner;
    outer.dispatcher = dispatch;
    outer.process = nullptr;
    outer.setParameter = setParameter;
    outer.getParameter = getParameter;
    outer.processReplacing = processReplacing;
    outer.processDoubleReplacing = inner->processDoubleReplacing != nullptr ? processDoubleReplacing : nullptr;
    outer.object = instance.get();
    outer.user = nullptr;
    outer.resvd1 = outer.resvd2 = 0;
    return &instance.release()->outer;
}
