// The AVX2 wavefront encoded with AVX-512VL: the same eight lanes and the
// same operations, so the same bits, with 32 vector registers instead of 16.
// The long cascades keep their states in registers instead of on the stack.
// This source alone is compiled for AVX-512 and only runs when the processor
// has it.

#define BC_EIGHT_LANE_KERNEL kernelAvx512
#include "SosWavefrontEightLanes.inl"
