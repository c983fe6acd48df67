#include "Pipeline.h"

#include "Spectrogram.h"

#include "processor/PluginProcessor.h"

#include <atomic>
#include <filesystem>

namespace orvalis::render
{
namespace
{
/** A host's transport that moves on by each block it hands out. */
class SimulatedPlayHead final : public juce::AudioPlayHead
{
public:
    SimulatedPlayHead (double bpmToUse, double startPpq, bool isPlaying, double rate)
        : bpm (bpmToUse),
          ppqAtStart (startPpq),
          playing (isPlaying),
          sampleRate (rate)
    {
    }

    void moveTo (juce::int64 samplesBefore) noexcept { position = samplesBefore; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppqAtStart + (double) position / sampleRate * bpm / 60.0);
        info.setTimeInSamples (position);
        info.setIsPlaying (playing);
        return info;
    }

private:
    double bpm, ppqAtStart;
    bool playing;
    double sampleRate;
    juce::int64 position = 0;
};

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

/** Forwards to a stream the writer must not own, so the file's status can be read after the
    writer has finished its header.
*/
class Unowned final : public juce::OutputStream
{
public:
    explicit Unowned (juce::OutputStream& targetToUse)
        : target (targetToUse)
    {
    }

    void flush() override { target.flush(); }
    bool setPosition (juce::int64 newPosition) override { return target.setPosition (newPosition); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return target.write (data, numBytes); }

private:
    juce::OutputStream& target;
};

std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& target)
{
    const auto extension = target.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return std::make_unique<juce::WavAudioFormat>();
    if (extension == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();
    if (extension == ".aiff" || extension == ".aif")
        return std::make_unique<juce::AiffAudioFormat>();
    throw Failure {
        ("cannot write " + target.getFileName() + ": the name must end in .wav, .flac or .aiff").toStdString()
    };
}

[[noreturn]] void cannotWrite (const juce::File& target, const juce::String& why)
{
    throw Failure { ("cannot write " + target.getFullPathName() + ": " + why).toStdString(), unwritable };
}

/** A small file written whole to a hidden temporary beside its target; commit() moves it into place. */
class PendingFile
{
public:
    PendingFile (const juce::File& targetFile, const juce::MemoryBlock& data)
        : target (targetFile),
          temporary (target, juce::TemporaryFile::useHiddenFile)
    {
        if (! target.getParentDirectory().isDirectory())
            cannotWrite (target, "no such folder");

        juce::FileOutputStream stream (temporary.getFile());
        if (stream.failedToOpen())
            cannotWrite (target, "the folder is not writable");
        stream.write (data.getData(), data.getSize());
        stream.flush();
        if (stream.getStatus().failed())
            cannotWrite (target, stream.getStatus().getErrorMessage());
    }

    void commit()
    {
        if (! temporary.overwriteTargetFileWithTemporary())
            cannotWrite (target, "could not move the finished file into place");
    }

private:
    juce::File target;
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

std::atomic<bool> stopping { false };
} // namespace

//==============================================================================
FileSource::FileSource (const juce::File& fileToRead)
    : file (fileToRead)
{
    if (! file.existsAsFile())
        cannotRead (file, "no such file");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    reader.reset (formats.createReaderFor (file));
    if (reader == nullptr)
        cannotRead (file, "not a WAV, FLAC, AIFF or Ogg Vorbis file");
    if (reader->numChannels < 1 || reader->numChannels > 2)
        cannotRead (file, juce::String (reader->numChannels) + " channels; the effect takes mono or stereo");
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0 || reader->lengthInSamples < 0)
        cannotRead (file, "unsupported sample rate or length");

    available = std::min (reader->lengthInSamples, framesPresent (formats, *reader, file).value_or (INT64_MAX));
}

