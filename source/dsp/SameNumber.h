#pragma once

#include <juce_core/juce_core.h>

/** Whether two values hold the same number: for a cache's key, or a setting that has not moved
    since it was last read, where exactness is the point and any tolerance would be wrong.
*/
template <typename Float>
[[nodiscard]] constexpr bool isSameNumber (Float a, Float b) noexcept
{
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wfloat-equal")
    return a == b;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}
