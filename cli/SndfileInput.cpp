// FLAC, Ogg Vorbis, RF64, Wave64 and CAF through libsndfile, behind the
// framework's reader interface.

#include "SndfileInput.h"

#include <cstring>
#include <sndfile.h>
#include <vector>

namespace cli
{
namespace
{
/** The stream as libsndfile's virtual file: reads and seeks only. */
struct StreamFile
{
    // Owned here, so the stream lives exactly as long as the reader that owns this object.
    std::unique_ptr<juce::InputStream> stream;

    static sf_count_t length (void* self) { return (sf_count_t) static_cast<StreamFile*> (self)->stream->getTotalLength(); }

    static sf_count_t seek (sf_count_t offset, int whence, void* self)
    {
        auto& s = *static_cast<StreamFile*> (self)->stream;
        // SEEK_CUR counts from the current position and SEEK_END from the total length; SEEK_SET,
        // like any other value, counts from zero. E.g. offset -4 with SEEK_END on a 100-byte
        // stream aims at 96.
        const juce::int64 base = whence == SEEK_CUR ? s.getPosition() : whence == SEEK_END ? s.getTotalLength() : 0;
        const auto target = base + (juce::int64) offset;
        // A target before the start returns -1 without moving the stream.
        if (target < 0)
            return -1;
        s.setPosition (target);
        // Reports the position the stream gives after the move, not the requested target.
        return (sf_count_t) s.getPosition();
    }

    static sf_count_t read (void* dest, sf_count_t count, void* self)
    {
        auto& s = *static_cast<StreamFile*> (self)->stream;
        sf_count_t done = 0;
        // Chunks of at most 1 << 20 bytes keep each count within the int that read takes; a zero
        // or negative return ends the loop, so a stream that runs out yields fewer bytes than
        // asked.
        while (done < count)
        {
            const int n = s.read (static_cast<char*> (dest) + done, (int) std::min<sf_count_t> (count - done, 1 << 20));
            if (n <= 0)
                break;
            done += n;
        }
        return done;
    }

