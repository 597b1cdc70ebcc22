/*
 * Carries short MIDI messages from a driver thread to the message thread and turns them into
 * actions. MidiQueue is a ring of 1024 slots with two counters that only grow; the producer
 * advances written and the consumer advances read. MidiLearn keeps one parameter ID per controller
 * number and, while learning, assigns the next Control Change to the waiting control.
 */
#include "MidiControl.h"

namespace app
{
void MidiQueue::push (const juce::uint8* data, int size) noexcept
{
    // Drops null data, lengths outside 1 to 3, a first byte that is not a status byte, and the
    // start of system exclusive.
    if (data == nullptr || size < 1 || size > 3 || data[0] < 0x80 || data[0] == 0xf0)
        return;
    const auto w = written.load (std::memory_order_relaxed);
    // The unsigned difference of the counters is the number of queued messages, even after the
    // counters wrap. Because capacity is a power of two, w % capacity stays continuous across that
    // wrap.
    if (w - read.load (std::memory_order_acquire) >= capacity)
        return;
    auto& slot = ring[w % capacity];
    for (int i = 0; i < size; ++i)
        slot.bytes[i] = data[i];
    slot.size = size;
    // The release store publishes the slot's bytes before the consumer can see the new count.
    written.store (w + 1, std::memory_order_release);
}

std::optional<MidiQueue::Message> MidiQueue::pop() noexcept
{
    const auto r = read.load (std::memory_order_relaxed);
    if (r == written.load (std::memory_order_acquire))
        return std::nullopt;
    const auto message = ring[r % capacity];
    // read advances only after the slot is copied, so the producer cannot overwrite it mid-copy.
    read.store (r + 1, std::memory_order_release);
    return message;
}

void MidiLearn::forget (const juce::String& parameterID)
{
    for (auto& id : controls)
        if (id == parameterID)
            id = {};
    if (learning == parameterID)
        learning = {};
}

int MidiLearn::controllerFor (const juce::String& parameterID) const
{
    for (size_t cc = 0; cc < controls.size(); ++cc)
        if (parameterID.isNotEmpty() && controls[cc] == parameterID)
            return (int) cc;
    return -1;
}

MidiAction MidiLearn::handle (const juce::uint8* message, int size)
{
    MidiAction action;
    if (message == nullptr || size < 2)
        return action;
    const int status = message[0] & 0xf0;
    if (status == 0xc0)
    {
        action.kind = MidiAction::Kind::selectSound;
        // The program number is masked to 7 bits. The channel is ignored.
        action.index = message[1] & 0x7f;
        return action;
    }
    if (status != 0xb0 || size < 3)
        return action;

    const int controller = message[1] & 0x7f;
    // Controllers 120 to 127 are the channel mode messages (all notes off,
    // reset), which a foot controller sends on its own; they move nothing.
    if (controller >= 120)
        return action;
    if (learning.isNotEmpty())
    {
        // A control answers to one controller: the one it learns now.
        const auto id = learning;
        // forget also clears learning, because it holds this same ID. Learning therefore ends with
        // this message.
        forget (id);
        controls[(size_t) controller] = id;
        action.kind = MidiAction::Kind::learnt;
        action.parameterID = id;
        action.index = controller;
        return action;
    }
    if (controls[(size_t) controller].isEmpty())
        return action;
    action.kind = MidiAction::Kind::setParameter;
    action.parameterID = controls[(size_t) controller];
    // Scales 0..127 to 0..1, so 64 gives about 0.504.
    action.value = (float) (message[2] & 0x7f) / 127.0f;
    return action;
}

juce::String MidiLearn::toString() const
{
    juce::StringArray entries;
    for (size_t cc = 0; cc < controls.size(); ++cc)
        if (controls[cc].isNotEmpty())
            entries.add (juce::String ((int) cc) + "=" + controls[cc]);
    return entries.joinIntoString (" ");
}

void MidiLearn::fromString (const juce::String& text, const juce::StringArray& knownIDs)
{
    controls.fill ({});
    for (const auto& entry : juce::StringArray::fromTokens (text, " ", {}))
    {
        const auto number = entry.upToFirstOccurrenceOf ("=", false, false);
        const auto id = entry.fromFirstOccurrenceOf ("=", false, false);
        if (number.isEmpty() || number.length() > 3 || ! number.containsOnly ("0123456789") || ! knownIDs.contains (id))
            continue;
        const int cc = number.getIntValue();
        // Controllers 120 and above are skipped, since handle() never lets them move a control.
        // Calling forget first keeps a repeated ID only on its last controller, so "7=A 11=A" maps
        // A to 11.
        if (cc < 120)
        {
            forget (id);
            controls[(size_t) cc] = id;
        }
    }
}
} // namespace app
