// The renderer on long material, saved states and batches: run as a user would, except the
// spectrogram, which is fed directly.

#include "HostedPlugins.h"
#include "NestedState.h"
#include "RendererFixture.h"

#include "processor/PresetFile.h"
#include "render/Spectrogram.h"
#include "render/StateFile.h"

using namespace testing_support;

namespace
{
/** The offset of a WAV chunk's size field, found by its name. */
juce::int64 chunkSizeOffset (const juce::MemoryBlock& wav, const char* name)
{
    const auto* bytes = static_cast<const char*> (wav.getData());
    // The scan steps byte by byte from offset 12, past the RIFF header, instead of walking from
    // chunk to chunk, so the first place where the four letters occur is the one taken. The bound
    // i + 8 keeps the name and the four-byte size after it inside the block.
    for (size_t i = 12; i + 8 <= wav.getSize(); ++i)
        if (std::memcmp (bytes + i, name, 4) == 0)
            return (juce::int64) i + 4;
    throw std::runtime_error ("no such chunk");
}

/** A VST3 preset file around the given chunks, laid out as the format's definition has it. */
juce::MemoryBlock vst3Preset (const juce::String& classId,
                              const std::vector<std::pair<juce::String, juce::MemoryBlock>>& chunks)
{
    juce::MemoryOutputStream out;
    // The header takes 4 + 4 + 32 + 8 = 48 bytes, which puts the list's offset at byte 40. The
    // damaged presets further down are patched by these positions, so a change of layout here has
    // to be followed there.
    out.write ("VST3", 4);
    out.writeInt (1);
    // Exactly 32 bytes are taken from the text whatever its length, so the class id must have at
    // least 32 characters. The chunk names below must likewise have at least four.
    out.write (classId.toRawUTF8(), 32);
    out.writeInt64 (0); // the list's offset, filled in below

    std::vector<std::pair<juce::int64, juce::int64>> places;
    for (const auto& [id, data] : chunks)
    {
        // The position has to be noted before the data is written, because the list needs the
        // start of each chunk.
        places.emplace_back ((juce::int64) out.getPosition(), (juce::int64) data.getSize());
        out.write (data.getData(), data.getSize());
    }

    // The list follows the last chunk: its name, a count, then 20 bytes an entry (4 name, 8
    // offset, 8 size). With a single chunk, counted back from the end of the file, the size lies
    // at 8, the offset at 16 and the count at 24.
    const auto list = (juce::int64) out.getPosition();
    out.write ("List", 4);
    out.writeInt ((int) chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        out.write (chunks[i].first.toRawUTF8(), 4);
        out.writeInt64 (places[i].first);
        out.writeInt64 (places[i].second);
    }

    // The list's place is known only now that the chunks are written, so the zero in the header is
    // overwritten in a copy of the bytes. The stream's writeInt64 is little-endian, hence the swap
    // on a big-endian machine.
    auto preset = out.getMemoryBlock();
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (list);
    std::memcpy (static_cast<char*> (preset.getData()) + 40, &littleEndian, 8);
    return preset;
}

juce::MemoryBlock stateOf (VornelProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** The VST3 preset the hosted plug-in writes, as a host's "save preset" would. */
juce::MemoryBlock presetOf (juce::AudioPluginInstance& instance)
{
    // JUCE hands out the VST3 client through a visitor, so the preset is picked up in a member
    // while getExtensions runs. An instance that is not a VST3 never reaches this method and gives
    // an empty block.
    struct Reader final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { preset = client.getPreset(); }
        juce::MemoryBlock preset;
    } reader;
    instance.getExtensions (reader);
    return reader.preset;
}
} // namespace

