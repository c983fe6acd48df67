/*
 * Turns command-line arguments into checked options in two passes, ending at the first bad one
 * through fail. The first pass picks out requests for help, version or listings, and steps over
 * option values without judging them. The second reads each option into Options, then checks
 * combinations once the loop is done, since options may come in any order. It settles what the run
 * will do in a fixed sequence: a panel picture, a batch into a folder, then a single render. Its
 * checks rely on fail not returning, as the code after them assumes they passed.
 */
#include "Options.h"

#include "CommandLine.h"
#include "Parameters.h"

#include "processor/PluginProcessor.h"
#include "processor/UserPresets.h"

#include <algorithm>

namespace orvalis::render
{
namespace
{
/** The user preset a --program names: by its number after the factory programs, or its name
    (with its sub-folder, or without where that is enough). A name several presets go by is
    refused, naming them.
*/
std::optional<orvalis::presets::Entry> userPreset (const juce::String& numberOrName)
{
    // The order of this list gives the presets their numbers, so both the lookup by number and the
    // numbers in the message below must use this same list.
    const auto presets = orvalis::presets::list (orvalis::presets::userFolder());
    const auto trimmed = numberOrName.trim();
    if (trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789"))
    {
        // Presets count on from the factory programs: with numPrograms at 30, "31" gives index 0.
        // The limit of six digits keeps the conversion within an int; anything longer becomes -1
        // and fails the range check.
        const auto index = trimmed.length() <= 6 ? trimmed.getIntValue() - VornelProcessor::numPrograms - 1 : -1;
        if (index >= 0 && index < (int) presets.size())
            return presets[(size_t) index];
        // Digits alone are always taken as a number, so one out of range ends here and is not
        // tried as a name.
        return std::nullopt;
    }
    const auto found = orvalis::presets::find (presets, trimmed);
    if (found.size() > 1)
    {
        juce::StringArray named;
        for (const auto& entry : found)
        {
            // A match found by name does not carry its number, so it is looked up again in the
            // full list by its file. The third preset in the list, with 30 factory programs, is
            // shown as 33.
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
} // namespace

// Runs before parse so that --help is answered even when a value elsewhere is bad: "--bpm 0
// --help" shows the help, though parse would refuse the 0. An unknown option is still refused
// here.
Request scan (const juce::StringArray& args)
{
    // These two lists must cover the options parse handles: one missing here is refused before
    // parse sees it, and one in the wrong list makes its value, or the argument after it, be
    // misread.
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
        // Stepping over the value means "--program --help" does not ask for help. With no value
        // left the loop just ends, and parse reports what is missing.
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

// Expects to run after scan has found no listing or help to print, and passes over those four
// options.
Options parse (const juce::StringArray& args)
{
    Options options;
    juce::StringArray positional;

    // Takes the index by reference and moves it onto the value, so the loop's own step then goes
    // past it. Call it once per option, since each call consumes an argument.
    const auto valueAfter = [&args] (int& i) -> juce::String {
        if (i + 1 >= args.size())
            fail (args[i] + " needs a value");
        return args[++i];
    };
    const auto file = [] (const juce::String& path) { return fileNamed (path); };

    // After "--" each argument is a file name, even one such as "--demo", which is then neither
    // obeyed nor noted as an audio option.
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
            // Factory programs are tried first, so a user preset that findProgram's answer hides
            // has to be given by its number.
            const auto name = valueAfter (i);
            options.settings.program = findProgram (name);
            if (! options.settings.program.has_value())
            {
                const auto preset = userPreset (name);
                if (! preset.has_value())
                    fail ("unknown program '" + name +
                          "': give its number, 1 to 30 for the factory's and on from 31 for the user presets, "
                          "or its name (see --list-programs)");
                // Kept apart from options.state until the loop is over, so that a --state given as
                // well can still be told from it.
                options.programPreset = preset->file;
            }
        }
        else if (arg == "--set")
            options.settings.parameters.push_back (parameterSetting (valueAfter (i)));
        else if (arg == "--block")
        {
            // Checked as a double before the cast, so 512.5 is refused rather than cut to 512, and
            // the result fits an int.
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
            // Compared as text, so "24.0" and "024" are refused too.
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

    // Must come before the preset's file is copied into options.state, or each user preset would
    // look like a clash with --state.
    if (options.state != juce::File() &&
        (options.settings.program.has_value() || options.programPreset != juce::File()))
        fail ("--state and --program both choose the starting sound; give one");
    // From here a user preset is a saved state like any other, which also brings it under the
    // caller's checks against overwriting that file.
    if (options.programPreset != juce::File())
        options.state = options.programPreset;
    if (options.transportGiven && ! options.settings.bpm.has_value())
        fail ("--playing and --ppq need --bpm, which simulates the host's transport");
    if (options.scaleGiven && options.snapshot == juce::File())
        fail ("--scale is for --snapshot; audio has no scale");

    // A picture needs no input or output, so this case returns before the positional arguments are
    // counted.
    if (options.snapshot != juce::File())
    {
        if (! positional.isEmpty())
            fail ("--snapshot draws the panel only: give no audio files");
        // When no folder was given, audioOnly cannot be empty here, so its first entry exists.
        // "--tail 2 --snapshot a.png" is refused with --tail named.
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

    // Only a single render gets this far, as the batch case has returned.
    if (options.format.has_value() || options.jobs.has_value())
        fail ("--format and -j are for --out-dir; a single OUTPUT's name gives its format");

    // The output is the last positional argument: index 0 with --demo, index 1 after an input.
    const int expected = options.demo ? 1 : 2;
    if (positional.size() != expected)
        fail (options.demo ? "--demo takes one OUTPUT file" : "give an INPUT and an OUTPUT file (see --help)");

    if (! options.demo)
        options.input = file (positional[0]);
    options.output = file (positional[expected - 1]);
    return options;
}
} // namespace orvalis::render
