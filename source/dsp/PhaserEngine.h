#pragma once

#include "BatchMaths.h"
#include "Chunk.h"
#include "EngineInput.h"
#include "InputStage.h"
#include "OutputStage.h"
#include "Star.h"

#include <array>

//==============================================================================
/** The audio path without the framework's processor around it: both phasors, the ramps and
    the per-sample work, fed with plain parameter values, the transport and the two channel
    pointers.

    A block runs in chunks, each through four stages in turn: the input, the two phasors'
    sweeps, the voices as the routing wires them, and the output. The voices run four to a
    register (the vector path) or one at a time (the reference path, which the vector path is
    checked against); everything else is the same code for both.
*/
struct PhaserEngine
{
    enum class Path
    {
        vector,
        reference
    };

    /** The sample rates the engine is made and checked for, in Hz. */
    static constexpr double lowestSampleRate = 8000.0, highestSampleRate = 384000.0;
    [[nodiscard]] static constexpr bool isUsableSampleRate (double rate) noexcept
    {
        return rate >= lowestSampleRate && rate <= highestSampleRate; // false for NaN too
    }

    Star starA;
    Star starB;
    InputStage inputStage;
    OutputStage outputStage;

    Path path = defaultPath();

    /** The batch transcendentals: the fastest this processor has by default. */
    const BatchMaths* maths = &BatchMaths::best();

    /** Whether a block of digital silence, once every voice and filter has rung out to exact
        zero, skips the voices: its output is the zeros they would have given. Only tests turn
        it off, to hear the engine without it.
    */
    bool sleepsOnSilence = true;

    /** True when the last block was slept through. */
    [[nodiscard]] bool isAsleep() const noexcept { return asleep; }

    //==============================================================================
    /** Sets the ramps and makes the clean colour stage's filters for blocks of up to
        `maxBlock`, starting with it on or off. Not real-time safe.
    */
    void prepare (double sampleRate, int maxBlock = 512, bool cleanColourOn = false);

    /** Puts every ramp at these settings, as if they had always been so: a start after
        prepare() is then heard at once, not faded in from silence.
    */
    void settle (const EngineInput& input) noexcept;

    /** The latency the clean colour stage adds while it is on. */
    [[nodiscard]] int cleanColourLatency() const noexcept { return inputStage.cleanLatency(); }

    /** True while the clean stage is on or fading out. */
    [[nodiscard]] bool cleanColourRunning() const noexcept { return inputStage.cleanRunning(); }

    /** One block in place. `right` may be null: the right side is then computed from the
        left input and folded into the left channel.
    */
    BlockMeters process (const EngineInput& input, const Transport& transport, float* left, float* right,
                         int numSamples) noexcept;

    static void applySettings (Star& star, const PhasorInput& phasor, int numStages, float opto, double bpm) noexcept;
    static void alignPhase (Star& star, const PhasorInput& phasor, bool isPlaying, double ppq) noexcept;

    /** Both phasors one sample on: the four voices' positions (A1, A2, B1, B2), and their
        feedback set.
    */
    [[nodiscard]] std::array<float, 4> advanceSweeps (int aSweep, int bSweep, float syncRev) noexcept;

    [[nodiscard]] static constexpr Path defaultPath() noexcept;

private:
    /** The samples of glide after which a coefficient is where its targets alone put it,
        whatever it started from: 0.65^40 is below 2^-24, and the rest lets the last bit agree.
    */
    static constexpr int glideMemory = 64;

    /** How often, in samples since prepare(), the running voices are looked at and zeroed
        once rung out: at the same samples whatever the blocks.
    */
    static constexpr int restInterval = 256;

    Star::Sweep sweeps[2] {};
    chunk::Input in {};
    alignas (16) float wet[2][chunk::length] {};
    bool asleep = false;
    int sinceRestCheck = 0;

    void sweepBoth (int aSweep, int bSweep, float syncRev, int count, int bendFrom = 0) noexcept;

    [[nodiscard]] bool canSleep (const EngineInput& input, const float* left, const float* right,
                                 int numSamples) const noexcept;
    BlockMeters sleep (const EngineInput& input, int numSamples) noexcept;

    template <typename Voices>
    BlockMeters run (const EngineInput& input, float* left, float* right, int numSamples) noexcept;
};

constexpr PhaserEngine::Path PhaserEngine::defaultPath() noexcept
{
#if ORVALIS_SCALAR_ENGINE || ! ORVALIS_HAS_VOICE_LANES
    return Path::reference;
#else
    return Path::vector;
#endif
}