//==============================================================================
TEST_F (Renderer, MemoryDoesNotGrowWithTheInput)
{
    // A minute of stereo float is 23 MB: reading it whole, as one output and as one encoded
    // file would each add that much again.
    const auto shortInput = writeWav ("short.wav", noise (2, 48000 * 3, 1), 48000.0);
    const auto longInput = writeWav ("long.wav", noise (2, 48000 * 60, 2), 48000.0);
    // Both runs get the same settings, so that the length of the input is what sets their peaks
    // apart.
    const juce::StringArray cheap { "--set", "a_on=0", "--set", "b_on=0" };

    double shortPeak = 0.0, longPeak = 0.0;
    auto shortArguments = cheap;
    shortArguments.addArray ({ "--spectrogram", path ("short.png"), shortInput, path ("short-out.wav") });
    ASSERT_EQ (waitForRenderer (startRenderer (shortArguments), &shortPeak), 0);

    auto longArguments = cheap;
    longArguments.addArray ({ "--spectrogram", path ("long.png"), longInput, path ("long-out.wav") });
    ASSERT_EQ (waitForRenderer (startRenderer (longArguments), &longPeak), 0);
    // The long output must be complete, or a run that stopped early would pass for one that needs
    // little memory.
    ASSERT_EQ (read (path ("long-out.wav")).getNumSamples(), 48000 * 60);

    // Taking the difference cancels what the process needs at any length. The 57 extra seconds are
    // about 22 MB as stereo float, so even one whole copy of the input would break the 8 MB limit.
    EXPECT_LT (longPeak - shortPeak, 8.0) << shortPeak << " MB for 3 s, " << longPeak << " MB for 60 s";
#if ! ORVALIS_SANITIZED
    // This limit on the whole process is compiled only where ORVALIS_SANITIZED is not set; the
    // difference above is checked in either build.
    EXPECT_LT (longPeak, 100.0);
#endif
}

