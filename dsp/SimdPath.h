#pragma once

/** The instruction sets the signal path has code for.

    The amplifier is built for the baseline x86-64 instruction set; the
    cascades, the FFT and the valve tables also carry an AVX2 version, and the
    cascades' AVX2 code is also compiled with AVX-512VL, whose 32 registers
    hold the long cascades' states. The best one the processor offers is
    chosen at run time. Every path computes exactly the same numbers; the
    choice only changes the speed.

    The environment variable BRINDLECREST_SIMD (baseline or avx2), read once
    at start-up, keeps that path even where a later one would run; tests and
    benchmarks switch with setSimdPath().
*/
enum class SimdPath
{
    baseline, ///< SSE2, present on every x86-64 processor.
    avx2,     ///< 256-bit vectors.
    avx512    ///< The AVX2 code encoded with AVX-512VL (AVX-512F and VL needed).
};

/** The path in use. Real-time safe. */
SimdPath simdPath() noexcept;

/** True when this processor can run the path. */
bool simdPathSupported (SimdPath path) noexcept;

/** Switches to a path; returns false (and changes nothing) when the processor
    cannot run it. Not meant for the middle of a block: call it while no audio
    is processed. */
bool setSimdPath (SimdPath path) noexcept;

/** "baseline", "avx2" or "avx512". */
const char* simdPathName (SimdPath path) noexcept;
