#include "UserPresets.h"

#include "PresetFile.h"
#include "SafeFiles.h"

#include <algorithm>
#include <cstring>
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

using SafeFiles::fileOf;
using SafeFiles::pathOf;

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
    // COM0 and LPT0 too, and the superscript digits Windows reads as 1 to 3.
    return base.length() == 4 && (base.startsWith ("COM") || base.startsWith ("LPT")) &&
           juce::String (juce::CharPointer_UTF8 ("0123456789\xc2\xb9\xc2\xb2\xc2\xb3"))
               .containsChar (base.getLastCharacter());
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
    // The folder's own first, then each sub-folder's; within one, by name.
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) {
        if (a.category != b.category)
        {
            if (a.category.isEmpty() || b.category.isEmpty())
                return a.category.isEmpty();
            return compareNames (a.category, b.category) < 0;
        }
        const auto byName = compareNames (a.name, b.name);
        return byName != 0 ? byName < 0 : a.file.getFileName() < b.file.getFileName();
    });
}

/** A name cut to longestName on a character's edge, whatever a file held. */
juce::String bounded (const juce::String& name)
{
    // Counted without measuring the whole: a file may hold megabytes of name.
    auto end = name.getCharPointer();
    for (int i = 0; i < longestName && ! end.isEmpty(); ++i)
        ++end;
    return end.isEmpty() ? name : juce::String (name.getCharPointer(), end);
}

/** Whether a file's own name could be the safe form of a longer or different name kept inside
    it; otherwise the file's name is the name, and the file need not be read for it.
*/
bool mayBeASafeForm (const juce::String& stem)
{
    return stem.containsChar ('_') || stem.length() >= longestFileStem - 1 ||
           stem.getNumBytesAsUTF8() + 4 > longestFileStemBytes;
}

/** What the file holds, read once, or nothing when it cannot be read. */
std::optional<Contents> loadQuietly (const juce::File& file)
{
    juce::String why;
    return load (file, why);
}

namespace fs = std::filesystem;

bool isPresetFileName (const juce::String& name)
{
    // A save in progress writes aside under a hidden name.
    return ! name.startsWithChar ('.') && name.endsWithIgnoreCase (extension) &&
           name.length() > (int) std::strlen (extension);
}

/** Walks the folder and its sub-folders, as deep as a musician sorts presets, each folder once
    even where links lead back.
*/
void collect (const fs::path& folder, const juce::String& category, int depth, std::vector<fs::path>& seen,
              std::vector<Entry>& entries, std::vector<juce::File>* folders)
{
    constexpr int deepestSubFolder = 8;
    std::error_code error;
    const auto real = fs::canonical (folder, error);
    if (error || std::find (seen.begin(), seen.end(), real) != seen.end())
        return;
    seen.push_back (real);
    if (folders != nullptr)
        folders->push_back (fileOf (folder));

    std::vector<std::pair<fs::path, juce::String>> subFolders;
    for (fs::directory_iterator it (folder, fs::directory_options::skip_permission_denied, error), end;
         ! error && it != end; it.increment (error))
    {
        const auto& path = it->path();
        const auto name = fileOf (path).getFileName();
        std::error_code typeError;
        // Followed through links: a link to a preset is that preset, a link to a folder a folder.
        const auto type = fs::status (path, typeError).type();
        if (type == fs::file_type::directory)
        {
            if (depth < deepestSubFolder && ! name.startsWithChar ('.'))
                subFolders.emplace_back (path, category.isEmpty() ? name : category + "/" + name);
        }
        else if (isPresetFileName (name))
        {
            const auto file = fileOf (path);
            const auto stem = file.getFileNameWithoutExtension();
            juce::String kept;
            // Only a name that may stand for another is read: a folder of thousands lists at once.
            if (type == fs::file_type::regular && mayBeASafeForm (stem))
                if (const auto contents = loadQuietly (file))
                    kept = contents->name;
            entries.push_back ({ nameOf (file, kept), file, category });
        }
    }
    for (const auto& [path, name] : subFolders)
        collect (path, name, depth + 1, seen, entries, folders);
}

