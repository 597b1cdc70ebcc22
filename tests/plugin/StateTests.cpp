// The saved state is an external interface: hosts keep it in their projects
// for years, and must get back exactly what they stored.

#include "ProcessorFixture.h"

#include "plugin/SavedState.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace
{
// rawEnvelope writes this first as a little-endian int, so an envelope built here starts with the
// same four bytes that FreshInstanceLayout expects a saved state to start with.
constexpr uint32_t magic = 0x21324356; // "VC2!"

// A snapshot of each parameter's normalised value, in getParameters order. Two snapshots of
// instances with the same layout can then be compared index by index, or as whole vectors.
std::vector<float> values (juce::AudioProcessor& p)
{
    std::vector<float> v;
    for (auto* param : p.getParameters())
        v.push_back (param->getValue());
    return v;
}

juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** Wraps bytes (not necessarily valid text) in the binary envelope. */
juce::MemoryBlock rawEnvelope (const std::string& bytes, std::optional<int> lengthField = {})
{
    // Layout: the magic, a 32-bit length field, the bytes, then one zero byte. With no lengthField
    // the length is the byte count, so 40 bytes of text make a 49-byte block (4 + 4 + 40 + 1).
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    // A given lengthField replaces the true size. This lets cases claim a larger, zero or negative
    // length that does not match the bytes that follow.
    out.writeInt (lengthField.value_or ((int) bytes.size()));
    out.write (bytes.data(), bytes.size());
    // The trailing zero matches what a saved state ends with; FreshInstanceLayout expects it as
    // the last byte.
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** Wraps XML text in the binary envelope. */
juce::MemoryBlock envelope (const juce::String& xml, std::optional<int> lengthField = {})
{
    return rawEnvelope (xml.toStdString(), lengthField);
}

/** Gives every parameter a random normalised value from a fixed seed. */
void randomiseAll (juce::AudioProcessor& p, uint32_t seed)
{
    // The fixed seed gives the same sequence on every run, so a failing case can be reproduced.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> uni (0.0f, 1.0f);
    for (auto* param : p.getParameters())
        param->setValue (uni (rng));
}

void restore (juce::AudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** Every parameter holds a legal value of its kind. */
void expectLegal (juce::AudioProcessor& p)
{
    // Every value must be finite and inside the normalised range 0..1. The ASSERTs stop at the
    // first parameter that breaks this.
    for (auto* param : p.getParameters())
    {
        const float v = param->getValue();
        ASSERT_TRUE (std::isfinite (v));
        ASSERT_GE (v, 0.0f);
        ASSERT_LE (v, 1.0f);
    }
}
} // namespace

// Checks the exact byte layout of a fresh instance's state, then checks that its one element holds
// one attribute per parameter, in parameter order.
TEST (State, FreshInstanceLayout)
{
    auto processor = makeProcessor();
    const auto block = stateOf (*processor);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    const auto size = block.getSize();

    // More than 9 bytes means at least one byte of text beyond the 8-byte header and the final
    // zero.
    ASSERT_GT (size, 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The length field is read as little-endian and counts only the text, so the header and the
    // final zero account for the 9 bytes it falls short of the block size.
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (length, size - 9);
    EXPECT_EQ (bytes[size - 1], 0);

    // The text is taken as exactly length bytes after the header, which leaves the final zero out
    // of the string.
    const juce::String text (juce::CharPointer_UTF8 ((const char*) bytes + 8), length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <BRINDLECRESTSETTINGS PEDAL_CHORUS101=\""));
    // The saved text has no carriage return or line feed; the declaration and the element are
    // separated by a single space, as the startsWith check above spells out.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "BRINDLECRESTSETTINGS");
    EXPECT_EQ (xml->getNumChildElements(), 0);
    ASSERT_EQ (xml->getNumAttributes(), 62);
    const auto& params = processor->getParameters();
    for (int i = 0; i < 62; ++i)
    {
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        EXPECT_EQ (xml->getAttributeName (i), withId->paramID);
        // Each stored value, read back as a double and narrowed to float, must equal the
        // parameter's normalised value.
        EXPECT_FLOAT_EQ ((float) xml->getAttributeValue (i).getDoubleValue(), params[i]->getValue());
    }
    // Integers are stored normalised: cab 8 of 1..13 is 7/12, an order value 3 is 3/5.
    EXPECT_FLOAT_EQ ((float) xml->getDoubleAttribute ("cab"), 7.0f / 12.0f);
    EXPECT_FLOAT_EQ ((float) xml->getDoubleAttribute ("PEDAL_DelayORDER4"), 3.0f / 5.0f);
}

TEST (State, RoundTripOfEveryParameter)
{
    auto source = makeProcessor();
    randomiseAll (*source, 7);
    // Using convertTo0to1 makes cab a known integer: 11 on its 1..13 range gives (11 − 1) / 12 =
    // 10/12.
    source->cab->setValueNotifyingHost (source->cab->convertTo0to1 (11.0f));

    const auto saved = values (*source);
    auto target = makeProcessor();
    restore (*target, stateOf (*source));

    const auto& from = source->getParameters();
    const auto& to = target->getParameters();
    for (int i = 0; i < from.size(); ++i)
    {
        SCOPED_TRACE (i);
        // The normalised values are compared first. The typed get() checks for bool and int
        // parameters then catch a value that is close but lands on another step.
        EXPECT_FLOAT_EQ (to[i]->getValue(), saved[(size_t) i]);
        if (auto* b = dynamic_cast<juce::AudioParameterBool*> (to[i]))
        {
            EXPECT_EQ (b->get(), dynamic_cast<juce::AudioParameterBool*> (from[i])->get());
        }
        if (auto* n = dynamic_cast<juce::AudioParameterInt*> (to[i]))
        {
            EXPECT_EQ (n->get(), dynamic_cast<juce::AudioParameterInt*> (from[i])->get());
        }
    }
    EXPECT_EQ (target->cab->get(), 11);
}

// Each case restores into a fresh processor. The case's flag says whether cab must end at 12
// (state accepted) or stay at its default 8 (state refused); no other parameter may move either
// way.
TEST (State, AcceptedAndRejectedEnvelopes)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        bool changesCab;
    };
    // cab12 stores 11/12, which on cab's 1..13 range is (12 − 1) / 12, that is cab 12.
    const juce::String cab12 = juce::String ("cab=\"") + juce::String (11.0 / 12.0) + "\"";
    const juce::String doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    const auto good = doc + "<BRINDLECRESTSETTINGS " + cab12 + "/>";

    // A state of far more attributes than parameters: every name could be
    // checked against every earlier one in quadratic time, so it is refused
    // whole, however many of its attributes are real parameters.
    juce::String crowded = "<BRINDLECRESTSETTINGS " + cab12;
    // cab plus maxAttributes − 1 filler names gives exactly maxAttributes attributes. overTheLimit
    // adds one more.
    for (int i = 1; i < SavedState::maxAttributes; ++i)
        crowded << " a" << i << "=\"0\"";
    const auto atTheLimit = crowded + "/>";
    const auto overTheLimit = crowded + " one=\"more\"/>";

    auto wrongMagic = envelope (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto truncatedHeader = envelope (good);
    // Keeps only the 8 header bytes, with no text and no final zero.
    truncatedHeader.setSize (8);

    // A length field larger than the data is still accepted, while zero and negative lengths are
    // refused.
    Case cases[] = {
        { "valid", envelope (good), true },
        { "tag in lower case", envelope (doc + "<brindlecrestsettings " + cab12 + "/>"), true },
        { "length field beyond the data", envelope (good, 100000), true },
        { "another tag", envelope (doc + "<OTHERSETTINGS " + cab12 + "/>"), false },
        { "attribute name in another case", envelope (doc + "<BRINDLECRESTSETTINGS CAB=\"0.9\"/>"), false },
        { "wrong magic", wrongMagic, false },
        { "zero length", envelope (good, 0), false },
        { "negative length", envelope (good, -5), false },
        { "not XML", envelope ("this is not xml"), false },
        { "eight bytes", truncatedHeader, false },
        // What the format allows around and inside its one element.
        { "no declaration", envelope ("<BRINDLECRESTSETTINGS " + cab12 + "/>"), true },
        { "comments, whitespace and an end tag",
          envelope ("\n" + doc + "<!-- saved -->\t<!--a-->\n<BRINDLECRESTSETTINGS\n  " + cab12 + " >\n </BRINDLECRESTSETTINGS > <!--b-->\n"), true },
        { "single quotes and entities", envelope ("<BRINDLECRESTSETTINGS note='&lt;&#x263A;&#65;&amp;&quot;' " + cab12 + "/>"), true },
        { "byte-order mark", rawEnvelope ("\xef\xbb\xbf<BRINDLECRESTSETTINGS " + cab12.toStdString() + "/>"), true },
        { "multi-byte UTF-8 in a value", rawEnvelope ("<BRINDLECRESTSETTINGS note=\"\xe2\x82\xac\xf0\x9f\x8e\xb8\" " + cab12.toStdString() + "/>"), true },
        { "text cut at a zero byte", rawEnvelope ("<BRINDLECRESTSETTINGS " + cab12.toStdString() + "/>" + std::string ("\0<junk", 6)), true },
        // Anything else is refused whole, even when the element itself is good.
        { "child element", envelope (doc + "<BRINDLECRESTSETTINGS " + cab12 + "><child/></BRINDLECRESTSETTINGS>"), false },
        { "text inside", envelope (doc + "<BRINDLECRESTSETTINGS " + cab12 + ">text</BRINDLECRESTSETTINGS>"), false },
        { "second element", envelope (good + "<BRINDLECRESTSETTINGS/>"), false },
        { "mismatched end tag", envelope (doc + "<BRINDLECRESTSETTINGS " + cab12 + "></BRINDLECREST>"), false },
        { "repeated attribute", envelope (doc + "<BRINDLECRESTSETTINGS " + cab12 + " " + cab12 + "/>"), false },
        { "as many attributes as a state may have", envelope (atTheLimit), true },
        { "one attribute more", envelope (overTheLimit), false },
        { "unknown entity", envelope (doc + "<BRINDLECRESTSETTINGS a=\"&nbsp;\" " + cab12 + "/>"), false },
        { "character reference to zero", envelope (doc + "<BRINDLECRESTSETTINGS a=\"&#0;\" " + cab12 + "/>"), false },
        { "unquoted value", envelope (doc + "<BRINDLECRESTSETTINGS cab=1/>"), false },
        { "unterminated comment", envelope ("<!-- " + good), false },
        { "document type", envelope ("<!DOCTYPE x>" + good), false },
        { "cut after an opening quote", envelope (doc + "<BRINDLECRESTSETTINGS cab=\""), false },
        { "cut inside the tag", envelope (doc + "<BRINDLECRESTSETTINGS " + cab12), false },
        // Invalid UTF-8 anywhere refuses the whole state before any text is built.
        { "lone continuation byte", rawEnvelope ("<BRINDLECRESTSETTINGS note=\"\x80\" " + cab12.toStdString() + "/>"), false },
        { "truncated sequence in a value", rawEnvelope ("<BRINDLECRESTSETTINGS note=\"\xe2\x82\" " + cab12.toStdString() + "/>"), false },
        { "overlong slash", rawEnvelope ("<BRINDLECRESTSETTINGS note=\"\xc0\xaf\" " + cab12.toStdString() + "/>"), false },
        { "surrogate", rawEnvelope ("<BRINDLECRESTSETTINGS note=\"\xed\xa0\x80\" " + cab12.toStdString() + "/>"), false },
        { "above U+10FFFF", rawEnvelope ("<BRINDLECRESTSETTINGS note=\"\xf4\x90\x80\x80\" " + cab12.toStdString() + "/>"), false },
        { "lead byte at the end", rawEnvelope ("<BRINDLECRESTSETTINGS " + cab12.toStdString() + "/>\xe2"), false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto processor = makeProcessor();
        const auto before = values (*processor);
        restore (*processor, c.block);
        EXPECT_EQ (processor->cab->get(), c.changesCab ? 12 : 8);
        auto after = values (*processor);
        // Nothing but cab may move.
        const int cabIndex = processor->cab->getParameterIndex();
        // Copies cab's earlier value into the new snapshot, so the vector comparison below covers
        // every other parameter.
        after[(size_t) cabIndex] = before[(size_t) cabIndex];
        EXPECT_EQ (after, before);
    }
}

TEST (State, PartialStateChangesOnlyItsParametersAndKeepsCurrentValues)
{
    auto processor = makeProcessor();
    // Moves volume away from its default. The restored state has no volume attribute, so volume
    // must keep 0.9, which shows a missing attribute is not reset to its default.
    processor->volume->setValueNotifyingHost (0.9f); // not the default: must survive
    const auto before = values (*processor);

    // presence and hqReverb are set, and the unknown name is ignored without the rest of the state
    // being refused.
    restore (*processor, envelope ("<BRINDLECRESTSETTINGS presence=\"0.25\" hqReverb=\"1\" unknownThing=\"1\"/>"));

    const auto after = values (*processor);
    for (size_t i = 0; i < before.size(); ++i)
    {
        const auto* p = processor->getParameters()[(int) i];
        if (p == processor->presence)
            EXPECT_FLOAT_EQ (after[i], 0.25f);
        else if (p == processor->hqReverb)
            EXPECT_TRUE (processor->hqReverb->get());
        else
            EXPECT_EQ (after[i], before[i]) << i;
    }
}

TEST (State, OutOfRangeAndNonNumericValuesNeverLeaveTheRange)
{
    auto processor = makeProcessor();
    // A huge exponent made the framework's number reader overflow a signed
    // integer (undefined behaviour); trailing junk is not a number either.
    restore (*processor, envelope ("<BRINDLECRESTSETTINGS volume=\"7.5\" hqReverb=\"3\" presence=\"-2\" "
                                   "reverb=\"nan\" cab=\"inf\" boost1=\"-inf\" levelIn=\"1e99403953552\" "
                                   "volumeClean=\"0.25junk\" driveEQ1=\" +0.25 \" driveEQ2=\"\" driveEQ3=\"1e-99403953552\"/>"));
    // Legality is checked for every parameter before the individual values below.
    expectLegal (*processor);
    EXPECT_EQ (processor->levelIn->get(), 0.0f);       // unchanged default
    EXPECT_EQ (processor->volumeClean->get(), 0.5f);   // unchanged default
    // Surrounding spaces and a leading plus sign are accepted around a valid number.
    EXPECT_EQ (processor->driveEQ1->get(), 0.25f);
    EXPECT_EQ (processor->driveEQ2->get(), 0.5f);      // unchanged default
    EXPECT_EQ (processor->driveEQ3->get(), 0.5f);      // below the smallest double: refused, unchanged
    // 7.5 is clamped to the top of volume's range, hqReverb 3 switches it on, presence −2 is
    // clamped to 0, and −inf turns boost1 off.
    EXPECT_EQ (processor->volume->get(), 1.0f);
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (processor->hqReverb)->getValue(), 1.0f);
    EXPECT_EQ (processor->presence->get(), 0.0f);
    EXPECT_EQ (processor->reverb->get(), 0.0f); // unchanged default
    EXPECT_EQ (processor->cab->get(), 8);       // unchanged default
    EXPECT_FALSE (processor->boost1->get());
}

// Tries every prefix of a valid state, from 0 bytes up to one byte short of the whole block.
TEST (State, TruncatedBlocksNeverCorruptValues)
{
    auto source = makeProcessor();
    randomiseAll (*source, 11);
    const auto full = stateOf (*source);
    const auto stored = values (*source);

    auto target = makeProcessor();
    const auto defaults = values (*target);
    for (size_t cut = 0; cut < full.getSize(); ++cut)
    {
        // A fresh copy of exactly 'cut' bytes, so that reading past it is caught.
        std::vector<char> bytes (static_cast<const char*> (full.getData()),
                                 static_cast<const char*> (full.getData()) + cut);
        auto processor = makeProcessor();
        processor->setStateInformation (bytes.data(), (int) bytes.size());
        const auto got = values (*processor);
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_TRUE (got[i] == defaults[i] || got[i] == stored[i]) << "cut " << cut << " parameter " << i;
    }
}

// 3000 rounds: one in three is random bytes of length 0..1999, and the others flip bits in a valid
// state.
TEST (State, RandomAndBitFlippedBlocksAreHandledSafely)
{
    auto processor = makeProcessor();
    const auto valid = stateOf (*processor);
    std::mt19937 rng (1234);

    for (int round = 0; round < 3000; ++round)
    {
        std::vector<uint8_t> bytes;
        if (round % 3 == 0)
        {
            bytes.resize ((size_t) (rng() % 2000));
            for (auto& b : bytes)
                b = (uint8_t) rng();
            // This branch runs only when round is a multiple of 3 and of 2, so every sixth round
            // gets the expected first four bytes and a length field of 0..3999, copied in host
            // byte order.
            if (bytes.size() >= 8 && round % 2 == 0) // often a plausible header
            {
                std::memcpy (bytes.data(), "VC2!", 4);
                const auto len = (uint32_t) (rng() % 4000);
                std::memcpy (bytes.data() + 4, &len, 4);
            }
        }
        else
        {
            bytes.assign (static_cast<const uint8_t*> (valid.getData()),
                          static_cast<const uint8_t*> (valid.getData()) + valid.getSize());
            // Flips 1 to 4 bits, each one a single bit at a random byte position.
            for (int flips = 1 + (int) (rng() % 4); flips > 0; --flips)
                bytes[rng() % bytes.size()] ^= (uint8_t) (1u << (rng() % 8));
        }

        // The same processor is reused across rounds, so earlier restores may have changed its
        // values. Only legality is checked.
        processor->setStateInformation (bytes.data(), (int) bytes.size());
        expectLegal (*processor);
    }
}

// Each of the 32 single-bit flips in the first four bytes must leave a fresh target exactly as it
// was.
TEST (State, DamagedMagicChangesNothing)
{
    auto source = makeProcessor();
    source->volume->setValueNotifyingHost (0.123f);
    auto block = stateOf (*source);
    for (int byte = 0; byte < 4; ++byte)
        for (int bit = 0; bit < 8; ++bit)
        {
            auto copy = block;
            static_cast<uint8_t*> (copy.getData())[byte] ^= (uint8_t) (1 << bit);
            auto target = makeProcessor();
            const auto before = values (*target);
            restore (*target, copy);
            EXPECT_EQ (values (*target), before);
        }
}

TEST (State, InvalidUtf8NearTheEndIsRefusedWithoutReadingPastIt)
{
    // The framework's text decoder reads past the end of a string whose last
    // multi-byte sequence is cut short. Under AddressSanitizer this block, in
    // a buffer of exactly its size, showed a heap over-read.
    const unsigned char reproducer[] = { 'V', 'C', '2', '!', 10, 0, 0, 0, '<', 'B', '>', '<', 'a', '>', '<', '/', 0xe2, '>', 0 };
    static_assert (sizeof (reproducer) == 19);
    // A vector of exactly the block's size, so that any read past its end lands outside the
    // allocation.
    std::vector<unsigned char> exact (std::begin (reproducer), std::end (reproducer));
    EXPECT_EQ (BrindlecrestAudioProcessor::parseStateBlock (exact.data(), (int) exact.size()), nullptr);

    // The same fault in an otherwise good state refuses the whole state.
    const std::string cut = "<BRINDLECRESTSETTINGS cab=\"0.9\" note=\"\xe2\"/>";
    // Two placements of a cut-short sequence: inside an attribute value, and as the last byte
    // after the element.
    for (const auto& block : { rawEnvelope (cut), rawEnvelope ("<BRINDLECRESTSETTINGS cab=\"0.9\"/>\xe2") })
    {
        std::vector<char> bytes (static_cast<const char*> (block.getData()), static_cast<const char*> (block.getData()) + block.getSize());
        auto processor = makeProcessor();
        processor->setStateInformation (bytes.data(), (int) bytes.size());
        EXPECT_EQ (processor->cab->get(), 8);
    }
}

// The state is a single element, so nesting of any depth is refused. cab must stay at its default
// 8.
TEST (State, DeeplyNestedElementsNeverReachARecursiveParser)
{
    // 280 kB of nested elements overflowed the main thread's stack in the
    // framework's recursive parser; a host restoring on a small stack
    // crashed at far less. The state is one element, so this is refused.
    auto nested = [] (int depth) {
        std::string xml = "<BRINDLECRESTSETTINGS cab=\"0.9\">";
        // Each level adds "<a>" and "</a>", 7 characters in all; the 64 extra bytes cover the
        // outer element.
        xml.reserve ((size_t) depth * 7 + 64);
        for (int i = 0; i < depth; ++i)
            xml += "<a>";
        for (int i = 0; i < depth; ++i)
            xml += "</a>";
        return xml + "</BRINDLECRESTSETTINGS>";
    };

    {
        auto processor = makeProcessor();
        restore (*processor, rawEnvelope (nested (40000)));
        EXPECT_EQ (processor->cab->get(), 8);
    }

    // A restore on a thread with a 64 kB stack, as some hosts use.
    struct Restorer : juce::Thread
    {
        // The second argument gives the thread a 64 kB stack; run performs one restore and
        // returns.
        Restorer (BrindlecrestAudioProcessor& p, juce::MemoryBlock b) : juce::Thread ("restore", 64 * 1024), processor (p), block (std::move (b)) {}
        void run() override { processor.setStateInformation (block.getData(), (int) block.getSize()); }
        BrindlecrestAudioProcessor& processor;
        juce::MemoryBlock block;
    };
    auto processor = makeProcessor();
    Restorer restorer (*processor, rawEnvelope (nested (3000)));
    ASSERT_TRUE (restorer.startThread());
    // stopThread waits up to 10000 ms. run ends on its own after the restore, so a normal restore
    // finishes well inside that time.
    ASSERT_TRUE (restorer.stopThread (10000));
    EXPECT_EQ (processor->cab->get(), 8);
}

TEST (State, SaveRestoreSaveIsExactForEveryParameterAndValue)
{
    // 2000 values for each of the 62 parameters, edge values among them:
    // restoring gives back exactly what was saved, and saving again gives
    // the same bytes.
    auto source = makeProcessor();
    auto target = makeProcessor();
    const auto& params = source->getParameters();
    std::mt19937 rng (99);
    std::uniform_real_distribution<float> uni (0.0f, 1.0f);
    // The first 8 rounds give every parameter the same edge value; the later rounds give each
    // parameter its own random value.
    const float edges[] = { 0.0f, 1.0f, 0.5f, std::nextafter (1.0f, 0.0f), std::nextafter (0.0f, 1.0f), 1.0e-6f, 0.999999f, 1.0f / 3.0f };

    int mismatches = 0;
    for (int round = 0; round < 2000; ++round)
    {
        for (int i = 0; i < params.size(); ++i)
            params[i]->setValue (round < (int) std::size (edges) ? edges[round] : uni (rng));

        const auto saved = stateOf (*source);
        restore (*target, saved);
        const auto want = values (*source);
        const auto got = values (*target);
        for (size_t i = 0; i < want.size(); ++i)
            if (std::memcmp (&want[i], &got[i], sizeof (float)) != 0 && mismatches++ < 10)
                ADD_FAILURE() << "parameter " << i << ": saved " << want[i] << ", restored " << got[i];
        // Saving right after a restore must reproduce the restored block byte for byte.
        if (stateOf (*target) != saved && mismatches++ < 10)
            ADD_FAILURE() << "round " << round << ": the state saved after a restore differs";
    }
    EXPECT_EQ (mismatches, 0);
}

// Parameters get random values from seed 5, then every float parameter except volume is set to
// 0.5.
TEST (State, RepeatedCyclesNeverDrift)
{
    auto processor = makeProcessor();
    randomiseAll (*processor, 5);
    for (auto* param : processor->getParameters())
        if (dynamic_cast<juce::AudioParameterFloat*> (param) != nullptr && param != processor->volume)
            param->setValue (0.5f);
    const auto first = stateOf (*processor);
    const auto start = values (*processor);

    // 1000 cycles of restoring the instance's own state. Any rounding in a save or restore would
    // build up and show in the checks below.
    for (int cycle = 0; cycle < 1000; ++cycle)
        restore (*processor, stateOf (*processor));

    EXPECT_EQ (values (*processor), start);
    EXPECT_TRUE (stateOf (*processor) == first);
}
