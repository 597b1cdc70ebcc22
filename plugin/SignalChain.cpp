// Preparation for a sample rate, the signal chain run for every block, and the
// way parameter changes that reload tables reach it.

#include "PluginProcessor.h"

#include "../dsp/SosWavefront.h"
#include "../tables/Tables.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <limits>
#include <mutex>
#include <array>

namespace
{
// Corner frequencies of the RC filters, as 2 pi fc.
constexpr float twoPiFc20k = 125663.71f;
constexpr float twoPiFc2500 = 15707.964f;
constexpr float twoPiFc8 = 50.265484f;

// The output's DC blocker: far below anything a guitar cabinet reproduces.
constexpr double outputDcCorner = 5.0;

/** A parameter's value, or a fallback when a misbehaving host made it
    non-finite. */
inline float safeValue (float v, float fallback) noexcept
{
    return std::isfinite (v) ? v : fallback;
}

inline bool isOn (const juce::AudioParameterBool* p) noexcept
{
    return p->get();
}

/** The largest of a block's absolute values, 8 samples at a time. With
    clearNonFinite every infinity and NaN is first replaced by +0 in x and
    counts as 0; without, *finite is cleared when there is one (the peak then
    means nothing). Maxima are exact, so the order of comparison cannot change
    the result. */
float blockPeakOf (float* x, int n, bool clearNonFinite, bool* finite) noexcept
{
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    __m128 peak0 = _mm_setzero_ps(), peak1 = _mm_setzero_ps();
    __m128 ok = _mm_castsi128_ps (_mm_set1_epi32 (-1));
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m128 a = _mm_loadu_ps (x + i), b = _mm_loadu_ps (x + i + 4);
        __m128 absA = _mm_and_ps (a, absMask), absB = _mm_and_ps (b, absMask);
        const __m128 finiteA = _mm_cmple_ps (absA, largest), finiteB = _mm_cmple_ps (absB, largest); // false for NaN
        if (clearNonFinite)
        {
            _mm_storeu_ps (x + i, _mm_and_ps (a, finiteA));
            _mm_storeu_ps (x + i + 4, _mm_and_ps (b, finiteB));
            absA = _mm_and_ps (absA, finiteA);
            absB = _mm_and_ps (absB, finiteB);
        }
        ok = _mm_and_ps (ok, _mm_and_ps (finiteA, finiteB));
        peak0 = _mm_max_ps (peak0, absA);
        peak1 = _mm_max_ps (peak1, absB);
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_max_ps (peak0, peak1));
    float peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
    bool allFinite = _mm_movemask_ps (ok) == 0xf;
    for (; i < n; ++i)
    {
        float a = std::abs (x[i]);
        if (! (a <= std::numeric_limits<float>::max()))
        {
            allFinite = false;
            if (clearNonFinite)
                x[i] = a = 0.0f;
        }
        peak = std::max (peak, a);
    }
    if (finite != nullptr)
        *finite = allFinite;
    return peak;
}

inline void scale (float* x, int n, float g) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] *= g;
}
} // namespace

//==============================================================================
BrindlecrestAudioProcessor::~BrindlecrestAudioProcessor()
{
    // Any reverb build in flight finishes before the state it writes goes.
    stopBackgroundWorker();
    meterNotifier.cancelPendingUpdate();
    latencyAnnouncer.cancelPendingUpdate();
    removeListener (this);
    if (lastCreated == this)
        lastCreated = nullptr;
}

void BrindlecrestAudioProcessor::startBackgroundWorker()
{
    if (worker == nullptr)
        worker = std::make_unique<BackgroundWorker> (*this);
    if (! worker->isThreadRunning())
        worker->startThread();
}

void BrindlecrestAudioProcessor::stopBackgroundWorker()
{
    if (worker != nullptr)
        worker->stopThread (10000);
}

//==============================================================================
int BrindlecrestAudioProcessor::reverbConfig() const noexcept
{
    return (isOn (reverbType2) ? 1 : 0) | (isOn (hqReverb) ? 2 : 0);
}

bool BrindlecrestAudioProcessor::reverbChangePending() const noexcept
{
    return buildState.load() != buildIdle || reverbConfig() != activeReverbConfig.load();
}

namespace
{
/** The reverb's transformed responses, shared by every processor in the
    process: building one decimates a response of up to 90,596 samples and
    transforms its partitions, and the result depends only on the settings.
    Responses no processor plays are kept, the most recently used first, up
    to a few, so that a new instance with the usual settings finds its
    response ready. */
class ReverbKernels
{
public:
    /** Decimation of the reverb rate below the base rate for a reverb
        configuration: 2 in high quality, else 4. */
    static int factorOf (int config) noexcept { return (config & 2) != 0 ? 2 : 4; }

