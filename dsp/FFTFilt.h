#pragma once

#include "Frame.h"

#include <cstdint>
#include <memory>
#include <vector>

/** Uniformly partitioned overlap-add FFT convolution: the reverb's engine.

    The impulse response is cut into partitions of P samples, each
    zero-padded to an FFT of M = P + N0 - 1 points and transformed once at
    set-up. Every input frame of N0 samples is transformed once; each
    partition's contribution is the inverse transform of the product of the
    two spectra, added into an accumulator at the partition's offset j P (the
    textbook uniformly partitioned overlap-add convolution). The FFT size and
    partition length are chosen by a search over a table of relative FFT
    costs, minimising (partitions) x (cost of one transform).

    With K = 1 every block is its own frame and the output has no latency.
    For short blocks K blocks are gathered into one frame of N0 = K B samples
    and the partitions are spread over the K blocks of the following frame,
    so the work per block stays even; every partition, including those of the
    last slot, works on the previous frame's spectrum, so the whole response
    comes out as an exact convolution delayed by 2 N0 - B samples.

    The same convolution, at the same latency, is computed in a cheaper
    arrangement whenever it fits the member storage: the response is
    cut into partitions of exactly N0 samples, each transformed once at
    set-up with an FFT of F >= 2 N0 - 1 points, and the spectra of the last
    frames are kept (a frequency-domain delay line). Partition j applied to
    the frame j frames back lands on the same output samples as partition 0
    applied to the newest frame, so all products are summed as spectra and
    transformed back once per frame, instead of once per partition. Only
    bins 0 to F / 2 are kept: the signals are real, so the other half is the
    conjugate mirror. The result differs from the partition-by-partition one
    at rounding level only. fftSize, partLen and lastPartition still report
    the search's choice, which decides whether the reverb plays at all.

    Every accumulator value is rounded through (v + 1) - 1 after each block, so
    the tail decays to a true zero. The rounding is idempotent, so each pass
    only visits the values written since the previous one.

    Process runs the same convolution on a stream cut into pieces of any
    length and keeps the latency exactly the one above. With K >= 2 the output
    of a block depends only on earlier frames, so it is computed as soon as the
    previous block is complete and the pieces of the next block are simply
    gathered and played out: the result is bit for bit that of Apply. With
    K = 1 (no latency) a piece that leaves the block incomplete is convolved on
    its own, zero-padded to the block, against the partitions that reach the
    block; the completed block then runs exactly as in Apply, so only the
    samples played out early differ, at the level of rounding.

    Storage: what depends only on the response, B and K (the search's choice
    and the partitions' spectra) is a Kernel, immutable once built, so that
    convolvers of the same response share one. The running state (frames,
    accumulator, spectrum history) is allocated for the chosen arrangement
    when a kernel is set, and no larger. The FFT's twiddle table is one
    read-only table for the whole process.

    Real-time contract: Apply and Process allocate nothing, take no lock and
    make no system call. makeKernel, setKernel, Init_lc and release allocate
    or free, so they belong to a preparing or background thread; the owner
    clears `ready` before calling them and calls Apply only while `ready` is 1.
*/
struct FFTFilt
{
    // Limits of the configurations a convolver takes (larger ones are
    // refused, and the reverb stays silent). They also decide, as before,
    // when the summed arrangement is used.
    static constexpr int maxFftSize = 16384;        ///< M, complex points.
    static constexpr int frameCapacity = 262144;    ///< N0, samples.
    static constexpr int spectraCapacity = 300000;  ///< (partitions) x 2 M floats.
    static constexpr int accCapacity = 182768;      ///< irLen + 2 M floats.

    /** The partition search's choice and the transformed response. */
    struct Kernel
    {
        int irLen = 0, blockLen = 0, fftSize = 0, partLen = 0, lastPartition = 0, groupSize = 0;
        int64_t blocksPerFrame = 1, frameLen = 0;
        float scale = 0.0f;
        int sumSize = 0, sumParts = 0, sumBins = 0;
        std::vector<float> spectra; ///< Summed: sumParts half spectra (re, im); else NP + 1 full spectra of 2 M floats.
    };

    /** Chooses M and P for an impulse response of irLength samples, blocks of
        B samples and K blocks per frame, and transforms the partitions. Null
        when no FFT size qualifies or the configuration exceeds the limits. */
    static std::shared_ptr<const Kernel> makeKernel (const float* impulse, int irLength, int B, int K);

    /** Plays `kernel` (null: nothing): allocates the running state its
        arrangement needs, clears it, and sets `ready` to 1. */
    void setKernel (std::shared_ptr<const Kernel> kernel);

    /** makeKernel, then setKernel. */
    void Init_lc (const float* impulse, int irLength, int B, int K);

    /** Lets go of the kernel and the running state; `ready` becomes 0. */
    void release() noexcept;

    /** Bytes of running state this convolver owns (the kernel not counted). */
    size_t stateBytes() const noexcept { return state.size() * sizeof (float); }

