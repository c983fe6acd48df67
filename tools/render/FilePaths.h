#pragma once

// What a name on the command line stands for, and where a write to it lands. Built on the
// processor's SafeFiles; the renderer follows links further than SafeFiles::replaceWhole does.

#include <juce_core/juce_core.h>

namespace orvalis::render
{
/** Why what is at `file` cannot be read as a file (a named pipe or a device would block or never
    end), or "" for a regular file or a name that does not exist.
*/
[[nodiscard]] juce::String whyNotAFile (const juce::File& file);

/** The device a file name stands for on Windows (CON for "con.wav"), or "". */
[[nodiscard]] juce::String reservedDeviceName (const juce::String& fileName);

/** Where a write to `target` lands: its links followed as the file system follows them, and its
    folder's real path. A link that leads round in a circle gives the target itself. Unlike
    SafeFiles::replaceWhole, a link to a file still to be written is followed too.
*/
[[nodiscard]] juce::File linkTarget (const juce::File& target);

/** The file a write to `target` lands in: a link's own target. Throws Failure (unwritable) for
    a folder, a missing folder, a write-protected file or, on Windows, a device's name. Unlike
    SafeFiles::replaceWhole, a file this user may not write is refused even when its permission
    bits let someone write it.
*/
[[nodiscard]] juce::File writableTarget (const juce::File& target);

/** True when both names lead to one file, through links and relative paths alike, also when a
    file is still to be written. False when either is empty.
*/
[[nodiscard]] bool sameFile (const juce::File& a, const juce::File& b);

/** Throws Failure (unwritable), naming the target and why. */
[[noreturn]] void cannotWrite (const juce::File& target, const juce::String& why);
} // namespace orvalis::render
