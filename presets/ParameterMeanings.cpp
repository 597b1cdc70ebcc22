// The parameters in the user's terms: value names, units, band frequencies,
// meters; and the "did you mean" of mistyped names.

#include "ParameterMeanings.h"

#include <algorithm>
#include <map>

namespace presets
{
namespace
{
// The names by cab value minus one: loudspeakerName(1) reads the first entry and
// loudspeakerName(13) the last.
const char* const loudspeakers[] = { "none",         "US C12 1x12",   "US EMI 1x12", "US C90 1x12", "US JBL 2x15",
                                     "UK BLUE 2x12", "US MATCH 2x12", "US C12 2x12", "US BASS 4x10", "UK 75W 4x12",
                                     "UK 25W 4x12",  "UK 1960 4x12",  "UK FANE 4x12" };

// Parallel arrays: entry p of pedalNames is the pedal whose IDs start with entry p of
// pedalPrefixes, and p is also its value in the ORDER choices.
const char* const pedalNames[] = { "chorus", "reverb", "tremolo", "delay", "compressor" };
const char* const pedalPrefixes[] = { "PEDAL_CHORUS", "PEDAL_REVERB", "PEDAL_TREMOLO", "PEDAL_Delay", "PEDAL_Compressor" };

// The shared names of a plain switch: 0 reads "off" and 1 reads "on", each with its other
// spellings in lower case, as readSettingValue compares them.
std::vector<NamedValue> onOff()
{
    return { { 0.0, "off", { "no", "false", "0" } }, { 1.0, "on", { "yes", "true", "1" } } };
}

std::map<juce::String, ParameterMeaning> buildMeanings()
{
    std::map<juce::String, ParameterMeaning> m;

    // Value 0 is the drive channel here, so the generic aliases "off" and "0" pick drive, and "on"
    // and "1" pick clean.
    m["chanelDrive"] = { "the preamp channel", {}, 0.0,
                         { { 0.0, "drive", { "off", "false", "0" } }, { 1.0, "clean", { "on", "true", "1" } } } };
    m["reverbType2"] = { "the reverb's impulse response", {}, 0.0,
                         { { 0.0, "hall", { "type1", "type i", "off", "false", "0" } },
                           { 1.0, "live room", { "live-room", "liveroom", "type2", "type ii", "on", "true", "1" } } } };

    ParameterMeaning cab { "the loudspeaker", {}, 0.0, {} };
    // Values 1 to 13, each named by loudspeakerName, so the choice names follow the loudspeakers
    // table.
    for (int i = 1; i <= 13; ++i)
        cab.names.push_back ({ (double) i, loudspeakerName (i), {} });
    m["cab"] = cab;

    const char* const bands[] = { "75 Hz", "240 Hz", "730 Hz", "2.2 kHz", "6.5 kHz" };
    for (int b = 1; b <= 5; ++b)
    {
        m["cleanEQ" + juce::String (b)] = { juce::String ("clean channel EQ band at ") + bands[b - 1], {}, 0.0, {} };
        m["driveEQ" + juce::String (b)] = { juce::String ("drive channel EQ band at ") + bands[b - 1], {}, 0.0, {} };
    }

    m["levelIn"] = { "input level meter", {}, 0.0, {}, true };
    m["levelOut"] = { "output level meter", {}, 0.0, {}, true };

    // Each pedal p gets IDs numbered from 100 * (p + 1). For the chorus (p = 0), number(99) makes
    // PEDAL_CHORUS199, its on/off switch, and number(98) makes PEDAL_CHORUS198, where it plays.
    // Its chain slot is PEDAL_CHORUSORDER1.
    for (int p = 0; p < 5; ++p)
    {
        const juce::String prefix (pedalPrefixes[p]);
        const auto number = [p] (int n) { return juce::String (100 * (p + 1) + n); };
        m[prefix + number (99)] = { juce::String (pedalNames[p]) + " pedal on or off", {}, 0.0, onOff() };
        m[prefix + number (98)] = { juce::String ("where the ") + pedalNames[p] + " pedal plays", {}, 0.0,
                                    { { 0.0, "after", { "loop", "off", "false", "0" } },
                                      { 1.0, "before", { "on", "true", "1" } } } };

        ParameterMeaning slot { "the pedal playing in slot " + juce::String (p + 1) + " of the chain", {}, 0.0, {} };
        // Every slot offers all five pedals, valued 0 to 4 in pedalNames order.
        for (int q = 0; q < 5; ++q)
            slot.names.push_back ({ (double) q, pedalNames[q], {} });
        m[prefix + "ORDER" + juce::String (p + 1)] = slot;
    }

    // The pedal controls whose value the chain turns into a unit in
    // proportion (a value of 1 is the full time or rate).
    m["PEDAL_CHORUS102"] = { "chorus modulation rate", "Hz", 5.0, {} };
    m["PEDAL_CHORUS103"] = { "chorus modulation depth", "ms", 5.0, {} };
    m["PEDAL_TREMOLO301"] = { "tremolo rate", "Hz", 5.0, {} };
    // unitPerValue is the unit at value 1: with 2000 ms per value, a delay time of 0.45 is 900 ms,
    // and "900ms" reads back as 0.45.
    m["PEDAL_Delay402"] = { "delay time", "ms", 2000.0, {} };
    m["PEDAL_Compressor502"] = { "compressor release time", "ms", 1000.0, {} };

    // Every other switch reads on/off, yes/no.
    for (const auto* id : { "pedalboard", "midboost1", "midboost2", "hqReverb", "boost1", "boost2" })
        m[id].names = onOff();
    // The switch loop uses operator[], so a switch with no earlier entry gets one with an empty
    // `what` and only the on/off names.
    return m;
}

// Levenshtein distance kept in a single row. row[j] holds the distance between the first i letters
// of a and the first j of b, and `diagonal` saves the previous row's row[j - 1] before it is
// overwritten. "cab" to "cap" costs 1, and "reverb" to "revreb" costs 2.
int editDistance (const juce::String& a, const juce::String& b)
{
    std::vector<int> row ((size_t) b.length() + 1);
    for (int j = 0; j <= b.length(); ++j)
        row[(size_t) j] = j;
    for (int i = 1; i <= a.length(); ++i)
    {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.length(); ++j)
        {
            const int above = row[(size_t) j];
            // The cheapest of three moves: deleting a letter of a, inserting a letter of b, or
            // keeping or substituting the letters at i and j.
            row[(size_t) j] = std::min ({ above + 1, row[(size_t) j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[(size_t) b.length()];
}
} // namespace

const ParameterMeaning& meaningOf (const juce::String& id)
{
    // Built on first use and kept for the program's life, so the returned reference stays valid;
    // an unknown ID gets the shared empty meaning.
    static const auto meanings = buildMeanings();
    static const ParameterMeaning none;
    const auto found = meanings.find (id);
    return found != meanings.end() ? found->second : none;
}

juce::String loudspeakerName (int cab)
{
    return cab >= 1 && cab <= 13 ? juce::String (loudspeakers[cab - 1]) : juce::String();
}

juce::StringArray nearestMatches (const juce::String& given, const juce::StringArray& candidates)
{
    // Case, spaces, underscores and hyphens are ignored on both sides, so "level in" matches
    // "levelIn" at distance 0.
    const auto g = given.toLowerCase().removeCharacters (" _-");
    if (g.isEmpty())
        return {};
    std::vector<std::pair<int, juce::String>> scored;
    for (const auto& c : candidates)
    {
        const auto l = c.toLowerCase().removeCharacters (" _-");
        int score = editDistance (g, l);
        // Containing or being contained counts as one edit at most. For example, "drive" scores 1
        // against "driveEQ1", within that candidate's limit of 8 / 3 = 2.
        if (l.contains (g) || g.contains (l))
            score = std::min (score, 1);
        // Close enough: a third of the letters at most.
        if (score <= std::max (1, l.length() / 3))
            scored.push_back ({ score, c });
    }
    // The sort is stable, so candidates with equal scores keep the order they were given in; a
    // duplicate candidate is then listed once.
    std::stable_sort (scored.begin(), scored.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    juce::StringArray best;
    for (const auto& s : scored)
        if (best.size() < 3 && ! best.contains (s.second))
            best.add (s.second);
    return best;
}

juce::String didYouMean (const juce::String& given, const juce::StringArray& candidates)
{
    return didYouMean (nearestMatches (given, candidates));
}

// Each suggestion is quoted and joined with " or ". When nothing is near, the result is an empty
// string, so callers can append it unconditionally.
juce::String didYouMean (const juce::StringArray& near)
{
    if (near.isEmpty())
        return {};
    juce::StringArray quoted;
    for (const auto& n : near)
        quoted.add ("'" + n + "'");
    return " (did you mean " + quoted.joinIntoString (" or ") + "?)";
}
} // namespace presets
