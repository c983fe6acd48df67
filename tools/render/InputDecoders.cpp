#include "InputDecoders.h"

#include "Stopping.h"

#if ORVALIS_HAS_LIBFLAC
 #include <FLAC/stream_decoder.h>
#endif
#if ORVALIS_HAS_VORBISFILE
 #include <ogg/ogg.h>
 #include <vorbis/vorbisfile.h>
#endif

#include <cerrno>

namespace orvalis::render
{
#if ORVALIS_HAS_VORBISFILE
namespace
{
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
    while (! stopRequested())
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
} // namespace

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
        if (stopRequested())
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
        if (count == 0 || stopRequested())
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
        if (stopRequested())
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
        return stopRequested() ? FLAC__STREAM_DECODER_WRITE_STATUS_ABORT : FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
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
} // namespace orvalis::render
