// The command-line tools' words and what they print, run as a user would, in a folder of their own.

#include "CommandLineTools.h"

#include "processor/ParameterTable.h"
#include "processor/PresetFile.h"
#include "processor/UserPresets.h"

#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

using namespace testing_support;

namespace
{
/** A stereo WAV of 64-bit floats, which the framework does not read. */
void writeFloat64Wav (const juce::File& file)
{
    // Written by hand as a canonical header and samples. The stream's writeInt, writeShort and
    // writeDouble are little-endian, which is the byte order WAV needs.
    juce::MemoryOutputStream wav;
    const int frames = 100, channels = 2, bytesPerSample = 8;
    wav.write ("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, and the samples add 100 * 2 * 8 = 1600, giving 1636.
    wav.writeInt (36 + frames * channels * bytesPerSample);
    wav.write ("WAVEfmt ", 8);
    wav.writeInt (16);
    wav.writeShort (3); // IEEE float
    wav.writeShort ((short) channels);
    wav.writeInt (48000);
    wav.writeInt (48000 * channels * bytesPerSample);
    wav.writeShort ((short) (channels * bytesPerSample));
    wav.writeShort (64);
    wav.write ("data", 4);
    wav.writeInt (frames * channels * bytesPerSample);
    for (int i = 0; i < frames * channels; ++i)
        wav.writeDouble (0.25);
    // A failed ASSERT returns from this helper only; the test that called it is marked as failed
    // but carries on.
    ASSERT_TRUE (file.replaceWithData (wav.getData(), wav.getDataSize()));
}
} // namespace

// Checks that the words are judged before their values and before any work. One case gives the
// renderer program 40, which is out of range, together with an unknown option, and the option is
// what it must complain about. An empty folder name after --lean has to count as no name at all.
TEST_F (Renderer, EveryToolAnswersHelpAndVersionAndRefusesAnUnknownOptionFirst)
{
    const auto input = juce::File (writeWav ("in.wav", noise (2, 480), 48000.0)).getFileName();
    // Taken after the input is written, so that in.wav belongs to the expected state and only what
    // a tool adds or removes shows up.
    const auto before = namesIn (folder);

    struct Case
    {
        const char* tool;
        juce::StringArray arguments;
        int exitCode;
        const char* startsWith; // stdout's for a success, stderr's for a refusal
    };
    // clang-format off
    const std::vector<Case> cases {
        { renderTool,  { "--help" },                                  0, "usage: orvalis-render" },
        { renderTool,  { "--version" },                               0, "orvalis-render 1." },
        { renderTool,  { "--frobnicate", input, "out.wav" },          2, "orvalis-render: unknown option --frobnicate" },
        { renderTool,  { "--list-programs", "--frobnicate" },         2, "orvalis-render: unknown option --frobnicate" },
        { renderTool,  { "--program", "40", "--frob", input, "o.wav" }, 2, "orvalis-render: unknown option --frob" },
        { presetsTool, { "--help" },                                  0, "usage: orvalis-presets" },
        { presetsTool, { "--version" },                               0, "orvalis-presets 1." },
        { presetsTool, { "--frobnicate" },                            2, "orvalis-presets: unknown option --frobnicate" },
        { presetsTool, { "made", "--frobnicate" },                    2, "orvalis-presets: unknown option --frobnicate" },
        { presetsTool, {},                                            2, "orvalis-presets: give one FOLDER" },
        { presetsTool, { "one", "two" },                              2, "orvalis-presets: give one FOLDER" },
        { iconTool,    { "--help" },                                  0, "usage: orvalis-icon" },
        { iconTool,    { "--version" },                               0, "orvalis-icon 1." },
        { iconTool,    { "--frobnicate", "64", "icon.png" },          2, "orvalis-icon: unknown option --frobnicate" },
        { iconTool,    { "64", "icon.png", "--size" },                2, "orvalis-icon: unknown option --size" },
        { bash,        { ORVALIS_CONFIGURE_SCRIPT },                  2, "usage: scripts/configure.sh [--lean] DIR" },
        { bash,        { ORVALIS_CONFIGURE_SCRIPT, "--lean" },        2, "usage: scripts/configure.sh [--lean] DIR" },
        { bash,        { ORVALIS_CONFIGURE_SCRIPT, "--lean", "" },    2, "usage: scripts/configure.sh [--lean] DIR" },
        { bash,        { ORVALIS_CONFIGURE_SCRIPT, "--help" },        0, "usage: scripts/configure.sh [--lean] DIR" },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tool) + " " + c.arguments.joinIntoString (" "));
        const auto result = runTool (c.tool, c.arguments, folder);
        EXPECT_EQ (result.exitCode, c.exitCode);
        const auto& said = c.exitCode == 0 ? result.out : result.err;
        // What the tool said, not a debug build's banner.
        EXPECT_TRUE (toolLines (said).joinIntoString ("\n").startsWith (c.startsWith))
            << "stdout: " << result.out << "\nstderr: " << result.err;
        // A refusal is a single line on stderr with stdout left empty, so a script that reads
        // stdout never takes an error for a result.
        if (c.exitCode != 0)
        {
            EXPECT_EQ (toolLines (result.err).size(), 1) << result.err;
            EXPECT_EQ (result.out, "");
        }
        // Several refused cases name an output file. One that appeared here would mean the tool
        // had started work before it finished checking its words.
        EXPECT_EQ (namesIn (folder), before) << "it touched the folder it ran in";
    }
}

