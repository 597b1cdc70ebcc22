#include "EditorZoom.h"

#include <algorithm>
#include <cstdio>

namespace editorzoom
{
namespace
{
/** A settings file of ours is a line or two; anything larger is not ours. */
constexpr juce::int64 largestFile = 4096;
} // namespace

bool isChoice (int choice) noexcept
{
    return choice == followHost || std::find (steps.begin(), steps.end(), choice) != steps.end();
}

float factorOf (int choice) noexcept
{
    return isChoice (choice) && choice != followHost ? (float) choice / 100.0f : 1.0f;
}

int stepFrom (int choice, int direction) noexcept
{
    const int current = isChoice (choice) && choice != followHost ? choice : 100;
    auto at = std::find (steps.begin(), steps.end(), current);
    if (direction > 0 && at + 1 != steps.end())
        ++at;
    else if (direction < 0 && at != steps.begin())
        --at;
    return *at;
}

juce::String nameOf (int choice)
{
    return choice == followHost ? juce::String ("Follow the host/display") : juce::String (choice) + " %";
}

int parse (const juce::String& contents)
{
    for (const auto& line : juce::StringArray::fromLines (contents))
    {
        const auto trimmed = line.trim();
        if (! trimmed.startsWith ("zoom="))
            continue;
        const auto value = trimmed.fromFirstOccurrenceOf ("=", false, false).trim();
        if (value == "follow")
            return followHost;
        // Digits only, and few of them: "150", never "150abc", "-75" or a
        // number that overflows.
        if (value.isEmpty() || value.length() > 3 || ! value.containsOnly ("0123456789"))
            return followHost;
        const int percent = value.getIntValue();
        return isChoice (percent) ? percent : followHost;
    }
    return followHost;
}

juce::String format (int choice)
{
    return "zoom=" + (choice == followHost ? juce::String ("follow") : juce::String (choice)) + "\n";
}

juce::File userSettingsFile()
{
    auto config = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    if (! juce::File::isAbsolutePath (config))
    {
        auto home = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        if (! juce::File::isAbsolutePath (home))
            home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
        if (! juce::File::isAbsolutePath (home))
            return {};
        config = juce::File (home).getChildFile (".config").getFullPathName();
    }
    return juce::File (config).getChildFile ("brindlecrest").getChildFile ("editor.settings");
}

int read (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile() || file.getSize() > largestFile)
        return followHost;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return followHost;
    // Read no more than a settings file can hold, even if the file grew
    // since its size was looked at.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, largestFile);
    const auto* text = static_cast<const char*> (bytes.getData());
    if (! juce::CharPointer_UTF8::isValidString (text, (int) bytes.getSize()))
        return followHost;
    return parse (juce::String::fromUTF8 (text, (int) bytes.getSize()));
}

bool write (const juce::File& file, int choice)
{
    if (file == juce::File() || ! isChoice (choice) || ! file.getParentDirectory().createDirectory())
        return false;

    // A hidden, uniquely named file beside the target, so that the rename
    // stays within one file system. It is deleted when anything fails.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.writeText (format (choice), false, false, nullptr))
            return false;
        out.flush(); // and synchronised to the disk
        if (out.getStatus().failed())
            return false;
    }
    // rename() replaces the target in one step; File::moveFileTo would
    // delete it first.
    return std::rename (temporary.getFile().getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0;
}
} // namespace editorzoom
