/*
 * Draws the panel's printed artwork: the metal ground, screws, frames, recesses and the legends
 * around knobs, slides and selectors. Each function paints straight into the context it is given
 * and keeps no state, so the caller's order decides what ends up on top. Most positions come from
 * an area or from the control being decorated, so the print follows a control that moves. The two
 * texture functions also advance the caller's random generator, which makes their order and counts
 * part of the picture. Legends go through text(), which leaves its font and colour set in the
 * context.
 */
#include "ArtworkHelpers.h"

#include "DeckLookAndFeel.h"
#include "PanelSwitches.h"

using Deck::dir;

namespace
{
const auto transparentWhite = juce::Colours::white.withAlpha ((juce::uint8) 0);
} // namespace

namespace Artwork
{
void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, float height,
           juce::Justification justification, juce::Colour colour)
{
    g.setFont (DeckFonts::get().label (height));
    g.setColour (colour);
    g.drawText (s, area, justification, false);
}

void brushedMetal (juce::Graphics& g, juce::Random& rng, juce::Rectangle<float> area, juce::Colour base)
{
    juce::ColourGradient ground { base,        area.getX(),      area.getY(), base.darker (0.03f),
                                  area.getX(), area.getBottom(), false };
    // With the middle stop equal to the start, the upper half stays plain and only the lower half
    // darkens.
    ground.addColour (0.5, base);
    g.setGradientFill (ground);
    g.fillRect (area);

    // Twelve strokes per unit of height, so an area 100 high gets 1200.
    const auto strokes = (int) (area.getHeight() * 12.0f);

    for (int i = 0; i < strokes; ++i)
    {
        // The five draws are separate statements because C++ leaves the evaluation order of
        // function arguments open. They also come before the width test below, so a skipped stroke
        // still uses up its five numbers and the strokes after it keep their places.
        const auto r1 = rng.nextFloat();
        const auto r2 = rng.nextFloat();
        const auto r3 = rng.nextFloat();
        const auto r4 = rng.nextFloat();
        const auto r5 = rng.nextFloat();

        // Dropping the fraction puts the stroke on a whole row, so at scale 1 it is not smeared
        // over two.
        const auto y = (float) (int) (area.getY() + r1 * area.getHeight());
        // Squaring favours short strokes: r2 of 0.5 gives 0.275 of the width rather than 0.5. The
        // range is 0.05 to 0.95.
        const auto length = area.getWidth() * (0.05f + 0.9f * r2 * r2);
        // Up to half a stroke may run past the right edge, and the next line cuts it there. In an
        // area 100 wide, a stroke of 50 starts at 75 at most.
        const auto x0 = area.getX() + r3 * (area.getWidth() - 0.5f * length);
        const auto x1 = juce::jmin (x0 + length, area.getRight());

        g.setColour ((r4 < 0.5f ? juce::Colours::white : juce::Colours::black).withAlpha (0.005f + 0.012f * r5));
        if (x1 > x0)
            g.fillRect (juce::Rectangle<float> { x0, y, x1 - x0, 1.0f });
    }

    // Both ends share one y, so the sheen varies only from left to right. It goes on after the
    // strokes and tints them too.
    juce::ColourGradient sheen { transparentWhite, area.getX(), 0.0f, transparentWhite, area.getRight(), 0.0f, false };
    sheen.addColour (0.25, juce::Colours::white.withAlpha ((juce::uint8) 0x1A));
    sheen.addColour (0.55, juce::Colours::black.withAlpha ((juce::uint8) 0x05));
    sheen.addColour (0.8, juce::Colours::white.withAlpha ((juce::uint8) 0x14));
    g.setGradientFill (sheen);
    g.fillRect (area);
}

void screw (juce::Graphics& g, juce::Point<float> m, float r)
{
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    // The shadow is half a unit larger all round and centred 1.3 lower, so after the head is
    // painted it shows mainly below it.
    g.fillEllipse (m.x - r - 0.5f, m.y - r + 0.8f, 2.0f * r + 1.0f, 2.0f * r + 1.0f);

    g.setGradientFill (
        { juce::Colour (0xFFF0EFEA), m.x - r, m.y - r, juce::Colour (0xFF7A7872), m.x + r, m.y + r, false });
    g.fillEllipse (m.x - r, m.y - r, 2.0f * r, 2.0f * r);

    g.setColour (juce::Colour (0xFF2A2926));
    // Two crossed slots, each 1.2 r long: a radius of 10 gives lines of 12, 2.8 thick.
    g.drawLine (m.x - 0.6f * r, m.y, m.x + 0.6f * r, m.y, 0.28f * r);
    g.drawLine (m.x, m.y - 0.6f * r, m.x, m.y + 0.6f * r, 0.28f * r);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
    g.drawEllipse (m.x - r, m.y - r, 2.0f * r, 2.0f * r, 0.6f);
}

