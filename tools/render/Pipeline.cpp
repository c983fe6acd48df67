#include "Pipeline.h"

#include "Spectrogram.h"

#include "processor/PluginProcessor.h"

#if ORVALIS_HAS_LIBFLAC
 #include <FLAC/stream_decoder.h>
#endif
#if JUCE_WINDOWS
 #include <io.h>
#else
 #include <unistd.h>
#endif
#if ORVALIS_HAS_VORBISFILE
 #include <ogg/ogg.h>
 #include <vorbis/vorbisfile.h>
#endif

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace orvalis::render
{
namespace
{
std::atomic<bool> stopping { false }; // set from a signal handler
std::atomic<int> stopReason { interrupted };

/** The temporary files under way, each name in a slot of its own, so that a handler of a fatal
    signal can find them without a lock or an allocation.
*/
std::array<std::atomic<char*>, 1024> temporaryNames {};
} // namespace

/** Lists a temporary file for removeTemporariesNow() while it lives. */
class ListedTemporary
{
public:
    explicit ListedTemporary (const juce::File& file)
        : name (copyOf (file.getFullPathName().toRawUTF8()))
    {
        for (auto& slot : temporaryNames)
        {
            char* empty = nullptr;
            if (slot.compare_exchange_strong (empty, name))
                return;
        }
    }

    ~ListedTemporary()
    {
        for (auto& slot : temporaryNames)
        {
            char* mine = name;
            if (slot.compare_exchange_strong (mine, nullptr))
                break;
        }
        std::free (name);
    }

    ListedTemporary (const ListedTemporary&) = delete;
    ListedTemporary& operator= (const ListedTemporary&) = delete;

private:
    static char* copyOf (const char* text)
    {
        const auto size = std::strlen (text) + 1;
        auto* copy = static_cast<char*> (std::malloc (size));
        if (copy != nullptr)
            std::memcpy (copy, text, size);
        return copy;
    }

    char* name;
};

namespace
{

#if JUCE_WINDOWS
// libstdc++ takes a Windows path's \\?\ prefix apart: no canonical folder, and its normal form
// is \?\..., which names nothing. Its paths go without it; \\?\UNC\server is \\server.
const juce::String longPathPrefix ("\\\\?\\"), longServerPrefix ("\\\\?\\UNC\\");
#endif

juce::String withoutLongPathPrefix (const juce::String& path)
{
#if JUCE_WINDOWS
    if (path.startsWithIgnoreCase (longServerPrefix))
        return "\\\\" + path.substring (longServerPrefix.length());
    if (path.startsWith (longPathPrefix))
        return path.substring (longPathPrefix.length());
#endif
    return path;
}

// A file's path for std::filesystem and back, in UTF-8 both ways: from or to a narrow string,
// Windows' std::filesystem speaks the ANSI code page, which mangles most names.
std::filesystem::path pathOf (const juce::File& file)
{
    return std::filesystem::u8path (withoutLongPathPrefix (file.getFullPathName()).toStdString());
}

juce::File fileAt (const std::filesystem::path& path)
{
    return juce::File (juce::String::fromUTF8 (path.u8string().c_str()));
}

/** A host's transport that moves on by each block it hands out. */
class SimulatedPlayHead final : public juce::AudioPlayHead
{
public:
    SimulatedPlayHead (double bpmToUse, double startPpq, bool isPlaying, double rate)
        : bpm (bpmToUse),
          ppqAtStart (startPpq),
          playing (isPlaying),
          sampleRate (rate)
    {
    }

    void moveTo (juce::int64 samplesBefore) noexcept { position = samplesBefore; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppqAtStart + (double) position / sampleRate * bpm / 60.0);
        info.setTimeInSamples (position);
        info.setIsPlaying (playing);
        return info;
    }

private:
    double bpm, ppqAtStart;
    bool playing;
    double sampleRate;
    juce::int64 position = 0;
};

[[noreturn]] void cannotRead (const juce::File& file, const juce::String& why)
{
    throw Failure { ("cannot read " + file.getFullPathName() + ": " + why).toStdString(), unreadable };
}

/** The frames the file really holds, for the formats whose header states a length the data
    may not reach. Mapping the data (without touching it) clips the range to the file's end.
*/
std::optional<juce::int64> framesPresent (juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader,
                                          const juce::File& file)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (format->getFormatName() != reader.getFormatName())
            continue;

        std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format->createMemoryMappedReader (file));
        if (mapped != nullptr && mapped->mapEntireFile())
            return mapped->getMappedSection().getEnd();
    }
    return std::nullopt;
}

/** What a RIFF or RF64 WAV header says of its samples, and what is wrong with it that the
    framework's reader would take and then read as silence, as bit patterns or as nothing: sample
    sizes that do not fill their bytes, float samples other than 32 or 64-bit, a `data` chunk that
    is missing or comes before `fmt `, or a chunk that runs past the file.
*/
struct WavHeader
{
    bool isWav = false;
    int formatTag = 0; // an extensible header's sub-format
    int bits = 0;
    int channels = 0, bytesPerFrame = 0;
    juce::String fault;

    // A header written before its sizes were known (streamed), which the framework would read as
    // no audio at all: the sizes the file's length gives, at their places in the header.
    std::vector<std::pair<juce::int64, juce::uint32>> sizesToMend;
    juce::int64 framesInFile = 0;
    juce::int64 dataBytes = 0; // of audio, in the file
    bool riffEndsEarly = false;
};

