#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/** The Standalone app's JACK device type. It registers a port for each
    channel the app has switched on, and no more: the amplifier takes one
    input, so a JACK patchbay shows one input port ("in_1") and the two
    outputs, each wired to the chosen client's port (the first capture port
    and the two playback ports by default). The framework's own JACK type
    registers a port for every port of the chosen client instead (two inputs
    for a stereo sound card), which leaves a dead input in every session.

    Devices, as in the framework's type, are JACK clients: the inputs are
    the clients with output ports (the sound card's capture side, other
    programs), the outputs those with input ports. The type's name is
    "JACK", so saved device settings name it as before.

    A device outlives its server: when the JACK server stops, the device
    stays open for the device manager (same channels, same setup), tells its
    audio callback it has stopped, and looks for the server twice a second.
    When a server is back it registers the same ports, restores the
    connections they had (and, for ten seconds, those to ports that have not
    come back yet), and starts the callback again with the new server's rate
    and block size. */
namespace standalone
{
std::unique_ptr<juce::AudioIODeviceType> makeJackDeviceType();

/** True while DEVICE is one of our JACK devices that is open and waiting for
    its server to come back. Message thread. */
bool jackServerGone (juce::AudioIODevice* device);

/** Receives the JACK MIDI input's events on JACK's real-time thread: must not block or allocate. */
struct MidiSink
{
    virtual ~MidiSink() = default;
    virtual void handleJackMidi (const juce::uint8* data, int size) noexcept = 0;
};

/** Sets where the JACK MIDI input's events go; nullptr to stop. While a sink
    is set, every open device has a MIDI input port "midi_in" (it keeps it
    until it closes), and each event of a block reaches the sink before the
    block's audio is processed. Returns once no JACK callback uses the
    previous sink any more, so the caller may then delete it. Message
    thread. */
void setJackMidiSink (MidiSink* sink);
} // namespace standalone
