// What the renderer reads, and refuses, of inputs whole, damaged or odd.

#include "CommandLineTools.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace testing_support;

namespace
{
/** A 16-bit stereo WAV of `audio`, its sizes and chunks as a streaming or careless writer leaves them. */
juce::MemoryBlock wavBytes (const juce::AudioBuffer<float>& audio, std::optional<juce::uint32> riffSize,
                            std::optional<juce::uint32> dataSize, bool oddListWithoutPad = false, int channels = 2)
{
    // Two samples a frame are written whatever `channels` says, so a false count changes the
    // header and leaves the audio as it was. `audio` must have at least two channels.
    const int frames = audio.getNumSamples();
    juce::MemoryOutputStream samples;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            samples.writeShort ((short) juce::roundToInt (audio.getSample (c, i) * 32767.0f));

    // The chunks are gathered before the RIFF header because its size depends on their total
    // length.
    juce::MemoryOutputStream chunks;
    chunks.write ("fmt ", 4);
    chunks.writeInt (16);
    chunks.writeShort (1);
    // The claimed count goes here alone: the byte rate and the 4-byte frame below stay those of
    // 16-bit stereo, even when 65535 channels are claimed.
    chunks.writeShort ((short) channels);
    chunks.writeInt (48000);
    chunks.writeInt (48000 * 4);
    chunks.writeShort (4);
    chunks.writeShort (16);
    if (oddListWithoutPad)
    {
        // The list body is 8 + 4 + 1 = 13 bytes. RIFF wants a pad byte after an odd-sized chunk,
        // and none is written, so "data" begins one byte before the place where a reader that
        // rounds up to 14 looks for it.
        chunks.write ("LIST", 4);
        chunks.writeInt (13);
        chunks.write ("INFOISFT\x01\0\0\0x", 13);
    }
    chunks.write ("data", 4);
    // An absent size means the true one, so a caller can falsify one field and leave the other
    // right. A given size changes the header alone; the samples that follow are written in full.
    chunks.writeInt ((int) dataSize.value_or ((juce::uint32) samples.getDataSize()));
    chunks << samples.getMemoryBlock();

    juce::MemoryOutputStream wav;
    wav.write ("RIFF", 4);
    // The RIFF size counts "WAVE" and the chunks, but not the 8 bytes of "RIFF" and the size
    // itself. For 48000 frames the data is 192000 bytes, the chunks 24 + 8 + 192000 = 192032, and
    // this field 192036.
    wav.writeInt ((int) riffSize.value_or ((juce::uint32) (4 + chunks.getDataSize())));
    wav.write ("WAVE", 4);
    wav << chunks.getMemoryBlock();
    return wav.getMemoryBlock();
}
} // namespace

TEST_F (Renderer, InputsAreReadByWhatTheyHoldAndEveryOutputLineReachesItsReader)
{
    // One WAV is copied under names that promise another format or none, so a reader chosen by
    // extension would fail on it.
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
    // Writes to /dev/full fail for want of space. The value from std::system is a wait status, not
    // yet an exit code, so it is unpacked before it is compared.
    EXPECT_EQ (child_process::shellExitCode (status), 4);

    // The panel's numbers: 1 is the first program.
    const auto listing = run ({ "--list-programs" });
    // Numbers are padded to two columns, hence the space before the 1 and none before the 30.
    EXPECT_TRUE (listing.output.startsWith (" 1  Twin Orbit")) << listing.output;
    EXPECT_TRUE (listing.output.contains ("30  ")) << listing.output;
}