/** A chunk's name as four letters, or "" for bytes that are none (audio read as a header). */
juce::String chunkName (const char* id)
{
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7e)
            return {};
    return juce::String (id, 4).trim();
}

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
    const auto riffEnd = 8 + (juce::int64) juce::ByteOrder::littleEndianInt (riff + 4);
    juce::int64 chunk = 12;
    if (rf64)
    {
        // Its sizes past 4 GB, which the framework looks for only right after the RF64 header.
        char ds64[8] {};
        const auto length = stream.read (ds64, 8) == 8 && std::memcmp (ds64, "ds64", 4) == 0
                                ? (juce::int64) juce::ByteOrder::littleEndianInt (ds64 + 4)
                                : -1;
        if (length < 28 || 20 + length > size)
        {
            wav.fault = "a damaged RF64 header: the ds64 chunk that holds its sizes is missing or cut short";
            return wav;
        }
        chunk = 20 + length + (length & 1);
    }
    while (chunk + 8 <= size && ! stopping.load (std::memory_order_relaxed))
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
            wav.dataBytes = std::min (size - chunk - 8, length == 0 ? INT64_MAX : length);
            if (! sawFormat)
                wav.fault = "a damaged WAV header: the audio comes before its format";
            else if (! rf64)
            {
                // Streamed: a data size of 0, or a RIFF size that ends before the audio.
                const auto bytes = std::min<juce::int64> (size - chunk - 8, 0xffffffffLL);
                if (length == 0 && bytes >= wav.bytesPerFrame && wav.bytesPerFrame > 0)
                {
                    wav.sizesToMend.emplace_back (chunk + 4, (juce::uint32) (bytes - bytes % wav.bytesPerFrame));
                }
                if (riffEnd <= chunk && wav.bytesPerFrame > 0)
                    wav.sizesToMend.emplace_back (4, (juce::uint32) std::min<juce::int64> (size - 8, 0xffffffffLL));
                if (wav.bytesPerFrame > 0)
                    wav.framesInFile = bytes / wav.bytesPerFrame;
                wav.riffEndsEarly = riffEnd < chunk + 8 + std::min (length, bytes);
            }
            return wav;
        }

        if (chunk + 8 + length > size)
        {
            wav.fault = "a damaged WAV header: its " + chunkName (header) + " chunk runs past the end of the file";
            return wav;
        }

        if (std::memcmp (header, "fmt ", 4) == 0)
        {
            sawFormat = true;
            char format[26] {};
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
            if (wav.formatTag == 0xfffe && length >= 26)
                wav.formatTag = juce::ByteOrder::littleEndianShort (format + 24);
            if (wav.formatTag == 1 && wav.bits % 8 != 0)
            {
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
        previousOdd = (length & 1) != 0;
        chunk += 8 + length + (length & 1);
    }
    wav.fault = "no audio in the file: its WAV header has no data chunk";
    return wav;
}

/** A file read as it is, but for a few 32-bit little-endian sizes in its header. */
class MendedStream final : public juce::InputStream
{
public:
    MendedStream (std::unique_ptr<juce::InputStream> source, std::vector<std::pair<juce::int64, juce::uint32>> sizes)
        : input (std::move (source)),
          mended (std::move (sizes))
    {
    }

    juce::int64 getTotalLength() override { return input->getTotalLength(); }
    bool isExhausted() override { return input->isExhausted(); }
    juce::int64 getPosition() override { return input->getPosition(); }
    bool setPosition (juce::int64 position) override { return input->setPosition (position); }

    int read (void* destination, int bytes) override
    {
        const auto start = input->getPosition();
        const auto got = input->read (destination, bytes);
        for (const auto& [at, value] : mended)
            for (int i = 0; i < 4; ++i)
                if (const auto offset = at + i - start; got > 0 && offset >= 0 && offset < got)
                    static_cast<char*> (destination)[offset] = (char) ((value >> (8 * i)) & 0xff);
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> input;
    std::vector<std::pair<juce::int64, juce::uint32>> mended;
};

/** A stream that ends as soon as a stop is asked for, so that a decoder searching a large file
    for something it never finds gives up at once.
*/
class EndsOnStop final : public juce::InputStream
{
public:
    explicit EndsOnStop (std::unique_ptr<juce::InputStream> source)
        : input (std::move (source))
    {
    }

    // Once stopped, it stands at its end whatever a reader asks: the framework's readers walk
    // chunks for as long as the position is short of the end.
    juce::int64 getTotalLength() override { return input->getTotalLength(); }
    bool isExhausted() override { return stopAsked() || input->isExhausted(); }
    juce::int64 getPosition() override { return stopAsked() ? input->getTotalLength() : input->getPosition(); }
    bool setPosition (juce::int64 position) override { return ! stopAsked() && input->setPosition (position); }
    int read (void* destination, int bytes) override
    {
        if (! stopAsked())
            return input->read (destination, bytes);
        // The Ogg decoder takes an empty read for the end of the file, where it searches back and
        // forth for a page for ever; an empty read with errno set is an error, which ends it.
        errno = EINTR;
        return 0;
    }

private:
    static bool stopAsked() noexcept { return stopping.load (std::memory_order_relaxed); }

