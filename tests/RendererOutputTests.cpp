// What the renderer leaves where it writes: a whole new file, or what was there before.

#include "CommandLineTools.h"

#include <cstdlib>
#include <filesystem>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

using namespace testing_support;

TEST_F (Renderer, AFailedRenderLeavesAnExistingOutputAsItWas)
{
    const auto input = writeWav ("in.wav", noise (2, 4800), 48000.0);
    const auto out = folder.getChildFile ("out.wav");
    out.replaceWithText ("an earlier render");
    const int before = filesInFolder();

    EXPECT_NE (run ({ "--set", "bogus=1", input, out.getFullPathName() }).exitCode, 0);
    EXPECT_NE (run ({ "--bits", "32", input, path ("out.aiff") }).exitCode, 0);
    EXPECT_EQ (out.loadFileAsString(), "an earlier render");
    EXPECT_EQ (filesInFolder(), before); // no temporary file left behind

    // A successful render replaces it whole.
    EXPECT_EQ (run ({ "--quiet", input, out.getFullPathName() }).exitCode, 0);
    EXPECT_EQ (read (out.getFullPathName()).getNumSamples(), 4800);
    EXPECT_EQ (filesInFolder(), before);
}

TEST_F (Renderer, NothingIsReplacedThatWasNotAskedFor)
{
    namespace fs = std::filesystem;
    const auto input = writeWav ("in.wav", noise (2, 4800), 48000.0);
    const auto contents = [] (const juce::File& f) {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        return block;
    };

    // A write-protected file is refused and left as it was; a file that is written keeps its permissions.
    const auto locked = folder.getChildFile ("locked.wav");
    ASSERT_TRUE (locked.replaceWithText ("keep me"));
    fs::permissions (locked.getFullPathName().toStdString(), fs::perms::owner_read | fs::perms::group_read);
    auto result = run ({ "--quiet", input, locked.getFullPathName() });
    EXPECT_EQ (result.exitCode, 4);
    EXPECT_TRUE (result.output.contains ("write-protected")) << result.output;
    EXPECT_EQ (locked.loadFileAsString(), "keep me");

    const auto shared = folder.getChildFile ("shared.wav");
    ASSERT_TRUE (shared.replaceWithText ("an earlier render"));
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write;
    fs::permissions (shared.getFullPathName().toStdString(), mode);
    ASSERT_EQ (run ({ "--quiet", input, shared.getFullPathName() }).exitCode, 0);
    EXPECT_EQ (fs::status (shared.getFullPathName().toStdString()).permissions(), mode);
    EXPECT_NE (shared.loadFileAsString(), "an earlier render");

    // A link is written through and stays a link, also when it names a file still to come.
    const auto link = folder.getChildFile ("link.wav");
    fs::create_symlink ("target.wav", link.getFullPathName().toStdString());
    ASSERT_EQ (run ({ "--quiet", input, link.getFullPathName() }).exitCode, 0);
    EXPECT_TRUE (fs::is_symlink (link.getFullPathName().toStdString()));
    EXPECT_GT (folder.getChildFile ("target.wav").getSize(), 4800 * 2 * 4);

    // The saved sound given to --state is as safe as the input, alone and in a batch.
    const auto sound = folder.getChildFile ("mysound.wav");
    {
        VornelProcessor processor;
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ASSERT_TRUE (sound.replaceWithData (state.getData(), state.getSize()));
    }
    const auto saved = contents (sound);
    for (const auto& arguments :
         { juce::StringArray { "--state", sound.getFullPathName(), input, sound.getFullPathName() },
           juce::StringArray { "--state", sound.getFullPathName(), "--spectrogram", sound.getFullPathName(), input,
                               path ("x.wav") },
           juce::StringArray { "--state", sound.getFullPathName(), "--out-dir", path (""),
                               path ("elsewhere/mysound.wav") } })
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        result = run (arguments);
        EXPECT_EQ (result.exitCode, 2) << result.output;
        EXPECT_TRUE (result.output.contains ("--state")) << result.output;
        EXPECT_EQ (contents (sound), saved);
    }

    // Links that lead round in a circle, or from the spectrogram to the output, write nothing.
    fs::create_symlink ("loop-b.wav", path ("loop-a.wav").toStdString());
    fs::create_symlink ("loop-a.wav", path ("loop-b.wav").toStdString());
    result = run ({ "--quiet", input, path ("loop-a.wav") });
    EXPECT_EQ (result.exitCode, 4);
    EXPECT_TRUE (result.output.contains ("circle")) << result.output;
    EXPECT_TRUE (fs::is_symlink (path ("loop-a.wav").toStdString()));
    const auto targetBefore = contents (folder.getChildFile ("target.wav"));
    result = run ({ "--quiet", "--spectrogram", link.getFullPathName(), input, path ("target.wav") });
    EXPECT_EQ (result.exitCode, 2);
    EXPECT_EQ (contents (folder.getChildFile ("target.wav")), targetBefore);

    // Links still to be written are followed too: a picture that leads to the output, or a link
    // whose ".." climbs out of a linked folder to land beside it, not on the input.
    fs::create_symlink ("later.wav", path ("picture.png").toStdString());
    result = run ({ "--quiet", "--spectrogram", path ("picture.png"), input, path ("later.wav") });
    EXPECT_EQ (result.exitCode, 2) << result.output;
    EXPECT_FALSE (folder.getChildFile ("later.wav").exists());
    ASSERT_TRUE (folder.getChildFile ("elsewhere/renders").createDirectory());
    fs::create_symlink (path ("elsewhere/renders").toStdString(), path ("renders").toStdString());
    fs::create_symlink ("../in.wav", path ("renders/latest.wav").toStdString());
    const auto inputBefore = contents (juce::File (input));
    ASSERT_EQ (run ({ "--quiet", input, path ("renders/latest.wav") }).exitCode, 0);
    EXPECT_EQ (contents (juce::File (input)), inputBefore);
    EXPECT_TRUE (folder.getChildFile ("elsewhere/in.wav").existsAsFile());

    // Two batch outputs that one link makes the same file.
    ASSERT_TRUE (folder.getChildFile ("batch").createDirectory());
    fs::create_symlink ("a.wav", path ("batch/b.wav").toStdString());
    ASSERT_TRUE (juce::File (input).copyFileTo (folder.getChildFile ("a.flac")));
    ASSERT_TRUE (juce::File (input).copyFileTo (folder.getChildFile ("b.flac")));
    result = run ({ "--quiet", "--out-dir", path ("batch"), path ("a.flac"), path ("b.flac") });
    EXPECT_EQ (result.exitCode, 2) << result.output;
    EXPECT_TRUE (result.output.contains ("would both render")) << result.output;
    EXPECT_FALSE (folder.getChildFile ("batch/a.wav").exists());

    // A name the file system takes is not refused for its hidden temporary file.
    const auto longName = juce::String::repeatedString ("a", 246) + ".wav";
    EXPECT_EQ (run ({ "--quiet", input, path (longName) }).exitCode, 0);
    EXPECT_TRUE (folder.getChildFile (longName).existsAsFile());
}

