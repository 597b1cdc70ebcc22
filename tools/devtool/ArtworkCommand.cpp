// brindlecrest-dev artwork: paints the window's pictures into resources/, or checks
// that the committed files are what the painters produce. Every picture comes
// at two sizes: its own, and twice that each way ("UI_fond@2x.png") for
// windows drawn at more than 1x.

#include "Commands.h"
#include "SafeOutput.h"

#include "tools/artwork/Artwork.h"

#include <iostream>

namespace
{
/** Pixels that differ between two images of the same size, or -1 when the
    sizes differ. */
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    // Sizes are checked first so getPixelAt never reads past the smaller image. The -1 keeps a
    // size mismatch apart from any pixel count.
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return -1;
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB() ? 1 : 0;
    return n;
}

int runArtwork (const juce::StringArray& args)
{
    using namespace cli;
    if (wantsHelp (args))
    {
        std::cout << "Usage: brindlecrest-dev artwork (-o DIR | --check DIR) [--only FILE]\n\n"
                     "Paints the window's pictures as RGBA PNG files, each at its own size and at\n"
                     "twice that each way (NAME@2x.png).\n"
                     "  -o DIR       write them into DIR (normally resources/)\n"
                     "  --check DIR  compare fresh paintings with the files in DIR, byte for byte\n"
                     "               and, where the bytes differ, pixel for pixel; exits 1 on a mismatch\n"
                     "  --only FILE  just this picture, e.g. UI_fond.png or UI_fond@2x.png\n";
        return 0;
    }

    juce::String outDir, checkDir, only;
    // Each option takes the next argument as its value. An option given last with no value falls
    // to the else branch and is reported as unexpected. If an option is repeated, the last value
    // wins.
    for (int i = 0; i < args.size(); ++i)
    {
        if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size())
            outDir = args[++i];
        else if (args[i] == "--check" && i + 1 < args.size())
            checkDir = args[++i];
        else if (args[i] == "--only" && i + 1 < args.size())
            only = args[++i];
        else
            return fail ("artwork: unexpected argument '" + args[i] + "'");
    }
    // Exactly one mode is allowed: the command fails when both options are missing and when both
    // are given.
    if (outDir.isEmpty() == checkDir.isEmpty())
        return fail ("artwork: give either -o DIR or --check DIR");
    if (! artwork::fontsAvailable())
        return fail ("artwork: the fonts of the fonts-urw-base35 package are missing (run tools/setup.sh)");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // A relative DIR is resolved against the working directory, while an absolute one is used as
    // given.
    const auto dir = cwd.getChildFile (outDir.isNotEmpty() ? outDir : checkDir);
    if (! dir.isDirectory())
        return fail ("artwork: no folder " + dir.getFullPathName());

    bool allSame = true, found = false;
    for (const auto& picture : artwork::pictures())
    {
        for (const int scale : artwork::scales)
        {
            const auto name = picture.fileAt (scale);
            if (only.isNotEmpty() && only != name)
                continue;
            found = true;

            const auto image = picture.paint (scale);
            const auto png = artwork::encodePng (image);
            const auto file = dir.getChildFile (name);

            if (outDir.isNotEmpty())
            {
                // A write failure stops the run at once with status 2. Files written before it
                // stay on disk.
                if (const auto error = writeFileSafely (file, file.getFullPathName(), png.getData(), png.getSize()); error.isNotEmpty())
                    return fail ("artwork: " + error);
                std::cout << name << ": " << image.getWidth() << " x " << image.getHeight() << ", " << (int) png.getSize()
                          << " bytes\n";
                continue;
            }

            juce::MemoryBlock committed;
            // A file that cannot be read counts as MISSING and makes the check fail.
            if (! file.loadFileAsData (committed))
            {
                std::cout << name << ": MISSING\n";
                allSame = false;
                continue;
            }
            // Equal bytes settle the check cheaply. Decoding happens only when the bytes differ.
            if (committed == png)
            {
                std::cout << name << ": same bytes\n";
                continue;
            }
            const auto decodedCommitted = juce::ImageFileFormat::loadFrom (committed.getData(), committed.getSize());
            const auto decodedFresh = juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());
            const int n = differingPixels (decodedCommitted, decodedFresh);
            // Equal pixels with different bytes still pass, so allSame is left as it was.
            if (n == 0)
            {
                std::cout << name << ": same pixels (the encoder wrote other bytes)\n";
            }
            else
            {
                std::cout << name << ": DIFFERS"
                          << (n < 0 ? juce::String (" in size") : " in " + juce::String (n) + " pixels") << "\n";
                allSame = false;
            }
        }
    }

    // found stays false when --only names no file at either scale, or when there are no pictures
    // at all.
    if (! found)
        return fail ("artwork: no picture named '" + only + "'");
    // 0 means every file matched, and 1 means at least one is missing or differs.
    return allSame ? 0 : 1;
}

const cli::CommandRegistration registration ({ "artwork", "paint the window's pictures into resources/, or check them",
                                               runArtwork });
} // namespace
