#pragma once

#include "Lanes.h"
#include "RoundedMaths.h"

#include <cstdint>
#include <cstring>

//==============================================================================
/** One sample of a phaser voice, written once for one voice (`float`) and for four side by side
    (`lanes::Float4`): the same steps in the same order, so each lane gives its voice's floats.
*/
namespace allpass
{
constexpr int maxStages = 12;

[[nodiscard]] inline float select (bool condition, float whenTrue, float whenFalse) noexcept
{
    return condition ? whenTrue : whenFalse;
}

[[nodiscard]] inline bool all (bool condition) noexcept { return condition; }

// Looks at the bits, so it holds under any floating-point optimisation flags.
[[nodiscard]] inline bool finite (float v) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return (bits & 0x7fffffffu) < 0x7f800000u;
}

[[nodiscard]] inline float softLimit (float x) noexcept { return roundedTanh (x); }

#if ORVALIS_HAS_VOICE_LANES
using xsimd::all;
using xsimd::select;

[[nodiscard]] ORVALIS_LANES_INLINE lanes::Float4 softLimit (lanes::Float4 x) noexcept { return lanes::roundedTanh (x); }

[[nodiscard]] inline lanes::Mask4 finite (lanes::Float4 v) noexcept { return lanes::finite (v); }
#endif

/** A voice's running state, by reference: PhaserCore's own fields, or the lanes of four. */
template <typename Value>
struct State
{
    Value& coeff;
    Value& lastOut;
    Value* inState;
    Value* outState;
};

/** The voice for a target coefficient and a feedback amount; `numStages` may be a run-time
    count or a compile-time one, which lets four lanes keep their whole chain in registers.
*/
/** The coefficient one sample on, towards its target: also for a voice that sleeps through
    silence, whose coefficient must be where it would have been when it wakes.
*/
template <typename Value>
[[nodiscard]] ORVALIS_LANES_INLINE Value glided (Value coeff, Value target) noexcept
{
    // Low cutoffs take their coefficient at once; only the top of the range glides.
    const Value prev = select (coeff < Value (-0.5f), target, coeff);
    return (target - prev) * Value (0.35f) + prev;
}

template <typename Value, typename Stages>
[[nodiscard]] ORVALIS_LANES_INLINE Value process (State<Value> s, Stages numStages, Value x, Value target,
                                                  Value feedback, Value mix) noexcept
{
    const Value c = glided (s.coeff, target);
    s.coeff = c;

    Value v = softLimit (s.lastOut * feedback) + x;
    const Value negC = -c;

    for (int i = 0; i < numStages; ++i)
    {
        const Value y = s.outState[i] * negC + (c * v + s.inState[i]);
        s.inState[i] = v;
        s.outState[i] = y;
        v = y;
    }

    s.lastOut = v;

    // A voice that went non-finite restarts from rest; the sample is still finished with it.
    const auto ok = finite (v);
    if (! all (ok))
    {
        const Value zero (0.0f);
        s.lastOut = select (ok, s.lastOut, zero);
        s.coeff = select (ok, s.coeff, Value (-1.0f));
        for (int i = 0; i < maxStages; ++i)
        {
            s.inState[i] = select (ok, s.inState[i], zero);
            s.outState[i] = select (ok, s.outState[i], zero);
        }
    }

    return ((v + x) * Value (0.5f) - x) * mix + x;
}
} // namespace allpass
