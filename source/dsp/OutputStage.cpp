/*
 * Turns the voices' output and the matching input into the samples the host gets back.
 * setTargets() aims four ramps for a block, settle() puts them at their end at once, and process()
 * moves them on by `count` samples per call, so chunks must come in order. Each chunk is mixed and
 * metered in scratch rows, then written out as two channels or one.
 */
#include "OutputStage.h"

#include <algorithm>

namespace
{
constexpr double mixRampSeconds = 0.03;
constexpr double gainRampSeconds = 0.03;
constexpr double dryRampSeconds = 0.02;
} // namespace

void OutputStage::prepare (double sampleRate) noexcept
{
    mix.reset (sampleRate, mixRampSeconds);
    output.reset (sampleRate, gainRampSeconds);
    outGain.reset (sampleRate, gainRampSeconds);
    dry.reset (sampleRate, dryRampSeconds);
}

void OutputStage::setTargets (const EngineInput& input) noexcept
{
    mix.setTargetValue (input.mix);
    output.setTargetValue (input.outputGain);
    outGain.setTargetValue (input.outGain);
    dry.setTargetValue (input.dry ? 1.0f : 0.0f);
}

void OutputStage::settle (const EngineInput& input) noexcept
{
    mix.setCurrentAndTargetValue (input.mix);
    output.setCurrentAndTargetValue (input.outputGain);
    outGain.setCurrentAndTargetValue (input.outGain);
    dry.setCurrentAndTargetValue (input.dry ? 1.0f : 0.0f);
}

void OutputStage::process (Routing routing, const chunk::Input& in, const float* wetL, const float* wetR, float* left,
                           float* right, int count, BlockMeters& meters) noexcept
{
    auto& s = scratch;
    bool moving = chunk::ramp (mix, s.mix, count);
    // The ramp call stays on the left of `||`: the other way round, a ramp already moving would
    // short-circuit the later calls and leave their rows unfilled.
    moving = chunk::ramp (output, s.output, count) || moving;
    moving = chunk::ramp (outGain, s.outGain, count) || moving;
    moving = chunk::ramp (dry, s.dry, count) || moving;

    chunk::withRows (moving, [&s, &in, wetL, wetR, count] (auto at) {
        const auto outputFor = [&s, at] (float wet, float gained, float untouched, int n) {
            const float dryNow = at (s.dry, n);
            // With wet 0.8, gained 0.4 and mix 0.25 the blend is 0.5; output 2 and outGain 0.5
            // then leave it at 0.5. The untouched signal joins after both gains, so neither scales
            // it.
            return (1.0f - dryNow) *
                       (at (s.outGain, n) * (at (s.output, n) * (at (s.mix, n) * (wet - gained) + gained))) +
                   dryNow * untouched;
        };
        for (int n = 0; n < count; ++n)
            s.left[n] = outputFor (wetL[n], in.gL[n], in.xL[n], n);
        for (int n = 0; n < count; ++n)
            s.right[n] = outputFor (wetR[n], in.gR[n], in.xR[n], n);
    });
    meters.outputPeakL = chunk::peakOf (meters.outputPeakL, s.left, count);
    meters.outputPeakR = chunk::peakOf (meters.outputPeakR, s.right, count);

    if (right != nullptr)
    {
        std::copy (s.left, s.left + count, left);
        std::copy (s.right, s.right + count, right);
    }
    else if (routing == Routing::stereo || routing == Routing::dualIn)
    {
        // Sides of 0.6 and 0.2 fold to 0.4; the half keeps two full-scale sides within full scale.
        for (int n = 0; n < count; ++n)
            left[n] = (s.left[n] + s.right[n]) * 0.5f;
    }
    else
    {
        std::copy (s.left, s.left + count, left);
    }
}
