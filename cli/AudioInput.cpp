// Opening an input file: the chunks are checked here, and the framework's
// reader only ever sees a clean header in front of the audio that is there.

#include "AudioInput.h"
#include "SndfileInput.h"

#include <cmath>
#include <limits>
#include <cstring>
#include <vector>

namespace cli
{
namespace
{
/** A rebuilt header followed by a region of another stream. The region can
    hold 64-bit floating-point samples, delivered here as 32-bit ones (the
    rebuilt header says so), since the framework's reader takes at most 32
    bits. A read of the region that comes back short (the file was cut while
    it was read) is noted in `cutShort`. */
class HeaderAndData : public juce::InputStream
{
public:
    HeaderAndData (juce::MemoryBlock headerBytes, std::unique_ptr<juce::InputStream> source, juce::int64 start, juce::int64 length,
                   bool fromDoubles, std::shared_ptr<std::atomic<bool>> cut)
        : header (std::move (headerBytes)), data (std::move (source)), dataStart (start), dataLength (length),
          narrow (fromDoubles), cutShort (std::move (cut))
    {
    }

    juce::int64 getTotalLength() override { return (juce::int64) header.getSize() + dataLength; }
    bool isExhausted() override { return position >= getTotalLength(); }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition);
        return true;
    }

    int read (void* dest, int maxBytes) override
    {
        auto* out = static_cast<char*> (dest);
        int done = 0;
        const auto headerSize = (juce::int64) header.getSize();
        if (position < headerSize && maxBytes > 0)
        {
            const int n = (int) std::min<juce::int64> (maxBytes, headerSize - position);
            std::memcpy (out, static_cast<const char*> (header.getData()) + position, (size_t) n);
            position += n;
            done += n;
        }
        const int wanted = (int) std::min<juce::int64> (maxBytes - done, getTotalLength() - position);
        if (wanted > 0)
        {
            const int n = narrow ? readNarrowed (out + done, position - headerSize, wanted)
                                 : (data->setPosition (dataStart + position - headerSize) ? data->read (out + done, wanted) : 0);
            if (n < wanted)
                cutShort->store (true);
            if (n > 0)
            {
                position += n;
                done += n;
            }
        }
        return done;
    }

private:
    /** Delivers bytes [offset, offset + n) of the region as 32-bit floats. */
    int readNarrowed (char* out, juce::int64 offset, int n)
    {
        const juce::int64 first = offset / 4, last = (offset + n + 3) / 4; // samples [first, last)
        const auto count = (size_t) (last - first);
        wide.resize (count * 8);
        narrowed.resize (count * 4);
        if (! data->setPosition (dataStart + first * 8))
            return 0;
        const int got = data->read (wide.data(), (int) wide.size()) / 8;
        for (int i = 0; i < got; ++i)
        {
            const auto bits = juce::ByteOrder::littleEndianInt64 (wide.data() + 8 * i);
            double v = 0.0;
            std::memcpy (&v, &bits, 8);
            const auto f = (float) juce::jlimit (-1.0e30, 1.0e30, std::isfinite (v) ? v : 0.0);
            juce::uint32 fb = 0;
            std::memcpy (&fb, &f, 4);
            const auto le = juce::ByteOrder::swapIfBigEndian (fb);
            std::memcpy (narrowed.data() + 4 * i, &le, 4);
        }
        const auto skip = (int) (offset - first * 4);
        const int available = juce::jlimit (0, n, got * 4 - skip);
        std::memcpy (out, narrowed.data() + skip, (size_t) available);
        return available;
    }

    juce::MemoryBlock header;
    std::unique_ptr<juce::InputStream> data;
    juce::int64 dataStart, dataLength, position = 0;
    bool narrow;
    std::shared_ptr<std::atomic<bool>> cutShort;
    std::vector<char> wide, narrowed;
};

juce::uint32 le32 (const uint8_t* p) { return juce::ByteOrder::littleEndianInt (p); }
juce::uint16 le16 (const uint8_t* p) { return juce::ByteOrder::littleEndianShort (p); }
juce::uint32 be32 (const uint8_t* p) { return juce::ByteOrder::bigEndianInt (p); }
juce::uint16 be16 (const uint8_t* p) { return juce::ByteOrder::bigEndianShort (p); }