    std::unique_ptr<juce::InputStream> input;
};

/** The format a file's first bytes announce, or nullptr: the decoders read far into a file that
    is none of theirs (all of it, for one full of zeros) before they give up.
*/
std::unique_ptr<juce::AudioFormat> formatAnnounced (juce::InputStream& stream)
{
    unsigned char start[12] {};
    const auto got = stream.read (start, 12);
    stream.setPosition (0);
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
        if ((start[5] & 0x10) != 0)
            flacAt += 10;
    }
    char flac[4] {};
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

/** What an AIFF header's COMM chunk says, which the framework does not report when it refuses
    a file: its channels and its sample rate.
*/
struct AiffHeader
{
    bool isAiff = false, hasFormat = false;
    int channels = 0;
    double sampleRate = 0.0;
    juce::String fault; // a chunk list the framework's reader would walk eight bytes at a time
};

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
    for (juce::int64 chunk = 12; chunk + 8 <= size && ! stopping.load (std::memory_order_relaxed);)
    {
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
            if (length < 18 || stream.read (header + 8, 18) != 18)
                break;
            aiff.hasFormat = true;
            aiff.channels = juce::ByteOrder::bigEndianShort (header + 8) & 0xffff;
            // An 80-bit extended float: sign, 15-bit exponent, 64-bit mantissa with its integer bit.
            const auto* rate = reinterpret_cast<const unsigned char*> (header + 16);
            const int exponent = ((rate[0] & 0x7f) << 8) | rate[1];
            const auto mantissa = juce::ByteOrder::bigEndianInt64 (rate + 2);
            aiff.sampleRate = exponent == 0x7fff
                                  ? std::numeric_limits<double>::infinity()
                                  : std::ldexp ((double) mantissa, exponent - 16383 - 63) * ((rate[0] & 0x80) ? -1 : 1);
        }
        if (std::memcmp (header, "SSND", 4) == 0)
            break;
        chunk += 8 + length + (length & 1);
    }
    return aiff;
}

/** Why no reader takes a file: a WAV sample format the framework does not decode, or none of
    the formats at all.
*/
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
    return "a WAV file whose header cannot be read";
}

/** What a codec's own decoder makes of a stream: the frames it decodes, and whether it lost its
    way before the end. An error after which nothing more decodes is a cut file.
*/
struct DecoderCheck
{
    juce::int64 frames = 0;
    bool errorSeen = false, damaged = false;
    bool endMissing = false;    // the stream stops before the page or frame that closes it
    bool checksumFails = false; // the audio does not match the checksum the stream carries
    juce::int64 errorAt = 0;

    /** Broken off: an error with nothing decoded after it, or no end to the stream. */
    [[nodiscard]] bool cutShort() const noexcept { return (errorSeen && ! damaged) || endMissing; }

    void decoded (juce::int64 count) noexcept
    {
        damaged = damaged || errorSeen; // audio after an error: the stream is broken inside
        frames += count;
    }

    void failed() noexcept
    {
        if (! errorSeen)
            errorAt = frames;
        errorSeen = true;
    }
};

#if ORVALIS_HAS_VORBISFILE
/** Whether the last whole page in an Ogg file closes its stream. A damaged page is skipped without
    a word, and at the end no gap follows to show it: the decoder takes the stream as whole.
*/
bool oggEndsWithItsLastPage (const juce::File& file)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return false;
    ogg_sync_state sync;
    ogg_sync_init (&sync);
    bool closed = false;
    while (! stopping.load (std::memory_order_relaxed))
    {
        ogg_page page;
        if (const auto found = ogg_sync_pageseek (&sync, &page); found > 0)
            closed = ogg_page_eos (&page) != 0;
        else if (found == 0) // wants more bytes; a negative count is bytes skipped, no page in them
        {
            constexpr int chunk = 65536;
            auto* buffer = ogg_sync_buffer (&sync, chunk);
            const auto read = buffer != nullptr ? stream.read (buffer, chunk) : -1;
            if (read <= 0)
                break;
            ogg_sync_wrote (&sync, read);
        }
    }
    ogg_sync_clear (&sync);
    return closed;
}

DecoderCheck checkOggVorbis (const juce::File& file)
{
    DecoderCheck check;
    check.endMissing = ! oggEndsWithItsLastPage (file);
    // Through a stream that ends on a stop, as the decoder searches a damaged file for its pages.
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return check;
    ov_callbacks callbacks {};
    callbacks.read_func = [] (void* buffer, size_t size, size_t count, void* data) -> size_t {
        if (size == 0)
            return 0;
        if (stopping.load (std::memory_order_relaxed))
        {
            errno = EINTR; // an error, not the end of the file, as for EndsOnStop
            return 0;
        }
        const auto got =
            static_cast<juce::FileInputStream*> (data)->read (buffer, (int) std::min<size_t> (size * count, 1 << 20));
        return (size_t) std::max (0, got) / size;
    };
    callbacks.seek_func = [] (void* data, ogg_int64_t offset, int whence) -> int {
        auto& in = *static_cast<juce::FileInputStream*> (data);
        const auto base = whence == SEEK_CUR ? in.getPosition() : whence == SEEK_END ? in.getTotalLength() : 0;
        return in.setPosition (base + offset) ? 0 : -1;
    };
    callbacks.tell_func = [] (void* data) -> long {
        return (long) static_cast<juce::FileInputStream*> (data)->getPosition();
    };
    OggVorbis_File vorbis;
    if (ov_open_callbacks (&stream, &vorbis, nullptr, 0, callbacks) != 0)
        return check;
    for (;;)
    {
        float** pcm = nullptr;
        int section = 0;
        const auto count = ov_read_float (&vorbis, &pcm, 4096, &section);
        if (count == 0 || stopping.load (std::memory_order_relaxed))
            break;
        if (count < 0)
            check.failed(); // a hole or a bad link; the next read goes on past it
        else
            check.decoded (count);
    }
    ov_clear (&vorbis);
    return check;
}
#endif

