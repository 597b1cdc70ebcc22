// brindlecrest params: the parameter list as a host sees it, with what each
// value means in the guitarist's terms; --json for scripts.

#include "Commands.h"
#include "ParameterMeanings.h"
#include "ParameterSettings.h"

#include "plugin/PluginProcessor.h"

#include <iostream>
#include <memory>

namespace
{
const char* const usage = "Usage: brindlecrest params [--json]\n"
                          "\n"
                          "Lists every parameter in host order: its ID (as --set takes it), its name,\n"
                          "its kind, range and default, and what it means: the names of switch and\n"
                          "choice values (any of them works with --set, e.g. --set chanelDrive=clean,\n"
                          "--set cab=\"UK 25W 4x12\"), the unit a value stands for (--set\n"
                          "PEDAL_Delay402=900ms) and the meters, which the plug-in writes.\n"
                          "\n"
                          "  --json    the same as a JSON array, for scripts\n";

// The three table cells that depend on the parameter's type, all as text ready for padding.
struct Row
{
    juce::String kind, range, def;
};

// The default is the normalised default converted back into the parameter's own range. nameOf
// returns the meaning's name whose value is exactly equal, or an empty string when none matches.
Row describe (juce::RangedAudioParameter& param, const presets::ParameterMeaning& meaning)
{
    const auto& range = param.getNormalisableRange();
    const double def = param.convertFrom0to1 (param.getDefaultValue());
    auto nameOf = [&meaning] (double v) {
        for (const auto& n : meaning.names)
            if (n.value == v)
                return n.name;
        return juce::String();
    };
    // A switch shows the meaning's names for 0 and 1 when given, else "off" and "on"; its default
    // reads as the "on" name at 0.5 or above.
    if (dynamic_cast<juce::AudioParameterBool*> (&param) != nullptr)
    {
        const auto off = nameOf (0.0).isNotEmpty() ? nameOf (0.0) : "off";
        const auto on = nameOf (1.0).isNotEmpty() ? nameOf (1.0) : "on";
        return { "switch", off + "/" + on, def >= 0.5 ? on : off };
    }
    // Only AudioParameterInt counts as whole. It is reported as "choice" when its values have
    // names, else "int". Every other non-switch class is reported as "float".
    const bool whole = dynamic_cast<juce::AudioParameterInt*> (&param) != nullptr;
    auto text = presets::shortNumber (range.start) + " to " + presets::shortNumber (range.end);
    // The unit range is the parameter range times unitPerValue. With a range of 0 to 1,
    // unitPerValue 1000 and unit "ms", the cell reads "0 to 1 (0 to 1000 ms)".
    if (meaning.unit.isNotEmpty())
        text << " (" << presets::shortNumber (range.start * meaning.unitPerValue) << " to " << presets::shortNumber (range.end * meaning.unitPerValue)
             << " " << meaning.unit << ")";
    auto defText = presets::shortNumber (def);
    // A named default wins over the unit form. With neither, the bare number stands alone.
    if (nameOf (def).isNotEmpty())
        defText << " (" << nameOf (def) << ")";
    else if (meaning.unit.isNotEmpty())
        defText << " (" << presets::shortNumber (def * meaning.unitPerValue) << " " << meaning.unit << ")";
    return { whole ? (meaning.names.empty() ? "int" : "choice") : "float", text, defText };
}

// The returned var holds the DynamicObject by reference count, so the raw new is released when the
// last var goes.
juce::var toJson (int index, juce::RangedAudioParameter& param, const presets::ParameterMeaning& meaning)
{
    auto* o = new juce::DynamicObject();
    const auto& range = param.getNormalisableRange();
    o->setProperty ("index", index);
    o->setProperty ("id", param.paramID);
    o->setProperty ("name", param.getName (64));
    // The kind follows the same rule as describe(), so the table and the JSON always agree.
    o->setProperty ("kind", dynamic_cast<juce::AudioParameterBool*> (&param) != nullptr  ? "switch"
                            : dynamic_cast<juce::AudioParameterInt*> (&param) != nullptr ? (meaning.names.empty() ? "int" : "choice")
                                                                                          : "float");
    // The limits as printed (0.001, not the float's 0.0010000000474...).
    o->setProperty ("minimum", presets::shortNumber (range.start).getDoubleValue());
    // Going through shortNumber's text and back gives the same rounded figure the table prints.
    o->setProperty ("maximum", presets::shortNumber (range.end).getDoubleValue());
    o->setProperty ("default", presets::shortNumber (param.convertFrom0to1 (param.getDefaultValue())).getDoubleValue());
    o->setProperty ("meaning", meaning.what);
    if (meaning.unit.isNotEmpty())
    {
        o->setProperty ("unit", meaning.unit);
        // The unit fields appear only for parameters that have a unit. Scripts must treat them as
        // optional.
        o->setProperty ("unitPerValue", meaning.unitPerValue);
    }
    juce::Array<juce::var> names;
    for (const auto& n : meaning.names)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("value", n.value);
        entry->setProperty ("name", n.name);
        names.add (juce::var (entry));
    }
    // "values" is always present, as an empty array when the parameter has no named values.
    o->setProperty ("values", names);
    o->setProperty ("readOnly", meaning.readOnly);
    return juce::var (o);
}

