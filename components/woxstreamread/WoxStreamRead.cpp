// "woxstreamread.dll": the streaming reader of web streams. It opens one http(s) or file address
// (no other scheme, no address the stream itself names), tells the stream's duration and status,
// and between BeginFrameRead and EndFrameRead decodes the sound from the start on a thread of its
// own, pushing it as 44100 Hz 16-bit stereo PCM through the streaming-buffer callback it was
// given; its pictures are decoded forward on request. The callback is held without a reference: its owner
// clears it before it goes, and no push runs after SetStreamingBufferCallback(null) returned.
#include "Formate/import/WebStreamReader.h"

#include <mmsystem.h>
#include <com/classfactory.h>
#include <objbase.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <strings.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// A GUID is 16 bytes without padding, so comparing the raw memory is an exact comparison.
bool SameGuid(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// 44100 samples a second, 2 channels and 2 bytes a sample give 176400 bytes a second, so the 30
// seconds below come to 5292000 bytes.
constexpr uint32_t kBytesPerSecond = WEBSTREAM_PCM_RATE * WEBSTREAM_PCM_CHANNELS * 2;
// The sound decoded ahead of the listener at most: the reader waits beyond it.
constexpr uint32_t kMaxAheadBytes = 30 * kBytesPerSecond;

// The address as libavformat takes it and the protocols it may use for it; false for anything
// but http(s), file addresses and plain paths.
bool OpenableAddress(const char* address, std::string* url, const char** protocols) {
    if (!address || !*address)
        return false;
    const std::string a = address;
    // Schemes are matched without regard to case. On a refusal the two outputs stay as the caller
    // left them.
    if (strncasecmp(address, "http://", 7) == 0 || strncasecmp(address, "https://", 8) == 0) {
        *url = a;
        *protocols = "http,https,tcp,tls";
        return true;
    }
    std::string path = a;
    if (strncasecmp(address, "file://", 7) == 0) {
        path = a.substr(7);
        if (strncasecmp(path.c_str(), "localhost/", 10) == 0)
            path.erase(0, 9);
    } else if (a.find("://") != std::string::npos) {
        return false;
    }
    if (path.empty())
        return false;
    *url = "file:" + path;
    *protocols = "file";
    return true;
}

// Two threads meet in this class. Callers work on the stream's description under m_lock, while the
// decoding thread reads m_format without that lock. Whoever replaces or closes m_format must
// therefore have joined the thread first. The callback has a lock of its own, and m_status and
// m_stop are atomic because both sides use them without m_lock.
class CStreamingReader final : public IWOXVideoStream, public IWOXAudioStream {
public:
    CStreamingReader() = default;
    CStreamingReader(const CStreamingReader&) = delete;
    CStreamingReader& operator=(const CStreamingReader&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        // Both interfaces bring their own IUnknown base, so IUnknown is always answered through
        // the video side: COM identifies an object by getting the same IUnknown pointer each time.
        if (SameGuid(riid, IID_IUnknown) || SameGuid(riid, IID_IWOXVideoStream))
            *object = static_cast<IWOXVideoStream*>(this);
        else if (SameGuid(riid, IID_IWOXAudioStream))
            *object = static_cast<IWOXAudioStream*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is kept in a local because m_refs is gone once the object has deleted itself.
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

    // IWOXVideoStream
    STDMETHODIMP CheckFile(const char* path, uint32_t* reserved, uint32_t* importType) override {
        if (reserved)
            *reserved = 0;
        // The probe works on a context of its own and leaves the stream opened by InitVideoStream
        // alone. An address that can't be opened gives S_FALSE, which is not an error code, so
        // callers have to compare with S_OK.
        AVFormatContext* format = Open(path);
        if (!format)
            return S_FALSE;
        const bool video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) >= 0;
        const bool audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
        avformat_close_input(&format);
        if (importType)
            *importType = video ? 123 : 125;
        return video || audio ? S_OK : S_FALSE;
    }

    STDMETHODIMP InitVideoStream(const char* path, GUID, uint32_t flags) override {
        // The thread is joined before m_lock is taken and before CloseFormat frees the context it
        // reads from.
        Stop();
        std::lock_guard lock(m_lock);
        CloseFormat();
        // Kept even when the open below fails: BeginFrameRead and GetVideoFrame open this address
        // again later.
        m_address = path ? path : "";
        AVFormatContext* format = Open(path);
        if (!format) {
            m_status = WEBSTREAM_STATUS_FAILED;
            return E_FAIL;
        }
        const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        // With bit 0x800 in flags a stream without sound is refused even if it has pictures.
        // Without the bit, one of the two is enough.
        if (audio < 0 && ((flags & 0x800) || video < 0)) {
            avformat_close_input(&format);
            m_status = WEBSTREAM_STATUS_FAILED;
            return E_FAIL;
        }
        m_format = format;
        m_audio = audio;
        m_video = video;
        if (video >= 0) {
            const AVStream* s = format->streams[video];
            m_width = s->codecpar->width;
            m_height = s->codecpar->height;
            // A zero denominator means the rate is unknown and is stored as 0.0, which
            // GetStreamInfo and GetVideoFrame take as "no rate".
            m_frameRate = s->avg_frame_rate.den > 0 ? av_q2d(s->avg_frame_rate) : 0.0;
        }
        // libavformat counts the duration in microseconds: 12345678 becomes 12345 ms. An unknown
        // duration, as with a live stream, is stored as 0.
        m_durationMs =
            format->duration == AV_NOPTS_VALUE || format->duration < 0 ? 0 : format->duration / 1000;
        m_bitRate = uint32_t(std::max<int64_t>(0, std::min<int64_t>(format->bit_rate, UINT32_MAX)));
        // The context just opened still stands at its start, so the first BeginFrameRead can use
        // it without connecting again.
        m_consumed = false;
        m_status = WEBSTREAM_STATUS_OPENED;
        return S_OK;
    }

    STDMETHODIMP CloseVideoStream() override {
        Stop();
        std::lock_guard lock(m_lock);
        CloseFormat();
        m_status = WEBSTREAM_STATUS_CLOSED;
        return S_OK;
    }

    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override {
        if (!info)
            return E_POINTER;
        // The caller must fill in vsi_Size beforehand; the rest of the structure is cleared and
        // written below.
        if (info->vsi_Size != VIDEO_STREAM_INFO_SIZE)
            return E_INVALIDARG;
        std::lock_guard lock(m_lock);
        // OLE_E_ADVF means no address was ever given. After a failed open or a close the address
        // is still there, and the answer is E_FAIL from the next check.
        if (!m_format && m_address.empty())
            return OLE_E_ADVF;
        if (m_video < 0)
            return E_FAIL; // sound only: no picture to describe
        // The clearing starts behind the first 4 bytes to keep the caller's vsi_Size.
        std::memset(reinterpret_cast<uint8_t*>(info) + 4, 0, sizeof *info - 4);
        info->vsi_ValidMask =
            VSI_VALID_SOURCE | VSI_VALID_TARGET | (m_frameRate > 0 ? VSI_VALID_FRAME_RATE : 0);
        info->vsi_Source = RECT{0, 0, m_width, m_height};
        info->vsi_Target = info->vsi_Source;
        info->vsi_FrameRate = m_frameRate;
        return S_OK;
    }

    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override {
        std::lock_guard lock(m_lock);
        // A thread that ran to its end stays joinable until Stop joins it, so after the sound has
        // ended a new reading starts only once EndFrameRead was called.
        if (m_thread.joinable())
            return S_OK;
        if (m_consumed || !m_format) {
            // A stream is read once from its start: reading again opens the address again.
            if (m_address.empty())
                return OLE_E_ADVF;
            CloseFormat();
            m_format = Open(m_address.c_str());
            if (!m_format) {
                m_status = WEBSTREAM_STATUS_FAILED;
                return E_FAIL;
            }
            m_audio = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        }
        if (m_audio < 0)
            return S_OK; // nothing to push
        // These are set before the thread exists. Setting the status afterwards could overwrite a
        // PLAYING, END or FAILED that the thread had already reported.
        m_stop = false;
        m_consumed = true;
        m_status = WEBSTREAM_STATUS_BUFFERING;
        m_thread = std::thread([this] { Decode(); });
        return S_OK;
    }

    STDMETHODIMP EndFrameRead() override {
        Stop();
        std::lock_guard lock(m_lock);
        // The thread is joined by now, so the status can't change under this test. END and FAILED
        // are kept, and only a reading cut short becomes STOPPED.
        const int32_t status = m_status;
        if (status == WEBSTREAM_STATUS_BUFFERING || status == WEBSTREAM_STATUS_PLAYING)
            m_status = WEBSTREAM_STATUS_STOPPED;
        return S_OK;
    }

    // The picture shown at a position (milliseconds from the stream's first picture), decoded
    // forward on a connection of its own; an earlier position opens the address again.
    STDMETHODIMP GetVideoFrame(uint32_t unit, int64_t* position, int64_t* duration, BITMAPINFOHEADER** frame,
                               uint32_t, uint32_t) override {
        if (!position || !frame)
            return E_POINTER;
        *frame = nullptr;
        if (unit != WOX_UNIT_MILLISECONDS)
            return WOX_E_UNSUPPORTED_UNIT;
        std::lock_guard lock(m_lock);
        if (m_address.empty())
            return OLE_E_ADVF;
        if (m_video < 0 || *position < 0)
            return E_FAIL;
        // Pictures are only read forward. With the picture of 400 ms shown, a request for 400 or
        // more goes on from there, while 399 starts again from the beginning.
        if (!m_picture.format || (m_picture.shownMs >= 0 && *position < m_picture.shownMs))
            if (!OpenPictures())
                return E_FAIL;
        // The frame handed out points into m_picture.bitmap and stays the reader's property. It
        // holds only until a later call shows another picture or the reader is destroyed.
        if (!m_picture.Advance(*position))
            return E_FAIL;
        *frame = reinterpret_cast<BITMAPINFOHEADER*>(m_picture.bitmap.data());
        // Whole milliseconds, cut off: 25 pictures a second give 40, 30000/1001 give 33, and an
        // unknown rate gives 0.
        if (duration)
            *duration = m_frameRate > 0 ? int64_t(1000.0 / m_frameRate) : 0;
        return S_OK;
    }

    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override {
        std::lock_guard lock(m_lock);
        if (m_address.empty())
            return OLE_E_ADVF;
        return m_audio >= 0 ? S_OK : E_FAIL;
    }

    STDMETHODIMP GetStreamTime(uint32_t kind, uint32_t unit, int64_t* time) override {
        if (!time)
            return E_POINTER;
        if (unit != WOX_UNIT_MILLISECONDS)
            return WOX_E_UNSUPPORTED_UNIT;
        std::lock_guard lock(m_lock);
        if (m_address.empty())
            return OLE_E_ADVF;
        if (kind == WOX_STREAM_TIME_START)
            *time = 0;
        else if (kind == WOX_STREAM_TIME_END)
            *time = m_durationMs;
        else
            return E_INVALIDARG;
        return S_OK;
    }

    // IWOXAudioStream
    STDMETHODIMP GetAudioFormat(void* out) override {
        // The format is the same for every source because Decode resamples to it, so neither an
        // open stream nor the lock is needed. The caller provides room for a whole WAVEFORMATEX.
        if (!out)
            return E_POINTER;
        WAVEFORMATEX format = {};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = WEBSTREAM_PCM_CHANNELS;
        format.nSamplesPerSec = WEBSTREAM_PCM_RATE;
        format.wBitsPerSample = 16;
        format.nBlockAlign = WEBSTREAM_PCM_CHANNELS * 2;
        format.nAvgBytesPerSec = kBytesPerSecond;
        std::memcpy(out, &format, sizeof format);
        return S_OK;
    }
    // The stream's bit rate in bits per second (0 when the container does not tell).
    STDMETHODIMP Operation4(uintptr_t out) override {
        // The argument is the address of a 32-bit value passed as an integer.
        if (!out)
            return E_POINTER;
        std::lock_guard lock(m_lock);
        const uint32_t rate = m_bitRate;
        std::memcpy(reinterpret_cast<void*>(out), &rate, sizeof rate);
        return S_OK;
    }
    // Reads the atomic without m_lock, so it answers at once even while InitVideoStream holds that
    // lock during a slow connect.
    STDMETHODIMP GetStatusCode(HRESULT* status) override {
        if (!status)
            return E_POINTER;
        *status = m_status;
        return S_OK;
    }
    STDMETHODIMP SetStreamingBufferCallback(IWOXStreamingBufferCallback* callback) override {
        // Push holds this lock during its calls, so this waits for a running push to return. For
        // the same reason it must not be called from inside the callback, where the lock is
        // already held.
        std::lock_guard lock(m_callbackLock);
        m_callback = callback;
        return S_OK;
    }

private:
    // The thread works on this object's members and has to end before they go. Destroying a
    // joinable std::thread would also terminate the program.
    ~CStreamingReader() {
        Stop();
        CloseFormat();
    }

    // The picture side: its own demuxer and decoder, the picture shown last as a bottom-up 24-bit
    // packed bitmap, and the next decoded picture held until its time comes.
    struct Pictures {
        AVFormatContext* format = nullptr;
        AVCodecContext* codec = nullptr;
        SwsContext* sws = nullptr;
        AVPacket* packet = nullptr;
        // Holds a valid picture only while nextReady is set.
        AVFrame* next = nullptr;
        bool nextReady = false;
        bool eof = false;
        int index = -1;
        int64_t startPts = 0;
        AVRational timeBase = {1, 1000};
        // Time of the picture in `bitmap`, or -1 while none has been shown since the last open.
        int64_t shownMs = -1;
        // A BITMAPINFOHEADER followed directly by the pixel rows.
        std::vector<uint8_t> bitmap;

        void Close() {
            // The free functions accept null, so a half-built state can be closed too.
            // sws_freeContext doesn't reset the pointer as the others do, hence the line after it.
            sws_freeContext(sws);
            sws = nullptr;
            av_frame_free(&next);
            av_packet_free(&packet);
            avcodec_free_context(&codec);
            if (format)
                avformat_close_input(&format);
            nextReady = eof = false;
            shownMs = -1;
        }
        // With a time base of 1/90000 and a start of 90000, a timestamp of 180000 gives 1000 ms. A
        // picture without a timestamp counts as being at the start, 0 ms.
        int64_t Ms(const AVFrame* f) const {
            const int64_t pts =
                f->best_effort_timestamp == AV_NOPTS_VALUE ? startPts : f->best_effort_timestamp;
            return av_rescale_q(pts - startPts, timeBase, AVRational{1, 1000});
        }
        // The next decoded picture into `next`; false at the end or on an error.
        bool Decode() {
            for (;;) {
                // The decoder is asked first and fed only when it wants more, so a packet holding
                // several pictures loses none.
                const int r = avcodec_receive_frame(codec, next);
                if (r == 0)
                    return true;
                // Once eof is set there is nothing left to feed, so any result other than a
                // picture ends the loop.
                if (r != AVERROR(EAGAIN) || eof)
                    return false;
                if (av_read_frame(format, packet) < 0) {
                    eof = true;
                    // The null packet makes the decoder give out the pictures it still holds back
                    // for reordering; the loop then collects them one by one.
                    avcodec_send_packet(codec, nullptr);
                    continue;
                }
                if (packet->stream_index == index)
                    avcodec_send_packet(codec, packet);
                av_packet_unref(packet);
            }
        }
        bool Show(const AVFrame* f) {
            const int w = f->width, h = f->height;
            // The limit also keeps the sizes below in range: 16384 by 16384 makes rows of 49152
            // bytes and 805306368 bytes in all, which fits an int and a DWORD.
            if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
                return false;
            // The colour interpolated at every pixel, as the media core converts into RGB.
            sws = sws_getCachedContext(sws, w, h, AVPixelFormat(f->format), w, h, AV_PIX_FMT_BGR24,
                                       SWS_BICUBIC | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND, nullptr, nullptr,
                                       nullptr);
            // The context is reused while size and pixel format stay the same and replaced when
            // the stream changes them midway.
            if (!sws)
                return false;
            // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and gets 16.
            const int pitch = (3 * w + 3) & ~3;
            bitmap.assign(sizeof(BITMAPINFOHEADER) + size_t(pitch) * size_t(h), 0);
            auto* header = reinterpret_cast<BITMAPINFOHEADER*>(bitmap.data());
            header->biSize = sizeof(BITMAPINFOHEADER);
            header->biWidth = w;
            header->biHeight = h;
            header->biPlanes = 1;
            header->biBitCount = 24;
            header->biCompression = BI_RGB;
            header->biSizeImage = DWORD(size_t(pitch) * size_t(h));
            // A positive biHeight means the bottom row comes first in memory. The scaler is
            // therefore given the last row as its start and a negative stride, and writes the top
            // row there and the following ones before it.
            uint8_t* planes[4] = {bitmap.data() + sizeof(BITMAPINFOHEADER) + size_t(pitch) * size_t(h - 1)};
            int strides[4] = {-pitch};
            return sws_scale(sws, f->data, f->linesize, 0, h, planes, strides) == h;
        }
        // Shows the last picture that starts at or before the position.
        bool Advance(int64_t ms) {
            // With pictures at 0, 40, 80 and 120 ms, Advance(100) converts the first three and
            // keeps the fourth in `next`. A following Advance(110) finds 120 still too late and
            // returns true here with the bitmap unchanged. A position before the first picture
            // returns false.
            bool shown = shownMs >= 0 && shownMs <= ms;
            for (;;) {
                if (!nextReady) {
                    if (!Decode())
                        break;
                    nextReady = true;
                }
                const int64_t at = Ms(next);
                if (at > ms)
                    break;
                if (!Show(next))
                    return false;
                shownMs = at;
                shown = true;
                av_frame_unref(next);
                nextReady = false;
            }
            return shown;
        }
    };

    bool OpenPictures() {
        // Pictures get a second connection because reading from m_format would take packets away
        // from the sound thread. Callers hold m_lock.
        m_picture.Close();
        m_picture.format = Open(m_address.c_str());
        if (!m_picture.format)
            return false;
        const int index = av_find_best_stream(m_picture.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* codec =
            index >= 0 ? avcodec_find_decoder(m_picture.format->streams[index]->codecpar->codec_id) : nullptr;
        m_picture.codec = codec ? avcodec_alloc_context3(codec) : nullptr;
        m_picture.packet = av_packet_alloc();
        m_picture.next = av_frame_alloc();
        if (!m_picture.codec || !m_picture.packet || !m_picture.next ||
            avcodec_parameters_to_context(m_picture.codec, m_picture.format->streams[index]->codecpar) < 0 ||
            avcodec_open2(m_picture.codec, codec, nullptr) < 0) {
            // Closing leaves format null, so the next GetVideoFrame tries the whole open again.
            m_picture.Close();
            return false;
        }
        const AVStream* st = m_picture.format->streams[index];
        m_picture.index = index;
        m_picture.timeBase = st->time_base;
        m_picture.startPts = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
        return true;
    }

    // libavformat polls this during blocking input and gives up when it returns 1. That lets Stop
    // end a stalled read without waiting for the network timeout.
    static int Interrupted(void* self) { return static_cast<CStreamingReader*>(self)->m_stop ? 1 : 0; }

    AVFormatContext* Open(const char* address) {
        std::string url;
        const char* protocols = nullptr;
        if (!OpenableAddress(address, &url, &protocols))
            return nullptr;
        // The context is allocated by hand so that the interrupt callback is in place before the
        // connection is made. On success the caller owns it and must close it with
        // avformat_close_input.
        AVFormatContext* format = avformat_alloc_context();
        if (!format)
            return nullptr;
        format->interrupt_callback.callback = &CStreamingReader::Interrupted;
        format->interrupt_callback.opaque = this;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", protocols, 0);
        // In microseconds: a read or write that gets nowhere for 15 seconds fails.
        av_dict_set(&options, "rw_timeout", "15000000", 0);
        // Plain media containers only: no play-list demuxer that would open further addresses.
        av_dict_set(&options, "format_whitelist", "asf,mov,mp3,ogg,wav,matroska,aac,flac", 0);
        const int rc = avformat_open_input(&format, url.c_str(), nullptr, &options);
        av_dict_free(&options);
        // avformat_open_input has already freed the context when it fails, so nothing is closed
        // here, unlike after the next step.
        if (rc < 0)
            return nullptr;
        if (avformat_find_stream_info(format, nullptr) < 0) {
            avformat_close_input(&format);
            return nullptr;
        }
        return format;
    }

    // Must not run while the decoding thread does, since that thread reads from m_format.
    void CloseFormat() {
        m_picture.Close();
        if (m_format)
            avformat_close_input(&m_format);
        m_audio = m_video = -1;
    }

    void Stop() {
        if (!m_thread.joinable())
            return;
        // The flag goes up before the join: it breaks off network reads, the decoding loops and
        // the wait in Push. The decoding thread must never get here, as from within the callback,
        // because it would wait for itself.
        m_stop = true;
        m_thread.join();
        // Left set, the flag would make Interrupted break off the next Open as well.
        m_stop = false;
    }

    // Pushes one piece; waits (without holding the callback) while far ahead of the listener.
    void Push(const uint8_t* data, uint32_t bytes) {
        for (;;) {
            uint32_t available = 0;
            {
                // The lock covers the test and both calls, so the callback can't be cleared
                // between them. It is released before the sleep to let SetStreamingBufferCallback
                // in.
                std::lock_guard lock(m_callbackLock);
                // Without a callback the piece is dropped and decoding runs on without waiting.
                if (!m_callback)
                    return;
                m_callback->GetAvailableBytes(&available);
                // A piece is pushed whole, so the amount ahead may pass the limit by up to one
                // piece.
                if (available < kMaxAheadBytes) {
                    m_callback->OnStreamData(0, 0, 0, 0, data, bytes);
                    m_status = WEBSTREAM_STATUS_PLAYING;
                    return;
                }
            }
            if (m_stop)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void Decode() {
        // Runs on m_thread without m_lock and relies on m_format and m_audio staying put until it
        // is joined.
        const AVStream* stream = m_format->streams[m_audio];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
        SwrContext* resampler = nullptr;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool failed = !decoder || !packet || !frame ||
                      avcodec_parameters_to_context(decoder, stream->codecpar) < 0 ||
                      avcodec_open2(decoder, codec, nullptr) < 0;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (!failed) {
            // Some streams tell only the number of channels. The default layout for that number,
            // such as stereo for 2, tells the resampler which channels it mixes.
            if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&decoder->ch_layout, decoder->ch_layout.nb_channels);
            failed = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, WEBSTREAM_PCM_RATE,
                                         &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate, 0,
                                         nullptr) < 0 ||
                     swr_init(resampler) < 0;
        }
        std::vector<uint8_t> pcm;
        const auto deliver = [&](const AVFrame* in) {
            // An upper bound that includes samples the resampler still holds. From 48000 Hz, 1024
            // samples come to about 941 at 44100.
            const int most = swr_get_out_samples(resampler, in ? in->nb_samples : 0);
            if (most <= 0)
                return;
            // 4 bytes for each sample pair: two channels of 16 bits.
            pcm.resize(size_t(most) * 4);
            uint8_t* out[1] = {pcm.data()};
            const int n = swr_convert(resampler, out, most,
                                      in ? const_cast<const uint8_t**>(in->extended_data) : nullptr,
                                      in ? in->nb_samples : 0);
            if (n > 0)
                Push(pcm.data(), uint32_t(n) * 4);
        };
        const auto drain = [&]() {
            // Empties the decoder after each packet, so that it has room for the next one.
            while (!m_stop && avcodec_receive_frame(decoder, frame) == 0) {
                deliver(frame);
                av_frame_unref(frame);
            }
        };
        bool ended = false;
        while (!failed && !m_stop) {
            const int rc = av_read_frame(m_format, packet);
            if (rc == AVERROR_EOF) {
                ended = true;
                break;
            }
            // A read broken off by Stop also lands here, but the status test at the end then
            // ignores `failed`.
            if (rc < 0) {
                failed = true;
                break;
            }
            // A packet the decoder refuses is skipped and reading goes on, so a damaged spot
            // doesn't end the sound.
            if (packet->stream_index == m_audio && avcodec_send_packet(decoder, packet) == 0)
                drain();
            av_packet_unref(packet);
        }
        if (ended && !m_stop) {
            // The order matters: the null packet releases the decoder's last frames, drain sends
            // them through the resampler, and only then does deliver(nullptr) flush the
            // resampler's own remainder.
            avcodec_send_packet(decoder, nullptr);
            drain();
            deliver(nullptr);
        }
        // After a stop the status is left to the caller that asked for it, such as EndFrameRead
        // with STOPPED.
        if (!m_stop)
            m_status = failed ? WEBSTREAM_STATUS_FAILED : WEBSTREAM_STATUS_END;
        swr_free(&resampler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
    }

    // Starts at zero, so the creator has to take the first reference.
    std::atomic<ULONG> m_refs{0};
    std::mutex m_lock; // the open stream's description
    std::mutex m_callbackLock;
    IWOXStreamingBufferCallback* m_callback = nullptr;
    std::atomic<int32_t> m_status{WEBSTREAM_STATUS_CLOSED};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::string m_address;
    AVFormatContext* m_format = nullptr; // the decoding thread's while it runs
    // Stream indexes in m_format; -1 stands for no such stream.
    int m_audio = -1, m_video = -1;
    int32_t m_width = 0, m_height = 0;
    double m_frameRate = 0.0;
    int64_t m_durationMs = 0;
    uint32_t m_bitRate = 0;
    // Set once a thread has read from m_format, whose position is then no longer the start.
    bool m_consumed = false;
    Pictures m_picture;
};

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
    return GetSimpleClassObject(clsid, CLSID_WOXStreamingReader, iid, object,
                                [] { return NewReferencedObject<CStreamingReader>(); });
}
