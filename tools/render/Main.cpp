// orvalis-render: runs audio files, or the built-in demo, through the effect offline.

#include "Batch.h"
#include "CommandLine.h"
#include "FilePaths.h"
#include "InputReading.h"
#include "OutputWriting.h"
#include "Render.h"
#include "StandardStreams.h"
#include "StateFile.h"
#include "Stopping.h"

#include "dsp/SameNumber.h"
#include "processor/PluginProcessor.h"
#include "processor/PrintableText.h"
#include "processor/UserPresets.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#if JUCE_WINDOWS
 #include <io.h>
 #define isatty _isatty
 #define STDERR_FILENO 2
#else
 #include <unistd.h>
#endif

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

using orvalis::render::Failure;

/** One line on stderr. Names and messages carry bytes from files and the command line, which a
    terminal would otherwise act on.
*/
void complain (const juce::String& line)
{
    std::fprintf (stderr, "orvalis-render: %s\n", orvalis::printable (line).toRawUTF8());
}

[[noreturn]] void fail (const juce::String& message, int exitCode = orvalis::render::badRequest)
{
    throw Failure { message.toStdString(), exitCode };
}

double parseNumber (const juce::String& text, const char* what)
{
    const auto trimmed = text.trim();
    char* end = nullptr;
    const double value = std::strtod (trimmed.toRawUTF8(), &end);
    if (trimmed.isEmpty() || end == nullptr || *end != '\0' || ! std::isfinite (value))
        fail (juce::String ("not a number for ") + what + ": '" + text + "'");
    return value;
}

[[nodiscard]] bool isWholeNumber (double value) { return isSameNumber (value, std::floor (value)); }

/** A value the parameter would clamp or round is refused, naming what it takes. */
void checkValue (juce::RangedAudioParameter& parameter, double value)
{
    const auto& range = parameter.getNormalisableRange();
    const auto id = parameter.getParameterID();
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
    {
        if (value < 0 || value >= choice->choices.size() || ! isWholeNumber (value))
        {
            juce::StringArray indexed;
            for (int c = 0; c < choice->choices.size(); ++c)
                indexed.add (juce::String (c) + "=" + choice->choices[c]);
            fail (id + " takes " + indexed.joinIntoString (", ") + ", not " + juce::String (value) +
                  " (see --list-params)");
        }
    }
    else if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        if (! isSameNumber (value, 0.0) && ! isSameNumber (value, 1.0))
            fail (id + " takes 0=off or 1=on, not " + juce::String (value) + " (see --list-params)");
    }
    // In the parameter's own type, float: the double nearest a range's printed end lies past it.
    else if (std::abs (value) > (double) std::numeric_limits<float>::max() || (float) value < range.start ||
             (float) value > range.end)
        fail (id + "=" + juce::String (value) + " is outside its range, " + juce::String (range.start) + " .. " +
              juce::String (range.end) + " (see --list-params)");
}

