// The transform's stages for AVX2; this source alone is compiled for AVX2
// and only runs when the processor has it.

#include "FFTPaths.h"

namespace
{
#include "FFTKernel.inl"
} // namespace

void fftAvx2::bitReversal (int n, float* a) noexcept { Transform::bitReversal (n, a); }
void fftAvx2::stage (int n, int l, float* a, const float* w) noexcept { Transform::stage (n, l, a, w); }
void fftAvx2::forwardStages (int n, float* a, const float* w) noexcept { Transform::forwardStages (n, a, w); }
void fftAvx2::inverse (int n, float* a, const float* w) noexcept { Transform::inverse (n, a, w); }
