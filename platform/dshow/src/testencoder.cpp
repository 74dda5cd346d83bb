// The test encoder card: the camera's pattern and beep encoded while the graph runs (FFmpeg's
// MPEG-2 video and MPEG-1 layer II encoders into its DVD program stream muxer) and delivered as
// the bytes of an MPEG-2 program stream on one capture pin; the encoder property set chooses the
// size, the bit rate and the sound's rate before the run.
#include "CaptureFilters.h"
#include "CaptureSource.h"
#include "win32/sysinfo.h"
#include "win32/synch.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace dshow {

namespace {

DEFINE_GUID(CLSID_MovantoTestEncoder, 0x5A3C2E71, 0x0B4D, 0x4F6A, 0x9C, 0x21, 0x7E, 0x44, 0x13, 0x8B, 0x60, 0x02);
// Set, Get and QuerySupported answer for this set; another set gets E_PROP_SET_UNSUPPORTED. Stream
// reads three ids of it: 1 for the bit rate, 3 for the picture size and 11 for the sound's rate.
DEFINE_GUID(kEncoderSettings, 0xD2185A40, 0x0398, 0x11D3, 0xA5, 0x3E, 0x00, 0xA0, 0xC9, 0xEF, 0x50, 0x6A);
// {E06D8022-DB46-11CF-B4D1-00805F6CBBEA}
DEFINE_GUID(kMpeg2ProgramStream, 0xE06D8022, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA);

constexpr long kSampleBytes = 65536;

CMediaType StreamType() {
    CMediaType mt;
    mt.majortype = MEDIATYPE_Stream;
    mt.subtype = kMpeg2ProgramStream;
    mt.formattype = FORMAT_None;
    mt.bFixedSizeSamples = FALSE;
    mt.lSampleSize = kSampleBytes;
    return mt;
}

// The encoders and the muxer of one run; the muxed bytes gather in out.
struct Encoding {
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVFormatContext* mux = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    std::vector<char> out;
    std::vector<int16_t> pending; // sound samples (stereo) waiting for a whole frame
    // Counts the stereo pairs sent to the encoder, which is also the next frame's time in the
    // audio time base of 1/sampleRate.
    int64_t soundPts = 0;
    bool headerWritten = false;

