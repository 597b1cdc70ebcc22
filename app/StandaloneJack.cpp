// The Standalone app's JACK device type: one JACK port per channel in use, a
// device that waits for its server when it goes and joins it again when it
// is back, and a JACK MIDI input.

#include "StandaloneJack.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

namespace standalone
{
namespace
{
constexpr const char* clientName = "Brindlecrest";
constexpr const char* midiPortName = "midi_in";

/** How often a device whose server has gone tries to join a new one. */
constexpr juce::uint32 rejoinIntervalMs = 500;
/** How often the connections of a device's ports are read. */
constexpr juce::uint32 pollIntervalMs = 500;
/** A connection not seen for this long while the server runs is forgotten.
    It is long enough that the disconnections a server makes while going
    down (which can come before its shutdown notice) are not taken for the
    user's. */
constexpr juce::uint32 forgetAfterMs = 2000;
/** After joining a new server, how long connections to ports that are not
    there yet (programs that went down with the server and are being
    restarted) are waited for. */
constexpr juce::uint32 restoreForMs = 10000;

/** Where the JACK MIDI input's events go (setJackMidiSink). */
std::atomic<MidiSink*> midiSink { nullptr };
/** JACK process callbacks inside the MIDI sink just now, so that replacing
    the sink can wait for them. */
std::atomic<int> midiSinkUsers { 0 };

/** Whether the millisecond counter NOW has reached TIME (the counter wraps). */
bool reached (juce::uint32 now, juce::uint32 time) { return (juce::int32) (now - time) >= 0; }

/** The full names of the ports JACK lists for FLAGS, grouped by client:
    each entry is "client:port". */
juce::StringArray portNames (jack_client_t* client, unsigned long flags)
{
    juce::StringArray names;
    if (client == nullptr)
        return names;
    if (const char** ports = jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (int i = 0; ports[i] != nullptr; ++i)
            names.add (juce::CharPointer_UTF8 (ports[i]));
        jack_free (ports);
    }
    return names;
}

juce::String clientOf (const juce::String& port) { return port.upToFirstOccurrenceOf (":", false, false); }

/** The ports of CLIENT among FULLNAMES, in JACK's order. */
juce::StringArray portsOf (const juce::StringArray& fullNames, const juce::String& client)
{
    juce::StringArray ports;
    for (const auto& name : fullNames)
        if (clientOf (name) == client)
            ports.add (name);
    return ports;
}

class JackDevice;

/** The open devices, which a newly set MIDI sink gives a MIDI port. Message
    thread, as the device manager opens and closes devices there. */
juce::Array<JackDevice*>& openDevices()
{
    static juce::Array<JackDevice*> devices;
    return devices;
}

/** A JACK client with a port per channel in use.

    Three threads meet here. The message thread opens, closes, starts and
    stops the device and asks about it. JACK's real-time thread runs the
    process callback, which takes no lock but tries the callback's spin lock.
    The device's own thread (the watcher) keeps a list of the connections of
    our ports while the server runs; when the server has gone it closes the
    dead client and tries to open a new one twice a second, then registers
    the same ports again and restores their connections. The message thread
    and the watcher share the client under clientLock, which no JACK thread
    takes. */
class JackDevice final : public juce::AudioIODevice, private juce::AsyncUpdater, private juce::Thread
{
public:
    JackDevice (const juce::String& inputClient, const juce::String& outputClient)
        : juce::AudioIODevice (outputClient.isNotEmpty() ? outputClient : inputClient, "JACK"),
          juce::Thread ("JACK device watcher"), inputName (inputClient), outputName (outputClient)
    {
        if (! openClient())
            lastError = "No JACK server is running";
    }

    ~JackDevice() override
    {
        stopThread (5000);
        cancelPendingUpdate();
        close();
        const juce::ScopedLock sl (clientLock);
        closeClient();
    }

    const juce::String inputName, outputName;

    juce::StringArray getOutputChannelNames() override { return channelNames (false); }
    juce::StringArray getInputChannelNames() override { return channelNames (true); }

    juce::Array<double> getAvailableSampleRates() override
    {
        if (sampleRate.load() == 0)
            return {};
        return { (double) sampleRate.load() };
    }