    static sf_count_t write (const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell (void* self) { return (sf_count_t) static_cast<StreamFile*> (self)->stream->getPosition(); }
};

/** The framework's reader interface over an open libsndfile handle:
    floating-point samples, read at any position. */
class SndfileReader : public juce::AudioFormatReader
{
public:
    // The reader takes over the virtual file and the open handle; `cut` is shared with the
    // AudioInput, so a short read here is visible to whoever holds that result.
    SndfileReader (std::unique_ptr<StreamFile> f, SNDFILE* handle, const SF_INFO& info, std::shared_ptr<std::atomic<bool>> cut)
        : juce::AudioFormatReader (nullptr, "libsndfile"), file (std::move (f)), sndfile (handle), cutShort (std::move (cut))
    {
        sampleRate = info.samplerate;
        numChannels = (unsigned int) info.channels;
        lengthInSamples = info.frames;
        // Samples always leave as 32-bit floats, whatever the file holds, matching the
        // normalised-float mode set on opening.
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    // The destructor body runs before the members are destroyed, so the stream still exists while
    // sf_close runs.
    ~SndfileReader() override { sf_close (sndfile); }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override
    {
        const int channels = (int) numChannels;
        // One interleaved block per call; e.g. 512 stereo frames need 1024 floats.
        interleaved.resize ((size_t) numSamples * (size_t) channels);
        sf_count_t got = 0;
        // A failed seek leaves got at 0, so the whole block becomes silence and is flagged.
        if (sf_seek (sndfile, startSampleInFile, SEEK_SET) == startSampleInFile)
            got = sf_readf_float (sndfile, interleaved.data(), numSamples);
        if (got < numSamples)
        {
            // Any shortfall marks the input as cut short and zero-fills the rest; e.g. 300 of 512
            // stereo frames leaves floats 600 onward at zero.
            cutShort->store (true);
            std::fill (interleaved.begin() + (long) (std::max<sf_count_t> (0, got) * channels), interleaved.end(), 0.0f);
        }
        for (int ch = 0; ch < numDestChannels; ++ch)
        {
            if (destSamples[ch] == nullptr)
                continue;
            // Destinations are written as floats because usesFloatingPointData is set.
            auto* out = reinterpret_cast<float*> (destSamples[ch]) + startOffsetInDestBuffer;
            // Destination channels beyond the file's channel count get silence.
            for (int i = 0; i < numSamples; ++i)
                out[i] = ch < channels ? interleaved[(size_t) i * (size_t) channels + (size_t) ch] : 0.0f;
        }
        // Success is always reported; a shortfall shows only through cutShort.
        return true;
    }

private:
    std::unique_ptr<StreamFile> file;
    SNDFILE* sndfile;
    std::shared_ptr<std::atomic<bool>> cutShort;
    std::vector<float> interleaved;
};
} // namespace

// Needs at least 8 bytes even for the four-byte signatures; Wave64 is matched on its first eight
// bytes.
bool isSndfileFormat (const void* head, size_t size)
{
    const auto* h = static_cast<const char*> (head);
    static const unsigned char wave64[] = { 'r', 'i', 'f', 'f', 0x2e, 0x91, 0xcf, 0x11 };
    return size >= 8
           && (std::memcmp (h, "fLaC", 4) == 0 || std::memcmp (h, "OggS", 4) == 0 || std::memcmp (h, "RF64", 4) == 0
               || std::memcmp (h, "caff", 4) == 0 || std::memcmp (h, wave64, 8) == 0);
}

AudioInput openSndfileInput (std::unique_ptr<juce::InputStream> stream, const juce::String& name)
{
    AudioInput result;
    // Puts the file's name in front of the reason and moves the result out.
    auto refuse = [&] (const juce::String& why) {
        result.error = "'" + name + "' " + why;
        return std::move (result);
    };

    auto file = std::make_unique<StreamFile>();
    file->stream = std::move (stream);
    // The callbacks receive file.get() as their user pointer; moving the unique_ptr into the
    // reader later keeps that object at the same address.
    SF_VIRTUAL_IO io { StreamFile::length, StreamFile::seek, StreamFile::read, StreamFile::write, StreamFile::tell };
    SF_INFO info {};
    SNDFILE* handle = sf_open_virtual (&io, SFM_READ, &info, file.get());
    if (handle == nullptr)
        return refuse (juce::String ("cannot be read: ") + sf_strerror (nullptr));

    // Once the open has succeeded, every refusal must close the handle, since no reader takes it
    // over.
    auto close = [&] (const juce::String& why) {
        sf_close (handle);
        return refuse (why);
    };
    if (info.channels < 1)
        return close ("has no channels");
    if (info.channels > maxInputChannels)
        return close ("has " + juce::String (info.channels) + " channels; the tool reads at most " + juce::String (maxInputChannels));
    if (! (info.samplerate >= minInputRate && info.samplerate <= maxInputRate))
        return close ("claims a sample rate of " + juce::String (info.samplerate) + " Hz; the tool reads "
                      + juce::String ((int) minInputRate) + " to " + juce::String ((int) maxInputRate) + " Hz");
    // Zero or negative frame counts are refused, so an accepted file always has at least one
    // frame.
    if (info.frames <= 0)
        return close ("holds no audio (zero frames)");

    // Ask for normalised floats whatever the file's sample format.
    sf_command (handle, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    result.cutShort = std::make_shared<std::atomic<bool>> (false);
    result.frames = info.frames;
    // Both counts come from the header here.
    result.claimedFrames = info.frames;
    const int container = info.format & SF_FORMAT_TYPEMASK;
    // Only FLAC and Ogg containers count as compressed; RF64, Wave64 and CAF never do.
    result.compressed = container == SF_FORMAT_FLAC || container == SF_FORMAT_OGG;
    result.reader = std::make_unique<SndfileReader> (std::move (file), handle, info, result.cutShort);
    return result;
}
} // namespace cli
