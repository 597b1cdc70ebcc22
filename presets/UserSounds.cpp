/*
 * Keeps the user's sounds as .state files in one per-user folder, where they are listed, found by
 * name, loaded into a processor and saved from its state. Loading runs applyUserSound, which
 * resets the parameters, then applyStateFile, which reads the bytes under a size cap. Last comes
 * applyStateData, which picks a parser from the first four bytes and hands the XML to
 * restoreState. Each step returns a one-line error or an empty string.
 */
#include "UserSounds.h"

#include "plugin/PluginProcessor.h"
#include "plugin/SavedState.h"

#include <cstring>

namespace presets
{
namespace
{
constexpr const char* extension = ".state";
/** A saved state is a few kilobytes; anything far larger is not one, and is
    never read into memory. */
constexpr juce::int64 maxStateBytes = 16 << 20;
} // namespace

juce::File userSoundsFolder()
{
    // XDG_DATA_HOME counts only when it is an absolute path.
    auto data = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // With XDG_DATA_HOME unset or relative, the sounds live in ~/.local/share/brindlecrest/sounds.
    juce::File base = juce::File::isAbsolutePath (data) ? juce::File (data)
                                                       : juce::File ("~/.local/share");
    return base.getChildFile ("brindlecrest").getChildFile ("sounds");
}

juce::Array<juce::File> userSounds()
{
    auto files = userSoundsFolder().findChildFiles (juce::File::findFiles, false, juce::String ("*") + extension,
                                                    juce::File::FollowSymlinks::no);
    // Natural order by sound name, so "sound2" comes before "sound10"; only files directly in the
    // folder are listed, and symlinks are not followed.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return userSoundName (a).compareNatural (userSoundName (b)) < 0;
    });
    return files;
}

juce::File findUserSound (const juce::String& name)
{
    const auto wanted = name.trim();
    // A name holding a slash or backslash, or one that is "." or "..", is refused, so any name
    // accepted here names a file directly in the folder.
    if (wanted.isEmpty() || wanted.containsAnyOf ("/\\") || wanted == "." || wanted == "..")
        return {};
    // The exact file name is tried first. Otherwise each listed sound is compared by name,
    // ignoring case, and the first match in sorted order wins.
    const auto exact = userSoundsFolder().getChildFile (wanted + extension);
    if (exact.existsAsFile())
        return exact;
    for (const auto& file : userSounds())
        if (userSoundName (file).equalsIgnoreCase (wanted))
            return file;
    return {};
}

juce::String applyStateFile (BrindlecrestAudioProcessor& processor, const juce::File& file)
{
    const auto name = file.getFileName();
    if (! file.existsAsFile())
        return "no state file '" + file.getFullPathName() + "'";
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return "cannot read state file '" + name + "': " + in.getStatus().getErrorMessage();
    const auto size = in.getTotalLength();
    // The length is checked before anything is read, so an oversized file costs no memory. A
    // negative (unknown) length is refused below, as is a short read.
    if (size > maxStateBytes)
        return "state file '" + name + "' is far too large for a saved state";
    juce::MemoryBlock data;
    if (size < 0 || in.readIntoMemoryBlock (data, (size_t) size) != (size_t) size)
        return "cannot read state file '" + name + "'";

    return applyStateData (processor, data, name);
}

juce::String applyUserSound (BrindlecrestAudioProcessor& processor, const juce::File& file)
{
    // Every parameter returns to its default first, so one that restoreState leaves alone ends at
    // its default, not at the previous sound's value.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    return applyStateFile (processor, file);
}

juce::String applyStateData (BrindlecrestAudioProcessor& processor, const juce::MemoryBlock& data, const juce::String& name)
{
    std::unique_ptr<juce::XmlElement> xml;
    juce::String why;
    // Data starting with the four bytes "VC2!" is read as a state block; anything else, including
    // data shorter than four bytes, is read as XML.
    if (data.getSize() < 4 || std::memcmp (data.getData(), "VC2!", 4) != 0)
    {
        // Bare XML, read by the same reader the processor uses.
        xml = SavedState::parseElement (static_cast<const char*> (data.getData()), data.getSize(), &why);
        if (xml == nullptr)
            return "state file '" + name + "' is neither a state block nor a state's XML (" + why + ")";
    }
    else
    {
        xml = BrindlecrestAudioProcessor::parseStateBlock (data.getData(), (int) data.getSize(), &why);
        if (xml == nullptr)
            return "state file '" + name + "' is a damaged state block (" + why + ")";
    }
    if (! processor.restoreState (*xml))
        return "state file '" + name + "' holds no Brindlecrest settings";
    return {};
}

juce::String saveUserSound (BrindlecrestAudioProcessor& processor, const juce::String& name, juce::File* written)
{
    // The name is passed through createLegalFileName and trimmed. A result that is empty or starts
    // with '.' is refused, which also rules out "." and "..".
    const auto legal = juce::File::createLegalFileName (name.trim()).trim();
    if (legal.isEmpty() || legal.startsWithChar ('.'))
        return "a sound needs a name";
    const auto folder = userSoundsFolder();
    if (! folder.isDirectory())
        if (const auto made = folder.createDirectory(); made.failed())
            return "cannot make the sounds folder " + folder.getFullPathName() + ": " + made.getErrorMessage();

    const auto target = folder.getChildFile (legal + extension);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // The state goes to a temporary file beside the target, which replaces the target only after a
    // complete write, so a failed save leaves an earlier sound of that name as it was.
    juce::TemporaryFile temporary (target);
    {
        // The stream lives in this inner block, so the file is closed before the temporary
        // replaces the target.
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen())
            return "cannot write " + target.getFullPathName() + ": " + out.getStatus().getErrorMessage();
        out.write (state.getData(), state.getSize());
        out.flush();
        if (out.getStatus().failed())
            return "cannot write " + target.getFullPathName() + ": " + out.getStatus().getErrorMessage();
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return "cannot write " + target.getFullPathName();
    if (written != nullptr)
        *written = target;
    return {};
}
} // namespace presets
