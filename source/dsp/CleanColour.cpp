#include "CleanColour.h"

#include "SameNumber.h"

#include "Lanes.h"

#include <juce_core/juce_core.h>

namespace
{
/** The four samples at the higher rate that one sample at the host's rate becomes. */
struct Quarter
{
#if ORVALIS_HAS_VOICE_LANES
    lanes::Float4 v;

    static Quarter load (const float* from) noexcept { return { lanes::Float4::load_unaligned (from) }; }
    void storeIn (float* to) const noexcept { v.store_unaligned (to); }
    Quarter driven (const ColourStage& stage) const noexcept { return { stage.driven (v) }; }
    Quarter finish (const ColourStage& stage, Quarter tanhs) const noexcept { return { stage.finish (v, tanhs.v) }; }
#else
    std::array<float, CleanColour::factor> v;

    static Quarter load (const float* from) noexcept
    {
        Quarter q;
        std::copy (from, from + CleanColour::factor, q.v.begin());
        return q;
    }
    void storeIn (float* to) const noexcept { std::copy (v.begin(), v.end(), to); }
    Quarter driven (const ColourStage& stage) const noexcept
    {
        Quarter q;
        for (std::size_t k = 0; k < v.size(); ++k)
            q.v[k] = stage.driven (v[k]);
        return q;
    }
    Quarter finish (const ColourStage& stage, Quarter tanhs) const noexcept
    {
        Quarter q;
        for (std::size_t k = 0; k < v.size(); ++k)
            q.v[k] = stage.finish (v[k], tanhs.v[k]);
        return q;
    }
#endif
};
static_assert (CleanColour::factor == 4, "a sample's four make one register");
} // namespace

// Two 2× stages of equiripple half-band FIRs, as steep as the framework makes them at its best,
// but for the second stage's way down: a step steeper there makes the whole delay exactly 60
// samples. A fractional remainder would need an all-pass, whose delay changes with frequency,
// and the dry path could no longer line up by a plain delay.
CleanColour::CleanColour()
    : first (0.05f, -90.0f, 0.06f, -75.0f),
      second (0.10f, -80.0f, 0.12f, -70.0f)
{
    const float delay = first.latency() / 2.0f + second.latency() / 4.0f;
    latencySamples = juce::roundToInt (delay);
    jassert (isSameNumber ((float) latencySamples, delay));
}

void CleanColour::prepare (double sampleRate, int maxBlock)
{
    juce::ignoreUnused (sampleRate); // the filters are set relative to the rate
    blockCapacity = std::max (1, maxBlock);
    first.prepare (blockCapacity);
    second.prepare (2 * blockCapacity);

    static_assert (factor % BatchMaths::group == 0, "the drive rows are whole groups of the batch maths");
    for (std::size_t c = 0; c < 2; ++c)
    {
        twice[c].assign ((size_t) (2 * blockCapacity), 0.0f);
        fourTimes[c].assign ((size_t) (factor * blockCapacity), 0.0f);
        driven[c].assign ((size_t) (factor * blockCapacity), 0.0f);
    }
    stages.assign ((size_t) blockCapacity, ColourStage { 0.0f });

    for (auto& delay : delays)
        delay.ring.assign ((std::size_t) latencySamples + 1, 0.0f);
    reset();
}

void CleanColour::reset() noexcept
{
    first.reset();
    second.reset();
    for (auto& delay : delays)
    {
        std::fill (delay.ring.begin(), delay.ring.end(), 0.0f);
        delay.position = 0;
    }
}

void CleanColour::Delay::process (float* samples, int numSamples) noexcept
{
    const auto length = ring.size();
    if (length < 2)
        return;
    for (int i = 0; i < numSamples; ++i)
    {
        // The slot about to be written holds the sample from `length - 1` samples ago; wrapped by
        // a comparison rather than a division a sample.
        const auto next = position + 1 == length ? 0 : position + 1;
        const auto delayed = ring[next];
        ring[position] = samples[i];
        position = next;
        samples[i] = delayed;
    }
}

void CleanColour::process (float* left, float* right, const float* colour, const std::array<float*, 4>& alongside,
                           int numSamples, const BatchMaths& maths) noexcept
{
    jassert (numSamples <= blockCapacity);
    float* const channels[] { left, right };

    // Each sample's stage, made again only when the colour moves.
    for (int i = 0; i < numSamples; ++i)
        if (colour[i] > colourThreshold && ! isSameNumber (colour[i], stage.colour))
            stages[(size_t) i] = stage = ColourStage { colour[i] };
        else
            stages[(size_t) i] = stage;

    for (std::size_t c = 0; c < 2; ++c)
    {
        float* const up = fourTimes[c].data();
        first.up ((int) c, channels[c], twice[c].data(), numSamples, maths);
        second.up ((int) c, twice[c].data(), up, 2 * numSamples, maths);

        // The drive of every sample at the higher rate, their tanh at once, then the blend; a
        // sample whose colour is below the threshold passes as it is. A sample's four make one
        // register.
        float* const drive = driven[c].data();
        for (int i = 0; i < numSamples; ++i)
            Quarter::load (up + i * factor).driven (stages[(size_t) i]).storeIn (drive + i * factor);
        maths.tanh (drive, drive, factor * numSamples);
        for (int i = 0; i < numSamples; ++i)
            if (colour[i] > colourThreshold)
                Quarter::load (up + i * factor)
                    .finish (stages[(size_t) i], Quarter::load (drive + i * factor))
                    .storeIn (up + i * factor);

        second.down ((int) c, up, twice[c].data(), 2 * numSamples, maths);
        first.down ((int) c, twice[c].data(), channels[c], numSamples, maths);
    }

    for (std::size_t i = 0; i < delays.size(); ++i)
        delays[i].process (alongside[i], numSamples);
}
