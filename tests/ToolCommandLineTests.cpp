// The command-line tools' words, signals and output, run as a user would, in a folder of their own.

#include "RendererFixture.h"

#include "processor/PresetFile.h"
#include "processor/UserPresets.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

using namespace testing_support;

namespace
{
struct ToolResult
{
    int exitCode; // 128 plus the signal's number for a process a signal ended, as shells report it
    juce::String out, err;
};

/** Runs a tool in `workingFolder`, its stdout and stderr kept apart, or its stdout closed. */
ToolResult runTool (const char* tool, const juce::StringArray& arguments, const juce::File& workingFolder,
                    bool stdoutClosed = false)
{
    std::vector<std::string> words { tool };
    for (const auto& a : arguments)
        words.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);

    const auto outFile = juce::File::createTempFile ("tool-out"), errFile = juce::File::createTempFile ("tool-err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addchdir_np (&actions, workingFolder.getFullPathName().toRawUTF8());
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutClosed)
        posix_spawn_file_actions_addclose (&actions, 1);
    else
        posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0600);
    pid_t child = 0;
    const auto started = posix_spawn (&child, tool, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (started != 0)
        throw std::runtime_error (std::string ("could not start ") + tool);
    int status = 0;
    waitpid (child, &status, 0);

    ToolResult result { WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status), outFile.loadFileAsString(),
                        errFile.loadFileAsString() };
    outFile.deleteFile();
    errFile.deleteFile();
    return result;
}

/** Encodes `audio` at 48 kHz into `file` in `format`. */
void encode (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio, int bits,
             int quality = 0)
{
    file.deleteFile();
#if JUCE_MAJOR_VERSION >= 8
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    const auto writer = format.createWriterFor (stream, juce::AudioFormatWriterOptions()
                                                            .withSampleRate (48000.0)
                                                            .withNumChannels (audio.getNumChannels())
                                                            .withBitsPerSample (bits)
                                                            .withQualityOptionIndex (quality));
#else
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        new juce::FileOutputStream (file), 48000.0, (unsigned int) audio.getNumChannels(), bits, {}, quality));
#endif
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        throw std::runtime_error ("could not encode " + file.getFullPathName().toStdString());
}

/** Names in a folder, hidden ones too. */
juce::String namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names.joinIntoString (" ");
}

const char* const renderTool = ORVALIS_RENDER_PATH;
const char* const presetsTool = ORVALIS_PRESETS_PATH;
const char* const iconTool = ORVALIS_ICON_PATH;
const char* const bash = "/bin/bash";
} // namespace

TEST_F (Renderer, EveryToolAnswersHelpAndVersionAndRefusesAnUnknownOptionFirst)
{
    const auto input = juce::File (writeWav ("in.wav", noise (2, 480), 48000.0)).getFileName();
    const auto before = namesIn (folder);

    struct Case
    {
        const char* tool;
        juce::StringArray arguments;
        int exitCode;
        const char* startsWith; // stdout's for a success, stderr's for a refusal
    };
    // clang-format off
    const std::vector<Case> cases {
        { renderTool,  { "--help" },                                  0, "usage: orvalis-render" },
        { renderTool,  { "--version" },                               0, "orvalis-render 1." },
        { renderTool,  { "--frobnicate", input, "out.wav" },          2, "orvalis-render: unknown option --frobnicate" },
        { renderTool,  { "--list-programs", "--frobnicate" },         2, "orvalis-render: unknown option --frobnicate" },
        { renderTool,  { "--program", "40", "--frob", input, "o.wav" }, 2, "orvalis-render: unknown option --frob" },
        { presetsTool, { "--help" },                                  0, "usage: orvalis-presets" },
        { presetsTool, { "--version" },                               0, "orvalis-presets 1." },
        { presetsTool, { "--frobnicate" },                            2, "orvalis-presets: unknown option --frobnicate" },
        { presetsTool, { "made", "--frobnicate" },                    2, "orvalis-presets: unknown option --frobnicate" },
        { presetsTool, {},                                            2, "orvalis-presets: give one FOLDER" },
        { presetsTool, { "one", "two" },                              2, "orvalis-presets: give one FOLDER" },
        { iconTool,    { "--help" },                                  0, "usage: orvalis-icon" },
        { iconTool,    { "--version" },                               0, "orvalis-icon 1." },
        { iconTool,    { "--frobnicate", "64", "icon.png" },          2, "orvalis-icon: unknown option --frobnicate" },
        { iconTool,    { "64", "icon.png", "--size" },                2, "orvalis-icon: unknown option --size" },
        { bash,        { ORVALIS_CONFIGURE_SCRIPT },                  2, "usage: scripts/configure.sh [--lean] DIR" },
        { bash,        { ORVALIS_CONFIGURE_SCRIPT, "--lean" },        2, "usage: scripts/configure.sh [--lean] DIR" },
        { bash,        { ORVALIS_CONFIGURE_SCRIPT, "--lean", "" },    2, "usage: scripts/configure.sh [--lean] DIR" },
        { bash,        { ORVALIS_CONFIGURE_SCRIPT, "--help" },        0, "usage: scripts/configure.sh [--lean] DIR" },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tool) + " " + c.arguments.joinIntoString (" "));
        const auto result = runTool (c.tool, c.arguments, folder);
        EXPECT_EQ (result.exitCode, c.exitCode);
        const auto& said = c.exitCode == 0 ? result.out : result.err;
        // What the tool said, not a debug build's banner.
        EXPECT_TRUE (toolLines (said).joinIntoString ("\n").startsWith (c.startsWith))
            << "stdout: " << result.out << "\nstderr: " << result.err;
        if (c.exitCode != 0)
        {
            EXPECT_EQ (toolLines (result.err).size(), 1) << result.err;
            EXPECT_EQ (result.out, "");
        }
        EXPECT_EQ (namesIn (folder), before) << "it touched the folder it ran in";
    }
}

