// The parameter list is an external interface: hosts automate by index, saved
// states and the editor look parameters up by ID.

#include "ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
enum Kind
{
    F,
    B,
    I
};

// One expected parameter in plain units, not the host's 0..1 scale; for B rows a def of 0.5 or
// more means on.
struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    // min and max must equal the range's start and end; def must equal both the typed current
    // value and the default converted back from its normalised form.
    float min, max, def;
};

// clang-format off
const Row expected[] = {
    { "PEDAL_CHORUS101", "Phase Mix", F, 0.001f, 1, 0.5f },
    { "PEDAL_CHORUS102", "Speed", F, 0.001f, 1, 0.5f },
    { "PEDAL_CHORUS103", "Amplitude", F, 0.001f, 1, 0.5f },
    { "PEDAL_CHORUS199", "On/Off", B, 0, 1, 0 },
    { "PEDAL_CHORUS198", "IS_BEFORE", B, 0, 1, 1 },
    { "PEDAL_REVERB201", "RoomSize", F, 0.001f, 1, 0.5f },
    { "PEDAL_REVERB202", "Reflection Factor", F, 0.001f, 1, 0.5f },
    { "PEDAL_REVERB203", "Mix", F, 0.001f, 1, 0.5f },
    { "PEDAL_REVERB204", "Early/Late Mix", F, 0.001f, 1, 0.5f },
    { "PEDAL_REVERB299", "On/Off", B, 0, 1, 0 },
    { "PEDAL_REVERB298", "IS_BEFORE", B, 0, 1, 0 },
    { "PEDAL_TREMOLO301", "Speed", F, 0.001f, 1, 0.5f },
    { "PEDAL_TREMOLO302", "Amplitude", F, 0.001f, 1, 0.5f },
    { "PEDAL_TREMOLO399", "On/Off", B, 0, 1, 0 },
    { "PEDAL_TREMOLO398", "IS_BEFORE", B, 0, 1, 1 },
    { "PEDAL_Delay401", "Mix", F, 0.001f, 1, 0.5f },
    { "PEDAL_Delay402", "Delay", F, 0.001f, 1, 0.5f },
    { "PEDAL_Delay403", "Feedback", F, 0.001f, 1, 0.5f },
    { "PEDAL_Delay499", "On/Off", B, 0, 1, 0 },
    { "PEDAL_Delay498", "IS_BEFORE", B, 0, 1, 0 },
    { "PEDAL_Compressor501", "Attack", F, 0.001f, 1, 0.5f },
    { "PEDAL_Compressor502", "Release", F, 0.001f, 1, 0.5f },
    { "PEDAL_Compressor503", "Input", F, 0.001f, 1, 0.5f },
    { "PEDAL_Compressor504", "Ratio", F, 0.001f, 1, 0.5f },
    { "PEDAL_Compressor505", "Gain", F, 0.001f, 1, 0.5f },
    { "PEDAL_Compressor599", "On/Off", B, 0, 1, 0 },
    { "PEDAL_Compressor598", "IS_BEFORE", B, 0, 1, 1 },
    { "PEDAL_CHORUSORDER1", "Vibrato/Chorus", I, 0, 5, 0 },
    { "PEDAL_REVERBORDER2", "Digital reverb", I, 0, 5, 1 },
    { "PEDAL_TREMOLOORDER3", "Tremolo", I, 0, 5, 2 },
    { "PEDAL_DelayORDER4", "Delay", I, 0, 5, 3 },
    { "PEDAL_CompressorORDER5", "Compressor", I, 0, 5, 4 },
    { "preGainBody1", "Body Ch.1", F, 0.01f, 1, 0.5f },
    { "preGainDetail1", "Detail Ch.1", F, 0.01f, 1, 0.5f },
    { "preGainBody2", "Body Ch.2", F, 0.01f, 1, 0.5f },
    { "preGainDetail2", "Detail Ch.2", F, 0.01f, 1, 0.5f },
    { "cleanEQ1", "1", F, 0, 1, 0.5f },
    { "driveEQ1", "1", F, 0, 1, 0.5f },
    { "cleanEQ2", "2", F, 0, 1, 0.5f },
    { "driveEQ2", "2", F, 0, 1, 0.5f },
    { "cleanEQ3", "3", F, 0, 1, 0.5f },
    { "driveEQ3", "3", F, 0, 1, 0.5f },
    { "cleanEQ4", "4", F, 0, 1, 0.5f },
    { "driveEQ4", "4", F, 0, 1, 0.5f },
    { "cleanEQ5", "5", F, 0, 1, 0.5f },
    { "driveEQ5", "5", F, 0, 1, 0.5f },
    { "volume", "Main Volume", F, 0, 1, 0.5f },
    { "pedalboard", "pedalboard", B, 0, 1, 0 },
    { "volumeClean", "Volume Clean", F, 0.01f, 1, 0.5f },
    { "volumeDrive", "Volume DRive", F, 0.01f, 1, 0.5f },
    { "presence", "Presence", F, 0, 1, 0.5f },
    { "reverb", "Reverb", F, 0, 1, 0 },
    { "reverbType2", "Reverb Type", B, 0, 1, 0 },
    { "chanelDrive", "Chanel", B, 0, 1, 0 },
    { "midboost1", "Mid Boost", B, 0, 1, 0 },
    { "midboost2", "Mid Boost", B, 0, 1, 0 },
    { "hqReverb", "HQ reverb", B, 0, 1, 0 },
    { "boost1", "Boost", B, 0, 1, 0 },
    { "boost2", "Boost", B, 0, 1, 0 },
    { "cab", "Cabinet", I, 1, 13, 8 },
    { "levelIn", "In", F, 0, 100, 0 },
    { "levelOut", "Out", F, 0, 100, 0 },
};
// clang-format on
} // namespace

