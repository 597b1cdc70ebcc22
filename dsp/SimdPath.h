#pragma once

/** The instruction sets the signal path has code for.

    The amplifier is built for the baseline x86-64 instruction set; the
    cascades and the FFT also carry an AVX2 version, chosen at run time when
    the processor offers it. Both paths compute exactly the same numbers; the
    choice only changes the speed.

    The environment variable BRINDLECREST_SIMD=baseline, read once at start-up,
    keeps the baseline path on any processor; tests and benchmarks switch with
    setSimdPath().
*/
enum class SimdPath
{
    baseline, ///< SSE2, present on every x86-64 processor.
    avx2      ///< 256-bit vectors.
};

/** The path in use. Real-time safe. */
SimdPath simdPath() noexcept;

/** True when this processor can run the path. */
bool simdPathSupported (SimdPath path) noexcept;

/** Switches to a path; returns false (and changes nothing) when the processor
    cannot run it. Not meant for the middle of a block: call it while no audio
    is processed. */
bool setSimdPath (SimdPath path) noexcept;

/** "baseline" or "avx2". */
const char* simdPathName (SimdPath path) noexcept;
