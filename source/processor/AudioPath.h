#pragma once

#include "dsp/EngineInput.h"
#include "dsp/PhaserEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

//==============================================================================
/** The road of one block: a mono input made stereo, the engine at a usable rate, the input
    untouched at any other, and the host's transport as the sweeps need it.
*/
class AudioPath
{
public:
    explicit AudioPath (PhaserEngine& engineToRun)
        : engine (engineToRun)
    {
    }

    /** Readies the engine for a rate, heard from its first sample at `input`; a rate it is
        not made for leaves the input to pass through. Returns the latency to report.
    */
    [[nodiscard]] int prepare (double sampleRate, int maximumBlockSize, const EngineInput& input);

    [[nodiscard]] bool isUsableRate() const noexcept { return usableRate.load (std::memory_order_relaxed); }

    /** The latency the clean colour stage adds at the prepared rate, 0 at an unusable one. */
    [[nodiscard]] int latencyFor (bool cleanColour) const noexcept;

    /** Processes a block in place and says what it leaves for the panel. */
    BlockMeters process (juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs, const EngineInput& input,
                         const Transport& transport) noexcept;

    [[nodiscard]] static Transport transportOf (juce::AudioPlayHead* head);

private:
    PhaserEngine& engine;
    std::atomic<bool> usableRate { false };
};
