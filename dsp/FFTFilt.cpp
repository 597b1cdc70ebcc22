#include "FFTFilt.h"

#include "FFT.h"
#include "GridRound.h"
#include "tables/Tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

FFTFilt::Partitioning FFTFilt::searchPartitioning (int irLength, int64_t N0, int64_t K) noexcept
{
    Partitioning best;
    int64_t m = N0;
    float bestCost = 7583333376.0f;

    for (int i = 0; i < 17; ++i)
    {
        const int64_t f = tables::n[i];
        const int64_t L = f - N0 + 1;
        if (! (L > 0 && L < irLength))
            continue;
        if ((irLength / L + 1) / K < 1)
            continue;

        const float cost = std::ceil (static_cast<float> (irLength) / static_cast<float> (L))
                         * static_cast<float> (tables::fftflops[i]);
        if (cost < bestCost)
        {
            bestCost = cost;
            if (m <= maxFftSize)
            {
                m = f;
                best.fftSize = static_cast<int> (f);
                best.partLen = static_cast<int> (L);
            }
        }
    }
    return best;
}

namespace
{
constexpr int largestTransform = 2 * FFTFilt::maxFftSize; // floats: 2 F or 2 M points, F and M at most 16384

/** The twiddle table for every transform size the convolver uses: a table
    built for the largest size serves every smaller one unchanged (its first
    entries are the smaller table), so one read-only table is shared. */
const float* sharedTwiddles()
{
    static const std::vector<float> table = [] {
        std::vector<float> w ((size_t) largestTransform / 4);
        int ip[2] {};
        makeTwiddleTable (largestTransform, ip, w.data());
        return w;
    }();
    return table.data();
}

void forwardTransform (int n, float* a) noexcept
{
    if (n > 4)
        bitrv2 (n, nullptr, a);
    cftfsub (n, a, sharedTwiddles());
}

/** The summed arrangement for k, when it fits the limits: partitions of
    exactly one frame, so that partition j of the frame j frames back lands
    where partition 0 of the newest frame does; an FFT of F >= 2 N0 - 1
    points holds the linear convolution of one frame with one partition. */
bool buildSummed (FFTFilt::Kernel& k, const float* ir)
{
    const int N0 = static_cast<int> (k.frameLen);
    int F = 4;
    while (F < 2 * N0 - 1)
        F *= 2;
    const int parts = (k.irLen + N0 - 1) / N0;
    const int bins = (F / 2 + 1 + 7) / 8 * 8; // bins 0 to F / 2, padded for whole vectors
    if (F > FFTFilt::maxFftSize || F > FFTFilt::accCapacity || 4 * bins > 2 * FFTFilt::maxFftSize
        || (int64_t) parts * 2 * bins > FFTFilt::spectraCapacity)
        return false;

    k.sumSize = F;
    k.sumParts = parts;
    k.sumBins = bins;
    k.spectra.assign ((size_t) parts * 2 * (size_t) bins, 0.0f);
    std::vector<float> segment ((size_t) (2 * F));
    for (int j = 0; j < parts; ++j)
    {
        const int count = std::min (N0, k.irLen - j * N0);
        std::fill (segment.begin(), segment.end(), 0.0f);
        for (int m = 0; m < count; ++m)
            segment[(size_t) (2 * m)] = ir[j * N0 + m];
        forwardTransform (2 * F, segment.data());
        float* re = k.spectra.data() + (size_t) j * 2 * (size_t) bins;
        float* im = re + bins;
        for (int m = 0; m <= F / 2; ++m)
        {
            re[m] = segment[(size_t) (2 * m)];
            im[m] = segment[(size_t) (2 * m + 1)];
        }
    }
    return true;
}
} // namespace

void FFTFilt::forward (int n, float* a) const noexcept
{
    forwardTransform (n, a);
}

void FFTFilt::inverse (int n, float* a) const noexcept
{
    invcdft (n, a, nullptr, sharedTwiddles());
}

