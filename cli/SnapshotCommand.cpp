// brindlecrest snapshot: draws the editor window, or a single control with its
// look-and-feel, offscreen and writes a PNG, with no display needed. This file
// holds the command: its help, the checks, and the file written.

#include "Commands.h"
#include "SafeOutput.h"
#include "SnapshotOptions.h"
#include "SnapshotPictures.h"

#include <iostream>

namespace
{
using namespace cli::snapshot;

const char* const usage =
    "Usage: brindlecrest snapshot -o FILE.png [--set ID=VALUE]... [--zoom N]\n"
    "       brindlecrest snapshot --control KIND -o FILE.png [options]\n"
    "\n"
    "The picture is a PNG, or a JPEG when FILE ends in .jpg or .jpeg.\n"
    "\n"
    "Without --control, draws the whole editor window (1300x730) as it opens for\n"
    "a fresh plug-in whose parameters --set has changed, after its first timer\n"
    "tick. VALUE is in the parameter's own units: a number in its range, a whole\n"
    "number for whole-number parameters, 0/1 or on/off for switches. For example\n"
    "--set pedalboard=1 shows the pedals; 'brindlecrest params' lists the IDs.\n"
    "\n"
    "With --control, draws one control offscreen with its look-and-feel, as the\n"
    "window shows it.\n"
    "\n"
    "Kinds (default size in brackets):\n"
    "  amp-knob           amplifier knob with numbered skirt    (100x100)\n"
    "  fader              equaliser fader                       (40x130)\n"
    "  lever              amplifier toggle switch               (50x110)\n"
    "  pedal-knob         fluted pedal knob                     (60x80)\n"
    "  footswitch         pedal on/off footswitch               (50x50)\n"
    "  pedalboard-button  show/hide pedalboard button           (96x50)\n"
    "  volume-knob        master volume knob                    (96x96)\n"
    "  meter              level meter                           (20x96)\n"
    "  next, prev         pedal navigation arrows               (30x30)\n"
    "  amp-panel          the panel picture with every amplifier control in its place (1300x730)\n"
    "\n"
    "Options:\n"
    "  --value V          the control's value: 0 to 1 for knobs and faders, 0 to 100\n"
    "                     for the meter, 0 or 1 for buttons (default: middle, or off)\n"
    "  --size WxH         the control's size in pixels\n"
    "  --zoom N           draw N times larger (vector parts stay sharp; the pictures\n"
    "                     come from their versions painted at 2x)\n"
    "  --name ID          component name, e.g. chanelDrive or reverbType2 for a lever\n"
    "  --caption TEXT     knob caption or lever text\n"
    "  --hover            draw a button as under the mouse\n"
    "  --background C     RRGGBB, AARRGGBB or none (default: the panel colour behind it)\n"
    "  --set ID=VALUE     (window only) a parameter's value before the window opens\n";

// Returns 0 on success; every refusal goes through fail() with a "snapshot: " prefix. Argument and
// path problems are refused before any GUI is started.
int runSnapshot (const juce::StringArray& args)
{
    using namespace cli;
    if (wantsHelp (args))
    {
        std::cout << usage;
        return 0;
    }

    SnapshotOptions options;
    if (const auto error = parse (args, options); error.isNotEmpty())
        return fail ("snapshot: " + error);
    // createFileWithoutCheckingPath only splits the name. The extension is compared in lower case,
    // so FILE.PNG passes.
    const auto extension = juce::File::createFileWithoutCheckingPath (options.output).getFileExtension().toLowerCase();
    if (extension != ".png" && extension != ".jpg" && extension != ".jpeg")
        return fail ("snapshot: '" + options.output + "' names no picture format the tool writes: give a .png, .jpg or .jpeg file");
    // --set changes plug-in parameters, and only the whole window shows those.
    if (options.control.isNotEmpty() && ! options.settings.isEmpty())
        return fail ("snapshot: --set applies to the whole window, not to --control");

    // The output is checked before anything is drawn.
    juce::File target;
    // Relative names resolve against the working directory. A folder, a device or a missing folder
    // is refused here, before the GUI starts or anything is drawn.
    if (const auto problem = resolveOutputTarget (juce::File::getCurrentWorkingDirectory().getChildFile (options.output),
                                                  options.output, target);
        problem.isNotEmpty())
        return fail ("snapshot: " + problem);

    // Components, fonts and images need the framework's GUI side started; this initialiser keeps
    // it up until the function returns.
    const juce::ScopedJuceInitialiser_GUI gui;
    juce::String error;
    // Both draw functions leave error empty on success. A non-empty error means the returned image
    // is not used.
    const auto image = options.control.isEmpty() ? drawWindow (options, error) : drawControl (options, error);
    if (error.isNotEmpty())
        return fail ("snapshot: " + error);

    // The picture's format follows the output's name.
    std::unique_ptr<juce::ImageFileFormat> format;
    // The extension check above leaves only .png, .jpg or .jpeg, so any name not ending in .png
    // here gets a JPEG.
    if (options.output.endsWithIgnoreCase (".png"))
        format = std::make_unique<juce::PNGImageFormat>();
    else
    {
        auto jpeg = std::make_unique<juce::JPEGImageFormat>();
        // setQuality takes a value from 0 to 1.
        jpeg->setQuality (0.92f);
        format = std::move (jpeg);
    }
    // The picture is encoded whole in memory first, so an encoding failure leaves no file and the
    // output is written in one call.
    juce::MemoryOutputStream encoded;
    if (! format->writeImageToStream (image, encoded))
        return fail ("snapshot: cannot encode the picture");
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (options.output);
    // writeFileSafely checks the target once more and replaces it only when the whole file reached
    // the disk.
    if (const auto problem = writeFileSafely (file, options.output, encoded.getData(), encoded.getDataSize()); problem.isNotEmpty())
        return fail ("snapshot: " + problem);
    return 0;
}

// This object lives at namespace scope, so the command is registered during static initialisation
// with its name, one-line description and entry point.
const cli::CommandRegistration registration ({ "snapshot", "draw the window or a control offscreen to a PNG, no display needed",
                                               runSnapshot });
} // namespace
