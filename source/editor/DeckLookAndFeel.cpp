/*
 * Paints knobs, combo boxes, popup menus and value bubbles through JUCE's look-and-feel hooks,
 * with typefaces embedded in the binary. A combo box becomes a fourteen-segment readout:
 * drawComboBox fits a ReadoutLayout to the text, gets a bit mask for each character from
 * fourteenSegmentMask, and strokes the lines from segments() bright or dim by the bit of the same
 * index. The order of those lines and the bits of segmentMasks must therefore change together.
 * Drawing runs back to front, since later fills cover parts of earlier ones. The font set is
 * loaded once and shared by later calls.
 */
#include "DeckLookAndFeel.h"

#include <BinaryData.h>

using Deck::dir;

namespace
{
// JUCE 8 builds fonts from FontOptions, earlier releases straight from the typeface; keeping the
// choice here lets label() and title() ignore the version.
juce::Font fontFor (const juce::Typeface::Ptr& typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typeface).withHeight (height));
#else
    return juce::Font (typeface).withHeight (height);
#endif
}

//==============================================================================
/** Segment patterns of the readout from '&' (38) to 'Z' (90); 0 where a character has none. */
constexpr std::array<std::uint16_t, 'Z' - '&' + 1> segmentMasks {
    0x2559, // &
    0x0400, // '
    0x2400, // (
    0x0900, // )
    0x0000, // *
    0x0000, // +
    0x0000, // ,
    0x00C0, // -
    0x0008, // .
    0x0C00, // /
    0x0C3F, // 0
    0x0406, // 1
    0x00DB, // 2
    0x008F, // 3
    0x00E6, // 4
    0x00ED, // 5
    0x00FD, // 6
    0x0007, // 7
    0x00FF, // 8
    0x00EF, // 9
    0x0000, // :
    0x0000, // ;
    0x0000, // <
    0x0000, // =
    0x0000, // >
    0x0000, // ?
    0x0000, // @
    0x00F7, // A
    0x128F, // B
    0x0039, // C
    0x120F, // D
    0x0079, // E
    0x0071, // F
    0x00BD, // G
    0x00F6, // H
    0x1209, // I
    0x001E, // J
    0x2470, // K
    0x0038, // L
    0x0536, // M
    0x2136, // N
    0x003F, // O
    0x00F3, // P
    0x203F, // Q
    0x20F3, // R
    0x00ED, // S
    0x1201, // T
    0x003E, // U
    0x0C30, // V
    0x2836, // W
    0x2D00, // X
    0x1500, // Y
    0x0C09, // Z
};
} // namespace

//==============================================================================
DeckFonts::DeckFonts()
    : regular (juce::Typeface::createSystemTypefaceFor (BinaryData::SyncopateRegular_ttf,
                                                        (size_t) BinaryData::SyncopateRegular_ttfSize)),
      bold (juce::Typeface::createSystemTypefaceFor (BinaryData::SyncopateBold_ttf,
                                                     (size_t) BinaryData::SyncopateBold_ttfSize))
{
}

const DeckFonts& DeckFonts::get()
{
    // Built on the first call and kept until the program ends, so the embedded typefaces are
    // parsed once however often a paint asks for a font.
    static const DeckFonts fonts;
    return fonts;
}

juce::Font DeckFonts::label (float height) const { return fontFor (bold, height); }
juce::Font DeckFonts::title (float height) const { return fontFor (regular, height); }

// Imitates blur by filling the whole shape once per layer, farthest offset first, so the overlap
// darkens towards the shape. With 12 layers and alpha 0.85 each fill has alpha 0.113, and where
// all twelve overlap they build up to about 0.76. The shape itself must be painted afterwards, on
// top. Zero layers draw nothing.
void softShadow (juce::Graphics& g, const juce::Path& shape, float dx, float dy, int layers, float alpha)
{
    const auto layerCount = (float) layers;

    for (int k = layers; k >= 1; --k)
    {
        const auto reach = (float) k / layerCount;
        g.setColour (juce::Colours::black.withAlpha (alpha / layerCount * 1.6f));
        g.fillPath (shape, juce::AffineTransform::translation (reach * dx + 0.5f, reach * dy + 0.8f));
    }
}

