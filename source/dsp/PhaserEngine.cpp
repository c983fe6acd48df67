/*
 * Takes one block from settings to finished samples. process() first hands the settings to both
 * phasors and the stages, then either sleeps through a silent block or runs the voices, in lanes
 * or one at a time. Both ways share sweepBoth(), so generators, ramps and lags move on alike
 * whether or not there is sound. The sweep, input and wet rows are overwritten by each chunk,
 * while sinceRestCheck carries over from block to block. prepare() must come before the first
 * block, and settle() after it if the ramps are to start at their targets.
 */
#include "PhaserEngine.h"

#include "TempoDivision.h"
#include "Voices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

//==============================================================================
void PhaserEngine::prepare (double sampleRate, int maxBlock, bool cleanColourOn)
{
    starA.prepare (sampleRate, 0.0f);
    starB.prepare (sampleRate, 0.25f); // a quarter cycle apart when each runs its own generator
    sinceRestCheck = 0;
    inputStage.prepare (sampleRate, maxBlock, cleanColourOn);
    outputStage.prepare (sampleRate);
}

// Only the ramps jump here; rate, shape, stage count and lag are set by applySettings() at the
// start of each block.
void PhaserEngine::settle (const EngineInput& input) noexcept
{
    inputStage.colour.setCurrentAndTargetValue (input.colour);
    inputStage.gain.setCurrentAndTargetValue (input.inGain);
    outputStage.settle (input);

    for (auto [star, phasor] : { std::pair { &starA, &input.a }, std::pair { &starB, &input.b } })
    {
        star->depth.setCurrentAndTargetValue (phasor->depth);
        star->centre.setCurrentAndTargetValue (phasor->centre);
        star->feedback.setCurrentAndTargetValue (phasor->feedback);
    }
}

void PhaserEngine::applySettings (Star& star, const PhasorInput& phasor, int numStages, float opto, double bpm) noexcept
{
    // Beats per second over beats per cycle: 120 bpm with a division of 4 beats gives 2 / 4 = 0.5
    // Hz. The division indexes the table unchecked, so it must be in range.
    const float rate =
        phasor.sync ? (float) ((bpm / 60.0) / TempoDivision::beats[(size_t) phasor.division]) : phasor.rateHz;
    // Written so that a NaN from a host's tempo lands on the slowest rate, not in the phase.
    const float clampedRate = rate > 40.0f ? 40.0f : (rate >= 0.001f ? rate : 0.001f);
    // In cycles per sample: 0.5 Hz at 48 kHz adds about 0.0000104 to the phase each time.
    star.phaseInc = clampedRate / star.sampleRate;

    star.shape = phasor.square ? Star::Shape::square : Star::Shape::sine;

    star.depth.setTargetValue (phasor.depth);
    star.centre.setTargetValue (phasor.centre);
    star.feedback.setTargetValue (phasor.feedback);

    const float blend = juce::jlimit (0.0f, 1.0f, phasor.blend);
    for (auto& core : star.cores)
    {
        core.numStages = numStages;
        core.mix = blend;
    }

    for (auto& follower : star.optos)
    {
        // Saves two exponentials per follower while the amount stands still. The initial amount of
        // -1 is further than this from any value in 0 to 1, so the first such setting is always
        // computed.
        if (std::abs (opto - follower.amount) > 0.0001f)
        {
            follower.amount = juce::jlimit (0.0f, 1.0f, opto);
            follower.computeCoefficients();
        }
    }
}

void PhaserEngine::alignPhase (Star& star, const PhasorInput& phasor, bool isPlaying, double ppq) noexcept
{
    // A non-finite song position would leave the phase NaN for good.
    if (! isPlaying || ! phasor.sync || ! std::isfinite (ppq))
        return;

    // Position 9 with a division of 4 beats is 2.25 cycles, so the phase is 0.25. A position
    // before the song's start gives a negative remainder, which the floor below lifts: -1 gives
    // -0.25, then 0.75. The remainder is taken in double, so a late position keeps its precision
    // when narrowed to float.
    const auto cycles = (float) std::fmod (ppq / TempoDivision::beats[(size_t) phasor.division], 1.0);
    star.phase = cycles - std::floor (cycles);
}