    static std::shared_ptr<const FFTFilt::Kernel> get (int rate, int config, int blockLength, int framesPerBlock)
    {
        static ReverbKernels cache;
        return cache.find (rate, config, blockLength, framesPerBlock);
    }

private:
    static constexpr size_t unusedKept = 8;

    struct Entry
    {
        std::array<int, 4> key;
        std::shared_ptr<const FFTFilt::Kernel> kernel;
        uint64_t lastUse;
    };

    std::shared_ptr<const FFTFilt::Kernel> find (int rate, int config, int blockLength, int framesPerBlock)
    {
        const int factor = factorOf (config);
        const std::array<int, 4> key { rate, config, blockLength, framesPerBlock };
        const std::lock_guard<std::mutex> sl (lock);
        ++clock;
        for (auto& e : entries)
            if (e.key == key)
            {
                e.lastUse = clock;
                return e.kernel;
            }

        const bool second = (config & 1) != 0;
        const float* source = rate == 44100 ? (second ? tables::sr244100 : tables::sr144100)
                                            : (second ? tables::sr248000 : tables::sr148000);
        const int count = rate == 44100 ? (second ? 82778 : 63932) : (second ? 90596 : 69584);
        std::vector<float> impulse ((size_t) count);
        auto decimator = std::make_unique<Resample>();
        decimator->setup (factor);
        decimator->Apply (source, impulse.data(), count);
        auto kernel = FFTFilt::makeKernel (impulse.data(), count / factor, blockLength, framesPerBlock);

        entries.push_back ({ key, kernel, clock });
        forgetUnused();
        return kernel;
    }

    void forgetUnused()
    {
        // Oldest first among those only the cache holds.
        std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.lastUse > b.lastUse; });
        size_t unused = 0;
        entries.erase (std::remove_if (entries.begin(), entries.end(),
                                       [&unused] (const Entry& e) { return e.kernel.use_count() <= 1 && ++unused > unusedKept; }),
                       entries.end());
    }

    std::mutex lock;
    std::vector<Entry> entries;
    uint64_t clock = 0;
};
} // namespace

void BrindlecrestAudioProcessor::buildReverb (ReverbSlot& slot, int rate, int baseBlock, int config)
{
    slot.convolver.release();
    slot.factor = ReverbKernels::factorOf (config);
    slot.blockLength = std::max (1, baseBlock / slot.factor);
    slot.config = config;
    slot.convolver.setKernel (ReverbKernels::get (rate, config, slot.blockLength, std::max (1, 1024 / baseBlock)));
    reverbBuilds.fetch_add (1);
}

void BrindlecrestAudioProcessor::initFFTfilt (int rate, int baseBlock)
{
    const int config = reverbConfig();
    buildReverb (reverbSlots[activeReverbSlot.load()], rate, baseBlock, config);
    activeReverbConfig.store (config);
}

int BrindlecrestAudioProcessor::reverbBaseBlock() const noexcept
{
    // The convolver is fed through its own buffer, so its block need not be
    // the host's. Below about 64 base-rate samples the partition search finds
    // no FFT size at all and the reverb would fall silent.
    return std::max (baseBlockSize, minReverbBaseBlock);
}

void BrindlecrestAudioProcessor::resetReverbPath()
{
    reverbDown2.setup (2);
    reverbDown4.setup (4);
    reverbUp2.setup (2);
    reverbUp4.setup (4);
}

void BrindlecrestAudioProcessor::switchToBuiltReverb()
{
    // Audio thread, at a block boundary: the built slot becomes the playing
    // one, with a fresh stream into it. The builder sees the new settings
    // before it sees the slot free again.
    const int next = 1 - activeReverbSlot.load();
    activeReverbSlot.store (next);
    activeReverbConfig.store (reverbSlots[next].config);
    resetReverbPath();
    reverbSwitches.fetch_add (1);
    buildState.store (buildIdle);
}

void BrindlecrestAudioProcessor::serviceBackgroundWork()
{
    const bool offlineRequest = offlineBuildWanted.exchange (false);
    serviceBuilds (offlineRequest);
    if (offlineRequest)
        offlineBuildDone.signal();
    publishMeters();
}

