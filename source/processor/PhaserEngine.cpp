/*
 * Runs two swept all-pass phasors, A and B, with two voices each, over a block in place. process()
 * first hands the block's settings to both stars and the ramps, then takes one of two paths. The
 * reference path does everything sample by sample; the vector path splits the block into chunks
 * and passes each through sweepChunk, inputChunk, runVoices and outputChunk, which share the chunk
 * buffers and must run in that order. Both paths advance the same stars and ramps once per sample,
 * so a change to one path's arithmetic or order needs its match in the other.
 */
#include "PhaserEngine.h"

#include "ColourStage.h"
#include "TempoDivision.h"
#include "VoiceLanes.h"

#include <cmath>

namespace
{
// Ramp lengths in seconds, turned into samples by prepare(): at 48 kHz the 0.02 s crossfade to dry
// takes 960 samples.
constexpr double mixRampSeconds = 0.03;
constexpr double gainRampSeconds = 0.03;
constexpr double colourRampSeconds = 0.05;
constexpr double dryRampSeconds = 0.02;

// Below this the colour stage is left out altogether.
constexpr float colourThreshold = 0.0001f;

[[nodiscard]] float magnitudeMax (float peak, float value) noexcept
{
    // The running peak comes first on purpose: std::max returns its first argument when the
    // comparison fails, so a NaN value leaves the peak as it was instead of sticking in it.
    return std::max (peak, std::abs (value));
}

/** A host's NaN, infinity or a level past +120 dBFS is a fault, not audio: it would reach the
    output through the dry path and leave the all-pass chains ringing for seconds.
*/
[[nodiscard]] float faultsSilenced (float sample) noexcept
{
    constexpr float loudestInput = 1.0e6f;
    // The comparison is false for a NaN, so one test catches NaN, both infinities and excessive
    // levels.
    return std::abs (sample) <= loudestInput ? sample : 0.0f;
}

[[nodiscard]] bool foldsBothSides (Routing routing) noexcept
{
    // These routings send phasor A to the left and phasor B to the right, so a mono output made
    // from the left alone would lose B.
    return routing == Routing::stereo || routing == Routing::dualIn;
}
} // namespace

//==============================================================================
void PhaserEngine::prepare (double sampleRate) noexcept
{
    starA.prepare (sampleRate, 0.0f);
    starB.prepare (sampleRate, 0.25f); // a quarter cycle apart when each runs its own generator

    mixSmooth.reset (sampleRate, mixRampSeconds);
    outputSmooth.reset (sampleRate, gainRampSeconds);
    colourSmooth.reset (sampleRate, colourRampSeconds);
    drySmooth.reset (sampleRate, dryRampSeconds);
    inGainSmooth.reset (sampleRate, gainRampSeconds);
    outGainSmooth.reset (sampleRate, gainRampSeconds);
}

void PhaserEngine::applySettings (Star& star, const PhasorInput& phasor, int stages, float opto, double bpm) noexcept
{
    // Beats per second divided by the beats in one cycle: at 120 bpm, a division of 4 beats gives
    // 2 / 4 = 0.5 Hz.
    const float rate = phasor.sync ? (float) ((bpm / 60.0) / TempoDivision::beats[(size_t) phasor.division]) : phasor.rateHz;
    // Written so that a NaN from a host's tempo lands on the slowest rate, not in the phase.
    const float clampedRate = rate > 40.0f ? 40.0f : (rate >= 0.001f ? rate : 0.001f);
    // The phase counts cycles from 0 to 1, so the increment is the fraction of a cycle covered by
    // one sample.
    star.phaseInc = clampedRate / star.sampleRate;

    star.shape = phasor.square ? Star::Shape::square : Star::Shape::sine;

    star.depth.setTargetValue (phasor.depth);
    star.centre.setTargetValue (phasor.centre);
    star.feedback.setTargetValue (phasor.feedback);

    const float blend = juce::jlimit (0.0f, 1.0f, phasor.blend);
    // Both voices are set whatever the routing, so a change of routing finds the second voice with
    // current settings.
    for (auto& core : star.cores)
    {
        core.numStages = stages;
        core.mix = blend;
    }

    for (auto& follower : star.optos)
    {
        // New coefficients cost two exponentials, so they are computed only when the amount has
        // moved. The comparison is with the amount last used, so slow drift adds up until it
        // passes the threshold. A follower starts with an amount of -1, which makes its first
        // setting from 0 to 1 pass.
        if (std::abs (opto - follower.amount) > 0.0001f)
        {
            follower.amount = juce::jlimit (0.0f, 1.0f, opto);
            follower.computeCoefficients();
        }
    }
}

