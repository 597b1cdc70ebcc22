// The window's size: the user's zoom from the panel's menu or the keyboard,
// kept in the user's settings file for every window, times the scale the
// host asks for; the controls stay where the mouse finds them.

#include "EditorFixture.h"
#include "ScopedFolderVariable.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

using namespace editortest;

namespace
{

/** The window's size as its parent (the host's wrapper) sees it. */
std::pair<int, int> shownSize (const juce::Component& window)
{
    const auto r = window.getBoundsInParent();
    return { r.getWidth(), r.getHeight() };
}

/** The id of the item named TEXT anywhere in MENU; 0 when there is none. */
int itemNamed (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return it.getItem().itemID;
    return 0;
}

/** A processor and its window, the window keeping its zoom in SETTINGS. */
struct ZoomedEditor
{
    explicit ZoomedEditor (const juce::File& settings)
        : processor (std::make_unique<BrindlecrestAudioProcessor>()),
          editor (std::make_unique<BrindlecrestAudioProcessorEditor> (*processor, settings))
    {
    }

    ~ZoomedEditor()
    {
        editor.reset();
        drainMessages();
    }

    std::unique_ptr<BrindlecrestAudioProcessor> processor;
    std::unique_ptr<BrindlecrestAudioProcessorEditor> editor;
};

juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace

TEST (EditorZoom, AZoomChosenInTheMenuIsKeptForEveryWindowAndNowhereElse)
{
    bctest::ScopedFolderVariable config ("XDG_CONFIG_HOME");
    const auto settings = editorzoom::userSettingsFile();
    EXPECT_EQ (settings, config.folder.getChildFile ("brindlecrest/editor.settings"));

    ZoomedEditor first (settings), alreadyOpen (settings);
    OpenEditor withoutSettings; // as the tool and the other tests make one
    HostSpy spy (*first.processor);
    const auto stateBefore = stateOf (*first.processor);
    EXPECT_EQ (shownSize (*first.editor), std::make_pair (1300, 730));

    const auto menu = first.editor->makePanelMenu();
    for (const char* name : { "Follow the host/display", "75 %", "100 %", "125 %", "150 %", "175 %", "200 %" })
        EXPECT_GE (itemNamed (menu, name), BrindlecrestAudioProcessorEditor::zoomItemBase) << name;
    EXPECT_EQ (itemNamed (menu, "Off (no delay)"), 1);
    first.editor->choosePanelMenuItem (itemNamed (menu, "150 %"));

    EXPECT_EQ (shownSize (*first.editor), std::make_pair (1950, 1095));
    EXPECT_EQ (first.editor->getLocalBounds(), juce::Rectangle<int> (1300, 730)); // the layout stays
    EXPECT_EQ (settings.loadFileAsString(), "zoom=150\n");
    EXPECT_EQ (config.folder.getChildFile ("brindlecrest").getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                                    | juce::File::ignoreHiddenFiles, "*"),
               1);
    EXPECT_EQ (config.folder.getChildFile ("brindlecrest").getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"),
               0); // no temporary file left
    EXPECT_EQ (itemNamed (first.editor->makeZoomMenu(), "150 %"), BrindlecrestAudioProcessorEditor::zoomItemId (150));
    const auto zoomMenu = first.editor->makeZoomMenu();
    juce::StringArray ticked;
    for (juce::PopupMenu::MenuItemIterator it (zoomMenu); it.next();)
        if (it.getItem().isTicked)
            ticked.add (it.getItem().text);
    EXPECT_EQ (ticked, juce::StringArray ("150 %"));

    // A window open at the time follows; one without the settings does not.
    EXPECT_EQ (shownSize (*alreadyOpen.editor), std::make_pair (1950, 1095));
    EXPECT_EQ (shownSize (*withoutSettings.editor), std::make_pair (1300, 730));

    // A new window opens at it; one made without a wrapper (the tool, the
    // tests) never reads it.
    ZoomedEditor next (settings);
    EXPECT_EQ (shownSize (*next.editor), std::make_pair (1950, 1095));
    EXPECT_EQ (next.editor->getZoomChoice(), 150);
    BrindlecrestAudioProcessorEditor direct (*next.processor);
    EXPECT_EQ (shownSize (direct), std::make_pair (1300, 730));