TEST_F (Renderer, DamagedOrOddFilesAreRefusedOrRenderedAsFarAsTheyGoNeverPadded)
{
    // A FLAC of noise, as the renderer writes one, then cut short and with bytes flipped inside.
    const auto wav = writeWav ("noise.wav", noise (2, 96000, 5), 48000.0);
    // Noise hardly compresses, so bytes are spread about evenly over the frames, and a cut at 60%
    // of the file leaves near 60% of the audio. The bounds checked further down rely on this.
    ASSERT_EQ (run ({ "--quiet", "--set", "bypass=1", "--bits", "24", wav, path ("whole.flac") }).exitCode, 0);
    juce::MemoryBlock flac;
    ASSERT_TRUE (folder.getChildFile ("whole.flac").loadFileAsData (flac));
    ASSERT_TRUE (folder.getChildFile ("cut.flac").replaceWithData (flac.getData(), flac.getSize() * 6 / 10));
    // The header block alone damaged: the MD5 of the audio, then the length, 36 bits from byte 21,
    // halved.
    flac[30] ^= 0x55;
    ASSERT_TRUE (folder.getChildFile ("md5.flac").replaceWithData (flac.getData(), flac.getSize()));
    // The same mask applied twice restores the byte, so the next file has nothing but its length
    // changed.
    flac[30] ^= 0x55;
    {
        auto* header = static_cast<juce::uint8*> (flac.getData());
        // The length starts in the low four bits of byte 21 and runs through byte 25, most
        // significant first. For 96000, which is 0x17700, bytes 22 to 25 hold 00 01 77 00.
        juce::uint64 total = header[21] & 0x0fu;
        for (int i = 22; i < 26; ++i)
            total = total << 8 | header[i];
        // This proves the offsets before anything is written back: were the header laid out
        // otherwise, the bytes changed below would belong to some other field.
        ASSERT_EQ (total, 96000u);
        total /= 2;
        // The upper half of byte 21 belongs to the field before the length and is kept. This line
        // must come before the loop, which shifts `total` away as it goes.
        header[21] = (juce::uint8) ((header[21] & 0xf0u) | (total >> 32));
        // Filled from the last byte backwards, the lowest eight bits first: 48000 is 0xbb80, so
        // byte 25 gets 80, byte 24 gets bb and the other two get 0.
        for (int i = 25; i >= 22; --i, total >>= 8)
            header[i] = (juce::uint8) (total & 0xffu);
        ASSERT_TRUE (folder.getChildFile ("short-header.flac").replaceWithData (flac.getData(), flac.getSize()));
        // The flips below must start from an undamaged file, so the shortened header is dropped by
        // loading the original again.
        juce::MemoryBlock whole;
        ASSERT_TRUE (folder.getChildFile ("whole.flac").loadFileAsData (whole));
        flac = whole;
    }
    // A fixed seed damages the same bytes on each run. The Ogg flips further down draw from this
    // same generator, so one more draw here would move them too.
    juce::Random random (3);
    // The flips fall between one quarter and three quarters of the file, which leaves its header
    // and its end whole: the damage is a gap in the middle, unlike the cut file's missing end. A
    // position drawn twice goes back to what it was.
    for (int i = 0; i < 200; ++i)
        flac[(size_t) (flac.getSize() / 4) + (size_t) random.nextInt ((int) flac.getSize() / 2)] ^= 0x55;
    ASSERT_TRUE (folder.getChildFile ("flipped.flac").replaceWithData (flac.getData(), flac.getSize()));

    // The same for Ogg Vorbis, encoded here.
    {
        // The scope ends the writer, and the stream it owns, so that the whole file is on disk
        // before it is read back.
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
    // The undamaged files are the control: the "wrote" line and nothing else, so the warnings
    // expected below come from the damage and not from the format.
    for (const auto* whole : { "whole.ogg", "whole.flac" })
    {
        const auto result = run ({ "--quiet", path (whole), path ("whole.wav") });
        EXPECT_EQ (result.exitCode, 0);
        EXPECT_EQ (toolLines (result.output), juce::StringArray { "wrote " + path ("whole.wav") }) << result.output;
    }

    // The audio itself is intact and just its checksum disagrees, so the file is rendered with a
    // warning and not refused.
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
    // At 60% about 57600 frames are expected; the bounds are 38400 and 67200, loose enough for
    // uneven compression. A render padded to the full 96000 would fail the upper one.
    EXPECT_GT (renderedOgg, 96000 * 4 / 10);
    EXPECT_LT (renderedOgg, 96000 * 7 / 10);

    // Its last page damaged, where nothing follows to show a gap: what comes before it is
    // rendered, and said to be short. A file of one audio page has nothing to render.
    const auto damageLastPage = [this] (const juce::String& name, int frames) {
        {
            // The writer has to be gone before the file is loaded below, or its last page might
            // not be there yet.
            juce::OggVorbisAudioFormat ogg;
            const auto writer = writerFor (ogg, std::make_unique<juce::FileOutputStream> (folder.getChildFile (name)),
                                           48000.0, 2, 16, 5);
            writer->writeFromAudioSampleBuffer (noise (2, frames, 8), 0, frames);
        }
        juce::MemoryBlock bytes;
        folder.getChildFile (name).loadFileAsData (bytes);
        // Inverts 16 bytes, from 300 to 285 before the end. An Ogg page carries a checksum over
        // all of itself, so this spoils the whole last page. The file must be longer than 300
        // bytes, as the index is unsigned.
        for (size_t i = bytes.getSize() - 300; i < bytes.getSize() - 284; ++i)
            bytes[i] = (char) ~bytes[i];
        folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
        return path (name);
    };
    // Four seconds of noise span several pages, so losing the last one still leaves more than half
    // the frames.
    const auto lastPage = run ({ "--quiet", damageLastPage ("last-page.ogg", 96000 * 2), path ("last-page.wav") });
    EXPECT_EQ (lastPage.exitCode, 0) << lastPage.output;
    EXPECT_TRUE (lastPage.output.contains ("last-page.ogg ends early")) << lastPage.output;
    const auto renderedLastPage = read (path ("last-page.wav")).getNumSamples();
    EXPECT_GT (renderedLastPage, 96000);
    EXPECT_LT (renderedLastPage, 96000 * 2);
    // At 4800 frames the audio fits the one page that is damaged, so the render ends with the code
    // for an unreadable input and creates no output.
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
        // `bits` is what the header claims for a sample, `container` the room a sample takes; the
        // byte rate and frame size follow the container. fmt (12, 16) gives 4-byte frames marked
        // as 12-bit, and fmt (20, 24) gives 6-byte ones marked as 20-bit. `size` changes the
        // chunk's stated length alone: 16 bytes follow whatever it says.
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
        // The sizes used below are 4800 frames each: 19200 bytes at 4 a frame, 28800 at 6. Both
        // are even, so no pad byte is due.
        juce::MemoryOutputStream chunk;
        chunk.write ("data", 4);
        chunk.writeInt (bytes);
        for (int i = 0; i < bytes; ++i)
            chunk.writeByte ((char) (i * 37));
        return chunk.getMemoryBlock();
    };
    const auto riff = [this] (const char* name, std::initializer_list<juce::MemoryBlock> chunks) {
        // The chunks go out in the order given, which is how a case puts its data before its
        // format or leaves it out.
        juce::MemoryOutputStream body;
        body.write ("WAVE", 4);
        for (const auto& chunk : chunks)
            body << chunk;
        juce::MemoryOutputStream file;
        file.write ("RIFF", 4);
        file.writeInt ((int) body.getDataSize());
        file << body.getMemoryBlock();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a lambda that returns one.
        EXPECT_TRUE (folder.getChildFile (name).replaceWithData (file.getData(), file.getDataSize()));
        return path (name);
    };
    // RF64: sizes of 0xffffffff in the chunks, the real ones in a ds64 chunk that comes first.
    const auto rf64 = [this] (const char* name, std::initializer_list<juce::MemoryBlock> chunks, bool ds64 = true) {
        juce::MemoryOutputStream body;
        for (const auto& chunk : chunks)
        {
            // Chunks arrive as the lambdas above built them, with a 4-byte name and a 4-byte size,
            // and are taken apart here so that the size can be replaced.
            const bool isData = std::memcmp (chunk.getData(), "data", 4) == 0;
            body.write (chunk.getData(), 4);
            // -1 is written as 0xffffffff. Other chunks get their real length, less the 8 bytes of
            // name and size, and not the size they came with.
            body.writeInt (isData ? -1 : (int) chunk.getSize() - 8);
            body.write (static_cast<const char*> (chunk.getData()) + 8, chunk.getSize() - 8);
        }
        // Stays 0 when no data chunk is given, as in the case that expects "no data chunk".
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
            // The body is three 64-bit sizes and an empty table's 32-bit count: 3 * 8 + 4 = 28.
            file.writeInt (28);
            // "WAVE" is 4 bytes and this chunk with its name and size 36. For rf64.wav the body is
            // 24 + 19208 = 19232, so the total is 19272.
            file.writeInt64 (4 + 36 + (juce::int64) body.getDataSize());
            file.writeInt64 (dataSize);
            // The frame count, which holds for 4-byte frames: 19200 / 4 = 4800.
            file.writeInt64 (dataSize / 4);
            file.writeInt (0);
        }
        file << body.getMemoryBlock();
        EXPECT_TRUE (folder.getChildFile (name).replaceWithData (file.getData(), file.getDataSize()));
        return path (name);
    };

    const struct
    {
        // The files are written while the table is built, so they all exist before the first run.
        // `mentions` is a piece of the expected message, which shows that the file was refused for
        // its own fault and not for some other reason.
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
        // The cases share one output name, so a file left behind by one would fail those after it
        // as well.
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    }
    // The same builders with an honest 16-bit header are accepted, so the refusals above are due
    // to the odd headers and not to how the files are put together.
    EXPECT_EQ (run ({ "--quiet", riff ("16-bit.wav", { fmt (16, 16), data (19200) }), path ("fine.wav") }).exitCode, 0);
    const auto wholeRf64 =
        run ({ "--quiet", rf64 ("rf64.wav", { fmt (16, 16), data (19200) }), path ("rf64-out.wav") });
    EXPECT_EQ (wholeRf64.exitCode, 0) << wholeRf64.output;
    EXPECT_EQ (read (path ("rf64-out.wav")).getNumSamples(), 4800);
}