void PhaserEngine::sweepBoth (int aSweep, int bSweep, float syncRev, int count, int bendFrom) noexcept
{
    // The same number means different things for the two: the pedal, which holds the position at
    // the centre, is 1 for A but 2 for B, where 0 makes B follow A's phase, half a cycle away when
    // reversed.
    const Star::SweepSources sources { aSweep == 1, bSweep == 2, bSweep == 0, syncRev > 0.5f };
    Star::sweep (starA, sweeps[0], starB, sweeps[1], sources, count, *maths, bendFrom);
}

std::array<float, 4> PhaserEngine::advanceSweeps (int aSweep, int bSweep, float syncRev) noexcept
{
    sweepBoth (aSweep, bSweep, syncRev, 1);
    return { sweeps[0].voiceFollowed[0][0], sweeps[0].voiceFollowed[1][0], sweeps[1].voiceFollowed[0][0],
             sweeps[1].voiceFollowed[1][0] };
}

//==============================================================================
BlockMeters PhaserEngine::process (const EngineInput& input, const Transport& transport, float* left, float* right,
                                   int numSamples) noexcept
{
    applySettings (starA, input.a, input.numStages, input.opto, transport.bpm);
    applySettings (starB, input.b, input.numStages, input.opto, transport.bpm);
    alignPhase (starA, input.a, transport.isPlaying, transport.ppq);
    alignPhase (starB, input.b, transport.isPlaying, transport.ppq);
    inputStage.setTargets (input.colour, input.inGain, input.cleanColour);
    outputStage.setTargets (input);

    // The settings and ramp targets above are taken even for an empty block; `asleep` then keeps
    // the answer of the block before.
    if (numSamples <= 0 || left == nullptr)
        return {};

    asleep = canSleep (input, left, right, numSamples);
    if (asleep)
        return sleep (input, numSamples);

#if ORVALIS_HAS_VOICE_LANES
    // Where the lanes are not compiled in, the scalar voices run whatever `path` says.
    if (path == Path::vector)
        return run<lanes::VoiceLanes> (input, left, right, numSamples);
#endif
    return run<voices::ScalarVoices> (input, left, right, numSamples);
}

//==============================================================================
namespace
{
[[nodiscard]] std::array<PhaserCore*, 4> coresOf (Star& a, Star& b) noexcept
{
    // This order, A's two voices and then B's, is the one the target arrays, the running flags and
    // canSleep() index by; change them together.
    return { &a.cores[0], &a.cores[1], &b.cores[0], &b.cores[1] };
}

/** Exact zeros, of either sign: not a NaN, and not the smallest signal. */
[[nodiscard]] bool isDigitalSilence (const float* samples, int count) noexcept
{
    std::uint32_t bits = 0;
    for (int n = 0; n < count; ++n)
    {
        std::uint32_t sample;
        std::memcpy (&sample, samples + n, sizeof sample);
        // Dropping the sign bit lets -0.0 (0x80000000) pass as zero, while the smallest denormal
        // (0x00000001) still leaves a bit set. No float comparison is made, so flushing denormals
        // cannot change the answer.
        bits |= sample & 0x7fffffffu;
    }
    return bits == 0;
}
} // namespace

// Decides for the whole block: a single non-zero sample makes all of it run. The voices must be
// exactly zero, which restIfRungOut() in run() brings about once their tails are small enough.
bool PhaserEngine::canSleep (const EngineInput& input, const float* left, const float* right,
                             int numSamples) const noexcept
{
    if (! sleepsOnSilence || ! isDigitalSilence (left, numSamples) ||
        (right != nullptr && ! isDigitalSilence (right, numSamples)) || ! inputStage.isAtRest())
        return false;

    // A voice that will not run keeps its state either way, so only the running ones must be quiet.
    const PhaserCore* const cores[] { &starA.cores[0], &starA.cores[1], &starB.cores[0], &starB.cores[1] };
    const auto running = voices::ran (input.routing, input.a.on, input.b.on);
    for (std::size_t v = 0; v < running.size(); ++v)
        if (running[v] && ! cores[v]->isAtRest (input.numStages))
            return false;
    return true;
}

