#pragma once

// Programs the tests start, with their ends read as a shell reads them. The framework's
// ChildProcess reports 0 for a program a signal ended, so a crash would pass for a success.

#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS

 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <optional>
 #include <poll.h>
 #include <spawn.h>
 #include <stdexcept>
 #include <string>
 #include <sys/resource.h>
 #include <sys/wait.h>
 #include <unistd.h>
 #include <vector>

extern char** environ;

namespace child_process
{
/** A wait status as a shell reports it: the exit code, or 128 plus the signal that ended it. */
inline int shellExitCode (int waitStatus)
{
    if (WIFEXITED (waitStatus))
        return WEXITSTATUS (waitStatus);
    if (WIFSIGNALED (waitStatus))
        return 128 + WTERMSIG (waitStatus);
    return -1;
}

/** Starts a program, found on PATH as a shell finds it; its output goes to `output`, or to
    /dev/null when that is -1.
*/
inline pid_t start (const juce::StringArray& command, int output = -1)
{
    std::vector<std::string> words;
    for (const auto& word : command)
        words.push_back (word.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    if (output >= 0)
    {
        posix_spawn_file_actions_adddup2 (&actions, output, 1);
        posix_spawn_file_actions_adddup2 (&actions, output, 2);
    }
    else
    {
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t child = 0;
    const auto started = posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (started != 0)
        throw std::runtime_error ("could not start " + words[0]);
    return child;
}

/** Waits for a program started here to end; its exit code as a shell gives it, and its peak
    resident memory in MB as the kernel counted it.
*/
inline int wait (pid_t child, double* peakMegabytes = nullptr)
{
    int status = 0;
    rusage usage {};
    while (wait4 (child, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return -1;
    if (peakMegabytes != nullptr)
        *peakMegabytes = (double) usage.ru_maxrss / 1024.0; // kilobytes on Linux
    return shellExitCode (status);
}

struct Result
{
    int exitCode;         // as a shell gives it; 128 + SIGKILL when it ran out of time
    juce::String output;  // stdout and stderr together
    bool finished = true; // false when it was killed for running out of time
};

/** Runs a program to its end, or kills it once timeoutMs have passed. */
inline Result run (const juce::StringArray& command, int timeoutMs = 120000)
{
    int ends[2];
    if (::pipe2 (ends, O_CLOEXEC) != 0)
        throw std::runtime_error ("no pipe for a child process");
    pid_t child = 0;
    try
    {
        child = start (command, ends[1]);
    }
    catch (...)
    {
        ::close (ends[0]);
        ::close (ends[1]);
        throw;
    }
    ::close (ends[1]);

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    juce::MemoryOutputStream output;
    bool finished = true;
    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
        {
            finished = false;
            break;
        }
        pollfd readable { ends[0], POLLIN, 0 };
        const auto ready = ::poll (&readable, 1, (int) (deadline - now));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char bytes[4096];
        const auto got = ::read (ends[0], bytes, sizeof (bytes));
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
            break;
        if (got > 0)
            output.write (bytes, (size_t) got);
    }
    ::close (ends[0]);

    // Its output closed: it has ended or is about to, unless its time ran out first.
    while (finished)
    {
        int status = 0;
        const auto ended = ::waitpid (child, &status, WNOHANG);
        if (ended == child)
            return { shellExitCode (status), output.toString(), true };
        if (ended < 0 && errno != EINTR)
            return { -1, output.toString(), true };
        if (juce::Time::getMillisecondCounter() >= deadline)
            finished = false;
        else
            juce::Thread::sleep (5);
    }
    ::kill (child, SIGKILL);
    return { wait (child), output.toString(), false };
}

/** A program started here and left to run, ended as the test ends if it has not ended by then. */
class Started
{
public:
    explicit Started (const juce::StringArray& command)
        : pid (start (command))
    {
    }
    ~Started()
    {
        if (isRunning())
            kill();
    }
    Started (const Started&) = delete;
    Started& operator= (const Started&) = delete;

    bool isRunning()
    {
        if (exitCode.has_value())
            return false;
        int status = 0;
        const auto ended = ::waitpid (pid, &status, WNOHANG);
        if (ended == pid)
            exitCode = shellExitCode (status);
        else if (ended < 0 && errno != EINTR)
            exitCode = -1;
        return ! exitCode.has_value();
    }

    /** True once it has ended, within timeoutMs. */
    bool waitForEnd (int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (isRunning())
        {
            if (juce::Time::getMillisecondCounter() >= deadline)
                return false;
            juce::Thread::sleep (5);
        }
        return true;
    }

    void kill()
    {
        if (isRunning())
        {
            ::kill (pid, SIGKILL);
            exitCode = wait (pid);
        }
    }

    /** As a shell gives it, once it has ended; -1 before. */
    int getExitCode() const { return exitCode.value_or (-1); }

private:
    pid_t pid;
    std::optional<int> exitCode;
};

} // namespace child_process

#endif
