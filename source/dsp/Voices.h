#pragma once

#include "PhaserCore.h"
#include "Routing.h"
#include "VoiceLanes.h"

#include <algorithm>
#include <array>

//==============================================================================
/** The four voices (A1, A2, B1, B2) over one chunk, wired by the routing. Written once for any
    width of voices: VoiceLanes runs the four in one register; ScalarVoices runs them one at a
    time through PhaserCore, the reference the lanes are checked against.
*/
namespace voices
{
/** Four values, one per voice, for the voices that run one at a time. */
struct Quad
{
    std::array<float, 4> lane {};

    Quad() = default;
    explicit Quad (float all) noexcept
        : lane { all, all, all, all }
    {
    }
    Quad (float a1, float a2, float b1, float b2) noexcept
        : lane { a1, a2, b1, b2 }
    {
    }

    [[nodiscard]] float get (std::size_t i) const noexcept { return lane[i]; }
};

/** Copies of the four voices, each run by its own PhaserCore. */
struct ScalarVoices
{
    using Value = Quad;
    using Mask = std::array<bool, 4>;

    std::array<PhaserCore, 4> cores;

    void load (const std::array<PhaserCore*, 4>& from) noexcept
    {
        for (std::size_t i = 0; i < 4; ++i)
            cores[i] = *from[i];
    }

    /** Writes back the voices that ran; the others keep the state they had. */
    void store (const std::array<PhaserCore*, 4>& to, const std::array<bool, 4>& ran) const noexcept
    {
        for (std::size_t i = 0; i < 4; ++i)
            if (ran[i])
                *to[i] = cores[i];
    }

    [[nodiscard]] static Mask lanesOf (const std::array<bool, 4>& on) noexcept { return on; }

    [[nodiscard]] static Quad select (const Mask& mask, Quad whenTrue, Quad whenFalse) noexcept
    {
        for (std::size_t i = 0; i < 4; ++i)
            whenTrue.lane[i] = mask[i] ? whenTrue.lane[i] : whenFalse.lane[i];
        return whenTrue;
    }

    template <int numStages>
    [[nodiscard]] Quad process (Quad x, Quad target, Quad feedback) noexcept
    {
        return processLanes<numStages> (x, target, feedback, { true, true, true, true });
    }

