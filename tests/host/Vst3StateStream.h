/*
 * Holds a VST3 state in memory as an IBStream: writes grow `bytes` from `position`, reads copy
 * what remains from it, and seek moves it. A caller that writes and then reads the same bytes must
 * seek back to 0 in between.
 */
#pragma once

// A state in memory, as VST3 hosts pass states around; shared by the VST3
// host test files.

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace bchost
{
using namespace Steinberg;

/** A state in memory, as hosts pass states around. */
class StateStream final : public IBStream
{
public:
    std::vector<char> bytes;
    int64 position = 0;

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, IBStream::iid))
        {
            *obj = static_cast<IBStream*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // Reference counts stay at 1 and nothing is deleted, so the stream's owner, not the plug-in,
    // decides its lifetime.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void* buffer, int32 n, int32* done) override
    {
        // Clamps to the bytes left, for example 10 bytes at position 8 with n = 4 copies 2; at or
        // past the end it copies 0 and still returns kResultOk.
        const auto count = std::max<int64> (0, std::min<int64> (n, (int64) bytes.size() - position));
        std::memcpy (buffer, bytes.data() + position, (size_t) count);
        position += count;
        if (done != nullptr)
            *done = (int32) count;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 n, int32* done) override
    {
        // Writing past the end grows the vector, and any gap before `position` is zero-filled.
        if ((int64) bytes.size() < position + n)
            bytes.resize ((size_t) (position + n));
        std::memcpy (bytes.data() + position, buffer, (size_t) n);
        position += n;
        if (done != nullptr)
            *done = n;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // Any mode other than set or current counts from the end.
        position = mode == kIBSeekSet ? pos : mode == kIBSeekCur ? position + pos : (int64) bytes.size() + pos;
        // Negative results clamp to 0, for example seeking -5 from position 3.
        position = std::max<int64> (0, position);
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = position;
        return kResultOk;
    }

    virtual ~StateStream() = default;
};
} // namespace bchost