#if ORVALIS_HAS_LIBFLAC
DecoderCheck checkFlac (const juce::File& file)
{
    DecoderCheck check;
    // Read through a stream that ends on a stop: the decoder searches a damaged file to its end
    // for a frame, and calls no one while it does.
    juce::FileInputStream stream (file);
    auto* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr || ! stream.openedOk())
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
        check.failed();
        return check;
    }
    struct Source
    {
        juce::FileInputStream& stream;
        DecoderCheck& check;
    } source { stream, check };
    const auto onRead = [] (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data) {
        if (stopping.load (std::memory_order_relaxed))
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        const auto got = static_cast<Source*> (data)->stream.read (buffer, (int) std::min<size_t> (*bytes, 1 << 20));
        *bytes = (size_t) std::max (0, got);
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    };
    const auto onSeek = [] (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data) {
        return static_cast<Source*> (data)->stream.setPosition ((juce::int64) offset)
                   ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                   : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    };
    const auto onTell = [] (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
        *offset = (FLAC__uint64) static_cast<Source*> (data)->stream.getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    };
    const auto onLength = [] (const FLAC__StreamDecoder*, FLAC__uint64* length, void* data) {
        *length = (FLAC__uint64) static_cast<Source*> (data)->stream.getTotalLength();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    };
    const auto onEnd = [] (const FLAC__StreamDecoder*, void* data) -> FLAC__bool {
        return static_cast<Source*> (data)->stream.isExhausted() ? 1 : 0;
    };
    const auto onFrame = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*,
                             void* data) {
        static_cast<Source*> (data)->check.decoded (frame->header.blocksize);
        return stopping.load (std::memory_order_relaxed) ? FLAC__STREAM_DECODER_WRITE_STATUS_ABORT
                                                         : FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto onError = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
        static_cast<Source*> (data)->check.failed();
    };
    // A damaged frame fails its own CRC; the MD5 of the whole catches what that misses, and a
    // damaged header.
    FLAC__stream_decoder_set_md5_checking (decoder, true);
    // A damaged header block stops the decoder without a call to onError.
    if (FLAC__stream_decoder_init_stream (decoder, onRead, onSeek, onTell, onLength, onEnd, onFrame, nullptr, onError,
                                          &source) != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        FLAC__stream_decoder_process_until_end_of_stream (decoder) == 0)
        check.failed();
    check.checksumFails = FLAC__stream_decoder_finish (decoder) == 0;
    FLAC__stream_decoder_delete (decoder);
    return check;
}
#endif

/** Forwards to a stream the writer must not own, so the file's status can be read after the
    writer has finished its header; and remembers what the file stream does not report: a write or
    a seek that failed, and how far the file must reach.
*/
class Unowned final : public juce::OutputStream
{
public:
    Unowned (juce::OutputStream& targetToUse, bool& failedFlag, juce::int64& endToReach)
        : target (targetToUse),
          failed (failedFlag),
          end (endToReach)
    {
    }

    void flush() override { target.flush(); }
    bool setPosition (juce::int64 newPosition) override { return noted (target.setPosition (newPosition)); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write (const void* data, size_t numBytes) override
    {
        const bool written = noted (target.write (data, numBytes));
        end = std::max (end, target.getPosition());
        return written;
    }

private:
    bool noted (bool succeeded)
    {
        failed = failed || ! succeeded;
        return succeeded;
    }

    juce::OutputStream& target;
    bool& failed;
    juce::int64& end;
};

std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& target)
{
    const auto extension = target.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return std::make_unique<juce::WavAudioFormat>();
    if (extension == ".flac")
    {
#if JUCE_USE_FLAC
        return std::make_unique<juce::FlacAudioFormat>();
#else
        throw Failure {
            ("cannot write " + target.getFileName() + ": FLAC is not in this build; write .wav or .aiff").toStdString()
        };
#endif
    }
    if (extension == ".aiff" || extension == ".aif")
        return std::make_unique<juce::AiffAudioFormat>();
    throw Failure {
        ("cannot write " + target.getFileName() + ": the name must end in .wav, .flac or .aiff").toStdString()
    };
}

[[noreturn]] void cannotWrite (const juce::File& target, const juce::String& why)
{
    throw Failure { ("cannot write " + target.getFullPathName() + ": " + why).toStdString(), unwritable };
}

/** What a failed write says, in the user's terms. The framework's stream often records no error
    for a write the disk cut short, so a nearly full volume is named as the cause.
*/
juce::String whyWritingFailed (const juce::File& target, const juce::Result& status)
{
    const auto message = status.getErrorMessage();
    if (message.containsIgnoreCase ("no space left") ||
        (message.isEmpty() && target.getParentDirectory().getBytesFreeOnVolume() < 1024 * 1024))
        return "no space left on the device";
    if (message.containsIgnoreCase ("quota"))
        return "the disk quota is used up";
    return message.isNotEmpty() ? message.toLowerCase() : juce::String ("the file could not be written");
}

