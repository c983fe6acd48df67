// Everything printed on the panel, rendered once into the editor's background.

#include "ArtworkHelpers.h"
#include "PluginEditor.h"

namespace
{
// Another seed gives another grain, equally repeatable.
constexpr juce::int64 textureSeed = 1971;

juce::Colour white (juce::uint8 alpha) { return juce::Colours::white.withAlpha (alpha); }
juce::Colour black (juce::uint8 alpha) { return juce::Colours::black.withAlpha (alpha); }

void fillGradient (juce::Graphics& g, juce::ColourGradient gradient, juce::Rectangle<float> area)
{
    // Gradient and area are both in panel coordinates. Where the area reaches past the gradient's
    // ends, the end colours carry on.
    g.setGradientFill (std::move (gradient));
    g.fillRect (area);
}

/** The brushed ground with its frame, screws, title and shaded ends. */
void groundAndFrame (juce::Graphics& g, juce::Random& rng, float w, float h)
{
    using Artwork::text;
    const auto centred = juce::Justification::centred;

    Artwork::brushedMetal (g, rng, { 0.0f, 0.0f, w, h }, Deck::alu);

    g.setColour (white (0x99));
    g.drawRect (juce::Rectangle<float> { 1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f) }, 1.5f);
    g.setColour (black (0x59));
    g.drawRect (juce::Rectangle<float> { 0.0f, 0.0f, w, h }, 1.0f);

    // Placed for a panel of 1100 by 784: 18 in from the edges, with one pair at the middle, 550.
    // Unlike the frame above, they do not follow w and h.
    for (const auto& centre :
         { juce::Point<float> { 18, 18 }, { 1082, 18 }, { 18, 766 }, { 1082, 766 }, { 550, 18 }, { 550, 766 } })
        Artwork::screw (g, centre, 5.0f);

    g.setColour (Deck::ink);
    g.setFont (DeckFonts::get().title (48.0f));
    g.drawText ("ORVALIS", juce::Rectangle<float> { 60, 20, 820, 76 }, juce::Justification::centredLeft, true);

    text (g, "POWER", { 930, 95, 100, 14 }, 11.0f, centred, Deck::ink);

    {
        // Dark at the outer edge, faintly light halfway, clear at 34, where the deck begins. The
        // right end mirrors it from 1066 to 1100.
        juce::ColourGradient left { black (0x29), 0, 0, black (0), 34, 0, false };
        left.addColour (0.5, white (0x1A));
        fillGradient (g, left, { 0, 0, 34, 784 });

        juce::ColourGradient right { black (0), 1066, 0, black (0x2E), 1100, 0, false };
        right.addColour (0.5, white (0x1A));
        fillGradient (g, right, { 1066, 0, 34, 784 });
    }
}

/** The blue deck with its section frames and recesses. */
void controlArea (juce::Graphics& g, juce::Random& rng)
{
    {
        juce::Path area;
        // Reaches down to 624, though the chrome edge starts at 604: lowerStrip later covers the
        // bottom rounded corners, so only the top ones show.
        area.addRoundedRectangle (34.0f, 118.0f, 1032.0f, 506.0f, 5.0f);
        g.setColour (black (0x73));
        // Stroked before the fill, which hides the inner half of the line. The shift of one pixel
        // down leaves the outline heavier below than above.
        g.strokePath (area, { 2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt },
                      juce::AffineTransform::translation (0.0f, 1.0f));
        g.setGradientFill ({ Deck::blue.brighter (0.1f), 34, 118, Deck::blue.darker (0.05f), 34, 604, false });
        g.fillPath (area);
    }

    Artwork::specks (g, rng, { 34, 118, 1032, 486 }, 9000);
    // Clear below its end, so the fill stops a little past it (a part-covered row stays clear).
    fillGradient (g, { white (0x1A), 0, 118, white (0), 0, 338, false }, { 34, 118, 1032, 230 });

    // These side shadows run to the panel's bottom at 784. lowerStrip paints over them from 604 to
    // 748, so they show on the deck and again in the margin beneath the strip.
    fillGradient (g, { black (0x59), 34, 0, black (0), 44, 0, false }, { 34, 118, 10, 666 });
    fillGradient (g, { black (0), 1058, 0, black (0x40), 1066, 0, false }, { 1058, 118, 8, 666 });
    fillGradient (g, { black (0x59), 0, 118, black (0), 0, 126, false }, { 34, 118, 1032, 8 });

    // The frames keep 14 pixels from the deck's sides and from each other across, and 10 between
    // the two rows. The lower row ends at 598, just above the chrome.
    Artwork::sectionFrame (g, { 48, 132, 640, 160 }, "SWEEP GENERATOR 1", false);
    Artwork::sectionFrame (g, { 702, 132, 350, 160 }, "SWEEP GEN 2", true);
    Artwork::sectionFrame (g, { 48, 302, 420, 296 }, "PHASOR A", false);
    Artwork::sectionFrame (g, { 482, 302, 570, 296 }, "PHASOR B", true);

    Artwork::recess (g, { 318, 432, 120, 156 });
    Artwork::recess (g, { 672, 322, 180, 268 });
}