void sectionFrame (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& heading, bool rightAligned)
{
    g.setColour (Deck::legend);
    g.drawRoundedRectangle (area, 12.0f, 2.4f);
    text (g, heading, { area.getX() + 18.0f, area.getY() + 6.0f, area.getWidth() - 36.0f, 24.0f }, 19.0f,
          rightAligned ? juce::Justification::centredRight : juce::Justification::centredLeft, Deck::legend);
}

void recess (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colour (0xFF0B0D14));
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
    // Moved down by one unit, the faint outline reads as light caught on the lower lip of the
    // recess.
    g.drawRoundedRectangle (area.translated (0.0f, 1.0f), 8.0f, 1.0f);
}

// Each speck takes four values in a fixed order: tone, opacity, x and y. A different count shifts
// what later users of the same generator receive.
void specks (juce::Graphics& g, juce::Random& rng, juce::Rectangle<float> area, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const auto light = rng.nextBool();
        const auto alpha = rng.nextFloat() * 0.035f;
        g.setColour ((light ? juce::Colours::white : juce::Colours::black).withAlpha (alpha));

        const auto x = area.getX() + rng.nextFloat() * area.getWidth();
        const auto y = area.getY() + rng.nextFloat() * area.getHeight();
        g.fillRect (juce::Rectangle<float> { x, y, 1.0f, 1.0f });
    }
}

//==============================================================================
void numberScale (juce::Graphics& g, juce::Rectangle<int> knobBounds, const juce::String& caption)
{
    const auto m = knobBounds.getCentre().toFloat();
    // The same radius that drawRotarySlider gives the knob, so the numbers clear its edge. A box
    // of 100 gives 38, with the numbers centred at 53. Change both together.
    const auto rad = (float) juce::jmin (knobBounds.getWidth(), knobBounds.getHeight()) / 2.0f - 12.0f;

    for (int i = 0; i <= 10; ++i)
    {
        // Eleven numbers over 4.9 radians: 0 sits at -2.45, 5 straight up at 0 and 10 at 2.45. The
        // knob's pointer agrees with them only if its slider uses the same end angles.
        const auto a = (float) i * 4.9f / 10.0f - 2.45f;
        const auto p = m + dir (a) * (rad + 15.0f);
        text (g, juce::String (i), { p.x - 12.0f, p.y - 7.0f, 24.0f, 14.0f }, 10.0f, juce::Justification::centred,
              Deck::legend);
    }

    text (g, caption, { m.x - 65.0f, m.y + rad + 14.0f, 130.0f, 16.0f }, 13.0f, juce::Justification::centred,
          Deck::legend);
}

void trimScale (juce::Graphics& g, juce::Rectangle<int> knobBounds, const juce::String& caption)
{
    const auto m = knobBounds.getCentre().toFloat();
    const auto rad = (float) juce::jmin (knobBounds.getWidth(), knobBounds.getHeight()) / 2.0f - 12.0f;

    g.setColour (Deck::legend);
    for (int k = 0; k <= 10; ++k)
    {
        // The same arc as numberScale in steps of 0.49, so k of 5 is the upright centre tick,
        // drawn longer and thicker.
        const auto a = -2.45f + 0.49f * (float) k;
        const auto centreTick = k == 5;
        g.drawLine ({ m + dir (a) * (rad + 4.0f), m + dir (a) * (rad + (centreTick ? 10.0f : 7.5f)) },
                    centreTick ? 1.6f : 1.1f);
    }

    // The caption sits on the lower strip's legend line, above the knob.
    text (g, caption, { m.x - 50.0f, 634.0f, 100.0f, 14.0f }, 11.0f, juce::Justification::centred, Deck::legend);
    text (g, "-", { m.x - rad - 15.0f, m.y + 0.75f * rad - 2.0f, 12.0f, 12.0f }, 11.0f, juce::Justification::centred,
          Deck::legend);
    text (g, "+", { m.x + rad + 3.0f, m.y + 0.75f * rad - 2.0f, 12.0f, 12.0f }, 11.0f, juce::Justification::centred,
          Deck::legend);
}

