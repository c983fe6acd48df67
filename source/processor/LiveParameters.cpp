#include "LiveParameters.h"

LiveParameters::LiveParameters (juce::AudioProcessorValueTreeState& state)
{
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        values[i] = state.getRawParameterValue (Parameters::at (i).id);
        jassert (values[i] != nullptr); // the state was built from the same table
    }
}

EngineInput LiveParameters::engineInput (bool isHostBypassed, bool cleanColour) const noexcept
{
    EngineInput input;
    input.dry = isHostBypassed;
    input.cleanColour = cleanColour;
    for (std::size_t i = 0; i < Parameters::globals.size(); ++i)
        Parameters::globals[i].intoEngine (input, values[i]->load (std::memory_order_relaxed));
    input.a = phasorInput ('a');
    input.b = phasorInput ('b');
    return input;
}

PhasorInput LiveParameters::phasorInput (char letter) const noexcept
{
    const auto first = Parameters::globals.size() + (letter == 'a' ? 0 : Parameters::perPhasor.size());
    PhasorInput phasor;
    for (std::size_t i = 0; i < Parameters::perPhasor.size(); ++i)
        Parameters::perPhasor[i].intoEngine (phasor, values[first + i]->load (std::memory_order_relaxed));
    return phasor;
}