    // Neither a parameter nor the saved state.
    EXPECT_TRUE (spy.events.empty());
    EXPECT_EQ (stateOf (*first.processor), stateBefore);

    // Following the host again is kept too.
    first.editor->choosePanelMenuItem (itemNamed (menu, "Follow the host/display"));
    EXPECT_EQ (settings.loadFileAsString(), "zoom=follow\n");
    EXPECT_EQ (shownSize (*first.editor), std::make_pair (1300, 730));

    // The valve oversampling items still do what they did.
    first.editor->choosePanelMenuItem (4);
    EXPECT_EQ (first.processor->getValveOversampling(), 4);
    EXPECT_EQ (first.editor->getZoomChoice(), editorzoom::followHost);
}

TEST (EditorZoom, CtrlPlusAndMinusStepThroughTheZoomsAndStopAtTheEnds)
{
    bctest::ScopedFolderVariable config ("XDG_CONFIG_HOME");
    ZoomedEditor open (editorzoom::userSettingsFile());
    auto& e = *open.editor;
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;

    const std::tuple<int, int, int> presses[] = {
        // key code, modifiers, the zoom after it (from following the host)
        { '+', ctrl, 125 },
        { '=', ctrl, 150 },
        { '+', ctrl | shift, 175 },
        { juce::KeyPress::numberPadAdd, ctrl, 200 },
        { '+', ctrl, 200 },
        { '-', ctrl, 175 },
        { juce::KeyPress::numberPadSubtract, ctrl, 150 },
        { '-', ctrl, 125 },
        { '-', ctrl, 100 },
        { '-', ctrl, 75 },
        { '-', ctrl, 75 },
    };
    for (const auto& [code, mods, expected] : presses)
    {
        EXPECT_TRUE (e.keyPressed (juce::KeyPress (code, mods, 0))) << code;
        EXPECT_EQ (e.getZoomChoice(), expected) << code;
        EXPECT_EQ (shownSize (e).first, 1300 * expected / 100) << code;
        EXPECT_NEAR (shownSize (e).second, 730 * expected / 100.0, 1.0) << code; // 547.5 at 75 %
    }
    EXPECT_EQ (editorzoom::read (editorzoom::userSettingsFile()), 75);

    // Without Ctrl, or with Alt as well, the keys are not ours.
    for (const auto& key : { juce::KeyPress ('+', 0, 0), juce::KeyPress ('-', 0, 0),
                             juce::KeyPress ('+', ctrl | juce::ModifierKeys::altModifier, 0) })
        EXPECT_FALSE (e.keyPressed (key));
    EXPECT_EQ (e.getZoomChoice(), 75);
}

TEST (EditorZoom, ASettingsFileThatIsNotOursOpensAt100Percent)
{
    bctest::ScopedFolderVariable config ("XDG_CONFIG_HOME");
    const auto settings = editorzoom::userSettingsFile();
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());

    juce::String tooLong;
    while (tooLong.length() <= 4096)
        tooLong << "zoom=150\n";
    const char binary[] = { 'z', 'o', 'o', 'm', '=', '\xff', '\xfe', '1', '5', '0' };
    const juce::String junk[] = {
        "", "zoom=", "zoom=150abc", "zoom=-75", "zoom=+150", "zoom=120", "zoom=1500", "zoom=99999999999999",
        "zoom=1.5", "scale=150", "<zoom>150</zoom>", tooLong, juce::String::createStringFromData (binary, sizeof binary),
    };
    for (const auto& text : junk)
    {
        ASSERT_TRUE (settings.replaceWithText (text, false, false, nullptr));
        EXPECT_EQ (editorzoom::read (settings), editorzoom::followHost) << text.substring (0, 40);
    }
    settings.replaceWithData (binary, sizeof binary);
    EXPECT_EQ (editorzoom::read (settings), editorzoom::followHost);
    ZoomedEditor fromJunk (settings);
    EXPECT_EQ (shownSize (*fromJunk.editor), std::make_pair (1300, 730));

    // A folder where the file should be: nothing to read, nothing written.
    settings.deleteFile();
    settings.createDirectory();
    EXPECT_EQ (editorzoom::read (settings), editorzoom::followHost);
    EXPECT_FALSE (editorzoom::write (settings, 150));
    fromJunk.editor->chooseZoom (150); // still zooms this window
    EXPECT_EQ (shownSize (*fromJunk.editor), std::make_pair (1950, 1095));

    // What a valid file may look like, for comparison.
    const std::pair<const char*, int> valid[] = { { "zoom=75", 75 }, { "# mine\nzoom=200\n", 200 },
                                                  { "zoom=follow\r\n", editorzoom::followHost } };
    for (const auto& [text, choice] : valid)
        EXPECT_EQ (editorzoom::parse (text), choice) << text;
}

