/*
 * Describes each pedal kind through a catalogue indexed by its numeric value and runs a configured
 * pedal. init copies one entry's names, control count, labels and default position; allocateState
 * builds the processing state for the current kind before raising hasState, and Apply returns at
 * once while hasState is false, then reads the controls and hands the values to PedalDsp.
 */
#include "Pedal.h"

#include <cmath>

namespace
{
struct CatalogueEntry
{
    const char* idPrefix;
    const char* displayName;
    int nControls;
    const char* labels[Pedal::maxControls];
    bool beforeDefault;
};

// Indexed by Pedal_type.
const CatalogueEntry catalogue[] = {
    { "PEDAL_CHORUS", "Vibrato/Chorus", 3, { "Phase Mix", "Speed", "Amplitude" }, true },
    { "PEDAL_REVERB", "Digital reverb", 4, { "RoomSize", "Reflection Factor", "Mix", "Early/Late Mix" }, false },
    { "PEDAL_TREMOLO", "Tremolo", 2, { "Speed", "Amplitude" }, true },
    { "PEDAL_Delay", "Delay", 3, { "Mix", "Delay", "Feedback" }, false },
    { "PEDAL_Compressor", "Compressor", 5, { "Attack", "Release", "Input", "Ratio", "Gain" }, true },
};
} // namespace

void Pedal::init (Pedal_type newKind)
{
    const int k = static_cast<int> (newKind);
    if (k < 0 || k >= static_cast<int> (std::size (catalogue)))
        return;

    const auto& entry = catalogue[k];
    // Changing kind drops the old state: hasState is lowered before dsp is replaced by an empty
    // one, so Apply has already stopped using it.
    if (newKind != kind && hasState.load())
    {
        hasState.store (false);
        dsp = PedalDsp (pedalNone);
    }
    kind = newKind;
    idPrefix = entry.idPrefix;
    displayName = entry.displayName;
    nControls = entry.nControls;
    beforeDefault = entry.beforeDefault;
    for (int i = 0; i < maxControls; ++i)
        labels[i] = i < nControls ? juce::String (entry.labels[i]) : juce::String();
}

void Pedal::allocateState()
{
    if (hasState.load())
        return;
    dsp = PedalDsp (kind);
    // The store comes after dsp is fully assigned, so Apply never sees hasState true with a state
    // still being built.
    hasState.store (true);
}

void Pedal::Apply (Frame* f) noexcept
{
    if (onOff == nullptr || ! onOff->get() || ! hasState.load())
        return;

    // Unconnected controls, and a value a misbehaving host made non-finite,
    // play at the default.
    float values[maxControls];
    for (int i = 0; i < maxControls; ++i)
    {
        const float v = controls[i] != nullptr ? controls[i]->get() : 0.5f;
        values[i] = std::isfinite (v) ? v : 0.5f;
    }

    dsp.Apply (kind, f, values);
}
