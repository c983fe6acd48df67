// The panel's lamps and level meter, seen as pictures.

#include "PanelTestHelpers.h"

#include "editor/Indicators.h"

#include <juce_audio_basics/juce_audio_basics.h>

using namespace panel_testing;

//==============================================================================
TEST (Led, GlowsOnlyAboveAGlimmer)
{
    Led lamp;
    lamp.setBounds (0, 0, 22, 22);

    // The levels must rise from case to case, because each glow is compared with the one before.
    // The threshold is pinned between 0.05, still dark, and 0.06.
    const struct
    {
        float level;
        bool glows;
    } cases[] = { { 0.0f, false }, { 0.05f, false }, { 0.06f, true }, { 0.15f, true }, { 1.0f, true } };
    int previousAlpha = 0;

    for (const auto& c : cases)
    {
        lamp.level = c.level;
        const auto image = snapshot (lamp);
        // Outside the bezel (radius 6), inside the component.
        const auto glow = image.getPixelAt (2, 11);
        // This pixel is about nine pixels left of the lamp's centre, so any alpha here comes from
        // the glow and not from the lamp's body.
        EXPECT_EQ (glow.getAlpha() > 0, c.glows) << "level " << c.level;
        if (c.glows)
        {
            EXPECT_GT (glow.getRed(), glow.getGreen());
            EXPECT_GE (glow.getAlpha(), previousAlpha);
            previousAlpha = glow.getAlpha();
        }

        // The lens brightens with the level.
        EXPECT_EQ (image.getPixelAt (11, 11).getAlpha(), 255);
    }

    // The check above only shows that the lens is opaque. Here the two extremes are compared, and
    // full level must add more than 100 of 255 in red.
    lamp.level = 0.0f;
    const auto dark = snapshot (lamp).getPixelAt (12, 12);
    lamp.level = 1.0f;
    const auto lit = snapshot (lamp).getPixelAt (12, 12);
    EXPECT_GT (lit.getRed(), dark.getRed() + 100);
}

TEST (Indicators, LetClicksThrough)
{
    Led lamp;
    LevelMeter meter;

    // The casts give both pointers one type, which a braced list in a range-for needs.
    for (juce::Component* indicator : { (juce::Component*) &lamp, (juce::Component*) &meter })
    {
        // Both start as true, so the test passes only if the component itself reports false.
        bool self = true, children = true;
        indicator->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
    }
}

//==============================================================================
TEST (LevelMeter, PeakHoldsThirtyFiveTicksThenFallsNoLowerThanTheBar)
{
    LevelMeter::Channel channel;
    channel.update (juce::Decibels::decibelsToGain (-20.0f));
    EXPECT_NEAR (channel.level, -20.0f, 1.0e-4f);
    EXPECT_EQ (channel.peakSegment(), 5);

    // The bar drops 1.6 dB a tick and reaches the -60 dB floor at tick 25 (20 + 25 x 1.6 = 60).
    // Segment 5 stays lit throughout because the held peak marks it after the bar has gone.
    for (int tick = 1; tick <= 35; ++tick)
    {
        channel.update (0.0f);
        EXPECT_NEAR (channel.peak, -20.0f, 1.0e-4f) << "tick " << tick;
        EXPECT_NEAR (channel.level, std::max (-20.0f - 1.6f * (float) tick, -60.0f), 1.0e-3f);
        EXPECT_TRUE (channel.isLit (5));
    }

    // The 36th silent tick is the first on which the peak moves, by one step of 1.6 dB.
    channel.update (0.0f);
    EXPECT_NEAR (channel.peak, -21.6f, 1.0e-3f);
    // From -21.6 dB the floor is 24 steps away, so 40 ticks are more than enough, and both values
    // must then sit exactly on it.
    for (int tick = 0; tick < 40; ++tick)
    {
        channel.update (0.0f);
        EXPECT_GE (channel.peak, channel.level);
    }
    EXPECT_EQ (channel.peak, -60.0f);
    EXPECT_EQ (channel.level, -60.0f);

    // A bar rising after the fall carries the peak with it.
    LevelMeter::Channel rising;
    rising.update (juce::Decibels::decibelsToGain (-30.0f));
    // The peak holds at -30 dB for 35 ticks. On the 36th a full step would take it to -31.6 dB,
    // but the bar at -31 dB stops it.
    for (int tick = 0; tick < 36; ++tick)
        rising.update (juce::Decibels::decibelsToGain (-31.0f));
    EXPECT_NEAR (rising.peak, -31.0f, 1.0e-3f) << "falls to the bar, not below it";
}

