// Runs the built orvalis-render as a user would and checks what it leaves behind.

#include "RendererFixture.h"

#include "processor/UserPresets.h"

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

using namespace testing_support;

namespace
{
/** A stereo WAV of 64-bit floats, which the framework does not read. */
void writeFloat64Wav (const juce::File& file)
{
    juce::MemoryOutputStream wav;
    const int frames = 100, channels = 2, bytesPerSample = 8;
    wav.write ("RIFF", 4);
    wav.writeInt (36 + frames * channels * bytesPerSample);
    wav.write ("WAVEfmt ", 8);
    wav.writeInt (16);
    wav.writeShort (3); // IEEE float
    wav.writeShort ((short) channels);
    wav.writeInt (48000);
    wav.writeInt (48000 * channels * bytesPerSample);
    wav.writeShort ((short) (channels * bytesPerSample));
    wav.writeShort (64);
    wav.write ("data", 4);
    wav.writeInt (frames * channels * bytesPerSample);
    for (int i = 0; i < frames * channels; ++i)
        wav.writeDouble (0.25);
    ASSERT_TRUE (file.replaceWithData (wav.getData(), wav.getDataSize()));
}
} // namespace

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

TEST_F (Renderer, BadRequestsSayWhyOnOneLineAndExitNonZero)
{
    const auto stereo = writeWav ("in.wav", noise (2, 4800), 48000.0);
    folder.getChildFile ("noise.wav").replaceWithText ("this is not audio");
    ASSERT_TRUE (folder.getChildFile ("folder.wav").createDirectory());
    writeFloat64Wav (folder.getChildFile ("double.wav"));
    // Reading one blocks until a writer comes, which none does.
    ASSERT_EQ (mkfifo (path ("pipe.wav").toRawUTF8(), 0600), 0);
    const auto out = path ("out.wav");

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* mentions;
    };
    // clang-format off
    const std::vector<Case> cases {
        { {},                                                      2, "INPUT" },
        { { stereo },                                              2, "INPUT" },
        { { "--frobnicate", stereo, out },                         2, "--frobnicate" },
        { { "--program", "31", stereo, out },                      2, "1 to 30" },
        { { "--program", "0", stereo, out },                       2, "1 to 30" },
        { { "--set", "mix=2", stereo, out },                       2, "0 .. 1" },
        { { "--set", "output=-19", stereo, out },                  2, "-18 .. 12" },
        { { "--set", "a_fb=0.9501", stereo, out },                 2, "0 .. 0.95" },
        { { "--set", "a_fb=1e39", stereo, out },                   2, "0 .. 0.95" },
        { { "--set", "output=-1e300", stereo, out },               2, "-18 .. 12" },
        { { "--set", "routing=4", stereo, out },                   2, "3=Dual In" },
        { { "--set", "routing=1.5", stereo, out },                 2, "routing takes" },
        { { "--set", "bypass=0.5", stereo, out },                  2, "0=off" },
        { { "--playing", stereo, out },                            2, "--bpm" },
        { { "--ppq", "4", stereo, out },                           2, "--bpm" },
        { { "--scale", "2", stereo, out },                         2, "--snapshot" },
        { { "--snapshot", path ("p.png"), "--tail", "1" },         2, "--tail" },
        { { "--snapshot", path ("p.png"), "--bits", "16" },        2, "--bits" },
        { { path (""), out },                                      3, "is a directory" },
        { { stereo, path ("folder.wav") },                         4, "is a directory" },
        { { path ("double.wav"), out },                            3, "64-bit float" },
        { { path ("pipe.wav"), out },                              3, "is a named pipe" },
        { { "--state", path ("pipe.wav"), stereo, out },           3, "is a named pipe" },
        { { "/dev/null", out },                                    3, "is a device" },
        { { "--out-dir", path ("batch"), path ("pipe.wav") },      3, "is a named pipe" },
        { { "--program", "No Such Thing", stereo, out },           2, "No Such Thing" },
        { { "--set", "nope=1", stereo, out },                      2, "nope" },
        { { "--set", "mix=loud", stereo, out },                    2, "loud" },
        { { "--set", "mix", stereo, out },                         2, "ID=VALUE" },
        { { "--block", "0", stereo, out },                         2, "--block" },
        { { "--block", "65537", stereo, out },                     2, "--block" },
        { { "--block", "1.5", stereo, out },                       2, "--block" },
        { { "--bits", "20", stereo, out },                         2, "--bits" },
        { { "--bpm", "fast", stereo, out },                        2, "fast" },
        { { "--tail", "-1", stereo, out },                         2, "--tail" },
        { { path ("missing.wav"), out },                           3, "missing.wav" },
        { { path ("noise.wav"), out },                             3, "noise.wav" },
        { { stereo, stereo },                                      2, "same file" },
        { { stereo, path ("out.mp3") },                            2, "out.mp3" },
        { { "--bits", "32", stereo, path ("out.flac") },           2, "FLAC" },
        { { "--mono-out", stereo, out },                           2, "mono" },
        { { "--mono-out", stereo, "/nonexistent-folder/out.wav" }, 2, "in.wav is stereo" },
        { { "--spectrogram", "/nonexistent-folder/s.png", stereo, out }, 4, "nonexistent-folder" },
        { { stereo, "/nonexistent-folder/out.wav" },               4, "nonexistent-folder" },
        { { "--demo" },                                            2, "OUTPUT" },
        { { "--state", stereo, "--program", "1", stereo, out },    2, "--program" },
        { { "--format", "mp3", "--out-dir", path (""), stereo },   2, "--format" },
        { { "-j", "0", "--out-dir", path (""), stereo },           2, "-j" },
        { { "--format", "flac", stereo, out },                     2, "--out-dir" },
        { { "--out-dir", path (""), "--demo" },                    2, "--demo" },
        { { "--out-dir", path ("") },                              2, "INPUT" },
        { { "--snapshot", path ("p.png"), "--scale", "5" },        2, "--scale" },
        { { "--snapshot", path ("p.png"), "--scale", "0.5" },      2, "--scale" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = run (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode);
        const auto lines = juce::StringArray::fromLines (result.output.trimEnd());
        EXPECT_EQ (lines.size(), 1) << result.output;
        EXPECT_TRUE (lines[0].startsWith ("orvalis-render: ")) << result.output;
        EXPECT_TRUE (result.output.contains (c.mentions)) << result.output;
        EXPECT_FALSE (juce::File (out).exists());
    }
}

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

