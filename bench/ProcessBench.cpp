// What one block costs: the defaults, the heaviest setting, and JUCE's own phaser as the
// in-run yardstick, since this machine is shared and absolute times drift.

#include "BenchSettings.h"
#include "Session.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <map>
#include <thread>

namespace
{
using namespace bench;

constexpr int blockSize = 512;

juce::AudioBuffer<float> noiseBlock()
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    fillNoise (buffer, 1);
    return buffer;
}

/** Seconds of audio per second of work: the real-time factor. */
void reportRates (benchmark::State& state)
{
    // A sample here is one stereo frame. 1000 iterations make 512000 samples, or 10.67 s of audio;
    // kIsRate then divides by the measured time, so 0.1 s of work reports about 107.
    const auto samples = (double) state.iterations() * blockSize;
    state.counters["x_realtime"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
}

void runProcessor (benchmark::State& state, VornelProcessor& processor)
{
    prepare (processor, blockSize);
    const auto source = noiseBlock();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRates (state);
}

/** The engine's path as the benchmark's argument: 0 the vector engine, 1 the scalar reference,
    2 the vector engine with the portable batch maths, as on a processor without AVX2.
*/
void choosePath (benchmark::State& state, VornelProcessor& processor)
{
    // Only 1 selects the reference; 0 and 2 both take the vector path, and 2 then also replaces
    // the batch maths.
    processor.engine.path = state.range (0) == 1 ? PhaserEngine::Path::reference : PhaserEngine::Path::vector;
    if (state.range (0) == 2)
        processor.engine.maths = &BatchMaths::portable();
}

void processDefaults (benchmark::State& state)
{
    VornelProcessor processor;
    choosePath (state, processor);
    runProcessor (state, processor);
}

void processHeaviest (benchmark::State& state)
{
    VornelProcessor processor;
    useHeaviest (processor);
    choosePath (state, processor);
    runProcessor (state, processor);
}

/** The heaviest setting in each routing, by the choice's index: "Series" to "Dual In". */
void processRouting (benchmark::State& state)
{
    VornelProcessor processor;
    useHeaviest (processor);
    setPlain (processor, "routing", (float) state.range (0));
    runProcessor (state, processor);
}

/** The defaults at full colour, with the colour stage at the host rate (/0) or clean (/1). */
void processFullColour (benchmark::State& state)
{
    VornelProcessor processor;
    setPlain (processor, "colour", 1.0f);
    processor.setCleanColour (state.range (0) == 1);
    runProcessor (state, processor);
}

// Mirrors runProcessor: same noise, block size, channel count and copy per pass, so the two times
// differ by the processing alone.
void jucePhaser (benchmark::State& state)
{
    juce::dsp::Phaser<float> phaser;
    phaser.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    phaser.setRate (0.35f);
    phaser.setDepth (0.75f);
    phaser.setFeedback (0.35f);
    phaser.setMix (0.5f);

    const auto source = noiseBlock();
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        // The block only refers to the buffer's memory, so the phaser's output lands in the buffer
        // itself.
        juce::dsp::AudioBlock<float> block (buffer);
        phaser.process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRates (state);
}

/** Keeps each benchmark's time per block so the comparison can be printed at the end. With
    repetitions it keeps the fastest: on a shared machine the others carry its neighbours' load.
*/
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            // Repetitions also yield aggregates such as the mean and the deviation. Those are not
            // timings of a run and must not compete for the minimum.
            if (run.run_type != Run::RT_Iteration)
                continue;
            const auto name = run.benchmark_name();
            const auto kept = nsPerBlock.find (name);
            // Repetitions share one name. Times of 52, 47 and 50 leave 47 in the map, together
            // with the counters of that same run.
            if (kept == nsPerBlock.end() || run.GetAdjustedRealTime() < kept->second)
            {
                nsPerBlock[name] = run.GetAdjustedRealTime();
                counters[name] = run.counters;
            }
        }
        // The base class still prints its usual table.
        ConsoleReporter::ReportRuns (runs);
    }

    // Values are in the unit each benchmark was registered with: microseconds for the process
    // benchmarks, milliseconds for the renders and bakes. Code that reads the map has to convert
    // accordingly.
    std::map<std::string, double> nsPerBlock;
    std::map<std::string, benchmark::UserCounters> counters;
};
} // namespace

