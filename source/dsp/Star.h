#pragma once

#include "OptoFollower.h"
#include "PhaserCore.h"
#include "SameNumber.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>
#include <utility>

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

    using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    static constexpr double settingRampSeconds = 0.05;

    float sampleRate = 44100.0f;
    float phase = 0.0f;
    float phaseInc = 0.0f;
    float squareState = 0.0f;
    Shape shape = Shape::sine;
    OptoFollower optos[2];
    PhaserCore cores[2];
    LinearSmoother depth;
    LinearSmoother centre;
    LinearSmoother feedback;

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

    [[nodiscard]] float nextSquare (float ph) noexcept
    {
        squareState += ((ph < 0.5f ? 0.0f : 1.0f) - squareState) * 0.004f;
        return squareState;
    }

    void advancePhase() noexcept
    {
        phase += phaseInc;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }

    /** The swing of the generator by +-depth/2 around the centre, or the centre alone for
        the pedal; the smoothers advance every sample either way.
    */
    [[nodiscard]] float sweepPosition (float generator, bool pedal) noexcept
    {
        const float d = depth.getNextValue();
        const float c = centre.getNextValue();
        return pedal ? c : swing (generator, d, c);
    }

    [[nodiscard]] static float swing (float generator, float depthNow, float centreNow) noexcept
    {
        const float pos = (generator - 0.5f) * depthNow + centreNow;
        return pos < 0.0f ? 0.0f : std::min (1.0f, pos);
    }

    /** Both followers of a phasor always hear the same target with the same settings, so the
        second one is a copy of the first whenever it already was; the curve is then worked
        out once. The result is the same as following each on its own.
    */
    [[nodiscard]] std::pair<float, float> followBoth (float target) noexcept
    {
        const bool twins = followersAreTwins();
        const float first = optos[0].follow (target);
        if (! twins)
            return { first, optos[1].follow (target) };

        optos[1] = optos[0];
        return { first, first };
    }

    /** The target all-pass coefficient of a voice for a position. The second voice almost
        always asks for what the first just did (and a held pedal for what it asked last
        time), so the last answer is kept and reused when every input is the same.
    */
    [[nodiscard]] float coefficientFor (int voice, float position, float lowHz, float highHz) noexcept
    {
        const float rate = cores[voice].sampleRate;
        if (! (isSameNumber (position, memoPosition) && isSameNumber (rate, memoSampleRate) &&
               isSameNumber (lowHz, memoLowHz) && isSameNumber (highHz, memoHighHz)))
        {
            memoTarget = cores[voice].targetCoefficient (position, lowHz, highHz);
            memoPosition = position;
            memoSampleRate = rate;
            memoLowHz = lowHz;
            memoHighHz = highHz;
        }
        return memoTarget;
    }

    void updateFeedback() noexcept
    {
        const float fb = juce::jlimit (-0.97f, 0.97f, feedback.getNextValue());
        cores[0].feedback = fb;
        cores[1].feedback = fb;
    }

    [[nodiscard]] bool followersAreTwins() const noexcept
    {
        const auto& a = optos[0];
        const auto& b = optos[1];
        return isSameNumber (a.state, b.state) && isSameNumber (a.amount, b.amount) &&
               isSameNumber (a.riseCoeff, b.riseCoeff) && isSameNumber (a.fallCoeff, b.fallCoeff) &&
               isSameNumber (a.sampleRate, b.sampleRate);
    }

private:
    float memoPosition = std::numeric_limits<float>::quiet_NaN();
    float memoSampleRate = 0.0f;
    float memoLowHz = 0.0f;
    float memoHighHz = 0.0f;
    float memoTarget = 0.0f;
};