TEST_F (Renderer, ACutOffInputRendersWhatItHoldsAndSaysWhatIsMissing)
{
    struct Case
    {
        const char* name;
        int channels, bits, frames;
        juce::int64 claimedDataBytes; // what the damaged header says, or 0 to cut the file instead
        // The frames really in the file after the damage, which the warning must name and the
        // output must match.
        int framesHeld;
        // The frame count the header promises, as the warning has to print it. For the first case
        // 0xfffffff0 is 4294967280 bytes, and at 2 bytes for a mono 16-bit frame that makes
        // 2147483640.
        const char* claims;
    };
    // clang-format off
    const Case cases[] {
        // A header past 2^31 frames, which a 32-bit length would wrap.
        { "huge-claim.wav", 1, 16, 4800, 0xfffffff0LL, 4800,  "2147483640" },
        // A copy that stopped part-way through a frame.
        { "cut.wav",        2, 32, 9600, 0,            3000,  "9600" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto source = noise (c.channels, c.frames, 5, 0.25f);
        const auto file = juce::File (writeWav (c.name, source, 48000.0, c.bits));
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        // Despite its name this is the offset of the size field, not the size; the samples begin
        // four bytes after it.
        const auto dataSize = chunkSizeOffset (bytes, "data");
        // Either the header is changed and the samples stay, or the header stays and the samples
        // are cut. For cut.wav the cut keeps 3000 * 2 * 32 / 8 = 24000 bytes of sound and 3 bytes
        // of the next 8-byte frame, which must not be rendered as a frame.
        if (c.claimedDataBytes != 0)
        {
            const auto claimed = juce::ByteOrder::swapIfBigEndian ((juce::uint32) c.claimedDataBytes);
            std::memcpy (static_cast<char*> (bytes.getData()) + dataSize, &claimed, 4);
        }
        else
            bytes.setSize ((size_t) (dataSize + 4 + c.framesHeld * c.channels * c.bits / 8 + 3));
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        // What is there renders exactly as a whole file of the same frames does.
        juce::AudioBuffer<float> held (c.channels, c.framesHeld);
        // For huge-claim.wav framesHeld equals the frames written, so the whole source is copied;
        // for cut.wav it is the first 3000 of 9600.
        for (int ch = 0; ch < c.channels; ++ch)
            held.copyFrom (ch, 0, source, ch, 0, c.framesHeld);
        const auto whole = writeWav (juce::String ("whole-") + c.name, held, 48000.0, c.bits);
        ASSERT_EQ (run ({ "--quiet", whole, path ("expected.wav") }).exitCode, 0);

        const auto result = run ({ "--quiet", file.getFullPathName(), path ("out.wav") });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto lines = juce::StringArray::fromLines (result.output.trimEnd());
        // Even with --quiet the line naming the written file remains, so the warning makes it two.
        ASSERT_EQ (lines.size(), 2) << result.output;
        EXPECT_TRUE (lines[0].startsWith ("orvalis-render: warning: ")) << result.output;
        EXPECT_TRUE (lines[0].contains (c.claims)) << result.output;
        EXPECT_TRUE (lines[0].contains (juce::String (c.framesHeld))) << result.output;
        EXPECT_TRUE (juce::File (path ("out.wav")).hasIdenticalContentTo (juce::File (path ("expected.wav"))));
    }
}

TEST_F (Renderer, StoppingARenderLeavesNothingBehind)
{
    // A kill, Ctrl-C, and a closed terminal or ssh session.
    const auto input = writeWav ("in.wav", noise (2, 48000 * 30, 3), 48000.0);
    for (const int signal : { SIGTERM, SIGINT, SIGHUP, SIGQUIT })
    {
        SCOPED_TRACE (strsignal (signal));
        // Counted anew for each signal, with the input already in the folder, so that a new file
        // can only come from the renderer just started.
        const auto before = filesInFolder();
        const auto child = startRenderer (
            { "--program", "Feedback Scream", "--spectrogram", path ("out.png"), input, path ("out.wav") });

        // Once the output's temporary file is there, the render is under way.
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        // The wait ends at the first new file or after 20 seconds. The assertion after it tells
        // the two apart, so that a signal is never sent to a renderer that has written nothing
        // yet.
        while (filesInFolder() == before && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);
        ASSERT_GT (filesInFolder(), before);

        kill (child, signal);
        // All four signals must give the same code, 130, which a shell reports for Ctrl-C (128 +
        // 2). Waiting for the exit also comes before the count below, since the renderer may still
        // be removing its files until then.
        EXPECT_EQ (waitForRenderer (child), 130);
        EXPECT_EQ (filesInFolder(), before);
    }
}

TEST (Spectrogram, EveryClickShowsInItsColumnWhateverTheBlocks)
{
    // Two minutes at 48 kHz: each pixel column spans more samples than one FFT frame, so
    // frames at column positions alone would step over a click between them.
    constexpr juce::int64 length = 48000 * 125;
    // The margins restate where the image has its plot, since the test finds its pixels by
    // position: 80 on the left, 190 in all across, 20 on top and 70 in all down. That leaves 1010
    // columns by 530 rows.
    constexpr int width = 1200, height = 600, plotLeft = 80, plotTop = 20, plotWidth = width - 190;
    const double samplesPerColumn = (double) length / plotWidth;
    const int clickColumn = 400;
    // The middle of the column, as far as possible from its neighbours: 6000000 / 1010 is about
    // 5940.6 samples a column, and 400.5 of these put the click at sample 2379207.
    const auto click = (juce::int64) ((clickColumn + 0.5) * samplesPerColumn);
    // If the FFT frame were as long as a column, frames at the column positions would catch the
    // click anyway and the test would show nothing.
    ASSERT_GT (samplesPerColumn, orvalis::render::Spectrogram::fftSize);

    const auto draw = [&] (int blockSize) {
        orvalis::render::Spectrogram spectrogram (length, 48000.0, width, height);
        juce::AudioBuffer<float> block (2, blockSize);
        for (juce::int64 start = 0; start < length; start += blockSize)
        {
            // The last block is a short one: 3456 samples are left over with blocks of 4096, and 6
            // with blocks of 333.
            const auto count = (int) std::min<juce::int64> (blockSize, length - start);
            // The buffer is used again for each block, so without this the click would repeat in
            // all later ones.
            block.clear();
            if (click >= start && click < start + count)
                block.setSample (0, (int) (click - start), 1.0f);
            spectrogram.write (block, 0, count);
        }
        return spectrogram.finish();
    };

    const auto image = draw (4096);
    // A pixel far to the left of the click serves as the colour of silence.
    const auto quiet = image.getPixelAt (plotLeft + 5, plotTop + 300);
    int brightRows = 0;
    for (int y = plotTop; y < plotTop + height - 70; ++y)
    {
        // Each comparison adds 0 or 1, which counts the rows clearly brighter than silence. Of 530
        // rows more than 477 must be, as a single click holds all frequencies alike.
        brightRows += image.getPixelAt (plotLeft + clickColumn, y).getBrightness() > quiet.getBrightness() + 0.2f;
        // Three columns to either side the picture must be exactly that of silence, so the click
        // may not smear over the plot.
        ASSERT_EQ (image.getPixelAt (plotLeft + clickColumn + 3, y), quiet) << y;
        ASSERT_EQ (image.getPixelAt (plotLeft + clickColumn - 3, y), quiet) << y;
    }
    EXPECT_GT (brightRows, (height - 70) * 9 / 10);

    // With blocks of 4096 the click is sample 3527 of its block, with blocks of 333 it is sample
    // 255. The images must still agree in each pixel, margins included.
    const auto again = draw (333);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), again.getPixelAt (x, y)) << x << ", " << y;
}

