#pragma once

// The plug-in's parameters as the command line names them: --set's assignments and the table
// --list-params prints.

#include <juce_core/juce_core.h>

#include <string>
#include <utility>

namespace orvalis::render
{
/** A --set's ID=VALUE as the parameter's ID and its plain value. Throws Failure (badRequest) for
    an unknown ID, or a value the parameter would clamp or round, naming what it takes.
*/
[[nodiscard]] std::pair<std::string, float> parameterSetting (const juce::String& assignment);

/** Prints the parameters on stdout, one a line: ID, name, range, default, unit. */
void listParameters();
} // namespace orvalis::render
