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
    "JACK", so saved device settings name it as before. */
namespace standalone
{
std::unique_ptr<juce::AudioIODeviceType> makeJackDeviceType();
}