std::shared_ptr<const FFTFilt::Kernel> FFTFilt::makeKernel (const float* impulse, int irLength, int B, int K)
{
    if (impulse == nullptr || irLength <= 0 || B <= 0 || K <= 0)
        return nullptr;

    auto k = std::make_shared<Kernel>();
    k->irLen = irLength;
    k->blockLen = B;
    k->blocksPerFrame = K;
    k->frameLen = static_cast<int64_t> (B) * K;
    if (k->frameLen > frameCapacity)
        return nullptr;

    const auto choice = searchPartitioning (irLength, k->frameLen, K);
    if (choice.partLen == 1)
        return nullptr; // no size qualified: the reverb stays silent

    const int M = choice.fftSize;
    const int P = choice.partLen;
    const int NP = irLength / P;
    if (M > maxFftSize || (int64_t) (NP + 1) * 2 * M > spectraCapacity
        || (int64_t) irLength + 2 * M > accCapacity)
        return nullptr;

    k->fftSize = M;
    k->partLen = P;
    k->lastPartition = NP;
    k->groupSize = static_cast<int> ((NP + 1) / K);
    k->scale = 1.0f / static_cast<float> (M);

    if (buildSummed (*k, impulse))
        return k;

    const int n = 2 * M;
    k->spectra.assign ((size_t) (NP + 1) * (size_t) n, 0.0f);
    for (int j = 0; j <= NP; ++j)
    {
        const int count = j < NP ? P : irLength - NP * P;
        float* s = k->spectra.data() + (size_t) j * (size_t) n;
        for (int m = 0; m < count; ++m)
            s[2 * m] = impulse[j * P + m];
        forwardTransform (n, s);
    }
    return k;
}

void FFTFilt::setKernel (std::shared_ptr<const Kernel> newKernel)
{
    release();
    if (newKernel == nullptr)
        return;
    kernel = std::move (newKernel);
    const Kernel& k = *kernel;
    irLen = k.irLen;
    blockLen = k.blockLen;
    fftSize = k.fftSize;
    partLen = k.partLen;
    blocksPerFrame = k.blocksPerFrame;
    frameLen = k.frameLen;
    groupSize = k.groupSize;
    lastPartition = k.lastPartition;
    scale = k.scale;
    sumSize = k.sumSize;
    sumParts = k.sumParts;
    sumBins = k.sumBins;
    spectra = k.spectra.data();

    // Summed: the accumulator holds one inverse transform of F points;
    // partition by partition it holds the response and two transforms.
    const bool summed = sumSize > 0;
    accLength = summed ? sumSize : irLen + 2 * fftSize;
    specLength = 2 * std::max (fftSize, sumSize);
    const size_t frame = (size_t) frameLen;
    const size_t historyLength = summed ? (size_t) sumParts * 2 * (size_t) sumBins : 0;
    const size_t sumLength = summed ? 2 * (size_t) sumBins : 0;
    const size_t segLength = summed ? 4 * (size_t) sumBins : 0;
    state.assign (2 * frame + (size_t) accLength + 2 * (size_t) specLength + historyLength + 2 * sumLength + segLength, 0.0f);

    float* p = state.data();
    auto take = [&p] (size_t count) {
        float* view = p;
        p += count;
        return view;
    };
    frameIn = take (frame);
    frameOut = take (frame);
    acc = take ((size_t) accLength);
    prod = take ((size_t) specLength);
    inSpec = take ((size_t) specLength);
    history = take (historyLength);
    spectrumSum = take (sumLength);
    partialSum = take (sumLength);
    segBuf = take (segLength);

    ready = 1;
    clearState();
}

void FFTFilt::Init_lc (const float* impulse, int irLength, int B, int K)
{
    ready = 0;
    setKernel (makeKernel (impulse, irLength, B, K));
}

void FFTFilt::release() noexcept
{
    ready = 0;
    kernel.reset();
    state = {};
    spectra = nullptr;
    frameIn = frameOut = acc = prod = inSpec = history = spectrumSum = partialSum = segBuf = nullptr;
    accLength = specLength = 0;
    sumSize = sumParts = sumBins = 0;
}

