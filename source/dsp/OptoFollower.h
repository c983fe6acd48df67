#pragma once

#include "RoundedMaths.h"

//==============================================================================
/** The opto-style lag on a sweep position: a fast rise, a slower fall, and a curve that
    bends the position upwards as the amount grows, like a lamp lighting a cell.
*/
struct OptoFollower
{
    float sampleRate = 44100.0f;
    float state = 0.0f;
    float amount = -1.0f; // -1: coefficients not computed for any amount yet
    float riseCoeff = 1.0f;
    float fallCoeff = 1.0f;

    void computeCoefficients() noexcept
    {
        const float riseSeconds = amount * 0.006f + 0.0005f;
        const float fallSeconds = amount * 0.06f + 0.0008f;
        riseCoeff = 1.0f - std::exp (-1.0f / (riseSeconds * sampleRate));
        fallCoeff = 1.0f - std::exp (-1.0f / (fallSeconds * sampleRate));
    }

    /** Moves towards the target position and returns the curved position. */
    [[nodiscard]] float follow (float target) noexcept
    {
        advance (target);
        return curve (state, roundedPow (1.0f - state, curveExponent()), amount);
    }

    // follow() in its steps, so the power in the middle can be taken for many samples at once.
    void advance (float target) noexcept { state += (target - state) * (target > state ? riseCoeff : fallCoeff); }

    [[nodiscard]] float curveExponent() const noexcept { return 1.0f + 2.2f * amount; }

    /** The curved position, from a state and the power of (1 - state) the curve takes. */
    [[nodiscard]] static float curve (float state, float bent, float amount) noexcept
    {
        return (1.0f - bent - state) * amount + state;
    }
};
