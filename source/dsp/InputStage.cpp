#include "InputStage.h"

#include "SameNumber.h"

#include <algorithm>

namespace
{
constexpr double gainRampSeconds = 0.03;
constexpr double colourRampSeconds = 0.05;

// Below this the colour stage is left out altogether.
constexpr float colourThreshold = CleanColour::colourThreshold;

/** A host's NaN, infinity or a level past +120 dBFS is a fault, not audio: it would reach the
    output through the dry path and leave the all-pass chains ringing for seconds.
*/
[[nodiscard]] float faultsSilenced (float sample) noexcept
{
    constexpr float loudestInput = 1.0e6f;
    return std::abs (sample) <= loudestInput ? sample : 0.0f;
}

/** The stage for a colour: the one made last while the colour holds. */
const ColourStage& stageFor (ColourStage& last, float colour) noexcept
{
    if (! isSameNumber (colour, last.colour))
        last = ColourStage { colour };
    return last;
}
} // namespace

void InputStage::prepare (double sampleRate, int maxBlock, bool cleanOn)
{
    colour.reset (sampleRate, colourRampSeconds);
    gain.reset (sampleRate, gainRampSeconds);

    // The clean stage is made whether or not it is on, so switching it later never allocates;
    // it is handed a chunk at a time, so it needs no room for more.
    cleanStage.prepare (sampleRate, std::min (maxBlock, chunk::length));
    clean.reset (sampleRate, colourRampSeconds);
    clean.setCurrentAndTargetValue (cleanOn ? 1.0f : 0.0f);
    cleanActive = cleanOn;
}

void InputStage::setTargets (float colourAmount, float inputGain, bool cleanOn) noexcept
{
    colour.setTargetValue (colourAmount);
    gain.setTargetValue (inputGain);
    clean.setTargetValue (cleanOn && cleanStage.maxBlock() > 0 ? 1.0f : 0.0f);
}

int InputStage::beginBlock() noexcept
{
    // Off and settled, the clean stage is not touched at all: the host-rate sound, bit for bit.
    const bool active = clean.isSmoothing() || clean.getCurrentValue() > 0.0f;
    if (active && ! cleanActive)
        cleanStage.reset(); // fades in from silence, not from whatever it last heard
    cleanActive = active;
    return active ? std::clamp (cleanStage.maxBlock(), 1, chunk::length) : chunk::length;
}

bool InputStage::isAtRest() const noexcept
{
    const bool active = clean.isSmoothing() || clean.getCurrentValue() > 0.0f;
    return ! active || ! cleanActive || cleanStage.isAtRest();
}

void InputStage::sleep (int numSamples) noexcept
{
    (void) beginBlock();
    for (auto* ramp : { &gain, &colour, &clean })
        chunk::advance (*ramp, numSamples);
}

void InputStage::process (const float* left, const float* right, int count, const BatchMaths& maths, chunk::Input& io,
                          float& peak) noexcept
{
    for (int n = 0; n < count; ++n)
        io.xL[n] = faultsSilenced (left[n]);
    for (int n = 0; n < count; ++n)
        io.xR[n] = right != nullptr ? faultsSilenced (right[n]) : io.xL[n];

    chunk::ramp (gain, scratch.gain, count);
    for (int n = 0; n < count; ++n)
    {
        io.gL[n] = scratch.gain[n] * io.xL[n];
        io.gR[n] = scratch.gain[n] * io.xR[n];
    }

    const bool colourMoves = chunk::ramp (colour, scratch.colour, count);

    // Settled on the clean stage, the host-rate colour's share is 0 times a finite sample: a zero
    // that leaves the clean sample as it is (never -0, as its sums start from +0), so it is not
    // worked out at all.
    const bool cleanOnly = cleanActive && ! clean.isSmoothing() && isSameNumber (clean.getTargetValue(), 1.0f);
    if (! cleanOnly)
        colourAtHostRate (io, count, colourMoves, maths);
    if (cleanActive)
        fadeToClean (io, count, maths, cleanOnly);

    peak = chunk::peakOf (chunk::peakOf (peak, io.gL, count), io.gR, count);
}

