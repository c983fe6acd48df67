#include "OutputWriting.h"

#include "FilePaths.h"
#include "Spectrogram.h"

#include "processor/SafeFiles.h"

#if JUCE_WINDOWS
 #include <io.h>
#else
 #include <unistd.h>
#endif

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace orvalis::render
{
namespace
{
/** The temporary files under way, each name in a slot of its own, so that a handler of a fatal
    signal can find them without a lock or an allocation.
*/
std::array<std::atomic<char*>, 1024> temporaryNames {};
} // namespace

/** Lists a temporary file for removeTemporariesNow() while it lives. */
class ListedTemporary
{
public:
    explicit ListedTemporary (const juce::File& file)
        : name (copyOf (file.getFullPathName().toRawUTF8()))
    {
        for (auto& slot : temporaryNames)
        {
            char* empty = nullptr;
            if (slot.compare_exchange_strong (empty, name))
                return;
        }
    }

    ~ListedTemporary()
    {
        for (auto& slot : temporaryNames)
        {
            char* mine = name;
            if (slot.compare_exchange_strong (mine, nullptr))
                break;
        }
        std::free (name);
    }

    ListedTemporary (const ListedTemporary&) = delete;
    ListedTemporary& operator= (const ListedTemporary&) = delete;

private:
    static char* copyOf (const char* text)
    {
        const auto size = std::strlen (text) + 1;
        auto* copy = static_cast<char*> (std::malloc (size));
        if (copy != nullptr)
            std::memcpy (copy, text, size);
        return copy;
    }

    char* name;
};

namespace
{

/** Forwards to a stream the writer must not own, so the file's status can be read after the
    writer has finished its header; and remembers what the file stream does not report: a write or
    a seek that failed, and how far the file must reach.
*/
class Unowned final : public juce::OutputStream
{
public:
    Unowned (juce::OutputStream& targetToUse, bool& failedFlag, juce::int64& endToReach)
        : target (targetToUse),
          failed (failedFlag),
          end (endToReach)
    {
    }

    void flush() override { target.flush(); }
    bool setPosition (juce::int64 newPosition) override { return noted (target.setPosition (newPosition)); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write (const void* data, size_t numBytes) override
    {
        const bool written = noted (target.write (data, numBytes));
        end = std::max (end, target.getPosition());
        return written;
    }

private:
    bool noted (bool succeeded)
    {
        failed = failed || ! succeeded;
        return succeeded;
    }

    juce::OutputStream& target;
    bool& failed;
    juce::int64& end;
};

std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& target)
{
    const auto extension = target.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return std::make_unique<juce::WavAudioFormat>();
    if (extension == ".flac")
    {
#if JUCE_USE_FLAC
        return std::make_unique<juce::FlacAudioFormat>();
#else
        throw Failure {
            ("cannot write " + target.getFileName() + ": FLAC is not in this build; write .wav or .aiff").toStdString()
        };
#endif
    }
    if (extension == ".aiff" || extension == ".aif")
        return std::make_unique<juce::AiffAudioFormat>();
    throw Failure {
        ("cannot write " + target.getFileName() + ": the name must end in .wav, .flac or .aiff").toStdString()
    };
}

/** What a failed write says, in the user's terms. The framework's stream often records no error
    for a write the disk cut short, so a nearly full volume is named as the cause.
*/
juce::String whyWritingFailed (const juce::File& target, const juce::Result& status)
{
    const auto message = status.getErrorMessage();
    if (message.containsIgnoreCase ("no space left") ||
        (message.isEmpty() && target.getParentDirectory().getBytesFreeOnVolume() < 1024 * 1024))
        return "no space left on the device";
    if (message.containsIgnoreCase ("quota"))
        return "the disk quota is used up";
    return message.isNotEmpty() ? message.toLowerCase() : juce::String ("the file could not be written");
}

/** A hidden temporary beside the target, with a short name of its own: the framework's adds to
    the target's name, which a long name then takes past the file system's limit.
*/
juce::File temporaryBeside (const juce::File& target)
{
    // A generator per thread, as a batch's jobs name their files at once, and a serial number,
    // so that no two jobs of this run ever pick one name.
    thread_local juce::Random random (((juce::int64) std::random_device {}() << 32) ^ std::random_device {}());
    static std::atomic<juce::uint32> serial { 0 };
    for (;;)
    {
        const auto candidate = target.getSiblingFile (".orvalis-" + juce::String::toHexString ((int) ++serial) + "-" +
                                                      juce::String::toHexString (random.nextInt64()) + ".tmp");
        if (! candidate.exists())
            return candidate;
    }
}

/** Moves a finished temporary into place. A file it replaces keeps its permissions. */
void commitTemporary (juce::TemporaryFile& temporary, const juce::File& target)
{
    std::error_code error;
    const auto existing = SafeFiles::pathOf (target);
    if (std::filesystem::is_regular_file (existing, error))
        std::filesystem::permissions (SafeFiles::pathOf (temporary.getFile()),
                                      std::filesystem::status (existing, error).permissions(), error);
    if (! temporary.overwriteTargetFileWithTemporary())
        cannotWrite (target, "could not move the finished file into place");
}

/** A small file written whole to a hidden temporary beside its target; commit() moves it into place. */
class PendingFile
{
public:
    PendingFile (const juce::File& targetFile, const juce::MemoryBlock& data)
        : target (writableTarget (targetFile)),
          temporaryName (temporaryBeside (target)),
          listed (temporaryName),
          temporary (target, temporaryName)
    {
        {
            juce::FileOutputStream stream (temporary.getFile());
            if (stream.failedToOpen())
                cannotWrite (target, "the folder is not writable");
            const bool written = stream.write (data.getData(), data.getSize());
            stream.flush();
            if (! written || stream.getStatus().failed())
                cannotWrite (target, whyWritingFailed (target, stream.getStatus()));
        }
        // The stream may say nothing of a short write, as on a full disk: the size on disk tells.
        if (temporary.getFile().getSize() != (juce::int64) data.getSize())
            cannotWrite (target, whyWritingFailed (target, juce::Result::ok()));
    }

    void commit() { commitTemporary (temporary, target); }

private:
    juce::File target, temporaryName;
    ListedTemporary listed; // until the file is gone: members go in reverse
    juce::TemporaryFile temporary;
};

juce::MemoryBlock encodePng (const juce::File& target, const juce::Image& image)
{
    if (target.getFileExtension().toLowerCase() != ".png")
        throw Failure {
            ("cannot write " + target.getFileName() + ": a picture's name must end in .png").toStdString()
        };

    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, encoded))
        cannotWrite (target, "the PNG encoder failed");
    return encoded.getMemoryBlock();
}

} // namespace