//==============================================================================
TEST_F (Renderer, ASavedStateRendersAsItsSettingsDo)
{
    const auto input = writeWav ("in.wav", noise (2, 24000, 4), 48000.0);
    const juce::StringArray asOptions { "--program", "3",        "--set", "colour=0.5",
                                        "--set",     "stages=1", "--set", "routing=3" };
    auto arguments = asOptions;
    arguments.addArray ({ "--quiet", input, path ("expected.wav") });
    ASSERT_EQ (run (arguments).exitCode, 0);

    // The same sound saved by the plug-in itself (as the stand-alone app saves it)...
    VornelProcessor dialled;
    // Programs count from 0 here and from 1 on the command line, so 2 is the same program as
    // "--program 3".
    dialled.setCurrentProgram (2);
    for (const auto& [id, value] : { std::pair { "colour", 0.5f }, { "stages", 1.0f }, { "routing", 3.0f } })
        setPlain (dialled, id, value);
    const auto block = folder.getChildFile ("sound.state");
    ASSERT_TRUE (block.replaceWithData (stateOf (dialled).getData(), stateOf (dialled).getSize()));

    // ...and by the hosted VST3 as a preset, under a name that says nothing of its content.
    const auto preset = folder.getChildFile ("preset.bin");
    {
        auto instance = hosted::load (hosted::Format::vst3);
        // The program comes before the three values, as it does on the processor above, so that
        // the values land on top of it.
        instance->setCurrentProgram (2);
        hosted::flush (*instance);
        const auto& ours = dialled.getParameters();
        // Parameters are matched by index, which relies on the hosted plug-in listing ours in the
        // same order. Both getValue and setValueNotifyingHost use the normalised 0 to 1 range, so
        // the value passes over without conversion.
        for (int i = 0; i < ours.size(); ++i)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (ours[i]);
                ranged->getParameterID() == "colour" || ranged->getParameterID() == "stages" ||
                ranged->getParameterID() == "routing")
                instance->getParameters()[i]->setValueNotifyingHost (ranged->getValue());
        hosted::flush (*instance);
        const auto bytes = presetOf (*instance);
        // A preset of 48 bytes would be a header with nothing in it.
        ASSERT_GT (bytes.getSize(), 48u);
        ASSERT_TRUE (preset.replaceWithData (bytes.getData(), bytes.getSize()));
    }
    // The scope above has already destroyed the instance, which must not outlive the unloading.
    hosted::unloadAll();

    for (const auto& state : { block, preset })
    {
        SCOPED_TRACE (state.getFileName());
        const auto out = path ("from-" + state.getFileNameWithoutExtension() + ".wav");
        const auto result = run ({ "--quiet", "--state", state.getFullPathName(), input, out });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (juce::File (out).hasIdenticalContentTo (juce::File (path ("expected.wav"))));
    }

    // --set applies on top of the state.
    arguments = asOptions;
    arguments.addArray ({ "--set", "mix=0.3", "--quiet", input, path ("expected-mix.wav") });
    ASSERT_EQ (run (arguments).exitCode, 0);
    ASSERT_EQ (
        run ({ "--quiet", "--state", preset.getFullPathName(), "--set", "mix=0.3", input, path ("mix.wav") }).exitCode,
        0);
    EXPECT_TRUE (juce::File (path ("mix.wav")).hasIdenticalContentTo (juce::File (path ("expected-mix.wav"))));
    // Without this the test would also pass if the renderer ignored the mix in both runs.
    EXPECT_FALSE (juce::File (path ("mix.wav")).hasIdenticalContentTo (juce::File (path ("expected.wav"))));
}

