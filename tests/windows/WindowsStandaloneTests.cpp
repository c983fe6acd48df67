// The Windows build's stand-alone app under Wine: it opens its panel on the state a user left,
// keeps it on quitting, and sets aside a settings file it cannot read.

#include "PanelTestHelpers.h"

#include "editor/PanelZoom.h"
#include "editor/PluginEditor.h"

// After the panel's headers: Xlib defines some of their names, such as KeyPress, as macros.
#include "WindowManager.h"
#include "WindowsPrograms.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace testing_support;
using namespace windows_programs;

namespace
{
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
