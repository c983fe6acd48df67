/*
 * Turns the two parameter tables into what the host and the documentation need. at() is where the
 * tables meet: it maps one flat index to a complete description, and layout() and markdownTable()
 * both walk it from 0 to count - 1, so the two cannot differ in order or content. make() then
 * builds the framework's parameter for each description according to its kind.
 */
#include "ParameterTable.h"

#include "dsp/SameNumber.h"

namespace Parameters
{
namespace
{
// Built once from the table's own rate range, so a conversion during a block only has to read it.
const juce::NormalisableRange<float> rateRange { rate.start, rate.end, rate.interval, rate.skew };

juce::NormalisableRange<float> rangeOf (const Range& range)
{
    return { range.start, range.end, range.interval, range.skew };
}

// "Gen 1|Gen 2|Pedal" becomes three names with indices 0, 1 and 2. The index is the parameter's
// plain value, so the order of the names carries meaning.
juce::StringArray choicesOf (const char* choices) { return juce::StringArray::fromTokens (choices, "|", ""); }

std::unique_ptr<juce::RangedAudioParameter> make (const Parameter& p)
{
    const juce::ParameterID id { p.id, p.version };
    switch (p.kind)
    {
        case Kind::choice:
            return std::make_unique<juce::AudioParameterChoice> (id, p.name, p.choices, (int) p.defaultValue);
        case Kind::toggle: return std::make_unique<juce::AudioParameterBool> (id, p.name, p.defaultValue > 0.5f);
        case Kind::continuous: break;
    }
    // Choices and toggles have returned by now, so a unit or a percent text in the table takes
    // effect for continuous parameters alone.
    auto attributes = juce::AudioParameterFloatAttributes().withLabel (p.unit);
    if (p.text == Text::percent)
        attributes = attributes.withStringFromValueFunction (percentText);
    return std::make_unique<juce::AudioParameterFloat> (id, p.name, p.range, p.defaultValue, attributes);
}
} // namespace

// The skew of 0.3 gives slow rates more of the knob: 0.35 Hz lies 0.0275 of the way along the
// range, and 0.0275 to the power 0.3 is a position of about 0.34.
float normalisedRate (float hz) noexcept { return rateRange.convertTo0to1 (hz); }

juce::String phasorID (char letter, const char* suffix)
{
    // Going through unsigned char keeps a letter above 127 from turning into a negative character
    // code.
    return juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<unsigned char> (letter))) + "_" +
           suffix;
}

juce::String percentText (float value, int /*maximumLength*/)
{
    // Whole percent, halves to even, as the framework rounds.
    return juce::String (juce::roundToInt (value * 100.0f)) + "%";
}

Parameter at (std::size_t index)
{
    jassert (index < count);
    if (index < globals.size())
    {
        const auto& g = globals[index];
        return { g.id,   g.name, g.kind,   choicesOf (g.choices), rangeOf (g.range), g.defaultValue,
                 g.unit, g.text, g.version };
    }
    // Index 22 leaves 9 after the 13 globals; 9 / 8 is phasor 1 and 9 % 8 is row 1, so it is
    // "b_rate", named "B Rate", with B's default of 0.52.
    const auto inPhasors = index - globals.size();
    const auto phasor = inPhasors / perPhasor.size();
    const auto& p = perPhasor[inPhasors % perPhasor.size()];
    const auto letter = phasorLetters[phasor];
    return { phasorID (letter, p.suffix),
             juce::String (phasor == 0 ? "A " : "B ") + p.name,
             p.kind,
             choicesOf (p.choices),
             rangeOf (p.range),
             phasor == 0 ? p.defaultA : p.defaultB,
             p.unit,
             p.text,
             p.version };
}

juce::AudioProcessorValueTreeState::ParameterLayout layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout result;
    for (std::size_t i = 0; i < count; ++i)
        result.add (make (at (i)));
    return result;
}

juce::String markdownTable()
{
    const auto number = [] (float value) { return juce::String (value); };
    juce::String table = "| # | ID | Name | Kind | Values | Default | Unit | Text | Version |\n"
                         "|---|---|---|---|---|---|---|---|---|\n";
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto p = at (i);
        juce::String kind, values, defaultText, text;
        switch (p.kind)
        {
            case Kind::choice:
                kind = "choice";
                for (int c = 0; c < p.choices.size(); ++c)
                    values << (c > 0 ? ", " : "") << c << " = \"" << p.choices[c] << "\"";
                defaultText = number (p.defaultValue) + " (\"" + p.choices[(int) p.defaultValue] + "\")";
                break;
            case Kind::toggle:
                kind = "switch";
                values = "0 = off, 1 = on";
                defaultText = p.defaultValue > 0.5f ? "1 (on)" : "0 (off)";
                break;
            case Kind::continuous:
                kind = "continuous";
                values = number (p.range.start) + " to " + number (p.range.end);
                // An interval of 0 means no steps and a skew of 1 means linear, so neither is
                // printed.
                if (p.range.interval > 0.0f)
                    values << ", steps of " << number (p.range.interval);
                if (! isSameNumber (p.range.skew, 1.0f))
                    values << ", skew " << number (p.range.skew);
                defaultText = number (p.defaultValue);
                break;
        }
        text = p.text == Text::choiceName ? "choice name" : (p.text == Text::percent ? "whole percent" : "number");
        // Toggles are marked as framework text in the table, which the line above would have
        // called a number.
        if (p.kind == Kind::toggle)
            text = "Off / On";
        table << "| " << (int) i + 1 << " | `" << p.id << "` | " << p.name << " | " << kind << " | " << values << " | "
              << defaultText << " | " << p.unit << " | " << text << " | " << p.version << " |\n";
    }
    return table;
}
} // namespace Parameters