TEST_F (Renderer, ADamagedOrForeignStateIsRefusedWithNoOutput)
{
    const auto input = writeWav ("in.wav", noise (2, 4800), 48000.0);
    VornelProcessor processor;
    const auto ours = stateOf (processor);
    const auto classId = orvalis::presets::classId();

    juce::MemoryBlock pastTheEnd = vst3Preset (classId, { { "Comp", ours } });
    const juce::int64 farAway = 1 << 30;
    // The last 16 bytes are the single entry's offset and size, so this moves the chunk to
    // 1073741824, far past the end of the file.
    std::memcpy (static_cast<char*> (pastTheEnd.getData()) + pastTheEnd.getSize() - 16, &farAway, 8);

    // The same preset with one field of its chunk list overwritten.
    const auto withField = [&] (juce::int64 offsetFromEnd, auto value) {
        auto preset = vst3Preset (classId, { { "Comp", ours } });
        // The type of the value decides how many bytes are overwritten, which is why the table
        // casts: the count at 24 from the end is 32 bits wide, the size at 8 is 64.
        std::memcpy (static_cast<char*> (preset.getData()) + preset.getSize() - offsetFromEnd, &value, sizeof value);
        return preset;
    };
    auto listBefore = vst3Preset (classId, { { "Comp", ours } });
    const juce::int64 negative = -8;
    // Byte 40 is the header's offset of the chunk list, which now points in front of the file.
    std::memcpy (static_cast<char*> (listBefore.getData()) + 40, &negative, 8);

    juce::MemoryBlock damagedBlock = ours; // its text's length says there is none
    std::memset (static_cast<char*> (damagedBlock.getData()) + 4, 0, 4);

    struct Case
    {
        const char* name;
        juce::MemoryBlock contents;
        // Words the error must contain, so that a file refused for some other reason than its own
        // damage fails the test.
        const char* mentions;
    };
    // clang-format off
    const std::vector<Case> cases {
        { "noise.state",   juce::MemoryBlock ("not a state at all", 18),                          "neither" },
        { "damaged.state", damagedBlock,                                                          "damaged" },
        { "cut.vstpreset", juce::MemoryBlock ("VST3\1\0\0\0", 8),                                  "cut short" },
        { "other.vstpreset", vst3Preset ("0123456789ABCDEF0123456789ABCDEF", { { "Comp", ours } }), "another plug-in" },
        { "empty.vstpreset", vst3Preset (classId, { { "Cont", ours } }),                            "no component state" },
        { "outside.vstpreset", pastTheEnd,                                                         "outside" },
        { "foreign.vstpreset", vst3Preset (classId, { { "Comp", juce::MemoryBlock ("VC2!junk", 8) } }), "damaged" },
        { "before.vstpreset",  listBefore,                                                          "chunk list" },
        { "count.vstpreset",   withField (24, (juce::int32) 0x7fffffff),                            "chunk list" },
        { "size.vstpreset",    withField (8, (juce::int64) -1),                                     "outside" },
        { "deep.state",        nested::blockAround (nested::unclosedTags (40000)),                  "damaged" },
        { "deep.vstpreset",    vst3Preset (classId, { { "Comp", nested::blockAround (nested::textNestedTo (33)) } }),
                                                                                                    "damaged" },
        { "wide.state",        nested::blockAround (nested::manyAttributes (200000)),               "damaged" },
        { "entities.state",    nested::blockAround (nested::manyEntities (1600000)),                "damaged" },
    };
    // clang-format on

    // A well-made preset of ours is taken without the client's trailer, and with one whose length
    // is past belief: the block is what counts, as it is for the plug-in.
    juce::MemoryOutputStream trailer;
    trailer.write (ours.getData(), ours.getSize());
    trailer.writeInt64 (0);
    trailer.writeInt64 (std::numeric_limits<juce::int64>::max());
    trailer << "JUCEPrivateData";
    for (const auto& [name, component] :
         { std::pair { "good.vstpreset", ours }, { "trailer.vstpreset", trailer.getMemoryBlock() } })
    {
        const auto good = folder.getChildFile (name);
        const auto bytes = vst3Preset (classId, { { "Comp", component } });
        ASSERT_TRUE (good.replaceWithData (bytes.getData(), bytes.getSize()));
        // These runs also vouch for vst3Preset itself: as its plain output is accepted, the
        // refusals below come from the damage.
        ASSERT_EQ (run ({ "--quiet", "--state", good.getFullPathName(), input, path ("good.wav") }).exitCode, 0)
            << name;
    }

    const auto out = folder.getChildFile ("out.wav");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.contents.getData(), c.contents.getSize()));
        // Counted after the state file is written, so any difference later is something the
        // renderer left.
        const auto before = filesInFolder();
        const auto result = run ({ "--state", file.getFullPathName(), input, out.getFullPathName() });
        EXPECT_EQ (result.exitCode, 3);
        const auto lines = juce::StringArray::fromLines (result.output.trimEnd());
        EXPECT_EQ (lines.size(), 1) << result.output;
        // A StringArray gives an empty string for an index it does not have, so a run without
        // output fails here and does not crash the test.
        EXPECT_TRUE (lines[0].contains (c.name) && lines[0].contains (c.mentions)) << result.output;
        EXPECT_FALSE (out.exists());
        EXPECT_EQ (filesInFolder(), before);
    }
}

