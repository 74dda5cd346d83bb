// "mp3util.DLL" over libmpg123's feed decoder. Frame boundaries come from the program's MPEG
// header rules (core/MpegAudio.cpp), the ID3v2 tag in front and the encoder's header frame from
// the imaging library's MPEG audio reader, both the process's shared libraries.
#include "mp3util.h"

#include "core/ID3v2.h"
#include "imaging/MpegAudio.h"

#include <mmsystem.h>
#include <mpg123.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kReadBlock = 32768;
// Table entries are 32 bits wide, so the scan stops once a frame would start beyond this offset.
constexpr int64_t kLargestOffset = 0xFFFFFFFFll;

// The stream behind the callback, read in blocks into a window that drops what lies behind.
class StreamWindow {
public:
    explicit StreamWindow(MP3ReadCallback read) : m_Read(read) {}

    // The n bytes at pos, or null when the stream ends before them.
    const uint8_t* Get(int64_t pos, int32_t n) {
        if (pos < m_Base)
            return nullptr;
        while (pos + n > m_Base + int64_t(m_Buffer.size()) && !m_Ended) {
            if (pos - m_Base > (1 << 20)) {
                const size_t drop = size_t(pos - m_Base);
                m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + std::ptrdiff_t(drop));
                m_Base = pos;
            }
            const size_t old = m_Buffer.size();
            m_Buffer.resize(old + kReadBlock);
            const int32_t got = m_Read(m_Buffer.data() + old, kReadBlock);
            // A negative answer from the callback counts as zero bytes. Any answer below a full
            // block marks the end, and the callback is not asked again.
            m_Buffer.resize(old + size_t(std::clamp(got, 0, kReadBlock)));
            if (got < kReadBlock)
                m_Ended = true;
        }
        if (pos + n > m_Base + int64_t(m_Buffer.size()))
            return nullptr;
        return m_Buffer.data() + (pos - m_Base);
    }

private:
    MP3ReadCallback m_Read;
    std::vector<uint8_t> m_Buffer;
    // Stream offset of the first byte in m_Buffer: the byte at pos sits at index pos - m_Base.
    int64_t m_Base = 0;
    bool m_Ended = false;
};

// The module's one decoder, made on first use and deleted when the module is unloaded.
struct DecoderHolder {
    mpg123_handle* handle = nullptr;
    ~DecoderHolder() {
        if (handle)
            mpg123_delete(handle);
    }
};

mpg123_handle* Decoder() {
    static DecoderHolder s_Holder{[] {
        mpg123_init();
        int error = 0;
        mpg123_handle* h = mpg123_new(nullptr, &error);
        if (h) {
            // Every frame decodes whole, at k x frame size: the reader that asked for the frames
            // leaves out the encoder's delay and padding its file's header states.
            mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_IGNORE_INFOFRAME, 0.0);
            mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
            // All output formats are cleared first, then only signed 16-bit at the nine listed
            // rates is allowed. The decoder's output therefore has the two bytes per sample that
            // GetFrameSize and GetAudioFormat count on.
            mpg123_format_none(h);
            for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
                mpg123_format(h, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        }
        return h;
    }()};
    return s_Holder.handle;
}

bool HeaderOf(const void* data, int32_t bytes, TMpegHeaderInfo* info) {
    // A header takes four bytes, so shorter input is refused before it is parsed.
    return data && bytes >= 4 && GetMpegHeaderInfo(static_cast<const unsigned char*>(data), info);
}

} // namespace

