#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// The subcommands of a command-line executable (the user's tool, and the
// developers' tool beside it). Each lives in its own file and registers itself
// with a static CommandRegistration; runCommandLine() dispatches on the first
// argument. A command receives its arguments without the command name and
// returns the process exit code.

namespace cli
{
struct Command
{
    const char* name;
    const char* summary; // one line for the tool's --help
    std::function<int (const juce::StringArray&)> run;
};

/** All registered commands, in registration order. */
std::vector<Command>& commands();

struct CommandRegistration
{
    explicit CommandRegistration (Command c) { commands().push_back (std::move (c)); }
};

/** Prints "brindlecrest: <message>" on standard error and returns 2. Every
    error of the tool is reported this way, in one line. */
int fail (const juce::String& message);

/** True when the arguments ask for a command's help. */
bool wantsHelp (const juce::StringArray& args);

/** The whole of main(): installs the signal handling, then runs the command
    the first argument names, or prints the list of commands (`summary`, when
    given, above it). `name` is the executable's name in messages. */
int runCommandLine (int argc, char* argv[], const char* name, const char* summary);
} // namespace cli