    // libavformat calls this when it flushes the I/O buffer. The opaque pointer is the Encoding
    // itself, so the object must stay at one address from Open to its destruction.
    static int Write(void* opaque, uint8_t* data, int size) {
        auto* e = static_cast<Encoding*>(opaque);
        e->out.insert(e->out.end(), data, data + size);
        return size;
    }
    // The trailer goes first, since it still writes through pb into out. avformat_free_context
    // does not free a caller's own I/O context, so that is done by hand, with the buffer taken
    // from pb because libavformat may have replaced the one Open allocated. The free calls accept
    // null members, so a half-finished Open needs no other cleanup.
    ~Encoding() {
        if (mux) {
            if (headerWritten)
                av_write_trailer(mux);
            if (mux->pb) {
                av_freep(&mux->pb->buffer);
                avio_context_free(&mux->pb);
            }
            avformat_free_context(mux);
        }
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
    }
    // A failing step returns false and leaves what was built to the destructor. The order matters:
    // the codecs are opened before their parameters are copied to the streams, and the sound frame
    // is sized after that, since the encoder's frame size is known only once it is open.
    bool Open(int width, int height, int64_t bitRate, int sampleRate) {
        const AVCodec* v = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
        const AVCodec* a = avcodec_find_encoder(AV_CODEC_ID_MP2);
        if (!v || !a || avformat_alloc_output_context2(&mux, nullptr, "dvd", nullptr) < 0 || !mux)
            return false;
        video = avcodec_alloc_context3(v);
        audio = avcodec_alloc_context3(a);
        if (!video || !audio)
            return false;
        video->width = width;
        video->height = height;
        video->time_base = AVRational{1, 25};
        video->framerate = AVRational{25, 1};
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->bit_rate = bitRate;
        // A card's encoder keeps its rate: constant, stuffed where the picture needs less.
        video->rc_max_rate = bitRate;
        video->rc_min_rate = bitRate;
        // At 5999400 bit/s this is 239976 bits, one picture's share at 25 per second; the buffer
        // below holds 1799820 bits, three tenths of a second.
        video->bit_rate_tolerance = static_cast<int>(bitRate / 25);
        video->rc_buffer_size = static_cast<int>(bitRate * 3 / 10);
        video->gop_size = 12;
        video->max_b_frames = 2;
        audio->sample_rate = sampleRate;
        audio->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&audio->ch_layout, 2);
        audio->bit_rate = 224000;
        audio->time_base = AVRational{1, sampleRate};
        if (avcodec_open2(video, v, nullptr) < 0 || avcodec_open2(audio, a, nullptr) < 0)
            return false;
        // This order makes video stream 0 and audio stream 1, the indexes EncodePicture and
        // EncodeSound hand to Drain.
        for (AVCodecContext* c : {video, audio}) {
            AVStream* s = avformat_new_stream(mux, nullptr);
            if (!s || avcodec_parameters_from_context(s->codecpar, c) < 0)
                return false;
            s->time_base = c->time_base;
        }
        auto* buffer = static_cast<unsigned char*>(av_malloc(4096));
        mux->pb = avio_alloc_context(buffer, 4096, 1, this, nullptr, &Encoding::Write, nullptr);
        if (!mux->pb)
            return false;
        mux->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (avformat_write_header(mux, nullptr) < 0)
            return false;
        headerWritten = true;
        picture = av_frame_alloc();
        sound = av_frame_alloc();
        packet = av_packet_alloc();
        if (!picture || !sound || !packet)
            return false;
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = width;
        picture->height = height;
        sound->format = AV_SAMPLE_FMT_S16;
        sound->nb_samples = audio->frame_size;
        sound->sample_rate = sampleRate;
        av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
        return av_frame_get_buffer(picture, 0) >= 0 && av_frame_get_buffer(sound, 0) >= 0;
    }
    // Takes packets until the encoder wants more input; a frame may yield none, since B-pictures
    // make the encoder hold pictures back. av_interleaved_write_frame takes over the packet's data
    // and leaves it blank, so the one packet serves the whole loop.
    void Drain(AVCodecContext* c, int stream) {
        while (avcodec_receive_packet(c, packet) == 0) {
            // avformat_write_header may replace the time base Open asked for, so the times are
            // converted here: with a stream base of 1/90000, picture 1 becomes 3600.
            av_packet_rescale_ts(packet, c->time_base, mux->streams[stream]->time_base);
            packet->stream_index = stream;
            av_interleaved_write_frame(mux, packet);
        }
    }
    void EncodePicture(const BYTE* i420, int64_t pts) {
        // The encoder may still refer to the last picture's buffer; the frame then gets a fresh
        // one, so a picture waiting to be encoded is not overwritten.
        if (av_frame_make_writable(picture) < 0)
            return;
        const int w = video->width, h = video->height;
        // The copy goes row by row because the frame's linesize may be wider than the picture,
        // while the source rows are packed.
        for (int y = 0; y < h; ++y)
            std::memcpy(picture->data[0] + y * picture->linesize[0], i420 + y * w, static_cast<size_t>(w));
        // For 720x576 the U plane starts at byte 414720 and the V plane at 518400, of 622080 in
        // all.
        const BYTE* u = i420 + w * h;
        const BYTE* v = u + (w / 2) * (h / 2);
        for (int y = 0; y < h / 2; ++y) {
            std::memcpy(picture->data[1] + y * picture->linesize[1], u + y * (w / 2), static_cast<size_t>(w / 2));
            std::memcpy(picture->data[2] + y * picture->linesize[2], v + y * (w / 2), static_cast<size_t>(w / 2));
        }
        picture->pts = pts;
        if (avcodec_send_frame(video, picture) == 0)
            Drain(video, 0);
    }
    // frames counts stereo pairs, so twice as many values are read. The encoder takes frames of a
    // fixed size, and what does not fill one waits in pending: with 1920 pairs a call and frames
    // of 1152, the first call sends one frame and keeps 768 pairs, the second sends two and keeps
    // 384.
    void EncodeSound(const int16_t* samples, size_t frames) {
        pending.insert(pending.end(), samples, samples + frames * 2);
        const size_t need = static_cast<size_t>(audio->frame_size) * 2;
        while (pending.size() >= need) {
            if (av_frame_make_writable(sound) < 0)
                return;
            std::memcpy(sound->data[0], pending.data(), need * sizeof(int16_t));
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(need));
            sound->pts = soundPts;
            soundPts += audio->frame_size;
            if (avcodec_send_frame(audio, sound) == 0)
                Drain(audio, 1);
        }
    }
};

