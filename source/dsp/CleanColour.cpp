#include "CleanColour.h"

#include "SameNumber.h"

#include "Lanes.h"

#include <juce_core/juce_core.h>

#include <algorithm>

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
        delay.prepare (latencySamples, blockCapacity);
    reset();
}

std::size_t CleanColour::heapBytes() const noexcept
{
    std::size_t floats = 0;
    for (const auto* rows : { &twice, &fourTimes, &driven })
        for (const auto& row : *rows)
            floats += row.size();
    for (const auto& delay : delays)
        floats += delay.line.size();
    return first.heapBytes() + second.heapBytes() + floats * sizeof (float) + stages.size() * sizeof (ColourStage);
}

void CleanColour::reset() noexcept
{
    first.reset();
    second.reset();
    for (auto& delay : delays)
        std::fill (delay.line.begin(), delay.line.end(), 0.0f);
}

bool CleanColour::isAtRest() const noexcept
{
    return first.isAtRest() && second.isAtRest() &&
           std::all_of (delays.begin(), delays.end(), [] (const Delay& d) { return d.isAtRest(); });
}

bool CleanColour::Delay::isAtRest() const noexcept
{
    return std::all_of (line.begin(), line.begin() + std::min (length, (int) line.size()),
                        [] (float sample) { return isSameNumber (sample, 0.0f); });
}

void CleanColour::Delay::prepare (int delay, int maxBlock)
{
    length = delay;
    line.assign ((std::size_t) (delay + maxBlock), 0.0f);
}

void CleanColour::Delay::process (float* samples, int numSamples) noexcept
{
    if (length == 0 || numSamples <= 0)
        return;
    float* const history = line.data();
    std::copy (samples, samples + numSamples, history + length);
    std::copy (history, history + numSamples, samples);
    std::copy (history + numSamples, history + numSamples + length, history);
}

template <typename StageAt, typename Colours>
void CleanColour::colourAtFourTimes (std::size_t c, int numSamples, const BatchMaths& maths, StageAt stageAt,
                                     Colours colours) noexcept
{
    // The drive of every sample at the higher rate, their tanh at once, then the blend; a sample
    // whose colour is below the threshold passes as it is. A sample's four make one register.
    float* const up = fourTimes[c].data();
    float* const drive = driven[c].data();
    for (int i = 0; i < numSamples; ++i)
        Quarter::load (up + i * factor).driven (stageAt (i)).storeIn (drive + i * factor);
    maths.tanh (drive, drive, factor * numSamples);
    for (int i = 0; i < numSamples; ++i)
        if (colours (i))
            Quarter::load (up + i * factor)
                .finish (stageAt (i), Quarter::load (drive + i * factor))
                .storeIn (up + i * factor);
}

void CleanColour::process (float* left, float* right, const float* colour, const std::array<float*, 4>& alongside,
                           int numSamples, const BatchMaths& maths) noexcept
{
    jassert (numSamples <= blockCapacity);
    if (numSamples <= 0)
        return;
    float* const channels[] { left, right };

    // A steady colour is one stage for the block, or none below the threshold; a moving one
    // makes each sample's stage, again only where the colour moves.
    const bool steady =
        std::all_of (colour, colour + numSamples, [start = colour[0]] (float c) { return isSameNumber (c, start); });
    const bool coloured = colour[0] > colourThreshold;
    if (steady && coloured && ! isSameNumber (colour[0], stage.colour))
        stage = ColourStage { colour[0] };
    if (! steady)
    {
        for (int i = 0; i < numSamples; ++i)
            if (colour[i] > colourThreshold && ! isSameNumber (colour[i], stage.colour))
                stages[(size_t) i] = stage = ColourStage { colour[i] };
            else
                stages[(size_t) i] = stage;
    }

    for (std::size_t c = 0; c < 2; ++c)
    {
        float* const up = fourTimes[c].data();
        first.up ((int) c, channels[c], twice[c].data(), numSamples, maths);
        second.up ((int) c, twice[c].data(), up, 2 * numSamples, maths);

        if (! steady)
            colourAtFourTimes (
                c, numSamples, maths, [this] (int i) -> const ColourStage& { return stages[(size_t) i]; },
                [colour] (int i) { return colour[i] > colourThreshold; });
        else if (coloured)
            colourAtFourTimes (
                c, numSamples, maths, [this] (int) -> const ColourStage& { return stage; }, [] (int) { return true; });

        second.down ((int) c, up, twice[c].data(), 2 * numSamples, maths);
        first.down ((int) c, twice[c].data(), channels[c], numSamples, maths);
    }

    for (std::size_t i = 0; i < delays.size(); ++i)
        delays[i].process (alongside[i], numSamples);
}
