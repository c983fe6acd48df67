// A block through the built VST3 as the plainest host gives it: what the plug-in's client adds
// to the processor's own cost of a block.

#include "BenchSettings.h"

#include "RawHosts.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
/** The defaults in blocks of the argument's length, the transport running, no changes. */
void sessionVst3Block (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    raw::Vst3Host host (ORVALIS_VST3_PATH, bench::sampleRate, blockSize);
    juce::AudioBuffer<float> music (2, blockSize);
    bench::fillNoise (music, 2);
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            std::copy_n (music.getReadPointer (c), blockSize, host.input[(size_t) c].begin());
        host.prepareBlock (blockSize, {});
        benchmark::DoNotOptimize (host.processPrepared());
        benchmark::DoNotOptimize (host.output[0].data());
    }
}
} // namespace

BENCHMARK (sessionVst3Block)->Arg (32)->Arg (512)->Unit (benchmark::kMicrosecond);
