#include "TakeRecorder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The take's two WAV files are written with plain POSIX calls rather than the
// framework's writers: the header has to be brought up to date after every
// batch (so that a take survives the app being killed), and after a failed
// write we need to know exactly how many bytes reached the file (so that the
// header describes them and nothing more).

namespace app
{
namespace
{
constexpr int headerBytes = 44;       ///< RIFF header, a 16-byte "fmt " chunk and the data chunk's header
constexpr int riffSizeOffset = 4;     ///< where the RIFF chunk's size is kept
constexpr int dataSizeOffset = 40;    ///< where the data chunk's size is kept
constexpr int queueSeconds = 4;       ///< how long the disk may stall before blocks are lost
constexpr int pollMilliseconds = 25;  ///< how often the writer looks at the queue
constexpr int wavLimitReached = -1;   ///< FloatWavFile::write's answer when the 4 GiB of a WAV are used up

/** The most data a WAV file can describe: its RIFF size field holds 36 + this. */
constexpr std::uint64_t maxDataBytes = std::numeric_limits<std::uint32_t>::max() - (headerBytes - 8);

static_assert (std::atomic<float>::is_always_lock_free && std::atomic<std::int64_t>::is_always_lock_free,
               "the audio thread's counters must be lock-free");

void put16 (std::uint8_t* p, std::uint32_t v)
{
    p[0] = (std::uint8_t) (v & 0xff);
    p[1] = (std::uint8_t) ((v >> 8) & 0xff);
}

void put32 (std::uint8_t* p, std::uint32_t v)
{
    put16 (p, v & 0xffff);
    put16 (p + 2, v >> 16);
}

juce::String describe (int errorNumber)
{
    return juce::String (std::strerror (errorNumber));
}

/** The message for a file that cannot be made or written. */
juce::String cannotWrite (const juce::File& file, int errorNumber)
{
    return "cannot write to " + file.getFullPathName() + ": " + describe (errorNumber);
}

/** Writes all of DATA to FD; answers 0 or the error number. BYTESDONE grows
    by what reached the file, also when the write stops part way. */
int writeAll (int fd, const void* data, size_t size, std::uint64_t& bytesDone)
{
    auto p = static_cast<const char*> (data);

    while (size > 0)
    {
        const auto n = ::write (fd, p, size);

        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }

        if (n == 0)
            return ENOSPC;

        p += n;
        size -= (size_t) n;
        bytesDone += (std::uint64_t) n;
    }

    return 0;
}

/** Opens FILE for writing, refusing one that exists: answers the descriptor or -1 with errno set. */
int openNew (const juce::File& file, int extraFlags = 0)
{
    return ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | extraFlags, 0644);
}

/** The files a take named NAME consists of (with the re-amp output its
    NAME.txt suggests, so that a new take never leads to overwriting one). */
juce::Array<juce::File> takeFiles (const juce::File& folder, const juce::String& name)
{
    return { folder.getChildFile (name + "-di.wav"), folder.getChildFile (name + "-amp.wav"),
             folder.getChildFile (name + ".state"), folder.getChildFile (name + ".txt"),
             folder.getChildFile (name + "-reamp.wav") };
}

bool anyExists (const juce::Array<juce::File>& files)
{
    return std::any_of (files.begin(), files.end(), [] (const juce::File& f) { return f.exists(); });
}