class CTestEncoderFilter final : public CCaptureSourceFilter, public IKsPropertySet {
public:
    CTestEncoderFilter()
        : CCaptureSourceFilter("CTestEncoderFilter", CLSID_MovantoTestEncoder),
          m_pin(this, &m_filterLock, &m_hr, u"Capture", PIN_CATEGORY_CAPTURE, {StreamType()}) {
        Store(3, 0u);
        // The division rounds down to 2222, so the default is 5999400 bit/s. Bytes 4 and 5 of the
        // value hold this number, and Stream reads it from there.
        const uint32_t units = 6000000 / 2700;
        std::vector<BYTE> rate(10, 0);
        std::memcpy(rate.data() + 4, &units, 2);
        std::memcpy(rate.data() + 6, &units, 4);
        m_values[1] = rate;
        Store(11, 1u);
    }
    // Stream uses m_pin and m_values, so its thread must end before the members are destroyed.
    ~CTestEncoderFilter() override { StopThread(); }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IKsPropertySet)
            return GetInterface(static_cast<IKsPropertySet*>(this), object);
        return CCaptureSourceFilter::NonDelegatingQueryInterface(riid, object);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }

    // IKsPropertySet: the encoder settings, kept as written.
    STDMETHODIMP Set(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size) override {
        if (set != kEncoderSettings)
            return E_PROP_SET_UNSUPPORTED;
        if (!data || size == 0 || size > 64)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> hold(m_settingsLock);
        m_values[id].assign(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size);
        return S_OK;
    }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size, DWORD* returned) override {
        if (set != kEncoderSettings)
            return E_PROP_SET_UNSUPPORTED;
        std::lock_guard<std::mutex> hold(m_settingsLock);
        auto it = m_values.find(id);
        if (it == m_values.end())
            return E_PROP_ID_UNSUPPORTED;
        if (!data || size < it->second.size())
            return E_INVALIDARG;
        std::memcpy(data, it->second.data(), it->second.size());
        if (returned)
            *returned = static_cast<DWORD>(it->second.size());
        return S_OK;
    }
    STDMETHODIMP QuerySupported(REFGUID set, DWORD, DWORD* support) override {
        if (set != kEncoderSettings)
            return E_PROP_SET_UNSUPPORTED;
        if (support)
            *support = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
        return S_OK;
    }