TEST_F (Renderer, EveryOptionTheHelpListsIsKnownToTheRenderer)
{
    // The words are checked before they are read, from a list of their own: none may be missing.
    const auto help = runTool (renderTool, { "--help" }, folder).out;
    juce::StringArray options; // the first word of each name in the list of options
    // Option lines are indented by two spaces. The indent is trimmed first, because the cut at the
    // next double space, which drops the description, would otherwise leave nothing. A line such
    // as "  -a, --bb N  text" becomes "-a, --bb N" and yields "-a" and "--bb". The bare "--" is
    // skipped, as it ends the options and is not one itself.
    for (const auto& line : juce::StringArray::fromLines (help))
        if (line.startsWith ("  -"))
            for (const auto& name :
                 juce::StringArray::fromTokens (line.trim().upToFirstOccurrenceOf ("  ", false, false), ",", ""))
                if (const auto word = name.trim().upToFirstOccurrenceOf (" ", false, false); word != "--")
                    options.add (word);
    // Without a minimum, a change in the help's layout could leave the list empty and the loop
    // below would pass without checking anything.
    ASSERT_GT (options.size(), 20) << help;
    for (const auto& option : options)
    {
        // The "1" serves as a value for the options that take one. The run may well fail for other
        // reasons, as this test writes no in.wav, so only the complaint about an unknown option
        // counts and the exit code is not looked at.
        const auto result = runTool (renderTool, { option, "1", "in.wav", "out.wav" }, folder);
        EXPECT_FALSE (result.err.contains ("unknown option")) << option << ": " << result.err;
    }
}

TEST_F (Renderer, AfterADoubleDashEveryWordIsAFile)
{
    // Inputs named like the options that act alone; each renders as any other file would.
    const auto audio = noise (2, 4800);
    const juce::StringArray words { "--help", "--version", "--list-programs", "--list-params", "-j" };
    for (const auto& word : words)
    {
        SCOPED_TRACE (word);
        // The file's name is the bare word, with no extension, so the renderer has to recognise
        // the audio by its content.
        writeWav (word, audio, 48000.0);
        const auto result = runTool (renderTool, { "--quiet", "--", word, word + ".wav" }, folder);
        EXPECT_EQ (result.exitCode, 0) << result.out << result.err;
        // The exit code alone would not do: a renderer that still took "--help" as an option would
        // print its usage and exit with 0 too. Only a real render says "wrote".
        EXPECT_TRUE (result.out.startsWith ("wrote ")) << result.out;
        ASSERT_TRUE (folder.getChildFile (word + ".wav").existsAsFile());
        EXPECT_EQ (read (path (word + ".wav")).getNumSamples(), 4800);
    }

    // A batch too, and the demo's output.
    auto batch = juce::StringArray { "--quiet", "--out-dir", "outs", "--" };
    batch.addArray (words);
    const auto result = runTool (renderTool, batch, folder);
    EXPECT_EQ (result.exitCode, 0) << result.err;
    // One line for each input is expected, so none of the five may be swallowed as an option.
    EXPECT_EQ (juce::StringArray::fromLines (result.out.trimEnd()).size(), words.size()) << result.out;
    // The demo takes no input, so the single word after the double dash is its output.
    const auto demo = runTool (renderTool, { "--demo", "--quiet", "--", "--version.wav" }, folder);
    EXPECT_EQ (demo.exitCode, 0) << demo.err;
    EXPECT_TRUE (demo.out.startsWith ("wrote ")) << demo.out;

    // The presets tool makes the folder it is given, whatever its name.
    const auto made = runTool (presetsTool, { "--", "--version-1" }, folder);
    EXPECT_EQ (made.exitCode, 0) << made.err;
    // One preset file for each of the 30 built-in programs; the count changes here when a program
    // is added or removed.
    EXPECT_EQ (folder.getChildFile ("--version-1").getNumberOfChildFiles (juce::File::findFiles, "*.vstpreset"), 30);
}

