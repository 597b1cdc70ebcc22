#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "../dsp/DcBlocker.h"
#include "../dsp/FFTFilt.h"
#include "../dsp/Fiveband.h"
#include "../dsp/Pedal.h"
#include "../dsp/RCfilt.h"
#include "../dsp/RateStream.h"
#include "../dsp/Resampler.h"
#include "../dsp/Sos.h"
#include "../dsp/SosWavefront.h"
#include "../dsp/ValveStage.h"
#include "../dsp/HalfBandOversampler.h"
#include "../dsp/ValveAntialias.h"

#include <atomic>
#include <memory>
#include <vector>


/** The amplifier: a mono guitar signal in, one or two identical channels out.

    The chain runs at a base rate of 44.1 or 48 kHz; hosts at two or four
    times a base rate are converted down before it and up after it. Every
    stage passes over the whole block in place before the next one starts.

    Threads: processBlock runs on the host's audio thread and never allocates,
    locks or waits. Loading a new loudspeaker model is cheap and happens on the
    audio thread at the next block boundary. A new reverb (type or quality) is
    built on a background thread into a second convolver and switched in at a
    block boundary; offline (non-real-time) renders build it synchronously at
    the block boundary instead, so that renders are repeatable.

    Memory: the reverb's transformed responses are shared by every instance
    of the process that plays the same settings; each instance allocates the
    running state its settings need when it is prepared, and the background
    thread allocates what a new reverb needs before the switch and frees the
    old one after it. A pedal's state is allocated the first time the pedal
    is on (at preparation, else by the background thread, after which it
    plays). The audio thread neither allocates nor frees.
*/
class BrindlecrestAudioProcessor : public juce::AudioProcessor,
                                   public juce::AudioProcessorListener
{
public:
    static constexpr int numPedals = 5;
    static constexpr int numParameters = 62;
    static constexpr int maxBlockSize = Frame::maxBlockLength;
    static constexpr int minReverbBaseBlock = 64;
    static constexpr const char* stateTag = "BRINDLECRESTSETTINGS";

    BrindlecrestAudioProcessor();
    ~BrindlecrestAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float) override;

    /** Runs each of the three valve stages (the preamplifier's body and
        detail stages and the power stage) at `factor` times the base rate
        (1, 2, 4, 8 or 16; anything else counts as 1), with band-limited
        conversion around it and the curve applied with antiderivative
        anti-aliasing, so that what the curves add above half the base rate
        is filtered away instead of folding back. The linear filters stay
        at the base rate. Not a parameter: a rendering quality, kept in the
        saved state (valveOversamplingAttribute) when it is above 1.

        Any thread but the audio thread, at any time. Before preparation it
        takes effect with prepareToPlay. Once prepared, the conversions for
        the new factor are built on the background thread (offline: while
        the next block waits) and switched in, the output faded out before
        and the input faded in after (valveFadeSeconds each); the
        audio thread neither allocates nor waits for it. With a factor above
        1 the output is delayed by getLatencySamples() (the conversions'
        delay, twice), which is announced to the host once the new
        conversions play. The chain starts afresh at the switch (echoes and
        reverb tails end there). */
    void setValveOversampling (int factor);
    static constexpr bool isValveOversamplingFactor (int factor) noexcept
    {
        return factor == 1 || factor == 2 || factor == 4 || factor == 8 || factor == 16;
    }
    /** The factor asked for last. */
    int getValveOversampling() const noexcept { return valveOversampling.load(); }
    /** The delay that valve oversampling by the factor adds, in milliseconds
        (0 for 1): what the host is told, at the base rate the instance plays
        at (48 kHz before it is prepared). */
    double valveOversamplingDelayMs (int factor) const noexcept;

    /** How a menu names the factor: "Off (no delay)" for 1, else e.g.
        "8x (3.0 ms delay)" with valveOversamplingDelayMs. */
    juce::String valveOversamplingChoiceText (int factor) const;
    /** The factor the audio thread plays now, and its delay at the host
        rate (what the host is told, on the message thread, soon after). */
    int getPlayingValveOversampling() const noexcept { return playingValveFactor.load(); }
    int getPlayingValveLatency() const noexcept { return playingValveLatency.load(); }
    /** The settings element's attribute that carries a factor above 1. */
    static constexpr const char* valveOversamplingAttribute = "valveOversampling";
    static constexpr double valveFadeSeconds = 0.01;

    /** Decimates the impulse response that reverbType2 selects for the base
        rate `rate` by the factor hqReverb selects, and sets up the active
        convolver for base-rate blocks of baseBlock samples. Not for the audio
        thread. */
    void initFFTfilt (int rate, int baseBlock);

    //==============================================================================
    // What the editor reads: the pedals' descriptions and the slot order.
    Pedal pedals[numPedals];
    juce::AudioParameterInt* orderParams[numPedals] {};

    // The amplifier parameters, named after their IDs.
    juce::AudioParameterFloat* preGainBody1 = nullptr;
    juce::AudioParameterFloat* preGainDetail1 = nullptr;
    juce::AudioParameterFloat* preGainBody2 = nullptr;
    juce::AudioParameterFloat* preGainDetail2 = nullptr;
    juce::AudioParameterFloat* cleanEQ1 = nullptr;
    juce::AudioParameterFloat* driveEQ1 = nullptr;
    juce::AudioParameterFloat* cleanEQ2 = nullptr;
    juce::AudioParameterFloat* driveEQ2 = nullptr;
    juce::AudioParameterFloat* cleanEQ3 = nullptr;
    juce::AudioParameterFloat* driveEQ3 = nullptr;
    juce::AudioParameterFloat* cleanEQ4 = nullptr;
    juce::AudioParameterFloat* driveEQ4 = nullptr;
    juce::AudioParameterFloat* cleanEQ5 = nullptr;
    juce::AudioParameterFloat* driveEQ5 = nullptr;
    juce::AudioParameterFloat* volume = nullptr;
    juce::AudioParameterBool* pedalboard = nullptr;
    juce::AudioParameterFloat* volumeClean = nullptr;
    juce::AudioParameterFloat* volumeDrive = nullptr;
    juce::AudioParameterFloat* presence = nullptr;
    juce::AudioParameterFloat* reverb = nullptr;
    juce::AudioParameterBool* reverbType2 = nullptr;
    juce::AudioParameterBool* chanelDrive = nullptr;
    juce::AudioParameterBool* midboost1 = nullptr;
    juce::AudioParameterBool* midboost2 = nullptr;
    juce::AudioParameterBool* hqReverb = nullptr;
    juce::AudioParameterBool* boost1 = nullptr;
    juce::AudioParameterBool* boost2 = nullptr;
    juce::AudioParameterInt* cab = nullptr;
    juce::AudioParameterFloat* levelIn = nullptr;
    juce::AudioParameterFloat* levelOut = nullptr;

    /** The symbol of a parameter group's name: lower case, every character
        other than a letter or digit replaced by '_' ("Clean channel" gives
        "clean_channel"). Groups with the same name share it. */
    static juce::String groupSymbol (const juce::String& name);

    /** The processor constructed last on the calling thread. A format binding
        that wraps the framework's entry point uses it to find the processor
        the framework has just created for a new instance. */
    static BrindlecrestAudioProcessor* lastCreatedOnThisThread() noexcept;

    /** Decodes a saved-state block (binary envelope around one XML element).
        Returns null for anything that is not a complete, well-formed document,
        and the reason in `error` when that is given. */
    static std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes, juce::String* error = nullptr);

    /** Restores the parameters from a decoded state: each parameter named in
        it takes its saved value (limited to its range; a value that is not a
        finite number is skipped), the rest keep theirs. False, with nothing
        changed, when the element is not a Brindlecrest state. A valid
        valveOversampling attribute sets the valve oversampling; without one
        the setting stays as it is. */
    bool restoreState (const juce::XmlElement& state);

    //==============================================================================
    // The DSP state. Public so that tests and benchmarks can look inside;
    // nothing else touches it.

    /** A convolver and the reverb settings it plays. */
    struct ReverbSlot
    {
        FFTFilt convolver;
        int factor = 4;    ///< Decimation of the reverb rate below the base rate.
        int blockLength = 1; ///< The convolver's block, in reverb-rate samples.
        int config = -1;   ///< The reverb settings it was built for (reverbConfig()).
    };

    // Scratch for one block, each value written before it is read. Not
    // cleared, so that the pages a short block never reaches are never
    // touched (they cost no memory).
    float presenceBuffer[maxBlockSize];
    float reverbBuffer[maxBlockSize];
    float detailBuffer[maxBlockSize];
    int baseRate = 0;
    int baseBlockSize = 0;
    int rateFactor = 0; ///< Host rate / base rate: 1, 2 or 4; 0 for a rate the chain does not run at.

    Sos speakerCascade, speakerLowPass, speakerHighPass;
    int speakerModel = 6;
    const float* speakerSosBase = nullptr;
    const float* speakerGainBase = nullptr;
    const float* speakerLowPassTables[2] {};  ///< Section table, gain vector.
    const float* speakerHighPassTables[2] {}; ///< Section table, gain vector.

    Fiveband cleanEq, driveEq;
    wavefront::Layout preampLayout, speakerLayout; ///< The body and detail pair's lanes, the loudspeaker's.
    ValveStage bodyValve, detailValve, powerValve;
    Sos bodyNoMid, detailNoMid, bodyMid, detailMid;
    RCfilt inputHighPass, driveHighPass, presenceLowPass, presenceHighPass;

    StreamDecimator reverbDown2, reverbDown4;
    StreamInterpolator reverbUp2, reverbUp4;
    ReverbSlot reverbSlots[2];
    std::atomic<int> activeReverbSlot { 0 };
    std::atomic<int> reverbBuilds { 0 };   ///< Reverbs built since construction.
    std::atomic<int> reverbSwitches { 0 }; ///< Built reverbs switched in by the audio thread.
    std::atomic<int> reverbReleases { 0 }; ///< Reverbs switched away from whose memory went.

    StreamDecimator hostDown2, hostDown4;
    StreamInterpolator hostUp2, hostUp4;
    DcBlocker outputDcBlocker; ///< At the host rate, after everything else.

    float inputPeak = 0.0f, outputPeak = 0.0f;
    int meterCount = 0, meterWindow = 0;

    /** The three valve stages' conversions for one oversampling factor. */
    struct ValveConversions
    {
        int factor = 1;
        int latency = 0; ///< At the host rate.
        std::unique_ptr<HalfBandOversampler> body, detail, power;
        ValveAntialias bodyAntialias, detailAntialias, powerAntialias;
    };
    /** The conversions the audio thread plays, and a second set built aside
        for a change of factor. */
    ValveConversions valveSlots[2];
    std::atomic<int> activeValveSlot { 0 };
    std::atomic<int> valveSwitches { 0 }; ///< Conversions switched in by the audio thread.
    std::atomic<int> valveReleases { 0 }; ///< Conversions switched away from whose memory went.

    /** The convolver the audio thread plays. */
    FFTFilt& reverbConvolver() noexcept { return reverbSlots[activeReverbSlot.load()].convolver; }

    /** True while a reverb change is waiting to be built or switched in. */
    bool reverbChangePending() const noexcept;

    /** The settings of the reverb the audio thread plays (reverbConfig()). */
    int playingReverbConfig() const noexcept { return activeReverbConfig.load(); }

    /** Runs pending reverb rebuilds and publishes the meters to the host, as
        the background thread does; for tests and hosts without that thread. */
    void serviceBackgroundWork();

    /** Tells the host and the parameter listeners about the meters, on the
        message thread, when the background work asks for it. */
    struct MeterNotifier : public juce::AsyncUpdater
    {
        explicit MeterNotifier (BrindlecrestAudioProcessor& p) : owner (p) {}
        void handleAsyncUpdate() override;
        BrindlecrestAudioProcessor& owner;
    };
    MeterNotifier meterNotifier { *this };

    /** Tells the host the delay of the valve conversions that play, on the
        message thread (the framework's latency is no atomic, and hosts read
        it there). */
    struct LatencyAnnouncer : public juce::AsyncUpdater
    {
        explicit LatencyAnnouncer (BrindlecrestAudioProcessor& p) : owner (p) {}
        void handleAsyncUpdate() override { owner.setLatencySamples (owner.getPlayingValveLatency()); }
        BrindlecrestAudioProcessor& owner;
    };
    LatencyAnnouncer latencyAnnouncer { *this };

