#include "InputReading.h"

#include "FilePaths.h"
#include "InputDecoders.h"
#include "InputHeaders.h"
#include "Stopping.h"

#include <cerrno>
#include <optional>

namespace orvalis::render
{
namespace
{
[[noreturn]] void cannotRead (const juce::File& file, const juce::String& why)
{
    throw Failure { ("cannot read " + file.getFullPathName() + ": " + why).toStdString(), unreadable };
}

/** The frames the file really holds, for the formats whose header states a length the data
    may not reach. Mapping the data (without touching it) clips the range to the file's end.
*/
std::optional<juce::int64> framesPresent (juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader,
                                          const juce::File& file)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (format->getFormatName() != reader.getFormatName())
            continue;

        std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format->createMemoryMappedReader (file));
        if (mapped != nullptr && mapped->mapEntireFile())
            return mapped->getMappedSection().getEnd();
    }
    return std::nullopt;
}

/** A file read as it is, but for a few 32-bit little-endian sizes in its header. */
class MendedStream final : public juce::InputStream
{
public:
    MendedStream (std::unique_ptr<juce::InputStream> source, std::vector<std::pair<juce::int64, juce::uint32>> sizes)
        : input (std::move (source)),
          mended (std::move (sizes))
    {
    }

    juce::int64 getTotalLength() override { return input->getTotalLength(); }
    bool isExhausted() override { return input->isExhausted(); }
    juce::int64 getPosition() override { return input->getPosition(); }
    bool setPosition (juce::int64 position) override { return input->setPosition (position); }

    int read (void* destination, int bytes) override
    {
        const auto start = input->getPosition();
        const auto got = input->read (destination, bytes);
        for (const auto& [at, value] : mended)
            for (int i = 0; i < 4; ++i)
                if (const auto offset = at + i - start; got > 0 && offset >= 0 && offset < got)
                    static_cast<char*> (destination)[offset] = (char) ((value >> (8 * i)) & 0xff);
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> input;
    std::vector<std::pair<juce::int64, juce::uint32>> mended;
};

/** A stream that ends as soon as a stop is asked for, so that a decoder searching a large file
    for something it never finds gives up at once.
*/
class EndsOnStop final : public juce::InputStream
{
public:
    explicit EndsOnStop (std::unique_ptr<juce::InputStream> source)
        : input (std::move (source))
    {
    }

    // Once stopped, it stands at its end whatever a reader asks: the framework's readers walk
    // chunks for as long as the position is short of the end.
    juce::int64 getTotalLength() override { return input->getTotalLength(); }
    bool isExhausted() override { return stopRequested() || input->isExhausted(); }
    juce::int64 getPosition() override { return stopRequested() ? input->getTotalLength() : input->getPosition(); }
    bool setPosition (juce::int64 position) override { return ! stopRequested() && input->setPosition (position); }
    int read (void* destination, int bytes) override
    {
        if (! stopRequested())
            return input->read (destination, bytes);
        // The Ogg decoder takes an empty read for the end of the file, where it searches back and
        // forth for a page for ever; an empty read with errno set is an error, which ends it.
        errno = EINTR;
        return 0;
    }

private:
    std::unique_ptr<juce::InputStream> input;
};
} // namespace

