#pragma once

#include "TestHelpers.h"

#include <memory>

namespace testing_support
{
inline juce::MemoryBlock stateOf (VornelProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

/** A processor on a program with a few controls moved, so a preset differs from the defaults. */
inline std::unique_ptr<VornelProcessor> tweaked (int program, float mix)
{
    auto processor = std::make_unique<VornelProcessor>();
    processor->setCurrentProgram (program);
    setPlain (*processor, "mix", mix);
    setPlain (*processor, "a_fb", 0.61f);
    return processor;
}
} // namespace testing_support
