#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <optional>

// Sounds and controls by MIDI in the Standalone app. Messages arrive on the
// MIDI driver's thread (ALSA) or on JACK's real-time thread; each source
// hands its short messages to a queue of its own, and the message thread
// reads the queues and acts: a Program Change selects a sound, a Control
// Change moves the control that has learnt it. Nothing reaches the
// amplifier's audio processing, which takes no MIDI.

namespace app
{
/** A single-producer, single-consumer queue of short MIDI messages (one to
    three bytes). push() neither blocks nor allocates; a message that finds
    the queue full is dropped. */
class MidiQueue
{
public:
    struct Message
    {
        juce::uint8 bytes[3] {};
        int size = 0;
    };

    /** Producer: DATA of SIZE bytes. System exclusive and longer messages
        are not for us and are dropped. */
    void push (const juce::uint8* data, int size) noexcept;

    /** Consumer: the oldest message, if any. */
    std::optional<Message> pop() noexcept;

private:
    static constexpr size_t capacity = 1024; // a power of two
    std::array<Message, capacity> ring {};
    std::atomic<size_t> written { 0 }, read { 0 };
};

/** What a message asks the app to do. */
struct MidiAction
{
    enum class Kind
    {
        none,
        selectSound,    ///< `index`: the n-th sound of the menu's list, from 0
        setParameter,   ///< `parameterID` to `value` (0 to 1)
        learnt          ///< `parameterID` has just learnt controller `index`
    };
    Kind kind = Kind::none;
    int index = 0;
    juce::String parameterID;
    float value = 0.0f;
};

/** Which Control Change moves which control, and the control waiting to
    learn one. Message thread only. */
class MidiLearn
{
public:
    /** The next Control Change that arrives is given to PARAMETERID. */
    void startLearning (const juce::String& parameterID) { learning = parameterID; }
    void cancelLearning() { learning = {}; }
    juce::String learningParameter() const { return learning; }

    /** Unmaps PARAMETERID. */
    void forget (const juce::String& parameterID);

    /** The controller (0 to 127) PARAMETERID answers to, or -1. */
    int controllerFor (const juce::String& parameterID) const;

    /** What MESSAGE (SIZE bytes) does: a Program Change selects a sound; a
        Control Change moves its control, or, while a control is learning,
        becomes its controller (a controller moves one control: learning it
        again moves it to the new one). Anything else does nothing. */
    MidiAction handle (const juce::uint8* message, int size);

    /** The mapping as a line for the settings file: "7=VOLUME 11=RVB_MIX". */
    juce::String toString() const;

    /** Reads a line written by toString(). Entries that are not a controller
        number 0 to 127 and a parameter ID in KNOWNIDS are left out. */
    void fromString (const juce::String& text, const juce::StringArray& knownIDs);

private:
    std::array<juce::String, 128> controls; ///< the parameter ID each controller moves, or empty
    juce::String learning;
};
} // namespace app
