// Writing the render's audio into a safe output: the framework's WAV writer
// for 24-bit WAV, a writer of our own for 32-bit float WAV, libsndfile for
// FLAC, AIFF and Ogg Vorbis.
//
// Float WAV has its own writer because a non-PCM WAV needs the complete
// header (a format chunk with its extension size, then a "fact" chunk with
// the sample count) and neither library writes that form for mono float:
// one leaves the extension size out, the other writes the extensible form,
// and strict readers warn about both.

#include "AudioOutput.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <sndfile.h>
#include <cstring>
#include <limits>
#include <vector>

namespace cli
{
namespace
{
class WavWriter : public AudioFileWriter
{
public:
    explicit WavWriter (std::unique_ptr<juce::AudioFormatWriter> w) : writer (std::move (w)) {}
    bool write (const float* samples, int n) override { return writer->writeFromFloatArrays (&samples, 1, n); }
    bool finish() override
    {
        writer.reset(); // writes the header's sizes, then lets go of the stream
        return true;
    }

private:
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

/** Mono 32-bit float WAV: format tag 3 with an 18-byte format chunk, a fact
    chunk and the samples. A 28-byte JUNK chunk after "WAVE" keeps room for
    the RF64 size table, which replaces it when the data outgrows 4 GB. */
class FloatWavWriter : public AudioFileWriter
{
public:
    FloatWavWriter (std::unique_ptr<juce::OutputStream> s, int r) : stream (std::move (s)), rate (r) {}

    bool start() { return writeHeader (false); }

    bool write (const float* samples, int n) override
    {
        static_assert (sizeof (float) == 4);
        for (int i = 0; i < n; i += chunkLength)
        {
            const int m = std::min (chunkLength, n - i);
            std::memcpy (bytes, samples + i, (size_t) m * 4);
            for (int j = 0; j < m; ++j)
                bytes[j] = juce::ByteOrder::swapIfBigEndian (bytes[j]);
            if (! stream->write (bytes, (size_t) m * 4))
                return false;
        }
        frames += (juce::uint64) n;
        return true;
    }

    bool finish() override
    {
        const bool ok = stream->setPosition (0) && writeHeader (dataBytes() > 0xffffffffull - headerBytes + 8);
        stream->flush();
        stream.reset();
        return ok;
    }

private:
    static constexpr int chunkLength = 4096;
    static constexpr juce::uint64 headerBytes = 12 + 36 + 26 + 12 + 8; // up to the first sample

    juce::uint64 dataBytes() const noexcept { return frames * 4; }

    bool writeHeader (bool rf64)
    {
        juce::MemoryOutputStream h;
        const auto riffSize = headerBytes - 8 + dataBytes();
        h.write (rf64 ? "RF64" : "RIFF", 4);
        h.writeInt ((int) (rf64 ? 0xffffffffu : (juce::uint32) riffSize));
        h.write ("WAVE", 4);
        h.write (rf64 ? "ds64" : "JUNK", 4);
        h.writeInt (28);
        h.writeInt64 (rf64 ? (juce::int64) riffSize : 0);
        h.writeInt64 (rf64 ? (juce::int64) dataBytes() : 0);
        h.writeInt64 (rf64 ? (juce::int64) frames : 0);
        h.writeInt (0); // no table of other chunks' sizes
        h.write ("fmt ", 4);
        h.writeInt (18);
        h.writeShort (3); // IEEE float
        h.writeShort (1);
        h.writeInt (rate);
        h.writeInt (rate * 4);
        h.writeShort (4);
        h.writeShort (32);
        h.writeShort (0); // no extension
        h.write ("fact", 4);
        h.writeInt (4);
        h.writeInt ((int) (rf64 ? 0xffffffffu : (juce::uint32) frames));
        h.write ("data", 4);
        h.writeInt ((int) (rf64 ? 0xffffffffu : (juce::uint32) dataBytes()));
        jassert (h.getDataSize() == headerBytes);
        return stream->write (h.getData(), h.getDataSize());
    }

    std::unique_ptr<juce::OutputStream> stream;
    int rate;
    juce::uint64 frames = 0;
    juce::uint32 bytes[chunkLength];
};

/** The safe output as libsndfile's virtual file: written and sought. */
struct OutputFile
{
    std::unique_ptr<juce::OutputStream> stream;
    juce::int64 size = 0;