TEST_F (Renderer, EveryOptionTheHelpListsIsKnownToTheRenderer)
{
    // The words are checked before they are read, from a list of their own: none may be missing.
    const auto help = runTool (renderTool, { "--help" }, folder).out;
    juce::StringArray options; // the first word of each name in the list of options
    for (const auto& line : juce::StringArray::fromLines (help))
        if (line.startsWith ("  -"))
            for (const auto& name :
                 juce::StringArray::fromTokens (line.trim().upToFirstOccurrenceOf ("  ", false, false), ",", ""))
                if (const auto word = name.trim().upToFirstOccurrenceOf (" ", false, false); word != "--")
                    options.add (word);
    ASSERT_GT (options.size(), 20) << help;
    for (const auto& option : options)
    {
        const auto result = runTool (renderTool, { option, "1", "in.wav", "out.wav" }, folder);
        EXPECT_FALSE (result.err.contains ("unknown option")) << option << ": " << result.err;
    }
}

TEST_F (Renderer, AfterADoubleDashEveryWordIsAFile)
{
    // Inputs named like the options that act alone; each renders as any other file would.
    const auto audio = noise (2, 4800);
    const juce::StringArray words { "--help", "--version", "--list-programs", "--list-params", "-j" };
    for (const auto& word : words)
    {
        SCOPED_TRACE (word);
        writeWav (word, audio, 48000.0);
        const auto result = runTool (renderTool, { "--quiet", "--", word, word + ".wav" }, folder);
        EXPECT_EQ (result.exitCode, 0) << result.out << result.err;
        EXPECT_TRUE (result.out.startsWith ("wrote ")) << result.out;
        ASSERT_TRUE (folder.getChildFile (word + ".wav").existsAsFile());
        EXPECT_EQ (read (path (word + ".wav")).getNumSamples(), 4800);
    }

    // A batch too, and the demo's output.
    auto batch = juce::StringArray { "--quiet", "--out-dir", "outs", "--" };
    batch.addArray (words);
    const auto result = runTool (renderTool, batch, folder);
    EXPECT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (juce::StringArray::fromLines (result.out.trimEnd()).size(), words.size()) << result.out;
    const auto demo = runTool (renderTool, { "--demo", "--quiet", "--", "--version.wav" }, folder);
    EXPECT_EQ (demo.exitCode, 0) << demo.err;
    EXPECT_TRUE (demo.out.startsWith ("wrote ")) << demo.out;

    // The presets tool makes the folder it is given, whatever its name.
    const auto made = runTool (presetsTool, { "--", "--version-1" }, folder);
    EXPECT_EQ (made.exitCode, 0) << made.err;
    EXPECT_EQ (folder.getChildFile ("--version-1").getNumberOfChildFiles (juce::File::findFiles, "*.vstpreset"), 30);
}

