// What a restore costs at the guard's bounds: the largest state it lets through, against an
// ordinary one: the guard's bounds keep it well under a second.

#include "processor/PluginProcessor.h"
#include "processor/XmlGuard.h"

#include <benchmark/benchmark.h>

namespace
{
/** Every element at the bound of attributes, as many elements as allowed, every entity used. */
juce::MemoryBlock largestAccepted()
{
    const auto withMostAttributes = [] (juce::XmlElement& element) {
        while (element.getNumAttributes() < XmlGuard::mostAttributesPerElement)
            element.setAttribute ("z" + juce::String (element.getNumAttributes()), "12345678");
    };

    juce::XmlElement root ("Orvalis");
    root.setAttribute ("program", 5);
    withMostAttributes (root);
    // Each '&' is written as an entity.
    root.createNewChildElement ("Notes")->setAttribute ("t",
                                                        juce::String::repeatedString ("&", XmlGuard::mostEntities));
    for (int i = 2; i < XmlGuard::mostElements; ++i)
        withMostAttributes (*root.createNewChildElement ("PARAM"));

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

void restore (benchmark::State& state, const juce::MemoryBlock& block)
{
    VornelProcessor processor;
    for (auto _ : state)
        if (! processor.restoreState (block.getData(), (int) block.getSize()))
            state.SkipWithError ("the state was refused");
    state.counters["MB"] = (double) block.getSize() / 1.0e6;
}

void restoreOrdinaryState (benchmark::State& state)
{
    VornelProcessor source;
    juce::MemoryBlock block;
    source.getStateInformation (block);
    restore (state, block);
}

void restoreLargestAcceptedState (benchmark::State& state) { restore (state, largestAccepted()); }
} // namespace

BENCHMARK (restoreOrdinaryState)->Unit (benchmark::kMillisecond);
BENCHMARK (restoreLargestAcceptedState)->Unit (benchmark::kMillisecond)->Iterations (3);
