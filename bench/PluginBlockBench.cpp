// A block through the built VST3 as the plainest host gives it: what the plug-in's client adds
// to the processor's own cost of a block.

#include "BenchSettings.h"

#include "RawHosts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
/** Microseconds a block, over about a millisecond of them. */
template <typename Blocks>
double timeBlocks (Blocks& blocks)
{
    const int count = std::max (1, 16384 / blocks.blockSize);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        blocks.run();
    return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count() / count;
}

/** Blocks of the defaults through the built module, the transport running, no changes. */
struct Vst3Blocks
{
    explicit Vst3Blocks (int size)
        : blockSize (size),
          host (ORVALIS_VST3_PATH, bench::sampleRate, size),
          music (2, size)
    {
        bench::fillNoise (music, 2);
    }

    void run()
    {
        for (int c = 0; c < 2; ++c)
            std::copy_n (music.getReadPointer (c), blockSize, host.input[(size_t) c].begin());
        host.prepareBlock (blockSize, {});
        benchmark::DoNotOptimize (host.processPrepared());
        benchmark::DoNotOptimize (host.output[0].data());
    }

    int blockSize;
    raw::Vst3Host host;
    juce::AudioBuffer<float> music;
};

/** The transport as the VST3 host gives it: playing at 128 BPM in 4/4, moving on each block. */
struct Transport final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (128.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samples);
        info.setPpqPosition ((double) samples / bench::sampleRate * 128.0 / 60.0);
        return info;
    }

    juce::int64 samples = 0;
};

/** The same blocks through the processor alone, with the same transport. */
struct ProcessorBlocks
{
    explicit ProcessorBlocks (int size)
        : blockSize (size),
          music (2, size),
          buffer (2, size)
    {
        bench::prepare (processor, size);
        processor.setPlayHead (&transport);
        bench::fillNoise (music, 2);
    }

    void run()
    {
        buffer.makeCopyOf (music, true);
        processor.processBlock (buffer, midi);
        transport.samples += blockSize;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    int blockSize;
    Transport transport;
    VornelProcessor processor;
    juce::AudioBuffer<float> music, buffer;
    juce::MidiBuffer midi;
};

void sessionVst3Block (benchmark::State& state)
{
    Vst3Blocks blocks ((int) state.range (0));
    for (auto _ : state)
        blocks.run();
}

/** The fixed cost itself, through the VST3 (/0) or the processor alone (/1): the straight line
    through 32- and 512-sample blocks, all four timed in turn so that the machine's load, which
    drifts, falls on each alike, and each the fastest of its turns, which carry the least of it.
    Its time is the line's value at no samples.
*/
void sessionVst3Overhead (benchmark::State& state)
{
    Vst3Blocks vst3Small (32), vst3Large (512);
    ProcessorBlocks small (32), large (512);
    const bool throughVst3 = state.range (0) == 0;
    for (auto _ : state)
    {
        std::vector<double> times[4];
        for (int round = 0; round < 201; ++round)
        {
            times[0].push_back (timeBlocks (vst3Small));
            times[1].push_back (timeBlocks (vst3Large));
            times[2].push_back (timeBlocks (small));
            times[3].push_back (timeBlocks (large));
        }
        const auto fastest = [&times] (int which) {
            return *std::min_element (times[which].begin(), times[which].end());
        };
        const double t32 = fastest (throughVst3 ? 0 : 2), t512 = fastest (throughVst3 ? 1 : 3);
        state.SetIterationTime ((t32 - 32.0 * (t512 - t32) / (512.0 - 32.0)) * 1e-6);
    }
}
} // namespace

BENCHMARK (sessionVst3Block)->Arg (32)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (sessionVst3Overhead)->Arg (0)->Arg (1)->UseManualTime()->Iterations (1)->Unit (benchmark::kMicrosecond);