TEST_F (Renderer, RenderEqualsTheProcessorRunDirectly)
{
    const double rate = 44100.0;
    const auto source = noise (2, 30000, 21);
    const auto input = writeWav ("in.wav", source, rate);
    const auto out = path ("out.wav");
    const auto result =
        run ({ "--quiet", "--program", "liquid resonance", "--set", "colour=0.5", "--set", "a_sync=1", "--set",
               "stages=1", "--bpm", "100", "--playing", "--ppq", "2.5", "--block", "300", input, out });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // The same, by hand: the program, then the sets, then one block of 300 at a time with a moving play head.
    VornelProcessor processor;
    processor.setPlayConfigDetails (2, 2, rate, 300);
    processor.setCurrentProgram (2);
    setPlain (processor, "colour", 0.5f);
    setPlain (processor, "a_sync", 1.0f);
    setPlain (processor, "stages", 1.0f);
    FakePlayHead head = FakePlayHead::playing (100.0, 2.5);
    processor.setPlayHead (&head);
    processor.prepareToPlay (rate, 300);

    juce::AudioBuffer<float> expected (2, source.getNumSamples());
    for (int start = 0; start < source.getNumSamples(); start += 300)
    {
        const int length = std::min (300, source.getNumSamples() - start);
        juce::AudioBuffer<float> block (2, length);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, source, c, start, length);
        head.info->setPpqPosition (2.5 + start / rate * 100.0 / 60.0);
        process (processor, block);
        for (int c = 0; c < 2; ++c)
            expected.copyFrom (c, start, block, c, 0, length);
    }

    double outputRate = 0;
    const auto rendered = read (out, &outputRate);
    EXPECT_EQ (outputRate, rate);
    EXPECT_TRUE (sameAudio (rendered, expected));
}

TEST_F (Renderer, BlockSizeChangesARenderOnlyWhenAPlayingTransportReLocksTheSweep)
{
    const auto input = writeWav ("in.wav", noise (2, 20000, 8), 48000.0);
    // With the clean colour stage too, whose latency the render takes off across the blocks.
    for (const char* clean : { "", "--clean-colour" })
    {
        SCOPED_TRACE (clean);
        std::vector<juce::AudioBuffer<float>> renders;
        for (const char* block : { "1", "64", "512" })
        {
            const auto out = path (juce::String ("out-") + block + clean + ".wav");
            juce::StringArray arguments { "--quiet", "--program", "10", "--block", block, input, out };
            if (*clean != 0)
                arguments.add (clean);
            ASSERT_EQ (run (arguments).exitCode, 0);
            renders.push_back (read (out));
        }
        EXPECT_TRUE (sameAudio (renders[0], renders[1]));
        EXPECT_TRUE (sameAudio (renders[0], renders[2]));
    }

    // A tempo-synced sweep too, with the transport stopped; once it plays, each block re-locks
    // the sweep to the song position, as a host's blocks do, and the block size is heard.
    for (const bool playing : { false, true })
    {
        SCOPED_TRACE (playing ? "playing" : "stopped");
        std::vector<juce::AudioBuffer<float>> renders;
        for (const char* block : { "1", "4096" })
        {
            const auto out = path (juce::String ("synced-") + block + (playing ? "-playing" : "") + ".wav");
            juce::StringArray arguments { "--quiet", "--program", "Pulsar (Synced)", "--bpm", "120", "--block", block,
                                          input,     out };
            if (playing)
                arguments.add ("--playing");
            ASSERT_EQ (run (arguments).exitCode, 0);
            renders.push_back (read (out));
        }
        EXPECT_EQ (sameAudio (renders[0], renders[1]), ! playing);
    }
}

