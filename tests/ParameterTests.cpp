/*
 * Compares the processor's parameters with a handwritten table, then tests their display text, the
 * rate curve and the division names. The first test walks the table and the processor's parameter
 * list by the same index, so a reordered parameter fails just like a renamed one. Values travel in
 * two forms, plain (Hz, dB, an index) and normalised 0 to 1, and the range conversions between
 * them are much of what is tested. Each test builds what it needs, so the tests can run in any
 * order.
 */
#include "TestHelpers.h"

using namespace testing_support;

namespace
{
enum class Kind
{
    choice,
    toggle,
    continuous
};

// One expected parameter. Fields that do not apply to its kind hold zeros or an empty list and are
// not compared.
struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    // An interval of 0 means no stepping. A skew of 1 is linear, while a skew below 1 gives more
    // of the knob's travel to the low end.
    float start, end, interval, skew; // continuous only
    std::vector<const char*> choices; // choice only
    // In plain units: the index into choices for a choice, 0 or 1 for a toggle. The 1 for bSweep
    // therefore selects "Gen 2".
    float defaultPlain;
    // JUCE uses this hint when ordering Audio Unit parameters, so changing it can alter the order
    // there even if the list stays the same. The two shape rows carry 2, the others 1.
    int version;
    const char* label;
};

// The host's view of every parameter, in the order hosts list them.
const std::vector<Row>& hostTable()
{
    // clang-format off
    static const std::vector<Row> rows {
        { "routing",  "Routing",        Kind::choice,     0, 0, 0, 0, { "Series", "Parallel", "Stereo", "Dual In" }, 0, 1, "" },
        { "stages",   "Stages",         Kind::choice,     0, 0, 0, 0, { "6 Stage", "12 Stage" },                    0, 1, "" },
        { "aSweep",   "Phasor A Sweep", Kind::choice,     0, 0, 0, 0, { "Gen 1", "Pedal" },                         0, 1, "" },
        { "bSweep",   "Phasor B Sweep", Kind::choice,     0, 0, 0, 0, { "Gen 1", "Gen 2", "Pedal" },                1, 1, "" },
        { "syncRev",  "Sweep Sync",     Kind::choice,     0, 0, 0, 0, { "Normal", "Reverse" },                      0, 1, "" },
        { "opto",     "Opto",           Kind::continuous, 0,     1,    0,    1,   {}, 0.6f,  1, "" },
        { "colour",   "Colour",         Kind::continuous, 0,     1,    0,    1,   {}, 0.2f,  1, "" },
        { "mix",      "Dry/Wet",        Kind::continuous, 0,     1,    0,    1,   {}, 1.0f,  1, "" },
        { "output",   "Output",         Kind::continuous, -18,   12,   0.1f, 1,   {}, 0.0f,  1, "dB" },
        { "bypass",   "Bypass",         Kind::toggle,     0, 0, 0, 0, {},                                           0, 1, "" },
        { "power",    "Power",          Kind::toggle,     0, 0, 0, 0, {},                                           1, 1, "" },
        { "inVol",    "Input Volume",   Kind::continuous, -24,   24,   0.1f, 1,   {}, 0.0f,  1, "dB" },
        { "outVol",   "Output Volume",  Kind::continuous, -24,   24,   0.1f, 1,   {}, 0.0f,  1, "dB" },
        { "a_on",     "A On",           Kind::toggle,     0, 0, 0, 0, {},                                           1, 1, "" },
        { "a_rate",   "A Rate",         Kind::continuous, 0.02f, 12,   0,    0.3f, {}, 0.35f, 1, "Hz" },
        { "a_sync",   "A Sync",         Kind::toggle,     0, 0, 0, 0, {},                                           0, 1, "" },
        { "a_shape",  "A Shape",        Kind::choice,     0, 0, 0, 0, { "Sine", "Square" },                         0, 2, "" },
        { "a_depth",  "A Depth",        Kind::continuous, 0,     1,    0,    1,   {}, 0.75f, 1, "" },
        { "a_centre", "A Pedal",        Kind::continuous, 0,     1,    0,    1,   {}, 0.5f,  1, "" },
        { "a_fb",     "A Feedback",     Kind::continuous, 0,     0.95f, 0,   1,   {}, 0.35f, 1, "" },
        { "a_int",    "A Mix",          Kind::continuous, 0,     1,    0,    1,   {}, 1.0f,  1, "" },
        { "b_on",     "B On",           Kind::toggle,     0, 0, 0, 0, {},                                           1, 1, "" },
        { "b_rate",   "B Rate",         Kind::continuous, 0.02f, 12,   0,    0.3f, {}, 0.52f, 1, "Hz" },
        { "b_sync",   "B Sync",         Kind::toggle,     0, 0, 0, 0, {},                                           0, 1, "" },
        { "b_shape",  "B Shape",        Kind::choice,     0, 0, 0, 0, { "Sine", "Square" },                         0, 2, "" },
        { "b_depth",  "B Depth",        Kind::continuous, 0,     1,    0,    1,   {}, 0.75f, 1, "" },
        { "b_centre", "B Pedal",        Kind::continuous, 0,     1,    0,    1,   {}, 0.5f,  1, "" },
        { "b_fb",     "B Feedback",     Kind::continuous, 0,     0.95f, 0,   1,   {}, 0.35f, 1, "" },
        { "b_int",    "B Mix",          Kind::continuous, 0,     1,    0,    1,   {}, 1.0f,  1, "" },
    };
    // clang-format on
    return rows;
}
} // namespace

