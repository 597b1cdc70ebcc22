// brindlecrest: the amplifier on the command line.

#include "Commands.h"
#include "Interrupt.h"

#include <iostream>

// The vector is a function-local static, so it is built on its first call. Code that runs during
// static initialisation in any file therefore finds it ready, whatever order those files are
// initialised in.
std::vector<cli::Command>& cli::commands()
{
    static std::vector<Command> all;
    return all;
}

int cli::fail (const juce::String& message)
{
    std::cerr << "brindlecrest: " << message << std::endl;
    // Status 2 is used for usage and lookup errors. The no-argument case in main also returns 2,
    // and the artwork command returns 1 for a mismatch.
    return 2;
}

bool cli::wantsHelp (const juce::StringArray& args)
{
    return args.contains ("--help") || args.contains ("-h");
}

namespace
{
void printUsage (std::ostream& out)
{
    out << "Usage: brindlecrest COMMAND [OPTIONS]\n\nCommands:\n";
    for (const auto& c : cli::commands())
        out << "  " << juce::String (c.name).paddedRight (' ', 12) << c.summary << "\n";
    out << "  " << juce::String ("help").paddedRight (' ', 12) << "show this text\n"
        << "\nRun 'brindlecrest COMMAND --help' for the options of a command.\n";
}
} // namespace

int main (int argc, char* argv[])
{
    cli::installInterruptHandlers();

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    if (args.isEmpty())
    {
        printUsage (std::cerr);
        return 2;
    }

    // The command name is removed before dispatch, so "COMMAND --help" hands the command just
    // ["--help"].
    const auto name = args[0];
    args.remove (0);

    if (name == "help" || name == "--help" || name == "-h")
    {
        printUsage (std::cout);
        return 0;
    }

    // The first registered command whose name matches runs, and its return value becomes the
    // process exit status.
    for (const auto& c : cli::commands())
        if (name == c.name)
            return c.run (args);

    return cli::fail ("unknown command '" + name + "' (try 'brindlecrest --help')");
}
