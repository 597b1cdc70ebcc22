// The user's sounds: saved into the sounds folder under XDG_DATA_HOME, listed
// by name, found in any case, replaced whole, and never written or read
// outside the folder; a broken sound file leaves the amplifier as it was.

#include "UserSounds.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include "ScopedFolderVariable.h"


namespace
{
struct UserSounds : ::testing::Test
{
    // Each test gets its own folder in XDG_DATA_HOME, so the sounds folder is
    // data.folder/brindlecrest/sounds, as the first test checks.
    bctest::ScopedFolderVariable data { "XDG_DATA_HOME" };

    // Returns the normalised value of the parameter whose ID is "volume", or -1 if there is none.
    static float volume (BrindlecrestAudioProcessor& p)
    {
        for (auto* parameter : p.getParameters())
            if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter); withID->paramID == "volume")
                return parameter->getValue();
        return -1.0f;
    }
    // Sets the "volume" parameter and notifies the host, so the value counts as a user change that
    // a save must capture.
    static void setVolume (BrindlecrestAudioProcessor& p, float v)
    {
        for (auto* parameter : p.getParameters())
            if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter); withID->paramID == "volume")
                parameter->setValueNotifyingHost (v);
    }
};
} // namespace

TEST_F (UserSounds, ASavedSoundIsListedFoundInAnyCaseAndReplacedWhole)
{
    EXPECT_EQ (presets::userSoundsFolder(), data.folder.getChildFile ("brindlecrest/sounds"));
    EXPECT_TRUE (presets::userSounds().isEmpty());

    BrindlecrestAudioProcessor amp;
    setVolume (amp, 0.25f);
    juce::File written;
    // Surrounding spaces are trimmed from the name: "  My Lead " is written as "My Lead.state".
    ASSERT_EQ (presets::saveUserSound (amp, "  My Lead ", &written), "");
    EXPECT_EQ (written, presets::userSoundsFolder().getChildFile ("My Lead.state"));
    setVolume (amp, 0.75f);
    ASSERT_EQ (presets::saveUserSound (amp, "another", nullptr), "");

    const auto list = presets::userSounds();
    // The list is in alphabetical order ignoring case; plain byte order would put "My Lead" before
    // "another".
    ASSERT_EQ (list.size(), 2);
    EXPECT_EQ (presets::userSoundName (list[0]), "another");
    EXPECT_EQ (presets::userSoundName (list[1]), "My Lead");

    BrindlecrestAudioProcessor other;
    // Lookup ignores case, so "my lead" finds the file saved as "My Lead" and restores its volume
    // of 0.25.
    ASSERT_EQ (presets::applyStateFile (other, presets::findUserSound ("my lead")), "");
    EXPECT_FLOAT_EQ (volume (other), 0.25f);

    // Saving again under the same name replaces the sound, and leaves no
    // temporary file beside it.
    ASSERT_EQ (presets::saveUserSound (amp, "My Lead"), "");
    ASSERT_EQ (presets::applyStateFile (other, presets::findUserSound ("My Lead")), "");
    EXPECT_FLOAT_EQ (volume (other), 0.75f);
    // Two entries, the two sounds, show that replacing left no temporary file beside them.
    EXPECT_EQ (presets::userSoundsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST_F (UserSounds, NamesStayInsideTheFolderAndBrokenFilesChangeNothing)
{
    BrindlecrestAudioProcessor amp;
    // Empty, blank, dot-only and hidden names must all be refused with an error message.
    for (const char* name : { "", "   ", ".", "..", "../../escape", ".hidden" })
        EXPECT_NE (presets::saveUserSound (amp, name), "") << "'" << name << "'";
    juce::File written;
    // A name that resolves back into the folder is accepted and lands directly in it.
    ASSERT_EQ (presets::saveUserSound (amp, "sub/../dir", &written), "");
    EXPECT_EQ (written.getParentDirectory(), presets::userSoundsFolder());

    for (const char* name : { "", "../escape", "/etc/passwd", "no such sound" })
        EXPECT_FALSE (presets::findUserSound (name).exists()) << name;

    setVolume (amp, 0.3f);
    const auto broken = presets::userSoundsFolder().getChildFile ("broken.state");
    // A string that is not XML, unclosed XML and XML with the wrong root must each fail and leave
    // the volume at 0.3.
    for (const juce::String& text : { juce::String ("VC2!garbage"), juce::String ("<not xml"), juce::String ("<OTHER/>") })
    {
        ASSERT_TRUE (broken.replaceWithText (text));
        EXPECT_NE (presets::applyStateFile (amp, broken), "") << text;
        EXPECT_FLOAT_EQ (volume (amp), 0.3f);
    }
    EXPECT_NE (presets::applyStateFile (amp, presets::userSoundsFolder()), "") << "a folder is no state file";
}
