#pragma once

/** Ctrl-C and termination for the command-line tool.

    SIGINT and SIGTERM set a flag that long loops poll, so that a render stops
    at its next block and removes its temporary file. Whatever the tool is
    doing, even waiting in a system call that never returns, the process ends
    within a second of the signal (exit status 130); a second signal ends it at
    once. SIGXFSZ is ignored, so a file-size limit shows up as a write error the
    tool reports instead of killing it silently. */
namespace cli
{
/** Installs the handlers; called once by main(). */
void installInterruptHandlers();

/** True once SIGINT or SIGTERM has arrived. */
bool interrupted() noexcept;
} // namespace cli
