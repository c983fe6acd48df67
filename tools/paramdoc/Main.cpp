// orvalis-parameter-table: writes docs/parameters.md from the parameter table, so the
// documentation cannot drift from what hosts see.

#include "processor/ParameterTable.h"

#include <cstdio>

// Builds the whole page in memory and prints it to standard output; the caller decides where it
// lands.
int main()
{
    const juce::String page =
        "# Parameters\n\n"
        "Every parameter, in the order hosts list them. Sessions, automation and saved states know them by "
        "ID. `orvalis-render --set ID=VALUE` takes the plain value in the parameter's own units: a choice's "
        "number, 0 or 1 for a switch, 0.6 (not 60) for a percentage. When a phasor's sync is on, its rate "
        "knob picks a tempo division instead of a rate: 4 Bars, 2 Bars, 1 Bar, 1/2, 1/4, 1/8, 1/16 at "
        "positions 0, 1/6, ... 1.\n\n"
        "This page is made by the build from the parameter table (`orvalis-parameter-table`); a test "
        "checks it is the one the build makes.\n\n" +
        Parameters::markdownTable();
    std::fputs (page.toRawUTF8(), stdout);
    // fputs may only fill the buffer, so success is known after the flush. ferror catches a write
    // that failed earlier, fflush one that fails now, as on a full disk.
    return std::ferror (stdout) != 0 || std::fflush (stdout) != 0 ? 1 : 0;
}