TEST_F (Renderer, AStreamedOrOddHeaderIsReadToItsEndOrRefusedInItsOwnWords)
{
    const auto audio = noise (2, 48000, 5);
    const auto whole = folder.getChildFile ("whole.wav");
    const auto bytes = wavBytes (audio, {}, {});
    ASSERT_TRUE (whole.replaceWithData (bytes.getData(), bytes.getSize()));
    // Names are given bare here because the tool is run in the test's folder. runTool also keeps
    // stderr apart from stdout, which the warning counts below need.
    ASSERT_EQ (runTool (renderTool, { "--quiet", "whole.wav", "whole-out.wav" }, folder).exitCode, 0);
    // The render of the correct file is the measure: the false sizes below must not change one
    // sample.
    const auto expected = read (path ("whole-out.wav"));
    ASSERT_EQ (expected.getNumSamples(), 48000);

    struct Streamed
    {
        const char* name;
        // An empty size is written as the true one. A RIFF size of 36 is that of a file with no
        // audio yet, 4 + 24 + 8 bytes, and 4 covers "WAVE" alone. Sizes smaller than the file get
        // one warning; 0xffffffff promises more than the file holds, so it is taken as an early
        // end.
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
        // The warning must be the one line on stderr, which means the report of the written file
        // may not go there.
        EXPECT_EQ (warnings.size(), 1) << result.err;
        EXPECT_TRUE (result.err.contains (s.warning)) << result.err;
        // read throws when the file cannot be opened, which would end the test before the
        // remaining rows are tried.
        if (result.exitCode == 0)
        {
            EXPECT_TRUE (sameAudio (read (path ("out-" + name)), expected));
        }
    }

    // An AIFF whose rate no reader takes, as an 80-bit float at the COMM chunk's bytes 8 to 17.
    const auto aiffWithRate = [&] (const juce::String& name, double rate) {
        const auto file = folder.getChildFile (name);
        juce::AiffAudioFormat aiff;
        // A tenth of a second is enough, since the header alone decides these cases.
        juce::AudioBuffer<float> tenth (2, 4800);
        tenth.copyFrom (0, 0, audio, 0, 0, 4800);
        tenth.copyFrom (1, 0, audio, 1, 0, 4800);
        encode (aiff, file, tenth, 16);
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        auto* bytesOf = static_cast<unsigned char*> (data.getData());
        const std::string commName = "COMM";
        const auto* commAt = std::search (bytesOf, bytesOf + data.getSize(), commName.begin(), commName.end());
        // The search gives the end of the file when the name is not found, so this checks both
        // that it was found and that its 8-byte header and 18-byte body fit.
        EXPECT_LT (commAt + 26, bytesOf + data.getSize());
        const auto comm = commAt - bytesOf;
        // Past the chunk's name and size come the channels (2 bytes), frames (4) and bit depth
        // (2), and then the rate.
        auto* extended = bytesOf + comm + 8 + 8;
        // A rate of 0 is all ten bytes zero, so it needs nothing more.
        std::memset (extended, 0, 10);
        if (rate > 0.0)
        {
            int exponent = 0;
            // frexp gives a fraction from 0.5 up to 1, so scaling by 2^64 sets the top bit, which
            // this format stores explicitly, and still fits 64 bits. It also fills in `exponent`,
            // which the next line needs.
            const auto mantissa = (juce::uint64) std::ldexp (std::frexp (rate, &exponent), 64);
            // The format counts its mantissa from 1 and frexp from 0.5, hence the 1 taken off. A
            // rate of 1 is 0.5 * 2^1, so the biased exponent is 16383, and the bytes are 3f ff 80
            // and then zeros.
            const auto biased = 16383 + exponent - 1;
            extended[0] = (unsigned char) (biased >> 8);
            extended[1] = (unsigned char) (biased & 0xff);
            // Most significant byte first, as AIFF stores its numbers.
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
    // One frame is 4 bytes, and a stated size of 3 falls short of it, so the file has audio bytes
    // but no frame to render.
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
        // Run without --quiet, and a refusal must still be a single line on stderr.
        const auto result = runTool (renderTool, { r.input, "refused.wav" }, folder);
        EXPECT_EQ (result.exitCode, 3);
        const auto lines = toolLines (result.err);
        EXPECT_EQ (lines.size(), 1) << result.err;
        EXPECT_TRUE (result.err.contains (r.mentions)) << result.err;
        EXPECT_FALSE (folder.getChildFile ("refused.wav").exists());
    }
}