TEST (Parameters, HostSeesEveryParameterInOrderWithItsRangeDefaultAndVersion)
{
    VornelProcessor processor;
    const auto& params = processor.getParameters();
    const auto& rows = hostTable();
    ASSERT_EQ (params.size(), (int) rows.size());
    // The "bypass" row is an ordinary parameter: the processor does not present it to the host as
    // its dedicated bypass control.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[(int) i]);
        // Fatal, because the lines below dereference the pointer.
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (ranged->getParameterID(), row.id);
        // 100 is a maximum length, well above the longest name in the table, so nothing is cut
        // off.
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_EQ (ranged->getVersionHint(), row.version);
        EXPECT_EQ (ranged->getLabel(), row.label);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        // getDefaultValue is normalised, so it is converted back before comparing. The 0.35 Hz
        // default of a_rate, for example, is stored as about 0.34.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultPlain);
        // A freshly built processor must also start at its default, not merely declare it.
        EXPECT_FLOAT_EQ (plain (processor, row.id), row.defaultPlain);

        switch (row.kind)
        {
            case Kind::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
                ASSERT_NE (choice, nullptr);
                // The sizes must match before the loop indexes both lists.
                ASSERT_EQ (choice->choices.size(), (int) row.choices.size());
                for (size_t c = 0; c < row.choices.size(); ++c)
                    EXPECT_EQ (choice->choices[(int) c], row.choices[c]);
                break;
            }
            case Kind::toggle: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr); break;
            case Kind::continuous:
            {
                auto* continuous = dynamic_cast<juce::AudioParameterFloat*> (ranged);
                ASSERT_NE (continuous, nullptr);
                const auto& range = continuous->getNormalisableRange();
                EXPECT_FLOAT_EQ (range.start, row.start);
                EXPECT_FLOAT_EQ (range.end, row.end);
                EXPECT_FLOAT_EQ (range.interval, row.interval);
                EXPECT_FLOAT_EQ (range.skew, row.skew);
                // The skew must bend the curve from the start of the range, not outwards from its
                // centre.
                EXPECT_FALSE (range.symmetricSkew);
                break;
            }
        }
    }
}

TEST (Parameters, ValueTextsReadAsAMusicianExpects)
{
    VornelProcessor processor;
    // Takes the route a host does: plain value to normalised, then to text. The conversion snaps
    // to the interval first, so 3.46 dB becomes 3.5. The 0 means no length limit.
    const auto text = [&] (const char* id, float plainValue) {
        auto& p = parameter (processor, id);
        return p.getText (p.convertTo0to1 (plainValue), 0);
    };

    struct Case
    {
        const char* id;
        float value;
        // The unit is not part of the text, since dB and Hz are in the label. A 0.1 interval gives
        // one decimal; the rate has no interval and no percentage format, so JUCE's default of
        // seven decimals shows.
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

    // Plain value = 0.02 + 11.98 * position^(1 / 0.3). Halfway, 0.5^3.33 is about 0.099, which
    // gives 1.21 Hz, where a linear knob would give about 6 Hz.
    EXPECT_NEAR (rate.convertFrom0to1 (0.5f), 1.21f, 0.005f);
    EXPECT_NEAR (rate.convertFrom0to1 (0.25f), 0.138f, 0.001f);
    EXPECT_NEAR (rate.convertFrom0to1 (0.75f), 4.61f, 0.01f);
    // The inverse direction, at the default rates of A and B. One parameter serves for both
    // because their ranges are identical.
    EXPECT_NEAR (rate.convertTo0to1 (0.35f), 0.34f, 0.005f);
    EXPECT_NEAR (rate.convertTo0to1 (0.52f), 0.39f, 0.005f);

    // Where the seven division stops land when sync is switched off again.
    const float stops[] { 0.02f, 0.05f, 0.33f, 1.21f, 3.12f, 6.54f, 12.0f };
    // Seven stops spread evenly over the knob make six gaps, hence k / 6. Stop 3 is position 0.5,
    // the same 1.21 Hz as above.
    for (int k = 0; k <= 6; ++k)
        EXPECT_NEAR (rate.convertFrom0to1 ((float) k / 6.0f), stops[k], 0.006f) << "stop " << k;

    // Fully up is 0.95, not 1, which is why its text tops out at "95%".
    EXPECT_FLOAT_EQ (parameter (processor, "a_fb").convertFrom0to1 (1.0f), 0.95f);
}

TEST (Parameters, DivisionNamesAreSevenFromFourBarsToSixteenths)
{
    const auto& names = VornelProcessor::divisionNames();
    const juce::StringArray expected { "4 Bars", "2 Bars", "1 Bar", "1/2", "1/4", "1/8", "1/16" };
    EXPECT_EQ (names, expected);
    // Compares addresses, not contents: repeated calls must return the same list object instead of
    // building a new one.
    EXPECT_EQ (&names, &VornelProcessor::divisionNames());
}
