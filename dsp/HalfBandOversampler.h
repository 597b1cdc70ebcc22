#pragma once

#include <vector>

/** Oversampling by 2, 4, 8 or 16 around a nonlinearity: a cascade of
    polyphase half-band stages up, then the same stages down.

    Each doubling uses the linear-phase half-band low-pass of its stage
    (tables::halfBandStage1 to 4, at least 110 dB of rejection). Half of a
    half-band filter's taps are zero and its centre is 1/2, so going up only
    the even outputs are computed (the odd ones are the input, delayed), and
    going down only the taps that meet nonzero samples. Each stage's state is
    a run of past samples kept in front of the block in one buffer: the
    filters read it contiguously and it moves once per block, not once per
    sample. The sums run eight outputs at a time with AVX2 where the
    processor has it (four with SSE2 otherwise), in the same order in both,
    so both paths give the same bits.

    The delay of the whole trip is a whole number of base-rate samples
    (latency()): going down, a stage keeps the odd-numbered samples instead
    of the even ones where that makes the delay of the stages above it even.

    Real-time contract: up and down allocate nothing; prepare allocates. */
class HalfBandOversampler
{
public:
    static constexpr int maxStages = 4;

    /** Sets the factor (2, 4, 8 or 16; anything else is taken as 2) for
        blocks of up to maxBlock base-rate samples, and clears the state. */
    void prepare (int factor, int maxBlock);

    /** Clears the state: the next block starts from silence. */
    void reset() noexcept;

    int factor() const noexcept { return 1 << stageCount; }

    /** The delay of up followed by down, in base-rate samples. */
    int latency() const noexcept { return totalLatency; }

    /** latency() of an oversampler prepared for the factor, without one. */
    static int latencyFor (int factor) noexcept;

    /** Interpolates x[0] to x[n - 1] (n <= maxBlock) and returns the n x
        factor() samples at the high rate, for the caller to change in place
        before down(). */
    float* up (const float* x, int n) noexcept;

    /** Decimates the high-rate samples of the last up() into out[0] to
        out[n - 1] (n as given to up). */
    void down (float* out, int n) noexcept;

    /** The symmetric half-band sum of both directions, on the chosen SIMD
        path: out[k] = sum over i < P of taps[i] (a[k - i] + a[k - 2P + 1 + i]),
        plus centre x b[k] when b is given, for k from 0 to n - 1; a and b
        are read back to 2P - 1 samples before their start. */
    static void halfBandSum (float* out, const float* a, const float* b, float centre, const float* taps, int P,
                             int n) noexcept;

private:
    struct Stage
    {
        const float* taps = nullptr; ///< The P distinct taps (table).
        int P = 0;
        int history = 0;             ///< 2P - 1: past samples kept in front.
        int phase = 0;               ///< Going down: 0 keeps even samples, 1 odd.
        std::vector<float> upTaps;   ///< The taps doubled: interpolation gain 2.
        std::vector<float> upInput;  ///< history + block, at the stage's low rate.
        std::vector<float> even, odd;///< Going down: the high-rate input split, history in front.
        std::vector<float> scratch;  ///< Even outputs going up.
    };

    Stage stages[maxStages];
    int stageCount = 0;
    int totalLatency = 0;
    std::vector<float> top;       ///< The samples at the highest rate.
    std::vector<float> downLevel; ///< A stage's output going down.
};
