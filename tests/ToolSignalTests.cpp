// The command-line tools stopped by a signal or a closed standard output: nothing half-written is left.

#include "CommandLineTools.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <poll.h>
#include <sys/inotify.h>

using namespace testing_support;

namespace
{
/** Waits for a child; its exit code, or 128 plus the signal that ended it. */
int exitStatusOf (pid_t child)
{
    int status = 0;
    waitpid (child, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}
} // namespace

namespace
{
/** Bytes a running process has read so far, as the kernel counts them, or -1 once it is gone. */
juce::int64 bytesRead (pid_t process)
{
    const auto io = juce::File ("/proc/" + juce::String (process) + "/io").loadFileAsString();
    const auto line = io.fromFirstOccurrenceOf ("rchar:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    return line.isEmpty() ? -1 : line.trim().getLargeIntValue();
}

/** A sparse file of `gigabytes` that starts with `header`, or what the file holds already, and
    holds zeros after it.
*/
juce::File largeFile (const juce::File& file, const juce::MemoryBlock& header, int gigabytes)
{
    if (header.getSize() > 0 || ! file.existsAsFile())
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (header.getSize() > 0)
            out.write (header.getData(), header.getSize());
    }
    std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) gigabytes << 30);
    return file;
}

juce::MemoryBlock bytesOf (const char* text, size_t size) { return { text, size }; }

/** Waits for `child` to end while it reads no more than `limit` bytes: its exit code, or
    -1 once it has read more, when it is killed unless `killIt` is false.
*/
int waitReadingNoMoreThan (pid_t child, juce::int64 limit, bool killIt = true)
{
    const auto start = std::max<juce::int64> (0, bytesRead (child));
    for (;;)
    {
        int status = 0;
        if (waitpid (child, &status, WNOHANG) == child)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        if (bytesRead (child) - start > limit)
        {
            if (killIt)
            {
                kill (child, SIGKILL);
                waitpid (child, &status, 0);
            }
            return -1;
        }
        juce::Thread::sleep (2);
    }
}
} // namespace

TEST_F (Renderer, AHangUpThatNohupIgnoresDoesNotStopIt)
{
    // The hang-up comes once the render is under way: its temporary file is there.
    const auto input = writeWav ("in.wav", noise (2, 48000 * 60, 3), 48000.0);
    const auto command = "trap '' HUP; '" + juce::String (ORVALIS_RENDER_PATH) +
                         "' --quiet --program 'Feedback Scream' '" + input + "' '" + path ("out.wav") +
                         "' >/dev/null 2>&1 & pid=$!; i=0; while ! ls -a '" + folder.getFullPathName() +
                         "' | grep -q '^[.]orvalis-' && [ $i -lt 60000 ]; do sleep 0.01; " +
                         "i=$((i+1)); done; kill -HUP $pid && wait $pid";
    EXPECT_EQ (child_process::shellExitCode (std::system (command.toRawUTF8())), 0);
    EXPECT_EQ (read (path ("out.wav")).getNumSamples(), 48000 * 60);
}