    int ready = 0;               ///< 1 once a kernel is set.
    int irLen = 0;               ///< The response's length in samples.
    int blockLen = 0;            ///< B: samples per Apply call.
    int fftSize = 0;             ///< M: FFT length in complex points.
    int partLen = 0;             ///< P: partition length in samples.
    int64_t blocksPerFrame = 1;  ///< K: blocks gathered into one FFT frame.
    int64_t frameLen = 0;        ///< N0 = B K.
    int groupSize = 0;           ///< G = (NP + 1) / K partitions per block when K >= 2.
    int lastPartition = 0;       ///< NP: partitions are 0 to NP.
    int outIndex = 0;            ///< Next block of frameOut to emit.
    float scale = 0.0f;          ///< 1 / M.
    int blockCount = 0;          ///< Blocks gathered into frameIn so far.
    int streamPos = 0;           ///< Samples of the current block gathered by Process.
    const float* streamOut = nullptr; ///< Process: the current block's output (K >= 2).
    int roundFrom = 0;           ///< Accumulator values written since the last rounding:
    int roundTo = 0;             ///< [roundFrom, roundTo), empty when equal.
    int sumSize = 0;             ///< F: FFT size when spectra are summed; 0 when not.
    int sumParts = 0;            ///< Partitions of N0 samples when spectra are summed.
    int sumBins = 0;             ///< Floats per stored half spectrum's real (or imaginary) part.
    int sumHead = 0;             ///< History slot of the newest frame's spectrum.
    int accLength = 0;           ///< Floats in acc.
    int specLength = 0;          ///< Floats in inSpec and in prod.

    // The running state: views into `state`, sized for the arrangement.
    const float* spectra = nullptr; ///< The kernel's partition spectra.
    float* frameIn = nullptr;       ///< The K blocks of the current frame.
    float* frameOut = nullptr;      ///< The last output frame.
    float* acc = nullptr;           ///< Overlap-add accumulator; acc[0] is the next output.
    float* prod = nullptr;          ///< A product of spectra, then its inverse.
    float* inSpec = nullptr;        ///< Spectrum of the current (previous, K >= 2) frame.
    float* history = nullptr;       ///< Summed arrangement: the last frames' half spectra.
    float* spectrumSum = nullptr;   ///< Summed arrangement: the sum being built (real, imaginary).
    float* partialSum = nullptr;    ///< Summed arrangement, K = 1: earlier blocks' share of the current one,
                                    ///< summed with the block's first piece.
    float* segBuf = nullptr;        ///< Summed arrangement, K = 1: a piece's spectrum and a sum.

    /** Silences the running convolution (gathered input, pending output and
        the overlap-add accumulator) and keeps the transformed response, so
        the next block starts from silence. Real-time safe; for recovery, not
        for every block: it clears up to a few hundred kilobytes. */
    void clearState() noexcept;

    /** Convolves exactly blockLen samples at f.data in place; f.length is not
        read. */
    void Apply (Frame f) noexcept;

    /** Convolves n samples at x in place, for any n >= 0, as one stream:
        pieces of any length add up to the same convolution, delayed by
        latency(). Real-time safe. Use either Apply or Process on one running
        state, not both. */
    void Process (float* x, int n) noexcept;

    /** The delay of the output behind an exact convolution, in samples: 0 for
        K = 1, 2 N0 - B otherwise. */
    int latency() const noexcept { return blocksPerFrame == 1 ? 0 : static_cast<int> (2 * frameLen - blockLen); }

    /** The result of the partition search, without touching any state. */
    struct Partitioning
    {
        int fftSize = 0;   ///< M
        int partLen = 1;   ///< P; 1 when no size qualified
    };

    /** The FFT size and partition length the search picks: for every table
        size f in ascending order, L = f - N0 + 1 qualifies when
        0 < L < irLength and at least K partitions result; the cost is
        ceil(irLength / L) x (cost of f), in single precision; a strictly lower
        cost wins (ties keep the smaller size), and once a size above 16384
        would have been chosen nothing more is chosen. */
    static Partitioning searchPartitioning (int irLength, int64_t N0, int64_t K) noexcept;

private:
    const float* produceBlock() noexcept;
    void consumeBlock() noexcept;
    void processPartial (float* out, int from, int to) noexcept;
    void partitionProduct (int j) noexcept;
    void addPartition (int j) noexcept;
    void transformFrame (const float* x, int count, int points) noexcept;
    void roundAccumulator() noexcept;
    void sumPartitionsInto (float* re, float* im, int first, int last, int head) noexcept;
    void sumPartitions (int first, int last) noexcept;
    void finishSummedFrame() noexcept;
    void transformHalf (const float* x, int count, float* re, float* im) noexcept;
    void transformFrameToHistory (const float* x) noexcept;
    void inverseToProd (const float* re, const float* im) noexcept;
    void processSummedPartial (float* out, int from, int to) noexcept;
    void shiftAccumulator (int count) noexcept;
    void forward (int n, float* a) const noexcept;
    void inverse (int n, float* a) const noexcept;

    std::shared_ptr<const Kernel> kernel;
    std::vector<float> state;
};
