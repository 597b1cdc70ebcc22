// The controls write their parameters when the user moves them, and follow
// the parameters when anything else changes them.

#include "EditorFixture.h"

#include <thread>

using namespace editortest;

namespace
{
// Flips the toggle with a synchronous notification, so the editor's button handler has run and the
// spy has its events before the next line, as after a real click.
void click (juce::Button& b) { b.setToggleState (! b.getToggleState(), juce::sendNotificationSync); }

// The three host events one user edit makes: a gesture begin, a single set with the normalised
// value to four places, and the end; for example oneChange ("presence", 0.7f) gives "begin
// presence", "set presence 0.7000", "end presence".
std::vector<juce::String> oneChange (const juce::String& id, float normalised)
{
    return { "begin " + id, "set " + id + " " + juce::String (normalised, 4), "end " + id };
}
} // namespace

TEST (EditorInteraction, MovingAControlWritesItsParameterOnceAsOneChange)
{
    OpenEditor open;
    HostSpy spy (*open.processor);
    auto& e = *open.editor;

    auto& presence = open.controlAs<juce::Slider> ("presence");
    presence.setValue (0.7, juce::sendNotificationSync);
    EXPECT_EQ (spy.events, oneChange ("presence", 0.7f));
    EXPECT_FLOAT_EQ (open.processor->presence->get(), 0.7f);

    // The same value again writes nothing, however the handler is reached.
    spy.events.clear();
    // Calling the listener directly reaches the editor's own check against the parameter's current
    // value; setValue with the same value is the other route in, and neither may write.
    e.sliderValueChanged (&presence);
    presence.setValue (0.7, juce::sendNotificationSync);
    EXPECT_TRUE (spy.events.empty());

    auto& lever = open.controlAs<juce::ToggleButton> ("midboost2");
    click (lever);
    EXPECT_EQ (spy.events, oneChange ("midboost2", 1.0f));
    EXPECT_TRUE (open.processor->midboost2->get());

    spy.events.clear();
    // Footswitch 3 writes "PEDAL_Delay499", as the expected events below show.
    auto& footswitch = e.getPedalSwitch (3);
    click (footswitch);
    EXPECT_EQ (spy.events, oneChange ("PEDAL_Delay499", 1.0f));

    // The cabinet: a new model is written; the selected one again is not.
    spy.events.clear();
    auto& cab = open.controlAs<juce::ComboBox> ("cab");
    cab.setSelectedId (3, juce::sendNotificationSync);
    // The box's item ids map onto twelve steps of the normalised range: id 3 gives (3 - 1) / 12,
    // about 0.1667, while the parameter itself reads back the id 3.
    EXPECT_EQ (spy.events, oneChange ("cab", (3 - 1) / 12.0f));
    EXPECT_EQ (open.processor->cab->get(), 3);
    spy.events.clear();
    e.comboBoxChanged (&cab);
    EXPECT_TRUE (spy.events.empty());
}

TEST (EditorInteraction, ADragIsOneGestureAroundEveryValueOfTheWay)
{
    OpenEditor open;
    HostSpy spy (*open.processor);
    auto& e = *open.editor;
    auto& knob = open.controlAs<juce::Slider> ("PEDAL_REVERB203");

    // One begin and one end enclose the whole drag; the repeated 0.7 writes nothing, so four
    // setValue calls give three sets.
    e.sliderDragStarted (&knob);
    for (double v : { 0.6, 0.7, 0.7, 0.8 })
        knob.setValue (v, juce::sendNotificationSync);
    e.sliderDragEnded (&knob);

    const juce::String id = "PEDAL_REVERB203";
    auto expected = std::vector<juce::String> { "begin " + id };
    // The reverb parameter's range starts at 0.001, so a shown value v is written as (v - 0.001) /
    // 0.999; 0.6 becomes 0.599 / 0.999, written "0.5996".
    for (float v : { 0.6f, 0.7f, 0.8f })
        expected.push_back ("set " + id + " " + juce::String ((v - 0.001f) / 0.999f, 4));
    expected.push_back ("end " + id);
    EXPECT_EQ (spy.events, expected);
}

namespace
{
// One row of the table: a parameter id, the value in the parameter's own units, and how it is
// written.
struct HostChange
{
    const char* id;
    float value;
    bool silent; // written as the audio thread writes the meters, telling no one
};

// Lets the test output name a failing row by its id and value.
void PrintTo (const HostChange& c, std::ostream* os) { *os << c.id << " = " << c.value; }

class HostChanges : public testing::TestWithParam<HostChange>
{
};

/** The value the control shows, in the parameter's units. */
double shown (juce::Component& c)
{
    if (auto* s = dynamic_cast<juce::Slider*> (&c))
        return s->getValue();
    if (auto* b = dynamic_cast<juce::Button*> (&c))
        return b->getToggleState() ? 1.0 : 0.0;
    if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        return box->getSelectedId();
    // None of the table's values is negative, so a control of another kind never passes the checks
    // below.
    return -1.0;
}
} // namespace

