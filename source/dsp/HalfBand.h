#pragma once

#include "BatchMaths.h"

#include <array>
#include <cstddef>
#include <vector>

//==============================================================================
/** One 2× stage of linear-phase half-band FIRs, up and down, for two channels: the framework
    oversampler's equiripple design and its arithmetic, each output summed over the same taps in
    the same order, so it gives the framework's floats. Its filter keeps a whole delay line and
    shifts it every sample; here the history lies in one row with the new samples after it, the
    zero taps are never visited, and outputs, which do not depend on each other, are summed side
    by side in the batch maths' registers.
*/
class HalfBand
{
public:
    HalfBand (float transitionUp, float stopbandDbUp, float transitionDown, float stopbandDbDown);

    /** Makes the rows for up to `maxInput` samples in at the lower rate. Not real-time safe. */
    void prepare (int maxInput);

    /** Forgets the signal so far. */
    void reset() noexcept;

    /** True when the history both ways holds nothing but exact zeros. */
    [[nodiscard]] bool isAtRest() const noexcept;

    /** What the rows and taps take on the heap, for the working memory's account. */
    [[nodiscard]] std::size_t heapBytes() const noexcept;

    /** The delay up and down add together, in samples at the higher rate. */
    [[nodiscard]] float latency() const noexcept;

    /** `count` samples of `channel` (0 or 1) to twice as many. */
    void up (int channel, const float* in, float* out, int count, const BatchMaths& maths) noexcept;

    /** `2 * count` samples of `channel` back to `count`. */
    void down (int channel, const float* in, float* out, int count, const BatchMaths& maths) noexcept;

private:
    /** A half-band filter of order 2 * half, by its taps two apart from the first (the others
        are zero but the centre) and its centre.
    */
    struct Taps
    {
        std::vector<float> outer;
        float centre = 0.0f;
        int half = 0; // an odd number: the centre's index

        void sum (const BatchMaths& maths, const float* row, float* sums, int count) const noexcept
        {
            maths.tapSums (outer.data(), (int) outer.size(), half, row, sums, count);
        }
    };

    struct Channel
    {
        std::vector<float> upRow;   // doubled input: `half` samples of history, then the block's
        std::vector<float> evenRow; // the down filter's even inputs, likewise
        std::vector<float> oddRow;  // its odd inputs, which only meet the centre tap, later
    };

    Taps upTaps, downTaps;
    std::array<Channel, 2> channels;
    int capacity = 0;

    static Taps design (float transition, float stopbandDb);
};