/** The maker's mark: three rising bars in the maker's colours. */
void badgeMark (juce::Graphics& g)
{
    constexpr float thickness = 6.0f;
    constexpr float foot = 378.0f;

    // As y grows downwards, a smaller top means a taller bar: 16, 25 and 34 high. Centres 10.5
    // apart with a thickness of 6 leave gaps of 4.5.
    const struct
    {
        juce::uint32 colour;
        float x;
        float top;
    } bars[] = {
        { 0xFF2B4FAE, 538.0f, 362.0f },
        { 0xFFD8262A, 548.5f, 353.0f },
        { 0xFF1F9A4A, 559.0f, 344.0f },
    };

    for (const auto& bar : bars)
    {
        g.setColour (juce::Colour (bar.colour));
        g.drawLine (bar.x, foot, bar.x, bar.top, thickness);
    }
}

/** The enamelled plate that carries the maker's mark. */
void badge (juce::Graphics& g)
{
    juce::Path plate;
    plate.addRoundedRectangle (520.0f, 334.0f, 54.0f, 54.0f, 4.0f);
    // The shadow comes before the plate, which covers the part of it lying underneath.
    softShadow (g, plate, 1.0f, 2.0f, 4, 0.4f);
    g.setColour (juce::Colour (0xFFF7F6F2));
    g.fillPath (plate);
    g.setColour (black (0x4C));
    g.strokePath (plate, juce::PathStrokeType (0.8f));
    badgeMark (g);
}

/** The chrome edge and the dark strip that carries the trims, meter and programs. */
void lowerStrip (juce::Graphics& g, juce::Random& rng)
{
    {
        juce::ColourGradient chrome {
            Deck::blue.brighter (0.25f), 0, 604, Deck::blueDeep.darker (0.2f), 0, 620, false
        };
        // The brightest band sits a quarter of the way down, at 608, next to the thin light line
        // drawn at 607.
        chrome.addColour (0.25, Deck::blue.brighter (0.55f));
        fillGradient (g, chrome, { 34, 604, 1032, 16 });
        g.setColour (white (0x59));
        g.fillRect (juce::Rectangle<float> { 38, 607, 1024, 1 });
    }

    // Both this fill and the chrome above it are opaque. bakeBackground counts on that when it
    // leaves the ground undrawn beneath them.
    fillGradient (g, { Deck::blueDeep, 0, 620, Deck::blueDeep.darker (0.35f), 0, 748, false }, { 34, 620, 1032, 128 });
    Artwork::specks (g, rng, { 34, 620, 1032, 128 }, 2500);

    for (int i = 0; i < 18; ++i)
    {
        const auto x = 94.0f + rng.nextFloat() * 912.0f;
        const auto y = 604.0f + rng.nextFloat() * 10.0f;
        g.setColour (juce::Colour (0xFFC9CDD6).withAlpha (0.35f + 0.4f * rng.nextFloat()));
        // Width and height are drawn into locals because C++ does not fix the order in which
        // arguments are evaluated. As arguments, the two random numbers could swap places between
        // compilers and the bake would differ. Widths run from 1 to 5, heights from 0.8 to 2.4.
        const auto sparkleWidth = 1.0f + 4.0f * rng.nextFloat();
        const auto sparkleHeight = 0.8f + 1.6f * rng.nextFloat();
        g.fillEllipse (x, y, sparkleWidth, sparkleHeight);
    }

    fillGradient (g, { black (0), 0, 738, black (0x73), 0, 748, false }, { 34, 738, 1032, 10 });

    g.setColour (white (0xA6));
    g.fillRect (juce::Rectangle<float> { 0, 749, 1100, 1 });
    fillGradient (g, { white (0x2E), 0, 749, white (0), 0, 758, false }, { 0, 749, 1100, 9 });
    fillGradient (g, { black (0), 0, 772, black (0x4C), 0, 784, false }, { 0, 772, 1100, 12 });
}
} // namespace

