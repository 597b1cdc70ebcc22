// The Standalone app's JACK device type: one JACK port per channel in use.

#include "StandaloneJack.h"

#include <jack/jack.h>

#include <atomic>
#include <vector>

namespace standalone
{
namespace
{
constexpr const char* clientName = "Brindlecrest";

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

class JackDevice final : public juce::AudioIODevice, private juce::AsyncUpdater
{
public:
    JackDevice (const juce::String& inputClient, const juce::String& outputClient)
        : juce::AudioIODevice (outputClient.isNotEmpty() ? outputClient : inputClient, "JACK"),
          inputName (inputClient), outputName (outputClient)
    {
        jack_status_t status {};
        client = jack_client_open (clientName, JackNoStartServer, &status);
        if (client == nullptr)
            lastError = "No JACK server is running";
    }

    ~JackDevice() override
    {
        cancelPendingUpdate();
        close();
        if (client != nullptr)
            jack_client_close (client);
    }

    const juce::String inputName, outputName;

    juce::StringArray getOutputChannelNames() override { return shortNames (sinks()); }
    juce::StringArray getInputChannelNames() override { return shortNames (sources()); }

    juce::Array<double> getAvailableSampleRates() override
    {
        if (client == nullptr)
            return {};
        return { (double) jack_get_sample_rate (client) };
    }

    juce::Array<int> getAvailableBufferSizes() override
    {
        if (client == nullptr)
            return {};
        return { (int) jack_get_buffer_size (client) };
    }

    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }
    int getCurrentBufferSizeSamples() override { return client != nullptr ? (int) jack_get_buffer_size (client) : 0; }
    double getCurrentSampleRate() override { return client != nullptr ? (double) jack_get_sample_rate (client) : 0.0; }
    int getCurrentBitDepth() override { return 32; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double /*sampleRate*/, int /*bufferSize*/) override
    {
        close();
        if (client == nullptr)
            return lastError = "No JACK server is running";
        lastError.clear();

        // A port for each channel switched on, numbered in order: in_1,
        // out_1, out_2. Each is wired to the chosen client's port of the
        // same channel.
        auto addPorts = [this] (const juce::BigInteger& wanted, const juce::StringArray& peers, const char* prefix,
                                unsigned long flags, std::vector<jack_port_t*>& ports, juce::StringArray& wiring,
                                juce::BigInteger& active) {
            for (int i = 0; i < peers.size(); ++i)
                if (wanted[i])
                    if (auto* port = jack_port_register (client, (prefix + juce::String ((int) ports.size() + 1)).toRawUTF8(),
                                                         JACK_DEFAULT_AUDIO_TYPE, flags, 0))
                    {
                        ports.push_back (port);
                        wiring.add (peers[i]);
                        active.setBit (i);
                    }
        };
        addPorts (inputChannels, sources(), "in_", JackPortIsInput, inputPorts, inputWiring, activeInputs);
        addPorts (outputChannels, sinks(), "out_", JackPortIsOutput, outputPorts, outputWiring, activeOutputs);
        inputBuffers.assign (inputPorts.size() + 1, nullptr);
        outputBuffers.assign (outputPorts.size() + 1, nullptr);

        jack_set_process_callback (client, processCallback, this);
        jack_set_xrun_callback (client, xrunCallback, this);
        jack_on_info_shutdown (client, shutdownCallback, this);
        if (jack_activate (client) != 0)
        {
            lastError = "JACK refused to start the client";
            close();
            return lastError;
        }
        deviceIsOpen = true;
        for (size_t i = 0; i < inputPorts.size(); ++i)
            jack_connect (client, inputWiring[(int) i].toRawUTF8(), jack_port_name (inputPorts[i]));
        for (size_t i = 0; i < outputPorts.size(); ++i)
            jack_connect (client, jack_port_name (outputPorts[i]), outputWiring[(int) i].toRawUTF8());
        return {};
    }

    void close() override
    {
        stop();
        if (client != nullptr && ! serverGone.load())
        {
            if (deviceIsOpen)
                jack_deactivate (client);
            for (auto* port : inputPorts)
                jack_port_unregister (client, port);
            for (auto* port : outputPorts)
                jack_port_unregister (client, port);
        }
        inputPorts.clear();
        outputPorts.clear();
        inputWiring.clear();
        outputWiring.clear();
        activeInputs.clear();
        activeOutputs.clear();
        deviceIsOpen = false;
    }

    bool isOpen() override { return deviceIsOpen; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! deviceIsOpen || newCallback == callback)
            return;
        stop();
        if (newCallback != nullptr)
        {
            newCallback->audioDeviceAboutToStart (this);
            const juce::SpinLock::ScopedLockType lock (callbackLock);
            callback = newCallback;
        }
    }

    void stop() override
    {
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const juce::SpinLock::ScopedLockType lock (callbackLock);
            std::swap (old, callback);
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getXRunCount() const noexcept override { return xruns.load(); }

    int getOutputLatencyInSamples() override { return latencyOf (outputPorts, JackPlaybackLatency); }
    int getInputLatencyInSamples() override { return latencyOf (inputPorts, JackCaptureLatency); }

private:
    juce::StringArray sources() const { return portsOf (portNames (client, JackPortIsOutput), inputName); }
    juce::StringArray sinks() const { return portsOf (portNames (client, JackPortIsInput), outputName); }

    static juce::StringArray shortNames (const juce::StringArray& fullNames)
    {
        juce::StringArray names;
        for (const auto& name : fullNames)
            names.add (name.fromFirstOccurrenceOf (":", false, false));
        return names;
    }

    int latencyOf (const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode) const
    {
        int latency = 0;
        for (auto* port : ports)
        {
            jack_latency_range_t range {};
            jack_port_get_latency_range (port, mode, &range);
            latency = juce::jmax (latency, (int) range.max);
        }
        return latency;
    }

    // JACK's real-time thread: the callback gets the port buffers; while the
    // message thread is swapping the callback, the block is silence.
    static int processCallback (jack_nframes_t frames, void* arg)
    {
        auto& d = *static_cast<JackDevice*> (arg);
        for (size_t i = 0; i < d.inputPorts.size(); ++i)
            d.inputBuffers[i] = static_cast<float*> (jack_port_get_buffer (d.inputPorts[i], frames));
        for (size_t i = 0; i < d.outputPorts.size(); ++i)
            d.outputBuffers[i] = static_cast<float*> (jack_port_get_buffer (d.outputPorts[i], frames));

        const juce::SpinLock::ScopedTryLockType lock (d.callbackLock);
        if (lock.isLocked() && d.callback != nullptr)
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

    static int xrunCallback (void* arg)
    {
        static_cast<JackDevice*> (arg)->xruns.fetch_add (1);
        return 0;
    }

    // The server went away: no JACK call may be made here, so the device is
    // closed on the message thread.
    static void shutdownCallback (jack_status_t, const char*, void* arg)
    {
        auto& d = *static_cast<JackDevice*> (arg);
        d.serverGone.store (true);
        d.triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override
    {
        close();
        lastError = "The JACK server stopped";
    }

    jack_client_t* client = nullptr;
    juce::String lastError;
    bool deviceIsOpen = false;
    std::atomic<bool> serverGone { false };
    std::atomic<int> xruns { 0 };

    std::vector<jack_port_t*> inputPorts, outputPorts;
    juce::StringArray inputWiring, outputWiring;
    juce::BigInteger activeInputs, activeOutputs;
    std::vector<float*> inputBuffers, outputBuffers;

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
} // namespace standalone
