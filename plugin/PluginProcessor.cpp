#include "PluginProcessor.h"
#include "Parameters.h"
#include "SavedState.h"

#include "../editor/PluginEditor.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace
{
/** A continuous float parameter: linear, no step (the framework's short
    constructor would quantise to steps of 0.01). */
juce::AudioParameterFloat* makeFloat (const juce::String& id, const juce::String& name, float lo, float hi, float def,
                                     juce::AudioProcessorParameter::Category category
                                     = juce::AudioProcessorParameter::genericParameter)
{
    return new BcFloatParameter (id, name, juce::NormalisableRange<float> (lo, hi), def,
                                 juce::AudioParameterFloatAttributes().withCategory (category));
}

} // namespace

BrindlecrestAudioProcessor::BrindlecrestAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // The parameters are created in their fixed order, then handed to the
    // base class in groups that follow that order (see groupParameters).
    std::vector<std::unique_ptr<juce::AudioProcessorParameter>> created;

    for (int p = 0; p < numPedals; ++p)
    {
        pedals[p].init (static_cast<Pedal_type> (p));
        addPedalParameters (p, created);
    }

    for (int s = 1; s <= numPedals; ++s)
    {
        const auto& pedal = pedals[s - 1];
        orderParams[s - 1] = new BcIntParameter (pedal.idPrefix + "ORDER" + juce::String (s),
                                                          pedal.displayName, 0, 5, s - 1);
        created.emplace_back (orderParams[s - 1]);
    }

    addAmplifierParameters (created);
    groupParameters (std::move (created));

    addListener (this);
    lastCreated = this;

    // A switch for validators and tests that can only make new instances:
    // BRINDLECREST_VALVE_OVERSAMPLING=N starts each one with valve
    // oversampling at N, as if a state had set it.
    if (const char* factor = std::getenv ("BRINDLECREST_VALVE_OVERSAMPLING"))
        if (const juce::String text (factor); text.isNotEmpty() && text.containsOnly ("0123456789")
                                                  && isValveOversamplingFactor (text.getIntValue()))
            valveOversampling.store (text.getIntValue());
}

void BrindlecrestAudioProcessor::addPedalParameters (int p, std::vector<std::unique_ptr<juce::AudioProcessorParameter>>& created)
{
    auto& pedal = pedals[p];

    for (int j = 0; j < pedal.nControls; ++j)
    {
        pedal.controls[j] = makeFloat (pedal.idPrefix + juce::String (100 * p + 101 + j), pedal.labels[j], 0.001f, 1.0f,
                                       0.5f);
        created.emplace_back (pedal.controls[j]);
    }

    // The switch is created before the position although its number is higher.
    pedal.onOff = new BcBoolParameter (pedal.idPrefix + juce::String (100 * (p + 1) + 99), "On/Off", false);
    created.emplace_back (pedal.onOff);

    pedal.isBefore = new BcBoolParameter (pedal.idPrefix + juce::String (100 * (p + 1) + 98), "IS_BEFORE",
                                                   pedal.beforeDefault);
    created.emplace_back (pedal.isBefore);
}