void BrindlecrestAudioProcessor::serviceReverb (bool offlineRequest)
{
    // A reverb change: build the reverb the parameters now ask for into the
    // slot the audio thread is not playing; the audio thread switches to it at
    // its next block. Changes that arrive during a build are picked up by the
    // next one, so a burst of changes costs one build of the latest settings.
    // Offline, only a request of the audio thread starts a build (it waits
    // for it), so that a render does not depend on timing.
    if (! prepared || buildState.load() != buildIdle)
        return;
    const juce::ScopedLock sl (buildLock);
    if (buildState.load() != buildIdle)
        return;
    auto& spare = reverbSlots[1 - activeReverbSlot.load()];
    const int config = reverbConfig();
    if ((offlineRequest || ! isNonRealtime()) && config != activeReverbConfig.load())
    {
        buildState.store (buildRunning);
        buildReverb (spare, baseRate, reverbBaseBlock(), config);
        buildState.store (buildReady);
    }
    else if (spare.config != -1)
    {
        // The audio thread switched away from this one: its memory goes.
        spare.convolver.release();
        spare.config = -1;
        reverbReleases.fetch_add (1);
    }
}

bool BrindlecrestAudioProcessor::pedalsWantState() const noexcept
{
    return std::any_of (std::begin (pedals), std::end (pedals), [] (const Pedal& p) { return p.wantsState(); });
}

void BrindlecrestAudioProcessor::allocateWantedPedalStates()
{
    for (auto& pedal : pedals)
        if (pedal.wantsState())
            pedal.allocateState();
}

void BrindlecrestAudioProcessor::servicePedals (bool offlineRequest)
{
    // A pedal switched on for the first time gets its state here; it plays
    // from the audio thread's next block on. Offline, only a request of the
    // audio thread allocates (it waits for it).
    if (! prepared || (isNonRealtime() && ! offlineRequest) || ! pedalsWantState())
        return;
    const juce::ScopedLock sl (buildLock);
    allocateWantedPedalStates();
}

void BrindlecrestAudioProcessor::serviceBuilds (bool offlineRequest)
{
    servicePedals (offlineRequest);
    serviceReverb (offlineRequest);
    serviceValves (offlineRequest);
}

void BrindlecrestAudioProcessor::buildOffline()
{
    if (worker != nullptr && worker->isThreadRunning())
    {
        offlineBuildDone.reset();
        offlineBuildWanted.store (true);
        worker->notify();
        offlineBuildDone.wait (-1);
    }
    else
    {
        serviceBuilds (true); // no background thread: build here
    }
}

void BrindlecrestAudioProcessor::publishMeters()
{
    // The host hears about meter movements on the message thread, where it
    // expects parameter news, at most about 30 times a second; not from the
    // audio thread, where telling the host means taking its locks.
    const auto now = juce::Time::getMillisecondCounter();
    if (now - lastMeterPublish.load() < 30 || ! metersChanged.exchange (false))
        return;
    lastMeterPublish.store (now);
    meterNotifier.triggerAsyncUpdate();
}

void BrindlecrestAudioProcessor::MeterNotifier::handleAsyncUpdate()
{
    for (auto* meter : { owner.levelIn, owner.levelOut })
        meter->sendValueChangedMessageToListeners (static_cast<juce::AudioProcessorParameter*> (meter)->getValue());
}

//==============================================================================
void BrindlecrestAudioProcessor::loadSpeakerModel (int cabinet)
{
    speakerModel = cabinet - 2;
    speakerCascade.setTables (speakerSosBase + 150 * speakerModel, speakerGainBase + 26 * speakerModel, 25);
    speakerLowPass.setTables (speakerLowPassTables[0], speakerLowPassTables[1], 4);
    speakerHighPass.setTables (speakerHighPassTables[0], speakerHighPassTables[1], 3);
}

void BrindlecrestAudioProcessor::applyPendingChanges()
{
    // Cabinet: cheap, so it is done here, at the block boundary. A value set
    // without an announcement (a restored state) is caught by the comparison.
    const int c = cab->get();
    if (cabChangeRequested.exchange (false) || c != appliedCabinet)
    {
        appliedCabinet = c;
        if (c >= 2)
            loadSpeakerModel (c);
    }

    // Reverb: whatever the settings are now, announced or not, decide.
    if (isNonRealtime())
    {
        // Offline: the settings of this block play from this block on, so
        // that a render does not depend on timing. A reverb built before the
        // render went offline is switched in first; the reverb the settings
        // ask for, and the state of a pedal switched on for the first time,
        // are built while this thread waits.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (buildState.load() == buildReady)
                switchToBuiltReverb();
            const bool valvesWanted = valveOversampling.load() != getPlayingValveOversampling()
                                      && valveBuildState.load() == buildIdle && valveFade == ValveFade::none;
            if (reverbConfig() == activeReverbConfig.load() && ! pedalsWantState() && ! valvesWanted)
                break;
            buildOffline();
        }
    }
    else if (buildState.load() == buildReady)
    {
        switchToBuiltReverb();
    }

    // Built valve conversions: the output fades out, then they play (at a
    // rate the chain does not run at, nothing plays through them).
    if (valveBuildState.load() == buildReady && valveFade == ValveFade::none)
    {
        if (rateFactor == 0)
        {
            switchToBuiltValves();
        }
        else
        {
            valveFade = ValveFade::out;
            valveFadePosition = 0;
        }
    }
}

