#pragma once

#include "AllPass.h"
#include "Lanes.h"
#include "PhaserCore.h"

#include <array>
#include <type_traits>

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
        for (int i = 0; i < PhaserCore::maxStages; ++i)
        {
            inState[i] = { cores[0]->inState[i], cores[1]->inState[i], cores[2]->inState[i], cores[3]->inState[i] };
            outState[i] = { cores[0]->outState[i], cores[1]->outState[i], cores[2]->outState[i],
                            cores[3]->outState[i] };
        }
    }

    /** Writes back the lanes whose voices ran; the others keep the state they had. */
    void store (const std::array<PhaserCore*, 4>& cores, const std::array<bool, 4>& ran) const noexcept
    {
        for (std::size_t lane = 0; lane < 4; ++lane)
        {
            if (! ran[lane])
                continue;

            auto& core = *cores[lane];
            core.coeff = coeff.get (lane);
            core.lastOut = lastOut.get (lane);
            for (int i = 0; i < PhaserCore::maxStages; ++i)
            {
                core.inState[i] = inState[i].get (lane);
                core.outState[i] = outState[i].get (lane);
            }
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
};
} // namespace lanes
#endif
