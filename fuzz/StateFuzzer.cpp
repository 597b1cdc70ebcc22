// The saved state, as any host (or a damaged project file) hands it over:
// restored as a state block and, like `render --state`, as bare XML. Whatever
// the bytes, every parameter stays finite and in range, saving and restoring
// into a second instance gives back exactly the same values and the same
// bytes, and the amplifier then plays a finite block.

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{
/** Two prepared processors, made once: far too costly to make per input. */
struct Harness
{
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<BrindlecrestAudioProcessor> restored = make(), copy = make();
    juce::AudioBuffer<float> buffer { 2, 256 };
    juce::MidiBuffer midi;

    static std::unique_ptr<BrindlecrestAudioProcessor> make()
    {
        auto p = std::make_unique<BrindlecrestAudioProcessor>();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        p->setBusesLayout (layout);
        p->setNonRealtime (true);
        p->setRateAndBufferSizeDetails (48000.0, 256);
        p->prepareToPlay (48000.0, 256);
        return p;
    }
};

Harness& harness()
{
    static Harness h;
    return h;
}

[[noreturn]] void fault (const char* what)
{
    std::cerr << "state fuzzer: " << what << std::endl;
    std::abort();
}

void restore (juce::AudioProcessor& p, const juce::MemoryBlock& block)
{
    // A copy of exactly the block's size, so that any read past it is caught.
    std::vector<char> bytes (static_cast<const char*> (block.getData()), static_cast<const char*> (block.getData()) + block.getSize());
    p.setStateInformation (bytes.data(), (int) bytes.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    auto& h = harness();

    // The state block route, with exactly the bytes given.
    h.restored->setStateInformation (data, (int) size);

    // The bare-XML route: the bytes wrapped in the envelope, as the command
    // line does with an XML file.
    if (size < 4 || std::memcmp (data, "VC2!", 4) != 0)
    {
        juce::MemoryOutputStream wrapped;
        wrapped.write ("VC2!", 4);
        wrapped.writeInt ((int) size);
        wrapped.write (data, size);
        wrapped.writeByte (0);
        restore (*h.restored, wrapped.getMemoryBlock());
    }

    for (auto* param : h.restored->getParameters())
    {
        const float v = param->getValue();
        if (! (std::isfinite (v) && v >= 0.0f && v <= 1.0f))
            fault ("a parameter left its range");
    }

    // Save, restore elsewhere, save again: exactly the same values and bytes.
    juce::MemoryBlock saved, again;
    h.restored->getStateInformation (saved);
    restore (*h.copy, saved);
    const auto& from = h.restored->getParameters();
    const auto& to = h.copy->getParameters();
    for (int i = 0; i < from.size(); ++i)
    {
        const float a = from[i]->getValue(), b = to[i]->getValue();
        if (std::memcmp (&a, &b, sizeof (float)) != 0)
            fault ("a restored value differs from the saved one");
    }
    h.copy->getStateInformation (again);
    if (again != saved)
        fault ("saving a restored state gave other bytes");

    // One block through the amplifier as restored.
    h.buffer.setSize (2, 256, false, false, true);
    for (int i = 0; i < 256; ++i)
        h.buffer.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
    h.buffer.clear (1, 0, 256);
    h.restored->processBlock (h.buffer, h.midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            if (! std::isfinite (h.buffer.getSample (ch, i)))
                fault ("the amplifier played a non-finite sample");
    return 0;
}
