#include "exportkit/AvEncodeSession.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Pictures converted ahead of the background encoder at most: the caller waits for one back
// beyond that.
constexpr size_t kQueuedPictures = 6;

// A stored source opened for its streams: their kinds, sizes and start times, read from the
// file's start. Its length is never needed, so the demultiplexer does not read the file's end
// for the last time stamps.
int OpenSourceFile(const char* path, AVFormatContext** in) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "skip_estimate_duration_from_pts", "1", 0);
    const int opened = avformat_open_input(in, path, nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return opened;
    return avformat_find_stream_info(*in, nullptr);
}

struct StoredSource {
    AVFormatContext* in = nullptr;
    int stream = -1;
    StoredSource() = default;
    StoredSource(const StoredSource&) = delete;
    StoredSource& operator=(const StoredSource&) = delete;
    StoredSource& operator=(StoredSource&& o) noexcept {
        std::swap(in, o.in);
        std::swap(stream, o.stream);
        return *this;
    }
    ~StoredSource() { avformat_close_input(&in); }
};

// S_OK when the opened source's video can enter a stream of these settings.
HRESULT CheckStoredSource(const AvEncodeSettings& s, StoredSource* source) {
    source->stream = av_find_best_stream(source->in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (source->stream < 0)
        return S_FALSE;
    const AVStream* st = source->in->streams[source->stream];
    const AVCodecParameters* p = st->codecpar;
    const AVCodec* encoder = s.videoCodec ? avcodec_find_encoder_by_name(s.videoCodec) : nullptr;
    if (!encoder || p->codec_id != encoder->id || p->width != s.width || p->height != s.height ||
        p->format != av_get_pix_fmt(s.pixelFormat ? s.pixelFormat : "yuv420p"))
        return S_FALSE;
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (av_cmp_q(rate, AVRational{s.rateNumerator, s.rateDenominator}) != 0)
        return S_FALSE;
    // The display aspect, where the source tells it, is the session's.
    if (p->sample_aspect_ratio.num > 0) {
        const double stored = av_q2d(p->sample_aspect_ratio) * p->width / p->height;
        const double wanted = double(s.aspectNumerator) / s.aspectDenominator;
        if (std::fabs(stored - wanted) > 0.01 * wanted)
            return S_FALSE;
    }
    return S_OK;
}

HRESULT OpenStoredSource(const std::string& path, const AvEncodeSettings& s, StoredSource* source) {
    if (path.empty() || OpenSourceFile(path.c_str(), &source->in) < 0)
        return S_FALSE;
    return CheckStoredSource(s, source);
}

// A stored source found usable and kept open, nothing read from it beyond its probe, for the
// copy that follows: the file is opened and probed once for the stream's sound, its check and
// its copy. It is taken only while the file's size and modification time are still those it had.
struct CheckedSource {
    std::string path;
    struct stat stamp {};
    StoredSource source;
};

bool SameFileStamp(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

// The checked source of the path, opened as it was, when it is unchanged; else null.
std::unique_ptr<CheckedSource> TakeCheckedSource(std::unique_ptr<CheckedSource> checked,
                                                 const std::string& path) {
    struct stat stamp {};
    if (!checked || checked->path != path || ::stat(path.c_str(), &stamp) != 0 ||
        !SameFileStamp(stamp, checked->stamp))
        return nullptr;
    return checked;
}

// Keeps an opened source that passed its check, with its file's stamp.
std::unique_ptr<CheckedSource> KeepCheckedSource(const std::string& path, StoredSource&& source) {
    auto kept = std::make_unique<CheckedSource>();
    if (::stat(path.c_str(), &kept->stamp) != 0)
        return nullptr;
    kept->path = path;
    kept->source = std::move(source);
    return kept;
}

} // namespace

struct AvEncodeSession::State {
    AvEncodeSettings settings;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;
    AVAudioFifo* fifo = nullptr;
    int64_t frames = 0;
    int64_t samples = 0;
    bool headerWritten = false;
    std::atomic<HRESULT> failure{S_OK};
    bool ownIo = false; // the context over the settings' writer
    bool writerFailed = false;
    // The video encoder was drained to end its GOP before copied pictures (or opened only for
    // the stream's parameters); a fresh one takes the next encoded picture.
    bool videoDrained = false;
    int64_t encodedSinceOpen = 0;
    int64_t copied = 0;
    // The kind of the stored sound the stream takes over (settings' storedSoundOf), else null;
    // the time (in the sound's stored time base) and length of the last sound packet copied.
    AVCodecParameters* storedSound = nullptr;
    int64_t soundDts = AV_NOPTS_VALUE, soundDuration = 0;
    // The source the last check found usable, for the copy that follows.
    std::unique_ptr<CheckedSource> checked;

    // Background encoding: the pictures and sound in the caller's order; the pictures go back
    // to the pool once encoded. A picture comes as the caller's 24-bit rows, copied, and is
    // converted on a thread of the session (the converter) while the one before is encoded on
    // the other (the worker); the rows' buffer goes back to its pool once converted. Without a
    // converter the worker converts too.
    struct Job {
        AVFrame* picture = nullptr;
        std::vector<uint8_t> rows;
        int stride = 0; // of rows, negative for a bottom-up picture
        std::vector<int16_t> samples;
    };
    std::thread worker, converter;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> jobs;      // as the caller queued them
    std::deque<Job> converted; // from the converter, in the same order
    bool convertingDone = false;
    std::vector<AVFrame*> pool;
    std::vector<std::vector<uint8_t>> rowBuffers;
    size_t pictures = 0; // made for the queue
    bool closing = false;

    void Fail(HRESULT hr) {
        HRESULT ok = S_OK;
        if (FAILED(hr))
            failure.compare_exchange_strong(ok, hr);
    }

    static int WritePacket(void* opaque, uint8_t* data, int size) {
        auto* self = static_cast<State*>(opaque);
        if (self->writerFailed || !self->settings.writer->Write(data, size)) {
            self->writerFailed = true;
            return AVERROR(EIO);
        }
        return size;
    }

    void CloseIo() {
        if (!format || !format->pb)
            return;
        if (ownIo) {
            avio_flush(format->pb);
            av_freep(&format->pb->buffer);
            avio_context_free(&format->pb);
            ownIo = false;
        } else {
            avio_closep(&format->pb);
        }
    }

    ~State() {
        StopWorker();
        avcodec_parameters_free(&storedSound);
        for (AVFrame* f : pool)
            av_frame_free(&f);
        sws_freeContext(scale);
        if (fifo)
            av_audio_fifo_free(fifo);
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format) {
            CloseIo();
            avformat_free_context(format);
        }
    }

    HRESULT OpenVideoCodec(bool parametersOnly = false) {
        const AvEncodeSettings& s = settings;
        const AVCodec* vc = avcodec_find_encoder_by_name(s.videoCodec);
        const AVPixelFormat pixels = av_get_pix_fmt(s.pixelFormat ? s.pixelFormat : "yuv420p");
        if (!vc || pixels == AV_PIX_FMT_NONE)
            return E_INVALIDARG;
        video = avcodec_alloc_context3(vc);
        if (!video)
            return E_OUTOFMEMORY;
        AVCodecContext* v = video;
        v->width = s.width;
        v->height = s.height;
        v->pix_fmt = pixels;
        v->time_base = AVRational{s.rateDenominator, s.rateNumerator};
        v->framerate = AVRational{s.rateNumerator, s.rateDenominator};
        v->sample_aspect_ratio =
            av_div_q(AVRational{s.aspectNumerator, s.aspectDenominator}, AVRational{s.width, s.height});
        v->bit_rate = s.videoBitrate;
        v->rc_max_rate = s.maxVideoBitrate;
        v->rc_min_rate = s.minVideoBitrate;
        v->rc_buffer_size = int(s.vbvBufferBits);
        v->gop_size = s.gopSize;
        v->max_b_frames = s.bFrames;
        if (s.closedGops)
            v->flags |= AV_CODEC_FLAG_CLOSED_GOP;
#if defined(__SANITIZE_THREAD__)
        // libavcodec, not instrumented, hands its slices over with atomics the sanitizer cannot see.
        v->thread_count = 1;
#else
        v->thread_count = parametersOnly ? 1 : s.encoderThreads;
#endif
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        // Scene changes would open GOPs of their own, which closed GOPs do not take.
        if (s.closedGops)
            av_dict_set(&options, "sc_threshold", "1000000000", 0);
        if (s.videoOptions && av_dict_parse_string(&options, s.videoOptions, "=", ":", 0) < 0) {
            av_dict_free(&options);
            return E_INVALIDARG;
        }
        const int opened = avcodec_open2(v, vc, &options);
        av_dict_free(&options);
        encodedSinceOpen = 0;
        return opened < 0 ? E_INVALIDARG : S_OK;
    }

    HRESULT OpenVideo() {
        const AvEncodeSettings& s = settings;
        const AVPixelFormat pixels = av_get_pix_fmt(s.pixelFormat ? s.pixelFormat : "yuv420p");
        picture = av_frame_alloc();
        if (!picture)
            return E_OUTOFMEMORY;
        // A stream of copied sources encodes only the pictures of the GOPs a cut goes through,
        // often none: its encoder is opened here for the stream's parameters alone, without
        // threads, and a fresh one takes the first picture encoded.
        const bool copying = s.storedSoundOf != nullptr;
        const HRESULT opened = OpenVideoCodec(copying);
        if (FAILED(opened))
            return opened;
        videoDrained = copying;
        AVCodecContext* v = video;
        videoStream = avformat_new_stream(format, nullptr);
        if (!videoStream || avcodec_parameters_from_context(videoStream->codecpar, v) < 0)
            return E_FAIL;
        videoStream->time_base = v->time_base;
        videoStream->sample_aspect_ratio = v->sample_aspect_ratio;
        if (AVCPBProperties* cpb = s.vbvBufferBits <= 0 ? nullptr
                                                        : reinterpret_cast<AVCPBProperties*>(av_stream_new_side_data(
                                                              videoStream, AV_PKT_DATA_CPB_PROPERTIES,
                                                              sizeof(AVCPBProperties)))) {
            std::memset(cpb, 0, sizeof *cpb);
            cpb->buffer_size = decltype(cpb->buffer_size)(s.vbvBufferBits);
            cpb->max_bitrate = decltype(cpb->max_bitrate)(s.maxVideoBitrate);
            cpb->min_bitrate = decltype(cpb->min_bitrate)(s.minVideoBitrate);
        }
        picture->format = v->pix_fmt;
        picture->width = v->width;
        picture->height = v->height;
        if (av_frame_get_buffer(picture, 32) < 0)
            return E_OUTOFMEMORY;
        scale = sws_getContext(s.sourceWidth > 0 ? s.sourceWidth : s.width, s.sourceHeight > 0 ? s.sourceHeight : s.height,
                               AV_PIX_FMT_BGR24, s.width, s.height, pixels, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!scale)
            return E_FAIL;
        return S_OK;
    }

    // The converted picture's frame: the session's own, or one of the queue's pool.
    HRESULT TakePicture(AVFrame** out) {
        if (!worker.joinable()) {
            *out = picture;
        } else {
            std::unique_lock<std::mutex> l(lock);
            changed.wait(l, [&] { return !pool.empty() || pictures < kQueuedPictures; });
            if (!pool.empty()) {
                *out = pool.back();
                pool.pop_back();
            } else {
                AVFrame* f = av_frame_alloc();
                if (!f)
                    return E_OUTOFMEMORY;
                f->format = picture->format;
                f->width = picture->width;
                f->height = picture->height;
                if (av_frame_get_buffer(f, 32) < 0) {
                    av_frame_free(&f);
                    return E_OUTOFMEMORY;
                }
                ++pictures;
                *out = f;
            }
        }
        // The encoder may still hold the last picture of this frame (B-frames wait for it).
        return av_frame_make_writable(*out) < 0 ? E_OUTOFMEMORY : S_OK;
    }
    void Queue(Job job) {
        {
            std::lock_guard<std::mutex> l(lock);
            jobs.push_back(std::move(job));
        }
        changed.notify_all();
    }
    // The converter: each queued picture's rows into its picture, passed on in order with the
    // sound between them, until the session closes.
    void RunConverter() {
        std::unique_lock<std::mutex> l(lock);
        for (;;) {
            changed.wait(l, [&] { return closing || !jobs.empty(); });
            if (jobs.empty()) {
                convertingDone = true;
                changed.notify_all();
                return;
            }
            Job job = std::move(jobs.front());
            jobs.pop_front();
            l.unlock();
            if (job.picture && SUCCEEDED(failure.load()))
                ConvertRows(job);
            l.lock();
            if (!job.rows.empty())
                rowBuffers.push_back(std::move(job.rows));
            converted.push_back(std::move(job));
            changed.notify_all();
        }
    }
    // The worker: the pictures (converted by the converter, or here without one) and the sound
    // into their encoders, in the caller's order.
    void Run(bool convertsToo) {
        std::deque<Job>& from = convertsToo ? jobs : converted;
        std::unique_lock<std::mutex> l(lock);
        for (;;) {
            changed.wait(l, [&] { return (convertsToo ? closing : convertingDone) || !from.empty(); });
            if (from.empty())
                return;
            Job job = std::move(from.front());
            from.pop_front();
            l.unlock();
            if (SUCCEEDED(failure.load())) {
                if (job.picture && convertsToo)
                    ConvertRows(job);
                Fail(job.picture ? Send(video, videoStream, job.picture)
                                 : EncodeSound(job.samples.data(), uint32_t(job.samples.size() / size_t(settings.channels))));
            }
            l.lock();
            if (job.picture)
                pool.push_back(job.picture);
            if (!job.rows.empty())
                rowBuffers.push_back(std::move(job.rows));
            changed.notify_all();
        }
    }
    void StartThreads() {
        try {
            converter = std::thread([this] { RunConverter(); });
        } catch (const std::system_error&) {
        }
        const bool convertsToo = !converter.joinable();
        try {
            worker = std::thread([this, convertsToo] { Run(convertsToo); });
        } catch (const std::system_error&) {
            // Without a worker the session encodes on the caller's thread.
            if (converter.joinable()) {
                {
                    std::lock_guard<std::mutex> l(lock);
                    closing = true;
                }
                changed.notify_all();
                converter.join();
                closing = false;
                convertingDone = false;
            }
        }
    }
    // A buffer for a picture's rows, one of the pool's when there is one.
    std::vector<uint8_t> TakeRowBuffer(size_t bytes) {
        std::vector<uint8_t> rows;
        {
            std::lock_guard<std::mutex> l(lock);
            if (!rowBuffers.empty()) {
                rows = std::move(rowBuffers.back());
                rowBuffers.pop_back();
            }
        }
        rows.resize(bytes);
        return rows;
    }
    void ConvertRows(const Job& job) {
        const int height = std::abs(job.stride) > 0 ? int(job.rows.size() / size_t(std::abs(job.stride))) : 0;
        const uint8_t* source[1] = {job.stride < 0 ? job.rows.data() + size_t(-job.stride) * size_t(height - 1)
                                                   : job.rows.data()};
        const int strides[1] = {job.stride};
        sws_scale(scale, source, strides, 0, height, job.picture->data, job.picture->linesize);
    }
    void StopWorker() {
        if (!worker.joinable())
            return;
        {
            std::lock_guard<std::mutex> l(lock);
            closing = true;
        }
        changed.notify_all();
        if (converter.joinable())
            converter.join();
        worker.join();
    }

    HRESULT EncodeSound(const int16_t* samples, uint32_t frames);

    // The sound stream of the stored sound's kind: MPEG audio layer II or AC-3 (and a DVD's
    // LPCM) at the session's rate and channel count.
    HRESULT OpenStoredSound(const char* path) {
        AVFormatContext* in = nullptr;
        if (!path)
            return E_INVALIDARG;
        const int probed = OpenSourceFile(path, &in);
        if (!in)
            return E_INVALIDARG;
        HRESULT hr = E_INVALIDARG;
        const int i = probed < 0 ? -1 : av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const AVCodecParameters* par = i >= 0 ? in->streams[i]->codecpar : nullptr;
        const bool dvd = std::strcmp(format->oformat->name, "dvd") == 0;
        if (par &&
            (par->codec_id == AV_CODEC_ID_MP2 || par->codec_id == AV_CODEC_ID_AC3 ||
             (dvd && par->codec_id == AV_CODEC_ID_PCM_DVD)) &&
            par->sample_rate == settings.sampleRate && par->ch_layout.nb_channels == settings.channels) {
            storedSound = avcodec_parameters_alloc();
            audioStream = avformat_new_stream(format, nullptr);
            if (!storedSound || !audioStream || avcodec_parameters_copy(storedSound, par) < 0 ||
                avcodec_parameters_copy(audioStream->codecpar, par) < 0) {
                hr = E_OUTOFMEMORY;
            } else {
                audioStream->codecpar->codec_tag = 0;
                audioStream->time_base = in->streams[i]->time_base;
                hr = S_OK;
            }
        }
        // The sound's source is the first one copied: it is kept as it was opened.
        StoredSource source;
        source.in = std::exchange(in, nullptr);
        if (hr == S_OK && probed >= 0 && CheckStoredSource(settings, &source) == S_OK)
            checked = KeepCheckedSource(path, std::move(source));
        return hr;
    }

    HRESULT Drain(AVCodecContext* codec, AVStream* stream) {
        for (;;) {
            const int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return S_OK;
            if (r < 0)
                return E_FAIL;
            // A picture lasts one frame: the muxers that end the stream by its last duration (MP4,
            // MOV) keep the last picture.
            if (codec->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration <= 0)
                packet->duration = 1;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0)
                return E_FAIL;
        }
    }
    HRESULT Send(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        if (avcodec_send_frame(codec, frame) < 0)
            return E_FAIL;
        return Drain(codec, stream);
    }
    // One picture into the video encoder, a fresh encoder after copied pictures.
    HRESULT EncodePicture() {
        if (videoDrained) {
            avcodec_free_context(&video);
            const HRESULT hr = OpenVideoCodec();
            if (FAILED(hr))
                return hr;
            videoDrained = false;
        }
        picture->pts = frames++;
        ++encodedSinceOpen;
        return Send(video, videoStream, picture);
    }
    // Ends the encoder's last GOP (closed) so that copied pictures can follow it.
    HRESULT EndEncodedGop() {
        if (videoDrained || encodedSinceOpen == 0)
            return S_OK;
        videoDrained = true;
        return Send(video, videoStream, nullptr);
    }
    HRESULT SendAudio(bool flush) {
        const int size = audio->frame_size > 0 ? audio->frame_size : 1152;
        while (av_audio_fifo_size(fifo) >= size || (flush && av_audio_fifo_size(fifo) > 0)) {
            const int n = std::min(size, av_audio_fifo_size(fifo));
            if (av_frame_make_writable(sound) < 0)
                return E_OUTOFMEMORY;
            // A last short frame is filled up with silence.
            av_samples_set_silence(sound->data, 0, size, settings.channels, audio->sample_fmt);
            if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), n) != n)
                return E_FAIL;
            sound->pts = samples;
            samples += size;
            const HRESULT hr = Send(audio, audioStream, sound);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }
};

