// The Windows build's renderer and preset tool, run under Wine beside this build's own: the same
// requests must give the same sound, the same answers and the same presets.

#include "WindowsPrograms.h"

#include "processor/FactoryPrograms.h"
#include "processor/PresetFile.h"
#include "processor/UserPresets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace testing_support;
using namespace windows_programs;

namespace
{
/** A Windows program's lines as this system's program would print them: its own line ends, and
    the paths it was given in Wine's form back in this system's.
*/
juce::String asLinuxPrints (juce::String text, const juce::File& folder)
{
    const auto linux = folder.getFullPathName();
    text = text.removeCharacters ("\r").replace ("Z:" + linux.replaceCharacter ('/', '\\'), linux);
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (text))
        lines.add (line.contains (linux) ? line.replaceCharacter ('\\', '/') : line);
    return lines.joinIntoString ("\n");
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}
} // namespace

class WindowsRenderer : public Renderer
{
protected:
    void SetUp() override
    {
        Renderer::SetUp();
        ASSERT_TRUE (windowsPrograms.getChildFile ("orvalis-render.exe").existsAsFile()) << ORVALIS_WINDOWS_DIR;
    }

    /** The arguments for each renderer: a word starting with @ names a file in the test's folder. */
    void spell (const juce::StringArray& words, juce::StringArray& linux, juce::StringArray& windows) const
    {
        for (const auto& word : words)
        {
            linux.add (word.startsWith ("@") ? path (word.substring (1)) : word);
            windows.add (word.startsWith ("@") ? forWine (path (word.substring (1))) : word);
        }
    }

    /** Runs one request through both renderers, each writing its own output, and compares the sound. */
    void expectTheSameSound (const juce::StringArray& request, const juce::String& extension)
    {
        SCOPED_TRACE (request.joinIntoString (" ") + " -> " + extension);
        juce::StringArray linuxArguments { "--quiet" }, windowsArguments { "--quiet" };
        spell (request, linuxArguments, windowsArguments);
        linuxArguments.add (path ("linux" + extension));
        windowsArguments.add (forWine (path ("windows" + extension)));

        const auto linux = run (linuxArguments);
        const auto windows = windowsRenderer (windowsArguments);
        ASSERT_EQ (linux.exitCode, 0) << linux.output;
        ASSERT_EQ (windows.exitCode, 0) << windows.output;

        double linuxRate = 0.0, windowsRate = 0.0;
        const auto a = read (path ("linux" + extension), &linuxRate);
        const auto b = read (path ("windows" + extension), &windowsRate);
        ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
        EXPECT_EQ (linuxRate, windowsRate);
        const auto difference = largestDifference (a, b);
        EXPECT_LE (difference, 1.0e-5f);
        std::printf ("largest difference, Windows against Linux: %g\n", (double) difference);
    }
};

TEST_F (WindowsRenderer, RendersWhatLinuxRenders)
{
    expectTheSameSound ({ "--demo", "--program", "Twin Orbit" }, ".wav");

    writeWav ("in.wav", noise (2, 44100 * 3, 11, 0.7f), 44100.0, 24);
    writeWav ("mono.wav", noise (1, 44100 * 2, 12, 0.9f), 44100.0, 16);
    const auto edited = editedState();
    ASSERT_TRUE (folder.getChildFile ("edited.state").replaceWithData (edited.getData(), edited.getSize()));

    // Each path of the engine a render can take: the programs' own variety, tempo lock, the
    // oversampled colour, a state saved here, a mono file, integer and AIFF output.
    expectTheSameSound ({ "--program", "Underwater", "--tail", "1", "@in.wav" }, ".wav");
    expectTheSameSound ({ "--program", "Feedback Scream", "--set", "stages=1", "@in.wav" }, ".wav");
    expectTheSameSound (
        { "--program", "Pulsar (Synced)", "--bpm", "128", "--playing", "--ppq", "3.5", "--block", "333", "@in.wav" },
        ".wav");
    expectTheSameSound ({ "--program", "Tape Room", "--clean-colour", "--bits", "24", "@in.wav" }, ".wav");
    expectTheSameSound ({ "--state", "@edited.state", "@in.wav" }, ".aiff");
    // A preset saved on Linux, named in another script, is the same sound on Windows.
    const auto preset =
        orvalis::presets::write (edited, juce::CharPointer_UTF8 ("\xe5\xa4\x9c\xe3\x81\xae\xe6\xb3\xa2 / Night"));
    ASSERT_TRUE (folder.getChildFile ("edited.vstpreset").replaceWithData (preset.getData(), preset.getSize()));
    expectTheSameSound ({ "--state", "@edited.vstpreset", "@in.wav" }, ".wav");
    expectTheSameSound ({ "--program", "Bass Sweeper", "--mono-out", "@mono.wav" }, ".wav");
}

