#pragma once

#include "BatchMaths.h"
#include "Chunk.h"
#include "CleanColour.h"
#include "ColourStage.h"

//==============================================================================
/** The input's way to the voices, a chunk at a time: faults silenced, the input gain, the colour
    stage and the peak the meter shows. The colour runs at the host's rate, or oversampled
    (clean) at the latency that adds, with the untouched and gained input delayed to match;
    while the switch between them ramps, the two fade across.
*/
class InputStage
{
public:
    chunk::LinearSmoother colour, gain;
    chunk::LinearSmoother clean; // 0 the host-rate colour, 1 the clean one

    /** Sets the ramps and makes the clean stage for blocks of up to `maxBlock`, on or off. Not
        real-time safe.
    */
    void prepare (double sampleRate, int maxBlock, bool cleanOn);

    void setTargets (float colourAmount, float inputGain, bool cleanOn) noexcept;

    /** The latency the clean stage adds while it is on. */
    [[nodiscard]] int cleanLatency() const noexcept { return cleanStage.latency(); }

    /** What the clean stage takes on the heap: all the heap the engine owns. */
    [[nodiscard]] std::size_t heapBytes() const noexcept { return cleanStage.heapBytes(); }

    /** True while the clean stage is on or fading out. */
    [[nodiscard]] bool cleanRunning() const noexcept { return cleanActive; }

    /** Starts a block; says how many samples a chunk of it may hold. */
    [[nodiscard]] int beginBlock() noexcept;

    /** True when nothing of the signal so far is left inside: the clean stage's filters and
        delays hold exact zeros, or it is off and will start from silence.
    */
    [[nodiscard]] bool isAtRest() const noexcept;

    /** A block of silence slept through: its ramps move on, and nothing else changes. */
    void sleep (int numSamples) noexcept;

    /** The next `count` samples of the input (`right` null for one channel: the left then
        stands for both), into `out`; raises `peak` to the gained input's.
    */
    void process (const float* left, const float* right, int count, const BatchMaths& maths, chunk::Input& out,
                  float& peak) noexcept;

private:
    CleanColour cleanStage;
    bool cleanActive = false;
    ColourStage stage { 0.0f }; // the last colour's, so a steady colour makes it once

    struct Scratch
    {
        alignas (16) float colour[chunk::length];
        alignas (16) float gain[chunk::length];
        alignas (16) float driven[2][chunk::length];
        alignas (16) float fade[chunk::length];
        alignas (16) float clean[2][chunk::length];
        alignas (16) float delayed[4][chunk::length]; // xL, xR, gL, gR, delayed as the clean colour is
    } scratch {};

    void colourAtHostRate (chunk::Input& io, int count, bool moving, const BatchMaths& maths) noexcept;
    template <typename StageAt>
    void colourWith (chunk::Input& io, int count, const BatchMaths& maths, StageAt stageAt) noexcept;
    void fadeToClean (chunk::Input& io, int count, const BatchMaths& maths, bool cleanOnly) noexcept;
};
