// The snapshot command's options.

#include "SnapshotOptions.h"

#include "ParameterSettings.h"

namespace cli::snapshot
{
namespace
{
// "100x100" gives (100, 100), and each side must be a whole number from 1 to 4000. containsChar is
// case-sensitive, so "100X100" is refused.
std::optional<juce::Point<int>> parseSize (const juce::String& s)
{
    if (! s.containsChar ('x'))
        return {};
    long long w = 0, h = 0;
    if (! presets::parseWholeNumber (s.upToFirstOccurrenceOf ("x", false, true), 1, 4000, w)
        || ! presets::parseWholeNumber (s.fromFirstOccurrenceOf ("x", false, true), 1, 4000, h))
        return {};
    return juce::Point<int> ((int) w, (int) h);
}
} // namespace

juce::String parse (const juce::StringArray& args, SnapshotOptions& o)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const bool hasNext = i + 1 < args.size();
        // --hover is the only option that takes no value. Every other argument, even an unknown
        // one, consumes the next argument, so an unknown option given last is reported as a
        // missing value.
        if (a == "--hover")
        {
            o.hover = true;
            continue;
        }
        if (! hasNext)
            return "missing value after '" + a + "'";
        // A repeated option keeps its last value, except --set, whose values accumulate in order.
        const auto next = args[++i];
        if (a == "--control")
            o.control = next;
        else if (a == "-o" || a == "--output")
            o.output = next;
        else if (a == "--value")
        {
            double value = 0.0;
            if (! presets::parseNumber (next, value))
                return "--value wants a decimal number such as 0.5, got '" + next + "'";
            o.value = value;
        }
        else if (a == "--size")
        {
            o.size = parseSize (next);
            if (! o.size)
                return "--size wants WxH, e.g. 100x100, got '" + next + "'";
        }
        else if (a == "--zoom")
        {
            long long zoom = 0;
            if (! presets::parseWholeNumber (next, 1, 16, zoom))
                return "--zoom wants a whole number from 1 to 16, got '" + next + "'";
            o.zoom = (int) zoom;
        }
        else if (a == "--name")
            o.name = next;
        else if (a == "--caption")
            o.caption = next;
        else if (a == "--background")
            o.background = next;
        else if (a == "--set")
            o.settings.add (next);
        else
            return "unknown option '" + a + "'";
    }
    // -o is the only option that must be given.
    if (o.output.isEmpty())
        return "give the output file with -o FILE.png";
    return {};
}

std::optional<juce::Colour> parseBackground (const juce::String& s, juce::Colour fallback)
{
    if (s.isEmpty())
        return fallback;
    if (s == "none")
        return juce::Colours::transparentBlack;
    // Leading '#' characters are dropped. Six digits get an opaque alpha, so "336699" becomes
    // 0xff336699; eight digits are taken as AARRGGBB.
    const auto hex = s.trimCharactersAtStart ("#");
    if (! hex.containsOnly ("0123456789abcdefABCDEF") || (hex.length() != 6 && hex.length() != 8))
        return {};
    const auto argb = (juce::uint32) hex.getHexValue64();
    return juce::Colour (hex.length() == 6 ? (0xff000000u | argb) : argb);
}
} // namespace cli::snapshot
