// Writes a table as a raw little-endian float32 file, the form the tables
// library embeds with .incbin.

#pragma once

#include <string>
#include <vector>

namespace signalgen
{
/** Writes values to path as little-endian IEEE single precision; false if
    the file cannot be written completely. */
bool writeFloats (const std::string& path, const std::vector<float>& values);
} // namespace signalgen