TEST_F (Renderer, ChannelsAndLengthFollowTheRequest)
{
    const auto mono = writeWav ("mono.wav", noise (1, 9600, 2), 96000.0);
    const auto stereo = writeWav ("stereo.wav", noise (2, 9600, 3), 96000.0);

    struct Case
    {
        juce::StringArray arguments;
        int channels, samples;
    };
    const std::vector<Case> cases {
        { { mono, path ("a.wav") }, 2, 9600 },
        { { "--mono-out", mono, path ("b.wav") }, 1, 9600 },
        { { stereo, path ("c.wav") }, 2, 9600 },
        { { "--tail", "0.25", stereo, path ("d.wav") }, 2, 9600 + 24000 },
        { { "--clean-colour", "--tail", "0.25", stereo, path ("d2.wav") }, 2, 9600 + 24000 },
        { { "--bits", "16", mono, path ("e.flac") }, 2, 9600 },
        { { mono, path ("f.aiff") }, 2, 9600 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        ASSERT_EQ (run (c.arguments).exitCode, 0);
        const auto rendered = read (c.arguments[c.arguments.size() - 1]);
        EXPECT_EQ (rendered.getNumChannels(), c.channels);
        EXPECT_EQ (rendered.getNumSamples(), c.samples);
        EXPECT_GT (rendered.getMagnitude (0, rendered.getNumSamples()), 0.05f);
    }

    // A mono input feeds both sides: with the phasors off and no colour, both come out equal to it.
    ASSERT_EQ (run ({ "--set", "a_on=0", "--set", "b_on=0", "--set", "colour=0", mono, path ("g.wav") }).exitCode, 0);
    const auto both = read (path ("g.wav"));
    const auto original = read (mono);
    for (int i = 5000; i < 9600; ++i)
    {
        ASSERT_NEAR (both.getSample (0, i), original.getSample (0, i), 1e-6f);
        ASSERT_NEAR (both.getSample (1, i), original.getSample (0, i), 1e-6f);
    }
}

TEST_F (Renderer, DemoWritesAudioAndASpectrogramWorthLookingAt)
{
    const auto out = path ("demo.wav");
    const auto picture = folder.getChildFile ("demo.png");
    const auto result =
        run ({ "--demo", "--quiet", "--program", "1", "--spectrogram", picture.getFullPathName(), out });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    double rate = 0;
    const auto audio = read (out, &rate);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (audio.getNumChannels(), 2);
    EXPECT_GE (audio.getNumSamples(), 48000 * 4);

    const auto image = juce::ImageFileFormat::loadFrom (picture);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1200);
    EXPECT_EQ (image.getHeight(), 600);

    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 200u);

    // The same demo twice is the same file.
    ASSERT_EQ (run ({ "--demo", "--quiet", "--program", "1", path ("again.wav") }).exitCode, 0);
    EXPECT_TRUE (juce::File (out).hasIdenticalContentTo (juce::File (path ("again.wav"))));
}

TEST_F (Renderer, ListsProgramsAndParameters)
{
    const auto programs = run ({ "--list-programs" });
    EXPECT_EQ (programs.exitCode, 0);
    const auto lines = juce::StringArray::fromLines (programs.output.trimEnd());
    ASSERT_EQ (lines.size(), 30);
    EXPECT_TRUE (lines[0].contains ("Twin Orbit"));
    EXPECT_TRUE (lines[29].contains ("Vornel Ride"));

    const auto parameters = run ({ "--list-params" });
    EXPECT_EQ (juce::StringArray::fromLines (parameters.output.trimEnd()).size(), 29);
    EXPECT_TRUE (parameters.output.contains ("a_rate")) << parameters.output;
    EXPECT_TRUE (parameters.output.contains ("Hz"));

    // Both ends of every range as the listing prints it are taken, in one render each.
    const auto input = writeWav ("in.wav", noise (2, 480), 48000.0);
    juce::StringArray lowest, highest;
    for (const auto& line : juce::StringArray::fromLines (parameters.output.trimEnd()))
    {
        const auto words = juce::StringArray::fromTokens (line, false);
        const auto dots = words.indexOf ("..");
        if (dots < 1)
            continue;
        lowest.addArray ({ "--set", words[0] + "=" + words[dots - 1] });
        highest.addArray ({ "--set", words[0] + "=" + words[dots + 1] });
    }
    ASSERT_GT (lowest.size(), 20);
    for (auto arguments : { lowest, highest })
    {
        arguments.addArray ({ "--quiet", input, path ("ends.wav") });
        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
    }

    EXPECT_TRUE (run ({ "--version" }).output.contains ("1.2.0"));
}

