/*
 * Turns one entry of the factory program table into a list of parameter ids and values, without
 * touching a parameter itself. The list is meant to be applied from front to back, because each
 * phasor's rate has to follow its sync switch. Both functions that read the table check the index
 * with isProgram() first.
 */
#include "Programs.h"
#include "FactoryPrograms.h"
#include "ParameterTable.h"

#include "dsp/TempoDivision.h"

namespace Programs
{
// One comparison covers both ends: -1 becomes a huge unsigned number and fails just like an index
// past the last program.
bool isProgram (int index) noexcept { return (unsigned int) index < (unsigned int) orvalis::kNumPrograms; }

juce::String nameOf (int index)
{
    return isProgram (index) ? juce::String (orvalis::kPrograms[index].name) : juce::String();
}

std::vector<Value> valuesOf (int index)
{
    if (! isProgram (index))
        return {};

    const auto& program = orvalis::kPrograms[index];
    // sweepMode is spread over two switches: 2 turns on bSweep, 1 turns on syncRev, and any other
    // value leaves both at 0. aSweep is 0 for every program.
    std::vector<Value> values {
        { "routing", (float) choiceIndex (program.routing), false },
        { "stages", (float) program.stages, false },
        { "aSweep", 0.0f, false },
        { "bSweep", program.sweepMode == 2 ? 1.0f : 0.0f, false },
        { "syncRev", program.sweepMode == 1 ? 1.0f : 0.0f, false },
        { "opto", program.opto, false },
        { "colour", program.colour, false },
        { "mix", program.mix, false },
        { "output", program.output, false },
    };

    for (const char letter : Parameters::phasorLetters)
    {
        // Any letter other than 'a' reads the settings in program.b.
        const auto& phasor = letter == 'a' ? program.a : program.b;
        const auto id = [letter] (const char* suffix) { return Parameters::phasorID (letter, suffix); };
        values.push_back ({ id ("on"), phasor.on ? 1.0f : 0.0f, false });
        values.push_back ({ id ("sync"), phasor.sync ? 1.0f : 0.0f, false });
        values.push_back ({ id ("shape"), (float) phasor.shape, false });
        values.push_back ({ id ("depth"), phasor.depth, false });
        values.push_back ({ id ("centre"), phasor.centre, false });
        values.push_back ({ id ("fb"), phasor.fb, false });
        values.push_back ({ id ("int"), phasor.blend, false });
        // Last, so the knob lands where the sync switch already reads it: a synced rate is a
        // division index placed on the knob's seventh-steps, a free one a rate in Hz.
        if (phasor.sync)
            values.push_back ({ id ("rate"), TempoDivision::normalisedOf (phasor.rate), true });
        else
            values.push_back ({ id ("rate"), phasor.rate, false });
    }
    return values;
}
} // namespace Programs