/** An AIFF rate: an 80-bit IEEE extended number, big-endian. */
double extendedToDouble (const uint8_t* p)
{
    const int exponent = ((p[0] & 0x7f) << 8) | p[1];
    juce::uint64 mantissa = 0;
    for (int i = 2; i < 10; ++i)
        mantissa = (mantissa << 8) | p[i];
    if (exponent == 0 && mantissa == 0)
        return 0.0;
    if (exponent == 0x7fff)
        return std::numeric_limits<double>::infinity();
    const double v = std::ldexp ((double) mantissa, exponent - 16383 - 63);
    return (p[0] & 0x80) != 0 ? -v : v;
}

juce::String rateText (double rate)
{
    if (std::isfinite (rate) && rate == std::floor (rate) && std::abs (rate) < 1.0e15)
        return juce::String ((juce::int64) rate);
    return juce::String (rate);
}

/** Reads exactly n bytes at pos; false when the stream holds fewer. */
bool readAt (juce::InputStream& in, juce::int64 pos, void* dest, int n)
{
    return in.setPosition (pos) && in.read (dest, n) == n;
}

/** What the chunk walk found. */
struct Layout
{
    bool aiff = false;
    juce::MemoryBlock formatChunk; ///< The format chunk's contents (WAV "fmt ", AIFF "COMM").
    juce::uint32 formType = 0;     ///< AIFF or AIFC.
    int channels = 0, bits = 0;
    bool floatingPoint = false;   ///< WAV samples in IEEE floating point.
    double rate = 0.0;            ///< As the format chunk states it.
    juce::int64 dataStart = 0, dataBytes = 0; ///< The audio the file holds.
    juce::int64 claimedFrames = 0;
};

constexpr juce::int64 maxFormatChunk = 256;

/** Walks the chunks of a RIFF WAVE or an AIFF/AIFC file; returns an error or "". */
juce::String walkChunks (juce::InputStream& in, Layout& layout)
{
    const auto total = in.getTotalLength();
    uint8_t head[12] {};
    if (total < 12 || ! readAt (in, 0, head, 12))
        return "is too short to be a WAV or AIFF file";

    const bool wav = std::memcmp (head, "RIFF", 4) == 0 && std::memcmp (head + 8, "WAVE", 4) == 0;
    layout.aiff = std::memcmp (head, "FORM", 4) == 0 && (std::memcmp (head + 8, "AIFF", 4) == 0 || std::memcmp (head + 8, "AIFC", 4) == 0);
    if (! wav && ! layout.aiff)
        return "is not a WAV or AIFF file the tool understands";
    layout.formType = juce::ByteOrder::littleEndianInt (head + 8);

    auto size32 = [&] (const uint8_t* p) { return layout.aiff ? be32 (p) : le32 (p); };
    bool haveFormat = false;
    for (juce::int64 pos = 12;;)
    {
        uint8_t chunk[8] {};
        if (pos + 8 > total || ! readAt (in, pos, chunk, 8))
            return haveFormat ? "has no audio data (its header ends before the data)"
                              : "has no format chunk (its header ends before one)";
        const juce::int64 size = size32 (chunk + 4);
        const juce::int64 body = pos + 8;

        const bool isFormat = std::memcmp (chunk, layout.aiff ? "COMM" : "fmt ", 4) == 0;
        const bool isData = std::memcmp (chunk, layout.aiff ? "SSND" : "data", 4) == 0;

        if (isFormat)
        {
            const juce::int64 minimum = layout.aiff ? 18 : 16;
            if (haveFormat)
                return "has two format chunks";
            if (size < minimum || size > maxFormatChunk)
                return "has a damaged format chunk (" + juce::String (size) + " bytes)";
            if (body + size > total)
                return "is cut short inside its format chunk";
            layout.formatChunk.setSize ((size_t) size);
            if (! readAt (in, body, layout.formatChunk.getData(), (int) size))
                return "is cut short inside its format chunk";
            const auto* f = static_cast<const uint8_t*> (layout.formatChunk.getData());
            layout.channels = layout.aiff ? (int) (juce::int16) be16 (f) : (int) le16 (f + 2);
            layout.bits = layout.aiff ? (int) (juce::int16) be16 (f + 6) : (int) le16 (f + 14);
            if (layout.aiff)
            {
                layout.claimedFrames = be32 (f + 2);
                layout.rate = extendedToDouble (f + 8);
            }
            else
            {
                const auto tag = le16 (f);
                const bool extensible = tag == 0xfffe && size >= 26;
                layout.floatingPoint = tag == 3 || (extensible && le16 (f + 24) == 3);
                layout.rate = (double) le32 (f + 4);
            }
            haveFormat = true;
        }
        else if (isData)
        {
            if (! haveFormat)
                return "has its audio data before its format chunk";
            juce::int64 start = body, claimed = size;
            if (layout.aiff)
            {
                uint8_t ssnd[8] {};
                if (size < 8 || ! readAt (in, body, ssnd, 8))
                    return "has no audio data (its header ends before the data)";
                const juce::int64 offset = be32 (ssnd);
                start = body + 8 + offset;
                claimed = std::max<juce::int64> (0, size - 8 - offset);
            }
            layout.dataStart = std::min (start, total);
            layout.dataBytes = std::min (claimed, total - layout.dataStart);
            const int frameBytes = layout.channels * (layout.bits / 8);
            if (! layout.aiff && frameBytes > 0)
                layout.claimedFrames = claimed / frameBytes;
            return {};
        }

        pos = body + size + (layout.aiff ? 0 : (size & 1));
        if (pos > total)
            return haveFormat ? "has no audio data (its header is cut short before the data)"
                              : "is cut short inside its header";
    }
}