//==============================================================================
void BrindlecrestAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Audio is stopped; the background thread may be building a reverb, and
    // waits here until everything is set for the new rate.
    const juce::ScopedLock sl (buildLock);

    meterWindow = static_cast<int> (static_cast<double> (0.3f) * sampleRate);

    // Base rate, rate factor and base block size. Blocks longer than the
    // chain's limit are processed in pieces, so the limit caps the size.
    const int hostBlock = std::min (std::max (1, maximumBlockSize), maxBlockSize);
    if (sampleRate == 44100.0 || sampleRate == 48000.0)
        rateFactor = 1;
    else if (sampleRate == 88200.0 || sampleRate == 96000.0)
        rateFactor = 2;
    else if (sampleRate == 176400.0 || sampleRate == 192000.0)
        rateFactor = 4;
    else
        rateFactor = 0;
    baseRate = (sampleRate == 48000.0 || sampleRate == 96000.0 || sampleRate == 192000.0) ? 48000 : 44100;
    baseBlockSize = std::max (1, hostBlock / std::max (1, rateFactor));

    // Pedals switched on: their state, here.
    allocateWantedPedalStates();

    // Reverb: built here, synchronously; anything built aside is dropped.
    {
        buildState.store (buildIdle);
        reverbConvolver().ready = 0;
        auto& spare = reverbSlots[1 - activeReverbSlot.load()];
        spare.convolver.release();
        spare.config = -1;
        initFFTfilt (baseRate, reverbBaseBlock());
    }

    const bool r44 = baseRate == 44100;

    // Tone filters.
    bodyNoMid.setTables (r44 ? tables::noMidBody_44100_sos : tables::noMidBody_48000_sos,
                         r44 ? tables::noMidBody_44100_gain : tables::noMidBody_48000_gain, 25);
    bodyMid.setTables (r44 ? tables::MidBody_44100_sos : tables::MidBody_48000_sos,
                       r44 ? tables::MidBody_44100_gain : tables::MidBody_48000_gain, 25);
    detailNoMid.setTables (r44 ? tables::noMidDetail_44100_sos : tables::noMidDetail_48000_sos,
                           r44 ? tables::noMidDetail_44100_gain : tables::noMidDetail_48000_gain, 25);
    detailMid.setTables (r44 ? tables::MidDetail_44100_sos : tables::MidDetail_48000_sos,
                         r44 ? tables::MidDetail_44100_gain : tables::MidDetail_48000_gain, 25);

    // Valve stages, and their conversions when they run oversampled: the
    // factor asked for plays from the first block, and nothing is left
    // built aside.
    bodyValve.table = tables::tube_vm2;
    detailValve.table = tables::tube_vm2;
    powerValve.table = tables::tube_el34;
    {
        auto& playing = valveSlots[activeValveSlot.load()];
        buildValveConversions (playing, valveOversampling.load());
        buildValveConversions (valveSlots[1 - activeValveSlot.load()], 1);
        valveBuildState.store (buildIdle);
        valveFade = ValveFade::none;
        valveFadeLength = std::max (1, (int) std::lround (valveFadeSeconds * sampleRate));
        playingValveFactor.store (playing.factor);
        playingValveLatency.store (playing.latency);
        announcedValveLatency.store (playing.latency);
        latencyAnnouncer.cancelPendingUpdate();
        setLatencySamples (playing.latency);
    }

    // Loudspeaker: the family of this rate is recorded whatever the cabinet,
    // so that a later change of cabinet always finds it.
    speakerSosBase = r44 ? tables::hpsos2_44100 : tables::hpsos2_48000;
    speakerGainBase = r44 ? tables::hpgain2_44100 : tables::hpgain2_48000;
    speakerLowPassTables[0] = r44 ? tables::hpsoslp2_44100 : tables::hpsoslp2_48000;
    speakerLowPassTables[1] = r44 ? tables::hpgainlp2_44100 : tables::hpgainlp2_48000;
    speakerHighPassTables[0] = r44 ? tables::hpsoshp2_44100 : tables::hpsoshp2_48000;
    speakerHighPassTables[1] = r44 ? tables::hpgainhp2_44100 : tables::hpgainhp2_48000;
    appliedCabinet = cab->get();
    cabChangeRequested.store (false);
    if (appliedCabinet >= 2)
        loadSpeakerModel (appliedCabinet);

    // Equalisers.
    cleanEq.setTables (r44 ? tables::sos_band_44100 : tables::sos_band_48000,
                       r44 ? tables::gain_band_44100 : tables::gain_band_48000);
    driveEq.setTables (r44 ? tables::sos_band_44100 : tables::sos_band_48000,
                       r44 ? tables::gain_band_44100 : tables::gain_band_48000);

    // RC filters, at the base rate (the input high-pass runs at the host rate,
    // so its corner moves up with the rate factor).
    presenceLowPass.setup (true, twoPiFc20k, baseRate);
    presenceHighPass.setup (false, twoPiFc2500, baseRate);
    inputHighPass.setup (false, twoPiFc8, baseRate);
    driveHighPass.setup (false, twoPiFc8, baseRate);

    outputDcBlocker.setup (outputDcCorner, sampleRate);

    // Whatever was playing before, the next block starts from silence, even
    // when the rate and block size did not change (this also sets up the rate
    // converters between the host and the base rate).
    resetSignalState();
    resetMeters();
    lastBlockOffline = isNonRealtime();

    prepared.store (true);
    startBackgroundWorker();
}