void PhaserEngine::alignPhase (Star& star, const PhasorInput& phasor, bool isPlaying, double ppq) noexcept
{
    // A non-finite song position would leave the phase NaN for good.
    if (! isPlaying || ! phasor.sync || ! std::isfinite (ppq))
        return;

    const auto cycles = (float) std::fmod (ppq / TempoDivision::beats[(size_t) phasor.division], 1.0);
    // The remainder takes the sign of the song position, so a pre-roll gives a negative one: -1
    // beat in a 4 beat division is -0.25, and subtracting its floor of -1 gives a phase of 0.75.
    star.phase = cycles - std::floor (cycles);
}

std::array<float, 4> PhaserEngine::advanceSweeps (int aSweep, int bSweep, float syncRev) noexcept
{
    // The generator is read before its phase moves on, so a phase set by alignPhase() is the one
    // the block's first sample uses.
    const float valueA = starA.generatorValue (starA.phase);
    starA.advancePhase();

    if (bSweep == 0)
    {
        // B takes A's phase after A has stepped, and SweepPair keeps the same order. Reverse adds
        // half a cycle and the floor wraps it: 0.7 becomes 1.2, then 0.2. This overwrites whatever
        // phase B had, including one from alignPhase().
        const float followed = starA.phase + (syncRev > 0.5f ? 0.5f : 0.0f);
        starB.phase = followed - std::floor (followed);
    }
    const float valueB = starB.generatorValue (starB.phase);
    starB.advancePhase();

    const float positionA = starA.sweepPosition (valueA, aSweep == 1);
    const float positionB = starB.sweepPosition (valueB, bSweep == 2);

    starA.updateFeedback();
    starB.updateFeedback();

    const auto [a1, a2] = starA.followBoth (positionA);
    const auto [b1, b2] = starB.followBoth (positionB);
    // The order A1, A2, B1, B2 is also the lane order of the vector path.
    return { a1, a2, b1, b2 };
}

//==============================================================================
BlockMeters PhaserEngine::process (const EngineInput& input, const Transport& transport, float* left, float* right, int numSamples) noexcept
{
    // Settings and phases are fixed for the whole block. While the host plays, a synced phasor
    // takes its phase from the song position at the start of each block and runs on its own
    // increment until the next.
    applySettings (starA, input.a, input.stages, input.opto, transport.bpm);
    applySettings (starB, input.b, input.stages, input.opto, transport.bpm);
    alignPhase (starA, input.a, transport.isPlaying, transport.ppq);
    alignPhase (starB, input.b, transport.isPlaying, transport.ppq);

    mixSmooth.setTargetValue (input.mix);
    drySmooth.setTargetValue (input.dry ? 1.0f : 0.0f);
    outputSmooth.setTargetValue (input.outputGain);
    colourSmooth.setTargetValue (input.colour);
    inGainSmooth.setTargetValue (input.inGain);
    outGainSmooth.setTargetValue (input.outGain);

    // The targets are already set here, so an empty block still passes its settings on. Only the
    // left buffer is required; a null right one means mono.
    if (numSamples <= 0 || left == nullptr)
        return {};

#if ORVALIS_HAS_VOICE_LANES
    if (path == Path::vector)
        return processVector (input, left, right, numSamples);
#endif
    return processReference (input, left, right, numSamples);
}

