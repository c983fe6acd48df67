// A minute of stereo audio through the heaviest factory program, as orvalis-render does it.

#include "render/Render.h"

#include <benchmark/benchmark.h>

namespace
{
void renderOneMinute (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr double seconds = 60.0;
    juce::AudioBuffer<float> input (2, (int) (seconds * sampleRate));
    juce::Random random (60);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

    orvalis::render::Settings settings;
    settings.program = orvalis::render::findProgram ("Feedback Scream"); // Series, 12 stages, both phasors, colour 0.6

    for (auto _ : state)
    {
        const auto output = orvalis::render::process (input, sampleRate, settings);
        benchmark::DoNotOptimize (output.getReadPointer (0));
    }
    state.counters["x_realtime"] =
        benchmark::Counter ((double) state.iterations() * seconds, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (renderOneMinute)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