private:
    // Takes no lock, which fits the constructor, its one caller.
    void Store(DWORD id, uint32_t v) {
        m_values[id].assign(reinterpret_cast<BYTE*>(&v), reinterpret_cast<BYTE*>(&v) + 4);
    }
    // Reads width bytes, at most 4, at an offset in the stored value. A missing id or a value
    // shorter than at + width gives 0, which Stream takes as the first picture size or, for the
    // bit rate, as a call for the 6000000 fallback.
    uint32_t U32(DWORD id, size_t at, size_t width) {
        std::lock_guard<std::mutex> hold(m_settingsLock);
        uint32_t v = 0;
        auto it = m_values.find(id);
        if (it != m_values.end() && it->second.size() >= at + width)
            std::memcpy(&v, it->second.data() + at, width);
        return v;
    }

    // The settings are read once at the start, so a Set during a run takes effect in the next one.
    void Stream() override {
        static const int kSizes[3][2] = {{720, 576}, {480, 576}, {352, 288}};
        const uint32_t index = std::min<uint32_t>(U32(3, 0, 4), 2);
        const int width = kSizes[index][0], height = kSizes[index][1];
        const int64_t bitRate = static_cast<int64_t>(U32(1, 4, 2)) * 2700;
        const uint32_t audioIndex = U32(11, 0, 4);
        const int sampleRate = audioIndex == 0 ? 44100 : audioIndex == 2 ? 32000 : 48000;
        Encoding e;
        if (!e.Open(width, height, bitRate > 0 ? bitRate : 6000000, sampleRate))
            return;
        const CMediaType frameType = MakeVideoType(MEDIASUBTYPE_I420, width, height, 25, 1);
        std::vector<BYTE> frame(static_cast<size_t>(width * height * 3 / 2));
        const ULONGLONG runTick = RunTick();
        long long next = 0;
        long long soundSent = 0;
        double phase = 0;
        std::vector<int16_t> samples;
        while (!Stopping()) {
            if (TestCaptureUnplugged()) {
                ReportDeviceLost();
                return;
            }
            const long long nowMs = static_cast<long long>(GetTickCount64() - runTick);
            // Picture n is due n * 40 ms after the run's start. A late wake-up catches up instead
            // of skipping: at 100 ms, pictures 0, 1 and 2 are due.
            while (next * 40 <= nowMs && !Stopping()) {
                DrawPatternFrame(frameType, next, frame.data(), static_cast<long>(frame.size()));
                e.EncodePicture(frame.data(), next);
                // The sound of the frame's 40 ms: the 1 kHz beep over each second's first 40 ms.
                const long long until = (next + 1) * sampleRate / 25;
                samples.assign(static_cast<size_t>((until - soundSent) * 2), 0);
                for (long long i = soundSent; i < until; ++i) {
                    const double t = static_cast<double>(i) / sampleRate;
                    int16_t v = 0;
                    if (t - std::floor(t) < 0.040)
                        v = static_cast<int16_t>(std::lround(16384.0 * std::sin(phase)));
                    // The phase advances through the silence too, and it is wrapped so that it
                    // stays small and precise on a long run.
                    phase += 2 * M_PI * 1000.0 / sampleRate;
                    if (phase > 2 * M_PI)
                        phase -= 2 * M_PI;
                    samples[static_cast<size_t>((i - soundSent) * 2)] = v;
                    samples[static_cast<size_t>((i - soundSent) * 2 + 1)] = v;
                }
                e.EncodeSound(samples.data(), static_cast<size_t>(until - soundSent));
                soundSent = until;
                ++next;
                // next already counts this picture, so the stop time in Deliver is the picture's
                // end: picture 0 gives 0 to 400000 in units of 100 ns.
                Deliver(e, next);
            }
            Sleep(5);
        }
    }

    // The bytes muxed so far, in samples of at most kSampleBytes, stamped with the frames' time.
    void Deliver(Encoding& e, long long frames) {
        size_t at = 0;
        const REFERENCE_TIME stop = frames * 400000;
        while (at < e.out.size()) {
            // 150000 muxed bytes are split into 65536, 65536 and 18928, all with the same times.
            const size_t n = std::min<size_t>(e.out.size() - at, kSampleBytes);
            const REFERENCE_TIME start = stop - 400000;
            m_pin.DeliverOne(start, stop, [&](BYTE* buffer, long capacity) -> long {
                const long take = std::min<long>(static_cast<long>(n), capacity);
                std::memcpy(buffer, e.out.data() + at, static_cast<size_t>(take));
                return take;
            });
            at += n;
        }
        e.out.clear();
    }

    // Declared before m_pin, whose constructor receives its address; the other way round, this
    // initializer would wipe out a failure stored there.
    HRESULT m_hr = S_OK;
    CCapturePin m_pin;
    std::mutex m_settingsLock; // guards m_values
    std::map<DWORD, std::vector<BYTE>> m_values;
};

} // namespace

HRESULT MakeTestEncoderFilter(const CaptureDeviceFacts&, IBaseFilter** filter) {
    return QueryNewObject(new CTestEncoderFilter, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

} // namespace dshow