// The table's order is the index order hosts automate by, so parameter i must match row i in ID,
// name, class, range, unskewed mapping and default.
TEST (Parameters, MatchTheTableInOrder)
{
    auto processor = makeProcessor();
    const auto& params = processor->getParameters();
    // Both counts must agree with the list: the table's length and the numParameters constant. A
    // parameter added without updating both fails here, before expected[i] could be read past its
    // end.
    ASSERT_EQ (params.size(), (int) std::size (expected));
    ASSERT_EQ (params.size(), BrindlecrestAudioProcessor::numParameters);

    for (int i = 0; i < params.size(); ++i)
    {
        SCOPED_TRACE (juce::String ("index ") + juce::String (i));
        const auto& row = expected[i];
        // A null result means a parameter with no range; the ASSERT then ends the whole test, not
        // just this index.
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterIndex(), i);
        EXPECT_EQ (param->paramID, row.id);
        // The length limit of 100 makes the host-facing name compare in full rather than
        // shortened.
        EXPECT_EQ (param->getName (100), row.name);
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_EQ (param->getLabel(), "");

        const auto& range = param->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.min);
        EXPECT_FLOAT_EQ (range.end, row.max);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);

        switch (row.kind)
        {
            case F:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (param), nullptr);
                // A nonzero interval would make the host snap the value to steps.
                EXPECT_EQ (range.interval, 0.0f) << "float parameters are continuous";
                EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat*> (param)->get(), row.def);
                break;
            case B:
                ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (param), nullptr);
                // Default on only where row.def is 1: the PEDAL_CHORUS198, PEDAL_TREMOLO398 and
                // PEDAL_Compressor598 positions.
                EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (param)->get(), row.def >= 0.5f);
                break;
            case I:
                ASSERT_NE (dynamic_cast<juce::AudioParameterInt*> (param), nullptr);
                EXPECT_EQ (dynamic_cast<juce::AudioParameterInt*> (param)->get(), (int) row.def);
                break;
        }
        // The default is stored normalised and mapped back here; for cab, range 1..13 and default
        // 8 give (8 - 1) / 12 ≈ 0.583, which must convert back to 8.
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getDefaultValue()), row.def);
    }
}

// Each member pointer must be the very object found by its ID, so code using the pointer and a
// state restored by ID touch the same parameter.
TEST (Parameters, NamedPointersAndOrderSlotsPointAtTheirParameters)
{
    auto processor = makeProcessor();
    auto& p = *processor;

    const std::pair<juce::RangedAudioParameter*, const char*> named[] = {
        { p.preGainBody1, "preGainBody1" }, { p.preGainDetail1, "preGainDetail1" },
        { p.preGainBody2, "preGainBody2" }, { p.preGainDetail2, "preGainDetail2" },
        { p.cleanEQ1, "cleanEQ1" },         { p.driveEQ1, "driveEQ1" },
        { p.cleanEQ2, "cleanEQ2" },         { p.driveEQ2, "driveEQ2" },
        { p.cleanEQ3, "cleanEQ3" },         { p.driveEQ3, "driveEQ3" },
        { p.cleanEQ4, "cleanEQ4" },         { p.driveEQ4, "driveEQ4" },
        { p.cleanEQ5, "cleanEQ5" },         { p.driveEQ5, "driveEQ5" },
        { p.volume, "volume" },             { p.pedalboard, "pedalboard" },
        { p.volumeClean, "volumeClean" },   { p.volumeDrive, "volumeDrive" },
        { p.presence, "presence" },         { p.reverb, "reverb" },
        { p.reverbType2, "reverbType2" },   { p.chanelDrive, "chanelDrive" },
        { p.midboost1, "midboost1" },       { p.midboost2, "midboost2" },
        { p.hqReverb, "hqReverb" },         { p.boost1, "boost1" },
        { p.boost2, "boost2" },             { p.cab, "cab" },
        { p.levelIn, "levelIn" },           { p.levelOut, "levelOut" },
    };
    for (const auto& [param, id] : named)
    {
        ASSERT_NE (param, nullptr) << id;
        EXPECT_EQ (param, findParameter (p, id)) << id;
    }

    for (int s = 0; s < BrindlecrestAudioProcessor::numPedals; ++s)
    {
        ASSERT_NE (p.orderParams[s], nullptr);
        // Order slots sit right after the 27 pedal parameters, at indices 27 to 31, in pedal
        // order.
        EXPECT_EQ (p.orderParams[s]->getParameterIndex(), 27 + s);
    }

    // Each pedal holds its own controls, switch and position, in creation order.
    int index = 0;
    // A running index walks the pedals in order; each pedal's controls come first, then its
    // switch, then its position. Chorus takes 0..2, 3 and 4, so reverb starts at 5.
    for (const auto& pedal : p.pedals)
    {
        for (int j = 0; j < pedal.nControls; ++j)
            EXPECT_EQ (pedal.controls[j]->getParameterIndex(), index++);
        // Control slots past nControls must stay null so nothing reads a parameter the pedal does
        // not own.
        for (int j = pedal.nControls; j < Pedal::maxControls; ++j)
            EXPECT_EQ (pedal.controls[j], nullptr);
        EXPECT_EQ (pedal.onOff->getParameterIndex(), index++);
        EXPECT_EQ (pedal.isBefore->getParameterIndex(), index++);
    }
    // Five pedals with 3, 4, 2, 3 and 5 controls plus two each give 5 + 6 + 4 + 5 + 7 = 27, the
    // first order slot.
    EXPECT_EQ (index, 27);
}