private:
    /** Builds reverbs aside and publishes the meters, off the audio thread. */
    class BackgroundWorker : public juce::Thread
    {
    public:
        explicit BackgroundWorker (BrindlecrestAudioProcessor& p) : juce::Thread ("Brindlecrest worker"), owner (p) {}

        void run() override
        {
            while (! threadShouldExit())
            {
                owner.serviceBackgroundWork();
                wait (10);
            }
        }

    private:
        BrindlecrestAudioProcessor& owner;
    };

    void startBackgroundWorker();
    void stopBackgroundWorker();
    void processPiece (juce::AudioBuffer<float>& buffer, int start, int length);
    /** A valve stage over n base-rate samples; when oversampled, through the
        conversions and the anti-aliased curve. */
    static void applyValve (const ValveStage& stage, HalfBandOversampler* oversampler, ValveAntialias& antialias,
                            float* x, int n) noexcept;
    /** Builds the conversions for `factor` at the prepared rates. */
    void buildValveConversions (ValveConversions& slot, int factor);
    void serviceValves (bool offlineRequest);
    /** Audio thread, at the host rate, in place: the output's fade before a
        switch to built conversions (and the switch itself), and the input's
        fade after it. */
    void fadeOutForValveSwitch (float* x, int n) noexcept;
    void fadeInAfterValveSwitch (float* x, int n) noexcept;
    void switchToBuiltValves() noexcept;
    /** The chain at the base rate, in place; with dcAfter the block then
        passes through that DC blocker too. */
    void runBaseRateChain (Frame& frame, DcBlocker* dcAfter = nullptr);
    void runPedals (Frame& frame, bool boardGroup);
    void addReverb (Frame& frame);
    void applyPendingChanges();
    void loadSpeakerModel (int cabinet);
    void buildReverb (ReverbSlot& slot, int rate, int baseBlock, int config);
    /** Offline: has the background thread build the reverb the parameters ask
        for and the state of pedals switched on, and waits for it, so that the
        audio thread allocates nothing. */
    void buildOffline();
    void serviceReverb (bool offlineRequest);
    void servicePedals (bool offlineRequest);
    /** The pedals' and the reverb's builds, as the background thread runs them. */
    void serviceBuilds (bool offlineRequest);
    bool pedalsWantState() const noexcept;
    void allocateWantedPedalStates();
    void switchToBuiltReverb();
    void resetReverbPath();
    void resetSignalState();
    void resetMeters();
    void updateMeters (int numSamples);
    void setMeter (juce::AudioParameterFloat* meter, float value);
    void publishMeters();
    int reverbConfig() const noexcept;
    int reverbBaseBlock() const noexcept;

    bool publishesProgramList() const noexcept;
    void addPedalParameters (int pedalIndex, std::vector<std::unique_ptr<juce::AudioProcessorParameter>>& created);
    void addAmplifierParameters (std::vector<std::unique_ptr<juce::AudioProcessorParameter>>& created);
    void groupParameters (std::vector<std::unique_ptr<juce::AudioProcessorParameter>> created);

    static thread_local BrindlecrestAudioProcessor* lastCreated;

    std::atomic<bool> prepared { false };
    bool lastBlockOffline = false; ///< Audio thread: whether the last block was rendered offline.

    // Reactions to parameter changes. The listener (any thread) and the block
    // start (audio thread) only record requests; see the class comment.
    std::atomic<bool> cabChangeRequested { false };
    int appliedCabinet = 0;                        ///< Audio thread only.
    // A reverb is wanted whenever the parameters' settings differ from the
    // playing reverb's; one build and one switch follow, however many
    // announcements the change made.
    std::atomic<int> activeReverbConfig { -1 };
    enum BuildState { buildIdle, buildRunning, buildReady };
    std::atomic<int> buildState { buildIdle };
    juce::CriticalSection buildLock; ///< Serialises builders; never taken on the audio thread in real time.
    std::atomic<bool> offlineBuildWanted { false };
    juce::WaitableEvent offlineBuildDone;

    std::atomic<bool> metersChanged { false };
    std::atomic<juce::uint32> lastMeterPublish { 0 };

    std::unique_ptr<BackgroundWorker> worker;

    // A change of valve oversampling: built aside, then switched in by the
    // audio thread between a fade out and a fade in.
    std::atomic<int> valveBuildState { buildIdle };
    std::atomic<int> playingValveFactor { 1 }, playingValveLatency { 0 };
    std::atomic<int> announcedValveLatency { 0 }; ///< Background thread's record of what it asked to announce.
    enum class ValveFade { none, out, in };
    ValveFade valveFade = ValveFade::none; ///< Audio thread only, as are the two below.
    int valveFadeLength = 1;
    int valveFadePosition = 0;

    std::atomic<int> valveOversampling { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrindlecrestAudioProcessor)
};