/** The user preset a --program names: by its number after the factory programs, or its name
    (with its sub-folder, or without where that is enough). A name several presets go by is
    refused, naming them.
*/
std::optional<orvalis::presets::Entry> userPreset (const juce::String& numberOrName)
{
    const auto presets = orvalis::presets::list (orvalis::presets::userFolder());
    const auto trimmed = numberOrName.trim();
    if (trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789"))
    {
        const auto index = trimmed.length() <= 6 ? trimmed.getIntValue() - VornelProcessor::numPrograms - 1 : -1;
        if (index >= 0 && index < (int) presets.size())
            return presets[(size_t) index];
        return std::nullopt;
    }
    const auto found = orvalis::presets::find (presets, trimmed);
    if (found.size() > 1)
    {
        juce::StringArray named;
        for (const auto& entry : found)
        {
            const auto at = std::find_if (presets.begin(), presets.end(),
                                          [&entry] (const auto& listed) { return listed.file == entry.file; });
            named.add (juce::String (VornelProcessor::numPrograms + 1 + (int) (at - presets.begin())) + " (" +
                       entry.file.getFullPathName() + ")");
        }
        fail ("'" + trimmed + "' names " + juce::String ((int) found.size()) +
              " user presets: " + named.joinIntoString (", ") + "; give its number");
    }
    return found.empty() ? std::nullopt : std::optional (found.front());
}

struct Options
{
    orvalis::render::Settings settings;
    bool demo = false, quiet = false;
    std::optional<int> bits;
    juce::File input, output, spectrogram, snapshot, state;
    juce::File programPreset; // a user preset --program named, read as --state would be
    float scale = 1.0f;

    // Options given that only some requests use, to refuse the ones a request would ignore.
    juce::StringArray audioOnly;
    bool scaleGiven = false, transportGiven = false;

    // A batch: every input into one folder.
    juce::File outputFolder;
    std::vector<juce::File> inputs;
    std::optional<juce::String> format;
    std::optional<int> jobs;
};

/** What the words ask for before any of them is acted on: an unknown option is refused here,
    before a file is read or written, and --help and the listings only count before "--".
*/
struct Request
{
    bool help = false, version = false, listPrograms = false, listParams = false;
};

Request scan (const juce::StringArray& args)
{
    static const juce::StringArray withValue { "--program", "--set",         "--block",    "--bpm",     "--ppq",
                                               "--tail",    "--bits",        "--state",    "--out-dir", "--format",
                                               "-j",        "--spectrogram", "--snapshot", "--scale" };
    static const juce::StringArray flags { "--demo",        "--quiet",        "--playing",
                                           "--mono-out",    "--clean-colour", "--list-programs",
                                           "--list-params", "--help",         "--version" };
    Request request;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg == "--")
            break;
        if (withValue.contains (arg))
            ++i; // its value may start with "-" too
        else if (flags.contains (arg))
        {
            request.help = request.help || arg == "--help";
            request.version = request.version || arg == "--version";
            request.listPrograms = request.listPrograms || arg == "--list-programs";
            request.listParams = request.listParams || arg == "--list-params";
        }
        else if (arg.startsWith ("-") && arg != "-")
            fail ("unknown option " + arg + " (see --help)");
    }
    return request;
}

