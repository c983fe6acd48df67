/*
 * Reads the magic bytes and chunk headers of an audio file to tell its format, whether its header
 * holds together and which sizes of a streamed WAV need other values. readWavHeader and
 * readAiffHeader each open the file themselves and walk from chunk to chunk: eight bytes of name
 * and length, the body, then a pad byte after an odd length. formatAnnounced works on its caller's
 * stream instead and rewinds it. Nothing is written here: sizesToMend only lists byte offsets with
 * the values that belong there.
 */
#include "InputHeaders.h"

#include "Stopping.h"

#include <cstring>

namespace orvalis::render
{
namespace
{
/** A chunk's name as four letters, or "" for bytes that are none (audio read as a header). */
juce::String chunkName (const char* id)
{
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison, so they
    // are refused either way.
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7e)
            return {};
    return juce::String (id, 4).trim();
}
} // namespace

WavHeader readWavHeader (const juce::File& file)
{
    WavHeader wav;
    juce::FileInputStream stream (file);
    char riff[12] {};
    if (! stream.openedOk() || stream.read (riff, 12) != 12 || std::memcmp (riff + 8, "WAVE", 4) != 0)
        return wav;
    const bool rf64 = std::memcmp (riff, "RF64", 4) == 0;
    if (! rf64 && std::memcmp (riff, "RIFF", 4) != 0)
        return wav;

    wav.isWav = true;
    bool sawFormat = false, previousOdd = false;
    const auto size = stream.getTotalLength();
    // The RIFF size leaves out its own eight-byte header: a size of 36 ends at byte 44.
    const auto riffEnd = 8 + (juce::int64) juce::ByteOrder::littleEndianInt (riff + 4);
    juce::int64 chunk = 12;
    if (rf64)
    {
        // Its sizes past 4 GB, which the framework looks for only right after the RF64 header.
        char ds64[8] {};
        // -1 stands for a missing ds64 chunk, so that the one test below refuses it along with a
        // short one.
        const auto length = stream.read (ds64, 8) == 8 && std::memcmp (ds64, "ds64", 4) == 0
                                ? (juce::int64) juce::ByteOrder::littleEndianInt (ds64 + 4)
                                : -1;
        // The three 64-bit sizes and the 32-bit table length take 28 bytes; the body starts at
        // byte 20, after the 12-byte header and the chunk's own eight.
        if (length < 28 || 20 + length > size)
        {
            wav.fault = "a damaged RF64 header: the ds64 chunk that holds its sizes is missing or cut short";
            return wav;
        }
        chunk = 20 + length + (length & 1);
    }
    while (chunk + 8 <= size && ! stopRequested())
    {
        char header[8] {};
        stream.setPosition (chunk);
        if (stream.read (header, 8) != 8)
            break;
        const auto length = (juce::int64) juce::ByteOrder::littleEndianInt (header + 4);

        if (chunkName (header).isEmpty())
        {
            wav.fault = "a damaged WAV header: no chunk starts at byte " + juce::String (chunk) +
                        (previousOdd ? ", where the odd-sized chunk before it should have its pad byte" : "");
            return wav;
        }

        if (std::memcmp (header, "data", 4) == 0)
        {
            // Never more than the file holds, and a length of 0 counts as all the rest: with the
            // chunk at 36 in a file of 1044 bytes, that is 1000.
            wav.dataBytes = std::min (size - chunk - 8, length == 0 ? INT64_MAX : length);
            if (! sawFormat)
                wav.fault = "a damaged WAV header: the audio comes before its format";
            else if (! rf64)
            {
                // Streamed: a data size of 0, or a RIFF size that ends before the audio.
                const auto bytes = std::min<juce::int64> (size - chunk - 8, 0xffffffffLL);
                // Only whole frames go into the mended size: 1003 bytes at 4 a frame give 1000.
                // Less than one frame is left as an empty data chunk.
                if (length == 0 && bytes >= wav.bytesPerFrame && wav.bytesPerFrame > 0)
                {
                    wav.sizesToMend.emplace_back (chunk + 4, (juce::uint32) (bytes - bytes % wav.bytesPerFrame));
                }
                // A RIFF size of 0 puts riffEnd at 8, before any chunk. The new value counts
                // everything after the first eight bytes, capped at what the 32-bit field can
                // hold.
                if (riffEnd <= chunk && wav.bytesPerFrame > 0)
                    wav.sizesToMend.emplace_back (4, (juce::uint32) std::min<juce::int64> (size - 8, 0xffffffffLL));
                // Counted up to the end of the file, not by the length the chunk claims, so chunks
                // after the audio count too.
                if (wav.bytesPerFrame > 0)
                    wav.framesInFile = bytes / wav.bytesPerFrame;
                // Compared with the audio really there: for 1000 bytes in a chunk at 36, a RIFF
                // size of 1036 reaches byte 1044 and is enough, while 1000 ends at 1008, too
                // early.
                wav.riffEndsEarly = riffEnd < chunk + 8 + std::min (length, bytes);
            }
            return wav;
        }

        // The data chunk has returned above, so audio that is cut short or streamed does not end
        // up here.
        if (chunk + 8 + length > size)
        {
            wav.fault = "a damaged WAV header: its " + chunkName (header) + " chunk runs past the end of the file";
            return wav;
        }

        if (std::memcmp (header, "fmt ", 4) == 0)
        {
            sawFormat = true;
            char format[26] {};
            // 16 bytes hold the basic fields; 26 reach the first two bytes of the extensible
            // format's sub-format.
            if (length < 16 || stream.read (format, (int) std::min<juce::int64> (length, 26)) < 16)
            {
                wav.fault = "a damaged WAV header: its format chunk is too short";
                return wav;
            }
            wav.formatTag = juce::ByteOrder::littleEndianShort (format);
            wav.channels = juce::ByteOrder::littleEndianShort (format + 2);
            wav.bits = juce::ByteOrder::littleEndianShort (format + 14);
            // As the framework's reader counts a frame, which the sizes mended must agree with.
            wav.bytesPerFrame =
                wav.bits <= 64 ? wav.channels * wav.bits / 8 : juce::ByteOrder::littleEndianShort (format + 12);
            // The extensible tag only says that the real one opens the sub-format at byte 24.
            // Swapped in here, it lets the checks below see plain 1 (PCM) or 3 (float).
            if (wav.formatTag == 0xfffe && length >= 26)
                wav.formatTag = juce::ByteOrder::littleEndianShort (format + 24);
            if (wav.formatTag == 1 && wav.bits % 8 != 0)
            {
                // The container is the bit count rounded up to whole bytes: 20 gives 27 / 8 * 8 =
                // 24 in integer division.
                wav.fault = "unsupported sample format: " + juce::String (wav.bits) + "-bit samples in " +
                            juce::String ((wav.bits + 7) / 8 * 8) + "-bit containers";
                return wav;
            }
            if (wav.formatTag == 3 && wav.bits != 32 && wav.bits != 64)
            {
                wav.fault = "unsupported sample format: " + juce::String (wav.bits) +
                            "-bit float; float samples come in 32 or 64 bits";
                return wav;
            }
        }
        // Kept for the fault's wording: if a writer left the pad byte out, the walk lands one byte
        // past the next chunk's name.
        previousOdd = (length & 1) != 0;
        chunk += 8 + length + (length & 1);
    }
    wav.fault = "no audio in the file: its WAV header has no data chunk";
    return wav;
}

