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

    [[nodiscard]] float process (float g) const noexcept
    {
        return ((roundedTanh (drive * g + bias) - biasTanh) / (slope * drive) - g) * blend + g;
    }
};