// Walks the stream in two states. Unsynced, it tries each byte position until a header is
// confirmed by what follows; synced, it jumps from frame to frame by the length in each header.
MP3UTIL_API int32_t CreateFrameTable(MP3ReadCallback read, uint32_t** table, int32_t) {
    if (!read || !table)
        return 0;
    *table = nullptr;
    StreamWindow stream(read);
    std::vector<uint32_t> offsets;
    int64_t p = 0;
    // An ID3v2 tag in front is skipped.
    TId3v2Header tag;
    if (const uint8_t* h = stream.Get(0, TId3v2Header::kSize);
        h && ReadId3v2Header(h, TId3v2Header::kSize, &tag))
        p = tag.total;
    bool synced = false;
    while (p <= kLargestOffset) {
        const uint8_t* h = stream.Get(p, 4);
        if (!h)
            break;
        // The header is copied because the look-ahead below calls Get again, which may invalidate
        // h.
        uint8_t header[4];
        std::memcpy(header, h, 4);
        const int32_t length = GetMpegFrameLength(header);
        bool accept = false;
        if (length > 0) {
            if (synced) {
                accept = true;
            } else {
                // Audio data can look like a header by chance, so an unsynced candidate needs a
                // matching header right behind it: one of length 417 at offset 1000 needs it at
                // 1417. When fewer than four bytes follow, a complete frame is enough.
                const uint8_t* next = stream.Get(p + length, 4);
                accept = next ? SameMpegStream(header, next) : stream.Get(p, length) != nullptr;
            }
        }
        if (!accept) {
            // Sync is dropped, so the next candidate has to be confirmed again.
            synced = false;
            ++p;
            continue;
        }
        const uint8_t* frame = stream.Get(p, length);
        if (!frame)
            break; // a cut last frame
        // Only tested while the table is empty. A header frame left out here still sets synced and
        // is stepped over by its length.
        if (!(offsets.empty() && ReadMpegEncoderHeader(frame, size_t(length), nullptr)))
            offsets.push_back(uint32_t(p));
        synced = true;
        p += length;
    }
    if (offsets.empty())
        return 0;
    // GMEM_FIXED makes the returned handle the memory's address itself. The block passes to the
    // caller, who releases it with GlobalFree.
    auto* memory = reinterpret_cast<uint32_t*>(GlobalAlloc(GMEM_FIXED, offsets.size() * sizeof(uint32_t)));
    if (!memory)
        return 0;
    std::memcpy(memory, offsets.data(), offsets.size() * sizeof(uint32_t));
    *table = memory;
    return int32_t(offsets.size());
}

MP3UTIL_API int32_t GetAudioFormat(const void* data, int32_t bytes, void* waveFormatEx) {
    TMpegHeaderInfo info;
    if (!waveFormatEx || !HeaderOf(data, bytes, &info))
        return 0;
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = WORD(info.channels);
    f.nSamplesPerSec = DWORD(info.sampleRate);
    f.wBitsPerSample = 16;
    // For 44100 Hz stereo this gives 4 bytes per sample group and 176400 bytes per second below.
    f.nBlockAlign = WORD(2 * info.channels);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    std::memcpy(waveFormatEx, &f, sizeof(f));
    return 1;
}

MP3UTIL_API int32_t GetFrameSize(const void* data, int32_t bytes) {
    TMpegHeaderInfo info;
    // Two bytes per sample and channel: 1152 samples in stereo make 4608 bytes.
    return HeaderOf(data, bytes, &info) ? info.samplesPerFrame * info.channels * 2 : 0;
}

MP3UTIL_API int32_t DecompressData(void* output, int32_t outputBytes, const void* input, int32_t inputBytes,
                                   int32_t frames) {
    // The first frame's size is the stride for the whole output, so the frames of one call should
    // share its sample count and channels.
    const int32_t frameSize = GetFrameSize(input, inputBytes);
    mpg123_handle* h = Decoder();
    if (!output || outputBytes <= 0 || !input || inputBytes <= 0 || frames <= 0 || frameSize == 0 || !h)
        return 0;
    // Opening a feed starts the shared handle on a new stream, so frame numbers count from 0 in
    // each call.
    if (mpg123_open_feed(h) != MPG123_OK)
        return 0;
    int32_t placed = 0;
    if (mpg123_feed(h, static_cast<const unsigned char*>(input), size_t(inputBytes)) == MPG123_OK) {
        auto* out = static_cast<uint8_t*>(output);
        for (;;) {
            off_t number = 0;
            unsigned char* audio = nullptr;
            size_t bytes = 0;
            const int r = mpg123_decode_frame(h, &number, &audio, &bytes);
            // This reports the output format and is no failure; decoding goes on. Any other code
            // than MPG123_OK, such as the request for more input once the feed is used up, ends
            // the loop.
            if (r == MPG123_NEW_FORMAT)
                continue;
            if (r != MPG123_OK)
                break;
            if (number < 0 || number >= frames)
                continue;
            const int64_t at = int64_t(number) * frameSize;
            // Clipped to one slot and to the room left in output. With 4608-byte frames and 10000
            // bytes of output, frame 2 starts at 9216 and gets 784 bytes; for frame 3 the value is
            // negative and nothing is copied.
            const int64_t n = std::min<int64_t>({int64_t(bytes), frameSize, int64_t(outputBytes) - at});
            if (audio && n > 0)
                std::memcpy(out + at, audio, size_t(n));
            placed = std::max<int32_t>(placed, int32_t(number) + 1);
        }
    }
    // Ends this stream but keeps the handle for the next call.
    mpg123_close(h);
    return placed;
}
