#pragma once

#include "Frame.h"
#include "RCfilt.h"
#include "Sos.h"
#include "SosWavefront.h"

/** The five-band graphic equaliser of an amplifier channel.

    The block is split into five fourth-order band-passes (a second-order
    low-pass followed by a second-order high-pass each) and the output is their
    weighted sum, bands added in the order 0 to 4. The bands do not sum to a
    flat response: with all gains 1 there are dips of 7 to 11 dB between
    neighbouring bands, which is part of the sound.

    Real-time contract: Apply allocates nothing (the band buffers are members),
    takes no lock and makes no system call. Blocks of up to
    Frame::maxBlockLength samples.
*/
struct Fiveband
{
    static constexpr int numBands = 5;

    /** Samples per pass of the bands' wavefront. */
    static constexpr int chunkLength = 4096;

    Sos band[numBands];                                ///< Two sections per band.
    /** Scratch: the bands' outputs, one row of 8 per sample; every value is
        written before it is read. Not cleared, so that the pages a short block
        never reaches are never touched (they cost no memory). */
    float bandBuf[numBands][Frame::maxBlockLength];
    wavefront::Layout layout;                          ///< The bands' lanes, kept from block to block.

    /** Points band i at rows 2i, 2i + 1 of a band table and entries 3i to
        3i + 2 of its gain vector, and clears every band's state. */
    void setTables (const float* sosBand, const float* gainBand) noexcept
    {
        for (int i = 0; i < numBands; ++i)
            band[i].setTables (sosBand + 12 * i, gainBand + 3 * i, 2);
    }

    /** Replaces f's samples by the sum of the five bands weighted by gains[0]
        to gains[4], which are read on every call. f is not changed; a length
        above Frame::maxBlockLength leaves the block untouched. With
        highPassFirst the result is that of highPassFirst->Apply (f) first,
        the high-pass running beside the bands. */
    void Apply (Frame f, const float* gains, RCfilt* highPassFirst = nullptr) noexcept;
};
