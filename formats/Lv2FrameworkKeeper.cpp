// The framework's set-up and its message thread, kept for the life of the
// process once the first LV2 instance has started them.
//
// Each instance of the framework's LV2 client holds both, so while a host
// keeps any instance they stay up. But when a host frees its last instance
// (a scan, a preset browser, an undo, a session that adds and removes
// tracks), the framework shuts them down, and the next instance starts them
// again: a thread, the windowing libraries loaded, a display connection
// tried, all of which costs more than the amplifier itself. The library is
// linked never to unload, so nothing kept here outlives its code; it is
// deliberately never destroyed, so that no framework teardown runs while the
// host exits.
//
// A file of its own: the message thread's header needs the framework's
// windowing declarations, which bring the X11 headers and their macros.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

void bcKeepFrameworkRunning()
{
    struct Framework
    {
        juce::ScopedJuceInitialiser_GUI initialiser;
        juce::SharedResourcePointer<juce::MessageThread> messageThread;
    };
    static auto* kept = new Framework();
    juce::ignoreUnused (kept);
}