/** A hidden temporary beside the target, with a short name of its own: the framework's adds to
    the target's name, which a long name then takes past the file system's limit.
*/
juce::File temporaryBeside (const juce::File& target)
{
    // A generator per thread, as a batch's jobs name their files at once, and a serial number,
    // so that no two jobs of this run ever pick one name.
    thread_local juce::Random random (((juce::int64) std::random_device {}() << 32) ^ std::random_device {}());
    static std::atomic<juce::uint32> serial { 0 };
    for (;;)
    {
        const auto candidate = target.getSiblingFile (".orvalis-" + juce::String::toHexString ((int) ++serial) + "-" +
                                                      juce::String::toHexString (random.nextInt64()) + ".tmp");
        if (! candidate.exists())
            return candidate;
    }
}

/** Moves a finished temporary into place. A file it replaces keeps its permissions. */
void commitTemporary (juce::TemporaryFile& temporary, const juce::File& target)
{
    std::error_code error;
    const auto existing = pathOf (target);
    if (std::filesystem::is_regular_file (existing, error))
        std::filesystem::permissions (pathOf (temporary.getFile()),
                                      std::filesystem::status (existing, error).permissions(), error);
    if (! temporary.overwriteTargetFileWithTemporary())
        cannotWrite (target, "could not move the finished file into place");
}

/** A small file written whole to a hidden temporary beside its target; commit() moves it into place. */
class PendingFile
{
public:
    PendingFile (const juce::File& targetFile, const juce::MemoryBlock& data)
        : target (writableTarget (targetFile)),
          temporaryName (temporaryBeside (target)),
          listed (temporaryName),
          temporary (target, temporaryName)
    {
        {
            juce::FileOutputStream stream (temporary.getFile());
            if (stream.failedToOpen())
                cannotWrite (target, "the folder is not writable");
            const bool written = stream.write (data.getData(), data.getSize());
            stream.flush();
            if (! written || stream.getStatus().failed())
                cannotWrite (target, whyWritingFailed (target, stream.getStatus()));
        }
        // The stream may say nothing of a short write, as on a full disk: the size on disk tells.
        if (temporary.getFile().getSize() != (juce::int64) data.getSize())
            cannotWrite (target, whyWritingFailed (target, juce::Result::ok()));
    }

    void commit() { commitTemporary (temporary, target); }

private:
    juce::File target, temporaryName;
    ListedTemporary listed; // until the file is gone: members go in reverse
    juce::TemporaryFile temporary;
};

juce::MemoryBlock encodePng (const juce::File& target, const juce::Image& image)
{
    if (target.getFileExtension().toLowerCase() != ".png")
        throw Failure {
            ("cannot write " + target.getFileName() + ": a picture's name must end in .png").toStdString()
        };

    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, encoded))
        cannotWrite (target, "the PNG encoder failed");
    return encoded.getMemoryBlock();
}

} // namespace

//==============================================================================
FileSource::FileSource (const juce::File& fileToRead)
    : file (fileToRead)
{
    if (const auto why = whyNotAFile (file); why.isNotEmpty())
        cannotRead (file, why);
    if (! file.existsAsFile())
        cannotRead (file, "no such file");

    std::unique_ptr<juce::InputStream> stream = file.createInputStream();
    if (stream == nullptr)
        cannotRead (file, file.hasReadAccess() ? "the file cannot be opened" : "permission denied");
    const auto wav = readWavHeader (file);
    if (stopping.load (std::memory_order_relaxed))
        throw stopped(); // its walk through the chunks broke off
    if (wav.fault.isNotEmpty())
        cannotRead (file, wav.fault);
    const auto aiff = readAiffHeader (file);
    if (stopping.load (std::memory_order_relaxed))
        throw stopped();
    if (aiff.fault.isNotEmpty())
        cannotRead (file, aiff.fault);

    // Told from the header itself: the framework's readers would take a field wider than 16 bits,
    // or refuse the file as no audio at all.
    const auto badLayout = [this] (int channels, double rate) {
        if (channels < 1 || channels > 2)
            cannotRead (file, juce::String (channels) + " channels; the effect takes mono or stereo");
        if (! (rate >= lowestSampleRate && rate <= highestSampleRate))
            cannotRead (file, "unsupported sample rate of " + juce::String (rate) + " Hz; the effect takes " +
                                  juce::String (lowestSampleRate) + " to " + juce::String (highestSampleRate) + " Hz");
    };
    if (wav.isWav && wav.channels != 0)
        badLayout (wav.channels, lowestSampleRate);
    if (aiff.hasFormat)
        badLayout (aiff.channels, aiff.sampleRate);

    // By what the file holds, whatever its name says.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto format = formatAnnounced (*stream);
    if (format == nullptr)
        cannotRead (file, whyUnreadable (wav));
    if (! wav.sizesToMend.empty())
        stream = std::make_unique<MendedStream> (std::move (stream), wav.sizesToMend);
    reader.reset (format->createReaderFor (new EndsOnStop (std::move (stream)), true));
    if (stopping.load (std::memory_order_relaxed))
        throw stopped();
    if (reader == nullptr)
        cannotRead (file, whyUnreadable (wav));
    badLayout ((int) reader->numChannels, reader->sampleRate);
    if (reader->lengthInSamples < 0)
        cannotRead (file, "the header gives a negative length");

    if (wav.sizesToMend.empty())
    {
        available = std::min (reader->lengthInSamples, framesPresent (formats, *reader, file).value_or (INT64_MAX));
        streamed = wav.riffEndsEarly;
    }
    else
    {
        // The framework's mapped reader would read the header unmended.
        available = std::min (reader->lengthInSamples, wav.framesInFile);
        streamed = true;
    }

    std::optional<DecoderCheck> check;
#if ORVALIS_HAS_LIBFLAC
    if (reader->getFormatName().containsIgnoreCase ("FLAC"))
        check = checkFlac (file);
#endif
#if ORVALIS_HAS_VORBISFILE
    if (reader->getFormatName().containsIgnoreCase ("Ogg"))
        check = checkOggVorbis (file);
#endif
    if (stopping.load (std::memory_order_relaxed))
        throw stopped();
    if (check.has_value())
    {
        if (check->damaged)
            cannotRead (file, "the " + reader->getFormatName().upToFirstOccurrenceOf (" file", false, true) +
                                  " stream is damaged " +
                                  juce::String ((double) check->errorAt / reader->sampleRate, 2) +
                                  " s in; its samples cannot be trusted");
        available = std::min (available, check->frames);
        brokenOff = check->cutShort();
        checksumFails = check->checksumFails;
        framesUnread = std::max ((juce::int64) 0, check->frames - reader->lengthInSamples);
    }
    if (available == 0 && framesUnread > 0)
        cannotRead (file, "its header gives a length of 0 frames, and its stream holds " + juce::String (framesUnread) +
                              ", which this reader does not go beyond");
    if (available == 0 && (brokenOff || framesMissing() > 0))
        cannotRead (file, "no audio in the file: it is cut short or damaged before its first frame");
    // Never an empty render of a file that holds audio.
    if (available == 0 && wav.dataBytes > 0)
        cannotRead (file, "a damaged WAV header: it gives no whole frame for the " + juce::String (wav.dataBytes) +
                              " bytes of audio it holds");
}

