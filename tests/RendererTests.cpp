// What a render makes of its input, and the panel's picture, as the built orvalis-render makes them.

#include "RendererFixture.h"

#include <cstdlib>

using namespace testing_support;

TEST_F (Renderer, RenderEqualsTheProcessorRunDirectly)
{
    // Renders once through the tool and once through the processor in this process, with the same
    // settings, and expects the same samples. A change in how the tool orders its settings, cuts
    // its blocks or moves the song position shows up here.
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
    // Program indices count from 0 here, so this is the third program. The command line picks it
    // by name, in lower case, and must arrive at the same one.
    processor.setCurrentProgram (2);
    setPlain (processor, "colour", 0.5f);
    setPlain (processor, "a_sync", 1.0f);
    setPlain (processor, "stages", 1.0f);
    FakePlayHead head = FakePlayHead::playing (100.0, 2.5);
    // The processor keeps a pointer to the play head, not a copy, so the head must stay alive
    // through the loop, and changes made to it there are seen by the next block.
    processor.setPlayHead (&head);
    processor.prepareToPlay (rate, 300);

    juce::AudioBuffer<float> expected (2, source.getNumSamples());
    for (int start = 0; start < source.getNumSamples(); start += 300)
    {
        // 30000 samples make exactly 100 blocks of 300. The minimum matters when the source's
        // length is changed to one that 300 does not divide: the last block is then shorter, not
        // read past the end.
        const int length = std::min (300, source.getNumSamples() - start);
        juce::AudioBuffer<float> block (2, length);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, source, c, start, length);
        // The position is worked out from the start of the block and not added up, so rounding
        // does not build up. The second block starts at 300 / 44100 s, which at 100 beats a minute
        // is 0.01134 quarter notes, giving 2.51134.
        head.info->setPpqPosition (2.5 + start / rate * 100.0 / 60.0);
        process (processor, block);
        for (int c = 0; c < 2; ++c)
            expected.copyFrom (c, start, block, c, 0, length);
    }

    double outputRate = 0;
    const auto rendered = read (out, &outputRate);
    EXPECT_EQ (outputRate, rate);
    // There is no tolerance, so the output format the tool uses when no --bits is given must keep
    // the processor's floats unrounded.
    EXPECT_TRUE (sameAudio (rendered, expected));
}

TEST_F (Renderer, BlockSizeChangesARenderOnlyWhenAPlayingTransportReLocksTheSweep)
{
    // Noise, three seconds of silence long enough to ring out and sleep through, then noise
    // again, which the blocks must wake to at the same sample.
    auto gapped = noise (2, 20000 + 3 * 48000, 8);
    for (int c = 0; c < 2; ++c)
        gapped.clear (c, 10000, 3 * 48000);
    const auto input = writeWav ("in.wav", gapped, 48000.0);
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
    // The tail is given in seconds and counted at the input's rate: 0.25 * 96000 = 24000 frames on
    // top of 9600. The clean colour stage must not lengthen the file, so d2.wav expects the same
    // 33600 as d.wav. A mono input gives two channels unless --mono-out is there.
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
        // The output is found as the last argument, so a new case has to end with its output file.
        const auto rendered = read (c.arguments[c.arguments.size() - 1]);
        EXPECT_EQ (rendered.getNumChannels(), c.channels);
        EXPECT_EQ (rendered.getNumSamples(), c.samples);
        // A file of the right shape could still be silent; the peak shows that audio went through.
        EXPECT_GT (rendered.getMagnitude (0, rendered.getNumSamples()), 0.05f);
    }

    // A mono input feeds both sides: with the phasors off and no colour, both come out equal to it.
    ASSERT_EQ (run ({ "--set", "a_on=0", "--set", "b_on=0", "--set", "colour=0", mono, path ("g.wav") }).exitCode, 0);
    const auto both = read (path ("g.wav"));
    const auto original = read (mono);
    // The first 5000 samples are not compared, so the render may differ there. From then on both
    // sides are held against channel 0 of the input, the only one it has.
    for (int i = 5000; i < 9600; ++i)
    {
        ASSERT_NEAR (both.getSample (0, i), original.getSample (0, i), 1e-6f);
        ASSERT_NEAR (both.getSample (1, i), original.getSample (0, i), 1e-6f);
    }
}

