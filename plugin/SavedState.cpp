/*
 * Reads the saved-state document and restores saved values. parseElement cuts the text at the
 * first zero byte and checks every byte with isValidUtf8. It then walks a Cursor forward once over
 * a byte-order mark, an optional declaration, comments, one start tag whose attribute values pass
 * through readEntity, and the end tag, in flat loops with no recursion. readNumber turns a value's
 * text into a double with std::from_chars. restoreNormalised searches the float inputs near a
 * value until the parameter reads that value back.
 */
#include "SavedState.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>

namespace SavedState
{
namespace
{
/** A forward-only cursor over the document's bytes. */
struct Cursor
{
    // Every move checks against end first, so pos stays within [start, end].
    const unsigned char* pos;
    const unsigned char* end;

    bool atEnd() const noexcept { return pos >= end; }
    // At the end this returns 0, which no caller's test accepts as a name character, whitespace,
    // quote or ';', so the end reads as a mismatch.
    unsigned char peek() const noexcept { return pos < end ? *pos : 0; }

    bool startsWith (const char* s) const noexcept
    {
        const auto n = std::strlen (s);
        // The length test comes first, so memcmp never reads past end.
        return (size_t) (end - pos) >= n && std::memcmp (pos, s, n) == 0;
    }

    bool skip (const char* s) noexcept
    {
        if (! startsWith (s))
            return false;
        pos += std::strlen (s);
        return true;
    }

    /** Moves past the next occurrence of s; false when there is none. */
    bool skipPast (const char* s) noexcept
    {
        // Tries a match at each position; for "-->" over "a-->b" it fails at 'a', matches at the
        // first '-', and leaves pos at 'b'. With no match pos ends at end.
        while (! atEnd())
        {
            if (skip (s))
                return true;
            ++pos;
        }
        return false;
    }

    void skipWhitespace() noexcept
    {
        while (! atEnd() && isWhitespace (*pos))
            ++pos;
    }