TEST_F (Renderer, NoSignalThatEndsARenderLeavesATemporaryFile)
{
    const auto input = writeWav ("in.wav", noise (2, 48000 * 30, 3), 48000.0);
    struct Case
    {
        int signal;
        int exitCode;
    };
    // A stop for the signals nobody means for a renderer; a crash, or a kill made to look like one,
    // ends the process by its signal; a closed pipe or a file size limit is a write that fails,
    // and a signal of its own from outside changes nothing.
    // clang-format off
    const std::vector<Case> cases {
        { SIGUSR1,   130 }, { SIGUSR2, 130 }, { SIGALRM, 130 }, { SIGVTALRM, 130 }, { SIGPROF, 130 },
        { SIGXCPU,   130 }, { SIGPWR,  130 }, { SIGPOLL, 130 }, { SIGRTMIN,  130 }, { SIGRTMAX, 130 },
        { SIGSEGV,   128 + SIGSEGV }, { SIGABRT, 128 + SIGABRT }, { SIGBUS, 128 + SIGBUS },
        { SIGFPE,    128 + SIGFPE },
        { SIGPIPE,   0 }, { SIGXFSZ, 0 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (strsignal (c.signal));
        const auto before = filesInFolder();
        const auto child = startRenderer (
            { "--program", "Feedback Scream", "--spectrogram", path ("out.png"), input, path ("out.wav") });

        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (filesInFolder() == before && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);
        ASSERT_GT (filesInFolder(), before);

        kill (child, c.signal);
        EXPECT_EQ (exitStatusOf (child), c.exitCode);
        if (c.exitCode == 0)
        {
            EXPECT_EQ (read (path ("out.wav")).getNumSamples(), 48000 * 30);
            EXPECT_TRUE (juce::File (path ("out.png")).deleteFile());
            EXPECT_TRUE (juce::File (path ("out.wav")).deleteFile());
        }
        EXPECT_EQ (filesInFolder(), before);
    }
}

TEST_F (Renderer, AClosedStandardOutputStopsABatchAsAnOutputError)
{
    // One file at a time: the short first one's line is read, then the pipe is closed while the
    // second is under way.
    for (const auto& [name, seconds] : { std::pair { "a", 1 }, { "b", 20 }, { "c", 20 } })
        writeWav (juce::String ("in/") + name + ".wav", noise (2, 48000 * seconds, 7), 48000.0);
    ASSERT_TRUE (folder.getChildFile ("out").createDirectory());

    int pipeEnds[2];
    ASSERT_EQ (pipe (pipeEnds), 0);
    const auto errFile = folder.getChildFile ("err.txt");
    std::vector<std::string> words { renderTool,
                                     "--quiet",
                                     "-j",
                                     "1",
                                     "--out-dir",
                                     path ("out").toStdString(),
                                     path ("in/a.wav").toStdString(),
                                     path ("in/b.wav").toStdString(),
                                     path ("in/c.wav").toStdString() };
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0600);
    pid_t child = 0;
    ASSERT_EQ (posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy (&actions);
    close (pipeEnds[1]);

    std::string firstLine;
    char c = 0;
    while (::read (pipeEnds[0], &c, 1) == 1 && c != '\n')
        firstLine += c;
    close (pipeEnds[0]);

    EXPECT_EQ (exitStatusOf (child), 4);
    EXPECT_EQ (firstLine, "wrote " + path ("out/a.wav").toStdString());
    const auto lines = toolLines (errFile.loadFileAsString());
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0], "orvalis-render: standard output is closed; 2 files written before it kept, 0 in progress "
                         "discarded");
    // What was written is whole, and nothing else is there.
    EXPECT_EQ (namesIn (folder.getChildFile ("out")), "a.wav b.wav");
    EXPECT_EQ (read (path ("out/b.wav")).getNumSamples(), 48000 * 20);

    // Closed before it starts, standard output is no less closed: its lines must not land in the
    // first file opened.
    ASSERT_EQ (runTool (renderTool, { "--quiet", "in/a.wav", "expected.wav" }, folder).exitCode, 0);
    const auto single = runTool (renderTool, { "--quiet", "in/a.wav", "single.wav" }, folder, true);
    EXPECT_EQ (single.exitCode, 4);
    EXPECT_EQ (toolLines (single.err).joinIntoString ("\n"),
               "orvalis-render: cannot write to standard output: it is closed");
    EXPECT_TRUE (folder.getChildFile ("single.wav").hasIdenticalContentTo (folder.getChildFile ("expected.wav")));
    const auto batch =
        runTool (renderTool, { "--quiet", "-j", "1", "--out-dir", "closed", "in/a.wav", "in/c.wav" }, folder, true);
    EXPECT_EQ (batch.exitCode, 4);
    EXPECT_EQ (toolLines (batch.err).joinIntoString ("\n"),
               "orvalis-render: standard output is closed; 1 file written before it kept, 0 in progress discarded");
    EXPECT_TRUE (folder.getChildFile ("closed/a.wav").hasIdenticalContentTo (folder.getChildFile ("expected.wav")));
}

TEST_F (Renderer, ALargeFileThatIsNoAudioIsToldByItsHeaderAndEveryScanStopsOnASignal)
{
    constexpr juce::int64 megabyte = 1 << 20;
    // Told by their first bytes, whatever follows: no decoder reads on into them.
    const std::vector<juce::File> notAudio {
        largeFile (folder.getChildFile ("zeros.wav"), {}, 16),
        largeFile (folder.getChildFile ("riff.wav"), bytesOf ("RIFF\xff\xff\xff\xffWAVE", 12), 16),
        largeFile (folder.getChildFile ("form.aiff"),
                   bytesOf ("FORM\x7f\xff\xff\xff"
                            "AIFF",
                            12),
                   16),
    };
    for (const auto& file : notAudio)
    {
        SCOPED_TRACE (file.getFileName());
        const auto child = startRenderer ({ file.getFullPathName(), path ("out.wav") });
        EXPECT_EQ (waitReadingNoMoreThan (child, 64 * megabyte), 3) << "-1: it read on into the file";
        EXPECT_FALSE (juce::File (path ("out.wav")).exists());
    }
    const auto zeros = runTool (renderTool, { "zeros.wav", "out.wav" }, folder);
    EXPECT_EQ (zeros.exitCode, 3);
    EXPECT_TRUE (zeros.err.contains ("zeros.wav: not a WAV, FLAC, AIFF or Ogg Vorbis file")) << zeros.err;

    // Real streams whose audio turns to zeros, which their decoders search to the end for the
    // next frame or page: a stop ends the search.
    juce::FlacAudioFormat flacFormat;
    juce::OggVorbisAudioFormat oggFormat;
    encode (flacFormat, folder.getChildFile ("stream.flac"), noise (2, 4800), 16);
    encode (oggFormat, folder.getChildFile ("stream.ogg"), noise (2, 4800), 16, 5);
    const auto flac = largeFile (folder.getChildFile ("stream.flac"), {}, 16);
    const auto ogg = largeFile (folder.getChildFile ("stream.ogg"), {}, 16);
    // And a WAV header of millions of empty chunks, walked one by one.
    const auto deep = folder.getChildFile ("deep.wav");
    {
        const int chunks = 4000000;
        juce::FileOutputStream out (deep);
        out.write ("RIFF", 4);
        out.writeInt (4 + 24 + chunks * 8 + 8 + 4800);
        out.write ("WAVEfmt ", 8);
        for (const int field : { 16, 0x00020001, 48000, 48000 * 4, 0x00100004 })
            out.writeInt (field);
        for (int i = 0; i < chunks; ++i)
            out.write ("JUNK\0\0\0\0", 8);
        out.write ("data", 4);
        out.writeInt (4800);
        out.writeRepeatedByte (0, 4800);
    }
    const auto before = namesIn (folder);
    for (const auto& file : { flac, ogg, deep })
        for (const int signal : { SIGINT, SIGTERM, SIGHUP })
        {
            SCOPED_TRACE (file.getFileName() + " " + juce::String (strsignal (signal)));
            const auto child = startRenderer ({ file.getFullPathName(), path ("out.wav") });
            const auto early = waitReadingNoMoreThan (child, 4 * megabyte, false);
            ASSERT_EQ (early, -1) << "it ended before it read far, with exit code " << early;
            kill (child, signal);
            EXPECT_EQ (waitReadingNoMoreThan (child, 256 * megabyte), 130) << "-1: it read on after the signal";
            EXPECT_EQ (namesIn (folder), before);
        }
}

