#include "PhaserEngine.h"

#include "SameNumber.h"
#include "TempoDivision.h"
#include "VoiceLanes.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr double mixRampSeconds = 0.03;
constexpr double gainRampSeconds = 0.03;
constexpr double colourRampSeconds = 0.05;
constexpr double dryRampSeconds = 0.02;

// Below this the colour stage is left out altogether.
constexpr float colourThreshold = 0.0001f;

[[nodiscard]] float magnitudeMax (float peak, float value) noexcept { return std::max (peak, std::abs (value)); }

/** magnitudeMax over a run of samples, four lanes at a time: one running maximum alone waits
    on itself at every sample, and maxima taken in another order give the same peak.
*/
[[nodiscard]] float peakOf (float peak, const float* values, int length) noexcept
{
    int n = 0;
#if ORVALIS_HAS_VOICE_LANES
    // Each lane as magnitudeMax, so a NaN leaves it as it was.
    lanes::Float4 running (peak);
    for (; n + 4 <= length; n += 4)
    {
        const auto magnitude = xsimd::abs (lanes::Float4::load_unaligned (values + n));
        running = xsimd::select (running < magnitude, magnitude, running);
    }
    for (std::size_t lane = 0; lane < 4; ++lane)
        peak = std::max (peak, running.get (lane));
#endif
    for (; n < length; ++n)
        peak = magnitudeMax (peak, values[n]);
    return peak;
}

/** A host's NaN, infinity or a level past +120 dBFS is a fault, not audio: it would reach the
    output through the dry path and leave the all-pass chains ringing for seconds.
*/
[[nodiscard]] float faultsSilenced (float sample) noexcept
{
    constexpr float loudestInput = 1.0e6f;
    return std::abs (sample) <= loudestInput ? sample : 0.0f;
}

[[nodiscard]] bool foldsBothSides (Routing routing) noexcept
{
    return routing == Routing::stereo || routing == Routing::dualIn;
}
} // namespace

//==============================================================================
void PhaserEngine::prepare (double sampleRate, int maxBlock, bool cleanColourOn)
{
    starA.prepare (sampleRate, 0.0f);
    starB.prepare (sampleRate, 0.25f); // a quarter cycle apart when each runs its own generator

    mixSmooth.reset (sampleRate, mixRampSeconds);
    outputSmooth.reset (sampleRate, gainRampSeconds);
    colourSmooth.reset (sampleRate, colourRampSeconds);
    drySmooth.reset (sampleRate, dryRampSeconds);
    inGainSmooth.reset (sampleRate, gainRampSeconds);
    outGainSmooth.reset (sampleRate, gainRampSeconds);

    // The clean stage is made whether or not it is on, so switching it later never allocates.
    clean.prepare (sampleRate, maxBlock);
    cleanSmooth.reset (sampleRate, colourRampSeconds);
    cleanSmooth.setCurrentAndTargetValue (cleanColourOn ? 1.0f : 0.0f);
    cleanRunning = cleanColourOn;
    auto& b = cleanBuffers;
    for (auto* buffer : { &b.colour, &b.gain, &b.sL, &b.sR, &b.plainL, &b.plainR, &b.xL, &b.xR, &b.gL, &b.gR })
        buffer->assign ((std::size_t) clean.maxBlock(), 0.0f);
    b.input.assign ((std::size_t) clean.maxBlock(), {});
}

template <typename Apply>
void PhaserEngine::forEachRamp (const EngineInput& input, Apply&& apply) noexcept
{
    apply (mixSmooth, input.mix);
    apply (drySmooth, input.dry ? 1.0f : 0.0f);
    apply (outputSmooth, input.outputGain);
    apply (colourSmooth, input.colour);
    apply (inGainSmooth, input.inGain);
    apply (outGainSmooth, input.outGain);
}

void PhaserEngine::settle (const EngineInput& input) noexcept
{
    forEachRamp (input, [] (LinearSmoother& ramp, float value) { ramp.setCurrentAndTargetValue (value); });

    for (auto [star, phasor] : { std::pair { &starA, &input.a }, std::pair { &starB, &input.b } })
    {
        star->depth.setCurrentAndTargetValue (phasor->depth);
        star->centre.setCurrentAndTargetValue (phasor->centre);
        star->feedback.setCurrentAndTargetValue (phasor->feedback);
    }
}