TEST_P (HostChanges, MoveTheControlAtTheNextTickAndWriteNothingBack)
{
    const auto& c = GetParam();
    OpenEditor open;
    auto& param = parameter (*open.processor, c.id);
    // Either way the control must not move yet; it follows only when the editor's timer runs.
    if (c.silent)
        param.setValue (param.convertTo0to1 (c.value));
    else
        param.setValueNotifyingHost (param.convertTo0to1 (c.value));

    // Made after the write, so only what the editor sends in response is recorded.
    HostSpy spy (*open.processor);
    auto* control = open.control (c.id);
    ASSERT_NE (control, nullptr);
    // Guards against a row whose value the control already shows, which would pass without the
    // tick doing anything.
    EXPECT_NE (shown (*control), c.value);

    open.editor->timerCallback();
    EXPECT_NEAR (shown (*control), c.value, 1e-6);

    // No handler ran, now or later.
    drainMessages();
    // The message after << is built only when the check fails, so front() is read only when there
    // is an event.
    EXPECT_TRUE (spy.events.empty()) << spy.events.front();
}

// Sliders, pedal knobs, buttons and the cabinet box; levelIn and levelOut are written silently,
// and cab 13 is the last item id.
INSTANTIATE_TEST_SUITE_P (Table, HostChanges,
                          testing::Values (HostChange { "presence", 0.25f, false },
                                           HostChange { "PEDAL_Delay402", 0.9f, false },
                                           HostChange { "driveEQ4", 1.0f, false },
                                           HostChange { "levelIn", 63.0f, true },
                                           HostChange { "levelOut", 100.0f, true },
                                           HostChange { "boost1", 1.0f, false },
                                           HostChange { "PEDAL_REVERB299", 1.0f, false },
                                           HostChange { "PEDAL_CHORUS198", 0.0f, false },
                                           HostChange { "cab", 13.0f, false }));

TEST (EditorInteraction, TheRunningTimerFollowsTheHostWithinATick)
{
    OpenEditor open;
    auto& volume = open.controlAs<juce::Slider> ("volume");
    hostSets (*open.processor, "volume", 0.9f);
    // Generous for a loaded machine; a tick is 33 ms.
    EXPECT_TRUE (runMessagesUntil (2000, [&] { return volume.getValue() == 0.9f; }));
}

TEST (EditorInteraction, ThePedalboardSwitchShowsAndHidesBothRows)
{
    OpenEditor open;
    auto& e = *open.editor;
    auto& pedalboard = open.controlAs<juce::ToggleButton> ("pedalboard");
    // The visibility of the board row and the loop row, as a pair.
    auto rowsShown = [&] { return std::make_pair (e.getBoardViewport().isVisible(), e.getLoopViewport().isVisible()); };

    click (pedalboard);
    EXPECT_EQ (rowsShown(), std::make_pair (true, true));
    EXPECT_TRUE (open.processor->pedalboard->get());
    click (pedalboard);
    EXPECT_EQ (rowsShown(), std::make_pair (false, false));
    EXPECT_FALSE (open.processor->pedalboard->get());

    // The host's switch, at the next tick.
    hostSets (*open.processor, "pedalboard", 1.0f);
    // The host's write alone leaves both rows as they were until the tick.
    EXPECT_EQ (rowsShown(), std::make_pair (false, false));
    e.timerCallback();
    EXPECT_EQ (rowsShown(), std::make_pair (true, true));
    EXPECT_TRUE (pedalboard.getToggleState());
}

TEST (EditorInteraction, PedalsMovedByTheHostAreLaidOutAgainAtTheNextTick)
{
    OpenEditor open;
    auto& e = *open.editor;

    // The host puts the reverb on the board and swaps slots 0 and 2.
    setSide (*open.processor, 1, true);
    setSlot (*open.processor, 0, 2);
    setSlot (*open.processor, 2, 0);
    // Before the tick the board still shows the old layout.
    EXPECT_EQ (open.pedalsOn (e.getPedalBoard()), (std::vector<int> { 0, 2, 4 }));

    e.timerCallback();
    EXPECT_EQ (open.pedalsOn (e.getPedalBoard()), (std::vector<int> { 2, 1, 0, 4 }));
    EXPECT_EQ (open.pedalsOn (e.getPedalLoop()), (std::vector<int> { 3 }));
    // Pedal 1 is now second on the board, one step of 140 after the first position at 25.
    EXPECT_EQ (e.getPedalView (1).getX(), 25 + 140);

    // A slot order the host left repeated is repaired as when the window opens.
    HostSpy spy (*open.processor);
    // Slot 4 now repeats pedal 2; the spy is cleared after it so only the editor's repair is
    // counted, and it writes one slot parameter.
    setSlot (*open.processor, 4, 2);
    spy.events.clear();
    e.timerCallback();
    EXPECT_EQ (open.slotOrder(), (std::vector<int> { 2, 1, 0, 3, 4 }));
    EXPECT_EQ (spy.writes(), (std::vector<juce::String> { "set PEDAL_CompressorORDER5 0.8000" }));
}

