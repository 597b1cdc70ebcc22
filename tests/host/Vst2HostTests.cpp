// Loads the built version-2 plug-in with dlopen, as the simplest host would,
// and checks the effect structure and the answers to the host's queries.

#include <gtest/gtest.h>

#include "HostFixture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

// The interface inside the namespace the framework's wrapper declares it in,
// so that the entry point's type here is exactly the plug-in's: a call
// through a pointer to another function type is undefined behaviour.
namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffectx.h"
}
// AEffect is named with its namespace: the framework's headers declare one of
// their own at global scope.
using namespace Vst2;

namespace
{
using EntryFunction = Vst2::AEffect* (*) (audioMasterCallback);

int hostVersionAnswer = 2400;
/** What the host answers about its processing: 4 is an offline render. */
std::atomic<int> hostProcessLevel { 0 };
/** The calls to the host that named an effect, and those that named
    another than the one the host holds (the plug-in calls from its own
    threads too). */
std::atomic<Vst2::AEffect*> effectHeldByHost { nullptr };
std::atomic<int> callsNamingAnEffect { 0 }, callsNamingAnotherEffect { 0 };

BcVstPtrInt hostCallback (Vst2::AEffect* e, int opcode, int, BcVstPtrInt, void*, float)
{
    if (e != nullptr && effectHeldByHost.load() != nullptr)
    {
        ++callsNamingAnEffect;
        if (e != effectHeldByHost.load())
            ++callsNamingAnotherEffect;
    }
    switch (opcode)
    {
        case audioMasterVersion:
            return hostVersionAnswer;
        case audioMasterGetCurrentProcessLevel:
            return hostProcessLevel;
        default:
            return 0;
    }
}

/** Opens the plug-in library for one test and closes it afterwards. */
struct Library
{
    Library() : handle (dlopen (BC_VST2_PATH, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library()
    {
        if (handle != nullptr)
            dlclose (handle);
    }
    EntryFunction entry (const char* name) const
    {
        return reinterpret_cast<EntryFunction> (dlsym (handle, name));
    }
    void* handle;
};

BcVstPtrInt dispatch (Vst2::AEffect* e, int opcode, int index = 0, BcVstPtrInt value = 0, void* ptr = nullptr)
{
    return e->dispatcher (e, opcode, index, value, ptr, 0.0f);
}

std::string stringQuery (Vst2::AEffect* e, int opcode, int index = 0)
{
    char text[256] = {};
    dispatch (e, opcode, index, 0, text);
    return text;
}
} // namespace

TEST (Vst2Plugin, ExportsBothEntryNames)
{
    Library lib;
    ASSERT_NE (lib.handle, nullptr) << dlerror();
    EXPECT_NE (lib.entry ("VSTPluginMain"), nullptr);
    EXPECT_NE (lib.entry ("main"), nullptr);
}

TEST (Vst2Plugin, EffectStructureAndQueries)
{
    Library lib;
    ASSERT_NE (lib.handle, nullptr) << dlerror();
    hostVersionAnswer = 2400;
    Vst2::AEffect* e = lib.entry ("VSTPluginMain") (hostCallback);
    ASSERT_NE (e, nullptr);

    EXPECT_EQ (e->magic, 0x56737450); // 'VstP'
    EXPECT_EQ (e->flags, 0x231);
    EXPECT_EQ (e->uniqueID, 0x62637176); // 'bcqv'
    EXPECT_EQ (e->version, 0x10001);
    EXPECT_EQ (e->numInputs, 1);
    EXPECT_EQ (e->numOutputs, 2);
    EXPECT_EQ (e->numParams, 62);
    EXPECT_EQ (e->numPrograms, 1);
    EXPECT_NE (e->processReplacing, nullptr);

    dispatch (e, effOpen);
    EXPECT_EQ (stringQuery (e, effGetEffectName), "Brindlecrest");
    EXPECT_EQ (stringQuery (e, effGetProductString), "Brindlecrest");
    EXPECT_EQ (stringQuery (e, effGetVendorString), "Quorvanex");
    EXPECT_EQ (dispatch (e, effGetVendorVersion), 0x10001);
    EXPECT_EQ (dispatch (e, effGetPlugCategory), kPlugCategEffect);
    EXPECT_EQ (dispatch (e, effGetVstVersion), 2400);
    EXPECT_EQ (dispatch (e, effGetTailSize), 0);
    EXPECT_EQ (stringQuery (e, effGetParamName, 59), "Cabinet");
    for (const char* midiQuery : { "receiveVstMidiEvent", "receiveVstEvents", "sendVstMidiEvent", "sendVstEvents" })
        EXPECT_EQ (dispatch (e, effCanDo, 0, 0, const_cast<char*> (midiQuery)), -1) << midiQuery;

    // The state travels as one chunk, in the binary envelope.
    void* chunk = nullptr;
    const auto chunkSize = dispatch (e, effGetChunk, 0, 0, &chunk);
    ASSERT_GT (chunkSize, 9);
    ASSERT_NE (chunk, nullptr);
    EXPECT_EQ (std::memcmp (chunk, "VC2!", 4), 0);

    // A block of silence comes out finite on both outputs.
    dispatch (e, effSetSampleRate, 0, 0, nullptr);
    e->dispatcher (e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch (e, effSetBlockSize, 0, 256);
    dispatch (e, effMainsChanged, 0, 1);
    float in[256] = {}, outL[256], outR[256];
    float* ins[] = { in };
    float* outs[] = { outL, outR };
    e->processReplacing (e, ins, outs, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE (std::isfinite (outL[i]) && std::isfinite (outR[i]));
    dispatch (e, effMainsChanged, 0, 0);

    dispatch (e, effClose);
}

TEST (Vst2Plugin, HostThatAnswersZeroToTheVersionRequestGetsNothing)
{
    Library lib;
    ASSERT_NE (lib.handle, nullptr) << dlerror();
    hostVersionAnswer = 0;
    EXPECT_EQ (lib.entry ("VSTPluginMain") (hostCallback), nullptr);
    EXPECT_EQ (lib.entry ("main") (hostCallback), nullptr);
    hostVersionAnswer = 2400;
}

// Each factory program file (.fxp) carries the state as a chunk, which a host
// hands to the plug-in as it reads it; every parameter then reads the value
// the preset source gives it.
TEST (Vst2Plugin, FactoryProgramFilesLoadEveryValue)
{
    Library lib;
    ASSERT_NE (lib.handle, nullptr) << dlerror();
    hostVersionAnswer = 2400;
    Vst2::AEffect* e = lib.entry ("VSTPluginMain") (hostCallback);
    ASSERT_NE (e, nullptr);
    dispatch (e, effOpen);

    for (const auto& preset : bchost::expectedPresets())
    {
        juce::MemoryBlock fxp;
        const auto file = juce::File (BC_PRESETS_DIR).getChildFile ("vst2/" + preset.title + ".fxp");
        ASSERT_TRUE (file.loadFileAsData (fxp)) << file.getFullPathName();
        ASSERT_GT (fxp.getSize(), 60u);
        const auto* bytes = static_cast<const char*> (fxp.getData());
        EXPECT_EQ (std::memcmp (bytes, "CcnK", 4), 0);
        EXPECT_EQ (std::memcmp (bytes + 8, "FPCh", 4), 0);
        EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 4), (juce::uint32) fxp.getSize() - 8);
        EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 16), (juce::uint32) e->uniqueID);
        EXPECT_EQ (juce::String::fromUTF8 (bytes + 28, (int) strnlen (bytes + 28, 28)), preset.title);
        const auto chunkSize = juce::ByteOrder::bigEndianInt (bytes + 56);
        ASSERT_EQ (chunkSize, (juce::uint32) fxp.getSize() - 60);

