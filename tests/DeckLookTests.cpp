// The panel's typeface and look-and-feel: the readout's segments, the knob and the bubble,
// seen as pictures.

#include "PanelTestHelpers.h"

#include "editor/DeckLookAndFeel.h"

using namespace panel_testing;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

float widthOf (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
#else
    return font.getStringWidthFloat (text);
#endif
}

//==============================================================================
/** The middle of segment `bit` of cell `cell`, leaned as the readout leans it. */
juce::Point<float> segmentMiddle (const ReadoutLayout& layout, int cell, int bit)
{
    return layout.segments (cell)[(size_t) bit].getPointAlongLineProportionally (0.5f).transformedBy (layout.slant);
}

/** A program box drawn by the panel's look-and-feel, showing `text`. */
struct Readout
{
    explicit Readout (const juce::String& text, int width = 600, int height = 120)
    {
        box.setLookAndFeel (&lookAndFeel);
        box.setBounds (0, 0, width, height);
        if (text.isNotEmpty())
        {
            box.addItem (text, 1);
            box.setSelectedId (1, juce::dontSendNotification);
        }
    }

    ~Readout() { box.setLookAndFeel (nullptr); }

    /** The mask the picture shows in cell `cell`, read segment by segment. */
    int shownMask (int cell, int numCells)
    {
        const auto image = snapshot (box);
        const ReadoutLayout layout (box.getWidth(), box.getHeight(), numCells);
        int mask = 0;

        for (int bit = 0; bit < 14; ++bit)
        {
            const auto c = pixel (image, segmentMiddle (layout, cell, bit));
            if (c.getRed() > 200)
                mask |= 1 << bit;
            else
                EXPECT_LT (c.getRed(), 110) << "segment " << bit << " of cell " << cell << " is neither lit nor dark";
        }

        return mask;
    }

    DeckLookAndFeel lookAndFeel;
    juce::ComboBox box;
};
} // namespace

//==============================================================================
TEST (DeckFonts, EmbeddedFacesAreTheSyncopateFamily)
{
    const auto& fonts = DeckFonts::get();
    ASSERT_NE (fonts.regular, nullptr);
    ASSERT_NE (fonts.bold, nullptr);
#if JUCE_WINDOWS
    // Windows names a face loaded from memory by its full name, and gives it no style.
    EXPECT_EQ (fonts.regular->getName(), "Syncopate Regular");
    EXPECT_EQ (fonts.bold->getName(), "Syncopate Bold");
#else
    EXPECT_EQ (fonts.regular->getName(), "Syncopate");
    EXPECT_EQ (fonts.regular->getStyle(), "Regular");
    EXPECT_EQ (fonts.bold->getName(), "Syncopate");
    EXPECT_EQ (fonts.bold->getStyle(), "Bold");
#endif
    // A system that picks its face by name could hand back the regular face for both.
    EXPECT_GT (widthOf (fonts.label (20.0f), "ORVALIS"), widthOf (fonts.title (20.0f), "ORVALIS"));
    EXPECT_EQ (&fonts, &DeckFonts::get());

    EXPECT_EQ (fonts.label (12.0f).getTypefacePtr(), fonts.bold);
    EXPECT_EQ (fonts.title (48.0f).getTypefacePtr(), fonts.regular);
    EXPECT_FLOAT_EQ (fonts.label (7.5f).getHeight(), 7.5f);

    // A face that draws nothing would pass the names; this one has real glyphs.
    EXPECT_GT (widthOf (fonts.label (20.0f), "ORVALIS"), 50.0f);
}

//==============================================================================
TEST (ProgramReadout, LightsTheSegmentsOfEachCharacter)
{
    const struct
    {
        const char* text;
        std::vector<int> masks;
    } cases[] = {
        { "S5s", { 0x00ED, 0x00ED, 0x00ED } }, // S and 5 share a pattern; lower case shows as upper
        { "A*", { 0x00F7, 0 } },               // a character with no pattern is a dark cell
        { "", { 0x00C0, 0x00C0 } },            // no text reads "--"
        { "0/M", { 0x0C3F, 0x0C00, 0x0536 } },
        { "k&W", { 0x2470, 0x2559, 0x2836 } },
    };

    for (const auto& c : cases)
    {
        Readout readout (c.text);
        const auto n = (int) c.masks.size();

        for (int cell = 0; cell < n; ++cell)
            EXPECT_EQ (readout.shownMask (cell, n), c.masks[(size_t) cell]) << '"' << c.text << "\" cell " << cell;
    }
}