TEST_F (Renderer, TheManualPageDescribesEveryOptionTheHelpLists)
{
    const auto help = run ({ "--help" });
    ASSERT_EQ (help.exitCode, 0);
    const auto page = juce::File (ORVALIS_MAN_PAGE).loadFileAsString();
    ASSERT_TRUE (page.contains (".SH OPTIONS"));

    // Every option the help names, spelt as roff spells it ("--out-dir" is "\-\-out\-dir").
    juce::StringArray options;
    // Splitting at brackets, bars and commas as well as spaces also catches options in the usage
    // line, such as one written "[--lean]". Words with capitals, digits or an equals sign are
    // dropped, and so is a lone "-". An option met both in the usage and in the list is kept once.
    for (const auto& word : juce::StringArray::fromTokens (help.output, " \n,|[]", ""))
        if (word.startsWith ("-") && word.length() > 1 && word.containsOnly ("-abcdefghijklmnopqrstuvwxyz"))
            options.addIfNotAlreadyThere (word);
    ASSERT_GT (options.size(), 20);

    // Only the text between the two headings counts, so an option that is merely mentioned
    // elsewhere on the page does not pass as described. If no EXIT heading followed, the section
    // would run to the end of the page.
    const auto section =
        page.fromFirstOccurrenceOf (".SH OPTIONS", false, false).upToFirstOccurrenceOf (".SH EXIT", false, false);
    for (const auto& option : options)
        EXPECT_TRUE (section.contains (option.replace ("-", "\\-"))) << option << " is not in the manual page";
}

