#pragma once

// The built plug-ins, loaded through the framework's own hosting as a DAW would, and the
// host-side view of their saved state. Shared by the host tests and the hosted-state fuzzer.

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <string>

namespace hosted
{
enum class Format
{
    vst3,
    lv2
};

[[nodiscard]] const char* nameOf (Format) noexcept;

/** True when this build made the format's bundle (the sanitizer builds leave LV2 out). */
[[nodiscard]] bool isBuilt (Format) noexcept;

/** How the framework's host describes the built plug-in. Throws when it cannot find it. */
[[nodiscard]] juce::PluginDescription describe (Format);

/** A new instance of the built plug-in with the buses it offers, before a host lays it out or
    prepares it. Throws when it cannot be loaded.
*/
[[nodiscard]] std::unique_ptr<juce::AudioPluginInstance> loadAsOffered (Format);

/** A new instance of the built plug-in, laid out in stereo and prepared. Throws when it cannot be loaded. */
[[nodiscard]] std::unique_ptr<juce::AudioPluginInstance> load (Format, double sampleRate = 48000.0,
                                                               int blockSize = 512);

/** A new instance of the VST3 plug-in in the given bundle, laid out and prepared as load() does. */
[[nodiscard]] std::unique_ptr<juce::AudioPluginInstance> loadFrom (const juce::File& vst3Bundle,
                                                                   double sampleRate = 48000.0, int blockSize = 512);

/** The host's whole saved state of the instance, with the plug-in's own part swapped for
    `pluginState`: for VST3 the component state (our block and the client's private trailer),
    for LV2 the text the client stores. The host's own wrapping stays valid around it.
*/
[[nodiscard]] juce::MemoryBlock hostStateWith (juce::AudioPluginInstance&, Format,
                                               const juce::MemoryBlock& pluginState);

/** The plug-in's own part of the instance's current host state. */
[[nodiscard]] juce::MemoryBlock pluginStateOf (juce::AudioPluginInstance&, Format);

/** The plug-in's own plain values by parameter ID, as its current saved state holds them. */
[[nodiscard]] std::map<juce::String, double> pluginValuesOf (juce::AudioPluginInstance&, Format);

/** What a host relies on after any restore: every parameter it reads is a normalised value in
    [0, 1], and a block of audio comes back finite. Returns the first failure, or "".
*/
[[nodiscard]] std::string checkWhatTheHostReads (juce::AudioPluginInstance&);

/** One instance per format that lives until unloadAll(), for restoring into again and again. */
[[nodiscard]] juce::AudioPluginInstance& keptInstance (Format);

/** Unloads every instance and module; call before the message manager goes. */
void unloadAll();

/** The VST3 client sends values back after a block; lets that happen before reading. */
void flush (juce::AudioPluginInstance&);
} // namespace hosted