TEST_F (Renderer, AFileThatDoesNotFitLeavesTheOldOneAsItWas)
{
    // A file size limit stands in for a full disk: each write comes up short the same way.
    writeWav ("in.wav", noise (2, 48000 * 4, 9), 48000.0);
    const auto renderer = "'" + juce::String (ORVALIS_RENDER_PATH) + "' ";
    const auto quoted = [this] (const juce::String& name) { return " '" + path (name) + "'"; };
    const struct
    {
        const char* file;
        juce::String good, tooBig;
    } cases[] {
        { "panel.png", "--snapshot" + quoted ("panel.png"), "--snapshot" + quoted ("panel.png") + " --scale 2" },
        { "out.wav", quoted ("in.wav") + quoted ("out.wav"), "--tail 10" + quoted ("in.wav") + quoted ("out.wav") },
        { "out.png", "--spectrogram" + quoted ("out.png") + quoted ("in.wav") + quoted ("x.wav"),
          "--tail 10 --spectrogram" + quoted ("out.png") + quoted ("in.wav") + quoted ("y.wav") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        ASSERT_EQ (std::system ((renderer + "--quiet " + c.good + " >/dev/null").toRawUTF8()), 0);
        juce::MemoryBlock good;
        ASSERT_TRUE (folder.getChildFile (c.file).loadFileAsData (good));

        const auto limited =
            "trap '' XFSZ; ulimit -f 1024; exec " + renderer + "--quiet " + c.tooBig + " 2>" + quoted ("err.txt");
        const auto status = std::system (limited.toRawUTF8());
        EXPECT_EQ (child_process::shellExitCode (status), 4);
        const auto lines = toolLines (folder.getChildFile ("err.txt").loadFileAsString());
        EXPECT_EQ (lines.size(), 1);
        EXPECT_TRUE (lines[0].startsWith ("orvalis-render: cannot write")) << lines[0];
        juce::MemoryBlock after;
        ASSERT_TRUE (folder.getChildFile (c.file).loadFileAsData (after));
        EXPECT_EQ (after, good);
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0); // no temporary left
    }
}