// Each case is one request that must fail before it leaves an output behind. Numbers sit just
// outside a limit (0.9501 against 0.95) or beyond what a float can hold (1e39), and both must give
// the same range message. Values between two choices, such as routing=1.5, are refused and not
// rounded.
TEST_F (Renderer, BadRequestsSayWhyOnOneLineAndExitNonZero)
{
    const auto stereo = writeWav ("in.wav", noise (2, 4800), 48000.0);
    folder.getChildFile ("noise.wav").replaceWithText ("this is not audio");
    ASSERT_TRUE (folder.getChildFile ("folder.wav").createDirectory());
    writeFloat64Wav (folder.getChildFile ("double.wav"));
    // Reading one blocks until a writer comes, which none does.
    ASSERT_EQ (mkfifo (path ("pipe.wav").toRawUTF8(), 0600), 0);
    // The cases share this output path and none may create it, which is checked after each run.
    const auto out = path ("out.wav");

    struct Case
    {
        juce::StringArray arguments;
        // The cases follow one scheme: 2 for a request that is wrong in itself, 3 for an input
        // that cannot be used and 4 for an output that cannot be written. Where two things are
        // wrong the order matters: a stereo input with --mono-out and a missing output folder
        // gives 2, so the input is held against the options before the output is tried.
        int exitCode;
        // Text that must occur somewhere in the message, usually the option, the file or the
        // permitted range, so the wording around it may change freely.
        const char* mentions;
    };
    // clang-format off
    const std::vector<Case> cases {
        { {},                                                      2, "INPUT" },
        { { stereo },                                              2, "INPUT" },
        { { "--frobnicate", stereo, out },                         2, "--frobnicate" },
        { { "--program", "31", stereo, out },                      2, "1 to 30" },
        { { "--program", "0", stereo, out },                       2, "1 to 30" },
        { { "--set", "mix=2", stereo, out },                       2, "0 .. 1" },
        { { "--set", "output=-19", stereo, out },                  2, "-18 .. 12" },
        { { "--set", "a_fb=0.9501", stereo, out },                 2, "0 .. 0.95" },
        { { "--set", "a_fb=1e39", stereo, out },                   2, "0 .. 0.95" },
        { { "--set", "output=-1e300", stereo, out },               2, "-18 .. 12" },
        { { "--set", "routing=4", stereo, out },                   2, "3=Dual In" },
        { { "--set", "routing=1.5", stereo, out },                 2, "routing takes" },
        { { "--set", "bypass=0.5", stereo, out },                  2, "0=off" },
        { { "--playing", stereo, out },                            2, "--bpm" },
        { { "--ppq", "4", stereo, out },                           2, "--bpm" },
        { { "--scale", "2", stereo, out },                         2, "--snapshot" },
        { { "--snapshot", path ("p.png"), "--tail", "1" },         2, "--tail" },
        { { "--snapshot", path ("p.png"), "--bits", "16" },        2, "--bits" },
        { { path (""), out },                                      3, "is a directory" },
        { { stereo, path ("folder.wav") },                         4, "is a directory" },
        { { path ("double.wav"), out },                            3, "64-bit float" },
        { { path ("pipe.wav"), out },                              3, "is a named pipe" },
        { { "--state", path ("pipe.wav"), stereo, out },           3, "is a named pipe" },
        { { "/dev/null", out },                                    3, "is a device" },
        { { "--out-dir", path ("batch"), path ("pipe.wav") },      3, "is a named pipe" },
        { { "--program", "No Such Thing", stereo, out },           2, "No Such Thing" },
        { { "--set", "nope=1", stereo, out },                      2, "nope" },
        { { "--set", "mix=loud", stereo, out },                    2, "loud" },
        { { "--set", "mix", stereo, out },                         2, "ID=VALUE" },
        { { "--block", "0", stereo, out },                         2, "--block" },
        { { "--block", "65537", stereo, out },                     2, "--block" },
        { { "--block", "1.5", stereo, out },                       2, "--block" },
        { { "--bits", "20", stereo, out },                         2, "--bits" },
        { { "--bpm", "fast", stereo, out },                        2, "fast" },
        { { "--tail", "-1", stereo, out },                         2, "--tail" },
        { { path ("missing.wav"), out },                           3, "missing.wav" },
        { { path ("noise.wav"), out },                             3, "noise.wav" },
        { { stereo, stereo },                                      2, "same file" },
        { { stereo, path ("out.mp3") },                            2, "out.mp3" },
        { { "--bits", "32", stereo, path ("out.flac") },           2, "FLAC" },
        { { "--mono-out", stereo, out },                           2, "mono" },
        { { "--mono-out", stereo, "/nonexistent-folder/out.wav" }, 2, "in.wav is stereo" },
        { { "--spectrogram", "/nonexistent-folder/s.png", stereo, out }, 4, "nonexistent-folder" },
        { { stereo, "/nonexistent-folder/out.wav" },               4, "nonexistent-folder" },
        { { "--demo" },                                            2, "OUTPUT" },
        { { "--state", stereo, "--program", "1", stereo, out },    2, "--program" },
        { { "--format", "mp3", "--out-dir", path (""), stereo },   2, "--format" },
        { { "-j", "0", "--out-dir", path (""), stereo },           2, "-j" },
        { { "--format", "flac", stereo, out },                     2, "--out-dir" },
        { { "--out-dir", path (""), "--demo" },                    2, "--demo" },
        { { "--out-dir", path ("") },                              2, "INPUT" },
        { { "--snapshot", path ("p.png"), "--scale", "5" },        2, "--scale" },
        { { "--snapshot", path ("p.png"), "--scale", "0.5" },      2, "--scale" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = run (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode);
        // The trailing newline is trimmed first, so that it does not count as a second, empty
        // line.
        const auto lines = juce::StringArray::fromLines (result.output.trimEnd());
        EXPECT_EQ (lines.size(), 1) << result.output;
        // Indexing a StringArray out of range gives an empty string, so a run that prints nothing
        // fails this check and does not crash.
        EXPECT_TRUE (lines[0].startsWith ("orvalis-render: ")) << result.output;
        EXPECT_TRUE (result.output.contains (c.mentions)) << result.output;
        EXPECT_FALSE (juce::File (out).exists());
    }
}

TEST_F (Renderer, ListsProgramsAndParameters)
{
    const auto programs = run ({ "--list-programs" });
    EXPECT_EQ (programs.exitCode, 0);
    const auto lines = juce::StringArray::fromLines (programs.output.trimEnd());
    // The renderer lists the user's presets after the built-in programs, so exactly 30 lines also
    // means that no earlier test left a preset behind.
    ASSERT_EQ (lines.size(), 30);
    EXPECT_TRUE (lines[0].contains ("Twin Orbit"));
    EXPECT_TRUE (lines[29].contains ("Vornel Ride"));

    const auto parameters = run ({ "--list-params" });
    // One line for each parameter, so a new parameter is covered without a change here.
    EXPECT_EQ (juce::StringArray::fromLines (parameters.output.trimEnd()).size(), (int) Parameters::count);
    EXPECT_TRUE (parameters.output.contains ("a_rate")) << parameters.output;
    EXPECT_TRUE (parameters.output.contains ("Hz"));

    // Both ends of every range as the listing prints it are taken, in one render each.
    const auto input = writeWav ("in.wav", noise (2, 480), 48000.0);
    juce::StringArray lowest, highest;
    for (const auto& line : juce::StringArray::fromLines (parameters.output.trimEnd()))
    {
        const auto words = juce::StringArray::fromTokens (line, false);
        // The range is found by its ".." standing as a word of its own, with the limits as the
        // words on either side. A line that starts with "output" and holds "-18 .. 12" gives
        // "output=-18" and "output=12". indexOf returns -1 for a line without a range, and that
        // line is skipped.
        const auto dots = words.indexOf ("..");
        if (dots < 1)
            continue;
        lowest.addArray ({ "--set", words[0] + "=" + words[dots - 1] });
        highest.addArray ({ "--set", words[0] + "=" + words[dots + 1] });
    }
    // Keeps the two renders below from passing on an empty list if the listing's format changes.
    ASSERT_GT (lowest.size(), 20);
    // Setting the low ends together and the high ends together takes two renders instead of two
    // for each parameter. It also shows that a printed limit, once rounded for display, is still
    // accepted when typed back.
    for (auto arguments : { lowest, highest })
    {
        arguments.addArray ({ "--quiet", input, path ("ends.wav") });
        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
    }

    // The version is spelt out here, so a change of version has to be made in this line as well.
    EXPECT_TRUE (run ({ "--version" }).output.contains ("1.2.0"));
}

TEST_F (Renderer, TextFromFilesIsPrintedWithItsControlCharactersEscaped)
{
    namespace presets = orvalis::presets;
    // Looks for the control codes below 0x20 and from 0x7f to 0x9f, leaving newlines out because
    // output consists of lines. It walks characters and not bytes: the curly quote U+2019 is
    // stored as e2 80 99, whose last two bytes fall in that range, yet it is rightly passed over.
    const auto hasControls = [] (const juce::String& text) {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (const auto c = p.getAndAdvance(); (c < 0x20 && c != '\n') || (c >= 0x7f && c < 0xa0))
                return true;
        return false;
    };
    VornelProcessor processor;
    juce::MemoryBlock state;
    // A real state, so both presets made from it below are well formed apart from what the test
    // changes.
    processor.getStateInformation (state);

    // Another plug-in's preset, as far as its class field goes, that retitles and clears a terminal.
    auto foreign = presets::write (state, "Foreign");
    // The literal is split before "2J" because a hex escape takes as many hex digits as follow it,
    // and would otherwise read the 2 as part of \x9b.
    const char hostile[] = "\x1b]0;owned\x07\x1b[2J\x1b[H\n32  Evil\x9b"
                           "2J";
    // The class field is the 32 bytes from offset 8. The text is 29 bytes without its terminating
    // zero, so it fits, and the spaces written first fill the other three. Longer text would run
    // into the fields behind it.
    std::memset (static_cast<char*> (foreign.getData()) + 8, ' ', 32);
    std::memcpy (static_cast<char*> (foreign.getData()) + 8, hostile, sizeof (hostile) - 1);
    const auto foreignFile = folder.getChildFile ("foreign.vstpreset");
    ASSERT_TRUE (foreignFile.replaceWithData (foreign.getData(), foreign.getSize()));

    // The words the panel shows for it.
    juce::String why;
    EXPECT_FALSE (presets::read (foreign, why).has_value());
    // The class field comes back in capitals, hence OWNED, while the escapes keep their lowercase
    // digits. Both must match exactly.
    EXPECT_TRUE (why.contains ("\\x1b]0;OWNED\\x07\\x1b[2J")) << why;
    EXPECT_FALSE (hasControls (why)) << why;

    const auto input = writeWav ("in.wav", noise (2, 480), 48000.0);
    const auto refused = runTool (renderTool, { "--state", foreignFile.getFullPathName(), input, "o.wav" }, folder);
    EXPECT_EQ (refused.exitCode, 3);
    // The class field holds a newline, so a message that passed it through would take up two
    // lines.
    EXPECT_EQ (toolLines (refused.err).size(), 1) << refused.err;
    EXPECT_TRUE (refused.err.contains ("another plug-in")) << refused.err;
    EXPECT_FALSE (hasControls (refused.err)) << refused.err;

    // A name that would print a line of its own, as a file name holds it.
    const auto userFolder = presets::userFolder();
    // Checked before anything is created there, because the folder is to be removed afterwards and
    // must therefore lie inside the home directory in use.
    ASSERT_TRUE (userFolder.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
    // Set up before the folder is made, so it is already in place if a later ASSERT leaves the
    // test early.
    const RemovedAtTheEnd cleanup { userFolder };
    ASSERT_TRUE (userFolder.createDirectory());
    const juce::String evil ("Calm\n32  Evil\x1b[2J");
    const auto bytes = presets::write (state, evil);
    ASSERT_TRUE (userFolder.getChildFile (evil + ".vstpreset").replaceWithData (bytes.getData(), bytes.getSize()));

    const auto listing = runTool (renderTool, { "--list-programs" }, folder);
    EXPECT_EQ (listing.exitCode, 0) << listing.err;
    const auto lines = toolLines (listing.out);
    // The 30 built-in programs and the one preset just written.
    ASSERT_EQ (lines.size(), 31) << listing.out;
    // Passed through raw, the newline would end entry 31 after "Calm" and let the rest pose as an
    // entry 32. Escaped as \x0a, it keeps the whole name on one line.
    EXPECT_EQ (lines[30], "31  Calm\\x0a32  Evil\\x1b[2J  (user preset)");
    EXPECT_FALSE (hasControls (listing.out)) << listing.out;

    // And a file's name on stderr, here an input that is no audio.
    const auto named = folder.getChildFile ("noise\x1b[2J.wav");
    ASSERT_TRUE (named.replaceWithText ("not audio"));
    const auto unreadable = runTool (renderTool, { named.getFileName(), "o.wav" }, folder);
    EXPECT_EQ (unreadable.exitCode, 3);
    EXPECT_TRUE (unreadable.err.contains ("noise\\x1b[2J.wav")) << unreadable.err;
    EXPECT_FALSE (hasControls (unreadable.err)) << unreadable.err;
}

TEST_F (Renderer, TheProgressBarEndsItsLineBeforeWhatFollows)
{
    // The bar shows only on a terminal: `script` gives the renderer one.
    if (std::system ("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no script(1) to give the renderer a terminal";
    const auto input = writeWav ("in.wav", noise (2, 48000, 9), 48000.0);
    // The -c option runs the command on a terminal of its own, and -e passes on its exit code, so
    // the check below sees a failed render. The recording goes to /dev/null, while what the
    // terminal shows is redirected into typescript.txt. The paths sit in single quotes inside
    // double quotes, so they must not contain quotes or dollar signs.
    const auto command = "script -qec \"'" + juce::String (ORVALIS_RENDER_PATH) + "' --tail 6 '" + input + "' '" +
                         path ("out.wav") + "'\" /dev/null >'" + path ("typescript.txt") + "'";
    ASSERT_EQ (std::system (command.toRawUTF8()), 0);
    const auto seen = folder.getChildFile ("typescript.txt").loadFileAsString();
    EXPECT_TRUE (seen.contains ("100%")) << seen;
    // A terminal usually turns a newline into carriage return and newline, so both forms are
    // accepted. Asking for "wrote" straight after the line break shows that the bar ended at 100%
    // and that the message did not land on the bar's own line.
    EXPECT_TRUE (seen.contains ("100%\r\nwrote ") || seen.contains ("100%\nwrote ")) << seen;
}
