// The take recorder: what it writes is exactly what it was handed, the files
// are valid WAVs at every moment of a take (so a killed app keeps its take),
// the audio thread's side neither allocates nor locks, and a take that cannot
// start or cannot go on says why and leaves valid files or none.

#include "TakeRecorder.h"
#include "realtime/Probe.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace
{
using app::TakeRecorder;

/** A dry input and its output channels: seeded noise, so that a sample out of place shows. */
struct Signal
{
    Signal (int numFrames, int numOutputs, int seed = 1)
    {
        juce::Random random (seed);
        dry.resize ((size_t) numFrames);
        for (auto& v : dry)
            v = random.nextFloat() * 2 - 1;
        out.assign ((size_t) numOutputs, std::vector<float> ((size_t) numFrames));
        for (auto& channel : out)
            for (auto& v : channel)
                v = random.nextFloat() * 1.6f - 0.8f;
    }

    /** Output frames FROM onwards, interleaved as the amp file holds them. */
    std::vector<float> interleavedOut (int from) const
    {
        std::vector<float> frames;
        for (size_t i = (size_t) from; i < dry.size(); ++i)
            for (const auto& channel : out)
                frames.push_back (channel[i]);
        return frames;
    }

    float outPeak() const
    {
        float peak = 0;
        for (const auto& channel : out)
            for (auto v : channel)
                peak = std::max (peak, std::abs (v));
        return peak;
    }

    std::vector<float> dry;
    std::vector<std::vector<float>> out;
};

/** Hands frames FROM to FROM + N of SIGNAL over as one block. */
void hand (TakeRecorder& recorder, const Signal& signal, int from, int n)
{
    std::vector<const float*> out;
    for (const auto& channel : signal.out)
        out.push_back (channel.data() + from);
    recorder.process (signal.dry.data() + from, out.data(), n);
}

/** A WAV file as our own little reader finds it, parsing the RIFF chunks by hand. */
struct RawWav
{
    juce::String problem; ///< empty when the file is a valid WAV
    int format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::int64_t fileSize = 0, riffEnd = 0, dataEnd = 0; ///< where the RIFF chunk and the data end
    std::vector<float> samples;

    size_t frames() const { return channels > 0 ? samples.size() / (size_t) channels : 0; }
};

std::uint32_t le32 (const std::uint8_t* p)
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

std::uint32_t le16 (const std::uint8_t* p)
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8);
}

RawWav readRaw (const juce::File& file)
{
    RawWav wav;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return wav.problem = "cannot read " + file.getFullPathName(), wav;

    const auto* p = static_cast<const std::uint8_t*> (bytes.getData());
    const auto size = (std::int64_t) bytes.getSize();
    wav.fileSize = size;
    if (size < 12 || std::memcmp (p, "RIFF", 4) != 0 || std::memcmp (p + 8, "WAVE", 4) != 0)
        return wav.problem = "no RIFF WAVE header", wav;

    wav.riffEnd = 8 + (std::int64_t) le32 (p + 4);
    if (wav.riffEnd > size)
        return wav.problem = "the RIFF chunk claims " + juce::String (wav.riffEnd) + " bytes of " + juce::String (size), wav;

    bool haveFormat = false;
    for (std::int64_t at = 12; at + 8 <= wav.riffEnd;)
    {
        const auto chunkSize = (std::int64_t) le32 (p + at + 4);
        const auto body = at + 8;
        if (body + chunkSize > wav.riffEnd)
            return wav.problem = "a chunk runs past the RIFF chunk", wav;

        if (std::memcmp (p + at, "fmt ", 4) == 0 && chunkSize >= 16)
        {
            wav.format = (int) le16 (p + body);
            wav.channels = (int) le16 (p + body + 2);
            wav.rate = le32 (p + body + 4);
            wav.bits = (int) le16 (p + body + 14);
            haveFormat = wav.channels > 0 && le16 (p + body + 12) == (std::uint32_t) (wav.channels * wav.bits / 8)
                         && le32 (p + body + 8) == wav.rate * (std::uint32_t) (wav.channels * wav.bits / 8);
        }
        else if (std::memcmp (p + at, "data", 4) == 0)
        {
            if (! haveFormat || wav.format != 3 || wav.bits != 32)
                return wav.problem = "no 32-bit float format before the data", wav;
            if (chunkSize % (4 * wav.channels) != 0)
                return wav.problem = "the data is not whole frames: " + juce::String (chunkSize) + " bytes", wav;

            wav.dataEnd = body + chunkSize;
            for (std::int64_t i = body; i < wav.dataEnd; i += 4)
            {
                const auto bits = le32 (p + i);
                float v;
                std::memcpy (&v, &bits, 4);
                wav.samples.push_back (v);
            }
            return wav;
        }
        at = body + chunkSize + (chunkSize & 1);
    }
    return wav.problem = "no data chunk", wav;
}

