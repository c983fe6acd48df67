#pragma once

//==============================================================================
/** The parameter IDs hosts save in sessions and automation: never rename one. */
namespace ParameterIDs
{
inline constexpr const char* routing = "routing";
inline constexpr const char* stages = "stages";
inline constexpr const char* aSweep = "aSweep";
inline constexpr const char* bSweep = "bSweep";
inline constexpr const char* syncRev = "syncRev";
inline constexpr const char* opto = "opto";
inline constexpr const char* colour = "colour";
inline constexpr const char* mix = "mix";
inline constexpr const char* output = "output";
inline constexpr const char* bypass = "bypass";
inline constexpr const char* power = "power";
inline constexpr const char* inVol = "inVol";
inline constexpr const char* outVol = "outVol";

/** Each phasor's IDs are its letter, "_" and one of these ("a_rate"). */
namespace Phasor
{
inline constexpr const char* on = "on";
inline constexpr const char* rate = "rate";
inline constexpr const char* sync = "sync";
inline constexpr const char* shape = "shape";
inline constexpr const char* depth = "depth";
inline constexpr const char* centre = "centre";
inline constexpr const char* feedback = "fb";
inline constexpr const char* blend = "int";
} // namespace Phasor
} // namespace ParameterIDs
