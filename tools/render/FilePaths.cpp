#include "FilePaths.h"

#include "Failure.h"

#include "processor/SafeFiles.h"

#include <filesystem>

namespace orvalis::render
{
#if JUCE_WINDOWS
namespace
{
// Taken off by SafeFiles::pathOf, and put back on the names given with it.
const juce::String longPathPrefix ("\\\\?\\"), longServerPrefix ("\\\\?\\UNC\\");
} // namespace
#endif

[[noreturn]] void cannotWrite (const juce::File& target, const juce::String& why)
{
    throw Failure { ("cannot write " + target.getFullPathName() + ": " + why).toStdString(), unwritable };
}

juce::String whyNotAFile (const juce::File& file)
{
    if (! SafeFiles::isSomethingElse (file))
        return {};
    namespace fs = std::filesystem;
    std::error_code error;
    const auto type = fs::status (SafeFiles::pathOf (file), error).type();
    if (type == fs::file_type::directory)
        return "is a directory";
    if (type == fs::file_type::fifo)
        return "is a named pipe, not a file";
    if (type == fs::file_type::character || type == fs::file_type::block)
        return "is a device, not a file";
    if (type == fs::file_type::socket)
        return "is a socket, not a file";
    return "is not a regular file";
}

juce::File linkTarget (const juce::File& target)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Each folder as the file system resolves it, so a link's ".." climbs out of where it really is.
    const auto realFolder = [&error] (const fs::path& folder) {
        const auto real = fs::weakly_canonical (folder, error);
        return error || real.empty() ? folder : real;
    };

    auto path = SafeFiles::pathOf (target);
    for (int hops = 0; hops < 40 && fs::is_symlink (path, error); ++hops)
    {
        const auto next = fs::read_symlink (path, error);
        path = next.is_absolute() ? next : realFolder (path.parent_path()) / next;
    }
    if (fs::is_symlink (path, error))
        return target; // round in a circle
    const auto landing = SafeFiles::fileOf ((realFolder (path.parent_path()) / path.filename()).lexically_normal());
#if JUCE_WINDOWS
    // Back with the prefix the name came with, which lifts the limit on a path's length.
    const auto name = target.getFullPathName();
    if (name.startsWithIgnoreCase (longServerPrefix))
        return juce::File (longServerPrefix + landing.getFullPathName().substring (2));
    if (name.startsWith (longPathPrefix))
        return juce::File (longPathPrefix + landing.getFullPathName());
#endif
    return landing;
}

juce::File writableTarget (const juce::File& target)
{
    namespace fs = std::filesystem;
    std::error_code error;

#if JUCE_WINDOWS
    if (const auto device = reservedDeviceName (target.getFileName()); device.isNotEmpty())
        cannotWrite (target, device + " is a reserved device name on Windows, with any extension; choose another name");
#endif

    // A link is written through, to the file it names, even one that does not exist yet.
    const auto resolved = linkTarget (target);
    const auto path = SafeFiles::pathOf (resolved);
    if (fs::is_symlink (path, error))
        cannotWrite (target, "the link leads round in a circle");
    // Moving a finished file into place would put a plain file where a pipe or a device was.
    // Asked first: the framework takes a socket for a folder.
    if (const auto why = whyNotAFile (resolved); why.isNotEmpty())
        cannotWrite (target, why);
    if (! resolved.getParentDirectory().isDirectory())
        cannotWrite (target, "no such folder");
    // By its permissions, not only by access(), which lets root write anything.
    const auto permissions = fs::status (path, error).permissions();
    const auto anyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (resolved.existsAsFile() && (! resolved.hasWriteAccess() || (permissions & anyWrite) == fs::perms::none))
        cannotWrite (target, "the file is write-protected");
    return resolved;
}

juce::String reservedDeviceName (const juce::String& fileName)
{
    // Windows takes the name up to its first dot, trailing spaces dropped, in any case.
    const auto stem = fileName.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    static const juce::StringArray plain { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };
    if (plain.contains (stem))
        return stem;
    // COM and LPT with a digit, or with a superscript one, two or three.
    const auto port = stem.substring (3);
    if ((stem.startsWith ("COM") || stem.startsWith ("LPT")) && port.length() == 1 &&
        (juce::String ("0123456789").containsChar (port[0]) || port[0] == 0xb9 || port[0] == 0xb2 || port[0] == 0xb3))
        return stem;
    return {};
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    if (a == juce::File() || b == juce::File())
        return false;
    std::error_code error;
    const auto pa = SafeFiles::pathOf (a), pb = SafeFiles::pathOf (b);
    if (std::filesystem::exists (pa, error) && std::filesystem::exists (pb, error))
        return std::filesystem::equivalent (pa, pb, error);
    // One still to be written: where each write would land, links and all.
    return SafeFiles::fileOf (SafeFiles::pathOf (linkTarget (a))) ==
           SafeFiles::fileOf (SafeFiles::pathOf (linkTarget (b)));
}
} // namespace orvalis::render
