#pragma once

#include <juce_core/juce_core.h>

class BrindlecrestAudioProcessor;

// The user's own sounds: state files in a folder of the user's data
// ($XDG_DATA_HOME/brindlecrest/sounds, or ~/.local/share/brindlecrest/sounds),
// saved from the Standalone app, listed in its menu under the factory
// sounds, and found by the tool's --preset after the factory names.

namespace presets
{
/** The sounds folder (it may not exist yet). */
juce::File userSoundsFolder();

/** Every sound in the folder (NAME.state files), by name, in any case. */
juce::Array<juce::File> userSounds();

/** The sound called NAME (its file name without ".state", in any case), or
    a non-existent file when there is none. A name with a path in it finds
    nothing. */
juce::File findUserSound (const juce::String& name);

/** The sound's name as the menu shows it. */
inline juce::String userSoundName (const juce::File& file) { return file.getFileNameWithoutExtension(); }

/** Reads a state file (the processor's state block, or its bare XML) into
    the processor. A saved state comes from anywhere: a file too large for
    one, not a regular file, or not a state at all is refused with a
    one-line error and the processor is left as it was. Returns an empty
    string on success. */
juce::String applyStateFile (BrindlecrestAudioProcessor& processor, const juce::File& file);

/** A user's sound: every parameter to its default, as with a factory
    preset, then the sound's state file. Returns an empty string, or why the
    file could not be read. */
juce::String applyUserSound (BrindlecrestAudioProcessor& processor, const juce::File& file);

/** The same for a state already read into memory; NAME is the file's name
    for the messages. */
juce::String applyStateData (BrindlecrestAudioProcessor& processor, const juce::MemoryBlock& data, const juce::String& name);

/** Writes the processor's state as sound NAME, replacing an earlier sound of
    that name whole (the old file stays until the new one is complete).
    Returns an empty string, or why it could not. */
juce::String saveUserSound (BrindlecrestAudioProcessor& processor, const juce::String& name, juce::File* written = nullptr);
} // namespace presets
