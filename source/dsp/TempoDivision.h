#pragma once

#include <array>
#include <cmath>

//==============================================================================
/** The tempo divisions a synced rate knob steps through, slowest first. A synced knob's
    normalised position picks one of seven evenly spaced steps.
*/
namespace TempoDivision
{
inline constexpr int count = 7;

/** Beats (quarter notes) per generator cycle; a bar is four beats. */
inline constexpr std::array<double, count> beats { 16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25 };

inline constexpr std::array<const char*, count> names { "4 Bars", "2 Bars", "1 Bar", "1/2", "1/4", "1/8", "1/16" };

/** The nearest step, halves to even: the engine, the panel's readout and the programs agree. */
[[nodiscard]] inline int indexOf (float normalised) noexcept
{
    const float step = std::nearbyint (normalised * (float) (count - 1));
    return step >= 0.0f ? (step <= (float) (count - 1) ? (int) step : count - 1) : 0;
}

[[nodiscard]] inline float normalisedOf (float index) noexcept
{
    const float position = index / (float) (count - 1);
    return position < 0.0f ? 0.0f : (position > 1.0f ? 1.0f : position);
}
} // namespace TempoDivision