//==============================================================================
BlockMeters PhaserEngine::processReference (const EngineInput& input, float* left, float* right, int numSamples) noexcept
{
    const bool aOn = input.a.on;
    const bool bOn = input.b.on;

    // A phasor that is off returns its input and leaves its core untouched. In parallel routing
    // that input still counts as its half: with A off, the result is (input + B) / 2.
    const auto voiceA = [this, aOn] (int voice, float x, float position) {
        return aOn ? starA.cores[voice].processWithTarget (x, starA.coefficientFor (voice, position, sweepLowHz, sweepHighHz)) : x;
    };
    const auto voiceB = [this, bOn] (int voice, float x, float position) {
        return bOn ? starB.cores[voice].processWithTarget (x, starB.coefficientFor (voice, position, sweepLowHz, sweepHighHz)) : x;
    };
    // The bias term of the colour stage only changes while its ramp runs.
    ColourStage colourStage { colourSmooth.getCurrentValue() };

    BlockMeters meters;
    std::array<float, 4> positions {};

    for (int i = 0; i < numSamples; ++i)
    {
        // Both sweeps move on even when a phasor is off, so switching it on again joins a sweep
        // that has kept running.
        positions = advanceSweeps (input.aSweep, input.bSweep, input.syncRev);
        const auto [pA1, pA2, pB1, pB2] = positions;

        const float colour = colourSmooth.getNextValue();
        const float inGain = inGainSmooth.getNextValue();
        const float outGain = outGainSmooth.getNextValue();

        const float xL = faultsSilenced (left[i]);
        const float xR = right != nullptr ? faultsSilenced (right[i]) : xL;

        const float gL = inGain * xL;
        const float gR = inGain * xR;
        // The input meter reads after the input gain but before the colour stage.
        meters.inputPeak = magnitudeMax (magnitudeMax (meters.inputPeak, gL), gR);

        float sL = gL, sR = gR;
        if (colour > colourThreshold)
        {
            // The stage is rebuilt only when the ramp has changed the colour, so a settled ramp
            // costs one comparison per sample.
            if (colour != colourStage.colour)
                colourStage = ColourStage { colour };
            sL = colourStage.process (gL);
            sR = colourStage.process (gR);
        }

        float wL, wR;
        switch (input.routing)
        {
            case Routing::parallel:
                wL = (voiceA (0, sL, pA1) + voiceB (0, sL, pB1)) * 0.5f;
                wR = (voiceA (1, sR, pA2) + voiceB (1, sR, pB2)) * 0.5f;
                break;
            case Routing::stereo:
            {
                // Both phasors get the same mono sum here, so the width comes from the difference
                // between A and B.
                const float m = (sL + sR) * 0.5f;
                wL = voiceA (0, m, pA1);
                wR = voiceB (0, m, pB1);
                break;
            }
            case Routing::dualIn:
                wL = voiceA (0, sL, pA1);
                wR = voiceB (0, sR, pB1);
                break;
            case Routing::series:
            default:
                // A feeds B on each side, with voice 0 for the left and voice 1 for the right, so
                // the two channels share no core state.
                wL = voiceB (0, voiceA (0, sL, pA1), pB1);
                wR = voiceB (1, voiceA (1, sR, pA2), pB2);
                break;
        }

        const float mix = mixSmooth.getNextValue();
        const float output = outputSmooth.getNextValue();
        const float dry = drySmooth.getNextValue();

        // The mix blends from g, the input after its gain but before the colour: with g = 0.4, w =
        // 0.8 and mix = 0.25 the result is 0.5. The dry share uses x instead, so at dry = 1
        // neither gain nor the colour reaches the output.
        const float outL = (1.0f - dry) * (outGain * (output * (mix * (wL - gL) + gL))) + dry * xL;
        const float outR = (1.0f - dry) * (outGain * (output * (mix * (wR - gR) + gR))) + dry * xR;

        meters.outputPeakL = magnitudeMax (meters.outputPeakL, outL);
        meters.outputPeakR = magnitudeMax (meters.outputPeakR, outR);

        if (right != nullptr)
        {
            left[i] = outL;
            right[i] = outR;
        }
        else
        {
            // The peaks above were taken from each side before this fold.
            left[i] = foldsBothSides (input.routing) ? (outL + outR) * 0.5f : outL;
        }
    }

    if (right == nullptr)
        meters.outputPeakR = meters.outputPeakL;
    // The meters show where the sweep stood at the last sample, taken from the first voice of each
    // phasor.
    meters.positionA = positions[0];
    meters.positionB = positions[2];
    return meters;
}

