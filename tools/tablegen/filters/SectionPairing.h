// From a fitted design to a cascade: each pole pair is paired with its
// nearest zero pair, sections are ordered by increasing pole radius, and
// the rows are rounded to float with all scaling in the output gain.

#pragma once

#include "Cascade.h"
#include "Design.h"

#include <vector>

namespace filtergen
{
struct PairSection
{
    double zr, zt, pr, pt;
};

/** Pairs every pole pair with the nearest remaining zero pair and orders
    the sections by increasing pole radius. */
std::vector<PairSection> pairAndOrder (const Design& d);

/** Float rows 1 b1 b2 1 a1 a2 of the sections and the output gain. */
Cascade realise (const std::vector<PairSection>& secs, double gainDb);
} // namespace filtergen
