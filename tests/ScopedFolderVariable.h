#pragma once

// An environment variable naming a folder (XDG_CONFIG_HOME, XDG_DATA_HOME)
// pointed at an empty folder of the test's own for its length, then put back
// as it was and the folder removed: the user's own settings and sounds never
// reach a test, and a test never writes into them.

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace bctest
{
struct ScopedFolderVariable
{
    explicit ScopedFolderVariable (const char* variableName) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        folder.createDirectory();
        setenv (name, folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedFolderVariable()
    {
        if (previous.has_value())
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
        folder.deleteRecursively();
    }

    ScopedFolderVariable (const ScopedFolderVariable&) = delete;
    ScopedFolderVariable& operator= (const ScopedFolderVariable&) = delete;

    const char* name;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("bc-test", {});
    std::optional<std::string> previous;
};
} // namespace bctest
