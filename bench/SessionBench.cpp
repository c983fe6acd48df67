// What a real session pays: a track of silence, the fixed cost of a small block, many
// instances at once, as ratios and costs the benchmark prints on lines of their own.

#include "Session.h"

#include "BenchSettings.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using namespace bench;

constexpr int musicBlock = 512;

/** The heaviest setting on music (/0), or on digital silence that has followed music for
    ten seconds (/1), long enough for every voice to have rung out.
*/
void sessionSilence (benchmark::State& state)
{
    VornelProcessor processor;
    useHeaviest (processor);
    prepare (processor, musicBlock);
    juce::AudioBuffer<float> music (2, musicBlock), buffer (2, musicBlock);
    fillNoise (music, 1);
    juce::MidiBuffer midi;
    const bool silent = state.range (0) == 1;
    if (silent)
    {
        buffer.makeCopyOf (music, true);
        processor.processBlock (buffer, midi);
        for (int block = 0; block < (int) (10.0 * sampleRate) / musicBlock; ++block)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    }
    for (auto _ : state)
    {
        if (silent)
            buffer.clear();
        else
            buffer.makeCopyOf (music, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

/** The defaults in blocks of the argument's length, for the fixed cost a block carries. */
void sessionBlock (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    VornelProcessor processor;
    prepare (processor, blockSize);
    juce::AudioBuffer<float> music (2, blockSize), buffer (2, blockSize);
    fillNoise (music, 2);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        buffer.makeCopyOf (music, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

/** A block through each of the argument's number of instances in turn, as a session's many
    tracks are: each with its own state and its own buffer.
*/
void sessionInstances (benchmark::State& state)
{
    const auto count = (size_t) state.range (0);
    std::vector<std::unique_ptr<VornelProcessor>> processors;
    std::vector<juce::AudioBuffer<float>> music, buffers;
    for (size_t i = 0; i < count; ++i)
    {
        processors.push_back (std::make_unique<VornelProcessor>());
        prepare (*processors.back(), musicBlock);
        music.emplace_back (2, musicBlock);
        fillNoise (music.back(), (int) i + 3);
        buffers.emplace_back (2, musicBlock);
    }
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
        {
            buffers[i].makeCopyOf (music[i], true);
            processors[i]->processBlock (buffers[i], midi);
            benchmark::DoNotOptimize (buffers[i].getReadPointer (0));
        }
    }
}
} // namespace

BENCHMARK (sessionSilence)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (sessionBlock)->Arg (32)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (sessionInstances)->Arg (1)->Arg (128)->Unit (benchmark::kMicrosecond);

void printSessionFigures (const std::map<std::string, double>& t)
{
    const auto has = [&t] (const char* name) { return t.count (name) != 0; };
    if (has ("sessionSilence/0") && has ("sessionSilence/1"))
        std::printf ("silence ratio %.3f\n", t.at ("sessionSilence/1") / t.at ("sessionSilence/0"));
    if (has ("sessionBlock/32") && has ("sessionBlock/512"))
    {
        // A straight line through both lengths: what a block costs before its first sample.
        const double perSample = (t.at ("sessionBlock/512") - t.at ("sessionBlock/32")) / (512.0 - 32.0);
        std::printf ("block overhead %.0f ns\n", (t.at ("sessionBlock/32") - 32.0 * perSample) * 1e3);
    }
    const char* vst3 = "sessionVst3Overhead/0/iterations:1/manual_time";
    const char* alone = "sessionVst3Overhead/1/iterations:1/manual_time";
    if (has (vst3))
        std::printf ("vst3 block overhead %.0f ns\n", t.at (vst3) * 1e3);
    if (has (vst3) && has (alone))
        std::printf ("vst3 client's share %.0f ns (the processor alone, timed alongside: %.0f ns)\n",
                     (t.at (vst3) - t.at (alone)) * 1e3, t.at (alone) * 1e3);
    if (has ("sessionInstances/1") && has ("sessionInstances/128"))
        std::printf ("instances128 ratio %.3f\n",
                     t.at ("sessionInstances/128") / (128.0 * t.at ("sessionInstances/1")));
    for (const char* tick : { "sessionPanelTick/1/real_time", "timerTickWithRepaint/1/real_time" })
        if (has (tick))
        {
            std::printf ("panel tick %.3f ms\n", t.at (tick) / 1000.0);
            break;
        }
    if (has ("sessionPanelOpen/iterations:5/manual_time"))
        std::printf ("panel open %.1f ms\n", t.at ("sessionPanelOpen/iterations:5/manual_time"));
}