TEST (EditorInteraction, RefreshSlowsDownWhileNothingChangesAndWakesOnAChange)
{
    // Quick while values move; after a second of stillness a few refreshes a
    // second; a change announced on the message thread brings the quick
    // refresh back at once, and one from another thread is still shown by
    // the next refresh.
    OpenEditor open;
    auto& e = *open.editor;
    auto& presence = open.controlAs<juce::Slider> ("presence");
    EXPECT_EQ (e.getTimerInterval(), BrindlecrestAudioProcessorEditor::timerIntervalMs);
    // One tick more than idleAfterTicks without a change switches to the idle interval.
    for (int i = 0; i < BrindlecrestAudioProcessorEditor::idleAfterTicks + 1; ++i)
        e.timerCallback();
    EXPECT_EQ (e.getTimerInterval(), BrindlecrestAudioProcessorEditor::idleIntervalMs);

    hostSets (*open.processor, "presence", 0.8f);
    // A change announced on the message thread restores the quick interval at once, before any
    // tick.
    EXPECT_EQ (e.getTimerInterval(), BrindlecrestAudioProcessorEditor::timerIntervalMs);
    e.timerCallback();
    EXPECT_NEAR (presence.getValue(), 0.8, 1e-6);

    for (int i = 0; i < BrindlecrestAudioProcessorEditor::idleAfterTicks + 1; ++i)
        e.timerCallback();
    // The join makes sure the write has finished; from that thread the interval stays idle, but
    // the next tick still shows the value and restores the quick interval.
    std::thread ([&] { hostSets (*open.processor, "presence", 0.3f); }).join();
    EXPECT_EQ (e.getTimerInterval(), BrindlecrestAudioProcessorEditor::idleIntervalMs);
    e.timerCallback();
    EXPECT_NEAR (presence.getValue(), 0.3, 1e-6);
    EXPECT_EQ (e.getTimerInterval(), BrindlecrestAudioProcessorEditor::timerIntervalMs);
}

TEST (EditorInteraction, ValveOversamplingMenuShowsEachDelayAndChangesTheStateNotAParameter)
{
    OpenEditor open;
    HostSpy spy (*open.processor);
    auto& e = *open.editor;

    // Counts only notifications flagged as a change to state outside the parameters.
    struct StateChanges : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
        {
            count += d.nonParameterStateChanged ? 1 : 0;
        }
        int count = 0;
    } stateChanges;
    open.processor->addListener (&stateChanges);

    auto items = [&e] {
        std::vector<std::tuple<int, juce::String, bool>> found;
        const auto menu = e.makeValveOversamplingMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID != 0)
                found.emplace_back (it.getItem().itemID, it.getItem().text, it.getItem().isTicked);
        return found;
    };
    auto ticked = [&items] {
        std::vector<int> t;
        for (auto& [id, text, isTicked] : items())
            if (isTicked)
                t.push_back (id);
        return t;
    };

    const auto shown = items();
    ASSERT_EQ (shown.size(), 5u);
    EXPECT_EQ (ticked(), std::vector<int> { 1 });
    for (const auto& [factor, text, isTicked] : shown)
    {
        if (factor == 1)
            continue;
        // The delay shown is that of two trips through the factor's stages,
        // at 48 kHz before the instance is prepared.
        const double ms = text.fromFirstOccurrenceOf ("(", false, false).getDoubleValue();
        EXPECT_NEAR (ms, 2.0 * HalfBandOversampler::latencyFor (factor) / 48.0, 0.05) << text;
        EXPECT_TRUE (text.startsWith (juce::String (factor) + "x")) << text;
    }

    e.chooseValveOversampling (8);
    EXPECT_EQ (open.processor->getValveOversampling(), 8);
    EXPECT_EQ (ticked(), std::vector<int> { 8 });
    // Exactly one state notification and no parameter event, and the saved state carries the
    // choice as an attribute.
    EXPECT_EQ (stateChanges.count, 1);
    EXPECT_TRUE (spy.events.empty()); // no parameter moved
    juce::MemoryBlock state;
    open.processor->getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("valveOversampling"), 8);

    e.chooseValveOversampling (8); // the same choice again: nothing to tell
    e.chooseValveOversampling (3); // not a factor
    // Repeating the current factor or giving 3 leaves the count at 1.
    EXPECT_EQ (stateChanges.count, 1);
    e.chooseValveOversampling (1);
    EXPECT_EQ (open.processor->getValveOversampling(), 1);
    // The listener is destroyed before the processor at the end of the test, so it must be removed
    // first.
    open.processor->removeListener (&stateChanges);
}