TEST_F (Renderer, SnapshotsTheDefaultPanelAtAnyScale)
{
    // The user's own zoom must not reach the picture: the scale alone sets its size.
    const auto settings = folder.getChildFile (".config/Orvalis/Orvalis.settings");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (
        settings.replaceWithText (R"(<?xml version="1.0"?><PROPERTIES><VALUE name="zoom" val="1.5"/></PROPERTIES>)"));
    // Given back after: the tests that follow in this process keep their presets in the tests' home.
    struct HomeFor
    {
        const std::string previous = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
        explicit HomeFor (const juce::File& home) { setenv ("HOME", home.getFullPathName().toRawUTF8(), 1); }
        ~HomeFor() { setenv ("HOME", previous.c_str(), 1); }
    } home { folder };

    for (const auto& [scale, width, height] :
         { std::tuple { "0.6", 660, 470 }, { "2.5", 2750, 1960 }, { "4", 4400, 3136 } })
    {
        SCOPED_TRACE (scale);
        const auto picture = folder.getChildFile (juce::String ("panel-") + scale + ".png");
        const auto result = run ({ "--snapshot", picture.getFullPathName(), "--scale", scale });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto image = juce::ImageFileFormat::loadFrom (picture);
        EXPECT_EQ (image.getWidth(), width);
        EXPECT_EQ (image.getHeight(), height);

        const auto zoom = (float) width / 1100.0f;
        const auto scaled = [&image, zoom] (float x, float y) {
            return image.getPixelAt ((int) (x * zoom), (int) (y * zoom));
        };
        EXPECT_GT (scaled (300.0f, 460.0f).getBlue(), scaled (300.0f, 460.0f).getRed() + 80) << "the blue control area";
        EXPECT_GT (scaled (200.0f, 110.0f).getBrightness(), 0.85f) << "the aluminium ground";
    }
}

TEST_F (Renderer, TheManualPageDescribesEveryOptionTheHelpLists)
{
    const auto help = run ({ "--help" });
    ASSERT_EQ (help.exitCode, 0);
    const auto page = juce::File (ORVALIS_MAN_PAGE).loadFileAsString();
    ASSERT_TRUE (page.contains (".SH OPTIONS"));

    // Every option the help names, spelt as roff spells it ("--out-dir" is "\-\-out\-dir").
    juce::StringArray options;
    for (const auto& word : juce::StringArray::fromTokens (help.output, " \n,|[]", ""))
        if (word.startsWith ("-") && word.length() > 1 && word.containsOnly ("-abcdefghijklmnopqrstuvwxyz"))
            options.addIfNotAlreadyThere (word);
    ASSERT_GT (options.size(), 20);

    const auto section =
        page.fromFirstOccurrenceOf (".SH OPTIONS", false, false).upToFirstOccurrenceOf (".SH EXIT", false, false);
    for (const auto& option : options)
        EXPECT_TRUE (section.contains (option.replace ("-", "\\-"))) << option << " is not in the manual page";
}

TEST_F (Renderer, CleanColourTakesItsLatencyOffTheRender)
{
    // With no colour and both phasors off, the clean stage passes a low tone as it is; only its
    // delay could move it, and the renderer takes that off as a host would.
    juce::AudioBuffer<float> tone (1, 24000);
    for (int n = 0; n < tone.getNumSamples(); ++n)
        tone.setSample (0, n, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * n / 48000.0));
    const auto input = writeWav ("tone.wav", tone, 48000.0);

    const juce::StringArray plain {
        "--quiet", "--set", "a_on=0", "--set", "b_on=0", "--set", "colour=0", "--mono-out"
    };
    auto arguments = plain;
    arguments.addArray ({ "--clean-colour", input, path ("clean.wav") });
    ASSERT_EQ (run (arguments).exitCode, 0);

    const auto clean = read (path ("clean.wav"));
    ASSERT_EQ (clean.getNumSamples(), tone.getNumSamples());
    float error = 0.0f;
    for (int n = 4096; n < 23000; ++n)
        error = std::max (error, std::abs (clean.getSample (0, n) - tone.getSample (0, n)));
    EXPECT_LT (error, 1.0e-3f);

    // Without it, the render is the host-rate stage's, exactly.
    arguments = plain;
    arguments.addArray ({ input, path ("plain.wav") });
    ASSERT_EQ (run (arguments).exitCode, 0);
    EXPECT_FALSE (juce::File (path ("plain.wav")).hasIdenticalContentTo (juce::File (path ("clean.wav"))));
    const auto plainRender = read (path ("plain.wav"));
    for (int n = 4096; n < 23000; ++n)
        ASSERT_NEAR (plainRender.getSample (0, n), tone.getSample (0, n), 1.0e-6f) << n;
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

