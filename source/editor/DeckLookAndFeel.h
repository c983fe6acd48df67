#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <cstdint>

//==============================================================================
/** The panel's colours, shared by the artwork and every control. */
namespace Deck
{
inline const juce::Colour alu { 0xFFFBFAF6 };
inline const juce::Colour blue { 0xFF2B4FAE };
inline const juce::Colour blueDeep { 0xFF1D3A8C };
inline const juce::Colour legend { 0xFFF4F3EE };
inline const juce::Colour ink { 0xFF16161A };
inline const juce::Colour ledRed { 0xFFFF2A1F };
inline const juce::Colour capBlue { 0xFF9FC3E6 };
inline const juce::Colour capGrey { 0xFFB9BCC0 };
inline const juce::Colour capRed { 0xFFE0302A };
/** The level meter's dark window. */
inline const juce::Colour meterWindow { 0xFF07080C };

/** Direction of an angle measured clockwise from twelve o'clock; y grows downwards. */
[[nodiscard]] inline juce::Point<float> dir (float angle) noexcept { return { std::sin (angle), -std::cos (angle) }; }
} // namespace Deck

//==============================================================================
/** The two embedded faces of the panel's typeface, created once and shared by every font. */
struct DeckFonts
{
    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr bold;

    static const DeckFonts& get();

    /** Legends, readouts and menus: the bold face. */
    [[nodiscard]] juce::Font label (float height) const;
    /** The panel title: the regular face. */
    [[nodiscard]] juce::Font title (float height) const;

private:
    DeckFonts();
};

/** A soft drop shadow: layers of equal alpha, farthest first, overlapping towards the shape. */
void softShadow (juce::Graphics& g, const juce::Path& shape, float dx, float dy, int layers, float alpha);

//==============================================================================
/** Lit segments of a fourteen-segment cell, bit k for segment k; 0 for a character with no
    pattern. Upper-cases the character first.
*/
[[nodiscard]] std::uint16_t fourteenSegmentMask (juce::juce_wchar character) noexcept;

/** Where the program readout's cells and their fourteen segments sit in a box of a given size;
    the glyphs are drawn leaned forward by `slant`.
*/
struct ReadoutLayout
{
    ReadoutLayout (int width, int height, int numCells) noexcept;

    /** Segment k of a cell, for bit k of its mask, before the lean. */
    [[nodiscard]] std::array<juce::Line<float>, 14> segments (int cell) const noexcept;

    float windowWidth, windowHeight; // the dark window inside the bezel
    float cellWidth, stroke, firstCell, top, bottom, mid;
    juce::AffineTransform slant;
};

//==============================================================================
/** Aluminium knobs, the red LED program readout, and the value bubble and pop-up menu in
    the panel's colours.
*/
class DeckLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DeckLookAndFeel();
    ~DeckLookAndFeel() override = default;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    /** A caret that a screen reader does not list: the framework's shows as an unnamed element. */
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;
};
