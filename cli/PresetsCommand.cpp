// brindlecrest presets: the factory sounds, listed or written out for hosts.

#include "Commands.h"
#include "FactoryPresets.h"
#include "PresetLoudness.h"
#include "SafeOutput.h"

#include <iostream>

namespace
{
// Printed for --help; the options it lists are the ones runPresets parses.
const char* const usage =
    "Usage: brindlecrest presets [--export DIR] [--lv2-bundle DIR]\n"
    "\n"
    "Without options, lists the factory presets, one a line: the name (as\n"
    "'render --preset NAME' takes it; the title a host shows works too), its\n"
    "loudness on the demo riff (EBU R 128 integrated, as 'render' reports it),\n"
    "then a short description. The presets are set to one loudness, so that\n"
    "switching between them does not jump in level.\n"
    "\n"
    "  --export DIR       write every preset as DIR/vst3/TITLE.vstpreset,\n"
    "                     DIR/vst2/TITLE.fxp and DIR/state/NAME.state (a state\n"
    "                     block, as 'render --state' takes it)\n"
    "  --lv2-bundle DIR   add the presets to the LV2 bundle DIR: DIR/presets/*.ttl,\n"
    "                     listed in DIR/manifest.ttl\n";

/** Writes each file into `folder` (making the subfolders it needs) through
    the safe output: each is complete or left as it was. Stops at the first
    failure and says which file failed. */
juce::String writeFiles (const juce::File& folder, const juce::String& shownAs, const std::vector<presets::OutputFile>& files)
{
    // Files are written in the list's order; after a failure the files before it stay written and
    // the rest are not tried.
    for (const auto& f : files)
    {
        const auto file = folder.getChildFile (f.path);
        // The path as the user typed it, for messages: "out/" and "vst3/A.vstpreset" give
        // "out/vst3/A.vstpreset".
        const auto shown = shownAs.trimCharactersAtEnd ("/") + "/" + f.path;
        if (! file.getParentDirectory().isDirectory() && ! file.getParentDirectory().createDirectory())
            return "cannot create the folder of '" + shown + "'";
        if (const auto error = cli::writeFileSafely (file, shown, f.data.getData(), f.data.getSize()); error.isNotEmpty())
            return error;
    }
    // An empty string means every file was written.
    return {};
}

int runPresets (const juce::StringArray& args)
{
    using namespace cli;
    using namespace presets;
    // Help is answered before any option is checked.
    if (wantsHelp (args))
    {
        std::cout << usage;
        return 0;
    }

    juce::String exportDir, bundleDir;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // Each folder option takes the next argument; given twice, the later folder wins, and both
        // options may be used together.
        if ((a == "--export" || a == "--lv2-bundle") && i + 1 < args.size())
            (a == "--export" ? exportDir : bundleDir) = args[++i];
        else if (a == "--export" || a == "--lv2-bundle")
            return fail (a + " needs a folder");
        else
            return fail ("unknown option '" + a + "' for presets (try 'brindlecrest presets --help')");
    }

    // Checked before anything is listed or written.
    if (const auto error = presetSourceError(); error.isNotEmpty())
        return fail (error);

    if (exportDir.isEmpty() && bundleDir.isEmpty())
    {
        // The name column is padded to the longest name plus two spaces; the loudness is
        // right-aligned in five characters with one decimal, so -9.0 prints as " -9.0" under
        // "-18.3".
        int width = 0;
        for (const auto& p : factoryPresets())
            width = std::max (width, p.name.length());
        // Plays the demo riff through every preset before the first line is printed.
        const auto levels = measurePresetLevels (factoryPresets());
        for (size_t i = 0; i < factoryPresets().size(); ++i)
        {
            const auto& p = factoryPresets()[i];
            std::cout << p.name.paddedRight (' ', width + 2) << juce::String (levels[i].lufs, 1).paddedLeft (' ', 5) << " LUFS  "
                      << p.description << "\n";
        }
        return 0;
    }

    // Relative folders are taken from the working directory.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // The export comes first; if it fails, the LV2 bundle is not touched.
    if (exportDir.isNotEmpty())
        if (const auto error = writeFiles (cwd.getChildFile (exportDir), exportDir, factoryPresetFiles()); error.isNotEmpty())
            return fail (error);
    if (bundleDir.isNotEmpty())
    {
        const auto bundle = cwd.getChildFile (bundleDir);
        const auto manifest = bundle.getChildFile ("manifest.ttl");
        // The bundle's manifest must already exist; its text is passed on to build the preset
        // files.
        if (! manifest.existsAsFile())
            return fail ("no manifest.ttl in '" + bundleDir + "'");
        if (const auto error = writeFiles (bundle, bundleDir, lv2PresetFiles (manifest.loadFileAsString())); error.isNotEmpty())
            return fail (error);
    }
    return 0;
}

// Makes the command available as "presets" with its one-line summary and runPresets as its
// handler.
const cli::CommandRegistration registration { { "presets", "list the factory presets, or write them for hosts",
                                                runPresets } };
} // namespace
