// Constants shared by every part of the filter-table generator: the size of
// a cascade, the length of a design's parameter vector, and pi.

#pragma once

namespace filtergen
{
/** Second-order sections in every cascade. */
inline constexpr int numSections = 25;

/** Zero radius and angle, pole radius and angle per section, then the gain. */
inline constexpr int numParams = 4 * numSections + 1;

inline constexpr double pi = 3.14159265358979323846;
} // namespace filtergen
