#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <utility>

//==============================================================================
/** A red lamp with lens, bezel and a glow once lit above a glimmer. */
class Led : public juce::Component
{
public:
    Led();

    void paint (juce::Graphics&) override;

    /** Draws the lamp on `artwork` placed over `area` of the lamp's own coordinates, and makes
        the lamp opaque, so that a repaint of it never draws what lies behind it; an invalid image
        leaves it see-through. Shows from the next paint.
    */
    void setGround (const juce::Image& artwork, juce::Rectangle<float> area);

    /** Brightness 0..1, written by the editor before it repaints the lamp. */
    float level = 0.0f;

private:
    juce::Image ground;
    juce::Rectangle<float> groundArea;
};

//==============================================================================
/** Threshold in dB of meter segment `index` (0..17). */
[[nodiscard]] constexpr float ledThreshold (int index) noexcept
{
    constexpr std::array<float, 18> t {
        -36.0f, -33.0f, -30.0f, -27.0f, -24.0f, -21.0f, -18.0f, -15.0f, -12.0f, // 3 dB steps
        -10.0f, -8.0f,  -6.0f,  -4.0f,                                          // 2 dB steps
        -3.0f,  -2.0f,  -1.0f,  0.0f,                                           // 1 dB steps
        2.0f,
    };
    return t[(size_t) index];
}

//==============================================================================
/** Two rows of 18 LED segments, "IN" and "OUT", with a falling bar and a held peak. */
class LevelMeter : public juce::Component
{
public:
    static constexpr int numSegments = 18;
    static constexpr float floorDb = -60.0f;
    static constexpr float fallPerTick = 1.6f;
    static constexpr int peakHoldTicks = 36;

    struct Channel
    {
        float level = floorDb;
        float peak = floorDb;
        int holdTicks = 0;

        /** Takes one period's linear peak: the bar jumps up and falls per tick, the peak
            holds and then falls, never below the bar.
        */
        void update (float linearPeak) noexcept;

        /** Highest segment the held peak reaches, or -1 below the lowest. */
        [[nodiscard]] int peakSegment() const noexcept;

        /** Whether segment `index` is lit by the bar or marks the peak. */
        [[nodiscard]] bool isLit (int index) const noexcept;

        /** Bit `i` set for each lit segment `i`: what the row shows. */
        [[nodiscard]] std::uint32_t litSegments() const noexcept;
    };

    LevelMeter();

    /** Takes one tick's peaks; repaints only the segments that lit or went dark. */
    void setLevels (float inputPeak, float outputPeak);
    void paint (juce::Graphics&) override;

    /** The colour the meter's window shows behind the segments: an opaque one makes the meter
        opaque, so that a repaint of it never draws what lies behind it. Shows from the next paint.
    */
    void setGround (juce::Colour);

    /** Segment `index` of a row (0 the input, 1 the output), its glow included. */
    [[nodiscard]] juce::Rectangle<float> segmentArea (int row, int index) const noexcept;

    /** The held peaks as a screen reader says them: "Input -12 dB, output silent". */
    [[nodiscard]] juce::String spokenLevels() const;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    Channel inChannel;
    Channel outChannel;

private:
    juce::Colour ground;
};