#if ORVALIS_HAS_VOICE_LANES
//==============================================================================
namespace
{
using lanes::Float4;
using lanes::Mask4;
using lanes::VoiceLanes;

/** The sweep's per-sample work with each transcendental taken for both phasors at once;
    the steps are those of advanceSweeps, in its order.
*/
struct SweepPair
{
    Star& a;
    Star& b;

    [[nodiscard]] std::array<float, 2> generatorValues (int bSweep, float syncRev) noexcept
    {
        // The phase is kept before the step because the cosine is taken later, for both phasors
        // together.
        const float phaseA = a.phase;
        a.advancePhase();

        if (bSweep == 0)
        {
            const float followed = a.phase + (syncRev > 0.5f ? 0.5f : 0.0f);
            b.phase = followed - std::floor (followed);
        }
        const float phaseB = b.phase;
        b.advancePhase();

        std::array<float, 2> cosines {};
        // One sine phasor is enough to need the call; the cosine of a square one is then ignored.
        // With two squares the call is skipped.
        if (a.shape == Star::Shape::sine || b.shape == Star::Shape::sine)
            cosines = lanes::roundedCos (phaseA * Star::twoPi, phaseB * Star::twoPi);

        return { a.shape == Star::Shape::sine ? Star::sineOfCosine (cosines[0]) : a.squareValue (phaseA),
                 b.shape == Star::Shape::sine ? Star::sineOfCosine (cosines[1]) : b.squareValue (phaseB) };
    }

    /** Both followers of both phasors on to their targets, then their curves. */
    [[nodiscard]] std::array<float, 4> followed (float targetA, float targetB) noexcept
    {
        OptoFollower* followers[4] { &a.optos[0], &a.optos[1], &b.optos[0], &b.optos[1] };
        // All four states must move before a power is taken, since the curve works on the new
        // state. With an amount of 0.6 the exponent is 2.32: a state of 0.5 gives a power of about
        // 0.20, and curved() returns (1 - 0.20 - 0.5) * 0.6 + 0.5, about 0.68.
        followers[0]->approach (targetA);
        followers[1]->approach (targetA);
        followers[2]->approach (targetB);
        followers[3]->approach (targetB);

        std::array<float, 4> powers;
        curvePowers (*followers[0], *followers[2], powers[0], powers[2]);
        // The two followers of a phasor share a target, so while their states and amounts are
        // equal the first result serves both. The test is for exact equality, so reusing it
        // changes no value.
        if (sameCurve (*followers[0], *followers[1]) && sameCurve (*followers[2], *followers[3]))
        {
            powers[1] = powers[0];
            powers[3] = powers[2];
        }
        else
        {
            curvePowers (*followers[1], *followers[3], powers[1], powers[3]);
        }

        return { followers[0]->curved (powers[0]), followers[1]->curved (powers[1]),
                 followers[2]->curved (powers[2]), followers[3]->curved (powers[3]) };
    }

    static void curvePowers (const OptoFollower& x, const OptoFollower& y, float& powerX, float& powerY) noexcept
    {
        const float exponentX = x.curveExponent(), exponentY = y.curveExponent();
        // With the opto at zero the curve is the identity, and a power of one is its base.
        if (exponentX == 1.0f && exponentY == 1.0f)
        {
            powerX = 1.0f - x.state;
            powerY = 1.0f - y.state;
            return;
        }
        const auto powers = lanes::roundedPow (1.0f - x.state, exponentX, 1.0f - y.state, exponentY);
        powerX = powers[0];
        powerY = powers[1];
    }

    [[nodiscard]] static bool sameCurve (const OptoFollower& x, const OptoFollower& y) noexcept
    {
        return x.state == y.state && x.amount == y.amount;
    }