        dispatch (e, effSetChunk, 1, (BcVstPtrInt) chunkSize, const_cast<char*> (bytes + 60));
        for (int i = 0; i < e->numParams; ++i)
            EXPECT_NEAR (e->getParameter (e, i), preset.normalised[(size_t) i], 1e-6f) << preset.name << " #" << i;
    }
    dispatch (e, effClose);
}

namespace
{
/** A version-2 effect driven the way a host drives it. */
struct Effect
{
    explicit Effect (const Library& lib) : e (lib.entry ("VSTPluginMain") (hostCallback)) {}
    ~Effect()
    {
        if (e != nullptr)
            dispatch (e, effClose);
    }

    void setRate (float rate) { e->dispatcher (e, effSetSampleRate, 0, 0, nullptr, rate); }
    void setBlock (int n) { dispatch (e, effSetBlockSize, 0, n); }
    void switchOn (bool on) { dispatch (e, effMainsChanged, 0, on ? 1 : 0); }

    /** The plain order: rate and block size, then switched on. */
    void start (float rate = 48000.0f, int block = 512)
    {
        setRate (rate);
        setBlock (block);
        switchOn (true);
    }

    /** Plays the input in blocks of `block` samples, both outputs in one
        buffer when `sharedOutputs` (as hosts do with a channel disabled);
        returns the first output. */
    std::vector<float> play (const std::vector<float>& input, int block, bool sharedOutputs = false, bool zeroBlocks = false)
    {
        std::vector<float> result, in (input), left (input.size()), right (input.size());
        for (size_t start = 0; start < input.size(); start += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, input.size() - start);
            float* ins[] = { in.data() + start };
            float* outs[] = { left.data() + start, sharedOutputs ? left.data() + start : right.data() + start };
            e->processReplacing (e, ins, outs, n);
            if (zeroBlocks)
                e->processReplacing (e, ins, outs, 0);
        }
        return left;
    }