TEST_F (Renderer, TheProgressBarEndsItsLineBeforeWhatFollows)
{
    // The bar shows only on a terminal: `script` gives the renderer one.
    if (std::system ("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no script(1) to give the renderer a terminal";
    const auto input = writeWav ("in.wav", noise (2, 48000, 9), 48000.0);
    const auto command = "script -qec \"'" + juce::String (ORVALIS_RENDER_PATH) + "' --tail 6 '" + input + "' '" +
                         path ("out.wav") + "'\" /dev/null >'" + path ("typescript.txt") + "'";
    ASSERT_EQ (std::system (command.toRawUTF8()), 0);
    const auto seen = folder.getChildFile ("typescript.txt").loadFileAsString();
    EXPECT_TRUE (seen.contains ("100%")) << seen;
    EXPECT_TRUE (seen.contains ("100%\r\nwrote ") || seen.contains ("100%\nwrote ")) << seen;
}

TEST_F (Renderer, InputsAreReadByWhatTheyHoldAndEveryOutputLineReachesItsReader)
{
    const auto wav = writeWav ("in.wav", noise (2, 4800), 48000.0);
    for (const auto* name : { "named.flac", "no-extension", "named.ogg", "named.aifc" })
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (juce::File (wav).copyFileTo (folder.getChildFile (name)));
        const auto result = run ({ "--quiet", path (name), path ("out.wav") });
        EXPECT_EQ (result.exitCode, 0) << result.output;
    }

    // A listing that cannot be written is a failure, not a success.
    const auto status = std::system (
        ("'" + juce::String (ORVALIS_RENDER_PATH) + "' --list-programs >/dev/full 2>/dev/null").toRawUTF8());
    EXPECT_EQ (child_process::shellExitCode (status), 4);

    // The panel's numbers: 1 is the first program.
    const auto listing = run ({ "--list-programs" });
    EXPECT_TRUE (listing.output.startsWith (" 1  Twin Orbit")) << listing.output;
    EXPECT_TRUE (listing.output.contains ("30  ")) << listing.output;
}

TEST_F (Renderer, AnIntegerOutputThatClipsSaysSo)
{
    juce::AudioBuffer<float> loud (2, 48000);
    for (int i = 0; i < loud.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            loud.setSample (c, i,
                            0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));
    const auto input = writeWav ("loud.wav", loud, 48000.0);

    const struct
    {
        const char* output;
        const char* bits;
        bool warns;
    } cases[] { { "clip.wav", "16", true },
                { "clip.flac", "24", true },
                { "clip.aiff", "24", true },
                { "float.wav", "32", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output);
        const auto result = run ({ "--quiet", "--set", "outVol=12", "--bits", c.bits, input, path (c.output) });
        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (result.output.contains ("clipped"), c.warns) << result.output;
        if (c.warns)
        {
            EXPECT_TRUE (result.output.contains ("samples past full scale, peak")) << result.output;
        }
    }
}

TEST_F (Renderer, DamagedOrOddFilesAreRefusedOrRenderedAsFarAsTheyGoNeverPadded)
{
    // A FLAC of noise, as the renderer writes one, then cut short and with bytes flipped inside.
    const auto wav = writeWav ("noise.wav", noise (2, 96000, 5), 48000.0);
    ASSERT_EQ (run ({ "--quiet", "--set", "bypass=1", "--bits", "24", wav, path ("whole.flac") }).exitCode, 0);
    juce::MemoryBlock flac;
    ASSERT_TRUE (folder.getChildFile ("whole.flac").loadFileAsData (flac));
    ASSERT_TRUE (folder.getChildFile ("cut.flac").replaceWithData (flac.getData(), flac.getSize() * 6 / 10));
    // The header block alone damaged: the MD5 of the audio, then the length, 36 bits from byte 21,
    // halved.
    flac[30] ^= 0x55;
    ASSERT_TRUE (folder.getChildFile ("md5.flac").replaceWithData (flac.getData(), flac.getSize()));
    flac[30] ^= 0x55;
    {
        auto* header = static_cast<juce::uint8*> (flac.getData());
        juce::uint64 total = header[21] & 0x0fu;
        for (int i = 22; i < 26; ++i)
            total = total << 8 | header[i];
        ASSERT_EQ (total, 96000u);
        total /= 2;
        header[21] = (juce::uint8) ((header[21] & 0xf0u) | (total >> 32));
        for (int i = 25; i >= 22; --i, total >>= 8)
            header[i] = (juce::uint8) (total & 0xffu);
        ASSERT_TRUE (folder.getChildFile ("short-header.flac").replaceWithData (flac.getData(), flac.getSize()));
        juce::MemoryBlock whole;
        ASSERT_TRUE (folder.getChildFile ("whole.flac").loadFileAsData (whole));
        flac = whole;
    }
    juce::Random random (3);
    for (int i = 0; i < 200; ++i)
        flac[(size_t) (flac.getSize() / 4) + (size_t) random.nextInt ((int) flac.getSize() / 2)] ^= 0x55;
    ASSERT_TRUE (folder.getChildFile ("flipped.flac").replaceWithData (flac.getData(), flac.getSize()));

    // The same for Ogg Vorbis, encoded here.
    {
        juce::OggVorbisAudioFormat ogg;
        const auto writer = writerFor (
            ogg, std::make_unique<juce::FileOutputStream> (folder.getChildFile ("whole.ogg")), 48000.0, 2, 16, 5);
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (noise (2, 96000, 6), 0, 96000));
    }
    juce::MemoryBlock vorbis;
    ASSERT_TRUE (folder.getChildFile ("whole.ogg").loadFileAsData (vorbis));
    ASSERT_TRUE (folder.getChildFile ("cut.ogg").replaceWithData (vorbis.getData(), vorbis.getSize() * 6 / 10));
    for (int i = 0; i < 200; ++i)
        vorbis[(size_t) (vorbis.getSize() / 4) + (size_t) random.nextInt ((int) vorbis.getSize() / 2)] ^= 0x55;
    ASSERT_TRUE (folder.getChildFile ("flipped.ogg").replaceWithData (vorbis.getData(), vorbis.getSize()));
    for (const auto* whole : { "whole.ogg", "whole.flac" })
    {
        const auto result = run ({ "--quiet", path (whole), path ("whole.wav") });
        EXPECT_EQ (result.exitCode, 0);
        EXPECT_EQ (toolLines (result.output), juce::StringArray { "wrote " + path ("whole.wav") }) << result.output;
    }

    const auto md5 = run ({ "--quiet", path ("md5.flac"), path ("md5.wav") });
    EXPECT_EQ (md5.exitCode, 0);
    EXPECT_TRUE (md5.output.contains ("md5.flac may be damaged")) << md5.output;
    const auto shortHeader = run ({ "--quiet", path ("short-header.flac"), path ("short-header.wav") });
    EXPECT_EQ (shortHeader.exitCode, 0);
    EXPECT_TRUE (shortHeader.output.contains ("its header gives 48000 frames, and its stream holds 96000"))
        << shortHeader.output;

    const auto cutOgg = run ({ "--quiet", path ("cut.ogg"), path ("cut-ogg.wav") });
    EXPECT_EQ (cutOgg.exitCode, 0) << cutOgg.output;
    EXPECT_TRUE (cutOgg.output.contains ("cut.ogg ends early")) << cutOgg.output;
    const auto renderedOgg = read (path ("cut-ogg.wav")).getNumSamples();
    EXPECT_GT (renderedOgg, 96000 * 4 / 10);
    EXPECT_LT (renderedOgg, 96000 * 7 / 10);

    // Its last page damaged, where nothing follows to show a gap: what comes before it is
    // rendered, and said to be short. A file of one audio page has nothing to render.
    const auto damageLastPage = [this] (const juce::String& name, int frames) {
        {
            juce::OggVorbisAudioFormat ogg;
            const auto writer = writerFor (ogg, std::make_unique<juce::FileOutputStream> (folder.getChildFile (name)),
                                           48000.0, 2, 16, 5);
            writer->writeFromAudioSampleBuffer (noise (2, frames, 8), 0, frames);
        }
        juce::MemoryBlock bytes;
        folder.getChildFile (name).loadFileAsData (bytes);
        for (size_t i = bytes.getSize() - 300; i < bytes.getSize() - 284; ++i)
            bytes[i] = (char) ~bytes[i];
        folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
        return path (name);
    };
    const auto lastPage = run ({ "--quiet", damageLastPage ("last-page.ogg", 96000 * 2), path ("last-page.wav") });
    EXPECT_EQ (lastPage.exitCode, 0) << lastPage.output;
    EXPECT_TRUE (lastPage.output.contains ("last-page.ogg ends early")) << lastPage.output;
    const auto renderedLastPage = read (path ("last-page.wav")).getNumSamples();
    EXPECT_GT (renderedLastPage, 96000);
    EXPECT_LT (renderedLastPage, 96000 * 2);
    const auto onePage = run ({ "--quiet", damageLastPage ("one-page.ogg", 4800), path ("one-page.wav") });
    EXPECT_EQ (onePage.exitCode, 3) << onePage.output;
    EXPECT_TRUE (onePage.output.contains ("no audio")) << onePage.output;
    EXPECT_FALSE (folder.getChildFile ("one-page.wav").exists());

    const auto cut = run ({ "--quiet", path ("cut.flac"), path ("cut.wav") });
    EXPECT_EQ (cut.exitCode, 0) << cut.output;
    EXPECT_TRUE (cut.output.contains ("cut.flac ends early")) << cut.output;
    const auto rendered = read (path ("cut.wav")).getNumSamples();
    EXPECT_GT (rendered, 96000 * 4 / 10);
    EXPECT_LT (rendered, 96000 * 7 / 10);

    // RIFF WAV headers the framework would read as silence, or as nothing.
    const auto fmt = [] (int bits, int container, juce::uint32 size = 16, short tag = 1) {
        juce::MemoryOutputStream chunk;
        chunk.write ("fmt ", 4);
        chunk.writeInt ((int) size);
        chunk.writeShort (tag);
        chunk.writeShort (2);
        chunk.writeInt (48000);
        chunk.writeInt (48000 * 2 * container / 8);
        chunk.writeShort ((short) (2 * container / 8));
        chunk.writeShort ((short) bits);
        return chunk.getMemoryBlock();
    };
    const auto data = [] (int bytes) {
        juce::MemoryOutputStream chunk;
        chunk.write ("data", 4);
        chunk.writeInt (bytes);
        for (int i = 0; i < bytes; ++i)
            chunk.writeByte ((char) (i * 37));
        return chunk.getMemoryBlock();
    };
    const auto riff = [this] (const char* name, std::initializer_list<juce::MemoryBlock> chunks) {
        juce::MemoryOutputStream body;
        body.write ("WAVE", 4);
        for (const auto& chunk : chunks)
            body << chunk;
        juce::MemoryOutputStream file;
        file.write ("RIFF", 4);
        file.writeInt ((int) body.getDataSize());
        file << body.getMemoryBlock();
        EXPECT_TRUE (folder.getChildFile (name).replaceWithData (file.getData(), file.getDataSize()));
        return path (name);
    };
    // RF64: sizes of 0xffffffff in the chunks, the real ones in a ds64 chunk that comes first.
    const auto rf64 = [this] (const char* name, std::initializer_list<juce::MemoryBlock> chunks, bool ds64 = true) {
        juce::MemoryOutputStream body;
        for (const auto& chunk : chunks)
        {
            const bool isData = std::memcmp (chunk.getData(), "data", 4) == 0;
            body.write (chunk.getData(), 4);
            body.writeInt (isData ? -1 : (int) chunk.getSize() - 8);
            body.write (static_cast<const char*> (chunk.getData()) + 8, chunk.getSize() - 8);
        }
        juce::int64 dataSize = 0;
        for (const auto& chunk : chunks)
            if (std::memcmp (chunk.getData(), "data", 4) == 0)
                dataSize = (juce::int64) chunk.getSize() - 8;
        juce::MemoryOutputStream file;
        file.write ("RF64", 4);
        file.writeInt (-1);
        file.write ("WAVE", 4);
        if (ds64)
        {
            file.write ("ds64", 4);
            file.writeInt (28);
            file.writeInt64 (4 + 36 + (juce::int64) body.getDataSize());
            file.writeInt64 (dataSize);
            file.writeInt64 (dataSize / 4);
            file.writeInt (0);
        }
        file << body.getMemoryBlock();
        EXPECT_TRUE (folder.getChildFile (name).replaceWithData (file.getData(), file.getDataSize()));
        return path (name);
    };

    const struct
    {
        juce::String input;
        const char* mentions;
    } refused[] {
        { path ("flipped.flac"), "damaged" },
        { path ("flipped.ogg"), "damaged" },
        { riff ("12-bit.wav", { fmt (12, 16), data (19200) }), "12-bit samples in 16-bit containers" },
        { riff ("20-bit.wav", { fmt (20, 24), data (28800) }), "20-bit samples in 24-bit containers" },
        { riff ("data-first.wav", { data (19200), fmt (16, 16) }), "before its format" },
        { riff ("no-data.wav", { fmt (16, 16) }), "no data chunk" },
        { riff ("huge-fmt.wav", { fmt (16, 16, 0x7ffffff0), data (19200) }), "runs past the end" },
        { riff ("float-16.wav", { fmt (16, 16, 16, 3), data (19200) }), "16-bit float" },
        { riff ("float-24.wav", { fmt (24, 24, 16, 3), data (28800) }), "24-bit float" },
        { riff ("float-12.wav", { fmt (12, 16, 16, 3), data (19200) }), "12-bit float" },
        { rf64 ("rf64-no-data.wav", { fmt (16, 16) }), "no data chunk" },
        { rf64 ("rf64-data-first.wav", { data (19200), fmt (16, 16) }), "before its format" },
        { rf64 ("rf64-12-bit.wav", { fmt (12, 16), data (19200) }), "12-bit samples in 16-bit containers" },
        { rf64 ("rf64-float-16.wav", { fmt (16, 16, 16, 3), data (19200) }), "16-bit float" },
        { rf64 ("rf64-no-ds64.wav", { fmt (16, 16), data (19200) }, false), "ds64" },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.input);
        const auto result = run ({ "--quiet", c.input, path ("out.wav") });
        EXPECT_EQ (result.exitCode, 3);
        EXPECT_TRUE (result.output.contains (c.mentions)) << result.output;
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    }
    EXPECT_EQ (run ({ "--quiet", riff ("16-bit.wav", { fmt (16, 16), data (19200) }), path ("fine.wav") }).exitCode, 0);
    const auto wholeRf64 =
        run ({ "--quiet", rf64 ("rf64.wav", { fmt (16, 16), data (19200) }), path ("rf64-out.wav") });
    EXPECT_EQ (wholeRf64.exitCode, 0) << wholeRf64.output;
    EXPECT_EQ (read (path ("rf64-out.wav")).getNumSamples(), 4800);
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

