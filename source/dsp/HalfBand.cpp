/*
 * Doubles and halves the sample rate with half-band FIR filters whose taps are designed once, in
 * the constructor. prepare() must size the rows before up() or down() runs, and each call may
 * bring at most `capacity` lower-rate samples. Both directions append the block to a row behind
 * its history, sum the taps across it, then move the row's tail to the front as the next call's
 * history. Each channel and direction has its own history, so blocks of one stream must arrive in
 * order.
 */
#include "HalfBand.h"

#include "Lanes.h"
#include "SameNumber.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

HalfBand::HalfBand (float transitionUp, float stopbandDbUp, float transitionDown, float stopbandDbDown)
    : upTaps (design (transitionUp, stopbandDbUp)),
      downTaps (design (transitionDown, stopbandDbDown))
{
}

HalfBand::Taps HalfBand::design (float transition, float stopbandDb)
{
    const auto designed =
        juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transition, stopbandDb);
    const auto* fir = designed->getRawCoefficients();
    const int order = (int) designed->getFilterOrder();

    Taps taps;
    taps.half = order / 2;
    // The rows below rely on the design's shape: an even order whose centre sits at an odd index.
    jassert (order % 2 == 0 && taps.half % 2 == 1);
    // Even taps before the centre are enough, since a linear-phase filter mirrors them after it.
    // With half = 5 this keeps taps 0, 2 and 4, and the centre is tap 5.
    for (int k = 0; k < taps.half; k += 2)
        taps.outer.push_back (fir[k]);
    taps.centre = fir[taps.half];
    return taps;
}

void HalfBand::prepare (int maxInput)
{
    capacity = std::max (1, maxInput);
    for (auto& channel : channels)
    {
        channel.upRow.assign ((size_t) (upTaps.half + capacity), 0.0f);
        channel.evenRow.assign ((size_t) (downTaps.half + capacity), 0.0f);
        channel.oddRow.assign ((size_t) ((downTaps.half + 1) / 2 + capacity), 0.0f);
    }
}

void HalfBand::reset() noexcept
{
    for (auto& channel : channels)
        for (auto* row : { &channel.upRow, &channel.evenRow, &channel.oddRow })
            std::fill (row->begin(), row->end(), 0.0f);
}

bool HalfBand::isAtRest() const noexcept
{
    // Only the history carries over from one call to the next; the rest is each call's own.
    const auto silent = [] (const std::vector<float>& row, int history) {
        // Before prepare() the rows are empty, so the min keeps the range inside them and the
        // answer is true.
        return std::all_of (row.begin(), row.begin() + std::min (history, (int) row.size()),
                            [] (float sample) { return isSameNumber (sample, 0.0f); });
    };
    const int downHalf = downTaps.half;
    return std::all_of (channels.begin(), channels.end(), [&] (const Channel& c) {
        return silent (c.upRow, upTaps.half) && silent (c.evenRow, downHalf) && silent (c.oddRow, (downHalf + 1) / 2);
    });
}

std::size_t HalfBand::heapBytes() const noexcept
{
    std::size_t floats = upTaps.outer.size() + downTaps.outer.size();
    for (const auto& channel : channels)
        floats += channel.upRow.size() + channel.evenRow.size() + channel.oddRow.size();
    return floats * sizeof (float);
}

// A symmetric filter of order 2 * half delays by half samples: halves of 7 and 5 give 12 at the
// higher rate, 6 at the lower.
float HalfBand::latency() const noexcept { return (float) (upTaps.half * 2 + downTaps.half * 2) * 0.5f; }

void HalfBand::up (int channel, const float* in, float* out, int count, const BatchMaths& maths) noexcept
{
    jassert (count <= capacity);
    float* const row = channels[(size_t) channel].upRow.data();
    const int half = upTaps.half;
    // Doubled because the zeros implied between inputs would otherwise halve the level.
    for (int i = 0; i < count; ++i)
        row[half + i] = 2.0f * in[i];

    // The even outputs first, into the odd slots' room, then spread out with the odd ones.
    // Each step writes no further than the even outputs it has read.
    float* const even = out + count;
    upTaps.sum (maths, row, even, count);
    // Odd outputs meet only the centre tap. With half = 3 the newest sample for output pair i is
    // row[i + 3], and the centre reads row[i + 2], one earlier.
    const float* const middle = row + (half + 1) / 2;
    int i = 0;
#if ORVALIS_HAS_VOICE_LANES
    const lanes::Float4 centre (upTaps.centre);
    for (; i + 4 <= count; i += 4)
    {
        const auto evens = lanes::Float4::load_unaligned (even + i);
        const auto odds = lanes::Float4::load_unaligned (middle + i) * centre;
        xsimd::zip_lo (evens, odds).store_unaligned (out + 2 * i);
        xsimd::zip_hi (evens, odds).store_unaligned (out + 2 * i + 4);
    }
#endif
    for (; i < count; ++i)
    {
        out[2 * i] = even[i];
        out[2 * i + 1] = middle[i] * upTaps.centre;
    }

    // The last `half` samples become the next call's history, even when count is shorter than
    // half.
    std::copy (row + count, row + count + half, row);
}

void HalfBand::down (int channel, const float* in, float* out, int count, const BatchMaths& maths) noexcept
{
    jassert (count <= capacity);
    auto& rows = channels[(size_t) channel];
    float* const even = rows.evenRow.data();
    float* const odd = rows.oddRow.data();
    const int half = downTaps.half, delay = (half + 1) / 2;
    int i = 0;
#if XSIMD_WITH_SSE2
    for (; i + 4 <= count; i += 4)
    {
        // Inputs 0 to 7 part into 0, 2, 4, 6 and 1, 3, 5, 7.
        const __m128 a = _mm_loadu_ps (in + 2 * i), b = _mm_loadu_ps (in + 2 * i + 4);
        _mm_storeu_ps (even + half + i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (odd + delay + i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
    }
#endif
    for (; i < count; ++i)
    {
        even[half + i] = in[2 * i];
        odd[delay + i] = in[2 * i + 1];
    }

    // The input is wholly in the rows by now, so `out` may overlap `in`.
    downTaps.sum (maths, even, out, count);
    // odd[n] is the odd input from `delay` pairs back, level with the filter's centre.
    for (int n = 0; n < count; ++n)
        out[n] += odd[n] * downTaps.centre;

    std::copy (even + count, even + count + half, even);
    std::copy (odd + count, odd + count + delay, odd);
}