/** The file as the framework's WAV reader finds it, interleaved; empty when it cannot read it. */
std::vector<float> readWithFramework (const juce::File& file, int expectedChannels, double expectedRate)
{
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
    {
        ADD_FAILURE() << "the framework cannot read " << file.getFullPathName();
        return {};
    }

    EXPECT_EQ ((int) reader->numChannels, expectedChannels) << file.getFileName();
    EXPECT_EQ (reader->sampleRate, expectedRate) << file.getFileName();
    EXPECT_TRUE (reader->usesFloatingPointData) << file.getFileName();
    EXPECT_EQ (reader->bitsPerSample, 32u) << file.getFileName();

    const auto frames = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, frames);
    reader->read (&buffer, 0, frames, 0, true, true);

    std::vector<float> interleaved;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            interleaved.push_back (buffer.getSample (c, i));
    return interleaved;
}

/** Where A and B first differ when A is a prefix of B, or -1; A's size when it is longer. */
std::int64_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (i >= b.size() || std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return (std::int64_t) i;
    return -1;
}

#define EXPECT_PREFIX(written, handed)                                                                             \
    EXPECT_EQ (firstDifference (written, handed), -1) << "the file differs from what was handed over"

#define EXPECT_SAME(written, handed)                                                                               \
    EXPECT_EQ ((written).size(), (handed).size());                                                                 \
    EXPECT_PREFIX (written, handed)

/** The data bytes the writer has put into FILE so far, read from its header. */
std::int64_t dataOnDisk (const juce::File& file)
{
    const auto wav = readRaw (file);
    return wav.problem.isEmpty() ? wav.dataEnd - 44 : 0;
}

/** Waits (up to 10 s) until CONDITION holds: the writer polls every few tens of milliseconds. */
template <typename Condition>
bool waitUntil (Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

/** Lowers the largest file this process may write (RLIMIT_FSIZE), so that a
    write runs into a real failure from the kernel part way: what a full disk
    does, without root. SIGXFSZ is ignored meanwhile, so the write fails with
    EFBIG instead of ending the process. */
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &before);
        oldHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limit = before;
        limit.rlim_cur = bytes == RLIM_INFINITY ? before.rlim_cur : bytes;
        EXPECT_EQ (setrlimit (RLIMIT_FSIZE, &limit), 0);
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &before);
        std::signal (SIGXFSZ, oldHandler);
    }

    rlimit before {};
    void (*oldHandler) (int) = nullptr;
};

class TakeRecorderTest : public ::testing::Test
{
protected:
    /** A folder of this test's own (mkdtemp: ctest runs the tests in parallel processes). */
    void SetUp() override
    {
        auto path = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bc-takes-XXXXXX")
                        .getFullPathName().toStdString();
        ASSERT_NE (mkdtemp (path.data()), nullptr) << path;
        root = juce::File (path);
    }

    void TearDown() override
    {
        if (root != juce::File())
            root.deleteRecursively();
    }

    TakeRecorder::Setup setup (const juce::File& folder, double rate, int outputs, int latency) const
    {
        TakeRecorder::Setup s;
        s.folder = folder;
        s.name = "riff";
        s.sampleRate = rate;
        s.blockLength = 256;
        s.numOutputs = outputs;
        s.latency = latency;
        const std::uint8_t state[] = { 0, 1, 0xff, 'B', 'C', 0, 0x80, '\n', '\r', 7 };
        s.state.append (state, sizeof (state));
        s.notes = { "preset Crunch", "device ALSA hw:1" };
        return s;
    }

