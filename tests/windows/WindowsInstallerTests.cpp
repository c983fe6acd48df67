// The Windows build's installer and uninstaller under Wine: what they put where, upgrades, a
// chosen folder, and the zip that holds the same files.

#include "WindowsPrograms.h"

#include "processor/FactoryPrograms.h"
#include "processor/UserPresets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace testing_support;
using namespace windows_programs;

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
        { vst3Bundle + "\\Contents\\Resources\\moduleinfo.json", "Orvalis.vst3/Contents/Resources/moduleinfo.json" },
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