// Lower case shares the capitals' patterns. A character outside '&' to 'Z', such as a space or an
// accented letter, gives 0, which leaves its cell unlit.
std::uint16_t fourteenSegmentMask (juce::juce_wchar character) noexcept
{
    const auto upper = juce::CharacterFunctions::toUpperCase (character);

    if (upper < '&' || upper > 'Z')
        return 0;

    // The range check above keeps the index inside the table: 'A' (65) gives 65 - 38 = 27.
    return segmentMasks[(size_t) (upper - '&')];
}

// Fits the cells inside a window set in 4 pixels from each edge. numCells must be at least 1, as
// it divides the width. For 120 by 40 pixels and 5 cells, aw is 100 and ah is 22.
ReadoutLayout::ReadoutLayout (int width, int height, int numCells) noexcept
    : windowWidth (juce::jmax ((float) width - 8.0f, 0.0f)),
      windowHeight (juce::jmax ((float) height - 8.0f, 0.0f))
{
    const auto aw = juce::jmax (windowWidth - 12.0f, 0.0f);
    const auto ah = juce::jmax (windowHeight - 10.0f, 0.0f);
    // Long text is limited by its share of the width, short text by the height, so glyphs never
    // grow wider than 0.62 of it. In the 120 by 40 example the share is 20 but the height allows
    // 13.64, which wins.
    cellWidth = juce::jmin (aw / (float) numCells, 0.62f * ah);
    stroke = juce::jmax (0.13f * cellWidth, 1.4f);
    // Centres the row in the space left over; the 10 is the 4-pixel window edge plus half of the
    // 12 taken off for padding. The example gives (100 - 68.2) / 2 + 10 = 25.9.
    firstCell = (aw - (float) numCells * cellWidth) / 2.0f + 10.0f;
    // The lines are stroke centres, so they sit 0.6 of a stroke inside the cell area to keep the
    // half stroke on either side within it.
    top = 9.0f + 0.6f * stroke;
    bottom = ah + 9.0f - 0.6f * stroke;
    mid = (top + bottom) / 2.0f;
    // Leans the glyphs forward about the cells' baseline.
    slant = juce::AffineTransform::shear (-0.11f, 0.0f).translated (0.11f * (ah + 9.0f), 0.0f);
}

// The position of a line in the array is its bit number in a character's mask. Points are upright;
// the caller applies slant when stroking.
std::array<juce::Line<float>, 14> ReadoutLayout::segments (int cell) const noexcept
{
    // A glyph takes 0.84 of its cell, with 0.08 left free on each side to part it from its
    // neighbours.
    const auto left = firstCell + (float) cell * cellWidth + 0.08f * cellWidth;
    const auto L = left + 0.6f * stroke;
    const auto R = left + 0.84f * cellWidth - 0.6f * stroke;
    const auto X = (L + R) / 2.0f;
    // Rounded caps add half a stroke past each end, so pulling ends back by 0.55 stops a bar just
    // short of the corner.
    const auto gap = 0.55f * stroke;

    return { {
        { L + gap, top, R - gap, top },                                            // top bar
        { R, top + gap, R, mid - gap },                                            // upper right
        { R, mid + gap, R, bottom - gap },                                         // lower right
        { L + gap, bottom, R - gap, bottom },                                      // bottom bar
        { L, mid + gap, L, bottom - gap },                                         // lower left
        { L, top + gap, L, mid - gap },                                            // upper left
        { L + gap, mid, X - 0.6f * gap, mid },                                     // middle bar, left half
        { X + 0.6f * gap, mid, R - gap, mid },                                     // middle bar, right half
        { L + 1.3f * gap, top + 1.3f * gap, X - 0.8f * gap, mid - 1.1f * gap },    // upper-left diagonal
        { X, top + gap, X, mid - gap },                                            // upper centre
        { R - 1.3f * gap, top + 1.3f * gap, X + 0.8f * gap, mid - 1.1f * gap },    // upper-right diagonal
        { X - 0.8f * gap, mid + 1.1f * gap, L + 1.3f * gap, bottom - 1.3f * gap }, // lower-left diagonal
        { X, mid + gap, X, bottom - gap },                                         // lower centre
        { X + 0.8f * gap, mid + 1.1f * gap, R - 1.3f * gap, bottom - 1.3f * gap }, // lower-right diagonal
    } };
}

//==============================================================================
DeckLookAndFeel::DeckLookAndFeel()
{
    // drawPopupMenuBackground and drawBubble repeat this background colour as a literal, so
    // changing it here alone leaves them behind.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFF10183A));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xFFFF4A36));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Deck::blue);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
}

void DeckLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&,
                                  const juce::Rectangle<float>& body)
{
    g.setColour (juce::Colour (0xFF10183A));
    g.fillRoundedRectangle (body, 3.0f);

    // The cast picks the 0 to 255 overload of withAlpha rather than the 0 to 1 float one; 0x99 is
    // 60 per cent.
    g.setColour (Deck::legend.withAlpha ((juce::uint8) 0x99));
    // The half-pixel inset centres the one-pixel outline inside the body's edge, and jmax keeps a
    // tiny bubble from giving a negative size.
    g.drawRoundedRectangle ({ body.getX() + 0.5f, body.getY() + 0.5f, juce::jmax (body.getWidth() - 1.0f, 0.0f),
                              juce::jmax (body.getHeight() - 1.0f, 0.0f) },
                            3.0f, 1.0f);
}

void DeckLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colour (0xFF10183A));
    g.setColour (Deck::blue);
    g.drawRect (0, 0, width, height, 1);
}

juce::Font DeckLookAndFeel::getPopupMenuFont() { return DeckFonts::get().label (13.0f); }

juce::Font DeckLookAndFeel::getSliderPopupFont (juce::Slider&) { return DeckFonts::get().label (12.0f); }

void DeckLookAndFeel::positionComboBoxText (juce::ComboBox&, juce::Label& label)
{
    // The readout drawn by drawComboBox replaces the box's own text.
    label.setBounds (0, 0, 0, 0);
}

//==============================================================================
void DeckLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                    juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;

    // Bezel
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    // Drawn before the dark body, which then covers whatever part of this light outline lies
    // within it.
    g.drawRoundedRectangle ({ 0.5f, 1.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) }, 3.0f, 1.0f);
    g.setColour (juce::Colour (0xFF0B0B0B));
    g.fillRoundedRectangle ({ 1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f) }, 3.0f);

    // Window
    const auto text = box.getText().isEmpty() ? juce::String ("--") : box.getText().toUpperCase();
    // An empty box shows "--", so there is at least one cell to divide the width by. Cells are
    // counted after upper-casing, which can change a text's length.
    const ReadoutLayout layout (width, height, juce::jmax (text.length(), 1));
    const auto W = layout.windowWidth;
    const auto H = layout.windowHeight;
    g.setGradientFill ({ juce::Colour (0xFF230504), 4.0f, 4.0f, juce::Colour (0xFF0B0101), 4.0f, 4.0f + H, false });
    g.fillRoundedRectangle ({ 4.0f, 4.0f, W, H }, 2.0f);

    // Cells
    const auto t = layout.stroke;
    // Three widths for one lit segment, laid wide to narrow: a faint halo, the red body and a pale
    // hot centre.
    const juce::PathStrokeType glow (2.8f * t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType core (t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType hot (0.35f * t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // Advances one character per cell, in step with the loop, and points into text, which must
    // stay alive and unchanged until the loop ends.
    auto character = text.getCharPointer();
    for (int i = 0; i < juce::jmax (text.length(), 1); ++i)
    {
        const auto mask = fourteenSegmentMask (character.getAndAdvance());
        const auto segments = layout.segments (i);

        for (size_t bit = 0; bit < segments.size(); ++bit)
        {
            juce::Path segment;
            segment.startNewSubPath (segments[bit].getStart());
            segment.lineTo (segments[bit].getEnd());

            // Bit 0 selects the first line of segments(), bit 1 the second, and so on up to bit
            // 13.
            if ((mask >> bit) & 1u)
            {
                g.setColour (Deck::ledRed.withAlpha ((juce::uint8) 0x29));
                g.strokePath (segment, glow, layout.slant);
                g.setColour (Deck::ledRed);
                g.strokePath (segment, core, layout.slant);
                g.setColour (juce::Colour (0x8CFFD2C0));
                g.strokePath (segment, hot, layout.slant);
            }
            else
            {
                // Unlit segments are still stroked, at about 7 per cent, so a blank cell shows the
                // faint outline of its whole display.
                g.setColour (Deck::ledRed.withAlpha ((juce::uint8) 0x13));
                g.strokePath (segment, core, layout.slant);
            }
        }
    }

    // Scan lines
    if (4.0f + H > 5.0f && W > 0.0f)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2E));

        // Darkens every other pixel row, over the glyphs as well as the window. With H at 32, y
        // runs 5, 7 and so on to 35, giving 16 lines.
        for (int y = 5; (float) y < 4.0f + H; y += 2)
            g.drawHorizontalLine (y, 4.0f, 4.0f + W);
    }
}

