#pragma once

#include "Chunk.h"
#include "EngineInput.h"

//==============================================================================
/** The voices' output on its way back to the host, a chunk at a time: the dry/wet mix, the
    output level and volume, the crossfade to the untouched input when off or bypassed, the
    peaks, and one channel's fold.
*/
struct OutputStage
{
    chunk::LinearSmoother mix, output, outGain;
    chunk::LinearSmoother dry; // 1 while off or bypassed

    void prepare (double sampleRate) noexcept;
    void setTargets (const EngineInput& input) noexcept;
    void settle (const EngineInput& input) noexcept;

    /** A block of silence slept through: its ramps move on, and nothing else changes. */
    void sleep (int numSamples) noexcept
    {
        for (auto* ramp : { &mix, &output, &outGain, &dry })
            chunk::advance (*ramp, numSamples);
    }

    /** Writes `count` samples to `left` and `right`; with `right` null, one channel, folding the
        two sides where the routing made them from both.
    */
    void process (Routing routing, const chunk::Input& in, const float* wetL, const float* wetR, float* left,
                  float* right, int count, BlockMeters& meters) noexcept;

private:
    struct Scratch
    {
        alignas (16) float mix[chunk::length];
        alignas (16) float output[chunk::length];
        alignas (16) float outGain[chunk::length];
        alignas (16) float dry[chunk::length];
        alignas (16) float left[chunk::length];
        alignas (16) float right[chunk::length];
    } scratch {};
};