    /** The target coefficients of the four voices at their positions. */
    void targets (const std::array<float, 4>& positions, float* out) const noexcept
    {
        const PhaserCore* cores[4] { &a.cores[0], &a.cores[1], &b.cores[0], &b.cores[1] };
        // Equal positions alone are not enough: the tangent's argument is worked out by the core,
        // so the sample rates must match as well before a result is copied.
        const bool twins = positions[0] == positions[1] && positions[2] == positions[3]
                           && a.cores[0].sampleRate == a.cores[1].sampleRate && b.cores[0].sampleRate == b.cores[1].sampleRate;

        pairTargets (*cores[0], positions[0], *cores[2], positions[2], out[0], out[2]);
        if (twins)
        {
            out[1] = out[0];
            out[3] = out[2];
        }
        else
        {
            pairTargets (*cores[1], positions[1], *cores[3], positions[3], out[1], out[3]);
        }
    }

    static void pairTargets (const PhaserCore& x, float positionX, const PhaserCore& y, float positionY, float& targetX, float& targetY) noexcept
    {
        constexpr float range = PhaserEngine::sweepHighHz / PhaserEngine::sweepLowHz;
        // Raising the ratio of the highest to the lowest frequency to the position makes equal
        // steps in position equal musical intervals. An exponent of 0 gives 1, the bottom of the
        // sweep, and an exponent of 1 gives the whole ratio.
        const auto powers = lanes::roundedPow (range, PhaserCore::clampedPosition (positionX), range, PhaserCore::clampedPosition (positionY));
        const auto tangents = lanes::roundedTan (x.tangentArgument (powers[0], PhaserEngine::sweepLowHz),
                                                 y.tangentArgument (powers[1], PhaserEngine::sweepLowHz));
        targetX = PhaserCore::coefficientOfTangent (tangents[0]);
        targetY = PhaserCore::coefficientOfTangent (tangents[1]);
    }
};

[[nodiscard]] Float4 load4 (const float* values) noexcept
{
    // The address must be aligned for the vector type, so the chunk's rows of four have to keep
    // that alignment.
    return Float4::load_aligned (values);
}

/** The voices of one chunk for one routing. Lanes are A1, A2, B1, B2; a phasor that is off
    passes its input, and its lanes are not written back afterwards.
*/
template <Routing routing, int numStages>
void runVoices (VoiceLanes& voices, PhaserEngine::Chunk& chunk, int length, bool aOn, bool bOn) noexcept
{
    const Mask4 on = Float4 { aOn ? 1.0f : 0.0f, aOn ? 1.0f : 0.0f, bOn ? 1.0f : 0.0f, bOn ? 1.0f : 0.0f } != Float4 (0.0f);
    const float* sL = chunk.s[0];
    const float* sR = chunk.s[1];
    float* wL = chunk.w[0];
    float* wR = chunk.w[1];

    if constexpr (routing == Routing::series)
    {
        // The staggered form needs both phasors. With one of them off there is no chain to run,
        // and the plain loop below handles it.
        if (aOn && bOn)
        {
            // B runs one sample behind A, so A's lanes at n + 1 and B's at n share a step;
            // the chunk opens with A alone and closes with B alone.
            const Mask4 aLanes = Float4 { 1.0f, 1.0f, 0.0f, 0.0f } != Float4 (0.0f);
            const Mask4 bLanes = ! aLanes;

            Float4 y = voices.processLanes<numStages> (Float4 { sL[0], sR[0], 0.0f, 0.0f }, load4 (chunk.target[0]),
                                                       load4 (chunk.feedback[0]), aLanes);
            // For a length of 3 the steps are A0, then A1 with B0, A2 with B1, and last B2 alone.
            // Each result is written at n - 1, so the stagger adds no delay to the output. On the
            // last step the index a stays at 2, which keeps the reads inside the chunk although
            // A's lanes are not run.
            for (int n = 1; n <= length; ++n)
            {
                const int a = std::min (n, length - 1);
                const Float4 x { sL[a], sR[a], y.get (0), y.get (1) };
                // Each half must use the coefficients of the sample it is working on: A those of
                // sample a, B those of the sample before n.
                const Float4 target = xsimd::select (aLanes, load4 (chunk.target[a]), load4 (chunk.target[n - 1]));
                const Float4 feedback = xsimd::select (aLanes, load4 (chunk.feedback[a]), load4 (chunk.feedback[n - 1]));
                y = n < length ? voices.process<numStages> (x, target, feedback)
                               : voices.processLanes<numStages> (x, target, feedback, bLanes);
                wL[n - 1] = y.get (2);
                wR[n - 1] = y.get (3);
            }
            return;
        }
    }

    for (int n = 0; n < length; ++n)
    {
        Float4 x;
        if constexpr (routing == Routing::stereo)
            x = Float4 ((sL[n] + sR[n]) * 0.5f);
        else if constexpr (routing == Routing::dualIn)
            x = Float4 { sL[n], sL[n], sR[n], sR[n] };
        else
            x = Float4 { sL[n], sR[n], sL[n], sR[n] };

        // All four lanes are computed whatever is on, and the mask then swaps in the plain input
        // for a phasor that is off.
        const Float4 y = xsimd::select (on, voices.process<numStages> (x, load4 (chunk.target[n]), load4 (chunk.feedback[n])), x);

        if constexpr (routing == Routing::parallel)
        {
            wL[n] = (y.get (0) + y.get (2)) * 0.5f;
            wR[n] = (y.get (1) + y.get (3)) * 0.5f;
        }
        else if constexpr (routing == Routing::series)
        {
            // At most one phasor runs here, and one that is off passes its input.
            wL[n] = aOn ? y.get (0) : y.get (2);
            wR[n] = aOn ? y.get (1) : y.get (3);
        }
        else
        {
            // Stereo and dual input give both lanes of a phasor the same input and use only its
            // first voice, lanes 0 and 2.
            wL[n] = y.get (0);
            wR[n] = y.get (2);
        }
    }
}

template <int numStages>
void runVoices (Routing routing, VoiceLanes& voices, PhaserEngine::Chunk& chunk, int length, bool aOn, bool bOn) noexcept
{
    // The routing is resolved once per chunk, so the sample loops are compiled without a branch on
    // it.
    switch (routing)
    {
        case Routing::parallel: return runVoices<Routing::parallel, numStages> (voices, chunk, length, aOn, bOn);
        case Routing::stereo: return runVoices<Routing::stereo, numStages> (voices, chunk, length, aOn, bOn);
        case Routing::dualIn: return runVoices<Routing::dualIn, numStages> (voices, chunk, length, aOn, bOn);
        case Routing::series:
        default: return runVoices<Routing::series, numStages> (voices, chunk, length, aOn, bOn);
    }
}
} // namespace

