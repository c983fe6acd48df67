/*
 * Draws the panel's two moving displays, a red lamp and a two-row level meter. A tick's peaks
 * enter through setLevels, which updates both channels and compares the lit segments before and
 * after to decide what to repaint; paint later reads the same channel state. The lamp keeps no
 * timing of its own: it shows whatever brightness was last written to it. Giving either component
 * an opaque ground spares the panel behind it from being redrawn.
 */
#include "Indicators.h"

#include "DeckLookAndFeel.h"

#include <cmath>

//==============================================================================
Led::Led()
{
    // Clicks fall through to the panel. It pulses with the sweep a screen reader already names,
    // and would only chatter, so it stays out of the accessibility tree.
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
}

void Led::setGround (const juce::Image& artwork, juce::Rectangle<float> area)
{
    ground = artwork;
    groundArea = area;
    // An opaque component promises to fill its whole area in paint, so the flag follows the image.
    // Without one the parent has to be drawn behind the lamp.
    setOpaque (ground.isValid());
}

void Led::paint (juce::Graphics& g)
{
    // The artwork as the panel draws it, so the lamp's edge meets the panel's pixel for pixel.
    if (ground.isValid())
        g.drawImage (ground, groundArea, juce::RectanglePlacement::stretchToFit, false);

    constexpr auto lens = 4.5f;
    const juce::Point<float> c { (float) getWidth() / 2.0f, (float) getHeight() / 2.0f };

    // The halo fades from the centre to nothing at 18 pixels, which is also the radius of the
    // circle filled, so no edge shows. At level 0.5 its centre has alpha 0.3.
    if (level > 0.05f)
    {
        g.setGradientFill (
            { Deck::ledRed.withAlpha (level * 0.6f), c.x, c.y, Deck::ledRed.withAlpha (0.0f), c.x + 18.0f, c.y, true });
        g.fillEllipse (c.x - 18.0f, c.y - 18.0f, 36.0f, 36.0f);
    }

    g.setColour (juce::Colour (0xFF101010));
    g.fillEllipse (c.x - 6.0f, c.y - 6.0f, 12.0f, 12.0f);

    // Level 0 gives the dark, unlit red and level 1 the full LED red. The gradient starts up and
    // to the left of the centre, so the lens looks lit from that side.
    const auto lensColour = juce::Colour (0xFF4A0C08).interpolatedWith (Deck::ledRed, level);
    g.setGradientFill ({ lensColour.brighter (0.3f + 0.7f * level), c.x - 1.35f, c.y - 1.8f, lensColour.darker (0.5f),
                         c.x + lens, c.y + lens, true });
    g.fillEllipse (c.x - lens, c.y - lens, 2.0f * lens, 2.0f * lens);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x73));
    g.fillEllipse (c.x - 0.55f * lens, c.y - 0.65f * lens, 0.6f * lens, 0.45f * lens);
}

//==============================================================================
void LevelMeter::Channel::update (float linearPeak) noexcept
{
    // NaN fails the comparison and lands on the floor with silence.
    const auto db = linearPeak > 0.0f ? juce::jmax (20.0f * std::log10 (linearPeak), floorDb) : floorDb;

    // A louder peak wins at once; a quieter one lets the bar drop by one step at most. From -10 dB
    // with -30 dB coming in, the bar goes to -11.6. Since db is never under the floor, neither is
    // the bar.
    level = juce::jmax (level - fallPerTick, db);

    // An equal peak counts as a new one and renews the hold.
    if (db >= peak)
    {
        peak = db;
        holdTicks = peakHoldTicks;
        return;
    }

    // After a new peak, 35 quieter ticks leave it in place and the 36th starts the fall. The count
    // then stays at or below zero, so the fall goes on until a new peak arrives. The bar was
    // updated first, so the limit is this tick's bar.
    if (--holdTicks <= 0)
        peak = juce::jmax (peak - fallPerTick, level);
}

int LevelMeter::Channel::peakSegment() const noexcept
{
    // The thresholds rise with the index, so the first one reached from the top is the highest. A
    // peak of -7 dB stops at segment 10, whose threshold is -8.
    for (int i = numSegments - 1; i >= 0; --i)
        if (peak >= ledThreshold (i))
            return i;

    return -1;
}

bool LevelMeter::Channel::isLit (int index) const noexcept
{
    // With the bar at -20 dB and the peak at -7, segments 0 to 5 are lit and segment 10 stands
    // alone. A peak segment of -1 matches no index.
    return level >= ledThreshold (index) || index == peakSegment();
}

std::uint32_t LevelMeter::Channel::litSegments() const noexcept
{
    std::uint32_t lit = 0;
    for (int i = 0; i < numSegments; ++i)
        if (isLit (i))
            lit |= 1u << i;
    return lit;
}

//==============================================================================
LevelMeter::LevelMeter() { setInterceptsMouseClicks (false, false); }

// Reads the held peaks, not the bars, so the spoken number is steadier. The floor can be compared
// exactly because update clamps to that very value.
juce::String LevelMeter::spokenLevels() const
{
    const auto said = [] (const Channel& channel) {
        return channel.peak <= floorDb ? juce::String ("silent")
                                       : juce::String (juce::roundToInt (channel.peak)) + " dB";
    };
    return "Input " + said (inChannel) + ", output " + said (outChannel);
}

std::unique_ptr<juce::AccessibilityHandler> LevelMeter::createAccessibilityHandler()
{
    // Read when asked, never announced: a value that moves thirty times a second would drown speech.
    struct Levels final : juce::AccessibilityTextValueInterface
    {
        explicit Levels (const LevelMeter& m)
            : meter (m)
        {
        }
        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return meter.spokenLevels(); }
        void setValueAsString (const juce::String&) override {}
        // A plain reference is enough: the meter owns the handler, and the handler owns this
        // object.
        const LevelMeter& meter;
    };
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::staticText, juce::AccessibilityActions(),
        juce::AccessibilityHandler::Interfaces { std::make_unique<Levels> (*this) });
}

