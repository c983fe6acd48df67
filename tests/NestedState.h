#pragma once

// Saved states whose XML nests deeply or hides nesting from a plain count, for the tests and
// the fuzzers' seeds: the framework's parser recurses once per level.

#include <juce_core/juce_core.h>

#include <string>

namespace nested
{
/** A state block around any text, with the header the plug-in writes. */
inline juce::MemoryBlock blockAround (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** A state of program 5 with "mix" at 0.25, whose elements nest `depth` deep, the root counted. */
inline std::string textNestedTo (int depth)
{
    std::string open, close;
    for (int level = 2; level <= depth; ++level)
    {
        open += "<a>";
        close += "</a>";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?> <Orvalis program="5"><PARAM id="mix" value="0.25"/>)" + open +
           close + "</Orvalis>";
}

/** Start tags that never close, as a damaged or hostile file has them. */
inline std::string unclosedTags (int count)
{
    return "<Orvalis>" + juce::String::repeatedString ("<a>", count).toStdString();
}

/** A root with `count` attributes: the framework's attribute list is walked once per lookup. */
inline std::string manyAttributes (int count)
{
    std::string text = "<Orvalis";
    for (int i = 0; i < count; ++i)
        text += " z" + std::to_string (i) + "=\"1\"";
    return text + "/>";
}

/** One value of `count` entities, which the parser decodes into a string grown by exact sizes. */
inline std::string manyEntities (int count)
{
    return "<Orvalis note=\"" + juce::String::repeatedString ("&amp;", count).toStdString() + "\"/>";
}
} // namespace nested
