#pragma once

#include <cmath>

//==============================================================================
/** The transcendentals of the audio path, worked out in double and rounded once to float.

    A double result has 29 bits to spare, so these are the correctly rounded values for all
    but a vanishing share of inputs. That makes them a reference the vector engine can meet
    exactly: it computes the same functions in double lanes and rounds the same way, where
    the single-precision libm functions of common C libraries are off by one unit in the last
    place for a sizeable share of inputs.
*/
[[nodiscard]] inline float roundedTanh (float x) noexcept
{
    const double d = x;

    // Below 2^-12 tanh(x) rounds to x itself; the quotient below would lose bits there.
    if (std::abs (d) < 0x1p-12)
        return x;

    // Beyond +-10 tanh is 1 to far more than float precision, and exp must not overflow.
    const double limited = d > 10.0 ? 10.0 : (d < -10.0 ? -10.0 : d);
    const double e = std::exp (2.0 * limited);
    return (float) ((e - 1.0) / (e + 1.0));
}

/** For the non-negative bases of the sweep: exp and log in double cost a third of pow, and
    their product's error stays some 20 bits below a float's last place.
*/
[[nodiscard]] inline float roundedPow (float base, float exponent) noexcept
{
    return (float) std::exp ((double) exponent * std::log ((double) base));
}

[[nodiscard]] inline float roundedTan (float x) noexcept { return (float) std::tan ((double) x); }

[[nodiscard]] inline float roundedCos (float x) noexcept { return (float) std::cos ((double) x); }
