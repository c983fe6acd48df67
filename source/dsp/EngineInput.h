#pragma once

#include "Routing.h"
#include "SameNumber.h"

//==============================================================================
/** What the engine needs from one phasor's parameters for a block, in plain values. */
struct PhasorInput
{
    bool on = true;
    bool sync = false;
    float rateHz = 0.35f;
    int division = 4; // the tempo division when synced
    bool square = false;
    float depth = 0.75f;
    float centre = 0.5f;
    float feedback = 0.35f;
    float blend = 1.0f;

    [[nodiscard]] bool operator== (const PhasorInput& o) const noexcept
    {
        return on == o.on && sync == o.sync && isSameNumber (rateHz, o.rateHz) && division == o.division &&
               square == o.square && isSameNumber (depth, o.depth) && isSameNumber (centre, o.centre) &&
               isSameNumber (feedback, o.feedback) && isSameNumber (blend, o.blend);
    }
    [[nodiscard]] bool operator!= (const PhasorInput& o) const noexcept { return ! operator== (o); }
};

/** Everything a block reads from the parameters, gains already in linear terms. */
struct EngineInput
{
    Routing routing = Routing::series;
    int numStages = 6; // 6 or 12 all-pass stages in every voice
    int aSweep = 0;
    int bSweep = 1;
    float syncRev = 0.0f;
    float opto = 0.6f;
    float colour = 0.2f;
    float mix = 1.0f;
    float outputGain = 1.0f;
    bool dry = false; // power off or bypassed: crossfade to the untouched input
    float inGain = 1.0f;
    float outGain = 1.0f;
    bool cleanColour = false; // the colour stage oversampled, at the latency it adds
    PhasorInput a, b;

    /** The same settings, phasors apart: each field a parameter feeds belongs here. */
    [[nodiscard]] bool sameGlobals (const EngineInput& o) const noexcept
    {
        return routing == o.routing && numStages == o.numStages && aSweep == o.aSweep && bSweep == o.bSweep &&
               isSameNumber (syncRev, o.syncRev) && isSameNumber (opto, o.opto) && isSameNumber (colour, o.colour) &&
               isSameNumber (mix, o.mix) && isSameNumber (outputGain, o.outputGain) && dry == o.dry &&
               isSameNumber (inGain, o.inGain) && isSameNumber (outGain, o.outGain) && cleanColour == o.cleanColour;
    }
};

/** The host's transport as the sweeps need it. */
struct Transport
{
    double bpm = 120.0;
    double ppq = 0.0;
    bool isPlaying = false;
};

/** What a block leaves for the panel: peaks and each phasor's first sweep position. */
struct BlockMeters
{
    float inputPeak = 0.0f;
    float outputPeakL = 0.0f;
    float outputPeakR = 0.0f;
    float positionA = 0.5f;
    float positionB = 0.5f;
};
