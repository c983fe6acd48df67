// Tests run where a host runs the processor: on a message thread, with JUCE initialised.

#include "editor/UserSettings.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// Xvfb has no window manager, so JUCE asks for atoms that do not exist. Outside a
// stand-alone app JUCE installs no X error handler, and Xlib's default one exits.
int reportXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error %d (request %d) ignored\n", (int) event->error_code, (int) event->request_code);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (std::getenv ("DISPLAY") != nullptr)
    {
        XInitThreads();
        XSetErrorHandler (reportXError);
    }

    juce::ScopedJuceInitialiser_GUI juce;

    // The panel remembers its size for the user; a test run must not touch the real user's choice.
    const juce::TemporaryFile settings (".settings");
    UserSettings::location() = settings.getFile();

    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