TEST_F (WindowsRenderer, PresetsWrittenOnWindowsLoadHereAsTheProgramsTheyHold)
{
    // The factory programs, written as preset files by the Windows build of the preset tool.
    const auto written = folder.getChildFile ("from-windows");
    const auto made = wine ({ ORVALIS_WINDOWS_PRESET_TOOL, forWine (written.getFullPathName()) });
    ASSERT_EQ (made.exitCode, 0) << made.output;

    for (int i = 0; i < VornelProcessor::numPrograms; ++i)
    {
        const auto file = written.getChildFile (orvalis::presets::fileNameFor (orvalis::kPrograms[(size_t) i].name));
        SCOPED_TRACE (file.getFileName());
        juce::String why;
        const auto state = orvalis::presets::load (file, why);
        ASSERT_TRUE (state.has_value()) << why;

        VornelProcessor loaded, expected;
        ASSERT_TRUE (loaded.restoreState (state->state.getData(), (int) state->state.getSize()));
        expected.setCurrentProgram (i);
        EXPECT_EQ (loaded.getCurrentProgram(), i);
        for (int p = 0; p < expected.getParameters().size(); ++p)
            EXPECT_NEAR (loaded.getParameters()[p]->getValue(), expected.getParameters()[p]->getValue(), 1e-6f) << p;
    }
}

TEST_F (WindowsRenderer, RefusesWhatLinuxRefusesWithTheSameLineAndCode)
{
    ASSERT_TRUE (folder.getChildFile ("text.txt").replaceWithText ("not audio"));
    const auto input = writeWav ("in.wav", noise (2, 4800), 48000.0);

    struct Case
    {
        juce::StringArray arguments; // a word starting with @ names a file in the test's folder
        juce::String windowsSays;    // where the Windows build says otherwise, what it says
    };
    // clang-format off
    const std::vector<Case> cases {
        { {},                                                       {} },
        { { "--demo", "--program", "31", "@out.wav" },              {} },
        { { "--demo", "--program", "Nowhere", "@out.wav" },         {} },
        { { "--demo", "--block", "0", "@out.wav" },                 {} },
        { { "--demo", "--set", "nonsense=1", "@out.wav" },          {} },
        { { "--demo", "--set", "mix=2", "@out.wav" },               {} },
        { { "--demo", "--bpm", "fast", "@out.wav" },                {} },
        { { "--demo", "--state", "@text.txt", "@out.wav" },         {} },
        { { "@missing.wav", "@out.wav" },                           {} },
        { { "@in.wav", "@nowhere/out.wav" },                        {} },
        { { "@in.wav", "@out.mp3" },                                {} },
        { { "@text.txt", "@out.wav" },                              {} },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        juce::StringArray linuxArguments { "--quiet" }, windowsArguments { "--quiet" };
        spell (c.arguments, linuxArguments, windowsArguments);

        const auto linux = run (linuxArguments);
        const auto windows = windowsRenderer (windowsArguments);
        EXPECT_NE (linux.exitCode, 0);
        EXPECT_EQ (windows.exitCode, linux.exitCode);
        const auto said = asLinuxPrints (windows.output, folder).trimEnd();
        EXPECT_EQ (toolLines (said).size(), 1) << said;
        if (c.windowsSays.isEmpty())
            EXPECT_EQ (said, linux.output.trimEnd());
        else
            EXPECT_EQ (said, c.windowsSays.replace ("@", folder.getFullPathName() + "/"));
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists()) << "no output is left behind";
    }
}

