#pragma once

//==============================================================================
/** How the two phasors are wired, in the order of the "routing" choice. */
enum class Routing
{
    series,   // A into B on each side
    parallel, // A and B side by side on each side, averaged
    stereo,   // the mono sum through A on the left and B on the right
    dualIn    // the left input through A, the right through B
};

/** The routing a choice parameter's plain value selects, truncated as hosts store it. */
[[nodiscard]] constexpr Routing routingFromChoice (float plainValue) noexcept
{
    const int index = (int) plainValue;
    return index >= 1 && index <= 3 ? static_cast<Routing> (index) : Routing::series;
}

[[nodiscard]] constexpr int choiceIndex (Routing routing) noexcept { return static_cast<int> (routing); }
