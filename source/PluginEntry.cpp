// The plug-in as hosts load it: the processor with its panel.

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

namespace
{
struct ProcessorWithPanel final : VornelProcessor
{
    juce::AudioProcessorEditor* createEditor() override { return new VornelEditor (*this); }
    bool hasEditor() const override { return true; }
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new ProcessorWithPanel(); }