juce::String FileSource::truncationWarning() const
{
    if (framesMissing() <= 0)
        return {};
    return "warning: " + file.getFileName() + " ends early: its header promises " +
           juce::String (reader->lengthInSamples) + " frames but it holds " + juce::String (available) +
           "; rendered those, " + juce::String ((double) framesMissing() / reader->sampleRate, 3) + " s are missing";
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

//==============================================================================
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
    : target (targetFile)
{
    const auto format = formatFor (target);
    if (! target.getParentDirectory().isDirectory())
        fail ("no such folder");

    temporary = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);
    file = std::make_unique<juce::FileOutputStream> (temporary->getFile());
    if (file->failedToOpen())
        fail ("the folder is not writable");

    // A format that cannot make the writer leaves the stream with its caller.
    auto stream = std::make_unique<Unowned> (*file);
    writer.reset (format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));
    if (writer != nullptr)
        stream.release();
    else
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
    if (! writer->writeFromAudioSampleBuffer (block, start, count))
        fail ("the encoder failed");
    if (file->getStatus().failed())
        fail (file->getStatus().getErrorMessage());
}

void FileSink::commit()
{
    writer.reset();
    file->flush();
    if (file->getStatus().failed())
        fail (file->getStatus().getErrorMessage());
    file.reset();
    if (! temporary->overwriteTargetFileWithTemporary())
        fail ("could not move the finished file into place");
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    const std::filesystem::path pa (a.getFullPathName().toStdString()), pb (b.getFullPathName().toStdString());
    if (std::filesystem::exists (pa, error) && std::filesystem::exists (pb, error))
        return std::filesystem::equivalent (pa, pb, error);
    return a == b;
}

void writePng (const juce::File& target, const juce::Image& image)
{
    PendingFile (target, encodePng (target, image)).commit();
}

void requestStop() noexcept { stopping = true; }

//==============================================================================
juce::int64 outputLength (const AudioSource& source, const Settings& settings)
{
    return source.length() + (juce::int64) std::llround (std::max (0.0, settings.tailSeconds) * source.sampleRate());
}

int outputChannels (const Settings& settings) { return settings.monoOut ? 1 : 2; }

void checkLayout (const AudioSource& source, const Settings& settings, const juce::String& sourceName)
{
    if (source.numChannels() > outputChannels (settings))
        throw Failure { ("--mono-out needs a mono input, and " + sourceName +
                         " is stereo: the effect runs mono to mono, mono to stereo or stereo to stereo")
                            .toStdString() };
}

void render (AudioSource& source, const Settings& settings, const std::vector<AudioSink*>& sinks,
             const Progress& progress)
{
    const int numIns = source.numChannels();
    const int numOuts = outputChannels (settings);
    checkLayout (source, settings, "the input");

    const double sampleRate = source.sampleRate();
    const juce::int64 inputLength = source.length();
    const juce::int64 totalLength = outputLength (source, settings);
    const int blockSize = juce::jlimit (1, 65536, settings.blockSize);

    VornelProcessor processor;
    processor.setPlayConfigDetails (numIns, numOuts, sampleRate, blockSize);
    (void) applySettings (processor, settings);

    std::optional<SimulatedPlayHead> playHead;
    if (settings.bpm.has_value())
    {
        playHead.emplace (*settings.bpm, settings.ppq, settings.playing, sampleRate);
        processor.setPlayHead (&*playHead);
    }

    processor.prepareToPlay (sampleRate, blockSize);

    // The first `latency` frames out are the processor's delay, not the input: they are run
    // but not kept, and as many more frames of silence are run at the end.
    const auto latency = (juce::int64) std::max (0, processor.getLatencySamples());
    const auto framesToRun = totalLength + latency;

    juce::AudioBuffer<float> block (numOuts, blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 start = 0; start < framesToRun; start += blockSize)
    {
        const auto length = (int) std::min ((juce::int64) blockSize, framesToRun - start);
        block.setSize (numOuts, length, false, false, true);
        block.clear();

        const auto fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) length, inputLength - start);
        if (fromInput > 0)
            source.read (block, fromInput);

        if (stopping.load (std::memory_order_relaxed))
            throw Failure { "interrupted; nothing was written", interrupted };

        if (playHead.has_value())
            playHead->moveTo (start);
        processor.processBlock (block, midi);

        const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) length, latency - start);
        if (length > skip)
            for (auto* sink : sinks)
                sink->write (block, skip, length - skip);

        if (progress)
            progress (std::min (totalLength, start + length));
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
}

void renderToFile (AudioSource& source, const Settings& settings, const juce::File& output, int bits,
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
}
} // namespace orvalis::render
