// The two valve transfer curves (tube_el34, tube_vm2): 65536 float entries
// each, entry i at input i / 32768 - 1. See ValveCurves.cpp for the method.

#pragma once

#include <vector>

namespace signalgen
{
struct ValveCurve
{
    std::vector<float> table;
    double newtonResidual = 0.0;
};

/** Builds the el34 curve (true) or the vm2 curve (false) through its
    measured points. */
ValveCurve makeValveCurve (bool el34);

/** Prints the figures of a curve and checks its shape; false if it fails. */
bool reportValveCurve (const char* name, const ValveCurve& c, bool el34);
} // namespace signalgen
