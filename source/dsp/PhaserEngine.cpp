#include "PhaserEngine.h"

#include "TempoDivision.h"
#include "Voices.h"

#include <algorithm>
#include <cmath>

//==============================================================================
void PhaserEngine::prepare (double sampleRate, int maxBlock, bool cleanColourOn)
{
    starA.prepare (sampleRate, 0.0f);
    starB.prepare (sampleRate, 0.25f); // a quarter cycle apart when each runs its own generator
    inputStage.prepare (sampleRate, maxBlock, cleanColourOn);
    outputStage.prepare (sampleRate);
}

void PhaserEngine::settle (const EngineInput& input) noexcept
{
    inputStage.colour.setCurrentAndTargetValue (input.colour);
    inputStage.gain.setCurrentAndTargetValue (input.inGain);
    outputStage.settle (input);

    for (auto [star, phasor] : { std::pair { &starA, &input.a }, std::pair { &starB, &input.b } })
    {
        star->depth.setCurrentAndTargetValue (phasor->depth);
        star->centre.setCurrentAndTargetValue (phasor->centre);
        star->feedback.setCurrentAndTargetValue (phasor->feedback);
    }
}

void PhaserEngine::applySettings (Star& star, const PhasorInput& phasor, int numStages, float opto, double bpm) noexcept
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
        core.numStages = numStages;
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

void PhaserEngine::sweepBoth (int aSweep, int bSweep, float syncRev, int count) noexcept
{
    const Star::SweepSources sources { aSweep == 1, bSweep == 2, bSweep == 0, syncRev > 0.5f };
    Star::sweep (starA, sweeps[0], starB, sweeps[1], sources, count, *maths);
}

std::array<float, 4> PhaserEngine::advanceSweeps (int aSweep, int bSweep, float syncRev) noexcept
{
    sweepBoth (aSweep, bSweep, syncRev, 1);
    return { sweeps[0].voiceFollowed[0][0], sweeps[0].voiceFollowed[1][0], sweeps[1].voiceFollowed[0][0],
             sweeps[1].voiceFollowed[1][0] };
}

//==============================================================================
BlockMeters PhaserEngine::process (const EngineInput& input, const Transport& transport, float* left, float* right,
                                   int numSamples) noexcept
{
    applySettings (starA, input.a, input.numStages, input.opto, transport.bpm);
    applySettings (starB, input.b, input.numStages, input.opto, transport.bpm);
    alignPhase (starA, input.a, transport.isPlaying, transport.ppq);
    alignPhase (starB, input.b, transport.isPlaying, transport.ppq);
    inputStage.setTargets (input.colour, input.inGain, input.cleanColour);
    outputStage.setTargets (input);

    if (numSamples <= 0 || left == nullptr)
        return {};

#if ORVALIS_HAS_VOICE_LANES
    if (path == Path::vector)
        return run<lanes::VoiceLanes> (input, left, right, numSamples);
#endif
    return run<voices::ScalarVoices> (input, left, right, numSamples);
}

template <typename Voices>
BlockMeters PhaserEngine::run (const EngineInput& input, float* left, float* right, int numSamples) noexcept
{
    const std::array<PhaserCore*, 4> cores { &starA.cores[0], &starA.cores[1], &starB.cores[0], &starB.cores[1] };
    Voices voices;
    voices.load (cores);

    BlockMeters meters;
    const int longest = inputStage.beginBlock();
    for (int start = 0; start < numSamples; start += longest)
    {
        const int count = std::min (longest, numSamples - start);
        float* const chunkRight = right != nullptr ? right + start : nullptr;

        inputStage.process (left + start, chunkRight, count, *maths, in, meters.inputPeak);
        sweepBoth (input.aSweep, input.bSweep, input.syncRev, count);

        const auto& a = sweeps[0];
        const auto& b = sweeps[1];
        const voices::Chunk chunk { in.sL,
                                    in.sR,
                                    { a.voiceTarget[0], a.voiceTarget[1], b.voiceTarget[0], b.voiceTarget[1] },
                                    { a.feedback, b.feedback },
                                    wet[0],
                                    wet[1] };
        voices::run (input.routing, input.numStages, voices, chunk, count, input.a.on, input.b.on);

        outputStage.process (input.routing, in, wet[0], wet[1], left + start, chunkRight, count, meters);
        meters.positionA = a.voiceFollowed[0][count - 1];
        meters.positionB = b.voiceFollowed[0][count - 1];
    }
    voices.store (cores, voices::ran (input.routing, input.a.on, input.b.on));

    if (right == nullptr)
        meters.outputPeakR = meters.outputPeakL;
    return meters;
}
