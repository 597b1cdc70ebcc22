// The render's inputs: the demo riff, or a file read through the checked
// reader and converted to the processing rate.

#include "RenderSources.h"

#include "DemoRiff.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <samplerate.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace cli::render
{
namespace
{
// Serves the synthesised demo riff, held whole in memory, from a cursor that only moves forward.
class DemoSource : public Source
{
public:
    explicit DemoSource (int rate) : samples (cli::synthesiseDemoRiff (rate)) {}
    int read (float* dest, int n) override
    {
        // When fewer than n samples remain it copies only what is left. The call after the last
        // sample therefore returns 0, which marks the end of the input.
        const int count = (int) std::min<size_t> ((size_t) n, samples.size() - position);
        std::copy_n (samples.data() + position, count, dest);
        position += (size_t) count;
        return count;
    }
    juce::int64 expectedLength() const override { return (juce::int64) samples.size(); }

private:
    std::vector<float> samples;
    size_t position = 0;
};

// Reads the file in blocks as mono. When the file's rate differs from the processing rate, it
// passes those blocks through a one-channel libsamplerate converter. Input the converter has not
// yet taken waits in pending between calls.
class FileSource : public Source
{
public:
    // ratio is the output rate over the file's rate. A 44100 Hz file rendered at 48000 Hz gives
    // about 1.088. Equal rates give exactly 1.0, so no converter is made and read() copies
    // straight from the file.
    FileSource (cli::AudioInput input, const juce::String& shownAs, bool mixChannels, int outputRate)
        : reader (std::move (input.reader)), frames (input.frames), cutShort (std::move (input.cutShort)), name (shownAs),
          mix (mixChannels), ratio (outputRate / reader->sampleRate)
    {
        if (ratio != 1.0)
        {
            int error = 0;
            converter = src_new (SRC_SINC_BEST_QUALITY, 1, &error);
            if (converter == nullptr)
                throw RenderError { juce::String ("cannot start the sample-rate converter: ") + src_strerror (error) };
        }
    }
    ~FileSource() override
    {
        if (converter != nullptr)
            src_delete (converter);
    }

    int read (float* dest, int n) override
    {
        if (converter == nullptr)
            return readMono (dest, n);

        // Convert: feed the converter from the file until it has given n
        // samples or the input is over.
        int produced = 0;
        // The converter may take only part of the offered input when the output space runs out.
        // pendingStart and pendingCount keep the rest for the next pass or the next call, so the
        // file is not read again for it.
        while (produced < n && ! finished)
        {
            if (pendingCount == 0 && ! inputEnded)
            {
                pendingCount = readMono (pending.data(), (int) pending.size());
                pendingStart = 0;
                // An empty read marks the end of the file. From then on end_of_input is set, so
                // the converter drains the samples it still holds, and finished is set once it
                // yields none.
                inputEnded = pendingCount == 0;
            }
            SRC_DATA d {};
            d.data_in = pending.data() + pendingStart;
            d.input_frames = pendingCount;
            d.data_out = dest + produced;
            d.output_frames = n - produced;
            d.src_ratio = ratio;
            d.end_of_input = inputEnded ? 1 : 0;
            if (const int error = src_process (converter, &d))
                throw RenderError { juce::String ("sample-rate conversion failed: ") + src_strerror (error) };
            pendingStart += (int) d.input_frames_used;
            pendingCount -= (int) d.input_frames_used;
            produced += (int) d.output_frames_gen;
            if (inputEnded && d.output_frames_gen == 0)
                finished = true;
        }
        return produced;
    }

    juce::int64 expectedLength() const override
    {
        // The result is rounded up: 1000 frames at 44100 Hz rendered at 48000 Hz give 1088.4, so
        // 1089 samples are expected.
        return (juce::int64) std::ceil ((double) frames * ratio);
    }

private:
    int readMono (float* dest, int n)
    {
        const auto left = frames - position;
        const int count = (int) std::min<juce::int64> (n, left);
        if (count <= 0)
            return 0;
        const int channels = (int) reader->numChannels;
        scratch.setSize (channels, count, false, false, true);
        if (! reader->read (&scratch, 0, count, position, true, channels > 1))
            throw RenderError { "reading the input file failed" };
        // The shared flag from the AudioInput is checked after every read, and once it is set the
        // render stops. The message reports the seconds read before this block against the length
        // at opening; for example, 441000 frames at 44100 Hz show as 10.00 s.
        if (cutShort->load())
            throw RenderError { "'" + name + "' was cut short while it was read: it held " + juce::String ((double) position / reader->sampleRate, 2)
                                + " s of the " + juce::String ((double) frames / reader->sampleRate, 2) + " s it had when opened" };
        position += count;

        const float* first = scratch.getReadPointer (0);
        if (! mix || channels == 1)
        {
            std::copy_n (first, count, dest);
        }
        else
        {
            // With mixing, each sample is the mean of all channels: 0.4 and 0.2 in a stereo file
            // give 0.3. Without mixing, only the first channel is used.
            for (int i = 0; i < count; ++i)
            {
                float sum = 0.0f;
                for (int ch = 0; ch < channels; ++ch)
                    sum += scratch.getSample (ch, i);
                dest[i] = sum / (float) channels;
            }
        }
        return count;
    }

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 frames; ///< What the file holds, whatever its header claims.
    std::shared_ptr<std::atomic<bool>> cutShort;
    juce::String name;
    bool mix;
    double ratio;
    SRC_STATE* converter = nullptr;
    juce::AudioBuffer<float> scratch;
    juce::int64 position = 0;
    std::vector<float> pending = std::vector<float> (8192);
    int pendingStart = 0, pendingCount = 0;
    bool inputEnded = false, finished = false;
};
} // namespace

std::unique_ptr<Source> makeDemoSource (int rate)
{
    return std::make_unique<DemoSource> (rate);
}

std::unique_ptr<Source> makeFileSource (AudioInput input, const juce::String& shownAs, bool mixChannels, int outputRate)
{
    return std::make_unique<FileSource> (std::move (input), shownAs, mixChannels, outputRate);
}
} // namespace cli::render