TEST_F (Renderer, ASignalEndsThePresetsToolBetweenFilesWithNothingHalfWritten)
{
    for (const int signal : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (strsignal (signal));
        const auto made = folder.getChildFile ("made-" + juce::String (signal));
        ASSERT_TRUE (made.createDirectory());
        const int watch = inotify_init1 (IN_CLOEXEC);
        ASSERT_GE (inotify_add_watch (watch, made.getFullPathName().toRawUTF8(), IN_CREATE), 0);

        std::vector<std::string> words { presetsTool, made.getFullPathName().toStdString() };
        std::vector<char*> argv { words[0].data(), words[1].data(), nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 2, path ("err.txt").toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC,
                                          0600);
        pid_t child = 0;
        ASSERT_EQ (posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy (&actions);

        // The signal comes as the first file is being written.
        pollfd created { watch, POLLIN, 0 };
        const bool seen = poll (&created, 1, 60000) == 1;
        kill (child, signal);
        close (watch);
        EXPECT_TRUE (seen) << "it wrote nothing";
        EXPECT_EQ (exitStatusOf (child), 130);
        EXPECT_TRUE (toolLines (juce::File (path ("err.txt")).loadFileAsString())
                         .joinIntoString ("\n")
                         .startsWith ("orvalis-presets: interrupted; "));
        // Whole presets only, and no temporary file.
        for (const auto& entry : juce::RangedDirectoryIterator (made, false, "*", juce::File::findFilesAndDirectories))
        {
            const auto name = entry.getFile().getFileName();
            EXPECT_TRUE (name.endsWith (".vstpreset") && ! name.startsWith (".")) << name;
        }
        EXPECT_LT (made.getNumberOfChildFiles (juce::File::findFiles, "*.vstpreset"), 30);
    }
}

TEST_F (Renderer, ASignalWhileTheIconIsWrittenLeavesTheOldIconOrTheNewOneWhole)
{
    for (const int signal : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (strsignal (signal));
        const auto icon = folder.getChildFile ("icon.png");
        ASSERT_TRUE (icon.replaceWithText ("the icon there was"));
        const int watch = inotify_init1 (IN_CLOEXEC);
        ASSERT_GE (inotify_add_watch (watch, folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_MODIFY), 0);

        std::vector<std::string> words { iconTool, "256", icon.getFullPathName().toStdString() };
        std::vector<char*> argv { words[0].data(), words[1].data(), words[2].data(), nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        ASSERT_EQ (posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy (&actions);

        // The signal comes as the first byte of the picture is written.
        pollfd written { watch, POLLIN, 0 };
        const bool seen = poll (&written, 1, 60000) == 1;
        kill (child, signal);
        close (watch);
        EXPECT_TRUE (seen) << "it wrote nothing";
        const auto exitCode = exitStatusOf (child);
        EXPECT_TRUE (exitCode == 0 || exitCode == 130) << exitCode;

        const auto picture = juce::ImageFileFormat::loadFrom (icon);
        EXPECT_TRUE (icon.loadFileAsString() == "the icon there was" || picture.getWidth() == 256)
            << icon.getSize() << " bytes, neither the old icon nor a whole new one";
        EXPECT_EQ (namesIn (folder), "icon.png");
    }
}