TEST_F (Renderer, CleanColourTakesItsLatencyOffTheRender)
{
    // With no colour and both phasors off, the clean stage passes a low tone as it is; only its
    // delay could move it, and the renderer takes that off as a host would.
    juce::AudioBuffer<float> tone (1, 24000);
    for (int n = 0; n < tone.getNumSamples(); ++n)
        tone.setSample (0, n, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * n / 48000.0));
    const auto input = writeWav ("tone.wav", tone, 48000.0);

    // Shared by both renders, so that --clean-colour is the only setting in which they differ.
    // Each takes a copy and adds its files.
    const juce::StringArray plain {
        "--quiet", "--set", "a_on=0", "--set", "b_on=0", "--set", "colour=0", "--mono-out"
    };
    auto arguments = plain;
    arguments.addArray ({ "--clean-colour", input, path ("clean.wav") });
    ASSERT_EQ (run (arguments).exitCode, 0);

    const auto clean = read (path ("clean.wav"));
    ASSERT_EQ (clean.getNumSamples(), tone.getNumSamples());
    float error = 0.0f;
    // The tone changes by up to 0.5 * 2 * pi * 440 / 48000 = 0.029 from one sample to the next, so
    // a render only one sample out of place would miss the 0.001 limit nearly thirty times over.
    // The first 4096 samples and the last 1000 are left out.
    for (int n = 4096; n < 23000; ++n)
        error = std::max (error, std::abs (clean.getSample (0, n) - tone.getSample (0, n)));
    EXPECT_LT (error, 1.0e-3f);

    // Without it, the render is the host-rate stage's, exactly.
    arguments = plain;
    arguments.addArray ({ input, path ("plain.wav") });
    ASSERT_EQ (run (arguments).exitCode, 0);
    // The two files must differ somewhere; otherwise the option could do nothing at all and the
    // checks above would still pass.
    EXPECT_FALSE (juce::File (path ("plain.wav")).hasIdenticalContentTo (juce::File (path ("clean.wav"))));
    const auto plainRender = read (path ("plain.wav"));
    for (int n = 4096; n < 23000; ++n)
        ASSERT_NEAR (plainRender.getSample (0, n), tone.getSample (0, n), 1.0e-6f) << n;
}

TEST_F (Renderer, AnIntegerOutputThatClipsSaysSo)
{
    juce::AudioBuffer<float> loud (2, 48000);
    for (int i = 0; i < loud.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            loud.setSample (c, i,
                            0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));
    const auto input = writeWav ("loud.wav", loud, 48000.0);

    // The tone peaks at 0.5, so outVol=12 has to more than double it for the warning to be due.
    // The integer formats cannot store a sample past full scale, while 32-bit float can, so the
    // same render to float.wav loses nothing and must stay silent about it.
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
        // Clipping is a warning and not a failure: the file is written and the code stays 0.
        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (result.output.contains ("clipped"), c.warns) << result.output;
        if (c.warns)
        {
            EXPECT_TRUE (result.output.contains ("samples past full scale, peak")) << result.output;
        }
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
    // At 48000 Hz this asks for at least 4 seconds, 192000 frames; the exact length is left open.
    EXPECT_GE (audio.getNumSamples(), 48000 * 4);

    const auto image = juce::ImageFileFormat::loadFrom (picture);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1200);
    EXPECT_EQ (image.getHeight(), 600);

    // Every third pixel each way gives 400 * 200 = 80000 samples of the picture. A blank or nearly
    // flat one has only a few colours, so more than 200 different ones show that something was
    // drawn.
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 200u);

    // The same demo twice is the same file.
    ASSERT_EQ (run ({ "--demo", "--quiet", "--program", "1", path ("again.wav") }).exitCode, 0);
    // The whole files are compared, headers included, so nothing that changes from run to run may
    // be stored in them. The first run also drew a spectrogram and this one did not, so drawing
    // must leave the audio alone.
    EXPECT_TRUE (juce::File (out).hasIdenticalContentTo (juce::File (path ("again.wav"))));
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