void VornelEditor::showArtwork (float scale)
{
    // Every bake at one scale is the same, and a host makes a new panel each time the user opens
    // it: the last bake serves the next panel at its scale. Panels live on the message thread only.
    static struct
    {
        float scale = 0.0f;
        juce::Image image;
    } lastBake;

    // The validity test makes the first call bake, while the cache is still empty.
    if (lastBake.image.isValid() && juce::approximatelyEqual (lastBake.scale, scale))
    {
        useBackground (lastBake.image, scale);
        return;
    }
    bakeBackground (scale);
    // bakeBackground has set the background member through useBackground by now. Copying a
    // juce::Image shares its pixels, so the cache costs no second bitmap, but drawing into
    // background later would alter the cached picture too.
    lastBake = { scale, background };
}

void VornelEditor::bakeBackground (float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (panelWidth * scale), juce::roundToInt (panelHeight * scale),
                       true);
    {
        // The inner scope ends this Graphics before the image is handed on, so the drawing is
        // complete by then.
        juce::Graphics g (image);
        // With the scale set here, the drawing code below works in unscaled panel coordinates at
        // any size.
        g.addTransform (juce::AffineTransform::scale (scale));

        // One texture stream for the whole panel, drawn in this order, so every bake is the same.
        juce::Random rng (textureSeed);

        {
            // The deck and the lower strip are filled opaque over the ground, which is not drawn
            // where nothing of it shows. Their edges are kept: every pixel comes out as before.
            const juce::Graphics::ScopedSaveState keep (g);
            // Deck and strip together span 34 to 1066 across and 118 to 748 down. This rectangle
            // stays 6 pixels inside them on all four sides, clear of the rounded corners and soft
            // edges. If either is moved or shrunk, it must follow, or a hole would show.
            g.excludeClipRegion ({ 40, 124, 1020, 618 });
            groundAndFrame (g, rng, (float) panelWidth, (float) panelHeight);
        }
        controlArea (g, rng);
        paintUpperLegends (g);
        badge (g);
        // Comes after controlArea because it covers the deck's lower end, and before
        // paintLowerControls, whose window and captions lie on the strip.
        lowerStrip (g, rng);
        paintLowerControls (g);
    }
    useBackground (image, scale);
}

// The lamps' patches are worked out from where they sit now. A lamp at (700, 100) gets the picture
// placed at (-700, -100) in its own coordinates, so moving a lamp calls for another run of this.
void VornelEditor::useBackground (const juce::Image& image, float scale)
{
    bakeScale = scale;
    background = image;

    // The lamps draw their own patch of it; the meter stands on its window's plain ink.
    for (auto* lamp : { &lampA, &lampB })
        lamp->setGround (background, lamp->getLocalArea (&panel, panel.getLocalBounds().toFloat()));
    // The same colour that paintLowerControls fills the window with, so the meter's rectangle does
    // not stand out from it.
    levelMeter.setGround (Deck::meterWindow);
}

