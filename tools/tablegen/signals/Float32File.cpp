// Raw float32 table files, byte order fixed to little-endian whatever the
// machine, so the committed data do not depend on where they were made.

#include "Float32File.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace signalgen
{
/** Writes floats as little-endian IEEE single precision. */
bool writeFloats (const std::string& path, const std::vector<float>& values)
{
    FILE* out = std::fopen (path.c_str(), "wb");
    if (out == nullptr)
        return false;
    std::vector<unsigned char> bytes (values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i)
    {
        uint32_t bits;
        static_assert (sizeof (bits) == sizeof (float), "float must be 32 bits");
        std::memcpy (&bits, &values[i], 4);
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + (size_t) b] = (unsigned char) ((bits >> (8 * b)) & 0xffu);
    }
    const bool ok = std::fwrite (bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose (out) == 0 && ok;
}
} // namespace signalgen
