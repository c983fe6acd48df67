#pragma once

#include "ParameterTable.h"

#include <array>
#include <atomic>

//==============================================================================
/** The parameters' live values, found once in the table's order, so the audio thread reads
    them without searching and turns them into the engine's input the one way the table says.
*/
class LiveParameters
{
public:
    explicit LiveParameters (juce::AudioProcessorValueTreeState& state);

    /** What a block reads, starting from the host's own bypass and the clean colour switch,
        which are no parameters.
    */
    [[nodiscard]] EngineInput engineInput (bool isHostBypassed, bool cleanColour) const noexcept;

    [[nodiscard]] PhasorInput phasorInput (char letter) const noexcept;

private:
    std::array<std::atomic<float>*, Parameters::count> values {};
};