void PhaserEngine::applySettings (Star& star, const PhasorInput& phasor, int stages, float opto, double bpm) noexcept
{
    const float rate =
        phasor.sync ? (float) ((bpm / 60.0) / TempoDivision::beats[(size_t) phasor.division]) : phasor.rateHz;
    // Written so that a NaN from a host's tempo lands on the slowest rate, not in the phase.
    const float clampedRate = rate > 40.0f ? 40.0f : (rate >= 0.001f ? rate : 0.001f);
    star.phaseInc = clampedRate / star.sampleRate;

    star.shape = phasor.square ? Star::Shape::square : Star::Shape::sine;

    star.depth.setTargetValue (phasor.depth);
    star.centre.setTargetValue (phasor.centre);
    star.feedback.setTargetValue (phasor.feedback);

    const float blend = juce::jlimit (0.0f, 1.0f, phasor.blend);
    for (auto& core : star.cores)
    {
        core.numStages = stages;
        core.mix = blend;
    }

    for (auto& follower : star.optos)
    {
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
    star.phase = cycles - std::floor (cycles);
}

std::array<float, 4> PhaserEngine::advanceSweeps (int aSweep, int bSweep, float syncRev) noexcept
{
    const float valueA = starA.generatorValue (starA.phase);
    starA.advancePhase();

    if (bSweep == 0)
    {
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
    return { a1, a2, b1, b2 };
}

//==============================================================================
BlockMeters PhaserEngine::process (const EngineInput& input, const Transport& transport, float* left, float* right,
                                   int numSamples) noexcept
{
    applySettings (starA, input.a, input.stages, input.opto, transport.bpm);
    applySettings (starB, input.b, input.stages, input.opto, transport.bpm);
    alignPhase (starA, input.a, transport.isPlaying, transport.ppq);
    alignPhase (starB, input.b, transport.isPlaying, transport.ppq);

    forEachRamp (input, [] (LinearSmoother& ramp, float value) { ramp.setTargetValue (value); });
    cleanSmooth.setTargetValue (input.cleanColour && clean.maxBlock() > 0 ? 1.0f : 0.0f);

    if (numSamples <= 0 || left == nullptr)
        return {};

    // Off and settled, the clean stage is not touched at all: the host-rate sound, bit for bit.
    if (cleanSmooth.isSmoothing() || cleanSmooth.getCurrentValue() > 0.0f)
        return processClean (input, left, right, numSamples);
    cleanRunning = false;

#if ORVALIS_HAS_VOICE_LANES
    if (path == Path::vector)
        return processVector (input, left, right, numSamples);
#endif
    return processReference (input, left, right, numSamples);
}

//==============================================================================
PhaserEngine::SampleInput PhaserEngine::nextInput (const float* left, const float* right, int i,
                                                   ColourStage& colourStage, float& inputPeak) noexcept
{
    if (preparedInput != nullptr)
    {
        const auto& in = preparedInput[i];
        inputPeak = magnitudeMax (magnitudeMax (inputPeak, in.gL), in.gR);
        return in;
    }

    const float colour = colourSmooth.getNextValue();
    const float inGain = inGainSmooth.getNextValue();

    SampleInput in;
    in.xL = faultsSilenced (left[i]);
    in.xR = right != nullptr ? faultsSilenced (right[i]) : in.xL;
    in.gL = inGain * in.xL;
    in.gR = inGain * in.xR;
    inputPeak = magnitudeMax (magnitudeMax (inputPeak, in.gL), in.gR);

    in.sL = in.gL;
    in.sR = in.gR;
    if (colour > colourThreshold)
    {
        if (! isSameNumber (colour, colourStage.colour))
            colourStage = ColourStage { colour };
        in.sL = colourStage.process (in.gL);
        in.sR = colourStage.process (in.gR);
    }
    return in;
}

void PhaserEngine::writeOutput (Routing routing, float* left, float* right, int i, const SampleInput& in, float wL,
                                float wR, BlockMeters& meters) noexcept
{
    const float outGain = outGainSmooth.getNextValue();
    const float mix = mixSmooth.getNextValue();
    const float output = outputSmooth.getNextValue();
    const float dry = drySmooth.getNextValue();

    const float outL = outputFor (wL, in.gL, in.xL, outGain, output, mix, dry);
    const float outR = outputFor (wR, in.gR, in.xR, outGain, output, mix, dry);

    meters.outputPeakL = magnitudeMax (meters.outputPeakL, outL);
    meters.outputPeakR = magnitudeMax (meters.outputPeakR, outR);

    if (right != nullptr)
    {
        left[i] = outL;
        right[i] = outR;
    }
    else
    {
        left[i] = foldsBothSides (routing) ? (outL + outR) * 0.5f : outL;
    }
}

void PhaserEngine::writeOutputs (Routing routing, float* left, float* right, int start, int length,
                                 BlockMeters& meters) noexcept
{
    if (outGainSmooth.isSmoothing() || mixSmooth.isSmoothing() || outputSmooth.isSmoothing() || drySmooth.isSmoothing())
    {
        for (int n = 0; n < length; ++n)
            writeOutput (routing, left, right, start + n, chunk.input.at (n), chunk.wet[0][n], chunk.wet[1][n], meters);
        return;
    }

    // writeOutput with every ramp settled: the same sums with the settled values.
    const float outGain = outGainSmooth.getTargetValue(), mix = mixSmooth.getTargetValue();
    const float output = outputSmooth.getTargetValue(), dry = drySmooth.getTargetValue();
    const auto& in = chunk.input;
    float outL[chunkLength], outR[chunkLength];
    for (int n = 0; n < length; ++n)
        outL[n] = outputFor (chunk.wet[0][n], in.gL[n], in.xL[n], outGain, output, mix, dry);
    for (int n = 0; n < length; ++n)
        outR[n] = outputFor (chunk.wet[1][n], in.gR[n], in.xR[n], outGain, output, mix, dry);
    meters.outputPeakL = peakOf (meters.outputPeakL, outL, length);
    meters.outputPeakR = peakOf (meters.outputPeakR, outR, length);

    if (right != nullptr)
    {
        std::copy (outL, outL + length, left + start);
        std::copy (outR, outR + length, right + start);
    }
    else if (foldsBothSides (routing))
    {
        for (int n = 0; n < length; ++n)
            left[start + n] = (outL[n] + outR[n]) * 0.5f;
    }
    else
    {
        std::copy (outL, outL + length, left + start);
    }
}

float PhaserEngine::targetFor (Star& star, int voice, float position) noexcept
{
    return star.coefficientFor (voice, position, sweepLowHz, sweepHighHz);
}

//==============================================================================
BlockMeters PhaserEngine::processReference (const EngineInput& input, float* left, float* right,
                                            int numSamples) noexcept
{
    const bool aOn = input.a.on;
    const bool bOn = input.b.on;

    const auto voiceA = [this, aOn] (int voice, float x, float position) {
        return aOn ? starA.cores[voice].processWithTarget (x, targetFor (starA, voice, position)) : x;
    };
    const auto voiceB = [this, bOn] (int voice, float x, float position) {
        return bOn ? starB.cores[voice].processWithTarget (x, targetFor (starB, voice, position)) : x;
    };
    // The bias term of the colour stage only changes while its ramp runs.
    ColourStage colourStage { colourSmooth.getCurrentValue() };

    BlockMeters meters;
    std::array<float, 4> positions {};

    for (int i = 0; i < numSamples; ++i)
    {
        positions = advanceSweeps (input.aSweep, input.bSweep, input.syncRev);
        const auto [pA1, pA2, pB1, pB2] = positions;
        const auto in = nextInput (left, right, i, colourStage, meters.inputPeak);
        const float sL = in.sL, sR = in.sR;

        float wL, wR;
        switch (input.routing)
        {
            case Routing::parallel:
                wL = (voiceA (0, sL, pA1) + voiceB (0, sL, pB1)) * 0.5f;
                wR = (voiceA (1, sR, pA2) + voiceB (1, sR, pB2)) * 0.5f;
                break;
            case Routing::stereo:
            {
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
                wL = voiceB (0, voiceA (0, sL, pA1), pB1);
                wR = voiceB (1, voiceA (1, sR, pA2), pB2);
                break;
        }

        writeOutput (input.routing, left, right, i, in, wL, wR, meters);
    }

    if (right == nullptr)
        meters.outputPeakR = meters.outputPeakL;
    meters.positionA = positions[0];
    meters.positionB = positions[2];
    return meters;
}

//==============================================================================
BlockMeters PhaserEngine::processClean (const EngineInput& input, float* left, float* right, int numSamples) noexcept
{
    if (! cleanRunning)
    {
        clean.reset(); // fades in from silence, not from whatever it last heard
        cleanRunning = true;
    }

    BlockMeters meters;
    for (int start = 0; start < numSamples; start += clean.maxBlock())
    {
        const int length = std::min (clean.maxBlock(), numSamples - start);
        float* segmentRight = right != nullptr ? right + start : nullptr;
        prepareCleanInput (left + start, segmentRight, length);

        preparedInput = cleanBuffers.input.data();
#if ORVALIS_HAS_VOICE_LANES
        const auto segment = path == Path::vector ? processVector (input, left + start, segmentRight, length)
                                                  : processReference (input, left + start, segmentRight, length);
#else
        const auto segment = processReference (input, left + start, segmentRight, length);
#endif
        preparedInput = nullptr;

        meters.inputPeak = std::max (meters.inputPeak, segment.inputPeak);
        meters.outputPeakL = std::max (meters.outputPeakL, segment.outputPeakL);
        meters.outputPeakR = std::max (meters.outputPeakR, segment.outputPeakR);
        meters.positionA = segment.positionA;
        meters.positionB = segment.positionB;
    }
    return meters;
}

void PhaserEngine::prepareCleanInput (const float* left, const float* right, int numSamples) noexcept
{
    auto& b = cleanBuffers;
    for (int i = 0; i < numSamples; ++i)
    {
        const float colour = colourSmooth.getNextValue();
        const float gain = inGainSmooth.getNextValue();
        const float xL = faultsSilenced (left[i]);
        const float xR = right != nullptr ? faultsSilenced (right[i]) : xL;

        b.colour[(size_t) i] = colour;
        b.gain[(size_t) i] = gain;
        b.xL[(size_t) i] = xL;
        b.xR[(size_t) i] = xR;
        b.gL[(size_t) i] = b.sL[(size_t) i] = b.plainL[(size_t) i] = gain * xL;
        b.gR[(size_t) i] = b.sR[(size_t) i] = b.plainR[(size_t) i] = gain * xR;

        if (colour > colourThreshold)
        {
            if (! isSameNumber (colour, plainStage.colour))
                plainStage = ColourStage { colour };
            b.plainL[(size_t) i] = plainStage.process (b.plainL[(size_t) i]);
            b.plainR[(size_t) i] = plainStage.process (b.plainR[(size_t) i]);
        }
    }

    // The clean stage colours sL and sR, and delays the input and its gained copy to match.
    clean.process (b.sL.data(), b.sR.data(), b.colour.data(), { b.xL.data(), b.xR.data(), b.gL.data(), b.gR.data() },
                   numSamples);

    // While the switch ramps, the host-rate stage and the undelayed input fade across to these.
    for (int i = 0; i < numSamples; ++i)
    {
        const float t = cleanSmooth.getNextValue(), u = 1.0f - t;
        const float xL = faultsSilenced (left[i]);
        const float xR = right != nullptr ? faultsSilenced (right[i]) : xL;
        const auto n = (size_t) i;

        SampleInput& in = b.input[n];
        in.xL = u * xL + t * b.xL[n];
        in.xR = u * xR + t * b.xR[n];
        in.gL = u * (b.gain[n] * xL) + t * b.gL[n];
        in.gR = u * (b.gain[n] * xR) + t * b.gR[n];
        in.sL = u * b.plainL[n] + t * b.sL[n];
        in.sR = u * b.plainR[n] + t * b.sR[n];
    }
}

//==============================================================================
// The vector path's chunk preparation: advanceSweeps, targetFor and nextInput over a whole
// chunk, step by step, with each step's transcendental taken for the chunk at once.
namespace
{
[[nodiscard]] int wholeGroups (int length) noexcept
{
    return (length + BatchMaths::group - 1) / BatchMaths::group * BatchMaths::group;
}
} // namespace

void PhaserEngine::sweepChunk (const EngineInput& input, int length, BlockMeters& meters) noexcept
{
    auto& s = scratch;
    const int padded = wholeGroups (length);
    Star* const stars[2] { &starA, &starB };
    const bool pedal[2] { input.aSweep == 1, input.bSweep == 2 };
    const bool twins[2] { starA.followersAreTwins(), starB.followersAreTwins() };

    // The generators: a sine's argument now and its cosine below; a square's edge filter now.
    for (int n = 0; n < length; ++n)
    {
        for (int k = 0; k < 2; ++k)
        {
            Star& star = *stars[k];
            if (k == 1 && input.bSweep == 0)
            {
                const float followed = starA.phase + (input.syncRev > 0.5f ? 0.5f : 0.0f);
                starB.phase = followed - std::floor (followed);
            }
            s.generator[k][n] =
                star.shape == Star::Shape::sine ? Star::sineArgument (star.phase) : star.nextSquare (star.phase);
            star.advancePhase();
        }
    }
    for (int k = 0; k < 2; ++k)
    {
        if (stars[k]->shape != Star::Shape::sine)
            continue;
        maths->cos (s.generator[k], s.generator[k], padded);
        for (int n = 0; n < length; ++n)
            s.generator[k][n] = Star::sineFromCos (s.generator[k][n]);
    }

    // Positions and feedback. A setting that is not ramping is what its smoother would hand out
    // at every sample.
    for (int k = 0; k < 2; ++k)
    {
        Star& star = *stars[k];
        float* const swept = s.position[2 * k];
        if (star.depth.isSmoothing() || star.centre.isSmoothing())
        {
            for (int n = 0; n < length; ++n)
                swept[n] = star.sweepPosition (s.generator[k][n], pedal[k]);
        }
        else
        {
            const float d = star.depth.getTargetValue(), c = star.centre.getTargetValue();
            for (int n = 0; n < length; ++n)
                swept[n] = pedal[k] ? c : Star::swing (s.generator[k][n], d, c);
        }

        if (star.feedback.isSmoothing())
        {
            for (int n = 0; n < length; ++n)
            {
                star.updateFeedback();
                chunk.feedback[k][n] = star.cores[0].feedback;
            }
        }
        else
        {
            star.updateFeedback();
            std::fill (chunk.feedback[k], chunk.feedback[k] + length, star.cores[0].feedback);
        }
    }

    // The followers' lag, on copies so their state stays in registers; with twins, A's and B's
    // run side by side, as their chains do not wait on each other.
    if (twins[0] && twins[1])
    {
        OptoFollower a = starA.optos[0], b = starB.optos[0];
        for (int n = 0; n < length; ++n)
        {
            a.advance (s.position[0][n]);
            b.advance (s.position[2][n]);
            s.followerState[0][n] = a.state;
            s.followerState[2][n] = b.state;
        }
        starA.optos[0] = a;
        starB.optos[0] = b;
    }
    else
    {
        for (int k = 0; k < 2; ++k)
            for (int f = 0; f < (twins[k] ? 1 : 2); ++f)
            {
                OptoFollower follower = stars[k]->optos[f];
                for (int n = 0; n < length; ++n)
                {
                    follower.advance (s.position[2 * k][n]);
                    s.followerState[2 * k + f][n] = follower.state;
                }
                stars[k]->optos[f] = follower;
            }
    }
    for (int k = 0; k < 2; ++k)
        for (int f = 0; f < (twins[k] ? 1 : 2); ++f)
            for (int n = 0; n < length; ++n)
                s.curveBase[2 * k + f][n] = 1.0f - s.followerState[2 * k + f][n];

    // Each followed position's curve, then the coefficient it asks for.
    for (int k = 0; k < 2; ++k)
    {
        Star& star = *stars[k];
        for (int f = 0; f < (twins[k] ? 1 : 2); ++f)
        {
            const int voice = 2 * k + f;
            const float amount = star.optos[f].amount;
            // With no amount the curve is the state itself, whatever the power.
            if (! isSameNumber (amount, 0.0f))
                maths->powOfBases (s.curveBase[voice], star.optos[f].curveExponent(), s.work[voice], padded);

            float curved = 0.0f;
            for (int n = 0; n < length; ++n)
            {
                curved = OptoFollower::curve (s.followerState[voice][n],
                                              ! isSameNumber (amount, 0.0f) ? s.work[voice][n] : 0.0f, amount);
                s.position[voice][n] = PhaserCore::clampedPosition (curved);
            }
            if (voice == 0)
                meters.positionA = curved;
            if (voice == 2)
                meters.positionB = curved;

            const auto& core = star.cores[f];
            maths->powOfExponents (sweepHighHz / sweepLowHz, s.position[voice], s.work[voice], padded);
            for (int n = 0; n < length; ++n)
                s.work[voice][n] = core.tanArgument (s.work[voice][n], sweepLowHz);
            maths->tan (s.work[voice], s.work[voice], padded);
            for (int n = 0; n < length; ++n)
                s.work[voice][n] = PhaserCore::coefficientForTan (s.work[voice][n]);
        }

        // A twin takes its sibling's coefficients.
        for (int f = 0; f < 2; ++f)
            chunk.target[2 * k + f] = s.work[2 * k + (twins[k] ? 0 : f)];
        if (twins[k])
            star.optos[1] = star.optos[0];
    }
}

void PhaserEngine::inputChunk (const float* left, const float* right, int start, int length, ColourStage& colourStage,
                               float& inputPeak) noexcept
{
    // While the colour or the input gain ramps, or the clean stage has prepared the input, it
    // goes sample by sample.
    if (preparedInput == nullptr && ! colourSmooth.isSmoothing() && ! inGainSmooth.isSmoothing())
    {
        steadyInputChunk (left, right, start, length, colourStage, inputPeak);
        return;
    }

    for (int n = 0; n < length; ++n)
        chunk.input.set (n, nextInput (left, right, start + n, colourStage, inputPeak));
}

void PhaserEngine::steadyInputChunk (const float* left, const float* right, int start, int length,
                                     ColourStage& colourStage, float& inputPeak) noexcept
{
    // inputChunk with the colour and the input gain settled: one stage for the whole chunk.
    auto& s = scratch;
    const float colour = colourSmooth.getTargetValue();
    const float inGain = inGainSmooth.getTargetValue();
    const bool coloured = colour > colourThreshold;
    if (coloured && ! isSameNumber (colour, colourStage.colour))
        colourStage = ColourStage { colour };

    auto& in = chunk.input;
    for (int n = 0; n < length; ++n)
        in.xL[n] = faultsSilenced (left[start + n]);
    for (int n = 0; n < length; ++n)
        in.xR[n] = right != nullptr ? faultsSilenced (right[start + n]) : in.xL[n];
    for (int n = 0; n < length; ++n)
    {
        in.gL[n] = in.sL[n] = inGain * in.xL[n];
        in.gR[n] = in.sR[n] = inGain * in.xR[n];
    }
    inputPeak = peakOf (peakOf (inputPeak, in.gL, length), in.gR, length);

    if (! coloured)
        return;

    for (int n = 0; n < length; ++n)
    {
        s.driven[0][n] = colourStage.driven (in.gL[n]);
        s.driven[1][n] = colourStage.driven (in.gR[n]);
    }
    for (int side = 0; side < 2; ++side)
        maths->tanh (s.driven[side], s.drivenTanh[side], wholeGroups (length));
    for (int n = 0; n < length; ++n)
    {
        in.sL[n] = colourStage.finish (in.gL[n], s.drivenTanh[0][n]);
        in.sR[n] = colourStage.finish (in.gR[n], s.drivenTanh[1][n]);
    }
}

#if ORVALIS_HAS_VOICE_LANES
//==============================================================================
namespace
{
using lanes::Float4;
using lanes::Mask4;
using lanes::VoiceLanes;

/** The voices' targets at sample n for voices A1 and A2 and at sample m for B1 and B2. */
[[nodiscard]] Float4 targets (const PhaserEngine::Chunk& chunk, int n, int m) noexcept
{
    return { chunk.target[0][n], chunk.target[1][n], chunk.target[2][m], chunk.target[3][m] };
}

/** As targets, for the feedback. */
[[nodiscard]] Float4 feedbacks (const PhaserEngine::Chunk& chunk, int n, int m) noexcept
{
    return { chunk.feedback[0][n], chunk.feedback[0][n], chunk.feedback[1][m], chunk.feedback[1][m] };
}

/** The voices of one chunk for one routing. Lanes are A1, A2, B1, B2; a phasor that is off
    passes its input, and its lanes are not written back afterwards.
*/
template <Routing routing, int numStages>
void runVoices (VoiceLanes& voices, PhaserEngine::Chunk& chunk, int length, bool aOn, bool bOn) noexcept
{
    const Mask4 on =
        Float4 { aOn ? 1.0f : 0.0f, aOn ? 1.0f : 0.0f, bOn ? 1.0f : 0.0f, bOn ? 1.0f : 0.0f } != Float4 (0.0f);
    const auto sL = [&chunk] (int n) { return chunk.input.sL[n]; };
    const auto sR = [&chunk] (int n) { return chunk.input.sR[n]; };
    float* wL = chunk.wet[0];
    float* wR = chunk.wet[1];

    if constexpr (routing == Routing::series)
    {
        if (aOn && bOn)
        {
            // B runs one sample behind A, so A's lanes at n + 1 and B's at n share a step;
            // the chunk opens with A alone and closes with B alone.
            const Mask4 aLanes = Float4 { 1.0f, 1.0f, 0.0f, 0.0f } != Float4 (0.0f);
            const Mask4 bLanes = ! aLanes;

            Float4 y = voices.processLanes<numStages> (Float4 { sL (0), sR (0), 0.0f, 0.0f }, targets (chunk, 0, 0),
                                                       feedbacks (chunk, 0, 0), aLanes);
            for (int n = 1; n <= length; ++n)
            {
                const int a = std::min (n, length - 1);
                const Float4 x { sL (a), sR (a), y.get (0), y.get (1) };
                const Float4 target = targets (chunk, a, n - 1);
                const Float4 feedback = feedbacks (chunk, a, n - 1);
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
            x = Float4 ((sL (n) + sR (n)) * 0.5f);
        else if constexpr (routing == Routing::dualIn)
            x = Float4 { sL (n), sL (n), sR (n), sR (n) };
        else
            x = Float4 { sL (n), sR (n), sL (n), sR (n) };

        const Float4 y =
            xsimd::select (on, voices.process<numStages> (x, targets (chunk, n, n), feedbacks (chunk, n, n)), x);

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
            wL[n] = y.get (0);
            wR[n] = y.get (2);
        }
    }
}

template <int numStages>
void runVoices (Routing routing, VoiceLanes& voices, PhaserEngine::Chunk& chunk, int length, bool aOn,
                bool bOn) noexcept
{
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

BlockMeters PhaserEngine::processVector (const EngineInput& input, float* left, float* right, int numSamples) noexcept
{
    const std::array<PhaserCore*, 4> cores { &starA.cores[0], &starA.cores[1], &starB.cores[0], &starB.cores[1] };
    VoiceLanes voices;
    voices.load ({ cores[0], cores[1], cores[2], cores[3] });

    ColourStage colourStage { colourSmooth.getCurrentValue() };
    BlockMeters meters;

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int length = std::min (chunkLength, numSamples - start);

        // The sweeps and the input ahead of the voices, so the voices' loop is all lanes.
        sweepChunk (input, length, meters);
        inputChunk (left, right, start, length, colourStage, meters.inputPeak);

        if (input.stages == 12)
            runVoices<12> (input.routing, voices, chunk, length, input.a.on, input.b.on);
        else
            runVoices<6> (input.routing, voices, chunk, length, input.a.on, input.b.on);

        writeOutputs (input.routing, left, right, start, length, meters);
    }

    const bool firstVoicesOnly = foldsBothSides (input.routing);
    voices.store (cores, { input.a.on, input.a.on && ! firstVoicesOnly, input.b.on, input.b.on && ! firstVoicesOnly });

    if (right == nullptr)
        meters.outputPeakR = meters.outputPeakL;
    return meters;
}
#endif
