// A keyboard-only session on the stand-alone app: it runs on the display the tests have, the
// keys come through the X server as a keyboard's would (XTEST, by xdotool), and the state the
// app saves when it quits shows what each key did.

#include "ChildProcesses.h"
#include "TestHelpers.h"

#include "processor/PluginProcessor.h"

// After the framework: X11 defines names the framework uses.
#include "WindowManager.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using testing_support::plain;

namespace
{
/** What a program printed, or nothing when it did not end well. */
juce::String run (const juce::StringArray& command, int timeoutMs = 20000)
{
    try
    {
        const auto ran = child_process::run (command, timeoutMs);
        return ran.exitCode == 0 ? ran.output.trim() : juce::String();
    }
    catch (const std::runtime_error&)
    {
        return {};
    }
}

/** The app, started with a home of its own, and quit as Ctrl-C quits it. */
class App
{
public:
    App (const juce::String& path, const juce::File& home)
    {
        std::vector<std::string> env { "HOME=" + home.getFullPathName().toStdString() };
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "HOME=", 5) != 0)
                env.emplace_back (*e);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        std::string program = path.toStdString();
        char* argv[] = { program.data(), nullptr };
        if (posix_spawn (&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            pid = -1;
    }

    ~App()
    {
        if (pid > 0 && ! quit())
            ::kill (pid, SIGKILL);
    }

    [[nodiscard]] bool started() const { return pid > 0; }

    /** How it ended, as a shell gives it; -1 while it runs. */
    [[nodiscard]] int getExitCode() const { return exitCode; }

    /** Asks its window to close, as a window manager's close button or Alt+F4 does: the app
        saves its state on the way out. True once it has ended.
    */
    bool close (Display* display, unsigned long window)
    {
        window_manager::askToClose (display, window);
        return waitForEnd();
    }

    /** SIGINT, as Ctrl-C; true once it has ended. */
    bool quit()
    {
        if (pid <= 0)
            return true;
        ::kill (pid, SIGINT);
        return waitForEnd();
    }

private:
    bool waitForEnd()
    {
        for (int i = 0; i < 100; ++i)
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                exitCode = child_process::shellExitCode (status);
                return true;
            }
            juce::Thread::sleep (100);
        }
        return false;
    }

    pid_t pid = -1;
    int exitCode = -1;
};
} // namespace

TEST (StandaloneApp, AKeyboardOnlySessionReachesAndChangesEveryControl)
{
    if (run ({ "xdotool", "version" }).isEmpty())
        GTEST_FAIL() << "xdotool is missing (scripts/setup.sh --tests installs it)";

    // The window manager's close message: the app looks its name up at start, so it must exist
    // by then, as it does on a desktop; a bare virtual display has none until a client makes it.
    std::unique_ptr<Display, int (*) (Display*)> display (XOpenDisplay (nullptr), XCloseDisplay);
    ASSERT_NE (display, nullptr);
    XInternAtom (display.get(), "WM_PROTOCOLS", False);
    XInternAtom (display.get(), "WM_DELETE_WINDOW", False);
    XSync (display.get(), False);

    const juce::TemporaryFile home;
    ASSERT_TRUE (home.getFile().getChildFile (".config").createDirectory());
    App app (ORVALIS_STANDALONE_PATH, home.getFile());
    ASSERT_TRUE (app.started());

    juce::String window;
    for (int i = 0; i < 200 && window.isEmpty(); ++i)
    {
        window = run ({ "xdotool", "search", "--onlyvisible", "--name", "^Orvalis$" })
                     .upToFirstOccurrenceOf ("\n", false, false);
        if (window.isEmpty())
            juce::Thread::sleep (100);
    }
    ASSERT_TRUE (window.isNotEmpty()) << "no Orvalis window within 20 s";
    juce::Thread::sleep (1500); // the panel's first paint
    run ({ "xdotool", "windowfocus", "--sync", window });
    juce::Thread::sleep (500);

    // The window gives the keyboard to the panel; Tab goes to its first control, then one key
    // (or none) per stop.
    // clang-format off
    const juce::StringArray keys {
        "Tab",
        "End",       "Tab",   // Phasor A rate: to its top
        "space",     "Tab",   // Phasor A tempo sync: on
        "Down",      "Tab",   // Phasor A shape: Square
        "Down",      "Tab",   // Phasor A sweep: Pedal
        "Home",      "Tab",   // Phasor A depth: none
        "End",       "Tab",   // Phasor A feedback: most
        "Home",      "Tab",   // Phasor B rate: slowest
        "Down",      "Tab",   // Phasor B shape: Square
        "Down",      "Tab",   // Phasor B sweep sync: Reverse
        "Home",      "Tab",   // Phasor B sweep: Gen 1
        "Page_Up",   "Tab",   // Phasor B depth: 10 % up
        "Page_Down", "Tab",   // Phasor B feedback: 10 % down
        "Home",      "Tab",   // Routing: the first position, Stereo
        "Up",        "Tab",   // Input volume: half a decibel up
        "Down",      "Tab",   // Output volume: half a decibel down
                     "Tab",   // Previous program
                     "Tab",   // Program
                     "Tab",   // Next program
                     "Tab",   // Compare slot A
                     "Tab",   // Compare slot B
                     "Tab",   // Copy
        "Return",             // Power: off
    };
    // clang-format on
    juce::StringArray command { "xdotool", "key", "--delay", "120" };
    command.addArray (keys);
    run (command);
    juce::Thread::sleep (500);
    ASSERT_TRUE (app.close (display.get(), std::stoul (window.toStdString()))) << "the app did not close";
    EXPECT_EQ (app.getExitCode(), 0);

    juce::PropertiesFile::Options options;
    juce::PropertiesFile settings (home.getFile().getChildFile (".config/Orvalis.settings"), options);
    juce::MemoryBlock state;
    ASSERT_TRUE (state.fromBase64Encoding (settings.getValue ("filterState")))
        << "no saved state in " << settings.getFile().loadFileAsString().substring (0, 300);
    VornelProcessor saved;
    saved.setStateInformation (state.getData(), (int) state.getSize());

    const struct
    {
        const char* id;
        float value;
    } expected[] = {
        { "a_rate", 12.0f }, { "a_sync", 1.0f }, { "a_shape", 1.0f },  { "aSweep", 1.0f },
        { "a_depth", 0.0f }, { "a_fb", 0.95f },  { "b_rate", 0.02f },  { "b_shape", 1.0f },
        { "syncRev", 1.0f }, { "bSweep", 0.0f }, { "b_depth", 0.85f }, { "b_fb", 0.255f },
        { "routing", 2.0f }, { "inVol", 0.5f },  { "outVol", -0.5f },  { "power", 0.0f },
    };
    for (const auto& e : expected)
        EXPECT_NEAR (plain (saved, e.id), e.value, 1.0e-3f) << e.id;

    // Nothing else moved: the program keys were passed over, and the program stayed.
    VornelProcessor fresh;
    for (const auto* id : { "stages", "opto", "colour", "mix", "output", "bypass", "a_centre", "a_int", "b_centre",
                            "b_int", "a_on", "b_on", "b_sync" })
        EXPECT_EQ (plain (saved, id), plain (fresh, id)) << id;
    EXPECT_EQ (saved.getCurrentProgram(), 0);
}