int runParams (const juce::StringArray& args)
{
    using namespace cli;
    if (wantsHelp (args))
    {
        std::cout << usage;
        return 0;
    }
    // --json is accepted only as the sole argument. Anything else, --json with extras included,
    // fails and quotes args[0].
    const bool json = args.size() == 1 && args[0] == "--json";
    if (! args.isEmpty() && ! json)
        return fail ("params takes only --json, got '" + args[0] + "' (try 'brindlecrest params --help')");

    // A processor is built only to read its parameter list, which is in host order.
    auto processor = std::make_unique<BrindlecrestAudioProcessor>();

    if (json)
    {
        juce::Array<juce::var> all;
        int index = 0;
        // Parameters that are not ranged are skipped without using up an index, so the JSON index
        // and the table's # number the same parameters alike.
        for (auto* param : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                all.add (toJson (index++, *ranged, presets::meaningOf (ranged->paramID)));
        std::cout << juce::JSON::toString (all) << "\n";
        return 0;
    }

    // paddedRight only appends spaces up to the width and never truncates. A longer cell pushes
    // the following columns to the right.
    auto pad = [] (const juce::String& s, int width) { return s.paddedRight (' ', width); };
    std::cout << pad ("#", 4) << pad ("ID", 24) << pad ("Name", 19) << pad ("Kind", 7) << pad ("Range", 30)
              << pad ("Default", 16) << "Meaning\n";

    int index = 0;
    for (auto* param : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (ranged == nullptr)
            continue;
        const auto& meaning = presets::meaningOf (ranged->paramID);
        const auto row = describe (*ranged, meaning);
        std::cout << pad (juce::String (index++), 4) << pad (ranged->paramID, 24) << pad (param->getName (64), 19)
                  << pad (row.kind, 7) << pad (row.range, 30) << pad (row.def, 16) << meaning.what << "\n";
        // Switch names already appear in the Range column. The separate values line is printed
        // only when there are more than two names.
        if (meaning.names.size() > 2)
        {
            juce::StringArray values;
            for (const auto& n : meaning.names)
                values.add (presets::shortNumber (n.value) + " " + n.name);
            std::cout << "        values: " << values.joinIntoString (", ") << "\n";
        }
    }
    return 0;
}

// Registered at static initialisation like every command. The summary is what the tool's list of
// commands shows.
const cli::CommandRegistration registration ({ "params", "list the 62 parameters: ID, name, range, default and meaning",
                                               runParams });
} // namespace