/** A header of the same kind holding only the format and `frames` frames of audio. */
juce::MemoryBlock rebuildHeader (const Layout& layout, juce::int64 dataBytes, juce::int64 frames)
{
    juce::MemoryOutputStream out;
    auto formatSize = (int) layout.formatChunk.getSize();
    if (! layout.aiff)
    {
        const int pad = formatSize & 1;
        out.write ("RIFF", 4);
        out.writeInt ((int) (4 + 8 + formatSize + pad + 8 + dataBytes));
        out.write ("WAVE", 4);
        out.write ("fmt ", 4);
        out.writeInt (formatSize);
        out.write (layout.formatChunk.getData(), (size_t) formatSize);
        if (pad != 0)
            out.writeByte (0);
        out.write ("data", 4);
        out.writeInt ((int) dataBytes);
        return out.getMemoryBlock();
    }

    // AIFF: the common chunk up to its compression type (the name after it is
    // not needed), with the frame count of what is there.
    const bool aifc = layout.formType == juce::ByteOrder::littleEndianInt ("AIFC");
    formatSize = aifc && formatSize >= 22 ? 22 : 18;
    juce::MemoryBlock common (layout.formatChunk.getData(), (size_t) formatSize);
    auto* c = static_cast<uint8_t*> (common.getData());
    const auto f = (juce::uint32) frames;
    c[2] = (uint8_t) (f >> 24);
    c[3] = (uint8_t) (f >> 16);
    c[4] = (uint8_t) (f >> 8);
    c[5] = (uint8_t) f;
    out.write ("FORM", 4);
    out.writeIntBigEndian ((int) (4 + 8 + formatSize + 16 + dataBytes));
    out.write (aifc ? "AIFC" : "AIFF", 4);
    out.write ("COMM", 4);
    out.writeIntBigEndian (formatSize);
    out.write (common.getData(), common.getSize());
    out.write ("SSND", 4);
    out.writeIntBigEndian ((int) (8 + dataBytes));
    out.writeIntBigEndian (0); // offset
    out.writeIntBigEndian (0); // block size
    return out.getMemoryBlock();
}
} // namespace

/** What is wrong with an RF64 file's chunk list, or nothing. libsndfile's
    RF64 reader can take minutes over a few hundred bytes whose chunks claim
    sizes far past the end of the file, so the list is walked here first: the
    size table (ds64) must come first, as the format requires, and every
    chunk but the audio data (whose size the table gives) must fit in the
    file. */
static juce::String rf64Problem (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    char id[4] {};
    stream.setPosition (12);
    bool first = true;
    juce::int64 position = 12;
    while (position + 8 <= total)
    {
        if (stream.read (id, 4) != 4)
            break;
        const auto size = (juce::uint32) stream.readInt();
        const bool isData = std::memcmp (id, "data", 4) == 0;
        if (first && std::memcmp (id, "ds64", 4) != 0)
            return "is an RF64 file without its size table (ds64) at the start";
        first = false;
        if (isData)
            break; // its size is in the table; nothing after it is needed
        if (size > (juce::uint64) (total - position - 8))
            return "is damaged: a chunk of its header runs past the end of the file";
        position += 8 + (juce::int64) size + (size & 1);
        stream.setPosition (position);
    }
    stream.setPosition (0);
    return {};
}

