#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <optional>

/** Reading and replacing the small files a user may have put anything at: a pipe, a device, a
    link, a file made read-only. Shared by presets and settings files.
*/
namespace SafeFiles
{
/** The file's path for std::filesystem; on Windows without the \\?\ prefix that lifts the limit on
    a path's length, which libstdc++ cannot take apart.
*/
[[nodiscard]] std::filesystem::path pathOf (const juce::File&);
[[nodiscard]] juce::File fileOf (const std::filesystem::path&);

/** The file's bytes when it is a regular file (links followed) of at most `largest` bytes. A pipe
    or a device is never waited on: it is opened without blocking and refused.
*/
[[nodiscard]] std::optional<juce::MemoryBlock> readRegular (const juce::File&, juce::int64 largest);

/** True when something other than a regular file (links followed) is at the path. */
[[nodiscard]] bool isSomethingElse (const juce::File&);

enum class Refusal
{
    none,
    linkLeadsNowhere,
    notAPlainFile,
    readOnly,
    cannotCreate,
    notWrittenWhole,
    cannotMove
};

/** Replaces the file's bytes whole, by one rename beside it, so a full disk or a second writer
    never leaves half a file. Through a link to the file it names; the file keeps its permissions;
    a file that no one may write (by its permission bits, which root's access ignores) is left alone.
*/
[[nodiscard]] Refusal replaceWhole (const juce::File&, const void* data, size_t size);
} // namespace SafeFiles