Options parse (const juce::StringArray& args)
{
    Options options;
    juce::StringArray positional;

    const auto valueAfter = [&args] (int& i) -> juce::String {
        if (i + 1 >= args.size())
            fail (args[i] + " needs a value");
        return args[++i];
    };
    const auto file = [] (const juce::String& path) { return orvalis::render::fileNamed (path); };

    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (! optionsEnded && (arg == "--tail" || arg == "--block" || arg == "--bpm" || arg == "--playing" ||
                               arg == "--ppq" || arg == "--bits" || arg == "--spectrogram" || arg == "--mono-out" ||
                               arg == "--clean-colour" || arg == "--demo"))
            options.audioOnly.addIfNotAlreadyThere (arg);

        if (optionsEnded)
            positional.add (arg);
        else if (arg == "--")
            optionsEnded = true;
        else if (arg == "--list-programs" || arg == "--list-params" || arg == "--help" || arg == "--version")
            continue; // taken by scan()
        else if (arg == "--demo")
            options.demo = true;
        else if (arg == "--quiet")
            options.quiet = true;
        else if (arg == "--playing")
        {
            options.settings.playing = true;
            options.transportGiven = true;
        }
        else if (arg == "--mono-out")
            options.settings.monoOut = true;
        else if (arg == "--clean-colour")
            options.settings.cleanColour = true;
        else if (arg == "--program")
        {
            const auto name = valueAfter (i);
            options.settings.program = orvalis::render::findProgram (name);
            if (! options.settings.program.has_value())
            {
                const auto preset = userPreset (name);
                if (! preset.has_value())
                    fail ("unknown program '" + name +
                          "': give its number, 1 to 30 for the factory's and on from 31 for the user presets, "
                          "or its name (see --list-programs)");
                options.programPreset = preset->file;
            }
        }
        else if (arg == "--set")
        {
            const auto assignment = valueAfter (i);
            const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
            if (! assignment.containsChar ('=') || id.isEmpty())
                fail ("--set needs ID=VALUE, got '" + assignment + "'");
            VornelProcessor names;
            if (names.parameterState.getParameter (id) == nullptr)
                fail ("unknown parameter '" + id + "' (see --list-params)");
            const auto value = parseNumber (assignment.fromFirstOccurrenceOf ("=", false, false), id.toRawUTF8());
            checkValue (*names.parameterState.getParameter (id), value);
            options.settings.parameters.emplace_back (id.toStdString(), (float) value);
        }
        else if (arg == "--block")
        {
            const double block = parseNumber (valueAfter (i), "--block");
            if (block < 1 || block > 65536 || ! isWholeNumber (block))
                fail ("--block must be a whole number from 1 to 65536");
            options.settings.blockSize = (int) block;
        }
        else if (arg == "--bpm")
        {
            const double bpm = parseNumber (valueAfter (i), "--bpm");
            if (bpm <= 0.0)
                fail ("--bpm must be above 0");
            options.settings.bpm = bpm;
        }
        else if (arg == "--ppq")
        {
            options.settings.ppq = parseNumber (valueAfter (i), "--ppq");
            options.transportGiven = true;
        }
        else if (arg == "--tail")
        {
            options.settings.tailSeconds = parseNumber (valueAfter (i), "--tail");
            if (options.settings.tailSeconds < 0.0 || options.settings.tailSeconds > 3600.0)
                fail ("--tail must be from 0 to 3600 seconds");
        }
        else if (arg == "--bits")
        {
            const auto bits = valueAfter (i);
            if (bits != "16" && bits != "24" && bits != "32")
                fail ("--bits must be 16, 24 or 32");
            options.bits = bits.getIntValue();
        }
        else if (arg == "--state")
            options.state = file (valueAfter (i));
        else if (arg == "--out-dir")
            options.outputFolder = file (valueAfter (i));
        else if (arg == "--format")
        {
            const auto format = valueAfter (i).toLowerCase();
            if (format != "wav" && format != "flac" && format != "aiff")
                fail ("--format must be wav, flac or aiff");
            options.format = format;
        }
        else if (arg == "-j")
        {
            const double jobs = parseNumber (valueAfter (i), "-j");
            if (jobs < 1 || jobs > 256 || ! isWholeNumber (jobs))
                fail ("-j must be a whole number from 1 to 256");
            options.jobs = (int) jobs;
        }
        else if (arg == "--spectrogram")
            options.spectrogram = file (valueAfter (i));
        else if (arg == "--snapshot")
            options.snapshot = file (valueAfter (i));
        else if (arg == "--scale")
        {
            const double scale = parseNumber (valueAfter (i), "--scale");
            if (scale < 0.6 || scale > 4.0)
                fail ("--scale must be from 0.6 to 4");
            options.scale = (float) scale;
            options.scaleGiven = true;
        }
        else if (arg.startsWith ("-") && arg != "-")
            fail ("unknown option " + arg + " (see --help)");
        else
            positional.add (arg);
    }

    if (options.state != juce::File() &&
        (options.settings.program.has_value() || options.programPreset != juce::File()))
        fail ("--state and --program both choose the starting sound; give one");
    if (options.programPreset != juce::File())
        options.state = options.programPreset;
    if (options.transportGiven && ! options.settings.bpm.has_value())
        fail ("--playing and --ppq need --bpm, which simulates the host's transport");
    if (options.scaleGiven && options.snapshot == juce::File())
        fail ("--scale is for --snapshot; audio has no scale");

    if (options.snapshot != juce::File())
    {
        if (! positional.isEmpty())
            fail ("--snapshot draws the panel only: give no audio files");
        if (! options.audioOnly.isEmpty() || options.outputFolder != juce::File())
            fail ("--snapshot draws the panel only: " +
                  (options.outputFolder != juce::File() ? juce::String ("--out-dir") : options.audioOnly[0]) +
                  " is for rendering audio");
        return options;
    }

    if (options.outputFolder != juce::File())
    {
        if (options.demo || options.spectrogram != juce::File())
            fail ("--out-dir renders INPUT files only: no --demo and no --spectrogram");
        if (positional.isEmpty())
            fail ("--out-dir needs at least one INPUT file");
        for (const auto& path : positional)
            options.inputs.push_back (file (path));
        return options;
    }

    if (options.format.has_value() || options.jobs.has_value())
        fail ("--format and -j are for --out-dir; a single OUTPUT's name gives its format");

    const int expected = options.demo ? 1 : 2;
    if (positional.size() != expected)
        fail (options.demo ? "--demo takes one OUTPUT file" : "give an INPUT and an OUTPUT file (see --help)");

    if (! options.demo)
        options.input = file (positional[0]);
    options.output = file (positional[expected - 1]);
    return options;
}

