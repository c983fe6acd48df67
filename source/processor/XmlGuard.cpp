#include "XmlGuard.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace XmlGuard
{
namespace
{
using Pointer = juce::String::CharPointerType;

/** The parser's own identifier characters, so a tag ends here exactly where it ends there. */
[[nodiscard]] bool isIdentifierChar (juce::juce_wchar c) noexcept
{
    if (c < 160)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == ':' || c == '.';
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

[[nodiscard]] bool skipIdentifier (Pointer& p) noexcept
{
    const auto start = p;
    while (isIdentifierChar (*p))
        ++p;
    return p != start;
}

[[nodiscard]] bool startsWithIgnoringCase (Pointer p, const char* word) noexcept
{
    return p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (word), (int) std::strlen (word)) == 0;
}

/** Past an entity at '&'. The parser skips a name it does not know to the next ';', wherever
    that is, and may parse what it skipped as elements; only the forms it reads to their own ';'
    are let through.
*/
[[nodiscard]] bool skipEntity (Pointer& p) noexcept
{
    ++p;
    for (const char* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
    {
        if (startsWithIgnoringCase (p, named))
        {
            p += (int) std::strlen (named);
            return true;
        }
    }

    if (*p != '#')
        return false;
    ++p;

    const bool hex = *p == 'x' || *p == 'X';
    if (hex)
        ++p;

    int digits = 0;
    for (; *p != ';'; ++p, ++digits)
    {
        const bool isDigit = hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : (*p >= '0' && *p <= '9');
        if (! isDigit || digits == (hex ? 8 : 12))
            return false;
    }

    ++p;
    return digits > 0;
}

/** What one pass has met so far, against the bounds. */
struct Tally
{
    int elements = 0;
    int entities = 0;
    std::vector<std::string_view> attributeNames; // of the tag being read; kept to reuse its storage

    [[nodiscard]] bool takeEntity (Pointer& p) noexcept { return ++entities <= mostEntities && skipEntity (p); }
};

[[nodiscard]] std::string_view bytesBetween (Pointer start, Pointer end) noexcept
{
    return { start.getAddress(), (size_t) (end.getAddress() - start.getAddress()) };
}

/** Past the rest of a start tag, after its '<'. False for anything the parser would stop at. */
[[nodiscard]] bool skipStartTag (Pointer& p, bool& isEmptyElement, Tally& tally)
{
    p.incrementToEndOfWhitespace();
    if (! skipIdentifier (p))
        return false;

    auto& names = tally.attributeNames;
    names.clear();
    for (;;)
    {
        p.incrementToEndOfWhitespace();
        if ((*p == '/' && p[1] == '>') || *p == '>')
        {
            isEmptyElement = *p == '/';
            p += isEmptyElement ? 2 : 1;

            // Sorted, equal names are neighbours: no pair of names is ever compared twice over.
            std::sort (names.begin(), names.end());
            return std::adjacent_find (names.begin(), names.end()) == names.end();
        }

        const auto nameStart = p;
        if (! skipIdentifier (p) || (int) names.size() == mostAttributesPerElement)
            return false;
        names.push_back (bytesBetween (nameStart, p));

        p.incrementToEndOfWhitespace();
        if (*p != '=')
            return false;
        ++p;
        p.incrementToEndOfWhitespace();

        const auto quote = *p;
        if (quote != '"' && quote != '\'')
            return false;
        for (++p; *p != quote;)
        {
            if (*p == 0)
                return false;
            if (*p != '&')
                ++p;
            else if (! tally.takeEntity (p))
                return false;
        }
        ++p;
    }
}
} // namespace

bool isPlainAndBounded (const juce::String& text)
{
    auto p = text.getCharPointer();
    int depth = 0;
    Tally tally;

    // The declaration, where the parser reads one: first, after white space alone.
    p.incrementToEndOfWhitespace();
    if (*p == '<' && p[1] == '?')
    {
        const auto end = (p + 2).indexOf (juce::CharPointer_ASCII ("?>"));
        if (end < 0)
            return false;
        p += end + 4;
    }

    for (;;)
    {
        const auto c = *p;
        if (c == 0)
            return true;

        if (c == '&')
        {
            if (! tally.takeEntity (p))
                return false;
            continue;
        }
        if (c != '<')
        {
            ++p;
            continue;
        }

        // Comments, sections, document types and instructions: none in a file of ours.
        const auto next = p[1];
        if (next == '!' || next == '?')
            return false;

        if (next == '/')
        {
            // The parser ends the element at the next '>', whatever comes before it.
            depth = std::max (0, depth - 1);
            const auto end = p.indexOf ((juce::juce_wchar) '>');
            if (end < 0)
                return true;
            p += end + 1;
            continue;
        }

        if (++depth > deepestNesting || ++tally.elements > mostElements)
            return false;
        ++p;
        bool isEmptyElement = false;
        if (! skipStartTag (p, isEmptyElement, tally))
            return false;
        if (isEmptyElement)
            --depth;
    }
}

std::optional<juce::String> strictUtf8 (const void* bytes, size_t length)
{
    const auto* text = static_cast<const unsigned char*> (bytes);
    std::vector<juce::juce_wchar> codePoints;
    codePoints.reserve (length + 1);

    for (size_t i = 0; i < length;)
    {
        const unsigned int lead = text[i];
        const int extra = lead < 0x80 ? 0 : lead < 0xc2 ? -1 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : lead < 0xf5 ? 3 : -1;
        if (extra < 0 || i + (size_t) extra >= length)
            return std::nullopt;

        unsigned int value = extra == 0 ? lead : lead & (0x3fu >> extra);
        for (int k = 1; k <= extra; ++k)
        {
            const unsigned int next = text[i + (size_t) k];
            if ((next & 0xc0) != 0x80)
                return std::nullopt;
            value = (value << 6) | (next & 0x3f);
        }

        constexpr unsigned int smallest[] { 0, 0x80, 0x800, 0x10000 };
        if (value < smallest[extra] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return std::nullopt;

        codePoints.push_back ((juce::juce_wchar) value);
        i += (size_t) extra + 1;
    }

    codePoints.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (codePoints.data()));
}
} // namespace XmlGuard
