#pragma once

// The lane layout shared by the wavefront's dispatcher and its kernels.

namespace wavefront::detail
{
/** The most lanes a wavefront uses: two cascades of Sos::maxSections
    sections, rounded up to whole vectors. */
constexpr int maxLanes = 64;

/** Sections laid out in lanes: section k of cascade c sits in lane
    k * stride + c and works on sample t - k at step t. Unused lanes hold zero
    coefficients; their values never reach an output or a stored state. */
struct Lanes
{
    alignas (32) float b0[maxLanes];
    alignas (32) float b1[maxLanes];
    alignas (32) float b2[maxLanes];
    alignas (32) float a1[maxLanes];
    alignas (32) float a2[maxLanes];
    alignas (32) float g[maxLanes];    ///< Stride 1: scale of each lane's input (an inner output gain, else 1);
                                       ///< stride 8: lanes 0 to 7 hold the bank's output gains.
    alignas (32) float z1[maxLanes];   ///< Delay values in and out.
    alignas (32) float z2[maxLanes];
    const float* rank = nullptr; ///< k, each lane's delay in samples (rankTable).
    float flushBelow = 0.0f;     ///< The smallest float whose double value is at least 1e-10.
    float highPassAlpha = 0.0f;  ///< The high-pass in front of the wavefront, when the kernel has one:
    float highPassX = 0.0f;      ///< its coefficient, previous input and previous (rounded) output,
    float highPassY = 0.0f;      ///< as in RCfilt.
    float outGain = 1.0f;    ///< The output stage, when the kernel has one: the gain after the
    float outScale = 1.0f;   ///< last section (applied when not 1), a further scale, then a
    double dcR = 0.0;        ///< DcBlocker's coefficient, previous input and previous output.
    double dcX = 0.0;
    double dcY = 0.0;
    int stride = 1;          ///< 1 (one cascade), 2 (two side by side) or 8 (a bank).
    int depth = 0;           ///< Sections per cascade, at least 1.
    bool gains = false;      ///< Whether any g differs from 1.
};

/** Each lane's rank for a stride: lane / stride, as floats. */
const float* rankTable (int stride) noexcept;

/** A compile-time flag as a plain type. */
template <bool B>
struct BoolTag
{
    static constexpr bool value = B;
};

/** A compile-time list of vector counts as a plain type. */
template <int... I>
struct IntList
{
};

/** One wavefront pass over n samples. stride 1: xa in, outA out (may be xa).
    stride 2: xa and xb in, outA and outB out (each may be its input).
    stride 8: xa in, outA receives 8 floats per sample. */
using Kernel = void (*) (Lanes&, const float* xa, const float* xb, float* outA, float* outB, int n);

/** The baseline kernel (SSE2, four lanes) for a layout, or nullptr when the
    vector count exceeds the layout's limit. vectors = lanes used / vector
    width, rounded up; highPass: a high-pass (stride 1 without gains, or
    stride 8) filters the input first; outputDc: the output gain, a scale and
    a DC blocker follow the last section (stride 1 without a high-pass). */
Kernel kernelBaseline (int stride, int vectors, bool gains, bool highPass, bool outputDc = false) noexcept;

/** The same with AVX2 (eight lanes); only to be run when the processor has
    AVX2. */
Kernel kernelAvx2 (int stride, int vectors, bool gains, bool highPass, bool outputDc = false) noexcept;

/** The same compiled with AVX-512VL (eight lanes, 32 registers); only to be
    run when the processor has AVX-512F and AVX-512VL. */
Kernel kernelAvx512 (int stride, int vectors, bool gains, bool highPass, bool outputDc = false) noexcept;
} // namespace wavefront::detail
