#include "ValveStage.h"

#include "SimdPath.h"

/** Defined in ValveStageAvx2.cpp, which is compiled for AVX2. */
void valveStageApplyAvx2 (const float* T, float* x, int n) noexcept;

void ValveStage::Apply (float* x, int n) const noexcept
{
    const float* T = table;
    if (simdPath() != SimdPath::baseline)
    {
        valveStageApplyAvx2 (T, x, n);
        return;
    }
    for (int i = 0; i < n; ++i)
        x[i] = lookup (T, x[i]);
}