[[nodiscard]] juce::String writeAside (const juce::File& path, const juce::MemoryBlock& bytes)
{
    // Through a link to the file it names, so every place that links it sees the new preset.
    switch (SafeFiles::replaceWhole (path, bytes.getData(), bytes.getSize()))
    {
        case SafeFiles::Refusal::none: return {};
        case SafeFiles::Refusal::linkLeadsNowhere: return "the link to the preset leads nowhere that can be written";
        case SafeFiles::Refusal::notAPlainFile:
            return "the preset's name is taken by something that is not a plain file";
        case SafeFiles::Refusal::readOnly: return "the preset is read-only";
        case SafeFiles::Refusal::cannotCreate: return "the presets folder cannot be written";
        case SafeFiles::Refusal::notWrittenWhole: return "the preset could not be written whole (is the disk full?)";
        case SafeFiles::Refusal::cannotMove: break;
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

juce::String nameOf (const juce::File& file, const juce::String& keptInside)
{
    const auto stem = file.getFileNameWithoutExtension();
    const auto kept = keptInside.trim();
    if (kept.isNotEmpty() && mayBeASafeForm (stem) &&
        isSameSpelling (fileNameFor (kept).dropLastCharacters ((int) std::strlen (extension)), stem))
        return bounded (kept);
    return bounded (stem);
}

std::vector<Entry> list (const juce::File& folder, std::vector<juce::File>* folders)
{
    std::vector<Entry> entries;
    if (! folder.isDirectory())
        return entries;
    std::vector<std::filesystem::path> seen;
    collect (pathOf (folder), {}, 0, seen, entries, folders);
    sortByName (entries);
    return entries;
}

juce::int64 lastChange (const juce::File& folder)
{
#if JUCE_WINDOWS
    // The C library's stat under std::filesystem counts whole seconds here; the system's own call
    // counts milliseconds.
    return folder.isDirectory() ? folder.getLastModificationTime().toMilliseconds() : 0;
#else
    std::error_code error;
    const auto time = fs::last_write_time (pathOf (folder), error);
    return error ? 0 : (juce::int64) time.time_since_epoch().count();
#endif
}

std::vector<Entry> find (const std::vector<Entry>& entries, const juce::String& name)
{
    const auto wanted = foldedName (name);
    std::vector<Entry> found;
    for (const auto& entry : entries)
        if (foldedName (entry.name) == wanted || (entry.category.isNotEmpty() && foldedName (entry.path()) == wanted))
            found.push_back (entry);
    return found;
}

std::optional<Entry> replacedBy (const std::vector<Entry>& entries, const juce::File& folder, const juce::String& name)
{
    const auto fileName = fileNameFor (bounded (name.trim()));
    const auto target = folder.getChildFile (fileName);
    std::optional<Entry> found;
    for (const auto& entry : entries)
    {
        if (entry.file.getParentDirectory() != folder)
            continue;
        // The very file first: its name is the one the save writes.
        if (entry.file == target || entry.file.getFileName() == fileName)
            return entry;
        if (! found.has_value() && (isSameName (entry.name, name) || isSameName (entry.file.getFileName(), fileName)))
            found = entry;
    }
    // A file of that name the list passed over (a link to nothing, a folder): the save says why.
    if (! found.has_value() && target.exists())
        return Entry { fileName.dropLastCharacters ((int) std::strlen (extension)), target, {} };
    return found;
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

namespace
{
/** Moves a preset file (or the link to it) to a new file name in its folder, over `mayReplace`
    alone of the files that may hold that name already. Says why not, or nothing.
*/
juce::String moveTo (const juce::File& file, const juce::String& fileName, const juce::File& mayReplace,
                     juce::File& movedTo)
{
    movedTo = file;
    const auto target = file.getSiblingFile (fileName);
    if (file.getFileName() == fileName)
        return {};
    std::error_code error;
    // On a case-blind system the new name may be this very file: a case change is a rename.
    if (fs::exists (fs::symlink_status (pathOf (target), error)) && target != mayReplace &&
        ! fs::equivalent (pathOf (target), pathOf (file), error))
        return "another file has the name " + fileName;
    if (fs::exists (fs::symlink_status (pathOf (target), error)) &&
        fs::equivalent (pathOf (target), pathOf (file), error))
    {
        // A case change on a case-blind system, which may keep the old spelling for a rename onto
        // the file itself: by way of another name.
        const auto between = file.getSiblingFile ("." + fileName + ".renaming").getNonexistentSibling();
        fs::rename (pathOf (file), pathOf (between), error);
        if (error)
            return "the file could not be renamed";
        fs::rename (pathOf (between), pathOf (target), error);
        if (error)
        {
            fs::rename (pathOf (between), pathOf (file), error);
            return "the file could not be renamed";
        }
    }
    else
    {
        fs::rename (pathOf (file), pathOf (target), error);
        if (error)
            return "the file could not be renamed";
    }
    movedTo = target;
    return {};
}

bool isReadOnly (const juce::File& file)
{
    std::error_code error;
    constexpr auto writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const auto status = fs::status (pathOf (file), error);
    return ! error && (status.permissions() & writable) == fs::perms::none;
}
} // namespace

juce::String save (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& state,
                   const juce::File& replacing, juce::File* savedAs)
{
    const auto trimmed = bounded (name.trim()).trim();
    if (trimmed.isEmpty())
        return "a preset needs a name";
    if (replacing == juce::File() && ! folder.isDirectory() && ! folder.createDirectory())
        return "the presets folder cannot be made";

    const auto target = replacing != juce::File() ? replacing : folder.getChildFile (fileNameFor (trimmed));
    if (const auto why = writeAside (target, write (state, trimmed)); why.isNotEmpty())
        return why;
    // Replaced under the name as now typed; if that cannot be, the preset is saved all the same.
    juce::File at;
    [[maybe_unused]] const auto moved = moveTo (target, fileNameFor (trimmed), {}, at);
    if (savedAs != nullptr)
        *savedAs = at;
    return {};
}

juce::String rename (const juce::File& file, const juce::String& newName, const juce::File& replacing,
                     juce::File* renamedTo)
{
    const auto trimmed = bounded (newName.trim()).trim();
    if (trimmed.isEmpty())
        return "a preset needs a name";

    juce::String why;
    const auto contents = load (file, why);
    if (! contents.has_value())
        return why;
    if (isReadOnly (file))
        return "the preset is read-only";

    // The file itself moves, a link as a link, then takes the name inside.
    juce::File moved;
    if (why = moveTo (file, fileNameFor (trimmed), replacing, moved); why.isNotEmpty())
        return why;
    if (renamedTo != nullptr)
        *renamedTo = moved;
    if (why = writeAside (moved, write (contents->state, trimmed)); why.isNotEmpty())
        return why;

    // What the musician agreed to replace under another spelling of the name goes too.
    std::error_code error;
    if (replacing != juce::File() && replacing != moved &&
        fs::exists (fs::symlink_status (pathOf (replacing), error)) &&
        ! fs::equivalent (pathOf (replacing), pathOf (moved), error) && ! replacing.deleteFile())
        return "\"" + replacing.getFileName() + "\" could not be replaced";
    return {};
}

juce::String remove (const juce::File& file)
{
    if (const auto why = whyNotAPlainFile (file); why.isNotEmpty())
        return why;
    return file.deleteFile() ? juce::String() : juce::String ("the file could not be deleted");
}
} // namespace orvalis::presets
