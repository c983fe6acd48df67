#pragma once

#include "BatchMaths.h"
#include "ColourStage.h"
#include "HalfBand.h"

#include <array>
#include <vector>

//==============================================================================
/** The colour stage run four times over, so the tanh's upper harmonics are filtered out before
    they can fold back into the audio band. Linear-phase half-band FIR stages delay every
    frequency by the same whole number of samples, so the untouched input, delayed as much,
    lines up with it exactly.
*/
class CleanColour
{
public:
    CleanColour();

    static constexpr float colourThreshold = 0.0001f; // below it the stage passes its input
    static constexpr int factor = 4;

    /** Makes the buffers for blocks of up to `maxBlock` samples. Not real-time safe. */
    void prepare (double sampleRate, int maxBlock);

    /** The whole-sample delay the stage adds: the latency a host is told of. */
    [[nodiscard]] int latency() const noexcept { return latencySamples; }
    [[nodiscard]] int maxBlock() const noexcept { return blockCapacity; }

    /** What the filters, delays and rows take on the heap, for the working memory's account. */
    [[nodiscard]] std::size_t heapBytes() const noexcept;

    /** Forgets the signal so far: filters and delay lines start from silence. */
    void reset() noexcept;

    /** True when the filters and delay lines hold nothing but exact zeros. */
    [[nodiscard]] bool isAtRest() const noexcept;

    /** Colours `numSamples` (at most maxBlock()) of the two channels in place, with a colour per
        sample, and delays the four `alongside` signals (the input and its gained copy, each side)
        to line up with them.
    */
    void process (float* left, float* right, const float* colour, const std::array<float*, 4>& alongside,
                  int numSamples, const BatchMaths& maths) noexcept;

private:
    /** A fixed delay of `latency` samples for one signal: the last `latency` samples, then room
        for a block, so a block goes through as three copies.
    */
    struct Delay
    {
        std::vector<float> line;
        int length = 0;

        void prepare (int delay, int maxBlock);
        [[nodiscard]] bool isAtRest() const noexcept;
        void process (float* samples, int numSamples) noexcept;
    };

    template <typename StageAt, typename Colours>
    void colourAtFourTimes (std::size_t channel, int numSamples, const BatchMaths& maths, StageAt stageAt,
                            Colours colours) noexcept;

    HalfBand first, second; // the 2x stage at the host's rate, then the one above it
    std::array<Delay, 4> delays;
    int latencySamples = 0, blockCapacity = 0;

    // Per channel, the signal at twice and four times the rate; and each sample's stage.
    std::array<std::vector<float>, 2> twice, fourTimes, driven;
    std::vector<ColourStage> stages;
    ColourStage stage { 0.0f };
};