FileSource::FileSource (const juce::File& fileToRead)
    : file (fileToRead)
{
    if (const auto why = whyNotAFile (file); why.isNotEmpty())
        cannotRead (file, why);
    if (! file.existsAsFile())
        cannotRead (file, "no such file");

    std::unique_ptr<juce::InputStream> stream = file.createInputStream();
    if (stream == nullptr)
        cannotRead (file, file.hasReadAccess() ? "the file cannot be opened" : "permission denied");
    const auto wav = readWavHeader (file);
    if (stopRequested())
        throw stopped(); // its walk through the chunks broke off
    if (wav.fault.isNotEmpty())
        cannotRead (file, wav.fault);
    const auto aiff = readAiffHeader (file);
    if (stopRequested())
        throw stopped();
    if (aiff.fault.isNotEmpty())
        cannotRead (file, aiff.fault);

    // Told from the header itself: the framework's readers would take a field wider than 16 bits,
    // or refuse the file as no audio at all.
    const auto badLayout = [this] (int channels, double rate) {
        if (channels < 1 || channels > 2)
            cannotRead (file, juce::String (channels) + " channels; the effect takes mono or stereo");
        if (! (rate >= lowestSampleRate && rate <= highestSampleRate))
            cannotRead (file, "unsupported sample rate of " + juce::String (rate) + " Hz; the effect takes " +
                                  juce::String (lowestSampleRate) + " to " + juce::String (highestSampleRate) + " Hz");
    };
    if (wav.isWav && wav.channels != 0)
        badLayout (wav.channels, lowestSampleRate);
    if (aiff.hasFormat)
        badLayout (aiff.channels, aiff.sampleRate);

    // By what the file holds, whatever its name says.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto format = formatAnnounced (*stream);
    if (format == nullptr)
        cannotRead (file, whyUnreadable (wav));
    if (! wav.sizesToMend.empty())
        stream = std::make_unique<MendedStream> (std::move (stream), wav.sizesToMend);
    reader.reset (format->createReaderFor (new EndsOnStop (std::move (stream)), true));
    if (stopRequested())
        throw stopped();
    if (reader == nullptr)
        cannotRead (file, whyUnreadable (wav));
    badLayout ((int) reader->numChannels, reader->sampleRate);
    if (reader->lengthInSamples < 0)
        cannotRead (file, "the header gives a negative length");

    if (wav.sizesToMend.empty())
    {
        available = std::min (reader->lengthInSamples, framesPresent (formats, *reader, file).value_or (INT64_MAX));
        streamed = wav.riffEndsEarly;
    }
    else
    {
        // The framework's mapped reader would read the header unmended.
        available = std::min (reader->lengthInSamples, wav.framesInFile);
        streamed = true;
    }

    std::optional<DecoderCheck> check;
#if ORVALIS_HAS_LIBFLAC
    if (reader->getFormatName().containsIgnoreCase ("FLAC"))
        check = checkFlac (file);
#endif
#if ORVALIS_HAS_VORBISFILE
    if (reader->getFormatName().containsIgnoreCase ("Ogg"))
        check = checkOggVorbis (file);
#endif
    if (stopRequested())
        throw stopped();
    if (check.has_value())
    {
        if (check->damaged)
            cannotRead (file, "the " + reader->getFormatName().upToFirstOccurrenceOf (" file", false, true) +
                                  " stream is damaged " +
                                  juce::String ((double) check->errorAt / reader->sampleRate, 2) +
                                  " s in; its samples cannot be trusted");
        available = std::min (available, check->frames);
        brokenOff = check->cutShort();
        checksumFails = check->checksumFails;
        framesUnread = std::max ((juce::int64) 0, check->frames - reader->lengthInSamples);
    }
    if (available == 0 && framesUnread > 0)
        cannotRead (file, "its header gives a length of 0 frames, and its stream holds " + juce::String (framesUnread) +
                              ", which this reader does not go beyond");
    if (available == 0 && (brokenOff || framesMissing() > 0))
        cannotRead (file, "no audio in the file: it is cut short or damaged before its first frame");
    // Never an empty render of a file that holds audio.
    if (available == 0 && wav.dataBytes > 0)
        cannotRead (file, "a damaged WAV header: it gives no whole frame for the " + juce::String (wav.dataBytes) +
                              " bytes of audio it holds");
}

juce::String FileSource::truncationWarning() const
{
    if (framesMissing() > 0)
        return "warning: " + file.getFileName() + " ends early: its header promises " +
               juce::String (reader->lengthInSamples) + " frames but it holds " + juce::String (available) +
               "; rendered those, " + juce::String ((double) framesMissing() / reader->sampleRate, 3) +
               " s are missing";
    if (streamed)
        return "warning: " + file.getFileName() + " has a header written before its sizes were known; read it to the " +
               "end of the file, " + juce::String ((double) available / reader->sampleRate, 3) + " s";
    if (brokenOff)
        return "warning: " + file.getFileName() + " ends early: its stream breaks off, cut short or damaged, after " +
               juce::String ((double) available / reader->sampleRate, 3) + " s; rendered those";
    if (framesUnread > 0)
        return "warning: " + file.getFileName() + " may be damaged: its header gives " +
               juce::String (reader->lengthInSamples) + " frames, and its stream holds " +
               juce::String (reader->lengthInSamples + framesUnread) + "; rendered those the header gives";
    if (checksumFails)
        return "warning: " + file.getFileName() +
               " may be damaged: its audio does not match the MD5 checksum its header carries";
    return {};
}

void FileSource::read (juce::AudioBuffer<float>& block, int count)
{
    if (! reader->read (block.getArrayOfWritePointers(), numChannels(), position, count))
        cannotRead (file, "the audio data is damaged");
    position += count;
}

//==============================================================================
BufferSource::BufferSource (juce::AudioBuffer<float> audioToPlay, double sampleRate)
    : audio (std::move (audioToPlay)),
      rate (sampleRate)
{
}

void BufferSource::read (juce::AudioBuffer<float>& block, int count)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        block.copyFrom (c, 0, audio, c, position, count);
    position += count;
}
} // namespace orvalis::render