/** WORD as a shell reads it: quoted when it holds anything but plain characters. */
juce::String shellWord (const juce::String& word)
{
    if (word.isNotEmpty() && word.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-+=,:@%/"))
        return word;
    return "'" + word.replace ("'", "'\\''") + "'";
}

/** A rate as a person writes it: 48000, 44100, 22050.5. */
juce::String rateText (double rate)
{
    if (rate == std::floor (rate) && rate < 1.0e9)
        return juce::String ((juce::int64) rate);
    return juce::String (rate, 3).trimCharactersAtEnd ("0");
}

/** A WAV file of 32-bit float frames whose header always describes exactly
    the whole frames that reached the file. */
class FloatWavFile
{
public:
    ~FloatWavFile() { close(); }

    /** Makes FILE (which must not exist) with an empty data chunk: answers 0 or the error number. */
    int create (const juce::File& f, int numChannels, double rate)
    {
        file = f;
        frameBytes = 4 * (std::uint32_t) numChannels;
        fd = openNew (file);
        if (fd < 0)
            return errno;

        const auto sampleRate = (std::uint32_t) std::lround (rate);
        std::array<std::uint8_t, headerBytes> h {};
        std::memcpy (h.data(), "RIFF", 4);
        put32 (h.data() + riffSizeOffset, headerBytes - 8);
        std::memcpy (h.data() + 8, "WAVEfmt ", 8);
        put32 (h.data() + 16, 16);                          // the "fmt " chunk's size
        put16 (h.data() + 20, 3);                           // WAVE_FORMAT_IEEE_FLOAT
        put16 (h.data() + 22, (std::uint32_t) numChannels);
        put32 (h.data() + 24, sampleRate);
        put32 (h.data() + 28, sampleRate * frameBytes);     // bytes per second
        put16 (h.data() + 32, frameBytes);                  // block align
        put16 (h.data() + 34, 32);                          // bits per sample
        std::memcpy (h.data() + 36, "data", 4);
        put32 (h.data() + dataSizeOffset, 0);

        std::uint64_t headerDone = 0;
        return writeAll (fd, h.data(), h.size(), headerDone);
    }

    /** Appends COUNT samples (whole frames) as little-endian floats: answers
        0, an error number or wavLimitReached. After a failure, a partial
        frame at the end is cut off. */
    int write (const float* samples, size_t count, std::vector<std::uint8_t>& scratch)
    {
        auto bytes = (std::uint64_t) count * 4;
        int problem = 0;

        if (bytes > maxDataBytes - dataBytes)
        {
            bytes = (maxDataBytes - dataBytes) / frameBytes * frameBytes;
            problem = wavLimitReached;
        }

        const auto chunk = scratch.size() / 4;
        for (std::uint64_t done = 0; done < bytes / 4;)
        {
            const auto n = (size_t) std::min<std::uint64_t> (chunk, bytes / 4 - done);
            for (size_t i = 0; i < n; ++i)
            {
                std::uint32_t bits;
                std::memcpy (&bits, samples + done + i, 4);
                put32 (scratch.data() + 4 * i, bits);
            }

            if (const auto e = writeAll (fd, scratch.data(), 4 * n, dataBytes))
            {
                problem = e;
                break;
            }
            done += n;
        }

        if (problem != 0 && dataBytes % frameBytes != 0)
        {
            // The disk took part of a frame: cut it off so that the data is whole frames.
            dataBytes -= dataBytes % frameBytes;
            [[maybe_unused]] const auto r = ::ftruncate (fd, (off_t) (headerBytes + dataBytes));
        }

        return problem;
    }

    /** Writes the RIFF and data sizes for what is in the file now (the sizes
        only: the disk already holds their bytes, so this works on a full disk
        too): answers 0 or the error number. */
    int updateHeader()
    {
        std::array<std::uint8_t, 4> riffSize {}, dataSize {};
        put32 (riffSize.data(), (std::uint32_t) (headerBytes - 8 + dataBytes));
        put32 (dataSize.data(), (std::uint32_t) dataBytes);

        if (::pwrite (fd, riffSize.data(), 4, riffSizeOffset) != 4 || ::pwrite (fd, dataSize.data(), 4, dataSizeOffset) != 4)
            return errno != 0 ? errno : EIO;
        return 0;
    }

    /** True when the file has been deleted from under us (its data would go nowhere). */
    bool deleted() const
    {
        struct stat s {};
        return ::fstat (fd, &s) == 0 && s.st_nlink == 0;
    }

    bool isOpen() const { return fd >= 0; }

    void close()
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

    juce::File file;
    std::uint64_t dataBytes = 0;

private:
    int fd = -1;
    std::uint32_t frameBytes = 4;
};

/** One take: the queue the audio thread fills, the two WAV files and the
    thread that empties the queue into them. */
struct Take : juce::Thread
{
    Take (const TakeRecorder::Setup& s, int queueFrames)
        : juce::Thread ("Take writer"), setup (s), fifo (queueFrames),
          dry ((size_t) queueFrames), amp ((size_t) queueFrames * (size_t) s.numOutputs), scratch (16384),
          latencyLeft (s.latency)
    {
    }

    ~Take() override
    {
        stopThread (-1);
    }

    /** Polls the queue: the audio thread never wakes us (that would be a system call). */
    void run() override
    {
        while (! threadShouldExit())
        {
            drain();
            wait (pollMilliseconds);
        }
        drain();
    }

    /** Writes everything the queue holds, then brings both headers up to date. */
    void drain()
    {
        if (failed.load())
            return;

        const int ready = fifo.getNumReady();
        if (ready <= 0)
            return;

        std::array<int, 2> start {}, count {};
        fifo.prepareToRead (ready, start[0], count[0], start[1], count[1]);

        int problem = 0;
        const FloatWavFile* culprit = nullptr;
        for (size_t part = 0; part < 2 && problem == 0; ++part)
        {
            const auto n = (size_t) count[part], first = (size_t) start[part];
            problem = diFile.write (dry.data() + first, n, scratch);
            culprit = &diFile;

            if (problem == 0)
            {
                // The output's first `latency` samples answer nothing that was played: they are left out.
                const auto skip = std::min (n, latencyLeft);
                latencyLeft -= skip;
                const auto channels = (size_t) setup.numOutputs;
                problem = ampFile.write (amp.data() + (first + skip) * channels, (n - skip) * channels, scratch);
                culprit = &ampFile;
            }
        }
        fifo.finishedRead (ready);

        for (auto* f : { &diFile, &ampFile })
        {
            const auto e = f->updateHeader();
            if (problem == 0 && e != 0)
            {
                problem = e;
                culprit = f;
            }
        }

        if (problem == 0 && (diFile.deleted() || ampFile.deleted()))
            return fail ("the take's files were deleted while it was recording (at " + stoppedAt() + ")");

        if (problem == ENOSPC || problem == EDQUOT)
            fail ("the disk is full: the take stopped at " + stoppedAt() + "; what was written is kept");
        else if (problem == wavLimitReached)
            fail (culprit->file.getFileName() + " reached the 4 GiB a WAV file can hold: the take stopped at "
                  + stoppedAt() + "; what was written is kept");
        else if (problem != 0)
            fail (cannotWrite (culprit->file, problem) + ": the take stopped at " + stoppedAt()
                  + "; what was written is kept");
    }

    juce::String stoppedAt() const
    {
        return juce::String ((double) diFile.dataBytes / 4.0 / setup.sampleRate, 1) + " s";
    }

    void fail (const juce::String& message)
    {
        const juce::ScopedLock sl (errorLock);
        errorText = message;
        failed.store (true);
    }

    juce::String error() const
    {
        const juce::ScopedLock sl (errorLock);
        return errorText;
    }

    const TakeRecorder::Setup setup;
    juce::AbstractFifo fifo;
    std::vector<float> dry, amp; ///< the queue: dry samples, and output frames interleaved
    std::vector<std::uint8_t> scratch;
    FloatWavFile diFile, ampFile;
    size_t latencyLeft;
    std::atomic<bool> failed { false }; ///< writing stopped: the audio thread hands nothing more over

    juce::CriticalSection errorLock; ///< between the writer and the message thread only
    juce::String errorText;
};
} // namespace

