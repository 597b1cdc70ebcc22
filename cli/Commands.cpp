// The subcommand registry and the dispatch every executable of ours shares.

#include "Commands.h"
#include "Interrupt.h"

#include <iostream>

namespace
{
// Replaced by runCommandLine's `name` before any output, so fail and the usage text name whichever
// executable is running.
const char* programName = "brindlecrest";

// A null summary prints no heading; commands appear in registry order, their names padded to 12
// columns.
void printUsage (std::ostream& out, const char* summary)
{
    if (summary != nullptr)
        out << summary << "\n\n";
    out << "Usage: " << programName << " COMMAND [OPTIONS]\n\nCommands:\n";
    for (const auto& c : cli::commands())
        out << "  " << juce::String (c.name).paddedRight (' ', 12) << c.summary << "\n";
    out << "  " << juce::String ("help").paddedRight (' ', 12) << "show this text\n"
        << "  " << juce::String ("--version").paddedRight (' ', 12) << "show the version\n"
        << "\nRun '" << programName << " COMMAND --help' for the options of a command.\n";
}
} // namespace

std::vector<cli::Command>& cli::commands()
{
    // A function-local static is built on first use, so the registry exists whenever any caller
    // first reaches it.
    static std::vector<Command> all;
    return all;
}

int cli::fail (const juce::String& message)
{
    std::cerr << programName << ": " << message << std::endl;
    // Exit status 2 marks a usage or command error, the same status as running with no arguments.
    return 2;
}

bool cli::wantsHelp (const juce::StringArray& args)
{
    return args.contains ("--help") || args.contains ("-h");
}

int cli::runCommandLine (int argc, char* argv[], const char* name, const char* summary)
{
    programName = name;
    installInterruptHandlers();

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    if (args.isEmpty())
    {
        printUsage (std::cerr, summary);
        return 2;
    }

    const auto command = args[0];
    args.remove (0);

    // Checked before the `=` splitting and help, so these take no options.
    if (command == "--version" || command == "version")
    {
        std::cout << programName << " " << BC_VERSION << std::endl;
        return 0;
    }

    // --option=value is read as --option value, for every option.
    juce::StringArray split;
    // Only the first `=` splits: "--x=a=b" becomes "--x" and "a=b"; an argument without a leading
    // "--" keeps its `=`.
    for (const auto& a : args)
    {
        if (a.startsWith ("--") && a.containsChar ('='))
        {
            split.add (a.upToFirstOccurrenceOf ("=", false, false));
            split.add (a.fromFirstOccurrenceOf ("=", false, false));
        }
        else
            split.add (a);
    }
    args = split;

    if (command == "help" || command == "--help" || command == "-h")
    {
        printUsage (std::cout, summary);
        return 0;
    }

    // The first registered command with an exactly matching, case-sensitive name runs with the
    // remaining arguments, and its result is the exit status.
    for (const auto& c : commands())
        if (command == c.name)
            return c.run (args);

    return fail ("unknown command '" + command + "' (try '" + juce::String (programName) + " --help')");
}
