// The desktop Wine gives the Windows programs: one for the whole run, holding none of their output.

#include "WindowsPrograms.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace windows_programs;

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
