#pragma once

#include "BatchMaths.h"
#include "CleanColour.h"
#include "ColourStage.h"
#include "EngineInput.h"
#include "Star.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

//==============================================================================
/** The audio path without the framework's processor around it: both phasors, the six
    block-level ramps and the per-sample work, fed with plain parameter values, the
    transport and the two channel pointers.

    Two paths give the same floats: the vector path runs the four voices in one register,
    one loop per routing; the reference path is the plain per-voice, per-sample form it is
    tested against.
*/
struct PhaserEngine
{
    using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    enum class Path
    {
        vector,
        reference
    };

    static constexpr float sweepLowHz = 70.0f;
    static constexpr float sweepHighHz = 7000.0f;

    Star starA;
    Star starB;

    LinearSmoother mixSmooth;
    LinearSmoother outputSmooth;
    LinearSmoother colourSmooth;
    LinearSmoother drySmooth;
    LinearSmoother inGainSmooth;
    LinearSmoother outGainSmooth;
    LinearSmoother cleanSmooth; // 0 the host-rate colour stage, 1 the clean one

    Path path = defaultPath();

    /** The vector path's batch transcendentals: the fastest this processor has by default. */
    const BatchMaths* maths = &BatchMaths::best();

    //==============================================================================
    /** Sets the ramps and makes the clean colour stage's filters for blocks of up to
        `maxBlock`, starting with it on or off. Not real-time safe.
    */
    void prepare (double sampleRate, int maxBlock = 512, bool cleanColourOn = false);

    /** Puts every ramp at these settings, as if they had always been so: a start after
        prepare() is then heard at once, not faded in from silence.
    */
    void settle (const EngineInput& input) noexcept;

    /** The latency the clean colour stage adds while it is on. */
    [[nodiscard]] int cleanColourLatency() const noexcept { return clean.latency(); }

    /** True while the clean stage is on or fading out. */
    [[nodiscard]] bool cleanColourRunning() const noexcept { return cleanRunning; }

    /** One block in place. `right` may be null: the right lane is then computed from the
        left input and folded into the left channel.
    */
    BlockMeters process (const EngineInput& input, const Transport& transport, float* left, float* right,
                         int numSamples) noexcept;

    static void applySettings (Star& star, const PhasorInput& phasor, int stages, float opto, double bpm) noexcept;
    static void alignPhase (Star& star, const PhasorInput& phasor, bool isPlaying, double ppq) noexcept;

    /** Both phasors one sample on: the four voices' positions (A1, A2, B1, B2), and their
        feedback set.
    */
    [[nodiscard]] std::array<float, 4> advanceSweeps (int aSweep, int bSweep, float syncRev) noexcept;

    [[nodiscard]] static constexpr Path defaultPath() noexcept;

    static constexpr int chunkLength = 128;

    /** One sample of both channels: untouched (x), after the input gain (g) and after the
        colour stage (s).
    */
    struct SampleInput
    {
        float xL, xR, gL, gR, sL, sR;
    };

    /** Per-sample values of one chunk, worked out ahead of the voices. */
    struct Chunk
    {
        /** Each voice's target coefficients, sample by sample, in the sweep's scratch; twins
            share one row. The voices read across the four rows, which costs them nothing as
            they wait on their own feedback anyway.
        */
        const float* target[4] {};
        float feedback[2][chunkLength]; // each section's, which both its voices take
        float wet[2][chunkLength];

        /** The chunk's SampleInputs, a row per member, so settled passes run down whole rows. */
        struct Inputs
        {
            alignas (16) float xL[chunkLength];
            alignas (16) float xR[chunkLength];
            alignas (16) float gL[chunkLength];
            alignas (16) float gR[chunkLength];
            alignas (16) float sL[chunkLength];
            alignas (16) float sR[chunkLength];

            [[nodiscard]] SampleInput at (int n) const noexcept { return { xL[n], xR[n], gL[n], gR[n], sL[n], sR[n] }; }

            void set (int n, const SampleInput& in) noexcept
            {
                xL[n] = in.xL;
                xR[n] = in.xR;
                gL[n] = in.gL;
                gR[n] = in.gR;
                sL[n] = in.sL;
                sR[n] = in.sR;
            }
        } input;
    };

    /** The steps of a chunk's sweeps and colour, each a whole chunk long, so every
        transcendental runs over an array. Indexed by phasor (A, B) or by voice (A1, A2, B1, B2).
    */
    struct ChunkScratch
    {
        alignas (16) float generator[2][chunkLength];
        alignas (16) float followerState[4][chunkLength];
        alignas (16) float curveBase[4][chunkLength];
        alignas (16) float position[4][chunkLength];
        alignas (16) float work[4][chunkLength];
        alignas (16) float driven[2][chunkLength];
        alignas (16) float drivenTanh[2][chunkLength];
    };

private:
    Chunk chunk {};
    ChunkScratch scratch {};

    CleanColour clean;
    bool cleanRunning = false;
    // One segment's input, coloured and aligned ahead of the voices, while the clean stage runs.
    struct CleanBuffers
    {
        std::vector<float> colour, gain, sL, sR, plainL, plainR, xL, xR, gL, gR;
        std::vector<SampleInput> input;
    } cleanBuffers;
    const SampleInput* preparedInput = nullptr;
    ColourStage plainStage { 0.0f };

    /** Each processor-level ramp with the setting it follows. */
    template <typename Apply>
    void forEachRamp (const EngineInput& input, Apply&& apply) noexcept;

    BlockMeters processClean (const EngineInput& input, float* left, float* right, int numSamples) noexcept;
    void prepareCleanInput (const float* left, const float* right, int numSamples) noexcept;

    BlockMeters processReference (const EngineInput& input, float* left, float* right, int numSamples) noexcept;
    BlockMeters processVector (const EngineInput& input, float* left, float* right, int numSamples) noexcept;
    void sweepChunk (const EngineInput& input, int length, BlockMeters& meters) noexcept;
    void inputChunk (const float* left, const float* right, int start, int length, ColourStage& colourStage,
                     float& inputPeak) noexcept;
    void steadyInputChunk (const float* left, const float* right, int start, int length, ColourStage& colourStage,
                           float& inputPeak) noexcept;

    // The steps both paths share, sample by sample.
    [[nodiscard]] SampleInput nextInput (const float* left, const float* right, int i, ColourStage& colourStage,
                                         float& inputPeak) noexcept;
    void writeOutput (Routing routing, float* left, float* right, int i, const SampleInput& in, float wL, float wR,
                      BlockMeters& meters) noexcept;
    void writeOutputs (Routing routing, float* left, float* right, int start, int length, BlockMeters& meters) noexcept;
    [[nodiscard]] static float outputFor (float wet, float gained, float untouched, float outGain, float output,
                                          float mix, float dry) noexcept
    {
        return (1.0f - dry) * (outGain * (output * (mix * (wet - gained) + gained))) + dry * untouched;
    }
    [[nodiscard]] static float targetFor (Star& star, int voice, float position) noexcept;
};

constexpr PhaserEngine::Path PhaserEngine::defaultPath() noexcept
{
#if ORVALIS_SCALAR_ENGINE
    return Path::reference;
#else
    return Path::vector;
#endif
}
