/*
 * Holds the built-in programs as one compile-time table: each row carries the settings shared by
 * the whole effect, then one nested group for each of the two phasors. Rows are filled by
 * position, so the order of the fields in both structs is the order of the columns, and a field
 * moved or inserted means every row must follow. Being inline and constexpr, the table is a single
 * object however many sources include it, and it needs no set-up at run time.
 */
#pragma once

#include "dsp/Routing.h"

namespace orvalis
{
// Neighbouring floats can be swapped in a row without a word from the compiler, while a float
// literal landing on the int shape is refused as a narrowing conversion.
struct PhasorSettings
{
    // A phasor that is off still carries a full set of values, as b does in "Funk Chop", so its
    // other fields are never left blank.
    bool on;
    // Decides how rate is read, and is set for each phasor alone: in "Vornel Ride" a runs free at
    // 0.74 Hz while b is synced at index 2.
    bool sync;
    // The index is a whole number kept in a float. 5.0 with sync on is division 5, while the 5.50
    // of "Rotary Drift", with sync off, is 5.5 Hz. Changing sync without changing rate therefore
    // gives the number another meaning.
    float rate; // Hz when free, a tempo-division index 0..6 when synced
    // The rows use 0 and 1; both phasors of a row have the same shape, though nothing here
    // requires it.
    int shape;
    // Runs from 0 to 1 in the table; "Manual Notch" sets 0 on both phasors.
    float depth;
    // Between 0.20 and 0.80 in the table, so no row sits at either end of a 0 to 1 range.
    float centre;
    // The rows stay below 1, from 0.10 in "Barely There" up to 0.93 in "Feedback Scream".
    float fb;
    // Separate from the program's own mix: "Barely There" has 0.70 here on each phasor and 0.40
    // there.
    float blend;
};

// The scalars come before the two phasor groups because each row lists them in that order.
struct Program
{
    // Points at a string literal, which lives as long as the program, so nobody owns or frees it.
    const char* name;
    Routing routing;
    // Holds 0 or 1 in every row, so it reads as a choice and not as a count of stages.
    int stages;
    // A choice too, with 0, 1 and 2 all in use.
    int sweepMode;
    float opto;
    float colour;
    float mix;
    // Signed, with 0 in many rows. The lowest, -5, goes with the highest feedback in the table,
    // and the highest is 2.
    float output;
    PhasorSettings a;
    PhasorSettings b;
};

// Must change together with the rows. One row too many fails to compile, but one too few compiles
// and leaves a last program with a null name, zeros throughout and both phasors off.
inline constexpr int kNumPrograms = 30;

// clang-format off
inline constexpr Program kPrograms[kNumPrograms] = {
    // name                routing            stages sweepMode opto colour mix output, { a: on sync rate shape depth centre fb blend }, { b: ... }
    { "Twin Orbit",        Routing::series,   0, 2, 0.60f, 0.20f, 1.00f,  0.0f, { true,  false, 0.35f, 0, 0.75f, 0.50f, 0.35f, 1.00f }, { true,  false, 0.52f, 0, 0.75f, 0.50f, 0.35f, 1.00f } },
    { "Wide Galaxy",       Routing::stereo,   0, 1, 0.70f, 0.15f, 1.00f,  0.0f, { true,  false, 0.18f, 0, 0.90f, 0.50f, 0.45f, 1.00f }, { true,  false, 0.18f, 0, 0.90f, 0.50f, 0.45f, 1.00f } },
    { "Liquid Resonance",  Routing::series,   1, 0, 0.85f, 0.35f, 1.00f, -2.0f, { true,  false, 0.12f, 0, 0.85f, 0.45f, 0.82f, 1.00f }, { true,  false, 0.12f, 0, 0.60f, 0.55f, 0.60f, 1.00f } },
    { "Eclipse",           Routing::stereo,   0, 1, 0.50f, 0.10f, 1.00f,  0.0f, { true,  false, 0.60f, 0, 0.80f, 0.50f, 0.55f, 1.00f }, { true,  false, 0.60f, 0, 0.80f, 0.50f, 0.55f, 1.00f } },
    { "Slow Comet",        Routing::series,   1, 2, 0.90f, 0.25f, 1.00f, -1.0f, { true,  false, 0.05f, 0, 1.00f, 0.50f, 0.50f, 1.00f }, { true,  false, 0.07f, 0, 0.70f, 0.40f, 0.25f, 1.00f } },
    { "Pulsar (Synced)",   Routing::stereo,   0, 2, 0.40f, 0.20f, 1.00f,  0.0f, { true,  true,   5.0f, 1, 0.70f, 0.50f, 0.50f, 1.00f }, { true,  true,   4.0f, 1, 0.70f, 0.50f, 0.50f, 1.00f } },
    { "Manual Notch",      Routing::series,   1, 0, 0.60f, 0.30f, 1.00f,  0.0f, { true,  false, 0.30f, 0, 0.00f, 0.45f, 0.70f, 1.00f }, { false, false, 0.30f, 0, 0.00f, 0.60f, 0.30f, 1.00f } },
    { "Spacewalk Vocal",   Routing::dualIn,   0, 1, 0.75f, 0.10f, 0.70f,  0.0f, { true,  false, 0.22f, 0, 0.55f, 0.60f, 0.25f, 1.00f }, { true,  false, 0.22f, 0, 0.55f, 0.60f, 0.25f, 1.00f } },
    { "Gentle Swirl",      Routing::stereo,   0, 2, 0.80f, 0.10f, 0.60f,  0.0f, { true,  false, 0.25f, 0, 0.50f, 0.55f, 0.15f, 0.80f }, { true,  false, 0.31f, 0, 0.50f, 0.50f, 0.15f, 0.80f } },
    { "Jet Stream",        Routing::series,   1, 0, 0.30f, 0.40f, 1.00f, -3.0f, { true,  false, 0.08f, 0, 1.00f, 0.50f, 0.85f, 1.00f }, { true,  false, 0.08f, 0, 1.00f, 0.50f, 0.70f, 1.00f } },
    { "Funk Chop",         Routing::stereo,   0, 2, 0.20f, 0.30f, 1.00f,  0.0f, { true,  true,   6.0f, 1, 0.60f, 0.55f, 0.60f, 1.00f }, { false, true,   6.0f, 1, 0.60f, 0.55f, 0.60f, 1.00f } },
    { "Rotary Drift",      Routing::stereo,   0, 1, 0.50f, 0.20f, 0.90f,  0.0f, { true,  false, 5.50f, 0, 0.45f, 0.60f, 0.30f, 1.00f }, { true,  false, 5.50f, 0, 0.45f, 0.60f, 0.30f, 1.00f } },
    { "Underwater",        Routing::series,   1, 2, 0.95f, 0.15f, 1.00f, -1.0f, { true,  false, 0.15f, 0, 0.70f, 0.30f, 0.60f, 1.00f }, { true,  false, 0.20f, 0, 0.60f, 0.25f, 0.50f, 1.00f } },
    { "Psych Guitar '69",  Routing::series,   0, 0, 0.70f, 0.45f, 1.00f, -1.0f, { true,  false, 0.40f, 0, 0.85f, 0.50f, 0.65f, 1.00f }, { true,  false, 0.40f, 0, 0.60f, 0.60f, 0.40f, 1.00f } },
    { "Quarter Note Pump", Routing::stereo,   0, 0, 0.30f, 0.20f, 1.00f,  0.0f, { true,  true,   4.0f, 0, 0.80f, 0.50f, 0.40f, 1.00f }, { true,  true,   4.0f, 0, 0.80f, 0.50f, 0.40f, 0.80f } },
    { "Stereo Shimmer",    Routing::stereo,   1, 1, 0.60f, 0.10f, 0.80f,  0.0f, { true,  false, 1.20f, 0, 0.35f, 0.70f, 0.35f, 1.00f }, { true,  false, 1.20f, 0, 0.35f, 0.70f, 0.35f, 1.00f } },
    { "Slow Phase Pad",    Routing::dualIn,   1, 1, 0.85f, 0.10f, 1.00f,  0.0f, { true,  false, 0.03f, 0, 0.90f, 0.50f, 0.40f, 1.00f }, { true,  false, 0.04f, 0, 0.90f, 0.50f, 0.40f, 1.00f } },
    { "Throb Machine",     Routing::series,   0, 2, 0.20f, 0.50f, 1.00f, -2.0f, { true,  false, 6.00f, 1, 0.90f, 0.45f, 0.70f, 1.00f }, { true,  false, 3.00f, 1, 0.60f, 0.55f, 0.40f, 1.00f } },
    { "Barely There",      Routing::stereo,   0, 0, 0.70f, 0.00f, 0.40f,  0.0f, { true,  false, 0.30f, 0, 0.40f, 0.50f, 0.10f, 0.70f }, { true,  false, 0.30f, 0, 0.40f, 0.50f, 0.10f, 0.70f } },
    { "Clavinet Quack",    Routing::series,   1, 2, 0.40f, 0.40f, 1.00f, -2.0f, { true,  true,   5.0f, 0, 0.75f, 0.35f, 0.75f, 1.00f }, { false, false, 0.50f, 0, 0.50f, 0.50f, 0.30f, 1.00f } },
    { "Two Moons",         Routing::stereo,   0, 2, 0.65f, 0.20f, 1.00f,  0.0f, { true,  false, 0.27f, 0, 0.80f, 0.45f, 0.50f, 1.00f }, { true,  false, 0.41f, 0, 0.80f, 0.55f, 0.50f, 1.00f } },
    { "Feedback Scream",   Routing::series,   1, 0, 0.50f, 0.60f, 1.00f, -5.0f, { true,  false, 0.20f, 0, 0.90f, 0.50f, 0.93f, 1.00f }, { true,  false, 0.20f, 0, 0.90f, 0.50f, 0.90f, 1.00f } },
    { "Half-Bar Sweep",    Routing::stereo,   0, 1, 0.50f, 0.25f, 1.00f,  0.0f, { true,  true,   3.0f, 0, 0.85f, 0.50f, 0.50f, 1.00f }, { true,  true,   3.0f, 0, 0.85f, 0.50f, 0.50f, 1.00f } },
    { "Drum Bus Air",      Routing::stereo,   0, 2, 0.60f, 0.15f, 0.50f,  0.0f, { true,  false, 0.50f, 0, 0.50f, 0.70f, 0.30f, 0.70f }, { true,  false, 0.70f, 0, 0.50f, 0.30f, 0.30f, 0.70f } },
    { "Bass Sweeper",      Routing::series,   0, 0, 0.80f, 0.30f, 0.80f,  0.0f, { true,  false, 0.15f, 0, 0.70f, 0.20f, 0.50f, 1.00f }, { false, false, 0.15f, 0, 0.70f, 0.20f, 0.30f, 1.00f } },
    { "Glassy Sweep",      Routing::series,   1, 2, 0.10f, 0.10f, 1.00f, -1.0f, { true,  false, 2.50f, 0, 0.60f, 0.75f, 0.85f, 1.00f }, { true,  false, 1.90f, 0, 0.50f, 0.80f, 0.60f, 1.00f } },
    { "Tape Room",         Routing::dualIn,   0, 2, 0.90f, 0.50f, 0.80f,  2.0f, { true,  false, 0.11f, 0, 0.50f, 0.50f, 0.20f, 0.90f }, { true,  false, 0.13f, 0, 0.50f, 0.50f, 0.20f, 0.90f } },
    { "Morse Code",        Routing::stereo,   1, 1, 0.15f, 0.20f, 1.00f,  2.0f, { true,  true,   6.0f, 1, 0.90f, 0.55f, 0.50f, 1.00f }, { true,  true,   5.0f, 1, 0.90f, 0.45f, 0.50f, 1.00f } },
    { "Cathedral Sweep",   Routing::series,   1, 1, 0.90f, 0.15f, 1.00f,  0.0f, { true,  false, 0.04f, 0, 1.00f, 0.50f, 0.70f, 1.00f }, { true,  false, 0.06f, 0, 1.00f, 0.50f, 0.65f, 1.00f } },
    { "Vornel Ride",       Routing::stereo,   1, 2, 0.70f, 0.35f, 1.00f, -1.0f, { true,  false, 0.74f, 0, 0.75f, 0.50f, 0.60f, 1.00f }, { true,  true,   2.0f, 0, 0.80f, 0.50f, 0.55f, 1.00f } },
};
// clang-format on
} // namespace orvalis