juce::String FileSource::truncationWarning() const
{
    if (framesMissing() > 0)
        return "warning: " + file.getFileName() + " ends early: its header promises " +
               juce::String (reader->lengthInSamples) + " frames but it holds " + juce::String (available) +
               "; rendered those, " + juce::String ((double) framesMissing() / reader->sampleRate, 3) +
               " s are missing";
    if (streamed)
        return "warning: " + file.getFileName() + " has a header written before its sizes were known; read it to the " +
               "end of the file, " + juce::String ((double) available / reader->sampleRate, 3) + " s";
    if (brokenOff)
        return "warning: " + file.getFileName() + " ends early: its stream breaks off, cut short or damaged, after " +
               juce::String ((double) available / reader->sampleRate, 3) + " s; rendered those";
    if (framesUnread > 0)
        return "warning: " + file.getFileName() + " may be damaged: its header gives " +
               juce::String (reader->lengthInSamples) + " frames, and its stream holds " +
               juce::String (reader->lengthInSamples + framesUnread) + "; rendered those the header gives";
    if (checksumFails)
        return "warning: " + file.getFileName() +
               " may be damaged: its audio does not match the MD5 checksum its header carries";
    return {};
}

void FileSource::read (juce::AudioBuffer<float>& block, int count)
{
    if (! reader->read (block.getArrayOfWritePointers(), numChannels(), position, count))
        cannotRead (file, "the audio data is damaged");
    position += count;
}

//==============================================================================
BufferSource::BufferSource (juce::AudioBuffer<float> audioToPlay, double sampleRate)
    : audio (std::move (audioToPlay)),
      rate (sampleRate)
{
}

void BufferSource::read (juce::AudioBuffer<float>& block, int count)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        block.copyFrom (c, 0, audio, c, position, count);
    position += count;
}

//==============================================================================
int bitsFor (const juce::File& target, std::optional<int> requested)
{
    const auto format = formatFor (target);
    const auto depths = format->getPossibleBitDepths();
    const int bits = requested.value_or (depths.contains (32) ? 32 : 24);
    if (! depths.contains (bits))
        throw Failure { ("cannot write " + target.getFileName() + ": " + format->getFormatName() + " holds only " +
                         juce::String (depths.getLast()) + "-bit audio or less")
                            .toStdString() };
    return bits;
}

FileSink::FileSink (const juce::File& targetFile, double sampleRate, int numChannels, int bits)
    : target (writableTarget (targetFile)),
      integerSamples (bits < 32)
{
    const auto format = formatFor (target);

    temporary = std::make_unique<juce::TemporaryFile> (target, temporaryBeside (target));
    listed = std::make_unique<ListedTemporary> (temporary->getFile());
    file = std::make_unique<juce::FileOutputStream> (temporary->getFile());
    if (file->failedToOpen())
        fail ("the folder is not writable");

#if JUCE_MAJOR_VERSION >= 8
    // A format that cannot make the writer leaves the stream with its caller.
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<Unowned> (*file, writeFailed, endToReach);
    writer = format->createWriterFor (stream, juce::AudioFormatWriterOptions()
                                                  .withSampleRate (sampleRate)
                                                  .withNumChannels (numChannels)
                                                  .withBitsPerSample (bits));
#else
    auto stream = std::make_unique<Unowned> (*file, writeFailed, endToReach); // as above
    writer.reset (format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));
    if (writer != nullptr)
        stream.release();
