// The tests' own way of running programs, checked against a shell's.

#include "ChildProcesses.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

// The tests' own reading of how a program ended: a crash must never read as a success.
TEST (ChildProcess, ReadsHowAProgramEndedAsAShellDoes)
{
    const struct
    {
        const char* script;
        int shellSays;
    } cases[] {
        { "exit 0", 0 },          { "exit 3", 3 },         { "kill -SEGV $$", 139 },
        { "kill -ABRT $$", 134 }, { "kill -BUS $$", 135 }, { "kill -KILL $$", 137 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.script);
        const juce::StringArray command { "sh", "-c", c.script };
        EXPECT_EQ (child_process::run (command).exitCode, c.shellSays);
        EXPECT_EQ (child_process::wait (child_process::start (command)), c.shellSays);
        child_process::Started started (command);
        ASSERT_TRUE (started.waitForEnd (10000));
        EXPECT_EQ (started.getExitCode(), c.shellSays);
        EXPECT_EQ (
            child_process::shellExitCode (std::system (("exec sh -c '" + juce::String (c.script) + "'").toRawUTF8())),
            c.shellSays);
    }

    // Both streams are read to the end, and a program out of time is stopped, not waited for.
    const auto printed = child_process::run ({ "sh", "-c", "echo out; echo err >&2; exit 2" });
    EXPECT_EQ (printed.exitCode, 2);
    EXPECT_EQ (printed.output, "out\nerr\n");
    const auto stuck = child_process::run ({ "sleep", "60" }, 200);
    EXPECT_FALSE (stuck.finished);
    EXPECT_EQ (stuck.exitCode, 128 + SIGKILL);
}
