#include "Star.h"

void Star::sweep (Sweep& s, int count, bool pedal, const Sweep* leader, bool reversed, const BatchMaths& maths) noexcept
{
    const int padded = chunk::wholeGroups (count);

    // The generator: a sine's argument now and its cosine below; a square's edge filter now.
    for (int n = 0; n < count; ++n)
    {
        if (leader != nullptr)
        {
            const float followed = leader->phase[n] + (reversed ? 0.5f : 0.0f);
            phase = followed - std::floor (followed);
        }
        s.generator[n] = shape == Shape::sine ? sineArgument (phase) : nextSquare (phase);
        advancePhase();
        s.phase[n] = phase;
    }
    if (shape == Shape::sine)
    {
        maths.cos (s.generator, s.generator, padded);
        for (int n = 0; n < count; ++n)
            s.generator[n] = sineFromCos (s.generator[n]);
    }

    // The position, and the feedback both voices take.
    chunk::ramp (depth, s.depth, count);
    chunk::ramp (centre, s.centre, count);
    for (int n = 0; n < count; ++n)
        s.position[n] = pedal ? s.centre[n] : swing (s.generator[n], s.depth[n], s.centre[n]);

    chunk::ramp (feedback, s.feedback, count);
    for (int n = 0; n < count; ++n)
        s.feedback[n] = juce::jlimit (-0.97f, 0.97f, s.feedback[n]);
    for (auto& core : cores)
        core.feedback = s.feedback[count - 1];

    // The followers' lag, on a copy so its state stays in a register. Both followers always hear
    // the same target with the same settings, so the second is a copy of the first whenever it
    // already was, and its curve and coefficients are the first's.
    const bool twins = followersAreTwins();
    const int followers = twins ? 1 : 2;
    for (int f = 0; f < followers; ++f)
    {
        OptoFollower follower = optos[f];
        for (int n = 0; n < count; ++n)
        {
            follower.advance (s.position[n]);
            s.followerState[f][n] = follower.state;
        }
        optos[f] = follower;
    }
    if (twins)
        optos[1] = optos[0];

    // Each followed position's curve, then the coefficient it asks for.
    for (int f = 0; f < followers; ++f)
    {
        const float amount = optos[f].amount;
        float* const curved = s.followed[f];
        float* const target = s.target[f];

        // With no amount the curve is the state itself, whatever the power.
        const bool bends = ! isSameNumber (amount, 0.0f);
        for (int n = 0; n < count; ++n)
            target[n] = 1.0f - s.followerState[f][n];
        if (bends)
            maths.powOfBases (target, optos[f].curveExponent(), target, padded);
        for (int n = 0; n < count; ++n)
            curved[n] = OptoFollower::curve (s.followerState[f][n], bends ? target[n] : 0.0f, amount);

        for (int n = 0; n < count; ++n)
            target[n] = PhaserCore::clampedPosition (curved[n]);
        maths.powOfExponents (sweepHighHz / sweepLowHz, target, target, padded);
        for (int n = 0; n < count; ++n)
            target[n] = cores[f].tanArgument (target[n], sweepLowHz);
        maths.tan (target, target, padded);
        for (int n = 0; n < count; ++n)
            target[n] = PhaserCore::coefficientForTan (target[n]);
    }

    for (int f = 0; f < 2; ++f)
    {
        s.voiceFollowed[f] = s.followed[twins ? 0 : f];
        s.voiceTarget[f] = s.target[twins ? 0 : f];
    }
}