    juce::Array<int> getAvailableBufferSizes() override
    {
        if (blockSize.load() == 0)
            return {};
        return { (int) blockSize.load() };
    }

    // While the server is away these are the figures of the last one, which
    // the device manager keeps in its setup.
    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }
    int getCurrentBufferSizeSamples() override { return (int) blockSize.load(); }
    double getCurrentSampleRate() override { return (double) sampleRate.load(); }
    int getCurrentBitDepth() override { return 32; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double /*sampleRate*/, int /*bufferSize*/) override
    {
        close();
        const juce::ScopedLock sl (clientLock);
        if (! live())
        {
            closeClient();
            if (! openClient())
                return lastError = "No JACK server is running";
        }
        lastError.clear();

        // A port for each channel switched on, numbered in order: in_1,
        // out_1, out_2. Each is wired to the chosen client's port of the
        // same channel.
        juce::StringArray inputWiring, outputWiring;
        auto addPorts = [this] (const juce::BigInteger& wanted, const juce::StringArray& peers, const char* prefix,
                                unsigned long flags, std::vector<jack_port_t*>& ports, juce::StringArray& names,
                                juce::StringArray& wiring, juce::BigInteger& active) {
            for (int i = 0; i < peers.size(); ++i)
                if (wanted[i])
                {
                    const auto portName = prefix + juce::String ((int) ports.size() + 1);
                    if (auto* port = jack_port_register (client, portName.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, flags, 0))
                    {
                        ports.push_back (port);
                        names.add (portName);
                        wiring.add (peers[i]);
                        active.setBit (i);
                    }
                }
        };
        addPorts (inputChannels, sources(), "in_", JackPortIsInput, inputPorts, inputPortNames, inputWiring,
                  activeInputs);
        addPorts (outputChannels, sinks(), "out_", JackPortIsOutput, outputPorts, outputPortNames, outputWiring,
                  activeOutputs);
        wantsMidiPort = midiSink.load() != nullptr;
        if (wantsMidiPort)
            registerMidiPort();

        if (! activate())
        {
            lastError = "JACK refused to start the client";
            unregisterPorts();
            forgetPorts();
            return lastError;
        }
        deviceIsOpen = true;
        for (size_t i = 0; i < inputPorts.size(); ++i)
            jack_connect (client, inputWiring[(int) i].toRawUTF8(), jack_port_name (inputPorts[i]));
        for (size_t i = 0; i < outputPorts.size(); ++i)
            jack_connect (client, jack_port_name (outputPorts[i]), outputWiring[(int) i].toRawUTF8());
        readConnections (juce::Time::getMillisecondCounter());

        openDevices().addIfNotAlreadyThere (this);
        if (! isThreadRunning())
            startThread();
        return {};
    }

    void close() override
    {
        stop();
        openDevices().removeFirstMatchingValue (this);
        const juce::ScopedLock sl (clientLock);
        if (live())
        {
            if (deviceIsOpen)
                jack_deactivate (client);
            unregisterPorts();
        }
        else
        {
            // A dead client's ports went with its server.
            closeClient();
        }
        forgetPorts();
        deviceIsOpen = false;
    }

    bool isOpen() override { return deviceIsOpen; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! deviceIsOpen || newCallback == owner)
            return;
        stop();
        owner = newCallback;
        // Without a server the callback is started when one is back.
        if (owner != nullptr && ! serverGone.load())
            prepare();
    }

    void stop() override
    {
        unprepare();
        owner = nullptr;
    }

