// The Windows build's programs, run under Wine beside this build's own: the same requests must
// give the same sound, the same answers and the same saved state.

#include "PanelTestHelpers.h"
#include "RendererFixture.h"

#include "editor/PanelZoom.h"
#include "editor/PluginEditor.h"
#include "processor/FactoryPrograms.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFile.h"
#include "processor/UserPresets.h"

#include "WindowManager.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace testing_support;

namespace
{
const juce::File windowsPrograms (ORVALIS_WINDOWS_DIR);

/** The path a Windows program under Wine is given for a file here: Wine shows the root as Z:. */
juce::String forWine (const juce::String& path) { return "Z:" + path; }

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

/** Runs a Windows program (its Windows path, or a program Wine carries, such as reg) under Wine. */
RenderResult wine (const juce::StringArray& arguments)
{
    juce::StringArray command { ORVALIS_WINE };
    command.addArray (arguments);
    const auto ran = child_process::run (command, 120000);
    if (! ran.finished)
        throw std::runtime_error (command.joinIntoString (" ").toStdString() + " did not finish");
    return { ran.exitCode, ran.output.removeCharacters ("\r") };
}

RenderResult windowsRenderer (const juce::StringArray& arguments)
{
    juce::StringArray command { windowsPrograms.getChildFile ("orvalis-render.exe").getFullPathName() };
    command.addArray (arguments);
    return wine (command);
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

/** A state a user could have saved: a factory program, then edits on top. */
juce::MemoryBlock editedState()
{
    VornelProcessor processor;
    processor.setCurrentProgram (6); // "Manual Notch"
    setPlain (processor, "b_depth", 0.4f);
    setPlain (processor, "colour", 0.65f);
    setPlain (processor, "outVol", -3.0f);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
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

//==============================================================================
namespace
{
/** The top-level X window Wine made for a Windows window of this title, or 0. */
Window findWindow (Display* display, Window under, const char* title, int minimumWidth)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, under, &root, &parent, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        char* name = nullptr;
        XWindowAttributes attributes {};
        if (XFetchName (display, children[i], &name) != 0 && name != nullptr)
        {
            if (std::strcmp (name, title) == 0 && XGetWindowAttributes (display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable && attributes.width >= minimumWidth)
                found = children[i];
            XFree (name);
        }
        if (found == 0)
            found = findWindow (display, children[i], title, minimumWidth);
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

/** The app's window once it is up, or 0 when the app ends or a minute passes first. */
Window waitForWindow (Display* display, child_process::Started& app, int minimumWidth)
{
    Window window = 0;
    for (int i = 0; i < 600 && window == 0 && app.isRunning(); ++i)
    {
        juce::Thread::sleep (100);
        window = findWindow (display, DefaultRootWindow (display), "Orvalis", minimumWidth);
    }
    return window;
}

juce::Image capture (Display* display, Window window)
{
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, window, &attributes);
    auto* shot = XGetImage (display, window, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height,
                            AllPlanes, ZPixmap);
    if (shot == nullptr)
        return {};
    juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                const auto p = XGetPixel (shot, x, y);
                pixels.setPixelColour (x, y,
                                       juce::Colour ((juce::uint8) ((p & shot->red_mask) >> 16),
                                                     (juce::uint8) ((p & shot->green_mask) >> 8),
                                                     (juce::uint8) (p & shot->blue_mask)));
            }
    }
    XDestroyImage (shot);
    return image;
}

/** The share of the panel's pixels that the window shows within a small tolerance, with the
    panel at its best-matching place inside the window (below the app's own title bar).
*/
double shareShownAlike (const juce::Image& window, const juce::Image& panel)
{
    const juce::Image::BitmapData shown (window, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData drawn (panel, juce::Image::BitmapData::readOnly);
    const auto shareAt = [&] (int dx, int dy, int step) {
        int same = 0, total = 0;
        for (int y = 0; y < panel.getHeight(); y += step)
            for (int x = 0; x < panel.getWidth(); x += step, ++total)
            {
                const auto a = shown.getPixelColour (x + dx, y + dy), b = drawn.getPixelColour (x, y);
                same += std::abs (a.getRed() - b.getRed()) <= 24 && std::abs (a.getGreen() - b.getGreen()) <= 24 &&
                                std::abs (a.getBlue() - b.getBlue()) <= 24
                            ? 1
                            : 0;
            }
        return (double) same / (double) total;
    };
    // Found on a coarse grid of pixels, then measured on every pixel there.
    juce::Point<int> best;
    double bestShare = -1.0;
    for (int dy = 0; dy <= window.getHeight() - panel.getHeight(); ++dy)
        for (int dx = 0; dx <= window.getWidth() - panel.getWidth(); ++dx)
            if (const auto share = shareAt (dx, dy, 13); share > bestShare)
                bestShare = share, best = { dx, dy };
    return bestShare < 0.0 ? 0.0 : shareAt (best.x, best.y, 1);
}

/** The Wine prefix user's %APPDATA%, where Windows programs keep their settings. */
juce::File roamingAppData()
{
    const auto* prefix = std::getenv ("WINEPREFIX");
    if (prefix == nullptr)
        return {};
    for (const auto& user :
         juce::File (prefix).getChildFile ("drive_c/users").findChildFiles (juce::File::findDirectories, false))
        if (user.getFileName() != "Public" && user.getChildFile ("AppData/Roaming").isDirectory())
            return user.getChildFile ("AppData/Roaming");
    return {};
}

/** The stand-alone shell's own settings file in the Wine prefix: the framework's default place. */
juce::File standaloneSettings()
{
    const auto appData = roamingAppData();
    return appData == juce::File() ? juce::File() : appData.getChildFile ("Orvalis/Orvalis.settings");
}

juce::PropertiesFile::Options standaloneOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Orvalis";
    options.filenameSuffix = ".settings";
    return options;
}
} // namespace

TEST (WindowsStandalone, OpensItsPanelWithTheSavedStateAndQuitsCleanlyKeepingIt)
{
    const auto settings = standaloneSettings();
    ASSERT_NE (settings, juce::File()) << "no Wine prefix with a user folder: WINEPREFIX is needed";
    settings.getParentDirectory().createDirectory();
    settings.deleteFile();

    // The state a user left on Linux, in the shell's settings as it keeps it.
    const auto state = editedState();
    {
        juce::PropertiesFile file (settings, standaloneOptions());
        file.setValue ("filterState", state.toBase64Encoding());
        ASSERT_TRUE (file.saveIfNeeded());
    }

    // No audio device: Wine's drivers for the system's sound are kept out.
    setenv ("WINEDLLOVERRIDES", "winealsa.drv,winepulse.drv,wineoss.drv=d", 1);
    child_process::Started app (
        juce::StringArray { ORVALIS_WINE, windowsPrograms.getChildFile ("Orvalis.exe").getFullPathName() });

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto window = waitForWindow (display, app, 1100);
    ASSERT_NE (window, (Window) 0) << "no window with the panel appeared";

    // What the panel draws for that state, drawn here at the listed size the app opened at (the
    // largest the screen holds); the app's window must show it.
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, window, &attributes);
    float zoom = PanelZoom::listed.front();
    for (const auto z : PanelZoom::listed)
        if (juce::roundToInt ((float) VornelEditor::panelWidth * z) <= attributes.width)
            zoom = z;
    VornelProcessor reference;
    reference.setStateInformation (state.getData(), (int) state.getSize());
    auto editor = std::make_unique<VornelEditor> (reference);
    editor->setZoom (zoom);
    const auto expected = panel_testing::snapshot (*editor);