TEST_F (WindowsRenderer, ReadsAndWritesFilesNamedInAnyScript)
{
    // No one ANSI code page spells all of these, and Windows gives main() its words in one.
    const auto input = juce::String::fromUTF8 ("Caf\xc3\xa9 \xe3\x83\x89\xe3\x83\xa9\xe3\x83\xa0.wav");
    const auto output = juce::String::fromUTF8 ("\xc3\x9c"
                                                "bung \xd0\xb7\xd0\xb2\xd1\x83\xd0\xba.wav");
    const auto missing = juce::String::fromUTF8 ("\xe7\x84\xa1\xe3\x81\x84.wav");
    writeWav (input, noise (2, 44100, 13, 0.7f), 44100.0, 24);

    const auto linux = run ({ "--quiet", "--program", "Twin Orbit", path (input), path ("linux.wav") });
    const auto windows =
        windowsRenderer ({ "--quiet", "--program", "Twin Orbit", forWine (path (input)), forWine (path (output)) });
    ASSERT_EQ (linux.exitCode, 0) << linux.output;
    ASSERT_EQ (windows.exitCode, 0) << windows.output;
    EXPECT_EQ (asLinuxPrints (windows.output, folder).trimEnd(), "wrote " + path (output));
    const auto a = read (path ("linux.wav"));
    const auto b = read (path (output));
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    EXPECT_LE (largestDifference (a, b), 1.0e-5f);

    // A refusal names the file as it is called, too.
    const auto linuxRefusal = run ({ "--quiet", path (missing), path ("out.wav") });
    const auto windowsRefusal = windowsRenderer ({ "--quiet", forWine (path (missing)), forWine (path ("out.wav")) });
    EXPECT_NE (linuxRefusal.exitCode, 0);
    EXPECT_EQ (windowsRefusal.exitCode, linuxRefusal.exitCode);
    EXPECT_EQ (asLinuxPrints (windowsRefusal.output, folder).trimEnd(), linuxRefusal.output.trimEnd());
}

TEST_F (WindowsRenderer, TakesNamesAsWindowsDoes)
{
    const auto input = forWine (writeWav ("in.wav", noise (2, 4800), 48000.0));
    const auto windowsPath = [this] (const juce::String& name) {
        return forWine (path (name)).replaceCharacter ('/', '\\');
    };

    // The prefix that lifts the length limit on a path.
    const auto prefixed = windowsRenderer ({ "--quiet", input, "\\\\?\\" + windowsPath ("prefixed.wav") });
    EXPECT_EQ (prefixed.exitCode, 0) << prefixed.output;
    EXPECT_TRUE (folder.getChildFile ("prefixed.wav").existsAsFile());
    const auto prefixedInput = windowsRenderer ({ "--quiet", input, "\\\\?\\" + windowsPath ("in.wav") });
    EXPECT_EQ (prefixedInput.exitCode, 2);
    EXPECT_TRUE (prefixedInput.output.contains ("same file as INPUT")) << prefixedInput.output;

    // A drive-relative name, against that drive's current folder: where Wine starts the program.
    const auto startedIn = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (folder.setAsCurrentWorkingDirectory());
    const auto driveRelative = windowsRenderer ({ "--quiet", input, "Z:relative.wav" });
    ASSERT_TRUE (startedIn.setAsCurrentWorkingDirectory());
    EXPECT_EQ (driveRelative.exitCode, 0) << driveRelative.output;
    EXPECT_TRUE (folder.getChildFile ("relative.wav").existsAsFile());

    // Device names, in any case and with any extension, are no files.
    for (const auto* name : { "CON.wav", "nul.wav", "Com1.aiff", "lpt9.wav", "aux.take.wav", "CONOUT$.wav" })
    {
        SCOPED_TRACE (name);
        const auto result = windowsRenderer ({ "--quiet", input, windowsPath (name) });
        EXPECT_EQ (result.exitCode, 4);
        EXPECT_EQ (toolLines (result.output).size(), 1) << result.output;
        EXPECT_TRUE (result.output.contains ("reserved device name")) << result.output;
    }
    const auto picture =
        windowsRenderer ({ "--quiet", "--spectrogram", windowsPath ("prn.png"), input, windowsPath ("out.wav") });
    EXPECT_EQ (picture.exitCode, 4);
    EXPECT_TRUE (picture.output.contains ("PRN is a reserved device name")) << picture.output;
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());

    // Two names that NTFS, folding case beyond ASCII, takes for one file.
    const auto upper = juce::String::fromUTF8 ("a/\xc3\x84.wav"), lower = juce::String::fromUTF8 ("b/\xc3\xa4.wav");
    writeWav (upper, noise (2, 480), 48000.0);
    writeWav (lower, noise (2, 480), 48000.0);
    const auto batch =
        windowsRenderer ({ "--quiet", "--out-dir", windowsPath ("batch"), windowsPath (upper), windowsPath (lower) });
    EXPECT_EQ (batch.exitCode, 2);
    EXPECT_EQ (toolLines (batch.output).size(), 1) << batch.output;
    EXPECT_TRUE (batch.output.contains ("would both render to")) << batch.output;
    EXPECT_EQ (filesIn (folder.getChildFile ("batch")), 0);
}

