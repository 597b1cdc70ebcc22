#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <memory>
#include <optional>

/** Reading and restoring the saved state.

    A saved state comes from places we do not control: a host's project file,
    a preset passed around, a hand-edited file. Its XML is read here by a small
    non-recursive reader that accepts exactly what the format holds (one
    element with attributes, an optional declaration and comments around it)
    and checks every byte of UTF-8 before any text is built from it, so a
    damaged or hostile state can neither overflow the stack nor make the text
    decoder read past its end.
*/
namespace SavedState
{
/** True when the bytes are well-formed UTF-8: no truncated or overlong
    sequence, no surrogate, nothing above U+10FFFF. */
bool isValidUtf8 (const char* text, size_t numBytes) noexcept;

/** The most attributes a saved state may carry. Ours has one per parameter;
    a document with far more is not a state of ours, and refusing it early
    keeps every step of loading linear in the document's size. */
constexpr int maxAttributes = 1024;

/** Reads a document of one element with attributes and no child elements.

    The text ends at numBytes or at the first zero byte, whichever comes
    first. Accepted around the element: a byte-order mark, an XML declaration,
    comments and whitespace; inside it only whitespace. Anything else (child
    elements, text, a second element, a truncated document, invalid UTF-8, a
    bad entity, a repeated attribute, more than maxAttributes attributes)
    gives null, and the reason in `error`
    when that is given. */
std::unique_ptr<juce::XmlElement> parseElement (const char* text, size_t numBytes, juce::String* error = nullptr);

/** Reads a saved value: a decimal number (a sign, digits, a point, an
    exponent; "inf" and "nan" too), whitespace around it allowed. Empty for
    anything else, and for a number beyond the range of a double. The same in
    every locale, and without the framework's number reader, whose exponent
    arithmetic overflows on a hostile value. */
std::optional<double> readNumber (const juce::String& text);

/** Gives the parameter the normalised value `value` exactly as it was saved.

    Parameters store their value in their own units, so setValue (v) followed
    by getValue() can land one float step away from v. This tries the
    neighbouring inputs until getValue() returns `value` itself, so that a
    restored state saves the same bytes again; when no input nearby does, the
    parameter keeps the nearest it can hold. */
void restoreNormalised (juce::AudioProcessorParameter& parameter, float value);
} // namespace SavedState