    const juce::File screenshot (ORVALIS_SCREENSHOT);
    double share = 0.0;
    for (int i = 0; i < 20 && share < 0.9; ++i) // its first paint may take a moment
    {
        juce::Thread::sleep (500);
        const auto shown = capture (display, window);
        ASSERT_TRUE (shown.isValid());
        share = shareShownAlike (shown, expected);
        screenshot.deleteFile();
        juce::FileOutputStream out (screenshot);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shown, out));
    }
    std::printf ("the stand-alone app's window: %s, %d %% panel, %.1f %% of it shown alike\n",
                 screenshot.getFullPathName().toRawUTF8(), juce::roundToInt (zoom * 100.0f), share * 100.0);
    EXPECT_GE (share, 0.9) << "the window does not show the panel: see " << screenshot.getFullPathName();

    // The user closes the window, as the window manager asks.
    window_manager::askToClose (display, window);
    XCloseDisplay (display);

    ASSERT_TRUE (app.waitForEnd (30000)) << "the app did not quit when its window was closed";
    EXPECT_EQ (app.getExitCode(), 0);

    // What the app kept on quitting restores here as the state it was given.
    juce::PropertiesFile kept (settings, standaloneOptions());
    juce::MemoryBlock keptState;
    ASSERT_TRUE (keptState.fromBase64Encoding (kept.getValue ("filterState")));
    VornelProcessor restored;
    restored.setStateInformation (keptState.getData(), (int) keptState.getSize());
    EXPECT_EQ (restored.getCurrentProgram(), reference.getCurrentProgram());
    EXPECT_EQ (allPlainValues (restored), allPlainValues (reference));
}

