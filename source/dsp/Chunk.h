#pragma once

#include "BatchMaths.h"
#include "Lanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

//==============================================================================
/** The engine works in chunks of up to `length` samples: each step runs over a whole chunk,
    so the transcendentals are taken over arrays and the voices' loop is all lanes.
*/
namespace chunk
{
constexpr int length = 32;

using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

/** What the ramp hands out over the next samples, one value a sample; a settled one, its target.
    Says whether it was moving: settled, every value is the same.
*/
inline bool ramp (LinearSmoother& smoother, float* values, int count) noexcept
{
    if (! smoother.isSmoothing())
    {
        std::fill (values, values + count, smoother.getTargetValue());
        return false;
    }
    for (int n = 0; n < count; ++n)
        values[n] = smoother.getNextValue();
    return true;
}

/** The ramp moved on by `count` samples, through the same steps as ramp(): a block slept
    through leaves it where the samples would have.
*/
inline void advance (LinearSmoother& smoother, int count) noexcept
{
    for (int n = 0; n < count && smoother.isSmoothing(); ++n)
        (void) smoother.getNextValue();
}

/** Runs `body` with the way to read rows of ramp values at a sample. When none of the ramps
    moved, every row holds one value, and reading its first lets the loops keep it in a register.
*/
template <typename Body>
void withRows (bool moving, Body&& body) noexcept
{
    if (moving)
        body ([] (const float* row, int n) { return row[n]; });
    else
        body ([] (const float* row, int) { return row[0]; });
}

/** A count rounded up to whole groups of the batch maths; chunk arrays have room for it. */
[[nodiscard]] inline int wholeGroups (int count) noexcept
{
    return (count + BatchMaths::group - 1) / BatchMaths::group * BatchMaths::group;
}

[[nodiscard]] inline float magnitudeMax (float peak, float value) noexcept { return std::max (peak, std::abs (value)); }

/** magnitudeMax over a run of samples, four lanes at a time: one running maximum alone waits
    on itself at every sample, and maxima taken in another order give the same peak.
*/
[[nodiscard]] inline float peakOf (float peak, const float* values, int count) noexcept
{
    int n = 0;
#if ORVALIS_HAS_VOICE_LANES
    // Each lane as magnitudeMax, so a NaN leaves it as it was.
    lanes::Float4 running (peak);
    for (; n + 4 <= count; n += 4)
    {
        const auto magnitude = xsimd::abs (lanes::Float4::load_unaligned (values + n));
        running = xsimd::select (running < magnitude, magnitude, running);
    }
    for (std::size_t lane = 0; lane < 4; ++lane)
        peak = std::max (peak, running.get (lane));
#endif
    for (; n < count; ++n)
        peak = magnitudeMax (peak, values[n]);
    return peak;
}

/** One chunk of both channels on their way in: untouched (x), after the input gain (g) and
    after the colour stage (s), a row each.
*/
struct Input
{
    alignas (16) float xL[length];
    alignas (16) float xR[length];
    alignas (16) float gL[length];
    alignas (16) float gR[length];
    alignas (16) float sL[length];
    alignas (16) float sR[length];
};
} // namespace chunk