    static bool isWhitespace (unsigned char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
};

bool isNameStart (unsigned char c) noexcept
{
    // Every byte from 0x80 up counts, so the bytes of a non-ASCII name pass without being decoded;
    // the whole text has already passed isValidUtf8.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar (unsigned char c) noexcept
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

/** Reads an XML name; empty when there is none at the cursor. */
std::string readName (Cursor& c)
{
    if (c.atEnd() || ! isNameStart (c.peek()))
        return {};
    const auto* start = c.pos;
    while (! c.atEnd() && isNameChar (c.peek()))
        ++c.pos;
    return std::string (reinterpret_cast<const char*> (start), (size_t) (c.pos - start));
}

// Callers pass only a nonzero cp up to 0x10ffff that is not a surrogate. For example, 0xe9 takes
// two bytes: 0xc0 | 3 = 0xc3, then 0x80 | 0x29 = 0xa9.
void appendUtf8 (std::string& out, uint32_t cp)
{
    if (cp < 0x80)
    {
        out += (char) cp;
    }
    else if (cp < 0x800)
    {
        out += (char) (0xc0 | (cp >> 6));
        out += (char) (0x80 | (cp & 0x3f));
    }
    else if (cp < 0x10000)
    {
        out += (char) (0xe0 | (cp >> 12));
        out += (char) (0x80 | ((cp >> 6) & 0x3f));
        out += (char) (0x80 | (cp & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (cp >> 18));
        out += (char) (0x80 | ((cp >> 12) & 0x3f));
        out += (char) (0x80 | ((cp >> 6) & 0x3f));
        out += (char) (0x80 | (cp & 0x3f));
    }
}

/** Decodes an entity after its '&'; false for anything XML does not define. */
bool readEntity (Cursor& c, std::string& out)
{
    // The names include their ';', so a match consumes the whole entity.
    static const struct
    {
        const char* name;
        char value;
    } named[] = { { "lt;", '<' }, { "gt;", '>' }, { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' } };

    for (const auto& e : named)
        if (c.skip (e.name))
        {
            out += e.value;
            return true;
        }

    if (! c.skip ("#"))
        return false;
    const bool hex = c.skip ("x");
    uint32_t cp = 0;
    int digits = 0;
    while (! c.atEnd() && c.peek() != ';')
    {
        const auto ch = c.peek();
        int d = -1;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (hex && ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (hex && ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        // Eight digits fit in 32 bits in either base (0xffffffff, 99999999), so cp cannot wrap
        // before the range test. Leading zeros count, so a ninth digit of any kind rejects.
        if (d < 0 || ++digits > 8)
            return false;
        cp = cp * (hex ? 16u : 10u) + (uint32_t) d;
        ++c.pos;
    }
    // This rejects "&#;", "&#x;" and a reference cut off before its ';'.
    if (digits == 0 || ! c.skip (";"))
        return false;
    // For example, "&#x41;" gives 65 and appends 'A'. Zero, anything beyond Unicode and surrogates
    // are refused.
    if (cp == 0 || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        return false;
    appendUtf8 (out, cp);
    return true;
}

/** Skips whitespace and comments between the parts of the document. */
bool skipMisc (Cursor& c)
{
    // Loops because comments may follow one another. It is false only for a comment that is opened
    // and never closed.
    for (;;)
    {
        c.skipWhitespace();
        if (! c.skip ("<!--"))
            return true;
        if (! c.skipPast ("-->"))
            return false;
    }
}

} // namespace

bool isValidUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (text);
    const auto* end = p + numBytes;
    while (p < end)
    {
        const unsigned char b = *p++;
        if (b < 0x80)
            continue;

        int more = 0;
        uint32_t cp = 0, min = 0;
        // Starting at 0xc2 refuses the overlong lead bytes 0xc0 and 0xc1. Ending at 0xf4 refuses
        // leads whose code points would all lie above U+10FFFF.
        if (b >= 0xc2 && b <= 0xdf)
        {
            more = 1;
            cp = b & 0x1fu;
            min = 0x80;
        }
        else if (b >= 0xe0 && b <= 0xef)
        {
            more = 2;
            cp = b & 0x0fu;
            min = 0x800;
        }
        else if (b >= 0xf0 && b <= 0xf4)
        {
            more = 3;
            cp = b & 0x07u;
            min = 0x10000;
        }
        else
        {
            return false; // a continuation byte on its own, or a lead byte no code point uses
        }

        // A sequence cut off at the end is refused before any continuation byte is read.
        if (end - p < more)
            return false;
        for (int i = 0; i < more; ++i)
        {
            const unsigned char cont = *p++;
            if ((cont & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (cont & 0x3fu);
        }
        // min catches overlong longer forms. E0 80 80 decodes to 0, which is below 0x800, so it is
        // rejected.
        if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parseElement (const char* text, size_t numBytes, juce::String* error)
{
    auto reject = [error] (const char* reason) {
        if (error != nullptr)
            *error = reason;
        return std::unique_ptr<juce::XmlElement>();
    };

    if (text == nullptr)
        return reject ("no text");

    // The text ends at the first zero byte, as a C string would.
    if (const void* zero = std::memchr (text, 0, numBytes))
        numBytes = (size_t) (static_cast<const char*> (zero) - text);

    if (! isValidUtf8 (text, numBytes))
        return reject ("invalid UTF-8");

    Cursor c { reinterpret_cast<const unsigned char*> (text), reinterpret_cast<const unsigned char*> (text) + numBytes };
    // The mark is skipped only when present. Validation above has already covered its bytes.
    c.skip ("\xef\xbb\xbf");
    c.skipWhitespace();
    if (c.skip ("<?xml"))
    {
        // "<?xml" must be followed by whitespace. The declaration's contents are not examined,
        // only its "?>" terminator.
        if (! Cursor::isWhitespace (c.peek()) || ! c.skipPast ("?>"))
            return reject ("unterminated XML declaration");
    }
    if (! skipMisc (c))
        return reject ("unterminated comment");

    if (! c.skip ("<"))
        return reject ("no element");
    const auto tag = readName (c);
    if (tag.empty())
        return reject ("no element name");

    // On any later rejection this unique_ptr frees the half-built element.
    auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (tag.data(), (int) tag.size()));

    // Names seen so far, for the repeated-attribute check: a hash set, so
    // that the check stays linear however many attributes come.
    std::unordered_set<std::string> names;
    bool selfClosing = false;
    for (;;)
    {
        // Records whether whitespace preceded this token. An attribute needs it, so <a x="1"y="2">
        // is rejected, while "/>" and ">" may follow a name or value directly.
        const bool spaced = Cursor::isWhitespace (c.peek());
        c.skipWhitespace();
        if (c.skip ("/>"))
        {
            selfClosing = true;
            break;
        }
        if (c.skip (">"))
            break;
        if (! spaced)
            return reject ("malformed element");

        const auto name = readName (c);
        if (name.empty())
            return reject ("malformed attribute");
        // Tested before the insert, so the document's maxAttributes + 1-th attribute is the first
        // one refused.
        if ((int) names.size() >= maxAttributes)
            return reject ("far more attributes than a saved state has");
        if (! names.insert (name).second)
            return reject ("repeated attribute");
        c.skipWhitespace();
        if (! c.skip ("="))
            return reject ("attribute without a value");
        c.skipWhitespace();
        // Either quote may open a value. Only the same character closes it, so the other quote can
        // appear inside.
        const auto quote = c.peek();
        if (quote != '"' && quote != '\'')
            return reject ("unquoted attribute value");
        ++c.pos;

        std::string value;
        for (;;)
        {
            if (c.atEnd())
                return reject ("unterminated attribute value");
            const auto ch = c.peek();
            ++c.pos;
            if (ch == quote)
                break;
            if (ch == '<')
                return reject ("'<' in an attribute value");
            if (ch == '&')
            {
                if (! readEntity (c, value))
                    return reject ("bad entity in an attribute value");
                continue;
            }
            // Bytes are copied one at a time. Multibyte sequences stay intact because the whole
            // text was validated.
            value += (char) ch;
        }

        const auto id = juce::String::fromUTF8 (name.data(), (int) name.size());
        element->setAttribute (id, juce::String::fromUTF8 (value.data(), (int) value.size()));
    }

    if (! selfClosing)
    {
        // Only whitespace inside, then the matching end tag.
        c.skipWhitespace();
        // readName stops at the first non-name byte, so "</ab>" does not match a tag "a".
        // Whitespace is allowed before '>' but not after "</".
        if (! c.skip ("</") || readName (c) != tag)
            return reject ("content or a missing end tag");
        c.skipWhitespace();
        if (! c.skip (">"))
            return reject ("malformed end tag");
    }

    // Trailing comments and whitespace are accepted. Any other byte, including a second element,
    // rejects.
    if (! skipMisc (c) || ! c.atEnd())
        return reject ("more after the element");
    return element;
}

std::optional<double> readNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    const char* start = trimmed.toRawUTF8();
    const char* end = start + trimmed.getNumBytesAsUTF8();
    // std::from_chars takes no leading '+', so one is dropped. "+-1" keeps its '+' and fails, and
    // a lone "+" is left to fail too.
    if (start != end && *start == '+' && (end - start) > 1 && start[1] != '-')
        ++start;

    double value = 0.0;
    const auto [stop, error] = std::from_chars (start, end, value);
    // A value beyond a double's range comes back as an error and is refused. A stop short of end
    // refuses trailing text such as "1.5x".
    if (error != std::errc() || stop != end || start == end)
        return {};
    return value;
}

void restoreNormalised (juce::AudioProcessorParameter& parameter, float value)
{
    parameter.setValue (value);
    // Exact float comparison, because the aim is a state that saves the same bytes again.
    if (parameter.getValue() == value)
        return;

    // A few float steps either side are enough for every range we use.
    float up = value, down = value;
    // Each round widens by one float step on both sides, up to 16 steps, and always compares with
    // the original value.
    for (int step = 0; step < 16; ++step)
    {
        up = std::nextafter (up, 2.0f);
        down = std::nextafter (down, -1.0f);
        for (const float candidate : { up, down })
        {
            // Steps outside [0, 1] are not valid normalised inputs and are skipped.
            if (candidate < 0.0f || candidate > 1.0f)
                continue;
            parameter.setValue (candidate);
            if (parameter.getValue() == value)
                return;
        }
    }
    // No nearby input reads back exactly, so the plain value is set again, undoing the last
    // candidate tried.
    parameter.setValue (value);
}
} // namespace SavedState