TEST (WindowsStandalone, StartsWithASettingsFileItCannotReadSetAside)
{
    // 10 000 levels overflowed the app's stack in the framework's parser before its window opened.
    const auto settings = standaloneSettings();
    ASSERT_NE (settings, juce::File()) << "no Wine prefix with a user folder: WINEPREFIX is needed";
    settings.getParentDirectory().createDirectory();
    const auto keptAs = settings.getSiblingFile ("Orvalis.settings.unreadable");
    keptAs.deleteFile();
    const auto deep = "<PROPERTIES>" + juce::String::repeatedString ("<a>", 10000);
    ASSERT_TRUE (settings.replaceWithText (deep));

    setenv ("WINEDLLOVERRIDES", "winealsa.drv,winepulse.drv,wineoss.drv=d", 1);
    child_process::Started app (
        juce::StringArray { ORVALIS_WINE, windowsPrograms.getChildFile ("Orvalis.exe").getFullPathName() });
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto window = waitForWindow (display, app, 1100);
    XCloseDisplay (display);
    const bool running = app.isRunning();
    app.kill();

    EXPECT_TRUE (running) << "the app ended at start, with code " << app.getExitCode();
    EXPECT_NE (window, (Window) 0) << "no window with the panel appeared";
    EXPECT_TRUE (keptAs.loadFileAsString() == deep) << "not kept whole as " << keptAs.getFullPathName();
    settings.deleteFile();
    keptAs.deleteFile();
}

//==============================================================================
namespace
{
const juce::String uninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvalis";
const juce::String programFolder = "C:\\Program Files\\Hollowmere\\Orvalis";
const juce::String vst3Bundle = "C:\\Program Files\\Common Files\\VST3\\Orvalis.vst3";

/** Where a path on Wine's drive C: is in this system's file tree. */
juce::File onDriveC (const juce::String& windowsPath)
{
    jassert (windowsPath.startsWith ("C:\\"));
    return juce::File (std::getenv ("WINEPREFIX"))
        .getChildFile ("drive_c")
        .getChildFile (windowsPath.substring (3).replaceCharacter ('\\', '/'));
}

/** What the installer puts where, by its Windows path, and the name of the same file in the zip. */
struct Installed
{
    juce::String path, inZip;
};
const juce::String factoryPresets = "C:\\ProgramData\\VST3 Presets\\Hollowmere\\Orvalis";
const std::vector<Installed> installedFiles = [] {
    std::vector<Installed> files {
        { vst3Bundle + "\\Contents\\x86_64-win\\Orvalis.vst3", "Orvalis.vst3/Contents/x86_64-win/Orvalis.vst3" },
        { vst3Bundle + "\\Contents\\Resources\\Syncopate-LICENSE.txt",
          "Orvalis.vst3/Contents/Resources/Syncopate-LICENSE.txt" },
        { programFolder + "\\Orvalis.exe", "Orvalis.exe" },
        { programFolder + "\\orvalis-render.exe", "orvalis-render.exe" },
        { programFolder + "\\GPL-3.txt", "GPL-3.txt" },
        { programFolder + "\\Syncopate-LICENSE.txt", "Syncopate-LICENSE.txt" },
        { programFolder + "\\Uninstall Orvalis.exe", {} },
        { "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Orvalis.lnk", {} },
    };
    // The factory programs as preset files, for hosts that browse the shared preset folder.
    for (const auto& program : orvalis::kPrograms)
        files.push_back ({ factoryPresets + "\\" + orvalis::presets::fileNameFor (program.name),
                           "VST3 Presets/Hollowmere/Orvalis/" + orvalis::presets::fileNameFor (program.name) });
    return files;
}();

} // namespace

