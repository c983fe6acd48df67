#pragma once

#include "RoundedMaths.h"

#include <cmath>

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
        approach (target);
        return curved (roundedPow (1.0f - state, curveExponent()));
    }

    // The steps of follow around its power, for the vector engine.
    void approach (float target) noexcept
    {
        state += (target - state) * (target > state ? riseCoeff : fallCoeff);
    }

    [[nodiscard]] float curveExponent() const noexcept
    {
        return 1.0f + 2.2f * amount;
    }

    /** The position bent by the curve, given (1 - state) to the curve's exponent. */
    [[nodiscard]] float curved (float power) const noexcept
    {
        return (1.0f - power - state) * amount + state;
    }
};