TEST (EditorZoom, TheZoomMultipliesTheHostScaleAndFollowsItsChanges)
{
    bctest::ScopedFolderVariable config ("XDG_CONFIG_HOME");
    ZoomedEditor open (editorzoom::userSettingsFile());
    auto& e = *open.editor;
    e.chooseZoom (150);

    const std::tuple<float, int, int> scales[] = {
        { 2.0f, 3900, 2190 }, { 1.0f, 1950, 1095 }, { 0.0f, 1950, 1095 }, // no size: ignored
        { std::nanf (""), 1950, 1095 },                                    // no number: ignored
        { 1.25f, 2438, 1369 },
    };
    for (const auto& [scale, w, h] : scales)
    {
        e.setScaleFactor (scale);
        EXPECT_NEAR (shownSize (e).first, w, 1) << scale;
        EXPECT_NEAR (shownSize (e).second, h, 1) << scale;
    }

    e.setScaleFactor (2.0f);
    e.chooseZoom (editorzoom::followHost);
    EXPECT_EQ (shownSize (e), std::make_pair (2600, 1460));
    EXPECT_FLOAT_EQ (e.getHostScale(), 2.0f);
    EXPECT_EQ (e.getLocalBounds(), juce::Rectangle<int> (1300, 730));
}

TEST (EditorZoom, AClickLandsOnTheSameControlAndValueAt200Percent)
{
    // The click at one spot of the panel (a third of the way down the clean
    // equaliser's middle fader), at 100 % and at 200 %, in the coordinates
    // of the component holding the window, as a host's wrapper delivers it.
    auto clickAt = [] (int zoom) {
        bctest::ScopedFolderVariable config ("XDG_CONFIG_HOME");
        ZoomedEditor open (editorzoom::userSettingsFile());
        auto& e = *open.editor;
        e.chooseZoom (zoom);
        juce::Component holder;
        holder.setVisible (true);
        holder.addAndMakeVisible (e);
        holder.setSize (shownSize (e).first, shownSize (e).second);

        const juce::Point<float> onPanel (610.0f, 490.0f);
        const auto inHolder = onPanel * editorzoom::factorOf (zoom);
        auto* hit = holder.getComponentAt (inHolder.toInt());
        auto* fader = dynamic_cast<juce::Slider*> (hit);
        EXPECT_NE (fader, nullptr);
        if (fader == nullptr)
            return std::make_pair (juce::String(), 0.0f);

        const auto local = fader->getLocalPoint (&holder, inHolder);
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent press (source, local, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                      juce::MouseInputSource::defaultPressure,
                                      juce::MouseInputSource::defaultOrientation,
                                      juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                      juce::MouseInputSource::defaultTiltY, fader, fader, now, local, now, 1, false);
        fader->mouseDown (press);
        fader->mouseUp (press.withNewPosition (local));
        holder.removeChildComponent (&e);
        return std::make_pair (fader->getName(), parameter (*open.processor, fader->getName()).getValue());
    };

    const auto atOne = clickAt (editorzoom::followHost);
    const auto atTwo = clickAt (200);
    EXPECT_EQ (atOne.first, "cleanEQ3");
    EXPECT_EQ (atTwo.first, "cleanEQ3");
    EXPECT_NEAR (atTwo.second, atOne.second, 0.01f);
    const auto fresh = std::make_unique<BrindlecrestAudioProcessor>();
    EXPECT_GT (std::abs (atOne.second - parameter (*fresh, "cleanEQ3").getValue()), 0.05f); // the click moved it
}