BlockMeters PhaserEngine::sleep (const EngineInput& input, int numSamples) noexcept
{
    // Zeros in, every voice and filter at zero: the output is the zeros already in the buffer.
    inputStage.sleep (numSamples);
    outputStage.sleep (numSamples);
    // Keeps the rest checks at the samples where run() would have had them: 200 and a block of 512
    // make 712, which leaves 200 again.
    sinceRestCheck = (sinceRestCheck + numSamples) % restInterval;

    // The sweep runs as ever, for the generators, the ramps, the lag and the lamps; of the
    // coefficients only the last ones are made, enough for each voice's glide to land where
    // it would have.
    const auto cores = coresOf (starA, starB);
    const auto running = voices::ran (input.routing, input.a.on, input.b.on);
    BlockMeters meters;
    for (int start = 0; start < numSamples; start += chunk::length)
    {
        const int count = std::min (chunk::length, numSamples - start);
        // Only the block's last 64 samples are glided. In a block of 512 that is from sample 448
        // on, and a chunk ending before it gets glideFrom equal to count and glides nothing; a
        // block of 64 or fewer glides throughout.
        const int glideFrom = std::clamp (numSamples - glideMemory - start, 0, count);
        sweepBoth (input.aSweep, input.bSweep, input.syncRev, count, glideFrom);

        const auto& a = sweeps[0];
        const auto& b = sweeps[1];
        const float* const targets[] { a.voiceTarget[0], a.voiceTarget[1], b.voiceTarget[0], b.voiceTarget[1] };
        for (std::size_t v = 0; v < cores.size(); ++v)
            if (running[v])
                for (int n = glideFrom; n < count; ++n)
                    cores[v]->glide (targets[v][n]);

        // Earlier chunks may read a position that was not curved this time, but the last chunk
        // always has glideFrom below count, so the value that remains is fresh.
        meters.positionA = a.voiceFollowed[0][count - 1];
        meters.positionB = b.voiceFollowed[0][count - 1];
    }
    return meters;
}

template <typename Voices>
BlockMeters PhaserEngine::run (const EngineInput& input, float* left, float* right, int numSamples) noexcept
{
    const auto cores = coresOf (starA, starB);
    const auto running = voices::ran (input.routing, input.a.on, input.b.on);
    Voices voices;
    // From here until store(), the voices' running state lives in `voices`, and the cores hold an
    // older copy.
    voices.load (cores);

    BlockMeters meters;
    const int longest = inputStage.beginBlock();
    for (int start = 0; start < numSamples;)
    {
        // Chunks end where the voices are looked at for rest, so a block's length never moves it.
        const int count = std::min ({ longest, numSamples - start, restInterval - sinceRestCheck });
        float* const chunkRight = right != nullptr ? right + start : nullptr;

        inputStage.process (left + start, chunkRight, count, *maths, in, meters.inputPeak);
        sweepBoth (input.aSweep, input.bSweep, input.syncRev, count);

        const auto& a = sweeps[0];
        const auto& b = sweeps[1];
        const voices::Chunk chunk { in.sL,
                                    in.sR,
                                    { a.voiceTarget[0], a.voiceTarget[1], b.voiceTarget[0], b.voiceTarget[1] },
                                    { a.feedback, b.feedback },
                                    wet[0],
                                    wet[1] };
        voices::run (input.routing, input.numStages, voices, chunk, count, input.a.on, input.b.on);

        // Writes over the very samples the input stage read for this chunk, so it has to come
        // after everything that needs them.
        outputStage.process (input.routing, in, wet[0], wet[1], left + start, chunkRight, count, meters);
        meters.positionA = a.voiceFollowed[0][count - 1];
        meters.positionB = b.voiceFollowed[0][count - 1];

        start += count;
        sinceRestCheck += count;
        // Equality is enough, as no chunk may cross the interval: at 200, the next chunk is at
        // most 56 samples long. The reset to 0 also keeps the next chunk's length above zero.
        if (sinceRestCheck == restInterval)
        {
            sinceRestCheck = 0;
            // The check works on the cores, so the state is stored first and loaded again
            // afterwards; without the reload, the next store would put the old tails back over the
            // zeros.
            voices.store (cores, running);
            for (std::size_t v = 0; v < cores.size(); ++v)
                if (running[v])
                    cores[v]->restIfRungOut (input.numStages);
            voices.load (cores);
        }
    }
    // Leaves the cores current for the next block, whose canSleep() reads them directly.
    voices.store (cores, running);

    if (right == nullptr)
        meters.outputPeakR = meters.outputPeakL;
    return meters;
}