    /** Every file under the root with its bytes: what a refused start must leave alone. */
    std::map<juce::String, juce::String> everything() const
    {
        std::map<juce::String, juce::String> files;
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
        {
            const auto& f = entry.getFile();
            files[f.getRelativePathFrom (root)] = f.isDirectory() ? "<folder>" : f.loadFileAsString();
        }
        return files;
    }

    juce::File root;
};

TEST_F (TakeRecorderTest, WritesExactlyTheDryInputAndTheAlignedOutput)
{
    struct Case
    {
        const char* what;
        double rate;
        int outputs, latency, frames;
    };
    const Case cases[] = {
        { "stereo, the latency spanning the first blocks", 48000, 2, 37, 6000 },
        { "mono through the queue's wrap (32001 frames at 8 kHz) twice", 8000, 1, 0, 90000 },
        { "a latency longer than the take: the output file is empty", 44100, 3, 5000, 3000 },
    };
    const int blockLengths[] = { 1, 37, 255, 256, 511, 1000, 3, 777 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto folder = root.getChildFile ("new").getChildFile (juce::String (c.rate));
        const auto s = setup (folder, c.rate, c.outputs, c.latency);
        const Signal signal (c.frames, c.outputs);

        TakeRecorder recorder;
        ASSERT_EQ (recorder.start (s), "");
        EXPECT_TRUE (recorder.isRecording());

        const auto di = folder.getChildFile ("riff-di.wav");
        for (int at = 0, k = 0; at < c.frames; ++k)
        {
            const auto n = std::min (blockLengths[k % 8], c.frames - at);
            hand (recorder, signal, at, n);
            at += n;
            // Never more than the queue holds: wait for the writer to catch up.
            if (k % 8 == 7)
            {
                ASSERT_TRUE (waitUntil ([&] { return dataOnDisk (di) >= 4 * (at - 16000); }));
            }
        }
        recorder.stop();
        recorder.stop();
        EXPECT_FALSE (recorder.isRecording());
        EXPECT_EQ (recorder.error(), "");
        EXPECT_EQ (recorder.seconds(), c.frames / c.rate);
        EXPECT_EQ (recorder.takePeak(), signal.outPeak());
        EXPECT_EQ (recorder.takePeak(), 0.0f);

        const auto rawDi = readRaw (di);
        const auto rawAmp = readRaw (folder.getChildFile ("riff-amp.wav"));
        for (const auto* wav : { &rawDi, &rawAmp })
        {
            EXPECT_EQ (wav->problem, "");
            EXPECT_EQ (wav->rate, (std::uint32_t) c.rate);
            EXPECT_EQ (wav->riffEnd, wav->fileSize);
            EXPECT_EQ (wav->dataEnd, wav->fileSize);
        }
        EXPECT_EQ (rawDi.channels, 1);
        EXPECT_EQ (rawAmp.channels, c.outputs);
        EXPECT_SAME (rawDi.samples, signal.dry);
        const auto expectedAmp = signal.interleavedOut (std::min (c.latency, c.frames));
        EXPECT_SAME (rawAmp.samples, expectedAmp);

        const auto frameworkDi = readWithFramework (di, 1, c.rate);
        EXPECT_SAME (frameworkDi, signal.dry);
        if (! expectedAmp.empty())
        {
            const auto frameworkAmp = readWithFramework (folder.getChildFile ("riff-amp.wav"), c.outputs, c.rate);
            EXPECT_SAME (frameworkAmp, expectedAmp);
        }

        juce::MemoryBlock state;
        ASSERT_TRUE (folder.getChildFile ("riff.state").loadFileAsData (state));
        EXPECT_EQ (state, s.state);

        juce::StringArray notes;
        notes.addLines (folder.getChildFile ("riff.txt").loadFileAsString());
        for (const auto& line : { "rate " + juce::String ((int) c.rate), juce::String ("block 256"),
                                         "latency " + juce::String (c.latency), "outputs " + juce::String (c.outputs),
                                         juce::String ("preset Crunch"), juce::String ("device ALSA hw:1") })
            EXPECT_TRUE (notes.contains (line)) << line << " is not in\n" << notes.joinIntoString ("\n");
        EXPECT_TRUE (notes.joinIntoString ("\n").contains (
            "\n# re-amp it: brindlecrest render riff-di.wav --state riff.state --block 256 -o riff-reamp.wav\n"));
        EXPECT_FALSE (notes.joinIntoString ("\n").contains ("lost")) << "the test handed over more than the queue holds";

        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4);
    }
}