//==============================================================================
TEST_F (Renderer, ABatchGivesEachInputItsOwnRenderAndGoesOnPastAFailure)
{
    // The inputs differ in channels, length, rate and content, so a render that picked up anything
    // from its neighbour would not match its single run.
    const auto mono = writeWav ("in/mono.wav", noise (1, 9000, 11), 44100.0);
    const auto stereo = writeWav ("in/more/stereo.wav", noise (2, 7000, 12), 96000.0);
    const auto third = writeWav ("in/third.wav", noise (2, 5000, 13), 48000.0);
    folder.getChildFile ("in/broken.wav").replaceWithText ("not audio");
    const auto broken = path ("in/broken.wav");
    const auto outputs = folder.getChildFile ("out"); // made by the batch

    const juce::StringArray sound { "--quiet", "--program", "8", "--set", "colour=0.3" };
    auto arguments = sound;
    // The broken file comes second of four, so there is still work to start after it fails.
    arguments.addArray (
        { "-j", "2", "--format", "flac", "--out-dir", outputs.getFullPathName(), mono, broken, stereo, third });
    const auto result = run (arguments);
    EXPECT_EQ (result.exitCode, 3);
    const auto lines = juce::StringArray::fromLines (result.output.trimEnd());
    EXPECT_EQ (lines.size(), 4) << result.output; // three written, one failure
    // Index 0 asks for the failure as the first line, ahead of those for the files written, and
    // with exactly this text.
    EXPECT_EQ (lines.indexOf ("orvalis-render: cannot read " + broken + ": not a WAV, FLAC, AIFF or Ogg Vorbis file"),
               0)
        << result.output;
    EXPECT_EQ (filesIn (outputs), 3); // and no temporary file

    for (const auto& input : { mono, stereo, third })
    {
        const auto name = juce::File (input).getFileNameWithoutExtension() + ".flac";
        SCOPED_TRACE (name);
        arguments = sound;
        // No --format is given here: the .flac name alone has to lead to the same bytes as the
        // batch.
        arguments.addArray ({ input, path (name) });
        ASSERT_EQ (run (arguments).exitCode, 0);
        EXPECT_TRUE (outputs.getChildFile (name).hasIdenticalContentTo (folder.getChildFile (name)));
        // This looks in the output of the batch, not in that of the single run just made.
        EXPECT_TRUE (result.output.contains ("wrote " + outputs.getChildFile (name).getFullPathName()));
    }
}

