// The wavefront with AVX2: eight lanes. This source alone is compiled for
// AVX2 and only runs when the processor has it.

#define BC_EIGHT_LANE_KERNEL kernelAvx2
#include "SosWavefrontEightLanes.inl"