int bitsFor (const juce::File& target, std::optional<int> requested)
{
    const auto format = formatFor (target);
    const auto depths = format->getPossibleBitDepths();
    const int bits = requested.value_or (depths.contains (32) ? 32 : 24);
    if (! depths.contains (bits))
        throw Failure { ("cannot write " + target.getFileName() + ": " + format->getFormatName() + " holds only " +
                         juce::String (depths.getLast()) + "-bit audio or less")
                            .toStdString() };
    return bits;
}

FileSink::FileSink (const juce::File& targetFile, double sampleRate, int numChannels, int bits)
    : target (writableTarget (targetFile)),
      integerSamples (bits < 32)
{
    const auto format = formatFor (target);

    temporary = std::make_unique<juce::TemporaryFile> (target, temporaryBeside (target));
    listed = std::make_unique<ListedTemporary> (temporary->getFile());
    file = std::make_unique<juce::FileOutputStream> (temporary->getFile());
    if (file->failedToOpen())
        fail ("the folder is not writable");

#if JUCE_MAJOR_VERSION >= 8
    // A format that cannot make the writer leaves the stream with its caller.
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<Unowned> (*file, writeFailed, endToReach);
    writer = format->createWriterFor (stream, juce::AudioFormatWriterOptions()
                                                  .withSampleRate (sampleRate)
                                                  .withNumChannels (numChannels)
                                                  .withBitsPerSample (bits));
#else
    auto stream = std::make_unique<Unowned> (*file, writeFailed, endToReach); // as above
    writer.reset (format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));
    if (writer != nullptr)
        stream.release();
