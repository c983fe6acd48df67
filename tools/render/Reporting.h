#pragma once

// What the renderer tells its user: the help and the listings on stdout with the files it wrote,
// and on stderr one line per problem and a progress bar for a person watching.

#include <juce_core/juce_core.h>

namespace orvalis::render
{
/** --help's text. */
void printUsage();

/** --version's line. */
void printVersion();

/** The factory programs, then the user presets, numbered as the panel's readout steps through them. */
void listPrograms();

/** "wrote" and the file's name, on stdout. */
void printWritten (const juce::File& file);

/** A line on stdout, flushed at once. False when it cannot reach its reader. */
[[nodiscard]] bool printResult (const juce::String& line);

/** One line on stderr. Names and messages carry bytes from files and the command line, which a
    terminal would otherwise act on.
*/
void complain (const juce::String& line);

/** True when a person watches stderr, and --quiet was not given. */
[[nodiscard]] bool forPerson (bool quiet);

/** How far a render or a batch has come, as a bar on stderr that a person watching sees. */
class ProgressBar
{
public:
    explicit ProgressBar (bool show);
    ~ProgressBar();

    void show (double done, const juce::String& counts = {});

    /** Ends the bar's line, so that what is printed next starts a line of its own. */
    void finish();

    /** Clears the bar's line, so that a message printed next starts at the left. */
    void interrupt();

private:
    bool visible;
    int shown = -1, width = 0;
    juce::String shownCounts;
};
} // namespace orvalis::render
