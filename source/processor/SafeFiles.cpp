#include "SafeFiles.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace SafeFiles
{
fs::path pathOf (const juce::File& file)
{
#if JUCE_WINDOWS
    // libstdc++ takes a \\?\ prefix apart: no canonical folder, and its normal form is \?\...,
    // which names nothing. Its paths go without it; \\?\UNC\server is \\server.
    auto name = file.getFullPathName();
    if (name.startsWithIgnoreCase ("\\\\?\\UNC\\"))
        name = "\\\\" + name.substring (8);
    else if (name.startsWith ("\\\\?\\"))
        name = name.substring (4);
    return fs::path (name.toWideCharPointer());
#else
    return fs::path (file.getFullPathName().toStdString());
#endif
}

juce::File fileOf (const fs::path& path)
{
#if JUCE_WINDOWS
    return juce::File (juce::String (path.wstring().c_str()));
#else
    return juce::File (juce::String::fromUTF8 (path.string().c_str()));
#endif
}

bool isSomethingElse (const juce::File& file)
{
    std::error_code error;
    const auto type = fs::status (pathOf (file), error).type();
    return type != fs::file_type::regular && type != fs::file_type::not_found && type != fs::file_type::none;
}

std::optional<juce::MemoryBlock> readRegular (const juce::File& file, juce::int64 largest)
{
#if JUCE_WINDOWS
    std::error_code error;
    if (! fs::is_regular_file (pathOf (file), error) || file.getSize() > largest)
        return std::nullopt;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return std::nullopt;
    return bytes;
#else
    // Checked on what was opened, not on the name, which may have changed in between.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info
    {
    };
    std::optional<juce::MemoryBlock> bytes;
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= largest)
    {
        juce::MemoryBlock read ((size_t) info.st_size);
        size_t done = 0;
        while (done < read.getSize())
        {
            const auto n = ::read (fd, static_cast<char*> (read.getData()) + done, read.getSize() - done);
            if (n <= 0)
                break;
            done += (size_t) n;
        }
        if (done == read.getSize())
            bytes = std::move (read);
    }
    ::close (fd);
    return bytes;
#endif
}

Refusal replaceWhole (const juce::File& path, const void* data, size_t size)
{
    std::error_code error;
    auto target = path;
    if (fs::is_symlink (fs::symlink_status (pathOf (path), error)))
    {
        const auto real = fs::weakly_canonical (pathOf (path), error);
        if (error || fs::is_symlink (fs::symlink_status (real, error)))
            return Refusal::linkLeadsNowhere;
        target = fileOf (real);
    }

    const auto existing = fs::status (pathOf (target), error);
    const bool replacing = fs::exists (existing);
    if (replacing && ! fs::is_regular_file (existing))
        return Refusal::notAPlainFile;
    constexpr auto writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (replacing && (existing.permissions() & writable) == fs::perms::none)
        return Refusal::readOnly;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return Refusal::cannotCreate;
        if (! out.write (data, size))
            return Refusal::notWrittenWhole;
        out.flush();
        if (out.getStatus().failed())
            return Refusal::notWrittenWhole;
    }
    // The framework's stream does not report a short write, which is how a disk fills up.
    if (temporary.getFile().getSize() != (juce::int64) size)
        return Refusal::notWrittenWhole;
    if (replacing)
        fs::permissions (pathOf (temporary.getFile()), existing.permissions(), error);
    // One rename over the file, as the system makes it: the framework's replace deletes the
    // target first on some systems, and leaves files of its own beside it on others.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        std::error_code moveError;
        fs::rename (pathOf (temporary.getFile()), pathOf (target), moveError);
        if (! moveError)
            return Refusal::none;
        juce::Thread::sleep (20); // Windows refuses while another process has the file open
    }
    return Refusal::cannotMove;
}
} // namespace SafeFiles
