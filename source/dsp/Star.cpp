#include "Star.h"

#include <algorithm>
#include <tuple>

namespace
{
/** Several followers' lag side by side, on copies so their states stay in registers: each
    waits on itself at every sample, and not on the others.
*/
template <std::size_t chains>
void followTogether (OptoFollower* const* followers, const float* const* targets, float* const* states,
                     int count) noexcept
{
    OptoFollower copies[chains];
    for (std::size_t k = 0; k < chains; ++k)
        copies[k] = *followers[k];
    for (int n = 0; n < count; ++n)
        for (std::size_t k = 0; k < chains; ++k)
        {
            copies[k].advance (targets[k][n]);
            states[k][n] = copies[k].state;
        }
    for (std::size_t k = 0; k < chains; ++k)
        *followers[k] = copies[k];
}
} // namespace

void Star::sweep (Star& a, Sweep& aOut, Star& b, Sweep& bOut, const SweepSources& sources, int count,
                  const BatchMaths& maths, int bendFrom) noexcept
{
    // Both generators side by side, as each phase waits on itself at every sample; with "Gen 1",
    // B takes A's phase as just advanced. On copies, so the phases stay in registers.
    Generator first { a }, second { b };
    for (int n = 0; n < count; ++n)
    {
        aOut.generator[n] = first.next();
        if (sources.bFollowsA)
        {
            const float followed = first.phase + (sources.reversed ? 0.5f : 0.0f);
            second.phase = followed - std::floor (followed);
        }
        bOut.generator[n] = second.next();
    }
    first.storeIn (a);
    second.storeIn (b);
    a.place (aOut, count, sources.aPedal, maths);
    b.place (bOut, count, sources.bPedal, maths);

    // Both followers of a phasor always hear the same target with the same settings, so the
    // second is a copy of the first whenever it already was, and takes the first's curve and
    // coefficients.
    const bool twins[2] { a.followersAreTwins(), b.followersAreTwins() };
    OptoFollower* followers[4];
    const float* targets[4];
    float* states[4];
    int chains = 0;
    for (auto [star, out, twin] : { std::tuple { &a, &aOut, twins[0] }, std::tuple { &b, &bOut, twins[1] } })
        for (int f = 0; f < (twin ? 1 : 2); ++f, ++chains)
        {
            followers[chains] = &star->optos[f];
            targets[chains] = out->position;
            states[chains] = out->followerState[f];
        }

    switch (chains)
    {
        case 2: followTogether<2> (followers, targets, states, count); break;
        case 3: followTogether<3> (followers, targets, states, count); break;
        default: followTogether<4> (followers, targets, states, count); break;
    }

    const int from = std::clamp (bendFrom, 0, count) / BatchMaths::group * BatchMaths::group;
    a.bend (aOut, from, count, twins[0], maths);
    b.bend (bOut, from, count, twins[1], maths);
}

float Star::Generator::next() noexcept
{
    // A sine's argument, its cosine taken later for the whole chunk; a square's edge filter now.
    const float step = sine ? sineArgument (phase) : squareStep (squareState, phase);
    phase = advanced (phase, phaseInc);
    return step;
}

void Star::place (Sweep& s, int count, bool pedal, const BatchMaths& maths) noexcept
{
    if (shape == Shape::sine)
    {
        maths.cos (s.generator, s.generator, chunk::wholeGroups (count));
        for (int n = 0; n < count; ++n)
            s.generator[n] = sineFromCos (s.generator[n]);
    }

    // The position, and the feedback both voices take.
    const bool depthMoves = chunk::ramp (depth, s.depth, count);
    const bool centreMoves = chunk::ramp (centre, s.centre, count);
    chunk::withRows (depthMoves || centreMoves, [&s, count, pedal] (auto at) {
        for (int n = 0; n < count; ++n)
            s.position[n] = pedal ? at (s.centre, n) : swing (s.generator[n], at (s.depth, n), at (s.centre, n));
    });

    chunk::ramp (feedback, s.feedback, count);
    for (int n = 0; n < count; ++n)
        s.feedback[n] = juce::jlimit (-0.97f, 0.97f, s.feedback[n]);
    for (auto& core : cores)
        core.feedback = s.feedback[count - 1];
}

void Star::bend (Sweep& s, int from, int count, bool twins, const BatchMaths& maths) noexcept
{
    const int padded = chunk::wholeGroups (count - from);
    if (twins)
        optos[1] = optos[0];

    // Each followed position's curve, then the coefficient it asks for.
    for (int f = 0; f < (twins ? 1 : 2) && from < count; ++f)
    {
        const float amount = optos[f].amount;
        const float* const state = s.followerState[f] + from;
        float* const curved = s.followed[f] + from;
        float* const target = s.target[f] + from;
        const int length = count - from;

        // With no amount the curve is the state itself, whatever the power.
        const bool bends = ! isSameNumber (amount, 0.0f);
        for (int n = 0; n < length; ++n)
            target[n] = 1.0f - state[n];
        if (bends)
            maths.powOfBases (target, optos[f].curveExponent(), target, padded);
        for (int n = 0; n < length; ++n)
            curved[n] = OptoFollower::curve (state[n], bends ? target[n] : 0.0f, amount);

        for (int n = 0; n < length; ++n)
            target[n] = PhaserCore::clampedPosition (curved[n]);
        maths.powOfExponents (sweepHighHz / sweepLowHz, target, target, padded);
        for (int n = 0; n < length; ++n)
            target[n] = cores[f].tanArgument (target[n], sweepLowHz);
        maths.tan (target, target, padded);
        for (int n = 0; n < length; ++n)
            target[n] = PhaserCore::coefficientForTan (target[n]);
    }

    for (int f = 0; f < 2; ++f)
    {
        s.voiceFollowed[f] = s.followed[twins ? 0 : f];
        s.voiceTarget[f] = s.target[twins ? 0 : f];
    }
}