    Vst2::AEffect* e;
};

std::vector<float> noiseBurst (size_t n, uint32_t seed)
{
    std::vector<float> x (n);
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = 0.3f * ((float) (seed >> 8) / (float) (1u << 24) * 2.0f - 1.0f);
    }
    return x;
}
} // namespace

// The orders real hosts use. Each gives the samples of the plain order
// (rate and block size set, switched on, blocks of that size) at the rate
// and block size the host asked for last. The reverb and the delay are on
// and the host renders offline, so that a wrong preparation would be heard.
TEST (Vst2Quirks, EveryOrderPlaysTheReference)
{
    Library lib;
    ASSERT_NE (lib.handle, nullptr) << dlerror();
    hostVersionAnswer = 2400;
    hostProcessLevel = 4;
    const auto input = noiseBurst (24000, 3);

    const auto params = bchost::declaredParameters();
    auto indexOf = [&params] (const char* id) {
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].id == id)
                return (int) i;
        ADD_FAILURE() << id;
        return 0;
    };
    const int reverb = indexOf ("reverb"), delay = indexOf ("PEDAL_Delay499");
    auto setUp = [&] (Effect& fx) {
        dispatch (fx.e, effOpen);
        fx.e->setParameter (fx.e, reverb, 0.6f);
        fx.e->setParameter (fx.e, delay, 1.0f);
    };
    auto plain = [&] (float rate, int block) {
        Effect fx (lib);
        setUp (fx);
        fx.start (rate, block);
        return fx.play (input, block);
    };
    const auto at48 = plain (48000.0f, 512);
    ASSERT_GT (*std::max_element (at48.begin(), at48.end()), 0.01f);
    EXPECT_NE (plain (44100.0f, 512), at48); // the rate is heard

    struct Case
    {
        const char* what;
        std::function<std::vector<float> (Effect&)> run;
    };
    const Case cases[] = {
        { "the rate set after switching on (Audacity)", [&] (Effect& fx) {
             fx.setRate (44100.0f);
             fx.setBlock (512);
             fx.switchOn (true);
             fx.setRate (48000.0f);
             return fx.play (input, 512);
         } },
        { "the block size set after switching on", [&] (Effect& fx) {
             fx.setRate (48000.0f);
             fx.setBlock (64);
             fx.switchOn (true);
             fx.setBlock (512);
             return fx.play (input, 512);
         } },
        { "a rate of 0 and one that is no number, ignored", [&] (Effect& fx) {
             fx.start();
             fx.setRate (0.0f);
             fx.setRate (std::nanf (""));
             fx.setBlock (0);
             return fx.play (input, 512);
         } },
        { "blocks longer than announced, the outputs in one buffer", [&] (Effect& fx) {
             fx.start();
             return fx.play (input, 3000, true);
         } },
        { "blocks of 0 samples", [&] (Effect& fx) {
             fx.start();
             return fx.play (input, 512, false, true);
         } },
        { "audio before switching on", [&] (Effect& fx) {
             fx.setRate (48000.0f);
             fx.setBlock (512);
             return fx.play (input, 512);
         } },
        { "audio after switching off", [&] (Effect& fx) {
             fx.start();
             fx.play (input, 512);
             fx.switchOn (false);
             return fx.play (input, 512);
         } },
        { "switched on twice", [&] (Effect& fx) {
             fx.start();
             fx.play (input, 512);
             fx.switchOn (true);
             return fx.play (input, 512);
         } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Effect fx (lib);
        ASSERT_NE (fx.e, nullptr);
        setUp (fx);
        EXPECT_EQ (c.run (fx), at48);
    }
    hostProcessLevel = 0;
}

