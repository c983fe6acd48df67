#pragma once

#include "AllPass.h"
#include "RoundedMaths.h"
#include "SameNumber.h"

#include <algorithm>
#include <cmath>
#include <iterator>

//==============================================================================
/** One phaser voice: a chain of first-order all-pass sections sharing one cutoff,
    with soft-limited feedback from the chain output back to its input.

    A plain value record: no heap, no virtual functions, single-precision maths in the
    order the sound was tuned with.
*/
struct PhaserCore
{
    static constexpr int maxStages = allpass::maxStages;

    float sampleRate = 44100.0f;
    int numStages = 6;
    float feedback = 0.0f;
    float mix = 1.0f;
    float lastOut = 0.0f;
    float coeff = -1.0f; // below -0.5 means "not computed yet": the first sample takes the target at once
    float inState[maxStages] {};
    float outState[maxStages] {};

    //==============================================================================
    void reset (double newSampleRate) noexcept
    {
        sampleRate = (float) newSampleRate;
        restart();
    }

    /** The all-pass coefficient that puts the 90-degree point of every section at the
        cutoff the position asks for. Depends only on the position, range and sample rate.
    */
    [[nodiscard]] float targetCoefficient (float position, float lowHz, float highHz) const noexcept
    {
        const float swept = roundedPow (highHz / lowHz, clampedPosition (position));
        return coefficientForTan (roundedTan (tanArgument (swept, lowHz)));
    }

    // targetCoefficient() in its steps, so its two transcendentals can be taken for many
    // samples at once.
    [[nodiscard]] static float clampedPosition (float position) noexcept
    {
        return position < 0.0f ? 0.0f : std::min (1.0f, position);
    }

    /** The argument of the tangent, from the range's ratio raised to the position. */
    [[nodiscard]] float tanArgument (float swept, float lowHz) const noexcept
    {
        const float fc = std::min (0.45f * sampleRate, swept * lowHz);
        return (fc * pi) / sampleRate;
    }

    [[nodiscard]] static float coefficientForTan (float t) noexcept { return (t - 1.0f) / (t + 1.0f); }

    [[nodiscard]] float process (float x, float position, float lowHz, float highHz) noexcept
    {
        return processWithTarget (x, targetCoefficient (position, lowHz, highHz));
    }

    /** The voice for a target coefficient computed beforehand, so that the transcendentals
        can be taken for many samples at once.
    */
    [[nodiscard]] float processWithTarget (float x, float target) noexcept
    {
        return allpass::process<float> ({ coeff, lastOut, inState, outState }, numStages, x, target, feedback, mix);
    }

    /** True when the voice holds no signal: its first `stages` sections, the ones it runs, and
        its feedback are exactly zero, so silence in gives silence out and leaves them so.
    */
    [[nodiscard]] bool isAtRest (int stages) const noexcept
    {
        bool rest = isSameNumber (lastOut, 0.0f);
        for (int i = 0; i < stages; ++i)
            rest = rest && isSameNumber (inState[i], 0.0f) && isSameNumber (outState[i], 0.0f);
        return rest;
    }

    /** Where a voice counts as rung out: -300 dB, far below anything a converter or a float
        file keeps of a signal at full scale.
    */
    static constexpr float restLevel = 1.0e-15f;

    /** Zeros the first `stages` sections and the feedback once all of them are below the rest
        level. With denormals flushed, sections at the bottom of the sweep with much feedback
        can trade values just above the smallest normal float for ever, and never rest.
    */
    void restIfRungOut (int stages) noexcept
    {
        bool quiet = std::abs (lastOut) < restLevel;
        for (int i = 0; i < stages; ++i)
            quiet = quiet && std::abs (inState[i]) < restLevel && std::abs (outState[i]) < restLevel;
        if (! quiet)
            return;
        lastOut = 0.0f;
        std::fill (inState, inState + stages, 0.0f);
        std::fill (outState, outState + stages, 0.0f);
    }

    /** The coefficient one sample on, as processWithTarget() moves it, for a voice asleep. */
    void glide (float target) noexcept { coeff = allpass::glided (coeff, target); }

private:
    static constexpr float pi = 3.14159274101257324f; // the float nearest to pi

    void restart() noexcept
    {
        lastOut = 0.0f;
        coeff = -1.0f;
        std::fill (std::begin (inState), std::end (inState), 0.0f);
        std::fill (std::begin (outState), std::end (outState), 0.0f);
    }
};