void BrindlecrestAudioProcessor::setValveOversampling (int factor)
{
    valveOversampling.store (isValveOversamplingFactor (factor) ? factor : 1);
    if (worker != nullptr && prepared.load())
        worker->notify();
}

double BrindlecrestAudioProcessor::valveOversamplingDelayMs (int factor) const noexcept
{
    if (factor <= 1 || ! isValveOversamplingFactor (factor))
        return 0.0;
    const double rate = baseRate > 0 ? (double) baseRate : 48000.0;
    // Body and detail side by side, then the power valve: two trips.
    return 2.0 * HalfBandOversampler::latencyFor (factor) / rate * 1000.0;
}

juce::String BrindlecrestAudioProcessor::valveOversamplingChoiceText (int factor) const
{
    if (factor <= 1)
        return "Off (no delay)";
    return juce::String (factor) + "x (" + juce::String (valveOversamplingDelayMs (factor), 1) + " ms delay)";
}

void BrindlecrestAudioProcessor::buildValveConversions (ValveConversions& slot, int factor)
{
    slot.body.reset();
    slot.detail.reset();
    slot.power.reset();
    slot.factor = factor;
    slot.latency = 0;
    if (factor > 1 && rateFactor != 0)
    {
        // Half-band stages (HalfBandOversampler): linear phase, so that the
        // whole trip is a delay the host can compensate exactly.
        auto make = [&] {
            auto o = std::make_unique<HalfBandOversampler>();
            o->prepare (factor, maxBlockSize);
            return o;
        };
        slot.body = make();
        slot.detail = make();
        slot.power = make();
        slot.bodyAntialias.prepare (bodyValve.table);
        slot.detailAntialias.prepare (detailValve.table);
        slot.powerAntialias.prepare (powerValve.table);
        // Body and detail run side by side, the power valve after them: two trips.
        slot.latency = 2 * slot.body->latency() * rateFactor;
    }
}

void BrindlecrestAudioProcessor::serviceValves (bool offlineRequest)
{
    // A change of factor: the conversions are built into the slot the audio
    // thread does not play, which switches to them at a block boundary.
    // Offline, only a request of the audio thread starts a build (it waits
    // for it), so that a render does not depend on timing.
    if (! prepared || valveBuildState.load() != buildIdle)
        return;
    const juce::ScopedLock sl (buildLock);
    if (valveBuildState.load() != buildIdle)
        return;
    const auto& playing = valveSlots[activeValveSlot.load()];
    auto& spare = valveSlots[1 - activeValveSlot.load()];
    const int wanted = valveOversampling.load();
    if ((offlineRequest || ! isNonRealtime()) && wanted != playing.factor)
    {
        valveBuildState.store (buildRunning);
        buildValveConversions (spare, wanted);
        valveBuildState.store (buildReady);
        return;
    }
    // After a switch: the conversions switched away from go, and the host
    // hears of the new delay.
    if (announcedValveLatency.exchange (playing.latency) != playing.latency)
        latencyAnnouncer.triggerAsyncUpdate();
    if (spare.body != nullptr || spare.factor != 1)
    {
        buildValveConversions (spare, 1);
        valveReleases.fetch_add (1);
    }
}

void BrindlecrestAudioProcessor::switchToBuiltValves() noexcept
{
    // Audio thread, with the output faded out: the built slot plays (its
    // state, with the whole chain's, is cleared by the caller). The builder
    // sees the new slot before it sees itself free.
    const int next = 1 - activeValveSlot.load();
    const auto& v = valveSlots[next];
    activeValveSlot.store (next);
    playingValveFactor.store (v.factor);
    playingValveLatency.store (v.latency);
    valveSwitches.fetch_add (1);
    valveBuildState.store (buildIdle);
}

