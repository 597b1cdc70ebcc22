#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Writing the tool's output files so that each is complete or absent.

    Every command that writes a file (a render, a batch, a plot, a snapshot,
    exported presets) goes through here. The data go to a temporary file in
    the target's folder; every write, the flush, fsync() and close() are
    checked, and only when all of them succeeded is the temporary renamed over
    the target, in one step. On any failure the temporary is removed, an
    existing file at the target stays exactly as it was, and the caller gets
    a one-line reason.

    Only a missing path or a regular file may be replaced (through a symbolic
    link, the file it points to); a folder, a device, a FIFO or a socket is
    refused, so no command ever turns a device node into a file or writes into
    a pipe. Temporaries are named ".NAME.partial-PID-XXXXXXXX"; one left by a
    run that was killed (its process is gone) is removed by the next run that
    writes into the same folder. */
namespace cli
{
/** Where an output named `path` really goes: the path itself when nothing is
    there or a regular file is, the file a symbolic link points to. Returns an
    empty string, or why the path cannot be written (`shownAs` names it). */
juce::String resolveOutputTarget (const juce::File& path, const juce::String& shownAs, juce::File& target);

/** One output file being written. */
class SafeOutput
{
public:
    /** Checks the target and opens a temporary beside it. When either fails,
        error() says why and nothing is written. */
    SafeOutput (const juce::File& path, const juce::String& shownAs);

    /** Removes the temporary unless commit() succeeded. */
    ~SafeOutput();

    SafeOutput (const SafeOutput&) = delete;
    SafeOutput& operator= (const SafeOutput&) = delete;

    /** Empty while everything has succeeded; else one line saying what failed. */
    const juce::String& error() const noexcept { return failure; }

    /** The file that commit() replaces or creates. */
    const juce::File& target() const noexcept { return finalFile; }

    /** A stream into the temporary. It may be handed to an owner that deletes
        it (an audio writer does); it must be gone before commit(). Its
        failures are remembered here even when the owner ignores them. */
    std::unique_ptr<juce::OutputStream> createStream();

    /** Appends bytes; false (and error()) on failure. */
    bool write (const void* data, size_t size);

    /** Makes the file permanent: flush, fsync, close, rename, and a sync of
        the folder. False, with error() set and the temporary removed, when
        any step fails or an earlier write did. */
    bool commit();

private:
    class Stream;
    friend class Stream;

    bool flushBuffer();
    bool seek (juce::int64 position);
    void fail (const juce::String& what, int errorNumber);
    void discard();

    juce::File finalFile, temporary;
    juce::String shown, failure;
    int fd = -1;
    juce::HeapBlock<char> buffer;
    size_t buffered = 0;
    juce::int64 filePosition = 0; ///< Where the buffer's first byte goes.
    juce::int64 fileSize = 0;
    bool committed = false;
    int liveStreams = 0;
};

/** Writes a whole file safely in one call; returns an empty string or why it failed. */
juce::String writeFileSafely (const juce::File& path, const juce::String& shownAs, const void* data, size_t size);

/** Removes the temporaries that killed runs left in `folder`, once per folder
    and process; reports each on standard error. Called by SafeOutput; public
    for the tests. */
void removeLeftoverTemporaries (const juce::File& folder);
} // namespace cli
