#pragma once

#include <juce_core/juce_core.h>

#include <vector>

//==============================================================================
/** The factory programs as values to put on the parameters. */
namespace Programs
{
[[nodiscard]] bool isProgram (int index) noexcept;
[[nodiscard]] juce::String nameOf (int index);

struct Value
{
    juce::String id;
    float value;
    bool isNormalised; // a synced rate is a division's place on the knob, not a rate
};

/** What a program sets, in the order to set it; nothing for an index that is no program. */
[[nodiscard]] std::vector<Value> valuesOf (int index);
} // namespace Programs
