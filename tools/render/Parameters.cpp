/*
 * Checks command-line assignments against the plug-in's real parameters and prints those
 * parameters as a table. Both jobs build a temporary VornelProcessor and read IDs, ranges and
 * choices from it, so no second list of parameters has to be kept in step. An assignment is split
 * at its first equals sign, its ID looked up, its number parsed and then checked by the
 * parameter's kind; the processor itself is never set.
 */
#include "Parameters.h"

#include "CommandLine.h"

#include "dsp/SameNumber.h"
#include "processor/PluginProcessor.h"

#include <cstdio>

namespace orvalis::render
{
namespace
{
/** A value the parameter would clamp or round is refused, naming what it takes. */
void checkValue (juce::RangedAudioParameter& parameter, double value)
{
    const auto& range = parameter.getNormalisableRange();
    const auto id = parameter.getParameterID();
    // The specific kinds are tried before the plain range test, which alone would let 1.5 through
    // for a choice of three.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
    {
        // With three choices, 0, 1 and 2 pass, while 3, -1 and 1.5 are refused.
        if (value < 0 || value >= choice->choices.size() || ! isWholeNumber (value))
        {
            juce::StringArray indexed;
            for (int c = 0; c < choice->choices.size(); ++c)
                indexed.add (juce::String (c) + "=" + choice->choices[c]);
            fail (id + " takes " + indexed.joinIntoString (", ") + ", not " + juce::String (value) +
                  " (see --list-params)");
        }
    }
    else if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        if (! isSameNumber (value, 0.0) && ! isSameNumber (value, 1.0))
            fail (id + " takes 0=off or 1=on, not " + juce::String (value) + " (see --list-params)");
    }
    // In the parameter's own type, float: the double nearest a range's printed end lies past it.
    else if (std::abs (value) > (double) std::numeric_limits<float>::max() || (float) value < range.start ||
             (float) value > range.end)
        fail (id + "=" + juce::String (value) + " is outside its range, " + juce::String (range.start) + " .. " +
              juce::String (range.end) + " (see --list-params)");
}
} // namespace

std::pair<std::string, float> parameterSetting (const juce::String& assignment)
{
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    // The sign is looked for separately because, without one, the split above returns the whole
    // text, and a bare "outVol" would pass for an ID.
    if (! assignment.containsChar ('=') || id.isEmpty())
        fail ("--set needs ID=VALUE, got '" + assignment + "'");
    VornelProcessor names;
    if (names.parameterState.getParameter (id) == nullptr)
        fail ("unknown parameter '" + id + "' (see --list-params)");
    const auto value = parseNumber (assignment.fromFirstOccurrenceOf ("=", false, false), id.toRawUTF8());
    // Checked while still a double, so a number such as 1e300 is refused before the cast to float
    // below, which is undefined for it.
    checkValue (*names.parameterState.getParameter (id), value);
    return { id.toStdString(), (float) value };
}

void listParameters()
{
    VornelProcessor processor;
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto& range = ranged->getNormalisableRange();
        juce::String values = juce::String (range.start) + " .. " + juce::String (range.end);
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
        {
            juce::StringArray indexed;
            for (int c = 0; c < choice->choices.size(); ++c)
                indexed.add (juce::String (c) + "=" + choice->choices[c]);
            values = indexed.joinIntoString (", ");
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
            values = "0=off, 1=on";

        // The default is held as a 0 to 1 proportion, so the range converts it to the plain units
        // --set takes. The widths pad short columns but cut nothing: a long list of choices pushes
        // the rest of its line right.
        std::printf ("%-9s %-15s %-44s default %-6s %s\n", ranged->getParameterID().toRawUTF8(),
                     ranged->getName (64).toRawUTF8(), values.toRawUTF8(),
                     juce::String (range.convertFrom0to1 (ranged->getDefaultValue())).toRawUTF8(),
                     ranged->getLabel().toRawUTF8());
    }
}
} // namespace orvalis::render