// Needs bindControls to have created the switches and selectors, since it dereferences them, and
// the knobs to have their bounds. Those bounds serve as panel coordinates because the sections
// that hold the knobs cover the whole panel.
void VornelEditor::paintUpperLegends (juce::Graphics& g)
{
    using Artwork::text;
    const auto centred = juce::Justification::centred;

    // The list holds the numbered knobs only; bindControls takes the two trims out again.
    for (const auto* knob : knobs)
        Artwork::numberScale (g, knob->slider.getBounds(), knob->label);

    Artwork::endLegends (g, *syncSwitchA, "MAN", "SYNC", 60.0f);
    text (g, "RATE", { 295, 207, 90, 14 }, 11.0f, centred, Deck::legend);
    text (g, "CONTROL", { 295, 223, 90, 14 }, 11.0f, centred, Deck::legend);
    {
        juce::Path arrow;
        // Runs from 360 back to 318, so the head points left.
        arrow.addArrow ({ 360.0f, 196.0f, 318.0f, 196.0f }, 1.6f, 8.0f, 7.0f);
        g.setColour (Deck::legend);
        g.fillPath (arrow);
    }

    Artwork::shapeGlyphs (g, *shapeSwitchA);
    Artwork::shapeGlyphs (g, *shapeSwitchB);

    Artwork::endLegends (g, *sweepSwitchA, "GEN 1", "PED", 70.0f);
    text (g, "SWEEP", { 323, 568, 110, 16 }, 13.0f, centred, Deck::legend);

    Artwork::endLegends (g, *syncRevSwitch, "NORM", "REV", 70.0f);
    text (g, "SWEEP SYNC", { 677, 444, 170, 16 }, 12.0f, centred, Deck::legend);

    g.setColour (Deck::blueDeep.darker (0.45f));
    g.drawRoundedRectangle ({ 514, 462, 156, 130 }, 10.0f, 2.2f);

    // The legends follow the order in which bindControls gives the positions: stereo, series, dual
    // in. Reordering one list means reordering the other.
    Artwork::selectorLegends (g, routingSelector->getBounds(), { "IN A", "OUT A", "IN B" }, { "PHASOR B", "INPUT" },
                              566.0f);
    Artwork::selectorLegends (g, sweepSelectorB->getBounds(), { "GEN 1", "GEN 2", "PED" }, { "SWEEP" }, 580.0f);
}

void VornelEditor::paintLowerControls (juce::Graphics& g)
{
    using Artwork::text;
    const auto centred = juce::Justification::centred;

    Artwork::trimScale (g, inputKnob.slider.getBounds(), inputKnob.label);
    Artwork::trimScale (g, outputKnob.slider.getBounds(), outputKnob.label);

    {
        const auto meter = levelMeter.getBounds().toFloat();
        // Three pixels larger than the meter all round. The meter fills its own rectangle, so this
        // rim and its rounded corners are what remains visible of the window.
        const auto window = juce::Rectangle<float> { meter.getX() - 3.0f, meter.getY() - 3.0f, meter.getWidth() + 6.0f,
                                                     meter.getHeight() + 6.0f };

        g.setColour (white (0x2E));
        // Drawn one pixel low and before the window, which leaves a light lip along the bottom
        // edge.
        g.drawRoundedRectangle (window.translated (0.0f, 1.0f), 5.0f, 1.0f);
        g.setColour (Deck::meterWindow);
        g.fillRoundedRectangle (window, 5.0f);
        g.setColour (juce::Colours::black);
        g.drawRoundedRectangle (window, 5.0f, 1.2f);

        text (g, "LEVEL", { meter.getX() + meter.getWidth() / 2.0f - 60.0f, 634, 120, 14 }, 11.0f, centred,
              Deck::legend);
    }
    text (g, "PROGRAM", { 690, 634, 140, 14 }, 11.0f, centred, Deck::legend);

    g.setColour (Deck::ink);
    g.setFont (DeckFonts::get().label (15.0f));
    g.drawText ("hollowmere", juce::Rectangle<float> { 800, 754, 250, 28 }, juce::Justification::centredRight, true);
}