void endLegends (juce::Graphics& g, const SlideSwitch& slide, const juce::String& top, const juce::String& bottom,
                 float width)
{
    // Stop 0 is treated as the upper one and stop 1 as the lower. Both legend boxes keep 21 units
    // between the thumb's centre and their near edge.
    const auto m0 = slide.thumbCentre (0);
    const auto m1 = slide.thumbCentre (1);
    text (g, top, { m0.x - width / 2.0f, m0.y - 35.0f, width, 14.0f }, 11.0f, juce::Justification::centred,
          Deck::legend);
    text (g, bottom, { m1.x - width / 2.0f, m1.y + 21.0f, width, 14.0f }, 11.0f, juce::Justification::centred,
          Deck::legend);
}

void shapeGlyphs (juce::Graphics& g, const SlideSwitch& slide)
{
    const auto x0 = (float) slide.getX() - 29.0f;
    const auto y0 = slide.thumbCentre (0).y;
    const auto y1 = slide.thumbCentre (1).y;

    juce::Path sine;
    sine.startNewSubPath (x0, y0);
    // One period over 18 units. y grows downwards, so the subtraction makes the first half rise.
    for (int k = 1; k <= 18; ++k)
        sine.lineTo (x0 + (float) k, y0 - 6.0f * std::sin (juce::MathConstants<float>::twoPi * (float) k / 18.0f));

    juce::Path square;
    // Low to high at the left, high for 9 units, low for 9, then up again: one full period as wide
    // as the sine.
    square.startNewSubPath (x0, y1 + 6.0f);
    square.lineTo (x0, y1 - 6.0f);
    square.lineTo (x0 + 9.0f, y1 - 6.0f);
    square.lineTo (x0 + 9.0f, y1 + 6.0f);
    square.lineTo (x0 + 18.0f, y1 + 6.0f);
    square.lineTo (x0 + 18.0f, y1 - 6.0f);

    const juce::PathStrokeType stroke { 1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
    g.setColour (Deck::legend);
    g.strokePath (sine, stroke);
    g.strokePath (square, stroke);

    text (g, "SHAPE",
          { (float) slide.getRight() + 5.0f, (float) (slide.getY() + slide.getHeight() / 2) - 7.0f, 90.0f, 14.0f },
          12.0f, juce::Justification::centred, Deck::legend);
}

void selectorLegends (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::StringArray& labels,
                      const juce::StringArray& titles, float titleY)
{
    const auto m = bounds.getCentre().toFloat();
    // A width of 100 gives 63.6, so the ticks run from 53.6 to 59.6 and the labels are centred
    // around 71.6.
    const auto R = (float) bounds.getWidth() * 0.3f * 1.72f + 12.0f;
    const auto r1 = R - 10.0f;
    const auto r2 = R - 4.0f;
    const auto r3 = R + 8.0f;

    for (int i = 0; i < 3; ++i)
    {
        // The three positions lie at -0.85, 0 and 0.85 radians from upright. Exactly three labels
        // are read; a missing one comes back from StringArray as an empty string.
        const auto a = (float) (i - 1) * 0.85f;
        // Side labels lean outwards so they clear the pointer's reach.
        const auto offset = (float) (i - 1) * 10.0f;

        g.setColour (Deck::legend);
        g.drawLine ({ m + dir (a) * r1, m + dir (a) * r2 }, 1.6f);
        text (g, labels[i], { m.x + r3 * std::sin (a) + offset - 30.0f, m.y - r3 * std::cos (a) - 7.0f, 60.0f, 14.0f },
              10.5f, juce::Justification::centred, Deck::legend);
    }

    // titleY is the centre of the first title, and further titles follow 16 units apart.
    for (int j = 0; j < titles.size(); ++j)
        text (g, titles[j], { m.x - 85.0f, titleY + 16.0f * (float) j - 8.0f, 170.0f, 16.0f }, 13.0f,
              juce::Justification::centred, Deck::legend);
}
} // namespace Artwork
