#include "Pipeline.h"

#include "Spectrogram.h"

#include "processor/PluginProcessor.h"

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

void replaceAtomically (const juce::File& target, const juce::MemoryBlock& data)
{
    const auto fail = [&target] (const juce::String& why) {
        throw Failure { ("cannot write " + target.getFullPathName() + ": " + why).toStdString(), unwritable };
    };
    if (! target.getParentDirectory().isDirectory())
        fail ("no such folder");

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream (temporary.getFile());
        if (stream.failedToOpen())
            fail ("the folder is not writable");
        stream.write (data.getData(), data.getSize());
        stream.flush();
        if (stream.getStatus().failed())
            fail (stream.getStatus().getErrorMessage());
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        fail ("could not move the finished file into place");
}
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

    writer.reset (format->createWriterFor (new Unowned (*file), sampleRate, (unsigned int) numChannels, bits, {}, 0));
    if (writer == nullptr)
        throw Failure { ("cannot write " + target.getFileName() + ": " + format->getFormatName() + " does not take " +
                         juce::String (bits) + "-bit audio at " + juce::String (sampleRate) + " Hz")
                            .toStdString() };
}

// Members go in reverse: the writer finishes its header into the still open file, and the
// temporary file, never moved into place, is deleted last.
FileSink::~FileSink() = default;

void FileSink::fail (const juce::String& why) const
{
    throw Failure { ("cannot write " + target.getFullPathName() + ": " + why).toStdString(), unwritable };
}

void FileSink::write (const juce::AudioBuffer<float>& block, int count)
{
    if (! writer->writeFromAudioSampleBuffer (block, 0, count))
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
    if (target.getFileExtension().toLowerCase() != ".png")
        throw Failure {
            ("cannot write " + target.getFileName() + ": a picture's name must end in .png").toStdString()
        };

    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, encoded))
        throw Failure { ("cannot write " + target.getFileName() + ": the PNG encoder failed").toStdString(),
                        unwritable };
    replaceAtomically (target, encoded.getMemoryBlock());
}

//==============================================================================
juce::int64 outputLength (const AudioSource& source, const Settings& settings)
{
    return source.length() + (juce::int64) std::llround (std::max (0.0, settings.tailSeconds) * source.sampleRate());
}

int outputChannels (const Settings& settings) { return settings.monoOut ? 1 : 2; }

void render (AudioSource& source, const Settings& settings, const std::vector<AudioSink*>& sinks,
             const Progress& progress)
{
    const int numIns = source.numChannels();
    const int numOuts = outputChannels (settings);
    if (numIns > numOuts)
        throw Failure { "--mono-out needs a mono input: the effect runs mono to mono, mono to stereo or stereo to "
                        "stereo" };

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

    juce::AudioBuffer<float> block (numOuts, blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 start = 0; start < totalLength; start += blockSize)
    {
        const auto length = (int) std::min ((juce::int64) blockSize, totalLength - start);
        block.setSize (numOuts, length, false, false, true);
        block.clear();

        const auto fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) length, inputLength - start);
        if (fromInput > 0)
            source.read (block, fromInput);

        if (playHead.has_value())
            playHead->moveTo (start);
        processor.processBlock (block, midi);

        for (auto* sink : sinks)
            sink->write (block, length);

        if (progress)
            progress (start + length);
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
}

void renderToFile (AudioSource& source, const Settings& settings, const juce::File& output, int bits,
                   const juce::File& picture, const Progress& progress)
{
    FileSink audio (output, source.sampleRate(), outputChannels (settings), bits);
    std::optional<Spectrogram> spectrogram;
    std::vector<AudioSink*> sinks { &audio };
    if (picture != juce::File())
        sinks.push_back (&spectrogram.emplace (outputLength (source, settings), source.sampleRate()));

    render (source, settings, sinks, progress);
    audio.commit();
    if (spectrogram.has_value())
        writePng (picture, spectrogram->finish());
}
} // namespace orvalis::render