TEST_F (Renderer, ABatchThatWouldOverwriteItselfIsRefusedBeforeItStarts)
{
    const auto first = writeWav ("a/take.wav", noise (1, 4000, 1), 48000.0);
    // The same name in another folder and with another extension: both inputs would become "take"
    // in one output folder.
    const auto second = writeWav ("b/take.aiff", noise (1, 4000, 2), 48000.0);
    const auto outputs = folder.getChildFile ("out");
    ASSERT_TRUE (outputs.createDirectory());

    struct Case
    {
        juce::StringArray arguments;
        const char* mentions;
    };
    const Case cases[] {
        { { "--out-dir", outputs.getFullPathName(), first, second }, "would both render to" },
        { { "--out-dir", path ("a"), first }, "would replace the input" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = run (c.arguments);
        // A refusal of the arguments gives 2, where a file that could not be read or rendered
        // gives 3.
        EXPECT_EQ (result.exitCode, 2);
        EXPECT_EQ (juce::StringArray::fromLines (result.output.trimEnd()).size(), 1) << result.output;
        EXPECT_TRUE (result.output.contains (c.mentions)) << result.output;
    }
    EXPECT_EQ (filesIn (outputs), 0);
    // The input that the second case would have replaced still has all its frames.
    EXPECT_EQ (read (first).getNumSamples(), 4000);
}

TEST_F (Renderer, AStoppedBatchSaysWhatItKeptAndWhatItDiscarded)
{
    // One file at a time; stopped once the short first one is written, while the long second one is
    // under way, however slow the build. (A shell's background job ignores SIGINT, and so does the
    // renderer then.)
    for (const auto& [name, seconds] : { std::pair { "a", 2 }, { "b", 120 }, { "c", 2 } })
        writeWav (juce::String ("in/") + name + ".wav", noise (2, 48000 * seconds, 7), 48000.0);

    // The script waits for a.wav under its final name, at most 60000 times 0.01 seconds, or some
    // ten minutes, and then passes the renderer's exit code on as its own. The paths stand in
    // single quotes, so they must not contain one.
    const auto script = "'" + juce::String (ORVALIS_RENDER_PATH) +
                        "' --quiet --program 'Feedback Scream' -j 1 --out-dir '" + path ("out") + "' '" +
                        path ("in/a.wav") + "' '" + path ("in/b.wav") + "' '" + path ("in/c.wav") + "' 2>'" +
                        path ("err.txt") + "' >/dev/null & pid=$!; i=0; while [ ! -f '" + path ("out/a.wav") +
                        "' ] && [ $i -lt 60000 ]; do sleep 0.01; i=$((i+1)); done; kill -TERM $pid; wait $pid; exit $?";
    // The script goes through two shells. Without the backslashes the outer one would fill in $!,
    // $pid and $? itself, before the inner one had started anything.
    const auto status =
        std::system (("sh -c \"" + script.replace ("\"", "\\\"").replace ("$", "\\$") + "\"").toRawUTF8());
    EXPECT_EQ (child_process::shellExitCode (status), 130);

    const auto lines = toolLines (folder.getChildFile ("err.txt").loadFileAsString());
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    // With one job at a time only b.wav is in progress; c.wav has not been started and so is not
    // counted.
    EXPECT_EQ (lines[0], "orvalis-render: interrupted; 1 file written before it kept, 1 in progress discarded");
    EXPECT_TRUE (folder.getChildFile ("out/a.wav").existsAsFile());
    // One file in all: nothing of b.wav is left, under its own name or a temporary one.
    EXPECT_EQ (folder.getChildFile ("out").findChildFiles (juce::File::findFiles, false, "*").size(), 1);
}