    bool isPlaying() override { return owner != nullptr; }
    juce::String getLastError() override { return lastError; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getXRunCount() const noexcept override { return xruns.load(); }

    int getOutputLatencyInSamples() override { return latencyOf (outputPorts, JackPlaybackLatency); }
    int getInputLatencyInSamples() override { return latencyOf (inputPorts, JackCaptureLatency); }

    /** Open, and waiting for a server since the last one went. Message thread. */
    bool waitingForServer() const { return deviceIsOpen && serverGone.load(); }

    /** Gives the device a MIDI input port, now or when its server is back. Message thread. */
    void addMidiPort()
    {
        const juce::ScopedLock sl (clientLock);
        if (! deviceIsOpen)
            return;
        wantsMidiPort = true;
        if (live() && midiPort.load() == nullptr)
            registerMidiPort();
    }

private:
    /** A connection of one of our ports, as last seen. */
    struct Link
    {
        juce::String ours;      ///< Our port's short name ("in_1").
        juce::String peer;      ///< The other port's full name.
        juce::uint32 seen = 0;  ///< When it was last seen connected (millisecond counter).
    };

    bool live() const { return client != nullptr && ! serverGone.load(); }

    juce::StringArray sources() const { return portsOf (portNames (client, JackPortIsOutput), inputName); }
    juce::StringArray sinks() const { return portsOf (portNames (client, JackPortIsInput), outputName); }

    static juce::StringArray shortNames (const juce::StringArray& fullNames)
    {
        juce::StringArray names;
        for (const auto& name : fullNames)
            names.add (name.fromFirstOccurrenceOf (":", false, false));
        return names;
    }

    /** The chosen client's port names, as the server lists them, or as it
        last did while the server is away. */
    juce::StringArray channelNames (bool inputs)
    {
        const juce::ScopedLock sl (clientLock);
        auto& known = inputs ? knownInputNames : knownOutputNames;
        if (live())
            known = shortNames (inputs ? sources() : sinks());
        return known;
    }

    int latencyOf (const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode)
    {
        const juce::ScopedLock sl (clientLock);
        if (! live())
            return 0;
        int latency = 0;
        for (auto* port : ports)
        {
            jack_latency_range_t range {};
            jack_port_get_latency_range (port, mode, &range);
            latency = juce::jmax (latency, (int) range.max);
        }
        return latency;
    }

    //==============================================================================
    // The client. Under clientLock, but for the constructor.

    /** Opens a client on the server, if one runs, and takes its figures. */
    bool openClient()
    {
        jack_status_t status {};
        auto* c = jack_client_open (clientName, JackNoStartServer, &status);
        if (c == nullptr)
            return false;
        // JACK takes callbacks only from a client that is not active.
        jack_set_process_callback (c, processCallback, this);
        jack_set_xrun_callback (c, xrunCallback, this);
        jack_set_buffer_size_callback (c, bufferSizeCallback, this);
        jack_on_info_shutdown (c, shutdownCallback, this);
        sampleRate.store (jack_get_sample_rate (c));
        blockSize.store (jack_get_buffer_size (c));
        generation.fetch_add (1);
        client = c;
        serverGone.store (false);
        return true;
    }

    /** Closes the client, live or dead (after its server has gone, closing
        it is what frees what the JACK library kept for it); its ports go
        with it, their names stay. */
    void closeClient()
    {
        if (client != nullptr)
            jack_client_close (client);
        client = nullptr;
        inputPorts.clear();
        outputPorts.clear();
        midiPort.store (nullptr);
        serverGone.store (true);
    }

    bool activate()
    {
        inputBuffers.assign (inputPorts.size() + 1, nullptr);
        outputBuffers.assign (outputPorts.size() + 1, nullptr);
        return jack_activate (client) == 0;
    }

    void registerMidiPort()
    {
        midiPort.store (jack_port_register (client, midiPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0));
    }

    /** Registers a port for each of NAMES, all or none. */
    bool registerPorts (const juce::StringArray& names, unsigned long flags, std::vector<jack_port_t*>& ports)
    {
        ports.clear();
        for (const auto& portName : names)
        {
            auto* port = jack_port_register (client, portName.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, flags, 0);
            if (port == nullptr)
                return false;
            ports.push_back (port);
        }
        return true;
    }

    void unregisterPorts()
    {
        for (auto* port : inputPorts)
            jack_port_unregister (client, port);
        for (auto* port : outputPorts)
            jack_port_unregister (client, port);
        if (auto* port = midiPort.exchange (nullptr))
            jack_port_unregister (client, port);
        inputPorts.clear();
        outputPorts.clear();
    }

    /** Forgets the ports of the device that is closing, with their connections. */
    void forgetPorts()
    {
        inputPorts.clear();
        outputPorts.clear();
        midiPort.store (nullptr);
        inputPortNames.clear();
        outputPortNames.clear();
        activeInputs.clear();
        activeOutputs.clear();
        wantsMidiPort = false;
        links.clear();
        pending.clear();
    }

    template <typename Function>
    void forEachPort (Function&& function)
    {
        for (auto* port : inputPorts)
            function (port);
        for (auto* port : outputPorts)
            function (port);
        if (auto* port = midiPort.load())
            function (port);
    }

    jack_port_t* portNamed (const juce::String& shortName)
    {
        jack_port_t* found = nullptr;
        forEachPort ([&] (jack_port_t* port) {
            if (found == nullptr && shortName == juce::CharPointer_UTF8 (jack_port_short_name (port)))
                found = port;
        });
        return found;
    }

    //==============================================================================
    // The watcher.

    void run() override
    {
        juce::uint32 nextRejoin = 0, nextRead = 0;
        bool knownGone = false;
        int knownGeneration = generation.load();
        while (! threadShouldExit())
        {
            wait (250);
            const auto now = juce::Time::getMillisecondCounter();
            {
                const juce::ScopedLock sl (clientLock);
                if (! deviceIsOpen)
                    continue;
                if (serverGone.load())
                {
                    if (client != nullptr)
                    {
                        closeClient();
                        nextRejoin = now + rejoinIntervalMs;
                    }
                    else if (reached (now, nextRejoin))
                    {
                        nextRejoin = now + rejoinIntervalMs;
                        rejoin (now);
                    }
                }
                else
                {
                    restoreConnections (now);
                    if (reached (now, nextRead))
                    {
                        nextRead = now + pollIntervalMs;
                        readConnections (now);
                    }
                }
            }
            // The message thread stops the callback when the server has gone,
            // and starts it again when a server is back or its block size has
            // changed.
            const bool gone = serverGone.load();
            const int g = generation.load();
            if (gone != knownGone || g != knownGeneration)
            {
                knownGone = gone;
                knownGeneration = g;
                triggerAsyncUpdate();
            }
        }
    }

    /** Joins a new server with the ports the device had, and sets about
        restoring their connections. */
    void rejoin (juce::uint32 now)
    {
        if (! openClient())
            return;
        if (! registerPorts (inputPortNames, JackPortIsInput, inputPorts)
            || ! registerPorts (outputPortNames, JackPortIsOutput, outputPorts))
        {
            closeClient();
            return;
        }
        if (wantsMidiPort)
            registerMidiPort();
        if (! activate())
        {
            closeClient();
            return;
        }
        pending = links;
        restoreUntil = now + restoreForMs;
        restoreConnections (now);
    }

    /** Connects what our ports had before the server went, as the other
        ports come back, for a while after joining a new server. */
    void restoreConnections (juce::uint32 now)
    {
        if (pending.empty())
            return;
        if (reached (now, restoreUntil))
        {
            pending.clear();
            return;
        }
        for (auto link = pending.begin(); link != pending.end();)
        {
            auto* ours = portNamed (link->ours);
            if (ours == nullptr)
            {
                link = pending.erase (link);
                continue;
            }
            // JACK refuses connections to a program's ports until it has
            // activated its client: those are tried again.
            const bool input = (jack_port_flags (ours) & JackPortIsInput) != 0;
            const auto* peer = link->peer.toRawUTF8();
            const int result = jack_port_by_name (client, peer) == nullptr ? -1
                               : input ? jack_connect (client, peer, jack_port_name (ours))
                                       : jack_connect (client, jack_port_name (ours), peer);
            if (result == 0 || result == EEXIST)
                link = pending.erase (link);
            else
                ++link;
        }
    }

    /** Notes the connections of our ports, and forgets those gone for a
        while (but not while connections are being restored). */
    void readConnections (juce::uint32 now)
    {
        forEachPort ([&] (jack_port_t* port) {
            if (const char** peers = jack_port_get_all_connections (client, port))
            {
                const auto ours = juce::String::fromUTF8 (jack_port_short_name (port));
                for (int i = 0; peers[i] != nullptr; ++i)
                {
                    const auto peer = juce::String::fromUTF8 (peers[i]);
                    auto known = std::find_if (links.begin(), links.end(),
                                               [&] (const Link& l) { return l.ours == ours && l.peer == peer; });
                    if (known != links.end())
                        known->seen = now;
                    else
                        links.push_back ({ ours, peer, now });
                }
                jack_free (peers);
            }
        });
        if (! pending.empty() || serverGone.load())
            return;
        links.erase (std::remove_if (links.begin(), links.end(),
                                     [now] (const Link& l) { return now - l.seen > forgetAfterMs; }),
                     links.end());
    }

    //==============================================================================
    // The audio callback: started and stopped on the message thread.

    /** Starts the callback with the current server's figures. */
    void prepare()
    {
        const int g = generation.load();
        owner->audioDeviceAboutToStart (this);
        running = true;
        preparedGeneration.store (g);
        const juce::SpinLock::ScopedLockType lock (callbackLock);
        callback = owner;
    }

    /** Stops the callback, once no block is inside it. */
    void unprepare()
    {
        {
            const juce::SpinLock::ScopedLockType lock (callbackLock);
            callback = nullptr;
        }
        if (running)
            owner->audioDeviceStopped();
        running = false;
    }

    void handleAsyncUpdate() override
    {
        if (owner == nullptr)
            return;
        if (serverGone.load())
            unprepare();
        else if (! running || preparedGeneration.load() != generation.load())
        {
            unprepare();
            prepare();
        }
    }

    //==============================================================================
    // JACK's threads.

    // JACK's real-time thread: the MIDI events go to the sink, then the
    // callback gets the port buffers. While the message thread is swapping
    // the callback, or has not yet prepared it for the server's current
    // figures, the block is silence.
    static int processCallback (jack_nframes_t frames, void* arg)
    {
        auto& d = *static_cast<JackDevice*> (arg);
        if (auto* port = d.midiPort.load())
            passMidi (jack_port_get_buffer (port, frames));

        for (size_t i = 0; i < d.inputPorts.size(); ++i)
            d.inputBuffers[i] = static_cast<float*> (jack_port_get_buffer (d.inputPorts[i], frames));
        for (size_t i = 0; i < d.outputPorts.size(); ++i)
            d.outputBuffers[i] = static_cast<float*> (jack_port_get_buffer (d.outputPorts[i], frames));

        const juce::SpinLock::ScopedTryLockType lock (d.callbackLock);
        if (lock.isLocked() && d.callback != nullptr && d.preparedGeneration.load() == d.generation.load())
        {
            d.callback->audioDeviceIOCallbackWithContext (const_cast<const float* const*> (d.inputBuffers.data()),
                                                         (int) d.inputPorts.size(), d.outputBuffers.data(),
                                                         (int) d.outputPorts.size(), (int) frames, {});
        }
        else
        {
            for (size_t i = 0; i < d.outputPorts.size(); ++i)
                juce::FloatVectorOperations::clear (d.outputBuffers[i], (int) frames);
        }
        return 0;
    }

    static void passMidi (void* buffer)
    {
        midiSinkUsers.fetch_add (1);
        if (auto* sink = midiSink.load())
        {
            const auto count = jack_midi_get_event_count (buffer);
            for (jack_nframes_t i = 0; i < count; ++i)
            {
                jack_midi_event_t event {};
                if (jack_midi_event_get (&event, buffer, i) == 0)
                    sink->handleJackMidi (event.buffer, (int) event.size);
            }
        }
        midiSinkUsers.fetch_sub (1);
    }

    static int xrunCallback (void* arg)
    {
        static_cast<JackDevice*> (arg)->xruns.fetch_add (1);
        return 0;
    }

    // A new block size: the callback is started again with it.
    static int bufferSizeCallback (jack_nframes_t frames, void* arg)
    {
        auto& d = *static_cast<JackDevice*> (arg);
        if (d.blockSize.exchange (frames) != frames)
            d.generation.fetch_add (1);
        return 0;
    }

    // The server went away. JACK allows no call on the client from here, so
    // the watcher closes it and looks for a new server.
    static void shutdownCallback (jack_status_t, const char*, void* arg)
    {
        auto& d = *static_cast<JackDevice*> (arg);
        d.serverGone.store (true);
        d.notify();
    }

    //==============================================================================
    juce::CriticalSection clientLock;
    jack_client_t* client = nullptr;
    /** No live client: its server went away, or none was found. */
    std::atomic<bool> serverGone { true };
    juce::String lastError;
    bool deviceIsOpen = false;
    std::atomic<int> xruns { 0 };
    std::atomic<jack_nframes_t> sampleRate { 0 }, blockSize { 0 };
    /** Counts the changes of client or block size, which the callback must be prepared for. */
    std::atomic<int> generation { 0 };

    std::vector<jack_port_t*> inputPorts, outputPorts;
    std::atomic<jack_port_t*> midiPort { nullptr };
    juce::StringArray inputPortNames, outputPortNames; ///< Our ports' short names, to register again.
    bool wantsMidiPort = false;
    juce::BigInteger activeInputs, activeOutputs;
    juce::StringArray knownInputNames, knownOutputNames;
    std::vector<float*> inputBuffers, outputBuffers;

    std::vector<Link> links;   ///< The connections of our ports, kept by the watcher.
    std::vector<Link> pending; ///< Those still to restore after joining a new server.
    juce::uint32 restoreUntil = 0;

    // The callback given by the device manager (message thread), whether it
    // has been told to start, and the generation it was prepared for.
    juce::AudioIODeviceCallback* owner = nullptr;
    bool running = false;
    std::atomic<int> preparedGeneration { -1 };

    juce::SpinLock callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class JackDeviceType final : public juce::AudioIODeviceType
{
public:
    JackDeviceType() : juce::AudioIODeviceType ("JACK") {}

    void scanForDevices() override
    {
        inputNames.clear();
        outputNames.clear();
        jack_status_t status {};
        if (auto* probe = jack_client_open ("BrindlecrestProbe", JackNoStartServer, &status))
        {
            for (const auto& port : portNames (probe, JackPortIsOutput))
                if (clientOf (port) != clientName)
                    inputNames.addIfNotAlreadyThere (clientOf (port));
            for (const auto& port : portNames (probe, JackPortIsInput))
                if (clientOf (port) != clientName)
                    outputNames.addIfNotAlreadyThere (clientOf (port));
            jack_client_close (probe);
        }
    }

    juce::StringArray getDeviceNames (bool wantInputNames) const override { return wantInputNames ? inputNames : outputNames; }

    // The sound card's own ports ("system") when JACK has them.
    int getDefaultDeviceIndex (bool forInput) const override
    {
        return juce::jmax (0, (forInput ? inputNames : outputNames).indexOf ("system"));
    }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        if (auto* d = dynamic_cast<JackDevice*> (device))
            return asInput ? inputNames.indexOf (d->inputName) : outputNames.indexOf (d->outputName);
        return -1;
    }

    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override
    {
        if (inputNames.contains (inputDeviceName) || outputNames.contains (outputDeviceName))
            return new JackDevice (inputDeviceName, outputDeviceName);
        return nullptr;
    }

private:
    juce::StringArray inputNames, outputNames;
};
} // namespace

std::unique_ptr<juce::AudioIODeviceType> makeJackDeviceType()
{
    // The device manager scans the types it makes itself; one added later
    // comes scanned, so that a saved setup naming it can open at once.
    auto type = std::make_unique<JackDeviceType>();
    type->scanForDevices();
    return type;
}

bool jackServerGone (juce::AudioIODevice* device)
{
    auto* d = dynamic_cast<JackDevice*> (device);
    return d != nullptr && d->waitingForServer();
}

void setJackMidiSink (MidiSink* sink)
{
    auto* previous = midiSink.exchange (sink);
    if (sink != nullptr)
        for (auto* device : openDevices())
            device->addMidiPort();
    if (previous != nullptr && previous != sink)
        while (midiSinkUsers.load() != 0)
            std::this_thread::yield();
}
} // namespace standalone
