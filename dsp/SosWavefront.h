#pragma once

#include "DcBlocker.h"
#include "RCfilt.h"
#include "Sos.h"
#include "SosWavefrontLanes.h"

/** Second-order sections run side by side in a wavefront.

    One section's recursion is a chain of dependent operations and cannot be
    vectorised, but different sections can run at the same time: vector lane
    j holds section j and works on sample t - j while lane j - 1 works on
    sample t - j + 1, so every lane does exactly the scalar operations of its
    own section and the output is bit for bit that of the section-by-section
    cascade. The wavefront fills at the start of a block and drains at its end,
    so blocks need not be longer than the cascade and the state carries over
    between calls exactly as in Sos::SosApply.

    The functions here run several cascades as one wavefront: a chain of
    cascades in series, two cascades of the same length side by side, or a bank
    of short cascades sharing one input. Each takes the cascades' tables and
    states from the Sos objects and leaves their states as the scalar path
    would.

    Real-time contract: nothing is allocated, no lock is taken, no system call
    is made; working storage is on the stack (a few kilobytes).
*/
namespace wavefront
{
/** Lanes kept from one call to the next at one call site. While the cascades
    passed there keep their tables, their coefficients stay laid out and each
    call only takes their states in and out; the states themselves stay in
    the Sos objects, so the layout holds no signal and needs no reset. Meant
    for one call site on one thread (the audio thread's chain). */
struct Layout
{
    static constexpr int maxParts = 8;

    detail::Lanes lanes;
    const float* tables[maxParts] {}; ///< Each cascade's section table, gain vector
    const float* gains[maxParts] {};  ///< and section count when laid out.
    int sections[maxParts] {};
    int parts = -1;      ///< Cascades laid out; -1 when none.
    int laneStride = 0;  ///< 1 (series), 2 (pair) or bankStride.

    bool holds (Sos* const* cascades, int count, int stride) const noexcept;
    void record (Sos* const* cascades, int count, int stride) noexcept;
};

/** Cascades in series: parts[0], then parts[1], ..., each applying its output
    gain (when it is not 1) before the next one reads the samples. x[0] to
    x[n - 1] are filtered in place. Any number of sections; up to
    maxChainSections run as one wavefront. With highPassFirst the result is
    that of highPassFirst->Apply on the block first, its recursion running
    beside the cascades' (a high-pass; a low-pass simply runs first). Every
    sample is then multiplied by finalScale, and with dcAfter the result is
    that of dcAfter->Apply on the block, its recursion running beside the
    last wavefront when it can. With a layout (here and below) the
    coefficients laid out by the previous call are kept when the tables are
    the same; the result is the same either way. */
void applySeries (Sos* const* parts, int count, float* x, int n, RCfilt* highPassFirst = nullptr,
                  DcBlocker* dcAfter = nullptr, float finalScale = 1.0f, Layout* layout = nullptr) noexcept;

/** Two cascades with the same number of sections, a on xa and b on xb, each
    in place, as a.SosApply (xa, n) and b.SosApply (xb, n) would. */
void applyPair (Sos& a, Sos& b, float* xa, float* xb, int n, Layout* layout = nullptr) noexcept;

/** A bank of up to maxBankCascades cascades of the same length (at most
    maxBankDepth sections) all reading x[0] to x[n - 1]; row t of out (stride
    bankStride floats) receives each cascade's output for sample t, output
    gains applied. Lanes above count hold no meaning. With highPassFirst the
    bank reads the block as highPassFirst->Apply would leave it (x itself may
    or may not be changed). */
void applyBank (Sos* bank, int count, float* x, float* out, int n, RCfilt* highPassFirst = nullptr,
                Layout* layout = nullptr) noexcept;

/** The longest chain applySeries takes. */
constexpr int maxChainSections = 32;

/** The widest bank and the deepest cascades applyBank takes. */
constexpr int maxBankCascades = 8;
constexpr int maxBankDepth = 4;
constexpr int bankStride = maxBankCascades;
} // namespace wavefront
