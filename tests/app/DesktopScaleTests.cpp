// The desktop's scale for the Standalone window: GDK_SCALE read as GTK reads
// it, the X settings' window scaling factor found in the settings manager's
// data in either byte order (and nothing found, never a crash, in damaged
// data), and the order of the sources.

#include "DesktopScale.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** X settings data: an integer, a string, a colour and the scaling factor. */
std::vector<juce::uint8> settingsData (bool bigEndian, int scale)
{
    std::vector<juce::uint8> d;
    const auto put32 = [&] (juce::uint32 v) {
        for (int i = 0; i < 4; ++i)
            d.push_back ((juce::uint8) (v >> (bigEndian ? 24 - 8 * i : 8 * i)));
    };
    const auto put16 = [&] (int v) {
        d.push_back ((juce::uint8) (bigEndian ? v >> 8 : v));
        d.push_back ((juce::uint8) (bigEndian ? v : v >> 8));
    };
    const auto name = [&] (int type, const std::string& n) {
        d.push_back ((juce::uint8) type);
        d.push_back (0);
        put16 ((int) n.size());
        d.insert (d.end(), n.begin(), n.end());
        while (d.size() % 4 != 0)
            d.push_back (0);
        put32 (7); // serial
    };
    d.push_back (bigEndian ? 1 : 0);
    d.insert (d.end(), 3, 0);
    put32 (42);
    put32 (4);
    name (0, "Net/DoubleClickTime");
    put32 (400);
    name (1, "Net/ThemeName");
    put32 (5);
    d.insert (d.end(), { 'A', 'd', 'w', 'a', 'i', 0, 0, 0 });
    name (2, "Gtk/Colour");
    d.insert (d.end(), 8, 0x11);
    name (0, "Gdk/WindowScalingFactor");
    put32 ((juce::uint32) scale);
    return d;
}
} // namespace

TEST (DesktopScale, TheSettingsManagersScaleIsFoundInEitherByteOrderAndDamageFindsNothing)
{
    for (bool big : { false, true })
    {
        const auto d = settingsData (big, 2);
        EXPECT_EQ (app::xsettingsInteger (d.data(), d.size(), "Gdk/WindowScalingFactor"), 2) << big;
        EXPECT_EQ (app::xsettingsInteger (d.data(), d.size(), "Net/DoubleClickTime"), 400);
        EXPECT_FALSE (app::xsettingsInteger (d.data(), d.size(), "Net/ThemeName").has_value()) << "a string is no integer";
        EXPECT_FALSE (app::xsettingsInteger (d.data(), d.size(), "Gdk/Window").has_value());
        // Every shortened copy is read without reading past its end (the
        // sanitizer build checks that), finding the factor only when whole.
        for (size_t n = 0; n < d.size(); ++n)
        {
            const std::vector<juce::uint8> cut (d.begin(), d.begin() + (long) n);
            EXPECT_FALSE (app::xsettingsInteger (cut.data(), cut.size(), "Gdk/WindowScalingFactor").has_value()) << n;
        }
    }
    auto wrong = settingsData (false, 2);
    wrong[0] = 7; // no byte order
    EXPECT_FALSE (app::xsettingsInteger (wrong.data(), wrong.size(), "Gdk/WindowScalingFactor").has_value());
    auto huge = settingsData (false, 2);
    huge[8 + 3] = 0x7f; // two thousand million settings claimed
    EXPECT_EQ (app::xsettingsInteger (huge.data(), huge.size(), "Gdk/WindowScalingFactor"), 2);
    EXPECT_FALSE (app::xsettingsInteger (nullptr, 0, "Gdk/WindowScalingFactor").has_value());
}

TEST (DesktopScale, GdkScaleWinsThenTheSettingsManagerThenTheFramework)
{
    const struct
    {
        const char* text;
        std::optional<double> scale;
    } variables[] = { { "2", 2.0 }, { " 3 ", 3.0 }, { "1", 1.0 }, { "", {} }, { "0", {} }, { "5", {} },
                      { "1.5", {} }, { "-2", {} }, { "2x", {} }, { "99999999999", {} } };
    for (const auto& v : variables)
        EXPECT_EQ (app::scaleFromGdkVariable (v.text), v.scale) << v.text;

    EXPECT_EQ (app::desktopScale (2.0, 3, 1.5), 2.0);
    EXPECT_EQ (app::desktopScale ({}, 3, 1.5), 3.0);
    EXPECT_EQ (app::desktopScale ({}, 0, 1.5), 1.5);
    EXPECT_EQ (app::desktopScale ({}, {}, 1.25), 1.25);
    EXPECT_EQ (app::desktopScale ({}, 9, 1.0), 4.0);
    EXPECT_EQ (app::desktopScale ({}, {}, 0.0), 1.0);
}
