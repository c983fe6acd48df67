#pragma once

// The Windows build's programs under Wine, as the suites that try them run them. Xlib comes with
// it: include it after any header of the panel's.

#include "RendererFixture.h"

#include "processor/PluginProcessor.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace windows_programs
{
inline const juce::File windowsPrograms (ORVALIS_WINDOWS_DIR);

/** The path a Windows program under Wine is given for a file here: Wine shows the root as Z:. */
inline juce::String forWine (const juce::String& path) { return "Z:" + path; }

/** Runs a Windows program (its Windows path, or a program Wine carries, such as reg) under Wine. */
inline RenderResult wine (const juce::StringArray& arguments)
{
    juce::StringArray command { ORVALIS_WINE };
    command.addArray (arguments);
    const auto ran = child_process::run (command, 120000);
    if (! ran.finished)
        throw std::runtime_error (command.joinIntoString (" ").toStdString() + " did not finish");
    return { ran.exitCode, ran.output.removeCharacters ("\r") };
}

inline RenderResult windowsRenderer (const juce::StringArray& arguments)
{
    juce::StringArray command { windowsPrograms.getChildFile ("orvalis-render.exe").getFullPathName() };
    command.addArray (arguments);
    return wine (command);
}

/** A state a user could have saved: a factory program, then edits on top. */
inline juce::MemoryBlock editedState()
{
    VornelProcessor processor;
    processor.setCurrentProgram (6); // "Manual Notch"
    testing_support::setPlain (processor, "b_depth", 0.4f);
    testing_support::setPlain (processor, "colour", 0.65f);
    testing_support::setPlain (processor, "outVol", -3.0f);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

/** The top-level X window Wine made for a Windows window of this title, or 0. */
inline Window findWindow (Display* display, Window under, const char* title, int minimumWidth)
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
inline Window waitForWindow (Display* display, child_process::Started& app, int minimumWidth)
{
    Window window = 0;
    for (int i = 0; i < 600 && window == 0 && app.isRunning(); ++i)
    {
        juce::Thread::sleep (100);
        window = findWindow (display, DefaultRootWindow (display), "Orvalis", minimumWidth);
    }
    return window;
}

/** The Wine prefix user's %APPDATA%, where Windows programs keep their settings. */
inline juce::File roamingAppData()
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
} // namespace windows_programs