TEST_F (TakeRecorderTest, FilesAreValidWavsWhileTheTakeRuns)
{
    // What a killed app leaves: the files as they are between two writes.
    const auto s = setup (root, 48000, 2, 11);
    const Signal signal (48000, 2);
    const auto di = root.getChildFile ("riff-di.wav"), amp = root.getChildFile ("riff-amp.wav");
    int handed = 0;
    {
        TakeRecorder recorder;
        ASSERT_EQ (recorder.start (s), "");

        for (int round = 0; round < 4; ++round)
        {
            SCOPED_TRACE ("round " + std::to_string (round));
            for (const auto end = handed + 9000; handed < end; handed += 250)
                hand (recorder, signal, handed, 250);
            ASSERT_TRUE (waitUntil ([&] { return dataOnDisk (di) > 4 * (handed - 9000); }));

            for (const auto& [file, channels] : { std::pair { di, 1 }, std::pair { amp, 2 } })
            {
                const auto wav = readRaw (file);
                EXPECT_EQ (wav.problem, "") << file.getFileName();
                EXPECT_EQ (wav.channels, channels);
                EXPECT_GT (wav.frames(), 0u);
                EXPECT_LE (wav.frames(), (size_t) handed);
                const auto handedOver = channels == 1 ? signal.dry : signal.interleavedOut (11);
                EXPECT_PREFIX (wav.samples, handedOver);
                EXPECT_PREFIX (readWithFramework (file, channels, 48000), handedOver);
            }
            EXPECT_TRUE (recorder.isRecording());
            EXPECT_EQ (recorder.error(), "");
        }
        // The recorder goes without stop(): its destructor ends the take.
    }

    EXPECT_SAME (readRaw (di).samples, std::vector<float> (signal.dry.begin(), signal.dry.begin() + handed));
    EXPECT_EQ (readRaw (amp).frames(), (size_t) handed - 11);
}

TEST_F (TakeRecorderTest, ProcessNeitherAllocatesNorLocks)
{
    BC_SKIP_UNDER_ADDRESS_SANITIZER();
    const int block = 256, paced = 1000, burst = 1500;
    const Signal signal (block, 2);
    std::vector<const float*> out { signal.out[0].data(), signal.out[1].data() };

    TakeRecorder recorder;
    ASSERT_EQ (recorder.start (setup (root, 48000, 2, 0)), "");
    const auto di = root.getChildFile ("riff-di.wav");

    long heap = 0, locks = 0;
    const auto processOnce = [&]
    {
        bcprobe::Probe probe;
        recorder.process (signal.dry.data(), out.data(), block);
        heap += probe.heap();
        locks += probe.locks();
    };

    // Blocks the writer keeps up with, through the queue's wrap (192001 frames)...
    for (int i = 0; i < paced; ++i)
    {
        processOnce();
        if (i % 50 == 49)
        {
            ASSERT_TRUE (waitUntil ([&] { return dataOnDisk (di) >= 4 * block * (i + 1 - 400); }));
        }
    }
    // ...then a burst far faster than any writer: the queue fills and blocks are lost.
    for (int i = 0; i < burst; ++i)
        processOnce();

    EXPECT_EQ (heap, 0);
    EXPECT_EQ (locks, 0);
    recorder.stop();

    // Lost blocks are missing from the file and counted in NAME.txt: together they make up everything handed over.
    const auto notes = root.getChildFile ("riff.txt").loadFileAsString();
    const auto lostLine = notes.fromLastOccurrenceOf ("\nlost ", true, false).trim();
    ASSERT_TRUE (lostLine.startsWith ("lost ") && notes.endsWith ("\n" + lostLine + "\n")) << notes;
    const auto lost = lostLine.fromFirstOccurrenceOf (" ", false, false).getLargeIntValue();
    EXPECT_GT (lost, 0);
    EXPECT_EQ (lost % block, 0);
    EXPECT_EQ ((juce::int64) readRaw (di).frames() + lost, (juce::int64) block * (paced + burst));
    EXPECT_EQ (recorder.seconds(), (double) (block * (paced + burst) - lost) / 48000.0);
}