//==============================================================================
void listPrograms()
{
    // Numbered as the panel's readout steps through them: the factory's, then the user's.
    VornelProcessor processor;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        std::printf ("%2d  %s\n", i + 1, processor.getProgramName (i).toRawUTF8());
    int number = processor.getNumPrograms();
    for (const auto& preset : orvalis::presets::list (orvalis::presets::userFolder()))
        std::printf ("%2d  %s  (user preset)\n", ++number, orvalis::printable (preset.path()).toRawUTF8());
}

void listParameters()
{
    VornelProcessor processor;
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto& range = ranged->getNormalisableRange();
        juce::String values = juce::String (range.start) + " .. " + juce::String (range.end);
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
        {
            juce::StringArray indexed;
            for (int c = 0; c < choice->choices.size(); ++c)
                indexed.add (juce::String (c) + "=" + choice->choices[c]);
            values = indexed.joinIntoString (", ");
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
            values = "0=off, 1=on";

        std::printf ("%-9s %-15s %-44s default %-6s %s\n", ranged->getParameterID().toRawUTF8(),
                     ranged->getName (64).toRawUTF8(), values.toRawUTF8(),
                     juce::String (range.convertFrom0to1 (ranged->getDefaultValue())).toRawUTF8(),
                     ranged->getLabel().toRawUTF8());
    }
}

class ProgressBar
{
public:
    explicit ProgressBar (bool show)
        : visible (show)
    {
    }
    ~ProgressBar() { finish(); }

    void show (double done, const juce::String& counts = {})
    {
        const auto percent = (int) (done * 100.0);
        if (! visible || (percent == shown && counts == shownCounts))
            return;
        shown = percent;
        shownCounts = counts;
        const int filled = percent * 40 / 100;
        width = std::fprintf (stderr, "\rrendering [%s%s] %3d%%%s", std::string ((size_t) filled, '#').c_str(),
                              std::string ((size_t) (40 - filled), '.').c_str(), percent, counts.toRawUTF8());
        std::fflush (stderr);
    }

    /** Ends the bar's line, so that what is printed next starts a line of its own. */
    void finish()
    {
        if (visible && shown >= 0)
            std::fprintf (stderr, "\n");
        shown = -1;
    }

    /** Clears the bar's line, so that a message printed next starts at the left. */
    void interrupt()
    {
        if (visible && shown >= 0)
            std::fprintf (stderr, "\r%*s\r", width, "");
        shown = -1;
    }

private:
    bool visible;
    int shown = -1, width = 0;
    juce::String shownCounts;
};

bool forPerson (const Options& options)
{
    // Only for a person watching: logs and pipes get the result lines alone.
    return ! options.quiet && isatty (STDERR_FILENO) != 0;
}

