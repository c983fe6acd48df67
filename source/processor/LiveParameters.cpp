/*
 * Reads the parameters' live values through pointers looked up once, and turns them into the
 * engine's input. The values lie in one flat order, the globals first, then phasor a's, then
 * phasor b's, and both the conversion and the single-phasor read depend on it. One path converts
 * afresh on each call; the block path keeps its last result and converts again only after a
 * change.
 */
#include "LiveParameters.h"

#include <cstring>

LiveParameters::LiveParameters (juce::AudioProcessorValueTreeState& state)
{
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        values[i] = state.getRawParameterValue (Parameters::at (i).id);
        jassert (values[i] != nullptr); // the state was built from the same table
    }
}

EngineInput LiveParameters::convert (const std::array<float, Parameters::count>& plain, bool isHostBypassed,
                                     bool cleanColour) noexcept
{
    EngineInput input;
    input.dry = isHostBypassed;
    input.cleanColour = cleanColour;
    for (std::size_t i = 0; i < Parameters::globals.size(); ++i)
        Parameters::globals[i].intoEngine (input, plain[i]);
    for (std::size_t phasor = 0; phasor < Parameters::phasorLetters.size(); ++phasor)
    {
        auto& out = phasor == 0 ? input.a : input.b;
        // With G globals and P values per phasor, a starts at G and b at G + P.
        const auto first = Parameters::globals.size() + phasor * Parameters::perPhasor.size();
        for (std::size_t i = 0; i < Parameters::perPhasor.size(); ++i)
            Parameters::perPhasor[i].intoEngine (out, plain[first + i]);
    }
    return input;
}

// Leaves the block path's cache alone, which is why it can be const.
EngineInput LiveParameters::engineInput (bool isHostBypassed, bool cleanColour) const noexcept
{
    std::array<float, Parameters::count> plain;
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = values[i]->load (std::memory_order_relaxed);
    return convert (plain, isHostBypassed, cleanColour);
}

// The reference is to the cached member, so the next call may overwrite what it shows.
const EngineInput& LiveParameters::blockInput (bool isHostBypassed, bool cleanColour) noexcept
{
    // Compared as bits, so a NaN a host sends is no reason to convert every block, and a
    // change of sign in a zero is one.
    std::array<float, Parameters::count> plain;
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = values[i]->load (std::memory_order_relaxed);
    Bits bits;
    static_assert (sizeof (bits) == sizeof (plain));
    std::memcpy (bits.data(), plain.data(), sizeof (bits));

    std::uint32_t differences = 0; // in one pass the compiler can take four at a time, not a call
    for (std::size_t i = 0; i < bits.size(); ++i)
        differences |= bits[i] ^ lastBits[i];
    // Until the first conversion `known` is false, so the starting contents of the cache are never
    // returned.
    if (known && differences == 0 && isHostBypassed == lastHostBypassed && cleanColour == lastCleanColour)
        return last;

    last = convert (plain, isHostBypassed, cleanColour);
    lastBits = bits;
    lastHostBypassed = isHostBypassed;
    lastCleanColour = cleanColour;
    known = true;
    return last;
}

PhasorInput LiveParameters::phasorInput (char letter) const noexcept
{
    // Any letter other than a lower-case 'a' reads phasor b.
    const auto first = Parameters::globals.size() + (letter == 'a' ? 0 : Parameters::perPhasor.size());
    PhasorInput phasor;
    for (std::size_t i = 0; i < Parameters::perPhasor.size(); ++i)
        Parameters::perPhasor[i].intoEngine (phasor, values[first + i]->load (std::memory_order_relaxed));
    return phasor;
}