TEST_F (TakeRecorderTest, AStartThatFailsSaysWhyAndLeavesNothingBehind)
{
    // Files already there, which a refused take must leave as they are.
    const auto file = root.getChildFile ("a-file");
    ASSERT_TRUE (file.replaceWithText ("mine"));
    const auto takes = root.getChildFile ("takes");
    ASSERT_TRUE (takes.createDirectory().wasOk());

    struct Case
    {
        const char* what;
        juce::File folder;
        juce::String name;
        const char* existing; ///< a file of the take made beforehand, or nullptr
        rlim_t fileSizeLimit;  ///< RLIM_INFINITY, or where writing runs into an error part way
        const char* expected;  ///< words of the message
    };
    const Case cases[] = {
        { "the folder is a regular file", file, "riff", nullptr, RLIM_INFINITY, "a-file cannot be made" },
        { "the folder's parent is a regular file", file.getChildFile ("takes"), "riff", nullptr, RLIM_INFINITY,
          "takes cannot be made" },
        { "NAME-di.wav exists", takes, "riff", "riff-di.wav", RLIM_INFINITY, "a take named riff already exists" },
        { "NAME-amp.wav exists", takes, "riff", "riff-amp.wav", RLIM_INFINITY, "a take named riff already exists" },
        { "NAME.state exists", takes, "riff", "riff.state", RLIM_INFINITY, "a take named riff already exists" },
        { "NAME.txt exists", takes, "riff", "riff.txt", RLIM_INFINITY, "a take named riff already exists" },
        { "NAME-reamp.wav exists", takes, "riff", "riff-reamp.wav", RLIM_INFINITY, "a take named riff already exists" },
        { "the name is empty", takes, "", nullptr, RLIM_INFINITY, "cannot name a take" },
        { "the name leads out of the folder", takes, "../riff", nullptr, RLIM_INFINITY, "cannot name a take" },
        { "NAME.txt cannot be written whole, in folders the take made", root.getChildFile ("new").getChildFile ("er"),
          "riff", nullptr, 40, "cannot write to " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.existing != nullptr)
        {
            ASSERT_TRUE (takes.getChildFile (c.existing).replaceWithText ("mine"));
        }
        const auto before = everything();

        TakeRecorder recorder;
        auto s = setup (c.folder, 48000, 2, 0);
        s.name = c.name;
        juce::String why;
        {
            const FileSizeLimit limit (c.fileSizeLimit);
            why = recorder.start (s);
        }
        EXPECT_TRUE (why.contains (c.expected)) << why;
        EXPECT_FALSE (why.containsAnyOf ("\r\n")) << why;
        EXPECT_FALSE (recorder.isRecording());
        EXPECT_EQ (everything(), before);

        const Signal signal (64, 2);
        hand (recorder, signal, 0, 64);
        EXPECT_EQ (recorder.seconds(), 0.0);
        recorder.stop();

        if (c.existing != nullptr)
            takes.getChildFile (c.existing).deleteFile();
    }
}