void BrindlecrestAudioProcessor::fadeOutForValveSwitch (float* x, int n) noexcept
{
    // The output fades out over valveFadeLength samples; at silence the new
    // conversions come in with the whole chain started afresh, as a new
    // instance starts, and the input fades in (fadeInAfterValveSwitch). A
    // chain that carried on would meet the new conversions' delay as a gap
    // and ring; one that starts from silence with its input rising has
    // nothing to ring with.
    if (valveFade != ValveFade::out)
        return;
    const float length = (float) valveFadeLength;
    for (int i = 0; i < n; ++i)
    {
        if (valveFadePosition >= valveFadeLength)
        {
            switchToBuiltValves();
            resetSignalState();
            valveFade = ValveFade::in;
            valveFadePosition = 0;
            std::fill (x + i, x + n, 0.0f);
            return;
        }
        x[i] *= 1.0f - (float) valveFadePosition++ / length;
    }
}

void BrindlecrestAudioProcessor::fadeInAfterValveSwitch (float* x, int n) noexcept
{
    if (valveFade != ValveFade::in)
        return;
    const float length = (float) valveFadeLength;
    for (int i = 0; i < n; ++i)
    {
        if (valveFadePosition >= valveFadeLength)
        {
            valveFade = ValveFade::none;
            return;
        }
        x[i] *= (float) valveFadePosition++ / length;
    }
}

void BrindlecrestAudioProcessor::applyValve (const ValveStage& stage, HalfBandOversampler* oversampler,
                                             ValveAntialias& antialias, float* x, int n) noexcept
{
    if (oversampler == nullptr)
    {
        stage.Apply (x, n);
        return;
    }
    float* high = oversampler->up (x, n);
    antialias.Apply (high, n * oversampler->factor());
    oversampler->down (x, n);
}

void BrindlecrestAudioProcessor::releaseResources() {}

void BrindlecrestAudioProcessor::reset()
{
    // A host flushing the plug-in (before an export, after a seek) gets an
    // instance that starts from silence: no echo, tail or meter reading of
    // what played before. Allocates nothing; the tables stay as prepared.
    if (! prepared)
        return;
    // A valve oversampling switch under way ends here: the chain starts
    // from silence anyway, so the built conversions play at once and
    // nothing fades (a fade would make an export's start differ from a new
    // instance's).
    if (valveFade == ValveFade::out)
        switchToBuiltValves();
    valveFade = ValveFade::none;
    resetSignalState();
    resetMeters();
}

void BrindlecrestAudioProcessor::resetMeters()
{
    inputPeak = outputPeak = 0.0f;
    meterCount = 0;
    for (auto* meter : { levelIn, levelOut })
        if (meter->get() != 0.0f)
            setMeter (meter, 0.0f);
}

//==============================================================================
void BrindlecrestAudioProcessor::resetSignalState()
{
    for (auto* s : { &speakerCascade, &speakerLowPass, &speakerHighPass, &bodyNoMid, &detailNoMid, &bodyMid, &detailMid })
        s->reset();
    for (auto* eq : { &cleanEq, &driveEq })
        for (auto& band : eq->band)
            band.reset();
    for (auto* rc : { &inputHighPass, &driveHighPass, &presenceLowPass, &presenceHighPass })
        rc->xPrev = rc->yPrev = 0.0f;
    hostDown2.setup (2);
    hostUp2.setup (2);
    hostDown4.setup (4);
    hostUp4.setup (4);
    outputDcBlocker.xPrev = outputDcBlocker.yPrev = 0.0;
    reverbConvolver().clearState();
    resetReverbPath();
    for (auto& pedal : pedals)
        if (pedal.hasState.load())
            pedal.dsp.reset();
    auto& valves = valveSlots[activeValveSlot.load()];
    for (auto* o : { valves.body.get(), valves.detail.get(), valves.power.get() })
        if (o != nullptr)
            o->reset();
    for (auto* a : { &valves.bodyAntialias, &valves.detailAntialias, &valves.powerAntialias })
        a->reset();
}

void BrindlecrestAudioProcessor::setMeter (juce::AudioParameterFloat* meter, float value)
{
    static_cast<juce::AudioProcessorParameter*> (meter)->setValue (meter->convertTo0to1 (value));
    metersChanged.store (true);
}