namespace {

// Interleaved 16-bit sample frames into the planes of the encoder's format.
template <typename T, typename Convert>
HRESULT WritePlanar(AVAudioFifo* fifo, const int16_t* samples, uint32_t frames, int channels, Convert convert) {
    const size_t count = static_cast<size_t>(channels);
    std::vector<std::vector<T>> planes(count, std::vector<T>(frames));
    std::vector<void*> pointers(count);
    for (size_t c = 0; c < count; ++c) {
        for (uint32_t i = 0; i < frames; ++i)
            planes[c][i] = convert(samples[size_t(i) * count + c]);
        pointers[c] = planes[c].data();
    }
    return av_audio_fifo_write(fifo, pointers.data(), int(frames)) == int(frames) ? S_OK : E_OUTOFMEMORY;
}

} // namespace

AvEncodeSession::AvEncodeSession() = default;
AvEncodeSession::~AvEncodeSession() {
    if (m)
        Close();
}

bool AvEncodeSession::IsOpen() const {
    return m != nullptr;
}

int64_t AvEncodeSession::VideoFrames() const {
    return m ? m->frames : 0;
}

HRESULT AvEncodeSession::Open(const std::string& path, const AvEncodeSettings& s) {
    if (m)
        Close();
    if (path.empty() || s.width <= 0 || s.height <= 0 || s.rateNumerator <= 0 || s.rateDenominator <= 0)
        return E_INVALIDARG;
    auto state = std::make_unique<State>();
    state->settings = s;
    if (avformat_alloc_output_context2(&state->format, nullptr, s.muxer, path.c_str()) < 0 || !state->format)
        return E_INVALIDARG;
    // Copied pictures come in runs after the sound of their time: the sound waits for them.
    state->format->max_interleave_delta = 0;
    state->packet = av_packet_alloc();
    if (!state->packet)
        return E_OUTOFMEMORY;
    if (s.videoCodec) {
        const HRESULT hr = state->OpenVideo();
        if (FAILED(hr))
            return hr;
    } else if (!s.audioCodec && !s.storedSoundOf) {
        return E_INVALIDARG;
    }
    if (s.storedSoundOf) {
        const HRESULT hr = state->OpenStoredSound(s.storedSoundOf);
        if (FAILED(hr))
            return hr;
        state->settings.storedSoundOf = nullptr; // the caller's text is not kept
    } else if (s.audioCodec) {
        const AVCodec* ac = avcodec_find_encoder_by_name(s.audioCodec);
        if (!ac)
            return E_INVALIDARG;
        state->audio = avcodec_alloc_context3(ac);
        if (!state->audio)
            return E_OUTOFMEMORY;
        AVCodecContext* a = state->audio;
        a->sample_rate = s.sampleRate;
        av_channel_layout_default(&a->ch_layout, s.channels);
        a->sample_fmt = ac->sample_fmts ? ac->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        // The first of interleaved 16-bit, planar 16-bit and planar float the encoder takes, else
        // its first format.
        for (const AVSampleFormat wanted : {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S16})
            for (const AVSampleFormat* f = ac->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
                if (*f == wanted)
                    a->sample_fmt = wanted;
        a->bit_rate = s.audioBitrate;
        a->time_base = AVRational{1, s.sampleRate};
        if (a->sample_fmt != AV_SAMPLE_FMT_S16 && a->sample_fmt != AV_SAMPLE_FMT_FLTP &&
            a->sample_fmt != AV_SAMPLE_FMT_S16P)
            return E_INVALIDARG;
        if (avcodec_open2(a, ac, nullptr) < 0)
            return E_INVALIDARG;
        state->audioStream = avformat_new_stream(state->format, nullptr);
        if (!state->audioStream || avcodec_parameters_from_context(state->audioStream->codecpar, a) < 0)
            return E_FAIL;
        state->audioStream->time_base = a->time_base;
        state->sound = av_frame_alloc();
        if (!state->sound)
            return E_OUTOFMEMORY;
        state->sound->format = a->sample_fmt;
        state->sound->nb_samples = a->frame_size > 0 ? a->frame_size : 1152;
        av_channel_layout_copy(&state->sound->ch_layout, &a->ch_layout);
        state->sound->sample_rate = a->sample_rate;
        if (av_frame_get_buffer(state->sound, 0) < 0)
            return E_OUTOFMEMORY;
        state->fifo = av_audio_fifo_alloc(a->sample_fmt, s.channels, 1 << 16);
        if (!state->fifo)
            return E_OUTOFMEMORY;
    }
    // A picture series writes its numbered files itself.
    if (s.writer) {
        constexpr int kBuffer = 64 * 1024;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
        if (!buffer)
            return E_OUTOFMEMORY;
        state->format->pb = avio_alloc_context(buffer, kBuffer, 1, state.get(), nullptr, &State::WritePacket, nullptr);
        if (!state->format->pb) {
            av_free(buffer);
            return E_OUTOFMEMORY;
        }
        state->ownIo = true;
        state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    } else if (!(state->format->oformat->flags & AVFMT_NOFILE) &&
               avio_open(&state->format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        return E_FAIL;
    }
    AVDictionary* mux = nullptr;
    if (s.muxRate > 0)
        av_dict_set_int(&mux, "muxrate", s.muxRate, 0);
    if (s.muxerOptions && av_dict_parse_string(&mux, s.muxerOptions, "=", ":", 0) < 0) {
        av_dict_free(&mux);
        return E_INVALIDARG;
    }
    const int header = avformat_write_header(state->format, &mux);
    av_dict_free(&mux);
    if (header < 0)
        return E_FAIL;
    state->headerWritten = true;
    // Without a thread to spare the session encodes on the caller's.
    if (s.background)
        state->StartThreads();
    m = std::move(state);
    return S_OK;
}

HRESULT AvEncodeSession::WriteVideo(const BITMAPINFOHEADER* frame, bool startsGroup) {
    if (!m)
        return E_FAIL;
    if (!frame)
        return E_POINTER;
    if (!m->video)
        return S_OK;
    if (m->worker.joinable() && FAILED(m->failure.load()))
        return m->failure.load();
    const int rows = std::abs(frame->biHeight);
    const int stride = ((frame->biWidth * 3) + 3) & ~3;
    const AvEncodeSettings& s = m->settings;
    if (frame->biWidth != (s.sourceWidth > 0 ? s.sourceWidth : s.width) ||
        rows != (s.sourceHeight > 0 ? s.sourceHeight : s.height) || frame->biBitCount != 24 ||
        frame->biSizeImage < DWORD(stride * rows))
        return E_INVALIDARG;
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(frame) + frame->biSize + 4 * frame->biClrUsed;
    const bool bottomUp = frame->biHeight > 0;
    const uint8_t* source[1] = {bottomUp ? pixels + size_t(stride) * size_t(rows - 1) : pixels};
    const int strides[1] = {bottomUp ? -stride : stride};
    AVFrame* target = nullptr;
    HRESULT hr = m->TakePicture(&target);
    if (FAILED(hr)) {
        m->Fail(hr);
        return hr;
    }
    // A pooled picture keeps no forced type of its last use.
    target->pict_type = startsGroup ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (m->worker.joinable()) {
        // The rows are copied as they are stored; the session's thread converts them.
        State::Job job;
        job.rows = m->TakeRowBuffer(size_t(stride) * size_t(rows));
        std::memcpy(job.rows.data(), pixels, job.rows.size());
        job.stride = bottomUp ? -stride : stride;
        // Copied pictures stop the worker first, so its encoder is never one drained for them.
        target->pts = m->frames++;
        ++m->encodedSinceOpen;
        job.picture = target;
        m->Queue(std::move(job));
        return m->failure.load();
    }
    sws_scale(m->scale, source, strides, 0, rows, target->data, target->linesize);
    hr = m->EncodePicture(); // target is the session's own picture here
    m->Fail(hr);
    return hr;
}

HRESULT AvEncodeSession::WriteAudio(const int16_t* samples, uint32_t frames) {
    if (!m)
        return E_FAIL;
    if (!m->audio || frames == 0)
        return S_OK;
    if (!samples)
        return E_POINTER;
    if (m->worker.joinable()) {
        if (FAILED(m->failure.load()))
            return m->failure.load();
        State::Job job;
        job.samples.assign(samples, samples + size_t(frames) * size_t(m->settings.channels));
        m->Queue(std::move(job));
        return m->failure.load();
    }
    const HRESULT hr = m->EncodeSound(samples, frames);
    m->Fail(hr);
    return hr;
}

HRESULT AvEncodeSession::State::EncodeSound(const int16_t* samples, uint32_t frames) {
    HRESULT hr = S_OK;
    if (audio->sample_fmt == AV_SAMPLE_FMT_S16) {
        void* planes[1] = {const_cast<int16_t*>(samples)};
        if (av_audio_fifo_write(fifo, planes, int(frames)) != int(frames))
            hr = E_OUTOFMEMORY;
    } else if (audio->sample_fmt == AV_SAMPLE_FMT_S16P) {
        hr = WritePlanar<int16_t>(fifo, samples, frames, settings.channels, [](int16_t v) { return v; });
    } else {
        // Planar float for the encoders that take only that.
        hr = WritePlanar<float>(fifo, samples, frames, settings.channels,
                                [](int16_t v) { return float(v) / 32768.0f; });
    }
    return SUCCEEDED(hr) ? SendAudio(false) : hr;
}

HRESULT AvEncodeSession::Close() {
    if (!m)
        return S_OK;
    m->StopWorker();
    HRESULT hr = m->failure.load();
    if (SUCCEEDED(hr) && m->video && !m->videoDrained)
        hr = m->Send(m->video, m->videoStream, nullptr);
    if (SUCCEEDED(hr) && m->audio) {
        hr = m->SendAudio(true);
        if (SUCCEEDED(hr))
            hr = m->Send(m->audio, m->audioStream, nullptr);
    }
    if (m->headerWritten && av_write_trailer(m->format) < 0 && SUCCEEDED(hr))
        hr = E_FAIL;
    if (m->format->pb) {
        if (m->ownIo)
            avio_flush(m->format->pb);
        else if (avio_closep(&m->format->pb) < 0 && SUCCEEDED(hr))
            hr = E_FAIL;
    }
    if (m->writerFailed && SUCCEEDED(hr))
        hr = E_FAIL;
    m.reset();
    return hr;
}

// Taking over stored MPEG video: the source's pictures are read in decode order and grouped into
// GOPs by their GOP headers; a picture's place in display order is its GOP's first place plus
// its temporal reference, so no time stamp of the container is needed.
namespace {

struct StoredPicture {
    AVPacket* packet = nullptr;
    int temporalReference = 0;
    int codingType = 0; // 1 I, 2 P, 3 B
    bool gopStart = false;
    bool closedGop = false;
};

// The GOP header and picture header of one picture's bytes; false without a picture header.
bool ParseStoredPicture(const uint8_t* d, int n, StoredPicture* out) {
    for (int i = 0; i + 5 < n; ++i) {
        if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1)
            continue;
        const uint8_t code = d[i + 3];
        if (code == 0xB8 && i + 7 < n) {
            out->gopStart = true;
            out->closedGop = (d[i + 7] & 0x40) != 0;
        } else if (code == 0x00) {
            out->temporalReference = (d[i + 4] << 2) | (d[i + 5] >> 6);
            out->codingType = (d[i + 5] >> 3) & 7;
            return true;
        }
        i += 3;
    }
    return false;
}

} // namespace

HRESULT AvEncodeSession::CheckCopySource(const std::string& source) {
    if (!m || !m->video)
        return E_FAIL;
    StoredSource s;
    const HRESULT hr = OpenStoredSource(source, m->settings, &s);
    if (hr == S_OK)
        m->checked = KeepCheckedSource(source, std::move(s));
    return hr;
}

int64_t AvEncodeSession::CopiedFrames() const {
    return m ? m->copied : 0;
}

HRESULT AvEncodeSession::CopyFrames(const std::string& path, int64_t first, int64_t last, bool toSourceEnd) {
    if (!m || !m->video)
        return E_FAIL;
    if (first < 0 || last < first)
        return E_INVALIDARG;
    State& st = *m;
    StoredSource source;
    if (std::unique_ptr<CheckedSource> checked = TakeCheckedSource(std::move(st.checked), path))
        source = std::move(checked->source);
    if (!source.in) {
        const HRESULT usable = OpenStoredSource(path, st.settings, &source);
        if (usable != S_OK)
            return usable;
    }
    const AVRational frameBase{st.settings.rateDenominator, st.settings.rateNumerator};
    // The stored sound of the pictures' time, when the stream takes it over: the source's must be
    // of the stream's kind.
    int soundIndex = -1;
    if (st.storedSound) {
        soundIndex = av_find_best_stream(source.in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const AVCodecParameters* par = soundIndex >= 0 ? source.in->streams[soundIndex]->codecpar : nullptr;
        if (!par || par->codec_id != st.storedSound->codec_id ||
            par->sample_rate != st.storedSound->sample_rate ||
            par->ch_layout.nb_channels != st.storedSound->ch_layout.nb_channels)
            return S_FALSE;
    }
    // Copied packets go into the muxer from this thread: the session encodes on it from now on.
    st.StopWorker();
    // The sound's window in its own time base, and where it goes in the stream: the first
    // picture's time in the source is the video's start plus its place.
    AVRational soundBase{1, 1};
    int64_t soundFrom = 0, soundTo = 0, soundOut = 0;
    std::vector<AVPacket*> soundAfter; // stored after the last picture's end
    bool pictureAfter = false;         // a picture after the range was read
    if (soundIndex >= 0) {
        const AVStream* vs = source.in->streams[source.stream];
        soundBase = source.in->streams[soundIndex]->time_base;
        const int64_t start =
            vs->start_time != AV_NOPTS_VALUE ? av_rescale_q(vs->start_time, vs->time_base, soundBase) : 0;
        soundFrom = start + av_rescale_q(first, frameBase, soundBase);
        soundTo = start + av_rescale_q(last + 1, frameBase, soundBase);
        soundOut = av_rescale_q(st.frames, frameBase, soundBase);
    }
    const auto writeSound = [&](AVPacket* p) -> HRESULT {
        p->pts = p->pts - soundFrom + soundOut;
        p->dts = p->dts != AV_NOPTS_VALUE ? p->dts - soundFrom + soundOut : p->pts;
        // A demultiplexer may give two packets of one PES the same time: the later one follows
        // the one before it, as its frames do. Past a cut, a packet whose time the sound before
        // it already covers (by more than half a packet) is left out, so the sound keeps to the
        // pictures' time.
        if (st.soundDts != AV_NOPTS_VALUE && p->dts == st.soundDts) {
            const int64_t shift = std::max<int64_t>(st.soundDuration, 1);
            p->dts += shift;
            p->pts += shift;
        } else if (st.soundDts != AV_NOPTS_VALUE && p->dts < st.soundDts + st.soundDuration / 2 + 1) {
            return S_OK;
        }
        st.soundDts = p->dts;
        st.soundDuration = p->duration;
        p->pos = -1;
        av_packet_rescale_ts(p, soundBase, st.audioStream->time_base);
        p->stream_index = st.audioStream->index;
        return av_interleaved_write_frame(st.format, p) < 0 ? E_FAIL : S_OK;
    };
    // One stored sound packet: before the window (kept only for a range from the first picture),
    // inside it, or after it (kept only when the source ends without a further picture).
    const auto takeSound = [&](AVPacket* p) -> HRESULT {
        if (p->pts == AV_NOPTS_VALUE || (p->pts < soundFrom && first > 0))
            return S_OK;
        if (p->pts >= soundTo) {
            if (pictureAfter)
                return S_OK;
            AVPacket* kept = av_packet_clone(p);
            if (!kept)
                return E_OUTOFMEMORY;
            soundAfter.push_back(kept);
            return S_OK;
        }
        return writeSound(p);
    };

    AVCodecContext* decoder = nullptr;
    AVFrame* decoded = av_frame_alloc();
    std::vector<StoredPicture> gop, previous;
    int64_t gopBase = 0, previousBase = 0, written = 0;
    HRESULT hr = decoded ? S_OK : E_OUTOFMEMORY;
    bool began = false;

    const auto freeGop = [](std::vector<StoredPicture>& pictures) {
        for (StoredPicture& p : pictures)
            av_packet_free(&p.packet);
        pictures.clear();
    };
    const auto writeCopied = [&](const std::vector<StoredPicture>& pictures) -> HRESULT {
        HRESULT r = st.EndEncodedGop();
        const int64_t base = st.frames;
        for (size_t k = 0; SUCCEEDED(r) && k < pictures.size(); ++k) {
            AVPacket* p = av_packet_clone(pictures[k].packet);
            if (!p)
                return E_OUTOFMEMORY;
            p->pts = base + pictures[k].temporalReference;
            p->dts = base - 1 + int64_t(k);
            p->duration = 1;
            p->pos = -1;
            if (pictures[k].codingType == 1)
                p->flags |= AV_PKT_FLAG_KEY;
            else
                p->flags &= ~AV_PKT_FLAG_KEY;
            av_packet_rescale_ts(p, frameBase, st.videoStream->time_base);
            p->stream_index = st.videoStream->index;
            if (av_interleaved_write_frame(st.format, p) < 0)
                r = E_FAIL;
            av_packet_free(&p);
        }
        st.frames += int64_t(pictures.size());
        st.copied += int64_t(pictures.size());
        return r;
    };
    // The wanted pictures of a GOP cut by the range, decoded (from the GOP before it for an
    // open one) and encoded again in display order.
    const auto reencode = [&](bool open, int64_t from, int64_t to) -> HRESULT {
        if (!decoder) {
            const AVCodecParameters* par = source.in->streams[source.stream]->codecpar;
            const AVCodec* codec = avcodec_find_decoder(par->codec_id);
            decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
            if (!decoder || avcodec_parameters_to_context(decoder, par) < 0)
                return E_OUTOFMEMORY;
            decoder->thread_count = 1;
            if (avcodec_open2(decoder, codec, nullptr) < 0)
                return E_FAIL;
        } else {
            avcodec_flush_buffers(decoder);
        }
        // The decoded pictures the decoder has ready; those of the wanted range are encoded.
        const auto takeDecoded = [&]() -> HRESULT {
            HRESULT r = S_OK;
            while (SUCCEEDED(r) && avcodec_receive_frame(decoder, decoded) == 0) {
                const int64_t at = decoded->best_effort_timestamp != AV_NOPTS_VALUE
                                       ? decoded->best_effort_timestamp
                                       : decoded->pts;
                if (at >= from && at <= to) {
                    if (av_frame_make_writable(st.picture) < 0 || av_frame_copy(st.picture, decoded) < 0)
                        r = E_FAIL;
                    else
                        r = st.EncodePicture();
                    ++written;
                }
                av_frame_unref(decoded);
            }
            return r;
        };
        const auto feed = [&](const std::vector<StoredPicture>& pictures, int64_t base) -> HRESULT {
            for (const StoredPicture& p : pictures) {
                AVPacket* q = av_packet_clone(p.packet);
                if (!q)
                    return E_OUTOFMEMORY;
                q->pts = base + p.temporalReference;
                q->dts = AV_NOPTS_VALUE;
                const int sent = avcodec_send_packet(decoder, q);
                av_packet_free(&q);
                if (sent < 0 && sent != AVERROR_INVALIDDATA)
                    return E_FAIL;
                const HRESULT r = takeDecoded();
                if (FAILED(r))
                    return r;
            }
            return S_OK;
        };
        HRESULT r = S_OK;
        if (open && !previous.empty())
            r = feed(previous, previousBase);
        if (SUCCEEDED(r))
            r = feed(gop, gopBase);
        if (SUCCEEDED(r) && avcodec_send_packet(decoder, nullptr) == 0)
            r = takeDecoded();
        return r;
    };
    // One whole GOP: skipped before the range, copied inside it when closed, else re-encoded.
    bool done = false;
    const auto finishGop = [&]() -> HRESULT {
        if (gop.empty())
            return S_OK;
        const int64_t a = gopBase, b = gopBase + int64_t(gop.size()) - 1;
        HRESULT r = S_OK;
        if (a > last) {
            done = true;
        } else if (b >= first) {
            began = true;
            const bool closed =
                gop.front().codingType == 1 && (gop.front().closedGop || gop.front().temporalReference == 0);
            if (closed && a >= first && b <= last) {
                r = writeCopied(gop);
                written += int64_t(gop.size());
            } else {
                r = reencode(!closed, std::max(a, first), std::min(b, last));
            }
            if (b >= last)
                done = true;
        }
        freeGop(previous);
        previous.swap(gop);
        previousBase = gopBase;
        gopBase = b + 1;
        return r;
    };

    AVPacket* packet = av_packet_alloc();
    if (!packet)
        hr = E_OUTOFMEMORY;
    bool ended = false;  // the whole source was read
    bool placed = false; // a GOP header came before any picture
    std::vector<AVPacket*> soundBefore;
    while (SUCCEEDED(hr) && !done) {
        const int read = av_read_frame(source.in, packet);
        if (read < 0) {
            hr = finishGop();
            ended = true;
            break;
        }
        if (packet->stream_index == soundIndex && soundIndex >= 0) {
            // Nothing is written before the source's pictures are known to be placeable.
            if (placed) {
                hr = takeSound(packet);
            } else if (AVPacket* kept = av_packet_clone(packet)) {
                soundBefore.push_back(kept);
            } else {
                hr = E_OUTOFMEMORY;
            }
            av_packet_unref(packet);
            continue;
        }
        if (packet->stream_index != source.stream) {
            av_packet_unref(packet);
            continue;
        }
        StoredPicture picture;
        if (!ParseStoredPicture(packet->data, packet->size, &picture)) {
            av_packet_unref(packet);
            continue;
        }
        if (picture.gopStart && !placed) {
            placed = true;
            for (AVPacket* p : soundBefore)
                if (SUCCEEDED(hr))
                    hr = takeSound(p);
        }
        if (picture.gopStart && SUCCEEDED(hr))
            hr = finishGop();
        if (done) {
            pictureAfter = true;
            av_packet_unref(packet);
            break;
        }
        // Pictures before the first GOP header cannot be placed: the source is not taken over.
        if (!picture.gopStart && gop.empty()) {
            av_packet_unref(packet);
            if (!began && previous.empty()) {
                hr = S_FALSE;
                break;
            }
            continue;
        }
        picture.packet = av_packet_clone(packet);
        av_packet_unref(packet);
        if (!picture.packet)
            hr = E_OUTOFMEMORY;
        else
            gop.push_back(picture);
    }
    // The rest of the range's sound, stored behind the pictures after it; the sound after the
    // last picture's end goes along only when no picture follows in the source.
    if (soundIndex >= 0 && packet) {
        while (SUCCEEDED(hr) && !ended && hr != S_FALSE) {
            if (av_read_frame(source.in, packet) < 0) {
                ended = true;
                break;
            }
            const bool sound = packet->stream_index == soundIndex;
            if (packet->stream_index == source.stream)
                pictureAfter = true;
            const bool beyond = sound && packet->pts != AV_NOPTS_VALUE && packet->pts >= soundTo;
            if (sound)
                hr = takeSound(packet);
            av_packet_unref(packet);
            if (beyond && pictureAfter)
                break;
        }
        if (!pictureAfter)
            for (AVPacket* p : soundAfter)
                if (SUCCEEDED(hr) && hr != S_FALSE)
                    hr = writeSound(p);
    }
    for (AVPacket* p : soundAfter)
        av_packet_free(&p);
    for (AVPacket* p : soundBefore)
        av_packet_free(&p);
    av_packet_free(&packet);
    freeGop(gop);
    freeGop(previous);
    avcodec_free_context(&decoder);
    av_frame_free(&decoded);
    if (hr == S_FALSE && began)
        hr = E_FAIL;
    if (SUCCEEDED(hr) && hr != S_FALSE && written != last - first + 1 &&
        !(toSourceEnd && ended && written > 0))
        hr = began ? E_FAIL : E_INVALIDARG;
    if (FAILED(hr) && SUCCEEDED(st.failure))
        st.failure = hr;
    return hr;
}