TEST (Parameters, BooleansSwitchAtOneHalf)
{
    auto processor = makeProcessor();
    auto* hq = processor->hqReverb;
    // The call goes through the base-class interface; 0.49 must read false and 0.5 true, so the
    // switch point is exactly one half.
    static_cast<juce::AudioProcessorParameter*> (hq)->setValue (0.49f);
    EXPECT_FALSE (hq->get());
    static_cast<juce::AudioProcessorParameter*> (hq)->setValue (0.5f);
    EXPECT_TRUE (hq->get());
}

// Hosts that show groups (VST3 units, LV2 port groups) tell the parameters
// that share a name apart by their group. The groups follow the parameter
// order, so the flattened tree is the list hosts number and automate by.
TEST (Parameters, GroupsNameEveryParameterUniquelyAndKeepTheOrder)
{
    auto processor = makeProcessor();
    const auto& params = processor->getParameters();
    // Passing true flattens nested groups; the test then demands the flattened tree hold the same
    // parameters in the same positions as the list.
    const auto flattened = processor->getParameterTree().getParameters (true);
    ASSERT_EQ (flattened.size(), params.size());
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (flattened[i], params[i]) << i;

    // Maps an ID to the group it must sit in. A pedal prefix gives the pedal's name unless the ID
    // contains ORDER: "PEDAL_DelayORDER4" gives "Pedal order".
    auto expectedGroup = [] (const juce::String& id) -> juce::String {
        for (const auto& [prefix, pedal] : { std::pair { "PEDAL_CHORUS", "Vibrato/Chorus" },
                                             { "PEDAL_REVERB", "Digital reverb" },
                                             { "PEDAL_TREMOLO", "Tremolo" },
                                             { "PEDAL_Delay", "Delay" },
                                             { "PEDAL_Compressor", "Compressor" } })
            if (id.startsWith (prefix))
                return id.contains ("ORDER") ? "Pedal order" : pedal;
        // Each EQ band goes to the equaliser of its channel, so band names like "1" appear once
        // per channel.
        if (id.startsWith ("cleanEQ") || id.startsWith ("driveEQ"))
            return id.startsWith ("clean") ? "Clean equaliser" : "Drive equaliser";
        for (const char* clean : { "preGainBody1", "preGainDetail1", "volumeClean", "midboost1", "boost1" })
            if (id == clean)
                return "Clean channel";
        for (const char* drive : { "preGainBody2", "preGainDetail2", "volumeDrive", "midboost2", "boost2" })
            if (id == drive)
                return "Drive channel";
        // Whatever no rule above claims, such as volume, presence, reverb, cab and the two meters,
        // belongs to "Master".
        return "Master";
    };

    juce::StringArray shown;
    for (auto* p : params)
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID;
        const auto path = processor->getParameterTree().getGroupsForParameter (p);
        // Exactly one group above each parameter: groups are a single level, not nested.
        ASSERT_EQ (path.size(), 1) << id;
        EXPECT_EQ (path[0]->getName(), expectedGroup (id)) << id;
        // Builds the "group: name" label a grouping host would show.
        shown.add (path[0]->getName() + ": " + p->getName (100));
    }
    // The case-sensitive removal leaves a shorter list if any two parameters share both group and
    // name. The two "Boost" parameters survive as "Clean channel: Boost" and "Drive channel:
    // Boost".
    shown.removeDuplicates (false);
    EXPECT_EQ (shown.size(), params.size());
    // Spot checks: "On/Off" occurs five times and "Boost" twice, and only the group keeps them
    // apart.
    EXPECT_TRUE (shown.contains ("Tremolo: On/Off"));
    EXPECT_TRUE (shown.contains ("Drive channel: Boost"));
}