void BrindlecrestAudioProcessor::addAmplifierParameters (std::vector<std::unique_ptr<juce::AudioProcessorParameter>>& created)
{
    auto addFloat = [&created] (const juce::String& id, const juce::String& name, float lo, float hi, float def,
                                juce::AudioProcessorParameter::Category category
                                = juce::AudioProcessorParameter::genericParameter) {
        auto* param = makeFloat (id, name, lo, hi, def, category);
        created.emplace_back (param);
        return param;
    };
    auto addBool = [&created] (const char* id, const char* name) {
        auto* param = new BcBoolParameter (id, name, false);
        created.emplace_back (param);
        return param;
    };

    preGainBody1 = addFloat ("preGainBody1", "Body Ch.1", 0.01f, 1.0f, 0.5f);
    preGainDetail1 = addFloat ("preGainDetail1", "Detail Ch.1", 0.01f, 1.0f, 0.5f);
    preGainBody2 = addFloat ("preGainBody2", "Body Ch.2", 0.01f, 1.0f, 0.5f);
    preGainDetail2 = addFloat ("preGainDetail2", "Detail Ch.2", 0.01f, 1.0f, 0.5f);

    // The two equalisers' bands are interleaved: cleanEQ1, driveEQ1, cleanEQ2, ...
    juce::AudioParameterFloat** clean[] = { &cleanEQ1, &cleanEQ2, &cleanEQ3, &cleanEQ4, &cleanEQ5 };
    juce::AudioParameterFloat** drive[] = { &driveEQ1, &driveEQ2, &driveEQ3, &driveEQ4, &driveEQ5 };
    for (int band = 1; band <= 5; ++band)
    {
        const auto name = juce::String (band);
        *clean[band - 1] = addFloat ("cleanEQ" + name, name, 0.0f, 1.0f, 0.5f);
        *drive[band - 1] = addFloat ("driveEQ" + name, name, 0.0f, 1.0f, 0.5f);
    }

    volume = addFloat ("volume", "Main Volume", 0.0f, 1.0f, 0.5f);
    pedalboard = addBool ("pedalboard", "pedalboard");
    volumeClean = addFloat ("volumeClean", "Volume Clean", 0.01f, 1.0f, 0.5f);
    volumeDrive = addFloat ("volumeDrive", "Volume DRive", 0.01f, 1.0f, 0.5f);
    presence = addFloat ("presence", "Presence", 0.0f, 1.0f, 0.5f);
    reverb = addFloat ("reverb", "Reverb", 0.0f, 1.0f, 0.0f);
    reverbType2 = addBool ("reverbType2", "Reverb Type");
    chanelDrive = addBool ("chanelDrive", "Chanel");
    midboost1 = addBool ("midboost1", "Mid Boost");
    midboost2 = addBool ("midboost2", "Mid Boost");
    hqReverb = addBool ("hqReverb", "HQ reverb");
    boost1 = addBool ("boost1", "Boost");
    boost2 = addBool ("boost2", "Boost");

    cab = new BcIntParameter ("cab", "Cabinet", 1, 13, 8);
    created.emplace_back (cab);

    // The two meters are written by the plug-in; hosts show them as meters and
    // record no automation for them.
    levelIn = addFloat ("levelIn", "In", 0.0f, 100.0f, 0.0f, juce::AudioProcessorParameter::inputMeter);
    levelOut = addFloat ("levelOut", "Out", 0.0f, 100.0f, 0.0f, juce::AudioProcessorParameter::outputMeter);
}

void BrindlecrestAudioProcessor::groupParameters (std::vector<std::unique_ptr<juce::AudioProcessorParameter>> created)
{
    // Hosts that show groups (VST3 units, LV2 port groups) can then tell apart
    // the parameters that share a name: "Tremolo: On/Off", "Drive channel:
    // Boost". A group holds a run of consecutive parameters, so the order in
    // which hosts number and automate them stays exactly as created. The
    // amplifier's parameters alternate between the channels, so a name heads
    // several runs.
    struct Run
    {
        juce::String name;
        int count;
    };
    std::vector<Run> runs;
    for (const auto& pedal : pedals)
        runs.push_back ({ pedal.displayName, pedal.nControls + 2 }); // controls, on/off, position
    runs.push_back ({ "Pedal order", numPedals });
    runs.insert (runs.end(), { { "Clean channel", 2 }, { "Drive channel", 2 } }); // pre-gains
    for (int band = 0; band < 5; ++band)
        runs.insert (runs.end(), { { "Clean equaliser", 1 }, { "Drive equaliser", 1 } });
    runs.insert (runs.end(), { { "Master", 2 },         // volume, pedalboard
                               { "Clean channel", 1 },  // volumeClean
                               { "Drive channel", 1 },  // volumeDrive
                               { "Master", 4 },         // presence, reverb, reverbType2, chanelDrive
                               { "Clean channel", 1 },  // midboost1
                               { "Drive channel", 1 },  // midboost2
                               { "Master", 1 },         // hqReverb
                               { "Clean channel", 1 },  // boost1
                               { "Drive channel", 1 },  // boost2
                               { "Master", 3 } });      // cab, levelIn, levelOut

    std::map<juce::String, int> seen;
    size_t next = 0;
    for (const auto& run : runs)
    {
        const int occurrence = ++seen[run.name];
        const auto id = groupSymbol (run.name) + (occurrence > 1 ? "_" + juce::String (occurrence) : juce::String());
        auto group = std::make_unique<juce::AudioProcessorParameterGroup> (id, run.name, "|");
        for (int i = 0; i < run.count && next < created.size(); ++i)
            group->addChild (std::move (created[next++]));
        addParameterGroup (std::move (group));
    }
    jassert (next == created.size() && (int) next == numParameters);
}

juce::String BrindlecrestAudioProcessor::groupSymbol (const juce::String& name)
{
    juce::String symbol;
    for (auto c : name.toLowerCase())
        symbol << (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128 ? juce::String::charToString (c) : "_");
    return symbol;
}

//==============================================================================
const juce::String BrindlecrestAudioProcessor::getName() const { return "Brindlecrest"; }

double BrindlecrestAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool BrindlecrestAudioProcessor::acceptsMidi() const { return false; }
bool BrindlecrestAudioProcessor::producesMidi() const { return false; }
bool BrindlecrestAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* BrindlecrestAudioProcessor::createEditor()
{
    return new BrindlecrestAudioProcessorEditor (*this);
}

bool BrindlecrestAudioProcessor::hasEditor() const { return true; }

bool BrindlecrestAudioProcessor::publishesProgramList() const noexcept
{
    // The single program has no name and selecting it changes nothing. A
    // version-2 host expects it (and keeps seeing it exactly so); VST3 and LV2
    // hosts would show it as an empty-named preset that does nothing, and the
    // VST3 conformance check rejects a program without a name, so those two
    // formats get no program list at all, as most of their plug-ins have.
    return wrapperType != wrapperType_VST3 && wrapperType != wrapperType_LV2;
}

int BrindlecrestAudioProcessor::getNumPrograms() { return publishesProgramList() ? 1 : 0; }
int BrindlecrestAudioProcessor::getCurrentProgram() { return 0; }
void BrindlecrestAudioProcessor::setCurrentProgram (int) {}
const juce::String BrindlecrestAudioProcessor::getProgramName (int) { return {}; }
void BrindlecrestAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void BrindlecrestAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml (stateTag);

    for (auto* param : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param))
            xml.setAttribute (withId->paramID, (double) param->getValue());
    // Off, the default, writes nothing: such a state is the one every build
    // before the setting wrote, and an older build reads the attribute as
    // no parameter of its own.
    if (const int factor = getValveOversampling(); factor != 1)
        xml.setAttribute (valveOversamplingAttribute, factor);

    copyXmlToBinary (xml, destData);
}

std::unique_ptr<juce::XmlElement> BrindlecrestAudioProcessor::parseStateBlock (const void* data, int sizeInBytes, juce::String* error)
{
    auto refuse = [error] (const char* why) {
        if (error != nullptr)
            *error = why;
        return std::unique_ptr<juce::XmlElement>();
    };

    // Envelope: "VC2!", a little-endian length L, L bytes of XML, a zero byte.
    if (data == nullptr || sizeInBytes < 9 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return refuse ("not a state block");

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (length <= 0)
        return refuse ("an empty state block");

    // Read with our own reader: it checks the UTF-8 before any text is built
    // and never recurses, whatever the block holds. A truncated document
    // (an attribute cut after its opening quote) is incomplete and refused.
    const int textBytes = juce::jmin (sizeInBytes - 8, length);
    return SavedState::parseElement (static_cast<const char*> (data) + 8, static_cast<size_t> (textBytes), error);
}

void BrindlecrestAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (const auto xml = parseStateBlock (data, sizeInBytes))
        restoreState (*xml);
}

bool BrindlecrestAudioProcessor::restoreState (const juce::XmlElement& xml)
{
    if (! xml.getTagName().equalsIgnoreCase (stateTag))
        return false;

    for (auto* param : getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param);
        if (withId == nullptr)
            continue;

        if (! xml.hasAttribute (withId->paramID))
            continue;

        // A damaged or hand-edited state must not put a value outside the
        // parameter's range, or a non-number, into the chain.
        const auto number = SavedState::readNumber (xml.getStringAttribute (withId->paramID));
        if (! number.has_value() || ! std::isfinite (*number))
            continue;
        const double v = juce::jlimit (0.0, 1.0, *number);

        SavedState::restoreNormalised (*param, (float) v);
    }

    // The valve oversampling, when the state gives a factor it knows.
    if (xml.hasAttribute (valveOversamplingAttribute))
    {
        const auto factor = SavedState::readNumber (xml.getStringAttribute (valveOversamplingAttribute));
        if (factor.has_value() && *factor == std::floor (*factor) && *factor >= 1.0 && *factor <= 16.0
            && isValveOversamplingFactor ((int) *factor))
            setValveOversampling ((int) *factor);
    }
    return true;
}

//==============================================================================
void BrindlecrestAudioProcessor::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) {}

void BrindlecrestAudioProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    // Runs on whichever thread announced the change, the audio thread
    // included: record the request and let the block start act on it. A
    // reverb change needs no record: the builder and the block start compare
    // the settings with the playing reverb's.
    if (getParameters()[index] == cab)
        cabChangeRequested.store (true);
}

//==============================================================================
thread_local BrindlecrestAudioProcessor* BrindlecrestAudioProcessor::lastCreated = nullptr;

BrindlecrestAudioProcessor* BrindlecrestAudioProcessor::lastCreatedOnThisThread() noexcept
{
    return lastCreated;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrindlecrestAudioProcessor();
}
