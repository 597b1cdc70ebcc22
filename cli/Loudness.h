#pragma once

#include <memory>

/** Loudness of a mono signal as EBU R 128 defines it, measured by libebur128:
    the integrated (gated) loudness in LUFS and the true peak in dBTP. */
namespace cli
{
class LoudnessMeter
{
public:
    explicit LoudnessMeter (int sampleRate);
    ~LoudnessMeter();

    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;

    /** Adds n samples. */
    void add (const float* samples, int n);

    /** Integrated loudness in LUFS; minus infinity for silence. */
    double integratedLufs() const;

    /** True peak in dBTP (4x oversampled); minus infinity for silence. */
    double truePeakDb() const;

private:
    void* state = nullptr; ///< The library's ebur128_state.
};
} // namespace cli