TEST_F (WindowsRenderer, EveryConsoleEventStopsARenderAndLeavesNothing)
{
    // Wine's console sends Ctrl-C alone; the helper starts in the renderer the thread Windows
    // would start for each other event.
    const auto input = forWine (writeWav ("in.wav", noise (2, 48000, 3), 48000.0));
    const auto isTemporary = [] (const juce::File& file) { return file.getFileName().startsWith (".orvalis-"); };
    for (const int event : { 0, 1, 2, 5, 6 }) // Ctrl-C, Ctrl-Break, close, log-off, shut-down
    {
        SCOPED_TRACE (event);
        child_process::Started renderer (juce::StringArray {
            ORVALIS_WINE, windowsPrograms.getChildFile ("orvalis-render.exe").getFullPathName(), "--quiet",
            "--clean-colour", "--tail", "600", "--bits", "16", input, forWine (path ("out.wav")) });
        bool underWay = false;
        for (int tries = 0; tries < 6000 && ! underWay && renderer.isRunning(); ++tries)
        {
            for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
                underWay = underWay || isTemporary (file);
            juce::Thread::sleep (10);
        }
        ASSERT_TRUE (underWay);

        const auto sent = wine ({ ORVALIS_WINDOWS_CONSOLE_EVENT, juce::String (event) });
        ASSERT_TRUE (renderer.waitForEnd (60000));
        EXPECT_EQ (renderer.getExitCode(), 130) << sent.output;
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
            EXPECT_FALSE (isTemporary (file)) << file.getFileName();
    }
}

TEST_F (WindowsRenderer, ReadsFlacAndOggVorbisAndWritesFlacAsLinuxDoes)
{
    const auto audio = noise (2, 44100 * 2, 14, 0.7f);
    const auto write = [&] (juce::AudioFormat& format, const juce::String& name, int bits, int quality) {
        const auto writer =
            writerFor (format, folder.getChildFile (name).createOutputStream(), 44100.0, 2, bits, quality);
        ASSERT_NE (writer, nullptr) << name;
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    };
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat vorbis;
    write (flac, "in.flac", 24, 5);
    write (vorbis, "in.ogg", 16, 8);

    expectTheSameSound ({ "--program", "Underwater", "@in.flac" }, ".flac");
    expectTheSameSound ({ "--program", "Twin Orbit", "@in.ogg" }, ".wav");

    // A file cut short is answered alike: the same exit code, and the same words.
    juce::MemoryBlock whole;
    for (const auto* name : { "in.flac", "in.ogg" })
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (folder.getChildFile (name).loadFileAsData (whole));
        ASSERT_TRUE (folder.getChildFile (juce::String ("cut-") + name)
                         .replaceWithData (whole.getData(), whole.getSize() * 2 / 3));
        const auto linux = run ({ "--quiet", path (juce::String ("cut-") + name), path ("linux.wav") });
        const auto windows = windowsRenderer (
            { "--quiet", forWine (path (juce::String ("cut-") + name)), forWine (path ("windows.wav")) });
        EXPECT_EQ (windows.exitCode, linux.exitCode);
        EXPECT_EQ (asLinuxPrints (windows.output, folder).trimEnd(),
                   linux.output.trimEnd().replace ("linux.wav", "windows.wav"));
    }
}