    static OutputFile& of (void* self) { return *static_cast<OutputFile*> (self); }
    static sf_count_t length (void* self) { return (sf_count_t) of (self).size; }
    static sf_count_t seek (sf_count_t offset, int whence, void* self)
    {
        auto& f = of (self);
        const juce::int64 base = whence == SEEK_CUR ? f.stream->getPosition() : whence == SEEK_END ? f.size : 0;
        if (base + offset < 0 || ! f.stream->setPosition (base + offset))
            return -1;
        return (sf_count_t) f.stream->getPosition();
    }
    static sf_count_t read (void*, sf_count_t, void*) { return 0; }
    static sf_count_t write (const void* data, sf_count_t count, void* self)
    {
        auto& f = of (self);
        if (! f.stream->write (data, (size_t) count))
            return 0;
        f.size = std::max (f.size, f.stream->getPosition());
        return count;
    }
    static sf_count_t tell (void* self) { return (sf_count_t) of (self).stream->getPosition(); }
};

class SndfileWriter : public AudioFileWriter
{
public:
    SndfileWriter (std::unique_ptr<OutputFile> f, SNDFILE* h, bool integer) : file (std::move (f)), handle (h), asIntegers (integer) {}
    ~SndfileWriter() override
    {
        if (handle != nullptr)
            sf_close (handle);
    }
    bool write (const float* samples, int n) override
    {
        if (! asIntegers)
            return sf_writef_float (handle, samples, n) == n;
        // The samples as 32-bit integers, converted exactly as the WAV
        // writer converts them before keeping the top 24 bits (as libsndfile
        // does too), so a FLAC or AIFF file holds the numbers a 24-bit WAV
        // file would.
        integers.resize ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const double v = samples[i];
            integers[(size_t) i] = v <= -1.0 ? std::numeric_limits<int>::min()
                                   : v >= 1.0 ? std::numeric_limits<int>::max()
                                              : juce::roundToInt (std::numeric_limits<int>::max() * v);
        }
        return sf_writef_int (handle, integers.data(), n) == n;
    }
    bool finish() override
    {
        const bool ok = sf_close (handle) == 0;
        handle = nullptr;
        file.reset();
        return ok;
    }

private:
    std::unique_ptr<OutputFile> file;
    SNDFILE* handle;
    bool asIntegers;
    std::vector<int> integers;
};
} // namespace

std::unique_ptr<AudioFileWriter> makeAudioFileWriter (SafeOutput& output, const juce::String& fileName, int rate, bool asFloat,
                                                      juce::String& error)
{
    const auto extension = juce::File::createFileWithoutCheckingPath (fileName).getFileExtension().toLowerCase();
    int format = 0;
    if (extension == ".flac")
        format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    else if (extension == ".aif" || extension == ".aiff")
        format = SF_FORMAT_AIFF | (asFloat ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24);
    else if (extension == ".ogg")
        format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    else if (juce::StringArray { ".mp3", ".oga", ".opus", ".aifc", ".caf", ".w64", ".rf64", ".m4a", ".aac", ".wma" }.contains (extension))
    {
        error = "'" + fileName + "' names a " + extension.substring (1).toUpperCase()
                + " file; the tool writes .wav, .flac, .aiff and .ogg files";
        return {};
    }

    if (format == 0 && asFloat)
    {
        auto writer = std::make_unique<FloatWavWriter> (output.createStream(), rate);
        if (! writer->start())
        {
            error = "cannot write '" + fileName + "'";
            return {};
        }
        return writer;
    }
    if (format == 0)
    {
        juce::WavAudioFormat wav;
        auto stream = output.createStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
        if (writer == nullptr)
        {
            error = "cannot create a WAV file at " + juce::String (rate) + " Hz";
            return {};
        }
        stream.release(); // the writer owns it now
        return std::make_unique<WavWriter> (std::move (writer));
    }

    if (asFloat && (format & SF_FORMAT_TYPEMASK) != SF_FORMAT_AIFF)
    {
        error = "--float needs a .wav or .aiff output; " + extension.substring (1).toUpperCase() + " stores no floating point";
        return {};
    }
    auto file = std::make_unique<OutputFile>();
    file->stream = output.createStream();
    SF_VIRTUAL_IO io { OutputFile::length, OutputFile::seek, OutputFile::read, OutputFile::write, OutputFile::tell };
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    SNDFILE* handle = sf_open_virtual (&io, SFM_WRITE, &info, file.get());
    if (handle == nullptr)
    {
        error = "cannot write '" + fileName + "': " + sf_strerror (nullptr);
        return {};
    }
    // No PEAK chunk (AIFF float): it carries the time of writing, and the
    // same render must give the same bytes.
    sf_command (handle, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    const int subtype = format & SF_FORMAT_SUBMASK;
    return std::make_unique<SndfileWriter> (std::move (file), handle, subtype == SF_FORMAT_PCM_24);
}
} // namespace cli