struct TakeRecorder::Impl
{
    // The audio thread uses `take` only between raising `busy` and lowering
    // it, and only when it sees `accepting`; stop() clears `accepting` and
    // waits for `busy` to fall before it lets the take go.
    std::unique_ptr<Take> take;
    std::atomic<bool> accepting { false };
    std::atomic<int> busy { 0 };

    std::atomic<std::int64_t> handed { 0 }, lost { 0 };
    std::atomic<float> peak { 0 };
    double sampleRate = 48000;
    juce::String lastError; ///< the error of the take stop() ended
};

TakeRecorder::TakeRecorder() : impl (std::make_unique<Impl>()) {}

TakeRecorder::~TakeRecorder()
{
    stop();
}

juce::String TakeRecorder::start (const Setup& setup)
{
    if (impl->take != nullptr)
        return "a take is already being recorded";

    const auto& name = setup.name;
    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\"))
        return "'" + name + "' cannot name a take: a name must not be empty nor hold '/'";

    if (! (setup.sampleRate >= 1000 && setup.sampleRate <= 1.0e6) || setup.numOutputs < 1 || setup.blockLength < 1
        || setup.latency < 0)
        return "cannot record at " + juce::String (setup.sampleRate) + " Hz with " + juce::String (setup.numOutputs)
               + " outputs, blocks of " + juce::String (setup.blockLength) + " and a latency of "
               + juce::String (setup.latency);

    const auto& folder = setup.folder;
    if (folder.existsAsFile())
        return "the folder " + folder.getFullPathName() + " cannot be made: a file of that name is in the way";

    juce::File outermostMade; ///< the outermost of the folders this call makes, if any
    if (! folder.isDirectory())
    {
        outermostMade = folder;
        while (! outermostMade.getParentDirectory().exists())
            outermostMade = outermostMade.getParentDirectory();

        const auto made = folder.createDirectory();
        if (made.failed())
            return "the folder " + folder.getFullPathName() + " cannot be made: " + made.getErrorMessage();
    }

    const auto files = takeFiles (folder, name);
    const auto& diPath = files[0];
    const auto& ampPath = files[1];
    const auto& statePath = files[2];
    const auto& notesPath = files[3];

    juce::Array<juce::File> made;
    std::unique_ptr<Take> take;

    // Removes what this call made: a take that cannot start leaves nothing behind.
    const auto fail = [&] (const juce::String& why)
    {
        take.reset();
        for (const auto& f : made)
            f.deleteFile();
        if (outermostMade != juce::File())
            for (auto f = folder; f.deleteFile() && f != outermostMade;)
                f = f.getParentDirectory();
        return why;
    };

    const auto exists = "a take named " + name + " already exists in " + folder.getFullPathName();
    if (anyExists (files))
        return fail (exists);

    // A small file of ours, written whole: answers why it could not be.
    const auto writeNew = [&] (const juce::File& file, const void* data, size_t size) -> juce::String
    {
        const int fd = openNew (file);
        if (fd < 0)
            return errno == EEXIST ? exists : cannotWrite (file, errno);
        made.add (file);

        std::uint64_t done = 0;
        const auto e = writeAll (fd, data, size, done);
        if (::close (fd) != 0 && e == 0)
            return cannotWrite (file, errno);
        return e == 0 ? juce::String() : cannotWrite (file, e);
    };

    if (const auto why = writeNew (statePath, setup.state.getData(), setup.state.getSize()); why.isNotEmpty())
        return fail (why);

    juce::StringArray lines;
    lines.add ("# Brindlecrest take " + name + ", begun " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S"));
    lines.add ("# re-amp it: brindlecrest render " + shellWord (diPath.getFileName()) + " --state "
               + shellWord (statePath.getFileName()) + " --block " + juce::String (setup.blockLength) + " -o "
               + shellWord (name + "-reamp.wav"));
    lines.add ("rate " + rateText (setup.sampleRate));
    lines.add ("block " + juce::String (setup.blockLength));
    lines.add ("latency " + juce::String (setup.latency));
    lines.add ("outputs " + juce::String (setup.numOutputs));
    for (const auto& note : setup.notes)
        lines.add (note.replaceCharacters ("\r\n", "  ").trim());
    const auto text = lines.joinIntoString ("\n") + "\n";
    if (const auto why = writeNew (notesPath, text.toRawUTF8(), text.getNumBytesAsUTF8()); why.isNotEmpty())
        return fail (why);

    // The queue: a few seconds, so that the disk may stall that long without a block being lost.
    const auto queueFrames = std::max ((int) std::ceil (queueSeconds * setup.sampleRate), 8 * setup.blockLength) + 1;
    try
    {
        take = std::make_unique<Take> (setup, queueFrames);
    }
    catch (const std::bad_alloc&)
    {
        return fail ("there is not enough memory for the take's queue");
    }

    for (auto* wav : { &take->diFile, &take->ampFile })
    {
        const auto& path = wav == &take->diFile ? diPath : ampPath;
        const auto e = wav->create (path, wav == &take->diFile ? 1 : setup.numOutputs, setup.sampleRate);
        if (wav->isOpen())
            made.add (path);
        if (e != 0)
            return fail (e == EEXIST ? exists : cannotWrite (path, e));
    }

    if (! take->startThread())
        return fail ("the take's writer thread cannot be started");

    impl->handed.store (0);
    impl->lost.store (0);
    impl->peak.store (0);
    impl->sampleRate = setup.sampleRate;
    impl->lastError.clear();
    impl->take = std::move (take);
    impl->accepting.store (true);
    return {};
}

void TakeRecorder::stop()
{
    auto& d = *impl;
    if (d.take == nullptr)
        return;

    // From here on process() leaves the queue alone; one that is handing a
    // block over finishes within microseconds.
    d.accepting.store (false);
    while (d.busy.load() != 0)
        std::this_thread::yield();

    // The writer drains the queue once more and ends.
    d.take->stopThread (-1);
    d.lastError = d.take->error();
    d.take->diFile.close();
    d.take->ampFile.close();

    // Blocks the disk could not take in time are missing from both files alike; NAME.txt says how much.
    if (const auto lost = d.lost.load(); lost > 0)
    {
        const auto notes = d.take->setup.folder.getChildFile (d.take->setup.name + ".txt");
        const auto line = "lost " + juce::String (lost) + "\n";
        const int fd = ::open (notes.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0)
        {
            std::uint64_t done = 0;
            writeAll (fd, line.toRawUTF8(), line.getNumBytesAsUTF8(), done);
            ::close (fd);
        }
    }

    d.take.reset();
}

void TakeRecorder::process (const float* dry, const float* const* out, int numSamples) noexcept
{
    auto& d = *impl;
    d.busy.fetch_add (1);

    if (numSamples > 0 && d.accepting.load())
    {
        auto& t = *d.take;
        const auto channels = t.setup.numOutputs;

        float blockPeak = 0;
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < numSamples; ++i)
                blockPeak = std::max (blockPeak, std::abs (out[c][i]));

        for (auto current = d.peak.load (std::memory_order_relaxed);
             blockPeak > current && ! d.peak.compare_exchange_weak (current, blockPeak, std::memory_order_relaxed);)
        {
        }

        if (t.failed.load (std::memory_order_relaxed))
        {
            // Writing has stopped: nothing more is handed over.
        }
        else if (t.fifo.getFreeSpace() < numSamples)
        {
            d.lost.fetch_add (numSamples, std::memory_order_relaxed);
        }
        else
        {
            std::array<int, 2> start {}, count {};
            t.fifo.prepareToWrite (numSamples, start[0], count[0], start[1], count[1]);

            for (size_t part = 0, from = 0; part < 2; from += (size_t) count[part], ++part)
            {
                const auto to = (size_t) start[part], n = (size_t) count[part];
                std::copy (dry + from, dry + from + n, t.dry.begin() + (std::ptrdiff_t) to);

                auto* frames = t.amp.data() + to * (size_t) channels;
                for (size_t i = 0; i < n; ++i)
                    for (int c = 0; c < channels; ++c)
                        *frames++ = out[c][from + i];
            }

            t.fifo.finishedWrite (numSamples);
            d.handed.fetch_add (numSamples, std::memory_order_relaxed);
        }
    }

    d.busy.fetch_sub (1, std::memory_order_release);
}

/** From start() to stop(). A take whose writing failed stays "recording"
    until stop(): the app learns of the failure through error() and ends the
    take as it ends any other. */
bool TakeRecorder::isRecording() const noexcept
{
    return impl->accepting.load();
}

double TakeRecorder::seconds() const noexcept
{
    return (double) impl->handed.load (std::memory_order_relaxed) / impl->sampleRate;
}

float TakeRecorder::takePeak() noexcept
{
    return impl->peak.exchange (0, std::memory_order_relaxed);
}

juce::String TakeRecorder::error() const
{
    return impl->take != nullptr ? impl->take->error() : impl->lastError;
}

juce::String newTakeName (const juce::File& folder)
{
    const auto base = "take-" + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    for (int n = 1;; ++n)
    {
        const auto name = n == 1 ? base : base + "-" + juce::String (n);
        if (! anyExists (takeFiles (folder, name)))
            return name;
    }
}
} // namespace app