void PhaserEngine::sweepChunk (const EngineInput& input, int length, float& positionA, float& positionB) noexcept
{
    // The pair holds references to the engine's own stars, so phases and follower states carry on
    // into the next chunk.
    SweepPair sweeps { starA, starB };
    std::array<float, 4> positions {};

    for (int n = 0; n < length; ++n)
    {
        const auto values = sweeps.generatorValues (input.bSweep, input.syncRev);
        const float sweptA = starA.sweepPosition (values[0], input.aSweep == 1);
        const float sweptB = starB.sweepPosition (values[1], input.bSweep == 2);

        starA.updateFeedback();
        starB.updateFeedback();
        // The feedback moves with every sample, but the voices run only after the whole chunk has
        // been swept, so each sample's value has to be recorded here.
        float* feedback = chunk.feedback[n];
        feedback[0] = starA.cores[0].feedback;
        feedback[1] = starA.cores[1].feedback;
        feedback[2] = starB.cores[0].feedback;
        feedback[3] = starB.cores[1].feedback;

        positions = sweeps.followed (sweptA, sweptB);
        sweeps.targets (positions, chunk.target[n]);
    }

    positionA = positions[0];
    positionB = positions[2];
}

void PhaserEngine::inputChunk (const float* left, const float* right, int length, float& inPeak) noexcept
{
    ColourStage colourStage { colourSmooth.getCurrentValue() };

    for (int n = 0; n < length; ++n)
    {
        const float colour = colourSmooth.getNextValue();
        const float inGain = inGainSmooth.getNextValue();

        const float xL = faultsSilenced (left[n]);
        const float xR = right != nullptr ? faultsSilenced (right[n]) : xL;
        const float gL = inGain * xL;
        const float gR = inGain * xR;
        inPeak = magnitudeMax (magnitudeMax (inPeak, gL), gR);

        float sL = gL, sR = gR;
        if (colour > colourThreshold)
        {
            if (colour != colourStage.colour)
                colourStage = ColourStage { colour };
            // The stage's work is split around its tanh so that one vector call serves both
            // channels.
            const auto tanhs = lanes::roundedTanh (colourStage.driven (gL), colourStage.driven (gR));
            sL = colourStage.saturated (gL, tanhs[0]);
            sR = colourStage.saturated (gR, tanhs[1]);
        }

        // Three versions of the input are kept: x for the dry path, g for the mix and s, with the
        // colour applied, for the voices. The output is written over the host's buffers, so later
        // steps read from these.
        chunk.x[0][n] = xL;
        chunk.x[1][n] = xR;
        chunk.g[0][n] = gL;
        chunk.g[1][n] = gR;
        chunk.s[0][n] = sL;
        chunk.s[1][n] = sR;
    }
}