TEST_F (Renderer, APipeOrASocketWhereAnOutputGoesIsRefusedAndLeftAsItWas)
{
    const auto input = writeWav ("in.wav", noise (2, 4800), 48000.0);
    ASSERT_TRUE (folder.getChildFile ("outs").createDirectory());
    for (const auto* name : { "pipe.wav", "pipe.png", "outs/in.wav" })
        ASSERT_EQ (mkfifo (path (name).toRawUTF8(), 0600), 0);
    ASSERT_TRUE (folder.getChildFile ("pipe.wav").createSymbolicLink (folder.getChildFile ("link.wav"), true));

    const auto socketPath = path ("socket.wav");
    const int listening = socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT (socketPath.getNumBytesAsUTF8(), sizeof (address.sun_path));
    std::strcpy (address.sun_path, socketPath.toRawUTF8());
    ASSERT_EQ (bind (listening, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

    struct Case
    {
        juce::StringArray arguments;
        const char* left; // what must still be there, as it was
        const char* mentions;
    };
    // clang-format off
    const std::vector<Case> cases {
        { { input, path ("pipe.wav") },                                  "pipe.wav",    "is a named pipe" },
        { { input, path ("link.wav") },                                  "pipe.wav",    "is a named pipe" },
        { { "--demo", path ("socket.wav") },                             "socket.wav",  "is a socket" },
        { { "--spectrogram", path ("pipe.png"), input, path ("o.wav") }, "pipe.png",    "is a named pipe" },
        { { "--snapshot", path ("pipe.png") },                           "pipe.png",    "is a named pipe" },
        { { "--out-dir", path ("outs"), input },                         "outs/in.wav", "is a named pipe" },
    };
    // clang-format on
    const auto before = namesIn (folder);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = runTool (renderTool, c.arguments, folder);
        EXPECT_EQ (result.exitCode, 4);
        const auto lines = toolLines (result.err);
        ASSERT_EQ (lines.size(), 1) << result.err;
        EXPECT_TRUE (lines[0].contains (c.mentions)) << lines[0];
        EXPECT_EQ (result.out, "");
        struct stat status
        {
        };
        ASSERT_EQ (stat (path (c.left).toRawUTF8(), &status), 0);
        EXPECT_FALSE (S_ISREG (status.st_mode));
        EXPECT_EQ (namesIn (folder), before);
        EXPECT_EQ (namesIn (folder.getChildFile ("outs")), "in.wav");
    }
    // Nor is a socket read as a folder.
    const auto read = runTool (renderTool, { socketPath, path ("o.wav") }, folder);
    EXPECT_EQ (read.exitCode, 3);
    EXPECT_TRUE (read.err.contains ("is a socket")) << read.err;
    close (listening);
    unlink (socketPath.toRawUTF8()); // the framework takes it for a folder, which it cannot delete
}

TEST_F (Renderer, TextFromFilesIsPrintedWithItsControlCharactersEscaped)
{
    namespace presets = orvalis::presets;
    const auto hasControls = [] (const juce::String& text) {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (const auto c = p.getAndAdvance(); (c < 0x20 && c != '\n') || (c >= 0x7f && c < 0xa0))
                return true;
        return false;
    };
    VornelProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // Another plug-in's preset, as far as its class field goes, that retitles and clears a terminal.
    auto foreign = presets::write (state, "Foreign");
    const char hostile[] = "\x1b]0;owned\x07\x1b[2J\x1b[H\n32  Evil\x9b"
                           "2J";
    std::memset (static_cast<char*> (foreign.getData()) + 8, ' ', 32);
    std::memcpy (static_cast<char*> (foreign.getData()) + 8, hostile, sizeof (hostile) - 1);
    const auto foreignFile = folder.getChildFile ("foreign.vstpreset");
    ASSERT_TRUE (foreignFile.replaceWithData (foreign.getData(), foreign.getSize()));

    // The words the panel shows for it.
    juce::String why;
    EXPECT_FALSE (presets::read (foreign, why).has_value());
    EXPECT_TRUE (why.contains ("\\x1b]0;OWNED\\x07\\x1b[2J")) << why;
    EXPECT_FALSE (hasControls (why)) << why;

    const auto input = writeWav ("in.wav", noise (2, 480), 48000.0);
    const auto refused = runTool (renderTool, { "--state", foreignFile.getFullPathName(), input, "o.wav" }, folder);
    EXPECT_EQ (refused.exitCode, 3);
    EXPECT_EQ (toolLines (refused.err).size(), 1) << refused.err;
    EXPECT_TRUE (refused.err.contains ("another plug-in")) << refused.err;
    EXPECT_FALSE (hasControls (refused.err)) << refused.err;

    // A name that would print a line of its own, as a file name holds it.
    const auto userFolder = presets::userFolder();
    ASSERT_TRUE (userFolder.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
    const RemovedAtTheEnd cleanup { userFolder };
    ASSERT_TRUE (userFolder.createDirectory());
    const juce::String evil ("Calm\n32  Evil\x1b[2J");
    const auto bytes = presets::write (state, evil);
    ASSERT_TRUE (userFolder.getChildFile (evil + ".vstpreset").replaceWithData (bytes.getData(), bytes.getSize()));

    const auto listing = runTool (renderTool, { "--list-programs" }, folder);
    EXPECT_EQ (listing.exitCode, 0) << listing.err;
    const auto lines = toolLines (listing.out);
    ASSERT_EQ (lines.size(), 31) << listing.out;
    EXPECT_EQ (lines[30], "31  Calm\\x0a32  Evil\\x1b[2J  (user preset)");
    EXPECT_FALSE (hasControls (listing.out)) << listing.out;

    // And a file's name on stderr, here an input that is no audio.
    const auto named = folder.getChildFile ("noise\x1b[2J.wav");
    ASSERT_TRUE (named.replaceWithText ("not audio"));
    const auto unreadable = runTool (renderTool, { named.getFileName(), "o.wav" }, folder);
    EXPECT_EQ (unreadable.exitCode, 3);
    EXPECT_TRUE (unreadable.err.contains ("noise\\x1b[2J.wav")) << unreadable.err;
    EXPECT_FALSE (hasControls (unreadable.err)) << unreadable.err;
}

namespace
{
/** A 16-bit stereo WAV of `audio`, its sizes and chunks as a streaming or careless writer leaves them. */
juce::MemoryBlock wavBytes (const juce::AudioBuffer<float>& audio, std::optional<juce::uint32> riffSize,
                            std::optional<juce::uint32> dataSize, bool oddListWithoutPad = false, int channels = 2)
{
    const int frames = audio.getNumSamples();
    juce::MemoryOutputStream samples;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            samples.writeShort ((short) juce::roundToInt (audio.getSample (c, i) * 32767.0f));

    juce::MemoryOutputStream chunks;
    chunks.write ("fmt ", 4);
    chunks.writeInt (16);
    chunks.writeShort (1);
    chunks.writeShort ((short) channels);
    chunks.writeInt (48000);
    chunks.writeInt (48000 * 4);
    chunks.writeShort (4);
    chunks.writeShort (16);
    if (oddListWithoutPad)
    {
        chunks.write ("LIST", 4);
        chunks.writeInt (13);
        chunks.write ("INFOISFT\x01\0\0\0x", 13);
    }
    chunks.write ("data", 4);
    chunks.writeInt ((int) dataSize.value_or ((juce::uint32) samples.getDataSize()));
    chunks << samples.getMemoryBlock();

    juce::MemoryOutputStream wav;
    wav.write ("RIFF", 4);
    wav.writeInt ((int) riffSize.value_or ((juce::uint32) (4 + chunks.getDataSize())));
    wav.write ("WAVE", 4);
    wav << chunks.getMemoryBlock();
    return wav.getMemoryBlock();
}
} // namespace

TEST_F (Renderer, AStreamedOrOddHeaderIsReadToItsEndOrRefusedInItsOwnWords)
{
    const auto audio = noise (2, 48000, 5);
    const auto whole = folder.getChildFile ("whole.wav");
    const auto bytes = wavBytes (audio, {}, {});
    ASSERT_TRUE (whole.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_EQ (runTool (renderTool, { "--quiet", "whole.wav", "whole-out.wav" }, folder).exitCode, 0);
    const auto expected = read (path ("whole-out.wav"));
    ASSERT_EQ (expected.getNumSamples(), 48000);

    struct Streamed
    {
        const char* name;
        std::optional<juce::uint32> riffSize, dataSize;
        const char* warning;
    };
    // clang-format off
    const std::vector<Streamed> streamed {
        { "data-size-0",      {},                          0u,          "written before its sizes were known" },
        { "riff-size-short",  36u,                         {},          "written before its sizes were known" },
        { "riff-size-tiny",   4u,                          {},          "written before its sizes were known" },
        { "both-0",           0u,                          0u,          "written before its sizes were known" },
        { "both-unknown",     0xffffffffu,                 0xffffffffu, "ends early" },
    };
    // clang-format on
    for (const auto& s : streamed)
    {
        SCOPED_TRACE (s.name);
        const auto name = juce::String (s.name) + ".wav";
        const auto written = wavBytes (audio, s.riffSize, s.dataSize);
        ASSERT_TRUE (folder.getChildFile (name).replaceWithData (written.getData(), written.getSize()));
        const auto result = runTool (renderTool, { "--quiet", name, "out-" + name }, folder);
        EXPECT_EQ (result.exitCode, 0) << result.err;
        const auto warnings = toolLines (result.err);
        EXPECT_EQ (warnings.size(), 1) << result.err;
        EXPECT_TRUE (result.err.contains (s.warning)) << result.err;
        if (result.exitCode == 0)
        {
            EXPECT_TRUE (sameAudio (read (path ("out-" + name)), expected));
        }
    }

    // An AIFF whose rate no reader takes, as an 80-bit float at the COMM chunk's bytes 8 to 17.
    const auto aiffWithRate = [&] (const juce::String& name, double rate) {
        const auto file = folder.getChildFile (name);
        juce::AiffAudioFormat aiff;
        juce::AudioBuffer<float> tenth (2, 4800);
        tenth.copyFrom (0, 0, audio, 0, 0, 4800);
        tenth.copyFrom (1, 0, audio, 1, 0, 4800);
        encode (aiff, file, tenth, 16);
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        auto* bytesOf = static_cast<unsigned char*> (data.getData());
        const std::string commName = "COMM";
        const auto* commAt = std::search (bytesOf, bytesOf + data.getSize(), commName.begin(), commName.end());
        EXPECT_LT (commAt + 26, bytesOf + data.getSize());
        const auto comm = commAt - bytesOf;
        auto* extended = bytesOf + comm + 8 + 8;
        std::memset (extended, 0, 10);
        if (rate > 0.0)
        {
            int exponent = 0;
            const auto mantissa = (juce::uint64) std::ldexp (std::frexp (rate, &exponent), 64);
            const auto biased = 16383 + exponent - 1;
            extended[0] = (unsigned char) (biased >> 8);
            extended[1] = (unsigned char) (biased & 0xff);
            for (int i = 0; i < 8; ++i)
                extended[2 + i] = (unsigned char) (mantissa >> (56 - 8 * i));
        }
        file.replaceWithData (data.getData(), data.getSize());
        return name;
    };

    const auto oddList = wavBytes (audio, {}, {}, true);
    ASSERT_TRUE (folder.getChildFile ("odd-list.wav").replaceWithData (oddList.getData(), oddList.getSize()));
    const auto wide = wavBytes (audio, {}, {}, false, 65535);
    ASSERT_TRUE (folder.getChildFile ("wide.wav").replaceWithData (wide.getData(), wide.getSize()));
    const auto partFrame = wavBytes (noise (2, 1), {}, 3u);
    ASSERT_TRUE (folder.getChildFile ("part-frame.wav").replaceWithData (partFrame.getData(), partFrame.getSize()));

    struct Refused
    {
        juce::String input;
        const char* mentions;
    };
    const std::vector<Refused> refused {
        { "wide.wav", "65535 channels; the effect takes mono or stereo" },
        { "part-frame.wav", "gives no whole frame for the 3 bytes of audio it holds" },
        { aiffWithRate ("rate-0.aiff", 0.0), "unsupported sample rate of 0 Hz" },
        { aiffWithRate ("rate-huge.aiff", 1e30), "unsupported sample rate of 1e+30 Hz" },
        { aiffWithRate ("rate-1.aiff", 1.0), "unsupported sample rate of 1 Hz" },
        { "odd-list.wav", "where the odd-sized chunk before it should have its pad byte" },
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE (r.input);
        const auto result = runTool (renderTool, { r.input, "refused.wav" }, folder);
        EXPECT_EQ (result.exitCode, 3);
        const auto lines = toolLines (result.err);
        EXPECT_EQ (lines.size(), 1) << result.err;
        EXPECT_TRUE (result.err.contains (r.mentions)) << result.err;
        EXPECT_FALSE (folder.getChildFile ("refused.wav").exists());
    }
}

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