// The host sees one effect: the one it was given, in every call the plug-in
// makes to it, and that effect's fields follow the plug-in's.
TEST (Vst2Quirks, TheHostSeesOneEffect)
{
    Library lib;
    ASSERT_NE (lib.handle, nullptr) << dlerror();
    hostVersionAnswer = 2400;
    Effect fx (lib);
    ASSERT_NE (fx.e, nullptr);
    effectHeldByHost = fx.e;
    callsNamingAnEffect = callsNamingAnotherEffect = 0;
    dispatch (fx.e, effOpen);
    fx.start (48000.0f, 256);
    fx.e->setParameter (fx.e, 59, 0.25f);
    EXPECT_FLOAT_EQ (fx.e->getParameter (fx.e, 59), 0.25f);
    fx.play (noiseBurst (1024, 1), 256);
    fx.switchOn (false);
    EXPECT_GT (callsNamingAnEffect.load(), 0);
    EXPECT_EQ (callsNamingAnotherEffect.load(), 0);
    EXPECT_EQ (fx.e->initialDelay, 0);
    effectHeldByHost = nullptr;
}

// A chunk that carries valve oversampling, given before switching on (as a
// host reopening a session does): the effect reports the conversions' delay
// as its initial delay once on; without it the delay is 0.
TEST (Vst2Quirks, ValveOversamplingFromAChunkIsTheInitialDelay)
{
    Library lib;
    ASSERT_NE (lib.handle, nullptr) << dlerror();
    hostVersionAnswer = 2400;
    std::vector<char> bytes;
    {
        Effect fx (lib);
        ASSERT_NE (fx.e, nullptr);
        dispatch (fx.e, effOpen);
        void* chunk = nullptr;
        const auto size = dispatch (fx.e, effGetChunk, 0, 0, &chunk);
        ASSERT_GT (size, 0);
        bytes.assign (static_cast<char*> (chunk), static_cast<char*> (chunk) + size);
        fx.start();
        EXPECT_EQ (fx.e->initialDelay, 0);
    }
    ASSERT_TRUE (bchost::addValveOversampling (bytes, 8));

    Effect fx (lib);
    dispatch (fx.e, effOpen);
    dispatch (fx.e, effSetChunk, 0, (BcVstPtrInt) bytes.size(), bytes.data());
    fx.start();
    EXPECT_GT (fx.e->initialDelay, 0);
    void* chunk = nullptr;
    const auto size = dispatch (fx.e, effGetChunk, 0, 0, &chunk);
    EXPECT_NE (std::string (static_cast<char*> (chunk), (size_t) size).find ("valveOversampling=\"8\""), std::string::npos);
}