AudioInput openAudioInput (std::unique_ptr<juce::InputStream> stream, const juce::String& name)
{
    AudioInput result;
    auto refuse = [&] (const juce::String& why) {
        result.error = "'" + name + "' " + why;
        return std::move (result);
    };
    if (stream == nullptr)
        return refuse ("cannot be opened");

    // FLAC, Ogg Vorbis, RF64, Wave64 and CAF go to libsndfile; WAV and AIFF
    // are walked here.
    {
        char head[12] {};
        const int got = stream->read (head, (int) sizeof (head));
        stream->setPosition (0);
        if (got >= 4 && std::memcmp (head, "RF64", 4) == 0)
            if (const auto problem = rf64Problem (*stream); problem.isNotEmpty())
                return refuse (problem);
        if (got > 0 && isSndfileFormat (head, (size_t) got))
            return openSndfileInput (std::move (stream), name);
    }

    Layout layout;
    if (const auto problem = walkChunks (*stream, layout); problem.isNotEmpty())
        return refuse (problem);

    if (layout.channels < 1)
        return refuse ("has no channels");
    if (layout.channels > maxInputChannels)
        return refuse ("has " + juce::String (layout.channels) + " channels; the tool reads at most " + juce::String (maxInputChannels));
    // 64-bit floating-point WAV is read as 32-bit floats: the framework's
    // reader takes no more, and a float keeps far more than 24 bits.
    const bool fromDoubles = ! layout.aiff && layout.floatingPoint && layout.bits == 64;
    if (layout.bits != 8 && layout.bits != 16 && layout.bits != 24 && layout.bits != 32 && ! fromDoubles)
        return refuse ("has " + juce::String (layout.bits) + "-bit " + (layout.floatingPoint ? "floating-point " : "")
                       + "samples; the tool reads 8, 16, 24 and 32 bits, and 64-bit floating point");
    if (! (layout.rate >= minInputRate && layout.rate <= maxInputRate))
        return refuse ("claims a sample rate of " + rateText (layout.rate) + " Hz; the tool reads "
                       + juce::String ((int) minInputRate) + " to " + juce::String ((int) maxInputRate) + " Hz");

    const int frameBytes = layout.channels * layout.bits / 8;
    const juce::int64 frames = layout.aiff ? std::min (layout.claimedFrames, layout.dataBytes / frameBytes)
                                           : layout.dataBytes / frameBytes;
    if (frames <= 0)
        return refuse ("holds no audio (zero frames)");
    // The WAV and AIFF sizes are 32-bit, so this stays far from overflow.
    const juce::int64 dataBytes = frames * frameBytes;

    auto delivered = layout;
    if (fromDoubles)
    {
        // The header the framework sees: plain 32-bit IEEE float.
        const auto rate = (juce::uint32) layout.rate;
        juce::MemoryOutputStream fmt;
        fmt.writeShort (3);
        fmt.writeShort ((short) layout.channels);
        fmt.writeInt ((int) rate);
        fmt.writeInt ((int) (rate * (juce::uint32) layout.channels * 4));
        fmt.writeShort ((short) (layout.channels * 4));
        fmt.writeShort (32);
        delivered.formatChunk = fmt.getMemoryBlock();
        delivered.bits = 32;
    }
    const juce::int64 deliveredBytes = fromDoubles ? dataBytes / 2 : dataBytes;

    auto header = rebuildHeader (delivered, deliveredBytes, frames);
    result.cutShort = std::make_shared<std::atomic<bool>> (false);
    auto clean = std::make_unique<HeaderAndData> (std::move (header), std::move (stream), layout.dataStart, deliveredBytes,
                                                  fromDoubles, result.cutShort);

    std::unique_ptr<juce::AudioFormat> format;
    if (layout.aiff)
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    result.reader.reset (format->createReaderFor (clean.release(), true));
    if (result.reader == nullptr)
        return refuse ("is in a sample format the tool does not read (compressed?)");

    const double rate = result.reader->sampleRate;
    if (! (rate >= minInputRate && rate <= maxInputRate))
    {
        result.reader.reset();
        return refuse ("claims a sample rate of " + juce::String (rate) + " Hz; the tool reads "
                       + juce::String ((int) minInputRate) + " to " + juce::String ((int) maxInputRate) + " Hz");
    }
    if (result.reader->lengthInSamples <= 0 || (int) result.reader->numChannels != layout.channels)
    {
        result.reader.reset();
        return refuse ("is in a sample format the tool does not read");
    }

    result.frames = std::min (frames, result.reader->lengthInSamples);
    result.claimedFrames = std::max (layout.claimedFrames, result.frames);
    if (result.claimedFrames > result.frames)
    {
        result.warning = "'" + name + "' is cut short: its header promises " + juce::String (result.claimedFrames) + " frames ("
                         + juce::String ((double) result.claimedFrames / rate, 2) + " s), the file holds "
                         + juce::String (result.frames) + " (" + juce::String ((double) result.frames / rate, 2)
                         + " s); rendering what is there";
    }
    return result;
}
} // namespace cli