void LevelMeter::setLevels (float inputPeak, float outputPeak)
{
    // Has to be taken before the updates, which overwrite the state it is read from.
    const std::array<std::uint32_t, 2> shown { inChannel.litSegments(), outChannel.litSegments() };
    inChannel.update (inputPeak);
    outChannel.update (outputPeak);
    const std::array<std::uint32_t, 2> now { inChannel.litSegments(), outChannel.litSegments() };

    // Only the segments that lit or went dark: a bar falling inside a segment, or resting on the
    // floor, shows nothing new. Each pixel depends only on the segments drawn over it, so
    // painting these alone gives what painting the whole meter would.
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < numSegments; ++i)
            if (((shown[(size_t) row] ^ now[(size_t) row]) >> i) & 1u)
                repaint (segmentArea (row, i).getSmallestIntegerContainer().expanded (1));
}

juce::Rectangle<float> LevelMeter::segmentArea (int row, int index) const noexcept
{
    // 38 pixels on the left hold the row captions and 4 stay free on the right. A meter 402 wide
    // gives a pitch of 20 and bodies 17 wide; with 2 pixels of glow on either side, neighbouring
    // areas overlap by one.
    const auto pitch = ((float) getWidth() - 38.0f - 4.0f) / (float) numSegments;
    const auto sw = pitch - 3.0f;
    const auto x = 38.0f + (float) index * pitch;
    const auto y = row == 0 ? 9.0f : 27.0f;
    return { x - 2.0f, y - 2.0f, juce::jmax (sw + 4.0f, 0.0f), 16.0f };
}

void LevelMeter::setGround (juce::Colour colour)
{
    ground = colour;
    setOpaque (ground.isOpaque());
}

namespace
{
// By threshold, green runs up to -8 dB, amber from -6 to -1, and red marks 0 and +2.
juce::Colour segmentColour (int index)
{
    if (index <= 10)
        return juce::Colour (0xFF3EE05A);
    if (index <= 15)
        return juce::Colour (0xFFFFB020);
    return juce::Colour (0xFFFF3020);
}
} // namespace

void LevelMeter::paint (juce::Graphics& g)
{
    if (! ground.isTransparent())
        g.fillAll (ground);

    // The same spacing as in segmentArea. The two must change together, or setLevels would repaint
    // the wrong places.
    const auto pitch = ((float) getWidth() - 38.0f - 4.0f) / (float) numSegments;
    const auto sw = pitch - 3.0f;
    const auto& fonts = DeckFonts::get();
    // What lies wholly outside the area being painted is left out; it would draw nothing there.
    const auto shows = [&g] (juce::Rectangle<float> area) {
        return g.clipRegionIntersects (area.getSmallestIntegerContainer().expanded (2));
    };

    const std::array<std::pair<const char*, const Channel*>, 2> rows { { { "IN", &inChannel },
                                                                         { "OUT", &outChannel } } };

    for (size_t row = 0; row < rows.size(); ++row)
    {
        const auto y = row == 0 ? 9.0f : 27.0f;
        const auto& channel = *rows[row].second;

        if (shows ({ 2.0f, y - 2.0f, 34.0f, 16.0f }))
        {
            g.setFont (fonts.label (9.0f));
            g.setColour (Deck::legend.withAlpha ((juce::uint8) 0xD9));
            g.drawText (rows[row].first, juce::Rectangle<float> { 2.0f, y - 2.0f, 34.0f, 16.0f },
                        juce::Justification::centredLeft, true);
        }

        for (int i = 0; i < numSegments; ++i)
        {
            const auto x = 38.0f + (float) i * pitch;
            const auto glow = segmentArea ((int) row, i);
            if (! shows (glow))
                continue;

            const auto colour = segmentColour (i);
            const juce::Line<float> highlight { x + 1.5f, y + 1.2f, x + sw - 1.5f, y + 1.2f };

            if (channel.isLit (i))
            {
                // The glow goes down first so that the body covers its middle. Both branches end
                // by setting the highlight's colour, which the line after them uses.
                g.setColour (colour.withAlpha ((juce::uint8) 0x47));
                g.fillRoundedRectangle (glow, 3.0f);
                g.setGradientFill (
                    { colour.brighter (0.6f), x + sw / 2.0f, y, colour, x + sw / 2.0f, y + 12.0f, false });
                g.fillRoundedRectangle ({ x, y, sw, 12.0f }, 1.5f);
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
            }
            else
            {
                g.setColour (colour.withMultipliedBrightness (0.22f).withMultipliedSaturation (0.7f));
                g.fillRoundedRectangle ({ x, y, sw, 12.0f }, 1.5f);
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0F));
            }

            g.drawLine (highlight, 0.8f);
        }
    }

    g.setFont (fonts.label (7.5f));
    g.setColour (Deck::legend.withAlpha ((juce::uint8) 0x99));

    // Each index is the segment whose threshold the text names, so a change to ledThreshold needs
    // a change here. The box is 26 wide and starts 13 left of the segment's middle.
    for (const auto& [index, text] : { std::pair { 0, "-36" }, { 4, "-24" }, { 8, "-12" }, { 11, "-6" }, { 16, "0" } })
        if (const juce::Rectangle<float> box { 38.0f + (float) index * pitch + sw / 2.0f - 13.0f, 41.0f, 26.0f, 9.0f };
            shows (box))
            g.drawText (text, box, juce::Justification::centred, true);
}