#endif
    if (writer == nullptr)
        throw Failure { ("cannot write " + target.getFileName() + ": " + format->getFormatName() + " does not take " +
                         juce::String (bits) + "-bit audio at " + juce::String (sampleRate) + " Hz")
                            .toStdString() };
}

// Members go in reverse: the writer finishes its header into the still open file, and the
// temporary file, never moved into place, is deleted last.
FileSink::~FileSink() = default;

void FileSink::fail (const juce::String& why) const { cannotWrite (target, why); }

void FileSink::write (const juce::AudioBuffer<float>& block, int start, int count)
{
    if (integerSamples)
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = start; i < start + count; ++i)
                if (const auto magnitude = std::abs (block.getSample (c, i)); magnitude > 1.0f)
                {
                    ++clipped;
                    peak = std::max (peak, magnitude);
                }

    const bool encoded = writer->writeFromAudioSampleBuffer (block, start, count);
    if (file->getStatus().failed() || writeFailed)
        fail (whyWritingFailed (target, file->getStatus()));
    if (! encoded)
        fail (target.getParentDirectory().getBytesFreeOnVolume() < 1024 * 1024 ? "no space left on the device"
                                                                               : "the encoder failed");
}

void FileSink::commit()
{
    writer.reset();
    file->flush();
    if (file->getStatus().failed() || writeFailed)
        fail (whyWritingFailed (target, file->getStatus()));
    file.reset();
    // The stream drops a short write made while the writer seeks back to its header; the size
    // on disk shows it.
    if (temporary->getFile().getSize() < endToReach)
        fail (whyWritingFailed (target, juce::Result::ok()));
    commitTemporary (*temporary, target);
}

juce::String FileSink::clippingWarning() const
{
    if (clipped == 0)
        return {};
    return "warning: " + target.getFileName() + " clipped: " + juce::String (clipped) +
           " samples past full scale, peak " + juce::String (juce::Decibels::gainToDecibels (peak), 1) +
           " dBFS; lower --set outVol, or write 32-bit float WAV, which keeps them";
}

juce::String whyNotAFile (const juce::File& file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const auto type = fs::status (pathOf (file), error).type();
    if (type == fs::file_type::regular || type == fs::file_type::not_found || type == fs::file_type::none)
        return {};
    if (type == fs::file_type::directory)
        return "is a directory";
    if (type == fs::file_type::fifo)
        return "is a named pipe, not a file";
    if (type == fs::file_type::character || type == fs::file_type::block)
        return "is a device, not a file";
    if (type == fs::file_type::socket)
        return "is a socket, not a file";
    return "is not a regular file";
}

juce::File linkTarget (const juce::File& target)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Each folder as the file system resolves it, so a link's ".." climbs out of where it really is.
    const auto realFolder = [&error] (const fs::path& folder) {
        const auto real = fs::weakly_canonical (folder, error);
        return error || real.empty() ? folder : real;
    };

    auto path = pathOf (target);
    for (int hops = 0; hops < 40 && fs::is_symlink (path, error); ++hops)
    {
        const auto next = fs::read_symlink (path, error);
        path = next.is_absolute() ? next : realFolder (path.parent_path()) / next;
    }
    if (fs::is_symlink (path, error))
        return target; // round in a circle
    const auto landing = fileAt ((realFolder (path.parent_path()) / path.filename()).lexically_normal());
#if JUCE_WINDOWS
    // Back with the prefix the name came with, which lifts the limit on a path's length.
    const auto name = target.getFullPathName();
    if (name.startsWithIgnoreCase (longServerPrefix))
        return juce::File (longServerPrefix + landing.getFullPathName().substring (2));
    if (name.startsWith (longPathPrefix))
        return juce::File (longPathPrefix + landing.getFullPathName());
#endif
    return landing;
}

juce::File writableTarget (const juce::File& target)
{
    namespace fs = std::filesystem;
    std::error_code error;

#if JUCE_WINDOWS
    if (const auto device = reservedDeviceName (target.getFileName()); device.isNotEmpty())
        cannotWrite (target, device + " is a reserved device name on Windows, with any extension; choose another name");
#endif

    // A link is written through, to the file it names, even one that does not exist yet.
    const auto resolved = linkTarget (target);
    const auto path = pathOf (resolved);
    if (fs::is_symlink (path, error))
        cannotWrite (target, "the link leads round in a circle");
    // Moving a finished file into place would put a plain file where a pipe or a device was.
    // Asked first: the framework takes a socket for a folder.
    if (const auto why = whyNotAFile (resolved); why.isNotEmpty())
        cannotWrite (target, why);
    if (! resolved.getParentDirectory().isDirectory())
        cannotWrite (target, "no such folder");
    // By its permissions, not only by access(), which lets root write anything.
    const auto permissions = fs::status (path, error).permissions();
    const auto anyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (resolved.existsAsFile() && (! resolved.hasWriteAccess() || (permissions & anyWrite) == fs::perms::none))
        cannotWrite (target, "the file is write-protected");
    return resolved;
}