void BrindlecrestAudioProcessor::updateMeters (int numSamples)
{
    if (meterCount > meterWindow)
    {
        // A window has ended: one first-order step towards its peak.
        const float targetIn = (inputPeak * 0.3f) * 100.0f + levelIn->get() * 0.7f;
        if (targetIn != levelIn->get())
            setMeter (levelIn, targetIn);
        const float targetOut = (outputPeak * 0.3f) * 100.0f + levelOut->get() * 0.7f;
        if (targetOut != levelOut->get())
            setMeter (levelOut, targetOut);
        meterCount = 0;
        inputPeak = 0.0f;
        outputPeak = 0.0f;
    }
    else
    {
        // Within a window a new peak shows at once.
        if (inputPeak * 100.0f > levelIn->get())
            setMeter (levelIn, inputPeak * 100.0f);
        if (outputPeak * 100.0f > levelOut->get())
            setMeter (levelOut, outputPeak * 100.0f);
        meterCount += numSamples;
    }
}

void BrindlecrestAudioProcessor::runPedals (Frame& frame, bool boardGroup)
{
    for (auto* slot : orderParams)
    {
        const int p = slot->get(); // whole numbers, rounded by the parameter
        if (p < 0 || p >= numPedals) // an order value that names no pedal skips its slot
            continue;
        if (isOn (pedals[p].isBefore) == boardGroup)
            pedals[p].Apply (&frame);
    }
}

void BrindlecrestAudioProcessor::addReverb (Frame& frame)
{
    const int n = frame.length;
    std::copy (frame.data, frame.data + n, reverbBuffer);

    auto& slot = reverbSlots[activeReverbSlot.load()];
    const float amount = safeValue (reverb->get(), 0.0f);
    if (slot.convolver.ready == 0 || ! (amount > 0.0f))
        return;

    // Down to the reverb rate, through the convolver as one stream (its
    // latency is the partition scheme's alone, whatever the host's blocks),
    // and back up.
    Frame send { reverbBuffer, n, frame.sampleRate };
    const bool half = slot.factor == 2;
    (half ? reverbDown2 : reverbDown4).Apply (&send);
    slot.convolver.Process (send.data, send.length);
    (half ? reverbUp2 : reverbUp4).Apply (&send, n);

    for (int i = 0; i < n; ++i)
        frame.data[i] = (amount * send.data[i]) * 0.05f + frame.data[i];
}

void BrindlecrestAudioProcessor::runBaseRateChain (Frame& frame, DcBlocker* dcAfter)
{
    const int n = frame.length;
    float* body = frame.data;

    // Pedals before the amplifier.
    runPedals (frame, true);

    // Preamplifier: the block is the body signal, its copy the detail signal.
    std::copy (body, body + n, detailBuffer);
    const bool clean = isOn (chanelDrive);
    const bool mid = isOn (clean ? midboost1 : midboost2);
    wavefront::applyPair (mid ? bodyMid : bodyNoMid, mid ? detailMid : detailNoMid, body, detailBuffer, n, &preampLayout);
    if (isOn (clean ? boost1 : boost2))
    {
        scale (body, n, 5.0f);
        scale (detailBuffer, n, 5.0f);
    }
    const float preScale = clean ? 8.0f : 80.0f;
    scale (body, n, safeValue ((clean ? preGainBody1 : preGainBody2)->get(), 0.5f) * preScale);
    scale (detailBuffer, n, safeValue ((clean ? preGainDetail1 : preGainDetail2)->get(), 0.5f) * preScale);
    auto& valves = valveSlots[activeValveSlot.load()];
    applyValve (bodyValve, valves.body.get(), valves.bodyAntialias, body, n);
    applyValve (detailValve, valves.detail.get(), valves.detailAntialias, detailBuffer, n);
    for (int i = 0; i < n; ++i)
        body[i] = detailBuffer[i] + body[i];

    float gains[5];
    juce::AudioParameterFloat* const cleanBands[] = { cleanEQ1, cleanEQ2, cleanEQ3, cleanEQ4, cleanEQ5 };
    juce::AudioParameterFloat* const driveBands[] = { driveEQ1, driveEQ2, driveEQ3, driveEQ4, driveEQ5 };
    for (int b = 0; b < 5; ++b)
        gains[b] = safeValue ((clean ? cleanBands[b] : driveBands[b])->get(), 0.5f);
    // The drive channel's high-pass runs inside the equaliser's pass.
    (clean ? cleanEq : driveEq).Apply (frame, gains, clean ? nullptr : &driveHighPass);

    const float channelVolume = safeValue ((clean ? volumeClean : volumeDrive)->get(), 0.5f);
    scale (body, n, channelVolume + channelVolume);

    // Presence: up to 20 times the 2.5 to 20 kHz band of the preamplifier
    // output, added back.
    std::copy (body, body + n, presenceBuffer);
    RCfilt::ApplySeries (presenceLowPass, presenceHighPass, Frame { presenceBuffer, n, frame.sampleRate });
    const float presenceAmount = safeValue (presence->get(), 0.5f);
    for (int i = 0; i < n; ++i)
    {
        const float doubled = presenceBuffer[i] + presenceBuffer[i];
        body[i] = (presenceAmount * doubled) * 10.0f + body[i];
    }

    // Power valve, then the reverb in parallel.
    applyValve (powerValve, valves.power.get(), valves.powerAntialias, body, n);
    addReverb (frame);

    // Pedals in the effects loop.
    runPedals (frame, false);

    // Loudspeaker, or a fixed attenuation without one, then the master
    // volume (and the DC blocker, inside the loudspeaker's pass).
    const float master = safeValue (volume->get(), 0.5f);
    if (appliedCabinet >= 2)
    {
        Sos* const speaker[] = { &speakerCascade, &speakerLowPass, &speakerHighPass };
        wavefront::applySeries (speaker, 3, body, n, nullptr, dcAfter, master + master, &speakerLayout);
    }
    else
    {
        scale (body, n, 0.3f);
        scale (body, n, master + master);
        if (dcAfter != nullptr)
            dcAfter->Apply (body, n);
    }
}

void BrindlecrestAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, int start, int length)
{
    float* channel0 = buffer.getWritePointer (0, start);

    updateMeters (length);

    // A non-finite input sample would poison every filter state; it is
    // replaced by silence before anything reads it.
    inputPeak = std::max (inputPeak, blockPeakOf (channel0, length, true, nullptr));
    fadeInAfterValveSwitch (channel0, length);

    // The input high-pass runs inside the decimator's pass when there is one.
    Frame frame { channel0, length, static_cast<int> (getSampleRate()) };
    if (rateFactor == 2)
        hostDown2.Apply (&frame, &inputHighPass);
    else if (rateFactor == 4)
        hostDown4.Apply (&frame, &inputHighPass);
    else
        inputHighPass.Apply (frame);

    if (rateFactor == 0)
    {
        // A rate the chain does not run at: the input high-pass only, and the
        // output DC blocker, which clears the offset its float state can hold.
        outputDcBlocker.Apply (frame.data, frame.length);
        return;
    }

    // The output DC blocker runs inside the last pass at the host rate: the
    // chain's own at the base rate, else the interpolator's.
    if (frame.length > 0)
        runBaseRateChain (frame, rateFactor == 1 ? &outputDcBlocker : nullptr);

    if (rateFactor == 2)
        hostUp2.Apply (&frame, length, &outputDcBlocker);
    else if (rateFactor == 4)
        hostUp4.Apply (&frame, length, &outputDcBlocker);

    fadeOutForValveSwitch (frame.data, frame.length);

    // Whatever went wrong inside (a non-finite value from a host's parameter,
    // say), the chain starts again from silence rather than staying broken.
    bool finite = true;
    float blockPeak = blockPeakOf (frame.data, frame.length, false, &finite);
    if (! finite)
    {
        resetSignalState();
        std::fill (frame.data, frame.data + frame.length, 0.0f);
        blockPeak = 0.0f;
    }
    outputPeak = std::max (outputPeak, blockPeak);

    if (frame.data != channel0)
        std::copy (frame.data, frame.data + frame.length, channel0);
    if (getTotalNumOutputChannels() == 2 && buffer.getNumChannels() >= 2)
        std::copy (channel0, channel0 + length, buffer.getWritePointer (1, start));
}

void BrindlecrestAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    // A host that hands over a missing channel gets nothing read or written
    // through it.
    const int numChannels = buffer.getNumChannels();
    for (int ch = 0; ch < numChannels; ++ch)
        if (buffer.getReadPointer (ch) == nullptr)
            return;

    const int numSamples = buffer.getNumSamples();
    for (int ch = getTotalNumInputChannels(); ch < std::min (getTotalNumOutputChannels(), numChannels); ++ch)
        buffer.clear (ch, 0, numSamples);

    // Never prepared (a host that sends audio before activating): silence,
    // not the dry input.
    if (! prepared)
    {
        buffer.clear();
        return;
    }
    if (numChannels == 0)
        return;

    // An offline render (a host's export) starts from silence, whatever the
    // host played before switching to it, as after a new preparation: what
    // it renders then depends on the session alone, not on how many blocks
    // the host ran between its last reset and the switch.
    const bool offline = isNonRealtime();
    if (offline && ! lastBlockOffline)
    {
        resetSignalState();
        resetMeters();
    }
    lastBlockOffline = offline;

    applyPendingChanges();

    // Long offline blocks go through in pieces the chain can take.
    for (int start = 0; start < numSamples; start += maxBlockSize)
        processPiece (buffer, start, std::min (maxBlockSize, numSamples - start));
}
