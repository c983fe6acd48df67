/*
 * Builds the processor's parameter layout from the shared tables and makes its tempo division
 * names once, on first use.
 */
#include "ParameterTable.h"
#include "PluginProcessor.h"
#include "dsp/TempoDivision.h"

juce::AudioProcessorValueTreeState::ParameterLayout VornelProcessor::createLayout() { return Parameters::layout(); }

const juce::StringArray& VornelProcessor::divisionNames()
{
    static const juce::StringArray names (TempoDivision::names.data(), TempoDivision::count);
    return names;
}
