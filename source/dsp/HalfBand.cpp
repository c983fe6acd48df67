#include "HalfBand.h"

#include "Lanes.h"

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

float HalfBand::latency() const noexcept { return (float) (upTaps.half * 2 + downTaps.half * 2) * 0.5f; }

void HalfBand::sumOuter (const Taps& taps, const float* row, float* sums, int count) noexcept
{
    // sums[i] = sum over t of (row[i + t] + row[i + half - t]) * outer[t], from zero, in t's order.
    const int numTaps = (int) taps.outer.size();
    const float* const outer = taps.outer.data();
    int i = 0;
#if ORVALIS_HAS_VOICE_LANES
    // Sixteen outputs at a time, in four registers: each sum waits on itself at every tap, and
    // four of them keep the adders busy while one waits.
    using lanes::Float4;
    const auto pairAt = [row, &taps] (int n, int t) {
        return Float4::load_unaligned (row + n + t) + Float4::load_unaligned (row + n + taps.half - t);
    };
    for (; i + 16 <= count; i += 16)
    {
        Float4 s0 (0.0f), s1 (0.0f), s2 (0.0f), s3 (0.0f);
        for (int t = 0; t < numTaps; ++t)
        {
            const Float4 tap (outer[t]);
            s0 = s0 + pairAt (i, t) * tap;
            s1 = s1 + pairAt (i + 4, t) * tap;
            s2 = s2 + pairAt (i + 8, t) * tap;
            s3 = s3 + pairAt (i + 12, t) * tap;
        }
        s0.store_unaligned (sums + i);
        s1.store_unaligned (sums + i + 4);
        s2.store_unaligned (sums + i + 8);
        s3.store_unaligned (sums + i + 12);
    }
    for (; i + 4 <= count; i += 4)
    {
        Float4 sum (0.0f);
        for (int t = 0; t < numTaps; ++t)
            sum = sum + pairAt (i, t) * Float4 (outer[t]);
        sum.store_unaligned (sums + i);
    }
#endif
    for (; i < count; ++i)
    {
        float sum = 0.0f;
        for (int t = 0; t < numTaps; ++t)
            sum += (row[i + t] + row[i + taps.half - t]) * outer[t];
        sums[i] = sum;
    }
}

void HalfBand::up (int channel, const float* in, float* out, int count) noexcept
{
    jassert (count <= capacity);
    float* const row = channels[(size_t) channel].upRow.data();
    const int half = upTaps.half;
    for (int i = 0; i < count; ++i)
        row[half + i] = 2.0f * in[i];

    // The even outputs first, into the odd slots' room, then spread out with the odd ones.
    float* const even = out + count;
    sumOuter (upTaps, row, even, count);
    for (int i = 0; i < count; ++i)
    {
        out[2 * i] = even[i];
        out[2 * i + 1] = row[i + (half + 1) / 2] * upTaps.centre;
    }

    std::copy (row + count, row + count + half, row);
}

void HalfBand::down (int channel, const float* in, float* out, int count) noexcept
{
    jassert (count <= capacity);
    auto& rows = channels[(size_t) channel];
    float* const even = rows.evenRow.data();
    float* const odd = rows.oddRow.data();
    const int half = downTaps.half, delay = (half + 1) / 2;
    for (int i = 0; i < count; ++i)
    {
        even[half + i] = in[2 * i];
        odd[delay + i] = in[2 * i + 1];
    }

    sumOuter (downTaps, even, out, count);
    for (int i = 0; i < count; ++i)
        out[i] += odd[i] * downTaps.centre;

    std::copy (even + count, even + count + half, even);
    std::copy (odd + count, odd + count + delay, odd);
}