/** Each test starts and ends with nothing of Orvalis installed in the scratch Wine prefix. */
class WindowsInstaller : public testing::Test
{
protected:
    const juce::File setup = windowsPrograms.getChildFile ("Orvalis-" ORVALIS_VERSION "-win64-setup.exe");

    void SetUp() override
    {
        ASSERT_NE (std::getenv ("WINEPREFIX"), nullptr);
        ASSERT_TRUE (setup.existsAsFile()) << setup.getFullPathName();
        ASSERT_FALSE (isRegistered()) << "an earlier test left Orvalis installed";
    }

    void TearDown() override
    {
        if (isRegistered())
        {
            const auto entry = wine ({ "reg", "query", uninstallKey, "/v", "InstallLocation" }).output;
            uninstall (
                entry.fromFirstOccurrenceOf ("REG_SZ", false, false).upToFirstOccurrenceOf ("\n", false, false).trim());
        }
    }

    static bool isRegistered() { return wine ({ "reg", "query", uninstallKey }).exitCode == 0; }

    /** How many lines of Add/Remove Programs' entries read exactly so. */
    static long linesInEntries (const juce::String& line)
    {
        const auto all = juce::StringArray::fromLines (
            wine ({ "reg", "query", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "/s" }).output);
        return std::count (all.begin(), all.end(), line);
    }

    RenderResult install (const juce::StringArray& options = {}) const
    {
        juce::StringArray arguments { setup.getFullPathName(), "/S" };
        arguments.addArray (options);
        return wine (arguments);
    }

    /** A silent install into a folder named with /D= as a user types it, spaces and all. Wine hands a
        word with a space on quoted, where the installer does not see /D=, so the command prompt hands
        the line on as written, with the installer copied where its path has no space.
    */
    RenderResult installInto (const juce::String& folder) const
    {
        const juce::String copy = "C:\\orvalis-setup.exe";
        if (! setup.copyFileTo (onDriveC (copy)))
            throw std::runtime_error ("could not copy the installer to drive C:");
        juce::StringArray command { "cmd", "/c", copy, "/S" };
        command.addTokens ("/D=" + folder, " ", {});
        const auto result = wine (command);
        onDriveC (copy).deleteFile();
        return result;
    }

    /** Everything installed, with the program folder here, and listed once, as installed there. */
    static void expectInstalledIn (const juce::String& folder)
    {
        for (const auto& file : installedFiles)
            EXPECT_TRUE (onDriveC (file.path.replace (programFolder, folder)).existsAsFile())
                << file.path.replace (programFolder, folder);
        EXPECT_EQ (linesInEntries ("    DisplayName    REG_SZ    Orvalis"), 1);
        EXPECT_EQ (linesInEntries ("    InstallLocation    REG_SZ    " + folder), 1);
    }

    /** The silent uninstaller hands over to a copy of itself and returns at once; done when its entry goes. */
    static void uninstall (const juce::String& folder)
    {
        ASSERT_EQ (wine ({ folder + "\\Uninstall Orvalis.exe", "/S" }).exitCode, 0);
        for (int i = 0; i < 300 && isRegistered(); ++i)
            juce::Thread::sleep (100);
        ASSERT_FALSE (isRegistered()) << "the uninstaller did not finish within 30 s";
        // Its copy deletes the last files after the entry.
        juce::Thread::sleep (500);
    }
};

