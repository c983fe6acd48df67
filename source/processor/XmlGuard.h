#pragma once

#include <juce_core/juce_core.h>

#include <optional>

//==============================================================================
/** The framework's XML parser recurses once per nesting level, and expands entities it finds
    in a document type, so bytes from a host or a file can take the stack with a few kilobytes.
    This pass reads the text once, without recursing, before the parser may see it.
*/
namespace XmlGuard
{
/** Far more than any state or settings file of ours holds (two levels, a few dozen elements of a
    few attributes, hardly an entity), and low enough that the parser and the value tree, some of
    whose steps grow with the square of a count, restore the largest state let through in well
    under a second.
*/
constexpr int deepestNesting = 32;
constexpr int mostAttributesPerElement = 64;
constexpr int mostElements = 8192;
constexpr int mostEntities = 4096;

/** True when the text is in the plain form our files take and within the bounds above.
    Refused besides: an attribute named twice in one tag (the parser keeps both, reads the first
    and saves the last), comments, sections and document types (`<!`), processing instructions
    but a declaration at the start (the parser loops for ever on one that text follows),
    entities other than the predefined and numeric ones, and tags the parser would stop inside.
    Each refusal is a case where the parser's reading could differ from this one's. Takes time
    linear in the text.
*/
[[nodiscard]] bool isPlainAndBounded (const juce::String& text);

/** The text of strictly valid UTF-8 bytes, or nothing: overlong forms, surrogates, values past
    U+10FFFF and cut-off sequences are refused. The framework decodes malformed UTF-8 one way when
    it makes a String and another when it parses bytes, so such text is never let near the parser.
*/
[[nodiscard]] std::optional<juce::String> strictUtf8 (const void* bytes, size_t length);
} // namespace XmlGuard