BENCHMARK (processDefaults)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (processHeaviest)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (processRouting)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (processFullColour)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (jucePhaser)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // The panel benchmarks build components and timers, as a host's message thread would.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    // Times are in microseconds per block of 512 stereo samples.
    const auto& t = reporter.nsPerBlock;
    // Each against the yardstick in the same run, as the machine's speed drifts between runs.
    std::printf ("\n");
    const double peerBlock = t.count ("jucePhaser") != 0 ? t.at ("jucePhaser") : 0.0;
    for (const auto& [name, microseconds] : t)
    {
        if (name.rfind ("process", 0) != 0 && name != "jucePhaser")
            continue;
        const double nsPerSample = microseconds * 1e3 / blockSize;
        std::printf ("%-19s %7.1f ns per stereo sample, %6.1f x real time at 48 kHz", name.c_str(), nsPerSample,
                     1e9 / (nsPerSample * sampleRate));
        if (peerBlock > 0.0)
            std::printf (", %5.2f x juce::dsp::Phaser's time", microseconds / peerBlock);
        std::printf ("\n");
    }

    if (t.count ("processHeaviest/0") != 0 && t.count ("jucePhaser") != 0)
    {
        // Per voice and all-pass section: ours runs four voices of twelve sections in the
        // heaviest setting, the yardstick two channels of six.
        const double ours = t.at ("processHeaviest/0") * 1e3 / (blockSize * 4.0 * 12.0);
        const double peer = t.at ("jucePhaser") * 1e3 / (blockSize * 2.0 * 6.0);
        std::printf ("per voice-stage: heaviest %.2f ns, juce::dsp::Phaser %.2f ns, ratio %.2f (below 1 is faster)\n",
                     ours, peer, ours / peer);
    }

    if (t.count ("processFullColour/0") != 0 && t.count ("processFullColour/1") != 0)
        std::printf ("clean colour at colour 1: %.1f ns per stereo sample more, %.2f x the whole work at full colour\n",
                     (t.at ("processFullColour/1") - t.at ("processFullColour/0")) * 1e3 / blockSize,
                     (t.at ("processFullColour/1") - t.at ("processFullColour/0")) / t.at ("processFullColour/0"));

    for (const char* setting : { "processDefaults", "processHeaviest" })
    {
        const std::string vector = std::string (setting) + "/0", reference = std::string (setting) + "/1",
                          portable = std::string (setting) + "/2";
        if (t.count (vector) != 0 && t.count (reference) != 0)
            std::printf ("%s: the vector engine runs %.2f x as fast as the scalar reference (/1)\n", setting,
                         t.at (reference) / t.at (vector));
        if (t.count (portable) != 0 && t.count (reference) != 0)
            std::printf ("%s: with the portable batch maths (/2) it runs %.2f x as fast (%s here)\n", setting,
                         t.at (reference) / t.at (portable), BatchMaths::best().name);
    }

    const auto& counters = reporter.counters;
    if (t.count ("streamTenMinutes/iterations:1/real_time") != 0)
    {
        const auto& c = counters.at ("streamTenMinutes/iterations:1/real_time");
        std::printf ("render of 10 min stereo at 48 kHz, heaviest program, streamed to a WAV: %.1f x real time, "
                     "peak resident memory %.0f MB\n",
                     c.at ("x_realtime").value, c.at ("peak_MB").value);
    }
    if (t.count ("spectrogramOfAnHour/iterations:1/real_time") != 0)
        std::printf ("spectrogram of 1 hour at 48 kHz: %.1f s\n",
                     t.at ("spectrogramOfAnHour/iterations:1/real_time") / 1000.0);
    const std::string oneJob = "batchOfFour/1/iterations:2/real_time", twoJobs = "batchOfFour/2/iterations:2/real_time";
    if (t.count (oneJob) != 0 && t.count (twoJobs) != 0)
        std::printf ("batch of 4 files on %u cores: -j 2 runs %.2f x as fast as -j 1\n",
                     std::thread::hardware_concurrency(), t.at (oneJob) / t.at (twoJobs));
    for (const auto& [name, time] : t)
    {
        if (name.rfind ("bakeArtwork", 0) == 0)
        {
            // bakeArtwork/<zoom %>/<screen scale>/...
            int zoom = 0, screen = 0;
            std::sscanf (name.c_str(), "bakeArtwork/%d/%d", &zoom, &screen);
            const auto scale = reporter.counters.at (name).at ("bake_scale").value;
            std::printf ("panel bake for %d %% on a %dx screen, %d x %d: %.1f ms (goal: under %d ms)\n", zoom, screen,
                         (int) std::lround (1100 * scale), (int) std::lround (784 * scale), time,
                         screen > 1 ? 400 : 150);
        }
        if (name.rfind ("timerTickWithRepaint", 0) == 0)
        {
            const auto scaleStart = name.find ('/') + 1;
            std::printf ("panel timer tick with repaint, scale %s: %.3f ms (goal: under 2 ms)\n",
                         name.substr (scaleStart, name.find ('/', scaleStart) - scaleStart).c_str(), time / 1000.0);
        }
    }

    printSessionFigures (t);

    benchmark::Shutdown();
    return 0;
}