//==============================================================================
void DeckLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    // The 12-pixel margin leaves room for the shadow. In an 84-pixel square r is 30, and the
    // farthest shadow layer lies 0.16 * 30 + 0.8 = 5.6 pixels lower. The smaller side must exceed
    // 24 pixels for a positive radius.
    const auto r = (float) juce::jmin (width, height) * 0.5f - 12.0f;
    const juce::Point<float> c { (float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f };
    const juce::Rectangle<float> skirt { c.x - r, c.y - r, 2.0f * r, 2.0f * r };

    juce::Path body;
    body.addEllipse (skirt);
    softShadow (g, body, 0.1f * r, 0.16f * r, 12, 0.85f);

    g.setGradientFill ({ juce::Colour (0xFFFDFDFB), c.x - 0.6f * r, c.y - 0.7f * r, juce::Colour (0xFFA9AAA6), c.x + r,
                         c.y + r, true });
    g.fillEllipse (skirt);

    // Maps the 0 to 1 slider position linearly onto the arc; from 1.2 pi to 2.8 pi, 0.5 gives 2
    // pi, the same direction as angle 0. Ridges and pointer both use it, so they turn together.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // Grip ridges turn with the knob; their shading stays lit from the upper left.
    for (int i = 0; i < 28; ++i)
    {
        const auto theta = angle + juce::MathConstants<float>::twoPi * (float) i / 28.0f;
        // Brightness by absolute direction: 1 at theta = -0.75 radians, 0 on the opposite side.
        // The dark line's alpha thus runs from 0.1 to 0.22 and the light line's from 0.55 down to
        // 0.
        const auto s = std::cos (theta + 0.75f) * 0.5f + 0.5f;

        g.setColour (juce::Colours::black.withAlpha ((1.0f - s) * 0.12f + 0.1f));
        g.drawLine ({ c + dir (theta) * (0.7f * r), c + dir (theta) * (0.985f * r) }, 1.4f);

        // Shifts the highlight just beside its groove, by about 0.9 pixels at the outer end when r
        // is 30.
        const auto lit = theta + 0.03f;
        g.setColour (juce::Colours::white.withAlpha (s * 0.55f));
        g.drawLine ({ c + dir (lit) * (0.7f * r), c + dir (lit) * (0.985f * r) }, 0.8f);
    }

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.drawEllipse (skirt, 1.0f);

    // Cap
    const auto rc = 0.68f * r;
    const juce::Rectangle<float> cap { c.x - rc, c.y - rc, 2.0f * rc, 2.0f * rc };

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xCC));
    // This ring is 0.8 larger in radius than the cap and centred 0.6 lower, so once the cap is
    // filled the light rim shows mostly along its lower edge.
    g.drawEllipse ({ c.x - rc - 0.8f, c.y - rc - 0.2f, 2.0f * rc + 1.6f, 2.0f * rc + 1.6f }, 1.2f);

    g.setGradientFill ({ juce::Colour (0xFF2C2C2C), c.x - 0.6f * rc, c.y - 0.7f * rc, juce::Colour (0xFF050505),
                         c.x + rc, c.y + rc, true });
    g.fillEllipse (cap);

    // A radial sheen that has faded to nothing 0.85 rc from its upper-left centre, so filling the
    // whole cap again tints only that part.
    g.setGradientFill ({ juce::Colours::white.withAlpha ((juce::uint8) 0x2E), c.x - 0.5f * rc, c.y - 0.6f * rc,
                         juce::Colours::white.withAlpha ((juce::uint8) 0), c.x + 0.1f * rc, c.y, true });
    g.fillEllipse (cap);

    g.setColour (juce::Colours::black);
    g.drawEllipse (cap, 0.8f);

    g.setColour (juce::Colour (0xFFF6F6F2));
    // Drawn last so that neither the cap nor its sheen covers the pointer.
    g.drawLine ({ c + dir (angle) * (0.05f * rc), c + dir (angle) * (0.92f * rc) }, 2.4f);
}

// Keeps the blinking caret out of the accessibility tree, so assistive tools meet the text field
// and not a separate caret element.
juce::CaretComponent* DeckLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    struct QuietCaret final : juce::CaretComponent
    {
        using juce::CaretComponent::CaretComponent;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
        {
            return createIgnoredAccessibilityHandler (*this);
        }
    };
    // Ownership passes to the caller, as JUCE expects of this hook.
    return new QuietCaret (keyFocusOwner);
}
