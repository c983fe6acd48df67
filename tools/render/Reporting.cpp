/*
 * Writes the renderer's text for its user: help, listings and results go to stdout, problems and
 * progress to stderr, so redirected results stay free of both. Text that comes from files, presets
 * or the command line passes through printable() before it is printed. ProgressBar redraws a
 * single terminal line and remembers what it last drew, and finish() or interrupt() has to release
 * that line before other text is printed.
 */
#include "Reporting.h"

#include "processor/PluginProcessor.h"
#include "processor/PrintableText.h"
#include "processor/UserPresets.h"

#include <cstdio>
#include <string>

#if JUCE_WINDOWS
 #include <io.h>
 // Windows has the same check under another name and lacks the POSIX constant for stderr's
 // descriptor, which is 2.
 #define isatty _isatty
 #define STDERR_FILENO 2
#else
 #include <unistd.h>
#endif

namespace orvalis::render
{
namespace
{
constexpr const char* usage =
    "usage: orvalis-render [options] INPUT OUTPUT\n"
    "       orvalis-render [options] --out-dir DIR INPUT...\n"
    "       orvalis-render --demo [options] OUTPUT\n"
    "       orvalis-render --snapshot PNG [--program N|NAME] [--set ID=VALUE] [--scale Z]\n"
    "\n"
    "  --demo              render the built-in demo signal (8 s of stereo chords at 48 kHz) instead of INPUT\n"
    "  --program N|NAME    factory program by its number on the panel (1-30) or name (case-insensitive);\n"
    "                      then the user presets, numbered on from 31 (see --list-programs)\n"
    "  --set ID=VALUE      set a parameter to a plain value in its own units (repeatable, after --program)\n"
    "  --state FILE        start from a saved state: the plug-in's own (as the stand-alone app saves it)\n"
    "                      or a .vstpreset; --set applies on top (not with --program)\n"
    "  --block N           host block size, 1..65536 (default 512); the output does not depend on it,\n"
    "                      except with --playing and a tempo-synced sweep, which each block re-locks\n"
    "                      to the song position as in a host\n"
    "  --bpm X             simulate a host play head with tempo X\n"
    "  --playing           the simulated transport is running (needs --bpm)\n"
    "  --ppq P             song position in quarter notes at the first sample (default 0; needs --bpm)\n"
    "  --mono-out          one output channel instead of two; needs a mono input\n"
    "  --tail SECONDS      process this much silence after the input, 0 to 3600 (default 0)\n"
    "  --clean-colour      run the colour stage oversampled, free of aliasing (off by default, as in the\n"
    "                      plug-in); its latency is taken off, so the output lines up with the input\n"
    "  --bits 16|24|32     integer PCM, or 32-bit float (default: 32 for .wav, 24 for .flac and .aiff)\n"
    "  --spectrogram PNG   also write a spectrogram of the output\n"
    "  --out-dir DIR       render each INPUT to DIR/<its base name>.<format>\n"
    "  --format F          wav, flac or aiff: the format of --out-dir's files (default wav)\n"
    "  -j N                render N files at a time with --out-dir, 1 to 256 (default: one per core)\n"
    "  --snapshot PNG      draw the plug-in's panel instead of rendering audio\n"
    "  --scale Z           image pixels per panel pixel for --snapshot, 0.6 to 4 (default 1)\n"
    "  --list-programs     print the factory programs, then the user presets\n"
    "  --list-params       print the parameters: ID, name, range, default, unit\n"
    "  --quiet             no progress bar\n"
    "  --help, --version\n"
    "  --                  every argument after it is a file, even one that starts with -\n"
    "\n"
    "Inputs are read by their content: WAV, FLAC, AIFF or Ogg Vorbis, at 8000 to 384000 Hz.\n"
    "The output format follows OUTPUT's extension: .wav, .flac or .aiff. An existing OUTPUT is replaced\n"
    "and keeps its permissions; a link is written through; a write-protected file is refused.\n"
    "Exit codes: 2 a bad request, 3 an input that cannot be read, 4 an output that cannot be written,\n"
    "130 stopped by Ctrl-C, a hang-up or a kill (on Windows also Ctrl-Break or a closed console);\n"
    "a batch exits with the worst code among its files.\n";
} // namespace

// Passed as an argument, not as the format, so a percent sign in the text would print as it
// stands.
void printUsage() { std::printf ("%s", usage); }

void printVersion() { std::printf ("orvalis-render %s\n", ORVALIS_VERSION); }

void listPrograms()
{
    // Numbered as the panel's readout steps through them: the factory's, then the user's.
    VornelProcessor processor;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        std::printf ("%2d  %s\n", i + 1, processor.getProgramName (i).toRawUTF8());
    // Carries the numbering on: after 30 factory programs the increment before printing gives the
    // first user preset 31.
    int number = processor.getNumPrograms();
    for (const auto& preset : orvalis::presets::list (orvalis::presets::userFolder()))
        std::printf ("%2d  %s  (user preset)\n", ++number, orvalis::printable (preset.path()).toRawUTF8());
}

void printWritten (const juce::File& file)
{
    std::printf ("wrote %s\n", orvalis::printable (file.getFullPathName()).toRawUTF8());
}

bool printResult (const juce::String& line)
{
    // stdout is buffered, so a closed pipe or a full disk may show up only when the buffer is
    // flushed. Both results count, and a failed print skips the flush.
    return std::printf ("%s\n", orvalis::printable (line).toRawUTF8()) >= 0 && std::fflush (stdout) == 0;
}

void complain (const juce::String& line)
{
    std::fprintf (stderr, "orvalis-render: %s\n", orvalis::printable (line).toRawUTF8());
}

bool forPerson (bool quiet)
{
    // Only for a person watching: logs and pipes get the result lines alone.
    return ! quiet && isatty (STDERR_FILENO) != 0;
}

ProgressBar::ProgressBar (bool show)
    : visible (show)
{
}

// A bar still on screen when its owner leaves, by an exception too, gets its line ended here.
ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::show (double done, const juce::String& counts)
{
    // Callers keep done within 0..1, since the lengths of the bar's two strings are derived from
    // it without clamping. 0.557 becomes 55.
    const auto percent = (int) (done * 100.0);
    // Redraws only when the whole percent or the counts text changes, so frequent calls from a
    // render cost little terminal output.
    if (! visible || (percent == shown && counts == shownCounts))
        return;
    shown = percent;
    shownCounts = counts;
    // The bar is 40 characters wide: 55 percent fills 22 and leaves 18 dots.
    const int filled = percent * 40 / 100;
    // The carriage return puts the cursor back at the left, so each drawing covers the one before.
    // The returned length, 58 with no counts text, is kept for interrupt() to blank out.
    width = std::fprintf (stderr, "\rrendering [%s%s] %3d%%%s", std::string ((size_t) filled, '#').c_str(),
                          std::string ((size_t) (40 - filled), '.').c_str(), percent, counts.toRawUTF8());
    std::fflush (stderr);
}

void ProgressBar::finish()
{
    // Before the first drawing there is no line to end. The finished bar stays on screen, unlike
    // after interrupt().
    if (visible && shown >= 0)
        std::fprintf (stderr, "\n");
    // -1 means that no bar is on the line. A second finish() then prints nothing, and the next
    // show() draws even if the percent is unchanged.
    shown = -1;
}

void ProgressBar::interrupt()
{
    // Prints an empty string padded to the last drawing's width, which overwrites the bar with
    // spaces, then returns to the left edge.
    if (visible && shown >= 0)
        std::fprintf (stderr, "\r%*s\r", width, "");
    shown = -1;
}
} // namespace orvalis::render