int runBatch (const Options& options)
{
    orvalis::render::Batch batch;
    batch.settings = options.settings;
    batch.inputs = options.inputs;
    batch.folder = options.outputFolder;
    batch.format = options.format.value_or ("wav");
    batch.bits = options.bits;
    batch.jobs = options.jobs.value_or ((int) std::max (1u, std::thread::hardware_concurrency()));
    // A clash is a bad request before anything runs.
    for (const auto& output : orvalis::render::outputsOf (batch))
        if (options.state != juce::File() && orvalis::render::sameFile (options.state, output))
            fail ("rendering into " + output.getFullPathName() +
                  " would replace the saved state given to --state; choose another --out-dir or --format");

    ProgressBar progress (forPerson (options));
    orvalis::render::BatchEvents events;
    events.result = [&] (const juce::String& line) {
        progress.interrupt();
        // A closed standard output (a pipe into head, say) stops the batch: its results can no
        // longer reach their reader.
        if (std::printf ("%s\n", orvalis::printable (line).toRawUTF8()) < 0 || std::fflush (stdout) != 0)
            orvalis::render::requestStop (orvalis::render::unwritable);
    };
    events.problem = [&] (const juce::String& line) {
        progress.interrupt();
        complain (line);
    };
    events.progress = [&] (int filesDone, int files, double secondsDone, double secondsTotal) {
        progress.show (secondsTotal > 0.0 ? secondsDone / secondsTotal : 1.0,
                       " " + juce::String (filesDone) + "/" + juce::String (files) + " files, " +
                           juce::String (secondsDone, 0) + "/" + juce::String (secondsTotal, 0) + " s of audio");
    };
    return orvalis::render::run (batch, events);
}

int run (const juce::StringArray& args)
{
    const auto request = scan (args);
    if (request.help)
    {
        std::printf ("%s", usage);
        return 0;
    }
    if (request.version)
    {
        std::printf ("orvalis-render %s\n", ORVALIS_VERSION);
        return 0;
    }
    if (request.listPrograms)
    {
        listPrograms();
        return 0;
    }
    if (request.listParams)
    {
        listParameters();
        return 0;
    }

    auto options = parse (args);
    if (options.state != juce::File())
        options.settings.state = orvalis::render::readStateFile (options.state);

    if (options.snapshot != juce::File())
    {
        if (orvalis::render::sameFile (options.state, options.snapshot))
            fail ("the picture must not replace the saved state given to --state; choose another name");
        if (options.snapshot.getFileExtension().toLowerCase() != ".png")
            fail ("cannot write " + options.snapshot.getFileName() + ": a picture's name must end in .png");
        orvalis::render::writePng (options.snapshot, orvalis::render::panelSnapshot (options.settings, options.scale));
        std::printf ("wrote %s\n", orvalis::printable (options.snapshot.getFullPathName()).toRawUTF8());
        return 0;
    }

    if (options.outputFolder != juce::File())
        return runBatch (options);

    const int bits = orvalis::render::bitsFor (options.output, options.bits);
    if (! options.demo && orvalis::render::sameFile (options.input, options.output))
        fail ("OUTPUT is the same file as INPUT; choose another name");
    if (options.state != juce::File() && (orvalis::render::sameFile (options.state, options.output) ||
                                          orvalis::render::sameFile (options.state, options.spectrogram)))
        fail ("the output must not replace the saved state given to --state; choose another name");
    if (options.spectrogram != juce::File() &&
        (orvalis::render::sameFile (options.spectrogram, options.output) ||
         (! options.demo && orvalis::render::sameFile (options.spectrogram, options.input))))
        fail ("the spectrogram must not replace the input or the output");
    if (options.spectrogram != juce::File() && options.spectrogram.getFileExtension().toLowerCase() != ".png")
        fail ("cannot write " + options.spectrogram.getFileName() + ": a picture's name must end in .png");

    std::unique_ptr<orvalis::render::AudioSource> source;
    if (options.demo)
        source = std::make_unique<orvalis::render::BufferSource> (orvalis::render::demoSignal (48000.0), 48000.0);
    else
    {
        auto file = std::make_unique<orvalis::render::FileSource> (options.input);
        if (const auto warning = file->truncationWarning(); warning.isNotEmpty())
            complain (warning);
        source = std::move (file);
    }

    orvalis::render::checkLayout (*source, options.settings, options.demo ? "the demo" : options.input.getFileName());
    // Before the render, not after it: a folder or a write-protected file in the way.
    (void) orvalis::render::writableTarget (options.output);
    if (options.spectrogram != juce::File())
        (void) orvalis::render::writableTarget (options.spectrogram);
    const auto total = orvalis::render::outputLength (*source, options.settings);
    ProgressBar progress (forPerson (options) && total > (juce::int64) (5.0 * source->sampleRate()));
    const auto warning =
        orvalis::render::renderToFile (*source, options.settings, options.output, bits, options.spectrogram,
                                       [&] (juce::int64 done) { progress.show ((double) done / (double) total); });
    progress.finish();
    if (warning.isNotEmpty())
        complain (warning);

    std::printf ("wrote %s\n", orvalis::printable (options.output.getFullPathName()).toRawUTF8());
    if (options.spectrogram != juce::File())
        std::printf ("wrote %s\n", orvalis::printable (options.spectrogram.getFullPathName()).toRawUTF8());
    return 0;
}
} // namespace