void FFTFilt::sumPartitionsInto (float* yr, float* yi, int first, int last, int head) noexcept
{
    // Partition j times the spectrum of the frame j frames before the one in
    // history slot `head`.
    const int bins = sumBins;
    for (int j = first; j < last; ++j)
    {
        int slot = head - j;
        if (slot < 0)
            slot += sumParts;
        const float* x = history + (size_t) slot * 2 * (size_t) bins;
        const float* h = spectra + (size_t) j * 2 * (size_t) bins;
        spectrumMultiplyAdd (yr, yi, x, x + bins, h, h + bins, bins);
    }
}

void FFTFilt::sumPartitions (int first, int last) noexcept
{
    sumPartitionsInto (spectrumSum, spectrumSum + sumBins, first, last, sumHead);
}

void FFTFilt::finishSummedFrame() noexcept
{
    // Back to the time domain once; the result covers 2 N0 - 1 samples from
    // the frame's first output sample on.
    const int F = sumSize;
    inverseToProd (spectrumSum, spectrumSum + sumBins);
    std::memset (spectrumSum, 0, sizeof (float) * (size_t) (2 * sumBins));

    const float g = 1.0f / static_cast<float> (F);
    for (int k = 0; k < F; ++k)
        acc[k] += prod[2 * k] * g;
    roundFrom = 0;
    roundTo = std::max (roundTo, F);
}

void FFTFilt::transformHalf (const float* x, int count, float* re, float* im) noexcept
{
    // The first count samples of a frame, the rest silence, as bins 0 to F / 2.
    const int F = sumSize;
    transformFrame (x, count, F);
    for (int k = 0; k <= F / 2; ++k)
    {
        re[k] = inSpec[2 * k];
        im[k] = inSpec[2 * k + 1];
    }
}

void FFTFilt::transformFrameToHistory (const float* x) noexcept
{
    sumHead = sumHead + 1 == sumParts ? 0 : sumHead + 1;
    float* re = history + (size_t) sumHead * 2 * (size_t) sumBins;
    transformHalf (x, static_cast<int> (frameLen), re, re + sumBins);
}

void FFTFilt::inverseToProd (const float* yr, const float* yi) noexcept
{
    // Back to the time domain: the upper half of the spectrum is the
    // conjugate mirror of the lower.
    const int F = sumSize;
    for (int k = 0; k <= F / 2; ++k)
    {
        prod[2 * k] = yr[k];
        prod[2 * k + 1] = yi[k];
    }
    for (int k = F / 2 + 1; k < F; ++k)
    {
        prod[2 * k] = yr[F - k];
        prod[2 * k + 1] = -yi[F - k];
    }
    inverse (2 * F, prod);
}

void FFTFilt::processSummedPartial (float* out, int from, int to) noexcept
{
    // Samples [from, to) of an incomplete block (K = 1): what earlier blocks
    // contribute to this block through partitions 1 onwards is summed once,
    // with the block's first piece (partialSum); each piece adds the block's
    // first `to` samples, zero padded, through partition 0.
    const int bins = sumBins;
    float* sr = partialSum;
    float* si = partialSum + bins;
    if (from == 0)
    {
        // The block will take the history slot after the newest.
        std::memset (partialSum, 0, sizeof (float) * (size_t) (2 * bins));
        sumPartitionsInto (sr, si, 1, sumParts, sumHead + 1 == sumParts ? 0 : sumHead + 1);
    }

    float* xr = segBuf;
    float* xi = segBuf + bins;
    float* yr = segBuf + 2 * bins;
    float* yi = segBuf + 3 * bins;
    transformHalf (frameIn, to, xr, xi);
    std::memcpy (yr, sr, sizeof (float) * (size_t) (2 * bins));
    spectrumMultiplyAdd (yr, yi, xr, xi, spectra, spectra + bins, bins);
    inverseToProd (yr, yi);

    const float g = 1.0f / static_cast<float> (sumSize);
    for (int k = from; k < to; ++k)
        out[k - from] = acc[k] + prod[2 * k] * g;
}

