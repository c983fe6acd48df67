// The offline renderer at scale: a long input streamed through the heaviest factory program,
// the spectrogram of an hour, and a batch on one core against all of them.

#include "render/Batch.h"
#include "render/OutputWriting.h"
#include "render/Spectrogram.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <thread>

namespace
{
constexpr double rate48k = 48000.0;

/** Stereo noise made as it is read, so the input itself takes no memory however long it is. */
class GeneratedNoise final : public orvalis::render::AudioSource
{
public:
    // Truncates to whole frames: 600 seconds give 28,800,000.
    explicit GeneratedNoise (double seconds)
        : frames ((juce::int64) (seconds * rate48k))
    {
    }

    [[nodiscard]] int numChannels() const override { return 2; }
    [[nodiscard]] double sampleRate() const override { return rate48k; }
    [[nodiscard]] juce::int64 length() const override { return frames; }

    // Fills the first count frames with values from -0.25 up to 0.25. It keeps no position and
    // never checks against length(), so the caller must stop there. Channel 0 takes its count
    // values before channel 1, so the same seed gives a different signal when the block sizes
    // differ.
    void read (juce::AudioBuffer<float>& block, int count) override
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < count; ++i)
                block.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
    }

private:
    juce::int64 frames;
    // The fixed seed gives each new instance the same sequence, so repeated iterations work on
    // equal input.
    juce::Random random { 60 };
};

orvalis::render::Settings heaviestProgram()
{
    orvalis::render::Settings settings;
    settings.program = orvalis::render::findProgram ("Feedback Scream"); // Series, 12 stages, both phasors, colour 0.6
    return settings;
}

/** The process's peak resident memory in MB since the last reset, from Linux's own count. */
double peakResidentMegabytes()
{
    // The label takes six characters and the kernel's figure follows in kB, so 204800 becomes 200.
    // Without that file or line the result is 0.
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stod (line.substr (6)) / 1024.0;
    return 0.0;
}

// Writing 5 lowers the kernel's high-water mark to the present resident size. Otherwise the peak
// would still hold that of benchmarks run earlier in the process.
void resetPeakResident() { std::ofstream ("/proc/self/clear_refs") << "5"; }

juce::File scratchFolder()
{
    // The static runs the wipe once per process. Wiping on each call would delete the batch inputs
    // already written here.
    static const auto folder = [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("orvalis-render-bench");
        f.deleteRecursively();
        f.createDirectory();
        return f;
    }();
    return folder;
}

void streamTenMinutes (benchmark::State& state)
{
    constexpr double seconds = 600.0;
    const auto output = scratchFolder().getChildFile ("ten-minutes.wav");
    double peak = 0.0;
    for (auto _ : state)
    {
        resetPeakResident();
        GeneratedNoise input (seconds);
        (void) orvalis::render::renderToFile (input, heaviestProgram(), output, 32);
        peak = std::max (peak, peakResidentMegabytes());
    }
    output.deleteFile();
    // A rate counter is divided by the elapsed time, so 600 seconds of audio rendered in 20 give
    // 30.
    state.counters["x_realtime"] =
        benchmark::Counter ((double) state.iterations() * seconds, benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peak;
}

void spectrogramOfAnHour (benchmark::State& state)
{
    constexpr double seconds = 3600.0;
    constexpr int blockSize = 512;
    juce::AudioBuffer<float> block (2, blockSize);
    for (auto _ : state)
    {
        GeneratedNoise input (seconds);
        orvalis::render::Spectrogram spectrogram (input.length(), rate48k);
        for (juce::int64 done = 0; done < input.length(); done += blockSize)
        {
            // An hour is exactly 337,500 blocks of 512, so the minimum only matters if the length
            // or block size changes.
            const auto count = (int) std::min ((juce::int64) blockSize, input.length() - done);
            input.read (block, count);
            spectrogram.write (block, 0, count);
        }
        benchmark::DoNotOptimize (spectrogram.finish());
    }
}

/** Four 30-second files, rendered by as many jobs at a time as the argument says. */
void batchOfFour (benchmark::State& state)
{
    // Made once, outside the timed loop, and kept for both job counts, so they render the same
    // files.
    static const auto inputs = [] {
        std::vector<juce::File> files;
        for (int i = 0; i < 4; ++i)
        {
            files.push_back (scratchFolder().getChildFile ("batch-in-" + juce::String (i) + ".wav"));
            GeneratedNoise input (30.0);
            orvalis::render::Settings bypass;
            bypass.parameters = { { "a_on", 0.0f }, { "b_on", 0.0f } };
            (void) orvalis::render::renderToFile (input, bypass, files.back(), 32);
        }
        return files;
    }();

    orvalis::render::Batch batch;
    batch.settings = heaviestProgram();
    batch.inputs = inputs;
    batch.folder = scratchFolder().getChildFile ("batch-out");
    batch.folder.createDirectory();
    batch.jobs = (int) state.range (0);

    for (auto _ : state)
        if (orvalis::render::run (batch, {}) != 0)
            state.SkipWithError ("the batch failed");
    // Each iteration renders 4 x 30 = 120 seconds of audio.
    state.counters["x_realtime"] =
        benchmark::Counter ((double) state.iterations() * 4 * 30.0, benchmark::Counter::kIsRate);
}
} // namespace

// The iteration count and real time become part of the reported name,
// "streamTenMinutes/iterations:1/real_time", which main looks up literally. Changing either here
// without changing main drops the summary line.
BENCHMARK (streamTenMinutes)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
// The summary divides this time by 1000 to print seconds, so it relies on the millisecond unit.
BENCHMARK (spectrogramOfAnHour)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
BENCHMARK (batchOfFour)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();