TEST_F (WindowsInstaller, InstallsUpgradesAndTakesAwayExactlyWhatItInstalled)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_EQ (install().exitCode, 0);
    std::printf ("silent install under Wine: %.1f s\n", (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
    for (const auto& file : installedFiles)
        EXPECT_TRUE (onDriveC (file.path).existsAsFile()) << file.path;

    const auto entry = wine ({ "reg", "query", uninstallKey }).output;
    for (const auto* value :
         { "DisplayName    REG_SZ    Orvalis\n", "Publisher    REG_SZ    Hollowmere\n",
           "DisplayVersion    REG_SZ    " ORVALIS_VERSION "\n",
           "UninstallString    REG_SZ    \"C:\\Program Files\\Hollowmere\\Orvalis\\Uninstall Orvalis.exe\"\n",
           "DisplayIcon    REG_SZ    C:\\Program Files\\Hollowmere\\Orvalis\\Uninstall Orvalis.exe,0\n",
           "EstimatedSize    REG_DWORD    0x" })
        EXPECT_TRUE (entry.contains (value)) << value << " is not in\n" << entry;

    // A host finds the plug-in where the installer put it: the host suite, run on the installed copy.
    // The suite's earlier run in this prefix, and the app, left the panel's size for this user; the
    // suite expects a user who has not chosen one yet.
    ASSERT_NE (roamingAppData(), juce::File());
    roamingAppData().getChildFile ("Orvalis/Panel.settings").deleteFile();
    setenv ("ORVALIS_VST3_PATH", (vst3Bundle + "\\Contents\\x86_64-win\\Orvalis.vst3").toRawUTF8(), 1);
    // There is no LV2 on Windows to skip, and the suite's output is shown with its skips renamed:
    // ctest takes a "[  SKIPPED ]" anywhere in a test's output for that test being skipped, failed or not.
    const auto hosted = wine (
        { ORVALIS_WINDOWS_HOST_TESTS,
          "--gtest_filter=HostedPlugin.*:HostBoundary.*-HostBoundary.AnLv2HostReadsThePluginsRealValuesFromItsPatchMessages" });
    unsetenv ("ORVALIS_VST3_PATH");
    const auto hostedSaid = hosted.output.replace ("[  SKIPPED ]", "[  skipped ]");
    EXPECT_EQ (hosted.exitCode, 0) << hostedSaid;
    for (const auto* test :
         { "HostedPlugin.ListsTheParametersInOrderAndTheProgramsByName",
           "HostedPlugin.SoundsTheSameAsTheProcessorItWraps", "HostedPlugin.AStateSavedByTheHostRestoresInANewInstance",
           "HostBoundary.FixedSeedPassOverDamagedHostStates" })
        EXPECT_TRUE (hosted.output.contains (juce::String ("[       OK ] ") + test)) << test << " did not pass:\n"
                                                                                     << hostedSaid;

    // The installed renderer renders.
    const juce::File scratch = juce::File::createTempFile ("installed-render.wav");
    EXPECT_EQ (
        wine ({ programFolder + "\\orvalis-render.exe", "--quiet", "--demo", forWine (scratch.getFullPathName()) })
            .exitCode,
        0);
    EXPECT_GT (scratch.getSize(), 48000 * 8 * 2 * 4);

    // An installed factory preset file is its program, as the Windows renderer reads it.
    const juce::File fromFile = juce::File::createTempFile ("from-preset.wav");
    EXPECT_EQ (wine ({ programFolder + "\\orvalis-render.exe", "--quiet", "--demo", "--program", "Liquid Resonance",
                       forWine (scratch.getFullPathName()) })
                   .exitCode,
               0);
    EXPECT_EQ (wine ({ programFolder + "\\orvalis-render.exe", "--quiet", "--demo", "--state",
                       factoryPresets + "\\Liquid Resonance.vstpreset", forWine (fromFile.getFullPathName()) })
                   .exitCode,
               0);
    EXPECT_TRUE (fromFile.existsAsFile() && fromFile.hasIdenticalContentTo (scratch));
    scratch.deleteFile();
    fromFile.deleteFile();

    // An upgrade over the same version replaces the files and keeps one entry in Add/Remove Programs.
    ASSERT_EQ (install().exitCode, 0);
    EXPECT_EQ (linesInEntries ("    DisplayName    REG_SZ    Orvalis"), 1);

    // What the user put beside the installed files stays, and keeps its folders.
    const auto preset = onDriveC (vst3Bundle + "\\My Sweep.vstpreset");
    const auto notes = onDriveC (programFolder + "\\my notes.txt");
    ASSERT_TRUE (preset.replaceWithText ("a user's preset"));
    ASSERT_TRUE (notes.replaceWithText ("a user's notes"));
    // A preset in the user's own folder, which no uninstaller touches.
    const auto userPresets = roamingAppData().getParentDirectory().getParentDirectory().getChildFile (
        "Documents/VST3 Presets/Hollowmere/Orvalis");
    const auto mine = userPresets.getChildFile ("Mine.vstpreset");
    ASSERT_TRUE (userPresets.createDirectory());
    ASSERT_TRUE (mine.replaceWithText ("a user's own preset"));

    const auto uninstallStarted = juce::Time::getMillisecondCounterHiRes();
    uninstall (programFolder);
    std::printf ("silent uninstall under Wine: %.1f s\n",
                 (juce::Time::getMillisecondCounterHiRes() - uninstallStarted) / 1000.0);
    for (const auto& file : installedFiles)
        EXPECT_FALSE (onDriveC (file.path).exists()) << file.path;
    EXPECT_FALSE (onDriveC (vst3Bundle + "\\Contents").exists());
    EXPECT_FALSE (onDriveC (factoryPresets).exists());
    EXPECT_EQ (preset.loadFileAsString(), "a user's preset");
    EXPECT_EQ (notes.loadFileAsString(), "a user's notes");
    EXPECT_EQ (mine.loadFileAsString(), "a user's own preset");
    // One by one, never recursively: Wine may link Documents to this system's own.
    for (auto f :
         { mine, userPresets, userPresets.getParentDirectory(), userPresets.getParentDirectory().getParentDirectory() })
        f.deleteFile();

    preset.deleteFile();
    notes.getParentDirectory().deleteRecursively();
    onDriveC (vst3Bundle).deleteRecursively();
}

TEST_F (WindowsInstaller, AnOlderVersionIsUpgradedInPlace)
{
    ASSERT_EQ (wine ({ ORVALIS_WINDOWS_OLDER_SETUP, "/S" }).exitCode, 0);
    EXPECT_TRUE (wine ({ "reg", "query", uninstallKey }).output.contains ("DisplayVersion    REG_SZ    1.1.0\n"));
    ASSERT_EQ (install().exitCode, 0);

    EXPECT_EQ (linesInEntries ("    DisplayName    REG_SZ    Orvalis"), 1);
    EXPECT_EQ (linesInEntries ("    DisplayVersion    REG_SZ    " ORVALIS_VERSION), 1);
    for (const auto& file : installedFiles)
        EXPECT_TRUE (onDriveC (file.path).existsAsFile()) << file.path;
}

TEST_F (WindowsInstaller, AChosenFolderIsKeptForTheUpgradeAndEmptiedByTheUninstaller)
{
    // As one word: a Windows command line takes /D= unquoted, and Wine quotes a word with a space.
    const juce::String chosen = "C:\\MusicTools\\Orvalis";
    ASSERT_EQ (install ({ "/D=" + chosen }).exitCode, 0);
    EXPECT_TRUE (onDriveC (chosen + "\\Orvalis.exe").existsAsFile());
    EXPECT_FALSE (onDriveC (programFolder).exists());

    ASSERT_EQ (install().exitCode, 0); // no /D: the upgrade finds the folder in its entry
    EXPECT_FALSE (onDriveC (programFolder).exists());
    EXPECT_TRUE (onDriveC (chosen + "\\Orvalis.exe").existsAsFile());

    uninstall (chosen);
    EXPECT_FALSE (onDriveC (chosen).exists());
    EXPECT_TRUE (onDriveC ("C:\\MusicTools").isDirectory()) << "a folder above the chosen one is not the installer's";
    EXPECT_FALSE (onDriveC (vst3Bundle).exists());
    onDriveC ("C:\\MusicTools").deleteRecursively();
}

TEST_F (WindowsInstaller, TheZipHoldsTheFilesTheInstallerInstallsByteForByte)
{
    ASSERT_EQ (install().exitCode, 0);
    const juce::File zipFile = windowsPrograms.getChildFile ("Orvalis-" ORVALIS_VERSION "-win64.zip");
    juce::ZipFile zip (zipFile);
    ASSERT_GT (zip.getNumEntries(), 0) << zipFile.getFullPathName();

    const juce::String folder = "Orvalis-" ORVALIS_VERSION "-win64/";
    juce::StringArray inZip;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (const auto* entry = zip.getEntry (i); ! entry->filename.endsWith ("/"))
        {
            EXPECT_TRUE (entry->filename.startsWith (folder)) << entry->filename;
            inZip.add (entry->filename.fromFirstOccurrenceOf (folder, false, false));
        }

    for (const auto& file : installedFiles)
    {
        if (file.inZip.isEmpty())
            continue;
        SCOPED_TRACE (file.inZip);
        ASSERT_TRUE (inZip.contains (file.inZip));
        std::unique_ptr<juce::InputStream> stream (
            zip.createStreamForEntry (zip.getIndexOfFileName (folder + file.inZip)));
        ASSERT_NE (stream, nullptr);
        juce::MemoryBlock zipped, installed;
        stream->readIntoMemoryBlock (zipped);
        ASSERT_TRUE (onDriveC (file.path).loadFileAsData (installed));
        EXPECT_TRUE (zipped == installed);
        inZip.removeString (file.inZip);
    }
    EXPECT_EQ (inZip, juce::StringArray { "README.txt" })
        << "the zip holds only the installed files and where each goes";
}

TEST_F (WindowsInstaller, AnInstallIntoAnotherFolderMovesTheInstall)
{
    const juce::String chosen = "C:\\MusicTools\\Orvalis";
    ASSERT_EQ (install().exitCode, 0);

    // The copy there goes first, by its own uninstaller: none is left whose uninstaller would later
    // take away the plug-in, the shortcut and the entry of the copy that moved.
    ASSERT_EQ (install ({ "/D=" + chosen }).exitCode, 0);
    expectInstalledIn (chosen);
    EXPECT_FALSE (onDriveC ("C:\\Program Files\\Hollowmere").exists()) << "the earlier copy is left behind";

    // Back, with /D= naming the default folder.
    ASSERT_EQ (installInto (programFolder).exitCode, 0);
    expectInstalledIn (programFolder);
    EXPECT_FALSE (onDriveC (chosen).exists()) << "the earlier copy is left behind";
    EXPECT_TRUE (onDriveC ("C:\\MusicTools").isDirectory()) << "a folder above the chosen one is not the installer's";
    onDriveC ("C:\\MusicTools").deleteRecursively();
}

TEST_F (WindowsInstaller, AnUninstallerLeftInAnotherFolderTakesAwayOnlyThatFolder)
{
    ASSERT_EQ (install().exitCode, 0);

    // A copy such as an earlier installer left behind when it installed elsewhere.
    const juce::String left = "C:\\Left\\Orvalis";
    const juce::StringArray names { "Orvalis.exe", "orvalis-render.exe", "GPL-3.txt", "Uninstall Orvalis.exe" };
    ASSERT_TRUE (onDriveC (left).createDirectory());
    for (const auto& name : names)
        ASSERT_TRUE (onDriveC (programFolder + "\\" + name).copyFileTo (onDriveC (left + "\\" + name)));

    // Run where it lies, as the installer runs an earlier copy's: it waits, and its exit code is its own.
    EXPECT_EQ (wine ({ left + "\\Uninstall Orvalis.exe", "/S", "_?=" + left }).exitCode, 0);
    for (const auto& name : names)
    {
        if (name != "Uninstall Orvalis.exe") // running, it cannot take itself away
        {
            EXPECT_FALSE (onDriveC (left + "\\" + name).exists()) << name;
        }
    }
    expectInstalledIn (programFolder);
    onDriveC ("C:\\Left").deleteRecursively();
}

TEST_F (WindowsInstaller, NothingIsUninstalledWhileOrvalisRuns)
{
    // A folder without a space: the uninstaller is told below, in one word, to run where it lies.
    const juce::String chosen = "C:\\MusicTools\\Orvalis";
    ASSERT_EQ (install ({ "/D=" + chosen }).exitCode, 0);

    // No audio device: Wine's drivers for the system's sound are kept out.
    setenv ("WINEDLLOVERRIDES", "winealsa.drv,winepulse.drv,wineoss.drv=d", 1);
    child_process::Started app (juce::StringArray { ORVALIS_WINE, chosen + "\\Orvalis.exe" });
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto window = waitForWindow (display, app, 1);
    XCloseDisplay (display);
    ASSERT_NE (window, (Window) 0) << "the installed app did not open its window";

    // A silent uninstall fails and leaves everything installed.
    EXPECT_NE (wine ({ chosen + "\\Uninstall Orvalis.exe", "/S", "_?=" + chosen }).exitCode, 0);
    expectInstalledIn (chosen);

    // Once Orvalis is closed, it goes.
    app.kill();
    uninstall (chosen);
    EXPECT_FALSE (onDriveC (chosen).exists());
    onDriveC ("C:\\MusicTools").deleteRecursively();
}

TEST_F (WindowsInstaller, ASilentInstallOfAnOlderVersionIsRefused)
{
    ASSERT_EQ (install().exitCode, 0);
    EXPECT_NE (wine ({ ORVALIS_WINDOWS_OLDER_SETUP, "/S" }).exitCode, 0);
    EXPECT_EQ (linesInEntries ("    DisplayVersion    REG_SZ    " ORVALIS_VERSION), 1);
    expectInstalledIn (programFolder);
}

//==============================================================================
namespace
{
/** The process IDs of the desktops (explorer.exe /desktop) Wine runs for this test's Wine prefix. */
std::vector<int> wineDesktops()
{
    const auto prefix = "WINEPREFIX=" + std::string (std::getenv ("WINEPREFIX"));
    const auto read = [] (const juce::File& file) {
        std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
        return std::string (std::istreambuf_iterator<char> (in), {});
    };
    std::vector<int> found;
    for (const auto& process : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto command = read (process.getChildFile ("cmdline"));
        if (process.getFileName().getIntValue() <= 0 || command.find ("explorer.exe") == std::string::npos ||
            command.find ("/desktop") == std::string::npos)
            continue;
        // One entry of the environment, each ended by a NUL.
        if ((std::string (1, '\0') + read (process.getChildFile ("environ"))).find ('\0' + prefix + '\0') !=
            std::string::npos)
            found.push_back (process.getFileName().getIntValue());
    }
    std::sort (found.begin(), found.end());
    return found;
}

/** What a process's open file descriptor refers to: a path, or such as "pipe:[1234]". */
juce::String openAs (int pid, int descriptor)
{
    char target[512] {};
    const auto link = "/proc/" + std::to_string (pid) + "/fd/" + std::to_string (descriptor);
    const auto length = ::readlink (link.c_str(), target, sizeof (target) - 1);
    return length < 0 ? juce::String() : juce::String::fromUTF8 (target, (int) length);
}
} // namespace

// Every Windows program is given a desktop, which Wine closes a second after the last program on it
// ends. One started afresh for a program took that program's output with it, and held the test's
// pipe open for some 12 s after the program ended: the test command keeps one desktop running for
// the whole run, its output going nowhere.
TEST (WineDesktop, OutlivesEachProgramAndHoldsNoneOfItsOutput)
{
    ASSERT_NE (std::getenv ("WINEPREFIX"), nullptr);
    ASSERT_EQ (windowsRenderer ({ "--version" }).exitCode, 0);
    const auto desktops = wineDesktops();
    ASSERT_EQ (desktops.size(), 1u) << "no desktop outlives a program: run these tests as scripts/test-windows.sh does";

    // Longer than Wine keeps a desktop with no program on it.
    juce::Thread::sleep (3000);
    ASSERT_EQ (windowsRenderer ({ "--version" }).exitCode, 0);
    EXPECT_EQ (wineDesktops(), desktops) << "the desktop closed, and the next program started another";
    for (const auto descriptor : { 1, 2 })
    {
        const auto target = openAs (desktops.front(), descriptor);
        EXPECT_FALSE (target.startsWith ("pipe:") || target.startsWith ("socket:"))
            << "the desktop's descriptor " << descriptor << " is " << target;
    }
}
