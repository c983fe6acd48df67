/*
 * Streams a source through a fresh processor block by block and hands the results to the sinks,
 * with the processor's latency trimmed from the front. The render loop owns one reused buffer: the
 * source fills it, the processor works in place, and each sink then reads the same frames. An
 * optional play head gives the processor a transport position that advances with the loop.
 * Settings are applied before the processor is prepared, and its latency is read after that.
 */
#include "Processing.h"

#include "Failure.h"
#include "Stopping.h"

#include "processor/PluginProcessor.h"

#include <optional>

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
        // Samples become seconds, then quarter notes: at 120 bpm and 48000 Hz, position 24000 is
        // 0.5 s, so 1.0 past the starting PPQ.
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
} // namespace

juce::int64 outputLength (const AudioSource& source, const Settings& settings)
{
    // A negative tail counts as none; the length is rounded to whole frames, so 0.5 s at 44100 Hz
    // adds 22050.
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
        // The last block may be shorter; the final argument lets the buffer shrink without
        // reallocating.
        block.setSize (numOuts, length, false, false, true);
        // The source fills only its own channels and frames, so clearing keeps the last block's
        // output out of the tail and of a second channel that a mono input leaves unfilled.
        block.clear();

        // With 1000 input frames and blocks of 512, this gives 512, then 488, then 0 for the tail.
        const auto fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) length, inputLength - start);
        if (fromInput > 0)
            source.read (block, fromInput);

        if (stopRequested())
            throw stopped();

        if (playHead.has_value())
            playHead->moveTo (start);
        processor.processBlock (block, midi);

        // A latency of 600 with blocks of 512 skips the whole first block and 88 frames of the
        // second, so the sinks receive exactly totalLength frames.
        const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) length, latency - start);
        if (length > skip)
            for (auto* sink : sinks)
                sink->write (block, skip, length - skip);

        // Capped because the loop also runs the latency frames.
        if (progress)
            progress (std::min (totalLength, start + length));
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
}
} // namespace orvalis::render