TEST_F (Renderer, FindsUserPresetsByNumberAndNameAfterTheFactoryPrograms)
{
    namespace presets = orvalis::presets;
    const auto userFolder = presets::userFolder();
    ASSERT_TRUE (userFolder.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
    const RemovedAtTheEnd cleanup { userFolder };

    VornelProcessor processor;
    processor.setCurrentProgram (12);
    setPlain (processor, "mix", 0.37f);
    juce::MemoryBlock night;
    processor.getStateInformation (night);
    ASSERT_EQ (presets::save (userFolder, "Night Swirl", night), "");
    processor.setCurrentProgram (3);
    juce::MemoryBlock wide;
    processor.getStateInformation (wide);
    ASSERT_EQ (presets::save (userFolder, "A/B: wide", wide), "");
    userFolder.getChildFile ("Broken.vstpreset").replaceWithText ("VST3 and then nothing");

    const auto listing = toolLines (run ({ "--list-programs" }).output);
    ASSERT_EQ (listing.size(), 33) << listing.joinIntoString ("\n");
    EXPECT_EQ (listing[30], "31  A/B: wide  (user preset)");
    EXPECT_EQ (listing[31], "32  Broken  (user preset)");
    EXPECT_EQ (listing[32], "33  Night Swirl  (user preset)");

    // By name in any case, by number, or by path: the same sound.
    const auto input = writeWav ("in.wav", noise (2, 4800), 48000.0);
    const auto nightFile = userFolder.getChildFile ("Night Swirl.vstpreset").getFullPathName();
    ASSERT_EQ (run ({ "--quiet", "--state", nightFile, input, path ("by-path.wav") }).exitCode, 0);
    for (const auto* chosen : { "night swirl", "33" })
    {
        SCOPED_TRACE (chosen);
        const auto result = run ({ "--quiet", "--program", chosen, input, path ("chosen.wav") });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (juce::File (path ("chosen.wav")).hasIdenticalContentTo (juce::File (path ("by-path.wav"))));
    }
    ASSERT_EQ (run ({ "--quiet", "--program", "13", input, path ("factory.wav") }).exitCode, 0);
    EXPECT_FALSE (juce::File (path ("factory.wav")).hasIdenticalContentTo (juce::File (path ("by-path.wav"))));

    struct Refused
    {
        juce::StringArray arguments;
        int exitCode;
        const char* mentions;
    };
    const std::vector<Refused> refused {
        { { "--program", "Broken", input, path ("broken.wav") }, 3, "cut short" },
        { { "--program", "34", input, path ("past.wav") }, 2, "on from 31" },
        { { "--program", "Nobody's", input, path ("nobody.wav") }, 2, "unknown program" },
        { { "--program", "Night Swirl", "--state", nightFile, input, path ("both.wav") }, 2, "give one" },
    };
    for (const auto& r : refused)
    {
        const auto result = run (r.arguments);
        const auto lines = toolLines (result.output);
        EXPECT_EQ (result.exitCode, r.exitCode) << r.arguments.joinIntoString (" ");
        ASSERT_EQ (lines.size(), 1) << result.output;
        EXPECT_TRUE (lines[0].contains (r.mentions)) << lines[0];
        EXPECT_FALSE (juce::File (r.arguments[r.arguments.size() - 1]).exists());
    }
}

TEST_F (Renderer, FindsUserPresetsInSubFoldersByUnicodeNamesAndRefusesOneNameForTwo)
{
    namespace presets = orvalis::presets;
    const auto userFolder = presets::userFolder();
    ASSERT_TRUE (userFolder.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
    const RemovedAtTheEnd cleanup { userFolder };
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
    const auto save = [] (const juce::File& file, const juce::String& name, float mix) {
        VornelProcessor processor;
        setPlain (processor, "mix", mix);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        const auto bytes = presets::write (state, name);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    };
    save (userFolder.getChildFile (utf8 ("\xc3\xa9t\xc3\xa9.vstpreset")), utf8 ("\xc3\xa9t\xc3\xa9"), 0.1f);
    save (userFolder.getChildFile (utf8 ("\xd0\xbd\xd0\xbe\xd1\x87\xd1\x8c.vstpreset")), "Underwater", 0.2f);
    save (userFolder.getChildFile ("Warm.vstpreset"), "Warm", 0.3f);
    save (userFolder.getChildFile ("warm.vstpreset"), "warm", 0.4f);
    save (userFolder.getChildFile ("Leads/InLeads.vstpreset"), "InLeads", 0.5f);

    const auto listing = toolLines (run ({ "--list-programs" }).output);
    ASSERT_EQ (listing.size(), 35) << listing.joinIntoString ("\n");
    EXPECT_EQ (listing.joinIntoString ("\n").fromFirstOccurrenceOf ("\n31 ", true, false),
               utf8 ("\n31  \xc3\xa9t\xc3\xa9  (user preset)\n32  Warm  (user preset)\n33  warm  (user preset)\n"
                     "34  \xd0\xbd\xd0\xbe\xd1\x87\xd1\x8c  (user preset)\n35  Leads/InLeads  (user preset)"));

    const auto input = writeWav ("in.wav", noise (2, 4800), 48000.0);
    struct Chosen
    {
        juce::String name, number;
    };
    for (const auto& c : std::vector<Chosen> { { utf8 ("\xc3\x89T\xc3\x89"), "31" },
                                               { utf8 ("\xd0\x9d\xd0\x9e\xd0\xa7\xd0\xac"), "34" },
                                               { "leads/inleads", "35" },
                                               { "InLeads", "35" } })
    {
        SCOPED_TRACE (c.name);
        const auto byName = run ({ "--quiet", "--program", c.name, input, path ("by-name.wav") });
        ASSERT_EQ (byName.exitCode, 0) << byName.output;
        ASSERT_EQ (run ({ "--quiet", "--program", c.number, input, path ("by-number.wav") }).exitCode, 0);
        EXPECT_TRUE (juce::File (path ("by-name.wav")).hasIdenticalContentTo (juce::File (path ("by-number.wav"))));
    }

    // One name, two files: refused, naming both.
    const auto both = run ({ "--program", "WARM", input, path ("both.wav") });
    EXPECT_EQ (both.exitCode, 2);
    const auto lines = toolLines (both.output);
    ASSERT_EQ (lines.size(), 1) << both.output;
    EXPECT_TRUE (lines[0].contains ("32 (") && lines[0].contains ("33 (") && lines[0].contains ("warm.vstpreset") &&
                 lines[0].contains ("Warm.vstpreset"))
        << lines[0];
    EXPECT_FALSE (juce::File (path ("both.wav")).exists());
}