void InputStage::colourAtHostRate (chunk::Input& io, int count, bool moving, const BatchMaths& maths) noexcept
{
    // A settled colour is one stage for the whole chunk; a ramping one, each sample's own.
    if (! moving)
    {
        const float amount = scratch.colour[0];
        if (amount > colourThreshold)
        {
            const ColourStage& steady = stageFor (stage, amount);
            colourWith (io, count, maths, [&steady] (int) { return &steady; });
        }
        else
        {
            colourWith (io, count, maths, [] (int) { return static_cast<const ColourStage*> (nullptr); });
        }
        return;
    }

    colourWith (io, count, maths, [this, last = stage] (int n) mutable {
        const float amount = scratch.colour[n];
        return amount > colourThreshold ? &stageFor (last, amount) : nullptr;
    });
    if (const float last = scratch.colour[count - 1]; last > colourThreshold)
        (void) stageFor (stage, last);
}

template <typename StageAt>
void InputStage::colourWith (chunk::Input& io, int count, const BatchMaths& maths, StageAt stageAt) noexcept
{
    // The drive now, its tanh over the chunk, then the blend; a sample whose colour is below the
    // threshold (no stage) passes as it is.
    auto& driven = scratch.driven;
    bool coloured = false;
    auto driving = stageAt;
    for (int n = 0; n < count; ++n)
    {
        const ColourStage* const at = driving (n);
        driven[0][n] = at != nullptr ? at->driven (io.gL[n]) : 0.0f;
        driven[1][n] = at != nullptr ? at->driven (io.gR[n]) : 0.0f;
        coloured = coloured || at != nullptr;
    }

    if (! coloured)
    {
        std::copy (io.gL, io.gL + count, io.sL);
        std::copy (io.gR, io.gR + count, io.sR);
        return;
    }

    for (auto* side : driven)
        maths.tanh (side, side, chunk::wholeGroups (count));

    auto finishing = stageAt;
    for (int n = 0; n < count; ++n)
    {
        const ColourStage* const at = finishing (n);
        io.sL[n] = at != nullptr ? at->finish (io.gL[n], driven[0][n]) : io.gL[n];
        io.sR[n] = at != nullptr ? at->finish (io.gR[n], driven[1][n]) : io.gR[n];
    }
}

void InputStage::fadeToClean (chunk::Input& io, int count, const BatchMaths& maths, bool cleanOnly) noexcept
{
    // The clean stage colours the gained input, and delays the input and its gained copy to match.
    auto& d = scratch.delayed;
    std::copy (io.gL, io.gL + count, scratch.clean[0]);
    std::copy (io.gR, io.gR + count, scratch.clean[1]);
    const float* const alongside[] { io.xL, io.xR, io.gL, io.gR };
    for (int i = 0; i < 4; ++i)
        std::copy (alongside[i], alongside[i] + count, d[i]);
    cleanStage.process (scratch.clean[0], scratch.clean[1], scratch.colour, { d[0], d[1], d[2], d[3] }, count, maths);

    // While the switch ramps, the host-rate stage and the undelayed input fade across to these.
    chunk::ramp (clean, scratch.fade, count);
    for (int n = 0; n < count; ++n)
    {
        const float t = scratch.fade[n], u = 1.0f - t;
        io.xL[n] = u * io.xL[n] + t * d[0][n];
        io.xR[n] = u * io.xR[n] + t * d[1][n];
        io.gL[n] = u * io.gL[n] + t * d[2][n];
        io.gR[n] = u * io.gR[n] + t * d[3][n];
    }
    if (cleanOnly)
    {
        std::copy (scratch.clean[0], scratch.clean[0] + count, io.sL);
        std::copy (scratch.clean[1], scratch.clean[1] + count, io.sR);
        return;
    }
    for (int n = 0; n < count; ++n)
    {
        const float t = scratch.fade[n], u = 1.0f - t;
        io.sL[n] = u * io.sL[n] + t * scratch.clean[0][n];
        io.sR[n] = u * io.sR[n] + t * scratch.clean[1][n];
    }
}
