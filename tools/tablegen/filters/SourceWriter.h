// Writing the cascades as C++ source for the tables library: float arrays
// with %.9g literals (exact round trip) and the generated-file header.

#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace filtergen
{
/** The opening of every generated file, up to `namespace tables {`. */
extern const char* const fileHeader;

/** Writes `const float name[N] = { ... };` with perLine values a line and,
    when groupSize > 0, a comment from groupComments before every group. */
void writeArray (FILE* out, const char* name, const std::vector<float>& values, int perLine,
                 const std::vector<std::string>& groupComments, int groupSize);
} // namespace filtergen
