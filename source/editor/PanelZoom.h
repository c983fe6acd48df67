#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cmath>

/** How big the panel is drawn, and how finely its artwork is baked for that size. A zoom is
    the panel's size on screen over its 1100 × 784 design size.
*/
namespace PanelZoom
{
constexpr float smallest = 0.6f;
constexpr float largest = 2.0f;

/** The sizes the panel's menu offers. */
constexpr std::array<float, 5> listed { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };

/** A bake this many times finer than the screen at most; the default panel's 2× bake on a
    1× screen is the finest kept.
*/
constexpr float finestBakeRatio = 2.0f;

/** A bake never costs more than this many pixels per panel unit (a 200 % panel on a 2× screen),
    nor fewer than this many.
*/
constexpr float largestBake = 4.0f;
constexpr float smallestBake = 0.25f;

/** The zoom, or the fallback for anything that is not a number in range. */
[[nodiscard]] inline float validOr (double zoom, float fallback)
{
    return std::isfinite (zoom) && zoom >= smallest - 1e-4 && zoom <= largest + 1e-4 ? (float) zoom : fallback;
}

/** True when a bake at `bakeScale` image pixels per panel unit shows sharp at `physicalScale`
    screen pixels per panel unit: never stretched, and never shrunk by more than half.
*/
[[nodiscard]] inline bool bakeFits (float bakeScale, float physicalScale)
{
    const auto wanted = std::clamp (physicalScale, smallestBake / finestBakeRatio, largestBake);
    return bakeScale >= wanted * 0.999f && bakeScale <= wanted * finestBakeRatio * 1.001f;
}

/** The bake for a screen scale: twice it up to the default 2×, then the screen's own. */
[[nodiscard]] inline float bakeScaleFor (float physicalScale)
{
    return std::clamp (std::max (physicalScale, std::min (2.0f, physicalScale * finestBakeRatio)), smallestBake,
                       largestBake);
}

/** The listed zoom to open at: the one wanted when the panel and its window's frame fit the
    screen's usable area, else the largest listed one that does (the smallest if none does).
*/
[[nodiscard]] inline float fitting (float wanted, juce::Rectangle<int> usableArea, int frameHeight)
{
    const auto fits = [&] (float zoom) {
        return std::round (1100.0f * zoom) <= (float) usableArea.getWidth() &&
               std::round (784.0f * zoom) + (float) frameHeight <= (float) usableArea.getHeight();
    };
    if (fits (wanted))
        return wanted;
    for (auto z = listed.rbegin(); z != listed.rend(); ++z)
        if (*z < wanted && fits (*z))
            return *z;
    return listed.front();
}
} // namespace PanelZoom