void PhaserEngine::outputChunk (const EngineInput& input, float* left, float* right, int length, float& peakL, float& peakR) noexcept
{
    for (int n = 0; n < length; ++n)
    {
        const float outGain = outGainSmooth.getNextValue();
        const float mix = mixSmooth.getNextValue();
        const float output = outputSmooth.getNextValue();
        const float dry = drySmooth.getNextValue();

        // The same formula as in processReference(), read from the chunk.
        const float outL = (1.0f - dry) * (outGain * (output * (mix * (chunk.w[0][n] - chunk.g[0][n]) + chunk.g[0][n]))) + dry * chunk.x[0][n];
        const float outR = (1.0f - dry) * (outGain * (output * (mix * (chunk.w[1][n] - chunk.g[1][n]) + chunk.g[1][n]))) + dry * chunk.x[1][n];

        peakL = magnitudeMax (peakL, outL);
        peakR = magnitudeMax (peakR, outR);

        if (right != nullptr)
        {
            left[n] = outL;
            right[n] = outR;
        }
        else
        {
            left[n] = foldsBothSides (input.routing) ? (outL + outR) * 0.5f : outL;
        }
    }
}

BlockMeters PhaserEngine::processVector (const EngineInput& input, float* left, float* right, int numSamples) noexcept
{
    const std::array<PhaserCore*, 4> cores { &starA.cores[0], &starA.cores[1], &starB.cores[0], &starB.cores[1] };
    VoiceLanes voices;
    // The voices' state lives in the lanes from here until store(), across all chunks. Meanwhile
    // the cores supply only settings and feedback, so code that reads their filter state in
    // between would see old values.
    voices.load ({ cores[0], cores[1], cores[2], cores[3] });

    BlockMeters meters;
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        // The last chunk takes what is left, so the length is at least 1 and at most chunkLength.
        const int length = std::min (chunkLength, numSamples - start);
        float* chunkLeft = left + start;
        float* chunkRight = right != nullptr ? right + start : nullptr;

        sweepChunk (input, length, meters.positionA, meters.positionB);
        inputChunk (chunkLeft, chunkRight, length, meters.inputPeak);
        if (input.stages == 12)
            runVoices<12> (input.routing, voices, chunk, length, input.a.on, input.b.on);
        else
            runVoices<6> (input.routing, voices, chunk, length, input.a.on, input.b.on);
        outputChunk (input, chunkLeft, chunkRight, length, meters.outputPeakL, meters.outputPeakR);
    }

    const bool firstVoicesOnly = foldsBothSides (input.routing);
    // Only voices that the reference path would have run are written back. In stereo and dual
    // input the second lanes were computed but not used, and storing them would change cores that
    // the other path leaves alone.
    voices.store (cores, { input.a.on, input.a.on && ! firstVoicesOnly, input.b.on, input.b.on && ! firstVoicesOnly });

    if (right == nullptr)
        meters.outputPeakR = meters.outputPeakL;
    return meters;
}
#endif
