#include "UserPresets.h"

#include "PresetFile.h"

#include <algorithm>
#include <filesystem>

namespace orvalis::presets
{
namespace
{
constexpr auto extension = ".vstpreset";

// Far beyond any preset of ours; a bigger file is not one.
constexpr juce::int64 largestPresetFile = 16 * 1024 * 1024;

// Room for the folder's own path within the 260 characters older Windows programs allow a path,
// and within the 255 bytes Linux allows a file name.
constexpr int longestFileStem = 100;
constexpr size_t longestFileStemBytes = 200;

std::filesystem::path pathOf (const juce::File& file)
{
#if JUCE_WINDOWS
    return std::filesystem::path (file.getFullPathName().toWideCharPointer());
#else
    return std::filesystem::path (file.getFullPathName().toStdString());
#endif
}

/** Why a path is not a plain file that can be read without blocking, or nothing. */
juce::String whyNotAPlainFile (const juce::File& file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const auto type = fs::status (pathOf (file), error).type();
    if (type == fs::file_type::regular)
        return {};
    if (type == fs::file_type::not_found || type == fs::file_type::none)
        return "no such file";
    if (type == fs::file_type::directory)
        return "is a folder";
    return "is not a plain file";
}

[[nodiscard]] bool isReservedOnWindows (const juce::String& stem)
{
    // Reserved with any extension: "con.txt" is the console too.
    const auto base = stem.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    return base.length() == 4 && (base.startsWith ("COM") || base.startsWith ("LPT")) &&
           juce::String ("123456789").containsChar (base.getLastCharacter());
}

[[nodiscard]] juce::String withSafeEnds (juce::String stem)
{
    // Windows drops trailing dots and spaces; a leading dot hides a file elsewhere.
    while (stem.endsWithChar ('.') || stem.endsWithChar (' '))
        stem = stem.dropLastCharacters (1) + "_";
    if (stem.startsWithChar ('.'))
        stem = "_" + stem.substring (1);
    return stem;
}

/** The file's bytes as the one open file holds them, to its end. The framework's own readers
    stop at the size of whatever file the path names by then, which another instance's save may
    just have put in its place.
*/
[[nodiscard]] std::optional<juce::MemoryBlock> readWhole (const juce::File& file, juce::String& why)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        why = "the file cannot be opened";
        return std::nullopt;
    }

    juce::MemoryOutputStream out;
    char buffer[16384];
    for (int got; (got = in.read (buffer, (int) sizeof buffer)) > 0;)
    {
        out.write (buffer, (size_t) got);
        if ((juce::int64) out.getDataSize() > largestPresetFile)
        {
            why = "too large to be a preset";
            return std::nullopt;
        }
    }
    return out.getMemoryBlock();
}

void sortByName (std::vector<Entry>& entries)
{
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) {
        const auto byName = a.name.compareNatural (b.name);
        return byName != 0 ? byName < 0 : a.file.getFileName() < b.file.getFileName();
    });
}

[[nodiscard]] juce::String writeAside (const juce::File& target, const juce::MemoryBlock& bytes)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return "the presets folder cannot be written";
        if (! out.write (bytes.getData(), bytes.getSize()))
            return "the preset could not be written whole (is the disk full?)";
        out.flush();
        if (out.getStatus().failed())
            return "the preset could not be written whole (is the disk full?)";
    }
    // The framework's stream does not report a short write, which is how a disk fills up.
    if (temporary.getFile().getSize() != (juce::int64) bytes.getSize())
        return "the preset could not be written whole (is the disk full?)";
    // One rename over the preset, as the system makes it: the framework's replace deletes the
    // target first on some systems, and leaves files of its own beside it on others.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        std::error_code error;
        std::filesystem::rename (pathOf (temporary.getFile()), pathOf (target), error);
        if (! error)
            return {};
        juce::Thread::sleep (20); // Windows refuses while another instance has the file open
    }
    return "the preset could not be moved into place";
}
} // namespace

juce::File userFolder()
{
#if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("VST3 Presets")
        .getChildFile ("Hollowmere")
        .getChildFile ("Orvalis");
#else
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".vst3/presets/Hollowmere/Orvalis");
#endif
}

juce::File factoryFolder()
{
#if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
        .getChildFile ("VST3 Presets")
        .getChildFile ("Hollowmere")
        .getChildFile ("Orvalis");
#else
    return juce::File ("/usr/share/vst3/presets/Hollowmere/Orvalis");
#endif
}

juce::String fileNameFor (const juce::String& presetName)
{
    juce::String stem;
    for (auto c : presetName.trim())
    {
        const bool refused = c < 0x20 || c == 0x7f || juce::String ("\\/:*?\"<>|").containsChar (c);
        const auto next = stem + juce::String::charToString (refused ? juce::juce_wchar ('_') : c);
        if (next.length() > longestFileStem || next.getNumBytesAsUTF8() > longestFileStemBytes)
            break;
        stem = next;
    }

    stem = withSafeEnds (stem);
    if (stem.isEmpty() || isReservedOnWindows (stem))
        stem = stem.upToFirstOccurrenceOf (".", false, false) + "_" + stem.fromFirstOccurrenceOf (".", true, false);
    return stem + extension;
}

std::vector<Entry> list (const juce::File& folder)
{
    std::vector<Entry> entries;
    if (! folder.isDirectory())
        return entries;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + extension))
    {
        // A save in progress writes aside under a hidden name.
        if (file.getFileName().startsWithChar ('.'))
            continue;

        juce::String why;
        const auto contents = load (file, why);
        const auto name = contents.has_value() ? contents->name.trim() : juce::String();
        entries.push_back ({ name.isNotEmpty() ? contents->name : file.getFileNameWithoutExtension(), file });
    }
    sortByName (entries);
    return entries;
}

std::optional<Entry> find (const std::vector<Entry>& entries, const juce::String& name)
{
    const auto wanted = name.trim();
    for (const auto& entry : entries)
        if (entry.name.trim().equalsIgnoreCase (wanted))
            return entry;
    return std::nullopt;
}

std::optional<Contents> load (const juce::File& file, juce::String& why)
{
    if (why = whyNotAPlainFile (file); why.isNotEmpty())
        return std::nullopt;
    const auto bytes = readWhole (file, why);
    if (! bytes.has_value())
        return std::nullopt;
    if (bytes->isEmpty())
    {
        why = "the file is empty";
        return std::nullopt;
    }
    return read (*bytes, why);
}

juce::String save (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& state)
{
    if (name.trim().isEmpty())
        return "a preset needs a name";
    if (! folder.isDirectory() && ! folder.createDirectory())
        return "the presets folder cannot be made";
    return writeAside (folder.getChildFile (fileNameFor (name)), write (state, name));
}

juce::String rename (const juce::File& file, const juce::String& newName)
{
    if (newName.trim().isEmpty())
        return "a preset needs a name";

    juce::String why;
    const auto contents = load (file, why);
    if (! contents.has_value())
        return why;

    // Written whole under the new name first, so a failure keeps the old file.
    const auto target = file.getSiblingFile (fileNameFor (newName));
    if (why = writeAside (target, write (contents->state, newName)); why.isNotEmpty())
        return why;
    if (target != file && ! file.deleteFile())
        return "the old file could not be removed";
    return {};
}

juce::String remove (const juce::File& file)
{
    if (const auto why = whyNotAPlainFile (file); why.isNotEmpty())
        return why;
    return file.deleteFile() ? juce::String() : juce::String ("the file could not be deleted");
}
} // namespace orvalis::presets
