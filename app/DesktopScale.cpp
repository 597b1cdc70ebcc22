#include "DesktopScale.h"

#include <algorithm>
#include <cstring>

namespace app
{
std::optional<double> scaleFromGdkVariable (const juce::String& value)
{
    const auto text = value.trim();
    if (text.isEmpty() || text.length() > 2 || ! text.containsOnly ("0123456789"))
        return std::nullopt;
    const int scale = text.getIntValue();
    if (scale < 1 || scale > 4)
        return std::nullopt;
    return (double) scale;
}

std::optional<int> xsettingsInteger (const void* data, size_t size, const char* name)
{
    // Layout: byte order (0 little, 1 big endian), 3 bytes of padding, a
    // serial, the number of settings; then each setting: its type (0 an
    // integer, 1 a string, 2 a colour), a pad byte, the name's length, the
    // name padded to 4 bytes, its serial, and its value (an integer: 4
    // bytes; a string: its length and the bytes padded to 4; a colour: 8
    // bytes).
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (bytes == nullptr || size < 12 || bytes[0] > 1)
        return std::nullopt;
    const bool big = bytes[0] == 1;
    const auto read32 = [&] (size_t at) -> juce::uint32 {
        return big ? (juce::uint32) bytes[at] << 24 | (juce::uint32) bytes[at + 1] << 16 | (juce::uint32) bytes[at + 2] << 8 | bytes[at + 3]
                   : (juce::uint32) bytes[at + 3] << 24 | (juce::uint32) bytes[at + 2] << 16 | (juce::uint32) bytes[at + 1] << 8 | bytes[at];
    };
    const auto read16 = [&] (size_t at) -> size_t {
        return big ? (size_t) (bytes[at] << 8 | bytes[at + 1]) : (size_t) (bytes[at + 1] << 8 | bytes[at]);
    };
    const auto padded = [] (size_t n) { return (n + 3) & ~(size_t) 3; };

    const juce::uint32 count = read32 (8);
    const size_t wantedLength = std::strlen (name);
    size_t at = 12;
    for (juce::uint32 i = 0; i < count; ++i)
    {
        if (size - at < 4)
            return std::nullopt;
        const int type = bytes[at];
        const size_t nameLength = read16 (at + 2);
        if (size - at - 4 < padded (nameLength) + 4)
            return std::nullopt;
        const auto* settingName = bytes + at + 4;
        at += 4 + padded (nameLength) + 4; // the name and its serial
        size_t valueLength = 0;
        if (type == 0)
            valueLength = 4;
        else if (type == 1)
        {
            if (size - at < 4)
                return std::nullopt;
            const juce::uint32 stringLength = read32 (at);
            if (stringLength > size)
                return std::nullopt;
            valueLength = 4 + padded (stringLength);
        }
        else if (type == 2)
            valueLength = 8;
        else
            return std::nullopt;
        if (size - at < valueLength)
            return std::nullopt;
        if (type == 0 && nameLength == wantedLength && std::memcmp (settingName, name, wantedLength) == 0)
            return (int) (juce::int32) read32 (at);
        at += valueLength;
    }
    return std::nullopt;
}

double desktopScale (const std::optional<double>& gdk, const std::optional<int>& xsettings, double framework)
{
    double scale = framework > 0.0 ? framework : 1.0;
    if (gdk.has_value())
        scale = *gdk;
    else if (xsettings.has_value() && *xsettings > 0)
        scale = *xsettings;
    return std::clamp (scale, 1.0, 4.0);
}
} // namespace app
