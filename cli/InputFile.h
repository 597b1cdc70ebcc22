#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Opening the files the tool reads (audio inputs, saved states).

    Only regular files are read. The file is opened without blocking and
    examined through the opened descriptor, so a FIFO, a device or a socket
    is refused at once instead of leaving the tool waiting for a writer that
    may never come, and nothing can be swapped in between the check and the
    read. */
namespace cli
{
struct OpenedInput
{
    std::unique_ptr<juce::InputStream> stream; ///< Null when `error` says why.
    juce::String error;                        ///< One line naming the file.
};

/** Opens `file` for reading; `shownAs` is how messages name it. */
OpenedInput openRegularFile (const juce::File& file, const juce::String& shownAs);
} // namespace cli
