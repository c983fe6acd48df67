#pragma once

#include "ParameterTable.h"

#include <array>
#include <atomic>
#include <cstdint>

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

    /** engineInput() for the audio thread alone: while no value's bits and neither switch
        change, the last block's input is handed back, so a block whose settings hold pays for
        no gain's or rate division's conversion.
    */
    [[nodiscard]] const EngineInput& blockInput (bool isHostBypassed, bool cleanColour) noexcept;

    [[nodiscard]] PhasorInput phasorInput (char letter) const noexcept;

private:
    using Bits = std::array<std::uint32_t, Parameters::count>;

    std::array<std::atomic<float>*, Parameters::count> values {};

    Bits lastBits {};
    bool lastHostBypassed = false, lastCleanColour = false, known = false;
    EngineInput last;

    static EngineInput convert (const std::array<float, Parameters::count>& plain, bool isHostBypassed,
                                bool cleanColour) noexcept;
};