TEST (ProgramReadout, PatternTableCoversItsRangeOnly)
{
    int patterned = 0;
    for (juce::juce_wchar ch = 0; ch < 0x300; ++ch)
        if (fourteenSegmentMask (ch) != 0)
        {
            ++patterned;
            EXPECT_TRUE ((ch >= '&' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) << (int) ch;
        }

    EXPECT_EQ (patterned, 43 + 26);
    for (auto ch : { ' ', '*', '+', ',', ':', ';', '<', '=', '>', '?', '@' })
        EXPECT_EQ (fourteenSegmentMask ((juce::juce_wchar) ch), 0) << ch;
}

TEST (ProgramReadout, TwentyCharactersFillThePanelBoxWindow)
{
    // 230 x 36: cells 10.5 wide from x = 10, stroke 1.4.
    Readout readout ("ABCDEFGHIJKLMNOPQRST", 230, 36);
    const auto image = snapshot (readout.box);
    const ReadoutLayout layout (230, 36, 20);
    ASSERT_FLOAT_EQ (layout.cellWidth, 10.5f);
    ASSERT_FLOAT_EQ (layout.firstCell, 10.0f);

    // The first and last cells both light their top bars (A ... T); at 1.4 pixels the
    // stroke covers only part of a pixel, so lit reads lower than in a large box.
    EXPECT_GT (pixel (image, segmentMiddle (layout, 0, 0)).getRed(), 150);
    EXPECT_GT (pixel (image, segmentMiddle (layout, 19, 0)).getRed(), 150);
    EXPECT_LT (pixel (image, segmentMiddle (layout, 0, 3)).getRed(), 110) << "A has no bottom bar";

    // Scan lines darken odd rows of the window.
    const auto even = image.getPixelAt (120, 30);
    const auto odd = image.getPixelAt (120, 31);
    EXPECT_LT (brightness (odd), brightness (even) + 1.0e-6f);
}

//==============================================================================
TEST (AluminiumKnob, PointerSpansTheTravelSymmetrically)
{
    DeckLookAndFeel lookAndFeel;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&lookAndFeel);
    knob.setRotaryParameters (2.0f * pi - 2.45f, 2.0f * pi + 2.45f, true);
    knob.setRange (0.0, 1.0);
    knob.setBounds (0, 0, 104, 104);

    const juce::Point<float> centre { 52.0f, 52.0f };
    const auto capRadius = 0.68f * 40.0f;
    const auto onPointer = [&] (const juce::Image& image, float angle) {
        return brightness (pixel (image, centre + dir (angle) * (0.6f * capRadius))) > 0.8f;
    };

    knob.setValue (0.0);
    auto image = snapshot (knob);
    EXPECT_TRUE (onPointer (image, -2.45f));
    EXPECT_FALSE (onPointer (image, 2.45f));
    EXPECT_FALSE (onPointer (image, 0.0f));

    knob.setValue (1.0);
    image = snapshot (knob);
    EXPECT_TRUE (onPointer (image, 2.45f));
    EXPECT_FALSE (onPointer (image, -2.45f));

    knob.setValue (0.5);
    image = snapshot (knob);
    EXPECT_TRUE (onPointer (image, 0.0f));

    // The skirt keeps 12 pixels from the edges: r = 40.
    EXPECT_GT (brightness (pixel (image, centre + dir (1.0f) * 38.0f)), 0.5f);
    EXPECT_EQ (image.getPixelAt (52, 4).getAlpha(), 0);

    knob.setLookAndFeel (nullptr);
}

TEST (DeckLookAndFeel, BubbleAndMenuColours)
{
    DeckLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xFF10183A));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::textColourId), juce::Colour (0xFFFF4A36));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), Deck::blue);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colours::white);
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefacePtr(), DeckFonts::get().bold);
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 13.0f);

    // The bubble is its body only: nothing is drawn towards the tip.
    juce::Image image (juce::Image::ARGB, 80, 60, true);
    {
        juce::Graphics g (image);
        struct Bubble : juce::BubbleComponent
        {
            void getContentSize (int& w, int& h) override { w = h = 10; }
            void paintContent (juce::Graphics&, int, int) override {}
        } bubble;
        lookAndFeel.drawBubble (g, bubble, { 40.0f, 55.0f }, { 10.0f, 10.0f, 60.0f, 24.0f });
    }
    EXPECT_EQ (image.getPixelAt (40, 22), juce::Colour (0xFF10183A));
    EXPECT_EQ (image.getPixelAt (40, 45).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (40, 55).getAlpha(), 0);
}