TEST_F (TakeRecorderTest, AFailedWriteStopsTheTakeAndKeepsValidFiles)
{
    // The kernel refuses to let a file grow past 44 + 8006 bytes. The first
    // 1000 frames fit; then the dry file runs into the limit in the middle of
    // its 2002nd frame, and the output file gets nothing more.
    const auto s = setup (root, 48000, 2, 0);
    const Signal signal (6000, 2);
    const auto di = root.getChildFile ("riff-di.wav"), amp = root.getChildFile ("riff-amp.wav");
    TakeRecorder recorder;
    {
        const FileSizeLimit limit (44 + 8006);
        ASSERT_EQ (recorder.start (s), "");
        hand (recorder, signal, 0, 1000);
        ASSERT_TRUE (waitUntil ([&] { return dataOnDisk (amp) == 8 * 1000; }));
        hand (recorder, signal, 1000, 5000);
        ASSERT_TRUE (waitUntil ([&] { return recorder.error().isNotEmpty(); }));
    }

    const auto why = recorder.error();
    EXPECT_TRUE (why.startsWith ("cannot write to " + di.getFullPathName() + ": ")) << why;
    EXPECT_TRUE (why.endsWith ("the take stopped at 0.0 s; what was written is kept")) << why;
    EXPECT_FALSE (why.containsAnyOf ("\r\n")) << why;

    // Nothing more is handed over, and the take goes on until stop() ends it.
    const auto secondsAtFailure = recorder.seconds();
    hand (recorder, signal, 0, 500);
    EXPECT_EQ (recorder.seconds(), secondsAtFailure);
    EXPECT_TRUE (recorder.isRecording());
    recorder.stop();
    EXPECT_FALSE (recorder.isRecording());
    EXPECT_EQ (recorder.error(), why);

    // The headers describe exactly the whole frames that reached the files.
    const auto rawDi = readRaw (di), rawAmp = readRaw (amp);
    for (const auto* wav : { &rawDi, &rawAmp })
    {
        EXPECT_EQ (wav->problem, "");
        EXPECT_EQ (wav->riffEnd, wav->fileSize);
        EXPECT_EQ (wav->dataEnd, wav->fileSize);
    }
    EXPECT_EQ (rawDi.frames(), 2001u);
    EXPECT_SAME (rawDi.samples, std::vector<float> (signal.dry.begin(), signal.dry.begin() + 2001));
    const auto ampWritten = signal.interleavedOut (0);
    EXPECT_SAME (rawAmp.samples, std::vector<float> (ampWritten.begin(), ampWritten.begin() + 2 * 1000));
    EXPECT_SAME (readWithFramework (amp, 2, 48000), rawAmp.samples);
}

TEST_F (TakeRecorderTest, DeletedFilesStopTheTake)
{
    const auto folder = root.getChildFile ("takes");
    const Signal signal (4800, 1);
    TakeRecorder recorder;
    ASSERT_EQ (recorder.start (setup (folder, 48000, 1, 0)), "");
    hand (recorder, signal, 0, 2400);
    ASSERT_TRUE (waitUntil ([&] { return dataOnDisk (folder.getChildFile ("riff-di.wav")) == 4 * 2400; }));

    ASSERT_TRUE (folder.deleteRecursively());
    hand (recorder, signal, 2400, 2400);
    ASSERT_TRUE (waitUntil ([&] { return recorder.error().isNotEmpty(); }));
    EXPECT_EQ (recorder.error(), "the take's files were deleted while it was recording (at 0.1 s)");
    recorder.stop();
    EXPECT_FALSE (folder.exists());
}

TEST_F (TakeRecorderTest, NewTakeNamesAreTheLocalTimeAndNeverTaken)
{
    for (int attempt = 0;; ++attempt)
    {
        ASSERT_LT (attempt, 5) << "the clock kept moving on between two calls";
        const auto now = juce::Time::getCurrentTime().formatted ("take-%Y%m%d-%H%M%S");
        const auto first = app::newTakeName (root);
        ASSERT_TRUE (root.getChildFile (first + ".txt").replaceWithText (""));
        ASSERT_TRUE (root.getChildFile (first + "-2-amp.wav").replaceWithText (""));
        const auto third = app::newTakeName (root);
        if (first != now || ! third.startsWith (first))
            continue;

        EXPECT_EQ (third, first + "-3");
        EXPECT_TRUE (std::regex_match (first.toStdString(), std::regex ("take-[0-9]{8}-[0-9]{6}"))) << first;
        break;
    }
}
} // namespace