extern "C" {
static void stopRendering (int) { orvalis::render::requestStop(); }

static void endAfterRemovingTemporaries (int signal)
{
    orvalis::render::removeTemporariesNow();
    std::signal (signal, SIG_DFL);
    std::raise (signal);
}
}

/** Runs `handler` on this signal, unless it was to be ignored, as nohup asks of a hang-up. */
static void handle (int signal, void (*handler) (int))
{
#if ! JUCE_WINDOWS
    struct sigaction current
    {
    };
    if (sigaction (signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
        return;
#endif
    std::signal (signal, handler);
}

int main (int argc, char* argv[])
{
    orvalis::tools::occupyClosedStandardStreams();

    // Every signal that would end the process ends the render at its next block instead, through
    // the same clean-up as any failure: Ctrl-C, a kill, a closed terminal or ssh session, and the
    // ones nobody means for a renderer.
    for (const int signal : { SIGINT, SIGTERM })
        handle (signal, stopRendering);
#if ! JUCE_WINDOWS
    for (const int signal : { SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL, SIGXCPU })
        handle (signal, stopRendering);
 #if JUCE_LINUX
    handle (SIGPWR, stopRendering);
    handle (SIGSTKFLT, stopRendering);
 #endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        handle (signal, stopRendering);
    // A closed pipe or a file grown past its limit is a failed write, said as such.
    std::signal (SIGPIPE, SIG_IGN);
    std::signal (SIGXFSZ, SIG_IGN);
    handle (SIGBUS, endAfterRemovingTemporaries);
#endif
    // A crash, or a kill that takes the form of one, cannot go on: its temporary files go first.
    for (const int signal : { SIGSEGV, SIGFPE, SIGILL, SIGABRT })
        handle (signal, endAfterRemovingTemporaries);
    orvalis::render::stopOnConsoleEvents();

    juce::ScopedJuceInitialiser_GUI juce; // fonts for the spectrogram's labels
    const orvalis::render::ConsoleShowsUtf8 console;
    const auto args = orvalis::render::commandLineArguments (argc, argv);

    try
    {
        const auto exitCode = run (args);
        // A listing or a "wrote" line that never reached its reader is a failure too (a batch
        // has said so already).
        if (exitCode == 0 && (std::fflush (stdout) != 0 || std::ferror (stdout) != 0))
            throw Failure { std::string ("cannot write to standard output: ") +
                                (errno == EBADF ? "it is closed" : std::strerror (errno)),
                            orvalis::render::unwritable };
        return exitCode;
    }
    catch (const Failure& error)
    {
        complain (juce::String::fromUTF8 (error.message.c_str()));
        return error.exitCode;
    }
}
