// The saved state's reader alone, fast enough to run millions of inputs: any
// bytes give an element or a reason, never more attributes than a state may
// carry, never a name twice, and an element that reads back the same after
// it is written out again. Large inputs matter here (a state with tens of
// thousands of attributes once took minutes to load), so run it with a
// generous -max_len.

#include "plugin/SavedState.h"

#include <cstdlib>
#include <iostream>
#include <set>

namespace
{
[[noreturn]] void fault (const char* what)
{
    std::cerr << "state reader fuzzer: " << what << std::endl;
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String why;
    const auto xml = SavedState::parseElement (reinterpret_cast<const char*> (data), size, &why);
    if (xml == nullptr)
    {
        if (why.isEmpty())
            fault ("refused without a reason");
        return 0;
    }

    const int count = xml->getNumAttributes();
    if (count > SavedState::maxAttributes)
        fault ("more attributes than a state may carry");
    std::set<juce::String> names;
    for (int i = 0; i < count; ++i)
    {
        if (! names.insert (xml->getAttributeName (i)).second)
            fault ("an attribute name accepted twice");
        (void) SavedState::readNumber (xml->getAttributeValue (i));
    }

    // Written out by the framework and read again: the same element.
    const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto again = SavedState::parseElement (text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (again == nullptr || ! again->isEquivalentTo (xml.get(), false))
        fault ("an accepted element does not read back the same");
    return 0;
}