// Goes by content alone, never by the file's extension. The caller owns the format returned and
// gets null when no known magic is found.
std::unique_ptr<juce::AudioFormat> formatAnnounced (juce::InputStream& stream)
{
    unsigned char start[12] {};
    const auto got = stream.read (start, 12);
    stream.setPosition (0);
    // Tests only bytes that were read, so a very short or failed read matches nothing.
    const auto is = [&] (int at, const char* magic) {
        return got >= at + 4 && std::memcmp (start + at, magic, 4) == 0;
    };
    if ((is (0, "RIFF") || is (0, "RF64")) && is (8, "WAVE"))
        return std::make_unique<juce::WavAudioFormat>();
    if (is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC")))
        return std::make_unique<juce::AiffAudioFormat>();
#if JUCE_USE_FLAC
    auto flacAt = (juce::int64) 0;
    if (got >= 10 && std::memcmp (start, "ID3", 3) == 0)
    {
        // An ID3v2 tag before the stream: ten bytes, then a size in four 7-bit bytes, and a footer.
        flacAt = 10 + ((juce::int64) (start[6] & 0x7f) << 21 | (start[7] & 0x7f) << 14 | (start[8] & 0x7f) << 7 |
                       (start[9] & 0x7f));
        // With size bytes 0, 0, 2, 1 the tag holds 2 * 128 + 1 = 257 bytes, so the stream starts
        // at 267, or at 277 with a footer.
        if ((start[5] & 0x10) != 0)
            flacAt += 10;
    }
    char flac[4] {};
    // An ID3 tag proves nothing by itself, as MP3 files carry one too; the magic after it decides.
    if (stream.setPosition (flacAt) && stream.read (flac, 4) == 4 && std::memcmp (flac, "fLaC", 4) == 0)
    {
        stream.setPosition (0);
        return std::make_unique<juce::FlacAudioFormat>();
    }
    stream.setPosition (0);
#endif
#if JUCE_USE_OGGVORBIS
    if (is (0, "OggS"))
        return std::make_unique<juce::OggVorbisAudioFormat>();
#endif
    return nullptr;
}

AiffHeader readAiffHeader (const juce::File& file)
{
    AiffHeader aiff;
    juce::FileInputStream stream (file);
    char form[12] {};
    if (! stream.openedOk() || stream.read (form, 12) != 12 || std::memcmp (form, "FORM", 4) != 0 ||
        (std::memcmp (form + 8, "AIFF", 4) != 0 && std::memcmp (form + 8, "AIFC", 4) != 0))
        return aiff;
    aiff.isAiff = true;
    const auto size = stream.getTotalLength();
    for (juce::int64 chunk = 12; chunk + 8 <= size && ! stopRequested();)
    {
        // Room for the chunk's header and the 18 bytes of COMM, so offsets below count from the
        // chunk's start: channels at 8, sample rate at 16.
        char header[8 + 18] {};
        stream.setPosition (chunk);
        if (stream.read (header, 8) != 8)
            break;
        if (chunkName (header).isEmpty())
        {
            aiff.fault = "a damaged AIFF header: no chunk starts at byte " + juce::String (chunk);
            break;
        }
        const auto length = (juce::int64) juce::ByteOrder::bigEndianInt (header + 4);
        if (std::memcmp (header, "COMM", 4) == 0)
        {
            // A short COMM chunk ends the walk before hasFormat is set.
            if (length < 18 || stream.read (header + 8, 18) != 18)
                break;
            aiff.hasFormat = true;
            aiff.channels = juce::ByteOrder::bigEndianShort (header + 8) & 0xffff;
            // An 80-bit extended float: sign, 15-bit exponent, 64-bit mantissa with its integer bit.
            const auto* rate = reinterpret_cast<const unsigned char*> (header + 16);
            const int exponent = ((rate[0] & 0x7f) << 8) | rate[1];
            const auto mantissa = juce::ByteOrder::bigEndianInt64 (rate + 2);
            // 44100 is stored with exponent 16398 and mantissa 44100 * 2^48; 16398 - 16383 - 63 =
            // -48 takes the factor out again. An exponent of all ones, infinity or NaN, comes out
            // as infinity.
            aiff.sampleRate = exponent == 0x7fff
                                  ? std::numeric_limits<double>::infinity()
                                  : std::ldexp ((double) mantissa, exponent - 16383 - 63) * ((rate[0] & 0x80) ? -1 : 1);
        }
        // The walk ends at the audio, so a COMM chunk placed after it is not read.
        if (std::memcmp (header, "SSND", 4) == 0)
            break;
        chunk += 8 + length + (length & 1);
    }
    return aiff;
}

// Judges by the format fields alone and does not look at wav.fault.
juce::String whyUnreadable (const WavHeader& wav)
{
    if (! wav.isWav)
#if JUCE_USE_FLAC && JUCE_USE_OGGVORBIS
        return "not a WAV, FLAC, AIFF or Ogg Vorbis file";
#else
        return "not a WAV or AIFF file (this build reads no FLAC or Ogg Vorbis)";
#endif
    if (wav.formatTag == 3)
        return "unsupported sample format: " + juce::String (wav.bits) + "-bit float";
    if (wav.formatTag != 1)
        return "unsupported sample format: WAV format tag " + juce::String (wav.formatTag);
    // Left for tag 1: plain PCM is a supported format, so the header gets the blame.
    return "a WAV file whose header cannot be read";
}
} // namespace orvalis::render