#endif
    if (writer == nullptr)
        throw Failure { ("cannot write " + target.getFileName() + ": " + format->getFormatName() + " does not take " +
                         juce::String (bits) + "-bit audio at " + juce::String (sampleRate) + " Hz")
                            .toStdString() };
}

// Members go in reverse: the writer finishes its header into the still open file, and the
// temporary file, never moved into place, is deleted last.
FileSink::~FileSink() = default;

void FileSink::fail (const juce::String& why) const { cannotWrite (target, why); }

void FileSink::write (const juce::AudioBuffer<float>& block, int start, int count)
{
    if (integerSamples)
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = start; i < start + count; ++i)
                if (const auto magnitude = std::abs (block.getSample (c, i)); magnitude > 1.0f)
                {
                    ++clipped;
                    peak = std::max (peak, magnitude);
                }

    const bool encoded = writer->writeFromAudioSampleBuffer (block, start, count);
    if (file->getStatus().failed() || writeFailed)
        fail (whyWritingFailed (target, file->getStatus()));
    if (! encoded)
        fail (target.getParentDirectory().getBytesFreeOnVolume() < 1024 * 1024 ? "no space left on the device"
                                                                               : "the encoder failed");
}

void FileSink::commit()
{
    writer.reset();
    file->flush();
    if (file->getStatus().failed() || writeFailed)
        fail (whyWritingFailed (target, file->getStatus()));
    file.reset();
    // The stream drops a short write made while the writer seeks back to its header; the size
    // on disk shows it.
    if (temporary->getFile().getSize() < endToReach)
        fail (whyWritingFailed (target, juce::Result::ok()));
    commitTemporary (*temporary, target);
}

juce::String FileSink::clippingWarning() const
{
    if (clipped == 0)
        return {};
    return "warning: " + target.getFileName() + " clipped: " + juce::String (clipped) +
           " samples past full scale, peak " + juce::String (juce::Decibels::gainToDecibels (peak), 1) +
           " dBFS; lower --set outVol, or write 32-bit float WAV, which keeps them";
}

void writePng (const juce::File& target, const juce::Image& image)
{
    PendingFile (target, encodePng (target, image)).commit();
}

void removeTemporariesNow() noexcept
{
    for (auto& slot : temporaryNames)
        if (auto* name = slot.load(); name != nullptr)
#if JUCE_WINDOWS
            _unlink (name);
#else
            unlink (name);
#endif
}

juce::String renderToFile (AudioSource& source, const Settings& settings, const juce::File& output, int bits,
                           const juce::File& picture, const Progress& progress)
{
    // AIFF counts its bytes in 32 bits; WAV moves to RF64 and FLAC has no such limit.
    const auto bytes = outputLength (source, settings) * outputChannels (settings) * (bits / 8);
    if (output.hasFileExtension (".aiff;.aif") && bytes > 0xffff0000LL)
        throw Failure { ("cannot write " + output.getFileName() +
                         ": AIFF holds at most 4 GB of audio; choose WAV or FLAC for this length")
                            .toStdString() };
    if (picture != juce::File() && ! picture.getParentDirectory().isDirectory())
        cannotWrite (picture, "no such folder");

    FileSink audio (output, source.sampleRate(), outputChannels (settings), bits);
    std::optional<Spectrogram> spectrogram;
    std::vector<AudioSink*> sinks { &audio };
    if (picture != juce::File())
        sinks.push_back (&spectrogram.emplace (outputLength (source, settings), source.sampleRate()));

    render (source, settings, sinks, progress);

    // Both files wait beside their targets until both are whole.
    std::optional<PendingFile> png;
    if (spectrogram.has_value())
        png.emplace (picture, encodePng (picture, spectrogram->finish()));
    audio.commit();
    if (png.has_value())
        png->commit();
    return audio.clippingWarning();
}
} // namespace orvalis::render
