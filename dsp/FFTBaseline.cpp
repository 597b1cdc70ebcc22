// The transform's stages for the baseline instruction set.

#include "FFTPaths.h"

namespace
{
#include "FFTKernel.inl"
} // namespace

void fftBaseline::bitReversal (int n, float* a) noexcept { Transform::bitReversal (n, a); }
void fftBaseline::stage (int n, int l, float* a, const float* w) noexcept { Transform::stage (n, l, a, w); }
void fftBaseline::forwardStages (int n, float* a, const float* w) noexcept { Transform::forwardStages (n, a, w); }
void fftBaseline::inverse (int n, float* a, const float* w) noexcept { Transform::inverse (n, a, w); }
