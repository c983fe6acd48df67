#pragma once

#include "BatchMaths.h"
#include "Chunk.h"
#include "OptoFollower.h"
#include "PhaserCore.h"
#include "SameNumber.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

//==============================================================================
/** One phasor: its sweep generator, the smoothed sweep and feedback settings, and the
    follower and voice for each of its two channels.
*/
struct Star
{
    enum class Shape
    {
        sine,
        square
    };

    static constexpr double settingRampSeconds = 0.05;

    float sampleRate = 44100.0f;
    float phase = 0.0f;
    float phaseInc = 0.0f;
    float squareState = 0.0f;
    Shape shape = Shape::sine;
    OptoFollower optos[2];
    PhaserCore cores[2];
    chunk::LinearSmoother depth;
    chunk::LinearSmoother centre;
    chunk::LinearSmoother feedback;

    //==============================================================================
    void prepare (double newSampleRate, float startPhase) noexcept
    {
        sampleRate = (float) newSampleRate;
        phase = startPhase;
        squareState = 0.0f;

        for (auto& opto : optos)
        {
            opto.sampleRate = (float) newSampleRate;
            opto.state = 0.0f;
            opto.computeCoefficients();
        }

        for (auto& core : cores)
            core.reset (newSampleRate);

        depth.reset (newSampleRate, settingRampSeconds);
        centre.reset (newSampleRate, settingRampSeconds);
        feedback.reset (newSampleRate, settingRampSeconds);
    }

    /** The generator's value at a phase: 0 at phase 0, 1 at half a cycle. The square's
        edges go through a one-pole step per sample, so its value depends on its history.
    */
    [[nodiscard]] float generatorValue (float ph) noexcept
    {
        if (shape == Shape::sine)
            return sineFromCos (roundedCos (sineArgument (ph)));

        return nextSquare (ph);
    }

    // generatorValue() in its steps, so the sine's cosines can be taken for many samples at once.
    [[nodiscard]] static float sineArgument (float ph) noexcept { return ph * 6.2831855f; }
    [[nodiscard]] static float sineFromCos (float cosine) noexcept { return cosine * -0.5f + 0.5f; }

    [[nodiscard]] float nextSquare (float ph) noexcept { return squareStep (squareState, ph); }

    [[nodiscard]] static float squareStep (float& state, float ph) noexcept
    {
        state += ((ph < 0.5f ? 0.0f : 1.0f) - state) * 0.004f;
        return state;
    }

    [[nodiscard]] static float advanced (float ph, float increment) noexcept
    {
        ph += increment;
        return ph >= 1.0f ? ph - 1.0f : ph;
    }

    [[nodiscard]] static float swing (float generator, float depthNow, float centreNow) noexcept
    {
        const float pos = (generator - 0.5f) * depthNow + centreNow;
        return pos < 0.0f ? 0.0f : std::min (1.0f, pos);
    }

    [[nodiscard]] bool followersAreTwins() const noexcept
    {
        const auto& a = optos[0];
        const auto& b = optos[1];
        return isSameNumber (a.state, b.state) && isSameNumber (a.amount, b.amount) &&
               isSameNumber (a.riseCoeff, b.riseCoeff) && isSameNumber (a.fallCoeff, b.fallCoeff) &&
               isSameNumber (a.sampleRate, b.sampleRate);
    }

    static constexpr float sweepLowHz = 70.0f;
    static constexpr float sweepHighHz = 7000.0f;

    /** Where each phasor's sweep comes from: a pedal holds it at the centre, and B may take A's
        generator's phases ("Gen 1"), half a cycle on when reversed.
    */
    struct SweepSources
    {
        bool aPedal = false, bPedal = false, bFollowsA = false, reversed = false;
    };

    /** One chunk of the sweep, worked out ahead of the voices, a row per step. */
    struct Sweep
    {
        alignas (16) float generator[chunk::length];
        alignas (16) float depth[chunk::length];
        alignas (16) float centre[chunk::length];
        alignas (16) float position[chunk::length];
        alignas (16) float feedback[chunk::length];
        alignas (16) float followerState[2][chunk::length];
        alignas (16) float followed[2][chunk::length]; // each voice's curved position
        alignas (16) float target[2][chunk::length];   // each voice's target coefficient

        /** Each voice's rows: twin followers share their first voice's. */
        const float* voiceFollowed[2] {};
        const float* voiceTarget[2] {};
    };

    /** Both phasors' next `count` samples of the sweep, each step over the whole chunk, so every
        transcendental runs over an array; `a` first, as `b` may follow it. Also leaves each
        chunk's last feedback with both voices of its phasor.

        The curved positions and coefficients are made from sample `bendFrom` on (taken down to
        a whole group of the batch maths): voices asleep need only the last few, and none when
        `bendFrom` is `count`.
    */
    static void sweep (Star& a, Sweep& aOut, Star& b, Sweep& bOut, const SweepSources& sources, int count,
                       const BatchMaths& maths, int bendFrom = 0) noexcept;

private:
    /** A generator's running values, apart from the record. */
    struct Generator
    {
        float phase, phaseInc, squareState;
        bool sine;

        explicit Generator (const Star& star) noexcept
            : phase (star.phase),
              phaseInc (star.phaseInc),
              squareState (star.squareState),
              sine (star.shape == Shape::sine)
        {
        }

        [[nodiscard]] float next() noexcept;

        void storeIn (Star& star) const noexcept
        {
            star.phase = phase;
            star.squareState = squareState;
        }
    };

    void place (Sweep& out, int count, bool pedal, const BatchMaths& maths) noexcept;
    void bend (Sweep& out, int from, int count, bool twins, const BatchMaths& maths) noexcept;
};
