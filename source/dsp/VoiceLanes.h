#pragma once

#include "AllPass.h"
#include "Lanes.h"
#include "PhaserCore.h"

#include <array>
#include <type_traits>
#include <utility>

#if ORVALIS_HAS_VOICE_LANES
namespace lanes
{
//==============================================================================
/** The state of four PhaserCore voices side by side, lane by lane, run by the one all-pass
    step PhaserCore runs, so each lane gives its voice's floats.
*/
struct VoiceLanes
{
    using Value = Float4;
    using Mask = Mask4;

    Float4 coeff, lastOut, mix;
    Float4 inState[PhaserCore::maxStages], outState[PhaserCore::maxStages];

    void load (const std::array<PhaserCore*, 4>& cores) noexcept
    {
        const auto gather = [&cores] (auto member) {
            return Float4 { cores[0]->*member, cores[1]->*member, cores[2]->*member, cores[3]->*member };
        };
        coeff = gather (&PhaserCore::coeff);
        lastOut = gather (&PhaserCore::lastOut);
        mix = gather (&PhaserCore::mix);
        for (int i = 0; i < PhaserCore::maxStages; i += 4)
        {
            transposed (&PhaserCore::inState, cores, i, inState + i);
            transposed (&PhaserCore::outState, cores, i, outState + i);
        }
    }

    /** Writes back the lanes whose voices ran; the others keep the state they had. */
    void store (const std::array<PhaserCore*, 4>& cores, const std::array<bool, 4>& ran) const noexcept
    {
        for (std::size_t lane = 0; lane < 4; ++lane)
        {
            if (! ran[lane])
                continue;

            cores[lane]->coeff = coeff.get (lane);
            cores[lane]->lastOut = lastOut.get (lane);
        }
        for (int i = 0; i < PhaserCore::maxStages; i += 4)
            for (auto [stages, member] :
                 { std::pair { inState, &PhaserCore::inState }, std::pair { outState, &PhaserCore::outState } })
            {
                Float4 rows[4];
                transpose (stages + i, rows);
                for (std::size_t lane = 0; lane < 4; ++lane)
                    if (ran[lane])
                        rows[lane].store_unaligned ((cores[lane]->*member) + i);
            }
    }

    [[nodiscard]] static Mask4 lanesOf (const std::array<bool, 4>& on) noexcept
    {
        return Float4 { on[0] ? 1.0f : 0.0f, on[1] ? 1.0f : 0.0f, on[2] ? 1.0f : 0.0f, on[3] ? 1.0f : 0.0f } !=
               Float4 (0.0f);
    }

    [[nodiscard]] static Float4 select (Mask4 mask, Float4 whenTrue, Float4 whenFalse) noexcept
    {
        return xsimd::select (mask, whenTrue, whenFalse);
    }

    template <int numStages>
    [[nodiscard]] ORVALIS_LANES_INLINE Float4 process (Float4 x, Float4 target, Float4 feedback) noexcept
    {
        return allpass::process<Float4> ({ coeff, lastOut, inState, outState },
                                         std::integral_constant<int, numStages>(), x, target, feedback, mix);
    }

    /** As process, but only the lanes in `active` move; the others keep their state. */
    template <int numStages>
    [[nodiscard]] Float4 processLanes (Float4 x, Float4 target, Float4 feedback, Mask4 active) noexcept
    {
        const VoiceLanes before = *this;
        const Float4 result = process<numStages> (x, target, feedback);

        coeff = xsimd::select (active, coeff, before.coeff);
        lastOut = xsimd::select (active, lastOut, before.lastOut);
        for (int i = 0; i < numStages; ++i)
        {
            inState[i] = xsimd::select (active, inState[i], before.inState[i]);
            outState[i] = xsimd::select (active, outState[i], before.outState[i]);
        }
        return result;
    }

private:
    static_assert (PhaserCore::maxStages % 4 == 0, "the states move four stages at a time");
    using States = float[PhaserCore::maxStages];

    /** Four registers turned on their side: the first of each, then the second, and so on. A
        voice's four stages are then one register, so a block's state moves a register at a time,
        not a float at a time.
    */
    static void transpose (const Float4* in, Float4* out) noexcept
    {
        const auto pairs = [] (Float4 x) { return xsimd::bitwise_cast<Double2> (x); };
        const auto floats = [] (Double2 x) { return xsimd::bitwise_cast<Float4> (x); };
        const auto low = pairs (xsimd::zip_lo (in[0], in[1])), high = pairs (xsimd::zip_hi (in[0], in[1]));
        const auto low2 = pairs (xsimd::zip_lo (in[2], in[3])), high2 = pairs (xsimd::zip_hi (in[2], in[3]));
        out[0] = floats (xsimd::zip_lo (low, low2));
        out[1] = floats (xsimd::zip_hi (low, low2));
        out[2] = floats (xsimd::zip_lo (high, high2));
        out[3] = floats (xsimd::zip_hi (high, high2));
    }

    static void transposed (States PhaserCore::*member, const std::array<PhaserCore*, 4>& cores, int first,
                            Float4* out) noexcept
    {
        const Float4 rows[4] { Float4::load_unaligned ((cores[0]->*member) + first),
                               Float4::load_unaligned ((cores[1]->*member) + first),
                               Float4::load_unaligned ((cores[2]->*member) + first),
                               Float4::load_unaligned ((cores[3]->*member) + first) };
        transpose (rows, out);
    }
};
} // namespace lanes
#endif