    /** As process, but only the voices in `active` move; the others pass their input. */
    template <int numStages>
    [[nodiscard]] Quad processLanes (Quad x, Quad target, Quad feedback, const Mask& active) noexcept
    {
        Quad y = x;
        for (std::size_t i = 0; i < 4; ++i)
        {
            if (! active[i])
                continue;
            cores[i].feedback = feedback.lane[i];
            y.lane[i] = cores[i].processWithTarget (x.lane[i], target.lane[i]);
        }
        return y;
    }
};

/** What the voices read and write over one chunk. Twins may share a target row. */
struct Chunk
{
    const float* sL;
    const float* sR;
    const float* target[4];   // per voice
    const float* feedback[2]; // per phasor: both its voices take it
    float* wetL;
    float* wetR;
};

template <typename Voices>
[[nodiscard]] typename Voices::Value targets (const Chunk& chunk, int n, int m) noexcept
{
    // A's voices at sample n, B's at sample m.
    return { chunk.target[0][n], chunk.target[1][n], chunk.target[2][m], chunk.target[3][m] };
}

template <typename Voices>
[[nodiscard]] typename Voices::Value feedbacks (const Chunk& chunk, int n, int m) noexcept
{
    return { chunk.feedback[0][n], chunk.feedback[0][n], chunk.feedback[1][m], chunk.feedback[1][m] };
}

/** The voices of one chunk for one routing. A phasor that is off passes its input, and its
    voices are not written back afterwards.
*/
template <typename Voices, Routing routing, int numStages>
void run (Voices& voices, const Chunk& chunk, int length, bool aOn, bool bOn) noexcept
{
    using V = typename Voices::Value;
    const auto on = Voices::lanesOf ({ aOn, aOn, bOn, bOn });
    const auto sL = [&chunk] (int n) { return chunk.sL[n]; };
    const auto sR = [&chunk] (int n) { return chunk.sR[n]; };

    if constexpr (routing == Routing::series)
    {
        if (aOn && bOn)
        {
            // B runs one sample behind A, so A's voices at n + 1 and B's at n share a step;
            // the chunk opens with A alone and closes with B alone.
            const auto aLanes = Voices::lanesOf ({ true, true, false, false });
            const auto bLanes = Voices::lanesOf ({ false, false, true, true });

            V y = voices.template processLanes<numStages> (V { sL (0), sR (0), 0.0f, 0.0f },
                                                           targets<Voices> (chunk, 0, 0),
                                                           feedbacks<Voices> (chunk, 0, 0), aLanes);
            for (int n = 1; n <= length; ++n)
            {
                const int a = std::min (n, length - 1);
                const V x { sL (a), sR (a), y.get (0), y.get (1) };
                const V target = targets<Voices> (chunk, a, n - 1);
                const V feedback = feedbacks<Voices> (chunk, a, n - 1);
                y = n < length ? voices.template process<numStages> (x, target, feedback)
                               : voices.template processLanes<numStages> (x, target, feedback, bLanes);
                chunk.wetL[n - 1] = y.get (2);
                chunk.wetR[n - 1] = y.get (3);
            }
            return;
        }
    }

    for (int n = 0; n < length; ++n)
    {
        V x;
        if constexpr (routing == Routing::stereo)
            x = V ((sL (n) + sR (n)) * 0.5f);
        else if constexpr (routing == Routing::dualIn)
            x = V { sL (n), sL (n), sR (n), sR (n) };
        else
            x = V { sL (n), sR (n), sL (n), sR (n) };

        const V y = Voices::select (
            on, voices.template process<numStages> (x, targets<Voices> (chunk, n, n), feedbacks<Voices> (chunk, n, n)),
            x);

        if constexpr (routing == Routing::parallel)
        {
            chunk.wetL[n] = (y.get (0) + y.get (2)) * 0.5f;
            chunk.wetR[n] = (y.get (1) + y.get (3)) * 0.5f;
        }
        else if constexpr (routing == Routing::series)
        {
            // At most one phasor runs here, and one that is off passes its input.
            chunk.wetL[n] = aOn ? y.get (0) : y.get (2);
            chunk.wetR[n] = aOn ? y.get (1) : y.get (3);
        }
        else
        {
            chunk.wetL[n] = y.get (0);
            chunk.wetR[n] = y.get (2);
        }
    }
}

template <typename Voices, int numStages>
void run (Routing routing, Voices& voices, const Chunk& chunk, int length, bool aOn, bool bOn) noexcept
{
    switch (routing)
    {
        case Routing::parallel: return run<Voices, Routing::parallel, numStages> (voices, chunk, length, aOn, bOn);
        case Routing::stereo: return run<Voices, Routing::stereo, numStages> (voices, chunk, length, aOn, bOn);
        case Routing::dualIn: return run<Voices, Routing::dualIn, numStages> (voices, chunk, length, aOn, bOn);
        case Routing::series:
        default: return run<Voices, Routing::series, numStages> (voices, chunk, length, aOn, bOn);
    }
}

/** One chunk through the voices, as the routing and the stage count have it. */
template <typename Voices>
void run (Routing routing, int numStages, Voices& voices, const Chunk& chunk, int length, bool aOn, bool bOn) noexcept
{
    if (numStages == 12)
        run<Voices, 12> (routing, voices, chunk, length, aOn, bOn);
    else
        run<Voices, 6> (routing, voices, chunk, length, aOn, bOn);
}

/** The voices that ran in a routing: the folding ones run each phasor's first voice only. */
[[nodiscard]] inline std::array<bool, 4> ran (Routing routing, bool aOn, bool bOn) noexcept
{
    const bool firstOnly = routing == Routing::stereo || routing == Routing::dualIn;
    return { aOn, aOn && ! firstOnly, bOn, bOn && ! firstOnly };
}
} // namespace voices
