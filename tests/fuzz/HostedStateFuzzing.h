#pragma once

// Damaged host states for the built plug-ins. An input's first byte picks where its bytes go:
// the VST3 component state (our block and the client's trailer), the LV2 client's stored text
// as it stands, or a block that the LV2 client's own encoding wraps. The rest of the input is
// those bytes; the host's outer wrapping around them stays valid. Builds without the LV2 bundle
// (the sanitizer builds) send every input to the VST3.

#include "../HostedPlugins.h"

#include <cstdint>
#include <string>

namespace hosted
{
enum class Layer : std::uint8_t
{
    vst3Component = 0,
    lv2Text = 1,
    lv2Block = 2
};

/** Restores the input into a long-lived instance of its format, as a host reopening a damaged
    project would, and returns the first thing a host could not rely on afterwards, or "".
*/
[[nodiscard]] std::string restoreDamagedState (const std::uint8_t* data, std::size_t size);

/** An input that puts `bytes` into `layer`. */
[[nodiscard]] juce::MemoryBlock inputFor (Layer layer, const juce::MemoryBlock& bytes);

/** One small random change of the kind a damaged file shows: flipped bits, odd bytes, a wrong
    length where the formats keep theirs, a cut, a stray insertion or a run of start tags. Keeps the first byte.
*/
void mutate (juce::MemoryBlock& input, juce::Random&);
} // namespace hosted