void FFTFilt::clearState() noexcept
{
    if (ready == 0)
        return;
    blockCount = 0;
    outIndex = 0;
    streamPos = 0;
    streamOut = nullptr;
    std::memset (frameIn, 0, sizeof (float) * (size_t) frameLen);
    std::memset (frameOut, 0, sizeof (float) * (size_t) frameLen);
    std::memset (inSpec, 0, sizeof (float) * (size_t) specLength);
    std::memset (acc, 0, sizeof (float) * (size_t) accLength);
    roundFrom = roundTo = 0;
    sumHead = 0;
    if (sumSize > 0)
    {
        std::memset (history, 0, sizeof (float) * (size_t) sumParts * 2 * (size_t) sumBins);
        std::memset (spectrumSum, 0, sizeof (float) * (size_t) (2 * sumBins));
    }
}

void FFTFilt::transformFrame (const float* x, int count, int points) noexcept
{
    const int n = 2 * points;
    for (int k = 0; k < count; ++k)
    {
        inSpec[2 * k] = x[k];
        inSpec[2 * k + 1] = 0.0f;
    }
    std::memset (inSpec + 2 * count, 0, sizeof (float) * (size_t) (n - 2 * count));
    forward (n, inSpec);
}

void FFTFilt::partitionProduct (int j) noexcept
{
    // prod = the inverse transform of inSpec times partition j's spectrum:
    // the partition's contribution in the time domain, not yet scaled by 1 / M.
    const int M = fftSize;
    const float* s = spectra + (size_t) j * (size_t) (2 * M);
    for (int k = 0; k < 2 * M; k += 2)
    {
        const float ar = inSpec[k], ai = inSpec[k + 1];
        const float br = s[k], bi = s[k + 1];
        prod[k] = ar * br - ai * bi;
        prod[k + 1] = ai * br + ar * bi;
    }
    inverse (2 * M, prod);
}

void FFTFilt::addPartition (int j) noexcept
{
    const int M = fftSize;
    partitionProduct (j);

    const int offset = j * partLen;
    float* a = acc + offset;
    const float g = scale;
    for (int k = 0; k < M; ++k)
        a[k] += prod[2 * k] * g;

    roundFrom = roundFrom < roundTo ? std::min (roundFrom, offset) : offset;
    roundTo = std::max (roundTo, offset + M);
}

void FFTFilt::shiftAccumulator (int count) noexcept
{
    // The next count samples leave; the freed end is silence, which the
    // rounding leaves alone. Summed spectra write the first F values only;
    // partitions one by one keep irLen and clear the 2 M after.
    const int kept = sumSize > 0 ? sumSize - count : irLen;
    const int cleared = sumSize > 0 ? count : 2 * fftSize;
    std::memmove (acc, acc + count, sizeof (float) * (size_t) kept);
    std::memset (acc + kept, 0, sizeof (float) * (size_t) cleared);
    roundFrom = std::max (0, roundFrom - count);
    roundTo = std::max (0, roundTo - count);
}

void FFTFilt::roundAccumulator() noexcept
{
    // Rounding a value twice changes nothing, so only the values written since
    // the last pass need it; everything else is rounded or silence already.
    // The range never reaches past what either arrangement writes.
    const int end = std::min (roundTo, accLength);
    for (int k = roundFrom; k < end; ++k)
        acc[k] = gridRound (acc[k]);
    roundFrom = roundTo = 0;
}

const float* FFTFilt::produceBlock() noexcept
{
    // The output of the block in slot blockCount of the current frame: this
    // slot's share of the partitions on the previous frame's spectrum, then,
    // at the end of a frame, the accumulator's next N0 samples. Nothing here
    // reads the current frame's input.
    const int K = static_cast<int> (blocksPerFrame);
    const int N0 = static_cast<int> (frameLen);
    const int slot = blockCount;

    if (sumSize > 0)
    {
        // This slot's share of the sum of spectra; the last slot transforms
        // it back.
        sumPartitions (slot * sumParts / K, (slot + 1) * sumParts / K);
        if (slot == K - 1)
            finishSummedFrame();
    }
    else
    {
        const int first = slot * groupSize;
        const int last = slot == K - 1 ? lastPartition : first + groupSize - 1;
        for (int j = first; j <= last; ++j)
            addPartition (j);
    }

    if (slot == K - 1)
    {
        std::memcpy (frameOut, acc, sizeof (float) * (size_t) N0);
        shiftAccumulator (N0);
        outIndex = 0;
    }

    roundAccumulator();
    return frameOut + (size_t) (outIndex++) * (size_t) blockLen;
}

