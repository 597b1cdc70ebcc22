#pragma once

// The transform's stages compiled for each instruction set (FFTKernel.inl);
// FFT.cpp chooses between them by simdPath().

/** The stages for one instruction set. */
#define BC_FFT_PATH_DECLARATION(name)                                                       \
    namespace name                                                                          \
    {                                                                                       \
    /** Bit-reversed order, in place. */                                                    \
    void bitReversal (int n, float* a) noexcept;                                            \
    /** One radix-4 stage of span l floats. */                                              \
    void stage (int n, int l, float* a, const float* w) noexcept;                           \
    /** The forward stages over bit-reversed input. */                                      \
    void forwardStages (int n, float* a, const float* w) noexcept;                          \
    /** The whole inverse transform. */                                                     \
    void inverse (int n, float* a, const float* w) noexcept;                                \
    /** y += x h over n complex values held as separate real and imaginary parts. */        \
    void multiplyAccumulate (float* yr, float* yi, const float* xr, const float* xi,        \
                             const float* hr, const float* hi, int n) noexcept;             \
    }

BC_FFT_PATH_DECLARATION (fftBaseline)
BC_FFT_PATH_DECLARATION (fftAvx2)

#undef BC_FFT_PATH_DECLARATION
