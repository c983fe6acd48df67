#pragma once

#include "RoundedMaths.h"

#include <algorithm>

//==============================================================================
/** The colour saturator: a tanh drive with a little bias, normalised to unit slope through
    zero, blended in. Everything but the input's tanh is worked out once per colour setting.
*/
struct ColourStage
{
    float colour, drive, bias, biasTanh, slope, blend;

    explicit ColourStage (float amount) noexcept
        : colour (amount),
          drive (4.0f * colour + 1.0f),
          bias (0.12f * colour),
          biasTanh (roundedTanh (bias)),
          slope (1.0f - biasTanh * biasTanh),
          blend (std::min (1.5f * colour, 1.0f))
    {
    }

    [[nodiscard]] float process (float g) const noexcept { return finish (g, roundedTanh (driven (g))); }

    // process() in its steps, so the tanh can be taken for many samples at once; for one float
    // or for several side by side.
    template <typename Value>
    [[nodiscard]] Value driven (Value g) const noexcept
    {
        return Value (drive) * g + Value (bias);
    }

    template <typename Value>
    [[nodiscard]] Value finish (Value g, Value tanhOfDriven) const noexcept
    {
        return ((tanhOfDriven - Value (biasTanh)) / Value (slope * drive) - g) * Value (blend) + g;
    }
};
