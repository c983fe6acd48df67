// Tests run where a host runs the processor: on a message thread, with JUCE initialised.

#if ORVALIS_TESTS_OPEN_PANELS
 #include "editor/UserSettings.h"
#endif

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>
#endif

#include <cstdio>
#include <cstdlib>

namespace
{
#if JUCE_LINUX
// Xvfb has no window manager, so JUCE asks for atoms that do not exist. Outside a
// stand-alone app JUCE installs no X error handler, and Xlib's default one exits.
int reportXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error %d (request %d) ignored\n", (int) event->error_code, (int) event->request_code);
    return 0;
}
#endif
} // namespace

int main (int argc, char** argv)
{
#if JUCE_LINUX
    if (std::getenv ("DISPLAY") != nullptr)
    {
        XInitThreads();
        XSetErrorHandler (reportXError);
    }
#endif

    // The panel remembers its size for the user, inside the plug-ins the tests load too. A home of
    // its own keeps each test from the user's choice and from the tests before it.
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
#if ! JUCE_WINDOWS
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
#endif
#if ORVALIS_TESTS_OPEN_PANELS
 #if JUCE_WINDOWS
    // The settings folder comes from the system, not the environment; the plug-ins the tests load
    // keep theirs in the scratch Wine prefix each run makes.
    UserSettings::location() = home.getChildFile ("Orvalis/Orvalis.settings");
 #endif
    if (! UserSettings::location().isAChildOf (home))
    {
        std::fprintf (stderr, "the panel's settings would not go into the tests' own home\n");
        return 1;
    }
#endif

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