void FFTFilt::consumeBlock() noexcept
{
    // The block's input is in frameIn at its slot; a complete frame is
    // transformed for the partitions of the next one.
    if (++blockCount == blocksPerFrame)
    {
        blockCount = 0;
        if (sumSize > 0)
            transformFrameToHistory (frameIn);
        else
            transformFrame (frameIn, static_cast<int> (frameLen), fftSize);
    }
}

void FFTFilt::Apply (Frame f) noexcept
{
    float* x = f.data;
    const int B = blockLen;

    if (blocksPerFrame == 1)
    {
        blockCount = 0;
        if (sumSize > 0)
        {
            // The block's own spectrum joins the history; partition 0 comes
            // last, as a piece of an incomplete block adds it, so that pieces
            // and whole blocks differ only by the transform of the input.
            transformFrameToHistory (x);
            sumPartitions (1, sumParts);
            sumPartitions (0, 1);
            finishSummedFrame();
        }
        else
        {
            transformFrame (x, B, fftSize);
            for (int j = 0; j <= lastPartition; ++j)
                addPartition (j);
        }

        std::memcpy (x, acc, sizeof (float) * (size_t) B);
        shiftAccumulator (B);
        roundAccumulator();
        return;
    }

    const float* out = produceBlock();
    std::memcpy (frameIn + (size_t) blockCount * (size_t) B, x, sizeof (float) * (size_t) B);
    consumeBlock();
    std::memcpy (x, out, sizeof (float) * (size_t) B);
}

void FFTFilt::processPartial (float* out, int from, int to) noexcept
{
    // Samples [from, to) of an incomplete block (K = 1): the accumulator holds
    // everything earlier blocks contribute; the block's own contribution comes
    // from its first `to` samples, zero-padded, convolved with the partitions
    // that start inside [0, to). frameIn and the accumulator are left as they
    // were, so the completed block runs as Apply would.
    if (sumSize > 0)
    {
        processSummedPartial (out, from, to);
        return;
    }
    for (int k = from; k < to; ++k)
        out[k - from] = acc[k];

    transformFrame (frameIn, to, fftSize);
    for (int j = 0; j <= lastPartition && j * partLen < to; ++j)
    {
        partitionProduct (j);
        const int offset = j * partLen;
        for (int k = std::max (from, offset); k < to; ++k)
            out[k - from] += prod[2 * (k - offset)] * scale;
    }
}

void FFTFilt::Process (float* x, int n) noexcept
{
    if (ready == 0)
        return;

    const int B = blockLen;
    int done = 0;
    while (done < n)
    {
        const int m = std::min (n - done, B - streamPos);
        float* piece = x + done;

        if (blocksPerFrame == 1 && m == B)
        {
            // A whole block in one piece: exactly Apply, in place.
            Apply (Frame { piece, B, 0 });
        }
        else if (blocksPerFrame == 1)
        {
            std::memcpy (frameIn + streamPos, piece, sizeof (float) * (size_t) m);
            if (streamPos + m == B)
            {
                // The block is complete: exactly Apply, then the samples not yet
                // played out.
                Apply (Frame { frameIn, B, 0 });
                std::memcpy (piece, frameIn + streamPos, sizeof (float) * (size_t) m);
            }
            else
            {
                processPartial (piece, streamPos, streamPos + m);
            }
        }
        else
        {
            if (streamPos == 0 && streamOut == nullptr)
                streamOut = produceBlock();
            std::memcpy (frameIn + (size_t) blockCount * (size_t) B + streamPos, piece, sizeof (float) * (size_t) m);
            std::memcpy (piece, streamOut + streamPos, sizeof (float) * (size_t) m);
            if (streamPos + m == B)
            {
                consumeBlock();
                streamOut = nullptr;
            }
        }

        streamPos = (streamPos + m) % B;
        done += m;
    }
}
