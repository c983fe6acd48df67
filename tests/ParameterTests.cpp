/*
 * Pins how parameters translate between the normalised 0 to 1 a host works in, the plain value and
 * the displayed text, along with the list of division names. The first two tests each build their
 * own processor, so no setting carries over between them; the last reads a static list and needs
 * none.
 */
#include "TestHelpers.h"

using namespace testing_support;

TEST (Parameters, ValueTextsReadAsAMusicianExpects)
{
    VornelProcessor processor;
    const auto text = [&] (const char* id, float plainValue) {
        // Goes through the normalised value because getText takes that, so the range's own
        // snapping shows in the text: 3.46 comes out as 3.5.
        auto& p = parameter (processor, id);
        return p.getText (p.convertTo0to1 (plainValue), 0);
    };

    struct Case
    {
        const char* id;
        float value;
        const char* expected;
    };
    // clang-format off
    const Case cases[] {
        { "opto",     0.6f,    "60%"  },
        { "colour",   0.2f,    "20%"  },
        { "mix",      1.0f,    "100%" },
        { "a_fb",     0.95f,   "95%"  },
        { "a_depth",  0.0f,    "0%"   },
        { "b_int",    0.125f,  "12%"  }, // a half goes to the even neighbour
        { "b_centre", 0.135f,  "14%"  },
        { "output",   0.0f,    "0.0"  },
        { "output",   -18.0f,  "-18.0" },
        { "output",   3.46f,   "3.5"  }, // snapped to the 0.1 dB step
        { "inVol",    24.0f,   "24.0" },
        { "a_rate",   12.0f,   "12.0000000" },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ (text (c.id, c.value), c.expected) << c.id << " at " << c.value;

    // Default text parsing: a percentage parameter takes its plain value, not a percentage.
    EXPECT_FLOAT_EQ (parameter (processor, "mix").getValueForText ("0.6"), 0.6f);
}

TEST (Parameters, RateKnobIsSkewedTowardsSlowRates)
{
    VornelProcessor processor;
    auto& rate = parameter (processor, "a_rate");

    // The figures fit 0.02 + 11.98 * p^(1/0.3): at p = 0.5 the power is about 0.099, giving 1.21,
    // so half the travel covers only the lowest tenth of the range.
    EXPECT_NEAR (rate.convertFrom0to1 (0.5f), 1.21f, 0.005f);
    EXPECT_NEAR (rate.convertFrom0to1 (0.25f), 0.138f, 0.001f);
    EXPECT_NEAR (rate.convertFrom0to1 (0.75f), 4.61f, 0.01f);
    EXPECT_NEAR (rate.convertTo0to1 (0.35f), 0.34f, 0.005f);
    EXPECT_NEAR (rate.convertTo0to1 (0.52f), 0.39f, 0.005f);

    // Where the seven division stops land when sync is switched off again.
    const float stops[] { 0.02f, 0.05f, 0.33f, 1.21f, 3.12f, 6.54f, 12.0f };
    // The tolerance covers stops written to two decimals, which can be off by 0.005.
    for (int k = 0; k <= 6; ++k)
        EXPECT_NEAR (rate.convertFrom0to1 ((float) k / 6.0f), stops[k], 0.006f) << "stop " << k;

    EXPECT_FLOAT_EQ (parameter (processor, "a_fb").convertFrom0to1 (1.0f), 0.95f);
}

TEST (Parameters, DivisionNamesAreSevenFromFourBarsToSixteenths)
{
    const auto& names = VornelProcessor::divisionNames();
    const juce::StringArray expected { "4 Bars", "2 Bars", "1 Bar", "1/2", "1/4", "1/8", "1/16" };
    EXPECT_EQ (names, expected);
    // Compares addresses: each call must return the same list, not a fresh copy.
    EXPECT_EQ (&names, &VornelProcessor::divisionNames());
}