TEST_F (Renderer, AFullDiskIsNamedAndKeepsWhatWasThere)
{
    // A real full disk: a small file system of its own, where this machine lets the test mount one.
    writeWav ("in.wav", noise (2, 48000, 9), 48000.0);
    const auto disk = folder.getChildFile ("small");
    ASSERT_TRUE (disk.createDirectory());
    if (std::system (("mount -t tmpfs -o size=1m tmpfs '" + disk.getFullPathName() + "' 2>/dev/null").toRawUTF8()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    struct Unmount
    {
        juce::File at;
        ~Unmount() { (void) std::system (("umount '" + at.getFullPathName() + "'").toRawUTF8()); }
    } unmount { disk };

    const auto kept = disk.getChildFile ("kept.wav");
    ASSERT_TRUE (kept.replaceWithText ("an earlier render"));
    juce::FileOutputStream filler (disk.getChildFile ("filler"));
    const juce::MemoryBlock zeros (4096, true);
    while (disk.getBytesFreeOnVolume() > 8192 && filler.write (zeros.getData(), zeros.getSize()))
        filler.flush();

    for (const auto& arguments :
         { juce::StringArray { "--quiet", path ("in.wav"), kept.getFullPathName() },
           juce::StringArray { "--snapshot", disk.getChildFile ("panel.png").getFullPathName() } })
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, 4);
        EXPECT_TRUE (result.output.contains ("no space left on the device")) << result.output;
        EXPECT_EQ (kept.loadFileAsString(), "an earlier render");
        EXPECT_FALSE (disk.getChildFile ("panel.png").exists());
    }
}

TEST_F (Renderer, AWriteCutShortAtTheVeryEndIsNoSuccess)
{
    // The encoder's last bytes go out while it seeks back to its header. A file size limit that
    // falls inside that last write cuts it short.
    const auto renderer = "'" + juce::String (ORVALIS_RENDER_PATH) + "' --quiet ";
    writeWav ("probe.wav", noise (2, 1000, 3), 48000.0);
    ASSERT_EQ (run ({ "--quiet", path ("probe.wav"), path ("probe-out.wav") }).exitCode, 0);
    const auto header = folder.getChildFile ("probe-out.wav").getSize() - 1000 * 8;

    // Frames that leave 8 KB for the last write; the limit lets 4 KB of it through.
    constexpr juce::int64 buffer = 16384;
    auto frames = (juce::int64) 40000;
    while ((header + frames * 8) % buffer != buffer / 2)
        ++frames;
    const auto size = header + frames * 8;
    const auto limit = size - buffer / 4;
    writeWav ("in.wav", noise (2, (int) frames, 4), 48000.0);

    const auto out = folder.getChildFile ("out.wav");
    ASSERT_TRUE (out.replaceWithText ("an earlier render"));
    const auto command = "trap '' XFSZ; ulimit -f " + juce::String (limit / 512) + "; exec " + renderer + "'" +
                         path ("in.wav") + "' '" + out.getFullPathName() + "' 2>'" + path ("err.txt") + "'";
    ASSERT_EQ (limit % 512, 0);
    EXPECT_EQ (child_process::shellExitCode (std::system (command.toRawUTF8())), 4);
    EXPECT_EQ (out.loadFileAsString(), "an earlier render");
    EXPECT_EQ (toolLines (folder.getChildFile ("err.txt").loadFileAsString()).size(), 1);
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