TEST (LevelMeter, SegmentThresholdsAndSilence)
{
    // Inputs are linear gains, so 1.0 is 0 dB. The pairs around -36 dB fix the first threshold,
    // 8.0 shows that levels far over the top stay on segment 17, and zero, negative and NaN inputs
    // must light nothing.
    const struct
    {
        float linear;
        int lastLit;
    } cases[] = {
        { juce::Decibels::decibelsToGain (-36.0f), 0 },
        { juce::Decibels::decibelsToGain (-36.1f), -1 },
        { juce::Decibels::decibelsToGain (-6.0f), 11 },
        { 1.0f, 16 },
        { juce::Decibels::decibelsToGain (2.0f), 17 },
        { 8.0f, 17 },
        { 0.0f, -1 },
        { -1.0f, -1 },
        { std::numeric_limits<float>::quiet_NaN(), -1 },
    };

    for (const auto& c : cases)
    {
        // A new channel for each case, or the peak held from a louder one would light segments in
        // the next.
        LevelMeter::Channel channel;
        channel.update (c.linear);
        // Ends as the highest lit index, or -1 when none is lit. Gaps below that index would not
        // show here.
        int lastLit = -1;
        for (int i = 0; i < LevelMeter::numSegments; ++i)
            if (channel.isLit (i))
                lastLit = i;

        EXPECT_EQ (lastLit, c.lastLit) << "peak " << c.linear;
        EXPECT_GE (channel.level, -60.0f);
        EXPECT_FALSE (std::isnan (channel.level) || std::isnan (channel.peak));
    }

    // A peak of -11 dB marks segment 8 while the bar has fallen below it.
    LevelMeter::Channel channel;
    // Ten silent ticks take the bar to -27 dB while the peak is still within its hold, so segment
    // 8 is lit alone above a dark segment 7.
    channel.update (juce::Decibels::decibelsToGain (-11.0f));
    for (int tick = 0; tick < 10; ++tick)
        channel.update (0.0f);
    EXPECT_EQ (channel.peakSegment(), 8);
    EXPECT_TRUE (channel.isLit (8));
    EXPECT_FALSE (channel.isLit (7));
}

TEST (LevelMeter, PaintsLitSegmentsInTheirColours)
{
    LevelMeter meter;
    meter.setBounds (0, 0, 290, 58);
    meter.setLevels (1.0f, juce::Decibels::decibelsToGain (-36.0f));
    const auto image = snapshot (meter);

    // Eighteen segments share 248 pixels, about 13.78 each, and a segment is drawn 3 pixels
    // narrower than that. The centre of segment 0 is then at x = 38 + 5.39 = 43.39, and that of
    // segment 12 at about 208.7.
    const auto pitch = 248.0f / 18.0f;
    const auto segmentCentre = [&] (int index, float rowY) {
        return juce::Point<float> { 38.0f + (float) index * pitch + (pitch - 3.0f) / 2.0f, rowY + 7.0f };
    };

    // IN at 0 dB: green, amber and the first red segment lit, the top one dark.
    const auto green = pixel (image, segmentCentre (0, 9.0f));
    const auto amber = pixel (image, segmentCentre (12, 9.0f));
    const auto red = pixel (image, segmentCentre (16, 9.0f));
    const auto unlitRed = pixel (image, segmentCentre (17, 9.0f));
    EXPECT_GT (green.getGreen(), 180);
    EXPECT_GT (green.getGreen(), green.getRed() + 60);
    EXPECT_GT (amber.getRed(), 200);
    EXPECT_GT (amber.getGreen(), 100);
    EXPECT_GT (red.getRed(), 200);
    // Amber and red are both strong in red, so it is the limit on green that marks this segment as
    // red.
    EXPECT_LT (red.getGreen(), 110);
    EXPECT_LT (brightness (unlitRed), 0.3f);

    // OUT at -36 dB: only segment 0.
    EXPECT_GT (pixel (image, segmentCentre (0, 27.0f)).getGreen(), 180);
    EXPECT_LT (brightness (pixel (image, segmentCentre (1, 27.0f))), 0.3f);

    // Legends: the row names and the scale leave light pixels where they are printed.
    const auto hasLightPixels = [&] (juce::Rectangle<int> area) {
        // One light pixel is enough, so this shows that something is printed, not what it says.
        // The alpha test keeps nearly transparent pixels from counting.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 100 && brightness (image.getPixelAt (x, y)) > 0.6f)
                    return true;
        return false;
    };
    // The first two areas end at x = 36, left of the segments that start at 38, and the third
    // starts at y = 41, under the OUT row, so a lit segment cannot pass for a legend.
    EXPECT_TRUE (hasLightPixels ({ 2, 7, 34, 16 }));
    EXPECT_TRUE (hasLightPixels ({ 2, 25, 34, 16 }));
    EXPECT_TRUE (hasLightPixels ({ 30, 41, 60, 9 }));
}
