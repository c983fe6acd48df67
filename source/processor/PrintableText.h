#pragma once

#include <juce_core/juce_core.h>

namespace orvalis
{
/** Text from a file or a command line, safe to show on a terminal or the panel: control
    characters (a terminal's escapes, line breaks that would fake a line of their own) and the
    marks that turn text around appear as \xNN or \uNNNN instead of acting.
*/
inline juce::String printable (const juce::String& text)
{
    const auto acts = [] (juce::juce_wchar c) {
        return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
               (c >= 0x2066 && c <= 0x2069) || c == 0x200e || c == 0x200f || c == 0x061c;
    };

    auto p = text.getCharPointer();
    bool clean = true;
    for (auto q = p; ! q.isEmpty();)
        if (acts (q.getAndAdvance()))
            clean = false;
    if (clean)
        return text;

    juce::String shown;
    shown.preallocateBytes (text.getNumBytesAsUTF8() + 16);
    while (! p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        if (! acts (c))
            shown += juce::String::charToString (c);
        else if (c < 0x100)
            shown += "\\x" + juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else
            shown += "\\u" + juce::String::toHexString ((int) c).paddedLeft ('0', 4);
    }
    return shown;
}
} // namespace orvalis