juce::String reservedDeviceName (const juce::String& fileName)
{
    // Windows takes the name up to its first dot, trailing spaces dropped, in any case.
    const auto stem = fileName.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    static const juce::StringArray plain { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };
    if (plain.contains (stem))
        return stem;
    // COM and LPT with a digit, or with a superscript one, two or three.
    const auto port = stem.substring (3);
    if ((stem.startsWith ("COM") || stem.startsWith ("LPT")) && port.length() == 1 &&
        (juce::String ("0123456789").containsChar (port[0]) || port[0] == 0xb9 || port[0] == 0xb2 || port[0] == 0xb3))
        return stem;
    return {};
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    if (a == juce::File() || b == juce::File())
        return false;
    std::error_code error;
    const auto pa = pathOf (a), pb = pathOf (b);
    if (std::filesystem::exists (pa, error) && std::filesystem::exists (pb, error))
        return std::filesystem::equivalent (pa, pb, error);
    // One still to be written: where each write would land, links and all.
    return fileAt (pathOf (linkTarget (a))) == fileAt (pathOf (linkTarget (b)));
}

void writePng (const juce::File& target, const juce::Image& image)
{
    PendingFile (target, encodePng (target, image)).commit();
}

void requestStop (int why) noexcept
{
    if (! stopping.exchange (true))
        stopReason = why;
}

Failure stopped (const juce::String& whatBecameOfIt)
{
    const auto why = stopReason.load();
    return { ((why == interrupted ? "interrupted; " : "standard output is closed; ") + whatBecameOfIt).toStdString(),
             why, true };
}

void removeTemporariesNow() noexcept
{
    for (auto& slot : temporaryNames)
        if (auto* name = slot.load(); name != nullptr)
#if JUCE_WINDOWS
            _unlink (name);
#else
            unlink (name);
#endif
}

bool stopRequested() noexcept { return stopping.load (std::memory_order_relaxed); }

//==============================================================================
juce::int64 outputLength (const AudioSource& source, const Settings& settings)
{
    return source.length() + (juce::int64) std::llround (std::max (0.0, settings.tailSeconds) * source.sampleRate());
}

int outputChannels (const Settings& settings) { return settings.monoOut ? 1 : 2; }

void checkLayout (const AudioSource& source, const Settings& settings, const juce::String& sourceName)
{
    if (source.numChannels() > outputChannels (settings))
        throw Failure { ("--mono-out needs a mono input, and " + sourceName +
                         " is stereo: the effect runs mono to mono, mono to stereo or stereo to stereo")
                            .toStdString() };
}

void render (AudioSource& source, const Settings& settings, const std::vector<AudioSink*>& sinks,
             const Progress& progress)
{
    const int numIns = source.numChannels();
    const int numOuts = outputChannels (settings);
    checkLayout (source, settings, "the input");

    const double sampleRate = source.sampleRate();
    const juce::int64 inputLength = source.length();
    const juce::int64 totalLength = outputLength (source, settings);
    const int blockSize = juce::jlimit (1, 65536, settings.blockSize);

    VornelProcessor processor;
    processor.setPlayConfigDetails (numIns, numOuts, sampleRate, blockSize);
    (void) applySettings (processor, settings);

    std::optional<SimulatedPlayHead> playHead;
    if (settings.bpm.has_value())
    {
        playHead.emplace (*settings.bpm, settings.ppq, settings.playing, sampleRate);
        processor.setPlayHead (&*playHead);
    }

    processor.prepareToPlay (sampleRate, blockSize);

    // The first `latency` frames out are the processor's delay, not the input: they are run
    // but not kept, and as many more frames of silence are run at the end.
    const auto latency = (juce::int64) std::max (0, processor.getLatencySamples());
    const auto framesToRun = totalLength + latency;

    juce::AudioBuffer<float> block (numOuts, blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 start = 0; start < framesToRun; start += blockSize)
    {
        const auto length = (int) std::min ((juce::int64) blockSize, framesToRun - start);
        block.setSize (numOuts, length, false, false, true);
        block.clear();

        const auto fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) length, inputLength - start);
        if (fromInput > 0)
            source.read (block, fromInput);

        if (stopping.load (std::memory_order_relaxed))
            throw stopped();

        if (playHead.has_value())
            playHead->moveTo (start);
        processor.processBlock (block, midi);

        const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) length, latency - start);
        if (length > skip)
            for (auto* sink : sinks)
                sink->write (block, skip, length - skip);

        if (progress)
            progress (std::min (totalLength, start + length));
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
}

juce::String renderToFile (AudioSource& source, const Settings& settings, const juce::File& output, int bits,
                           const juce::File& picture, const Progress& progress)
{
    // AIFF counts its bytes in 32 bits; WAV moves to RF64 and FLAC has no such limit.
    const auto bytes = outputLength (source, settings) * outputChannels (settings) * (bits / 8);
    if (output.hasFileExtension (".aiff;.aif") && bytes > 0xffff0000LL)
        throw Failure { ("cannot write " + output.getFileName() +
                         ": AIFF holds at most 4 GB of audio; choose WAV or FLAC for this length")
                            .toStdString() };
    if (picture != juce::File() && ! picture.getParentDirectory().isDirectory())
        cannotWrite (picture, "no such folder");

    FileSink audio (output, source.sampleRate(), outputChannels (settings), bits);
    std::optional<Spectrogram> spectrogram;
    std::vector<AudioSink*> sinks { &audio };
    if (picture != juce::File())
        sinks.push_back (&spectrogram.emplace (outputLength (source, settings), source.sampleRate()));

    render (source, settings, sinks, progress);

    // Both files wait beside their targets until both are whole.
    std::optional<PendingFile> png;
    if (spectrogram.has_value())
        png.emplace (picture, encodePng (picture, spectrogram->finish()));
    audio.commit();
    if (png.has_value())
        png->commit();
    return audio.clippingWarning();
}
} // namespace orvalis::render
