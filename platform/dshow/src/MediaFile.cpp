#include "dshow/MediaFile.h"

#include "DisplayRotation.h"
#include "MpegPictureScan.h"
#include "dshow/vfw.h"
#include "imaging/ImageRecordLayouts.h"
#include "imaging/WaveRecordLayouts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <array>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace dshow {

namespace {

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
constexpr uint32_t Tag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

// The stream headers of an AVI file as stored, and a check of its index against the file.
// False for a file whose RIFF structure or headers are broken.
// The stream header ("strh") and the two stream formats ("strf") the probe reads: a bitmap
// information header for video, a wave format for audio.
namespace avistrh {
inline constexpr uint32_t kShortSize = 48; // without the frame rectangle
inline constexpr uint32_t kSize = 56;
inline constexpr recordfields::Field<uint32_t> Type{"strh_Type", 0};
inline constexpr recordfields::Field<uint32_t> Handler{"strh_Handler", 4};
inline constexpr recordfields::Field<uint32_t> Flags{"strh_Flags", 8};
inline constexpr recordfields::Field<uint16_t> Priority{"strh_Priority", 12};
inline constexpr recordfields::Field<uint16_t> Language{"strh_Language", 14};
inline constexpr recordfields::Field<uint32_t> InitialFrames{"strh_InitialFrames", 16};
inline constexpr recordfields::Field<uint32_t> Scale{"strh_Scale", 20};
inline constexpr recordfields::Field<uint32_t> Rate{"strh_Rate", 24};
inline constexpr recordfields::Field<uint32_t> Start{"strh_Start", 28};
inline constexpr recordfields::Field<uint32_t> Length{"strh_Length", 32};
inline constexpr recordfields::Field<uint32_t> SuggestedBufferSize{"strh_SuggestedBufferSize", 36};
inline constexpr recordfields::Field<uint32_t> Quality{"strh_Quality", 40};
inline constexpr recordfields::Field<uint32_t> SampleSize{"strh_SampleSize", 44};
inline constexpr recordfields::Field<int16_t> FrameLeft{"strh_FrameLeft", 48};
inline constexpr recordfields::Field<int16_t> FrameTop{"strh_FrameTop", 50};
inline constexpr recordfields::Field<int16_t> FrameRight{"strh_FrameRight", 52};
inline constexpr recordfields::Field<int16_t> FrameBottom{"strh_FrameBottom", 54};
inline constexpr recordfields::Span kFields[] = {
    Type.Info(),  Handler.Info(), Flags.Info(),  Priority.Info(), Language.Info(), InitialFrames.Info(),
    Scale.Info(), Rate.Info(),    Start.Info(),  Length.Info(),   SuggestedBufferSize.Info(),
    Quality.Info(), SampleSize.Info(), FrameLeft.Info(), FrameTop.Info(), FrameRight.Info(), FrameBottom.Info()};
} // namespace avistrh
RECORD_FIELDS_CHECK(avistrh);

bool ReadAviHeaders(FILE* f, std::vector<MediaStreamInfo>* streams, bool* isAvi) {
    *isAvi = false;
    if (fseeko(f, 0, SEEK_END) != 0)
        return false;
    const int64_t fileSize = ftello(f);
    if (fseeko(f, 0, SEEK_SET) != 0 || fileSize < 12)
        return true;
    uint8_t head[12];
    if (fread(head, 1, 12, f) != 12)
        return true;
    if (Le32(head) != Tag('R', 'I', 'F', 'F') || Le32(head + 8) != Tag('A', 'V', 'I', ' '))
        return true;
    *isAvi = true;
    const int64_t riffEnd = std::min<int64_t>(fileSize, 8 + int64_t(Le32(head + 4)));

    bool haveHeaders = false;
    int64_t moviStart = -1;
    int64_t moviEnd = -1;
    int64_t pos = 12;
    while (pos + 8 <= riffEnd) {
        uint8_t ck[12];
        if (fseeko(f, pos, SEEK_SET) != 0 || fread(ck, 1, 8, f) != 8)
            return false;
        const uint32_t id = Le32(ck);
        const int64_t size = Le32(ck + 4);
        const int64_t body = pos + 8;
        if (body + size > fileSize && id != Tag('L', 'I', 'S', 'T'))
            return false;
        if (id == Tag('L', 'I', 'S', 'T')) {
            if (size < 4 || fread(ck + 8, 1, 4, f) != 4)
                return false;
            const uint32_t kind = Le32(ck + 8);
            if (kind == Tag('h', 'd', 'r', 'l')) {
                if (body + size > fileSize || size > (64 << 20))
                    return false;
                std::vector<uint8_t> hdrl(size_t(size - 4));
                if (!hdrl.empty() && fread(hdrl.data(), 1, hdrl.size(), f) != hdrl.size())
                    return false;
                // The strl lists inside, each with its strh and strf.
                size_t p = 0;
                bool sawMain = false;
                while (p + 8 <= hdrl.size()) {
                    const uint32_t cid = Le32(&hdrl[p]);
                    const size_t csize = Le32(&hdrl[p + 4]);
                    if (csize > hdrl.size() - p - 8)
                        return false;
                    const uint8_t* c = &hdrl[p + 8];
                    if (cid == Tag('a', 'v', 'i', 'h'))
                        sawMain = csize >= 40;
                    if (cid == Tag('L', 'I', 'S', 'T') && csize >= 4 && Le32(c) == Tag('s', 't', 'r', 'l')) {
                        MediaStreamInfo s;
                        bool sawStrh = false;
                        size_t q = 4;
                        while (q + 8 <= csize) {
                            const uint32_t sid = Le32(c + q);
                            const size_t ssize = Le32(c + q + 4);
                            if (ssize > csize - q - 8)
                                return false;
                            const uint8_t* d = c + q + 8;
                            if (sid == Tag('s', 't', 'r', 'h')) {
                                if (ssize < avistrh::kShortSize)
                                    return false;
                                sawStrh = true;
                                s.type = avistrh::Type.Read(d);
                                s.handler = avistrh::Handler.Read(d);
                                s.flags = avistrh::Flags.Read(d);
                                s.priority = avistrh::Priority.Read(d);
                                s.language = avistrh::Language.Read(d);
                                s.initialFrames = avistrh::InitialFrames.Read(d);
                                s.scale = avistrh::Scale.Read(d);
                                s.rate = avistrh::Rate.Read(d);
                                s.start = avistrh::Start.Read(d);
                                s.length = avistrh::Length.Read(d);
                                s.suggestedBufferSize = avistrh::SuggestedBufferSize.Read(d);
                                s.quality = avistrh::Quality.Read(d);
                                s.sampleSize = avistrh::SampleSize.Read(d);
                                if (ssize >= avistrh::kSize) {
                                    s.frame.left = avistrh::FrameLeft.Read(d);
                                    s.frame.top = avistrh::FrameTop.Read(d);
                                    s.frame.right = avistrh::FrameRight.Read(d);
                                    s.frame.bottom = avistrh::FrameBottom.Read(d);
                                }
                            } else if (sid == Tag('s', 't', 'r', 'f') && sawStrh) {
                                if (s.type == Tag('v', 'i', 'd', 's')) {
                                    if (ssize < bmpinfo::kSize)
                                        return false;
                                    s.width = bmpinfo::Width.Read(d);
                                    s.height = bmpinfo::Height.Read(d);
                                    s.compression = bmpinfo::Compression.Read(d);
                                    if (s.width <= 0 || s.height == 0 || s.width > 32768 ||
                                        s.height > 32768 || s.height < -32768)
                                        return false;
                                    if (s.height < 0)
                                        s.height = -s.height;
                                } else if (s.type == Tag('a', 'u', 'd', 's') && ssize >= wavefmtex::kSizePcm) {
                                    s.channels = wavefmtex::Channels.Read(d);
                                    s.sampleRate = int32_t(wavefmtex::SamplesPerSec.Read(d));
                                }
                            }
                            q += 8 + ssize + (ssize & 1);
                        }
                        if (!sawStrh)
                            return false;
                        if (s.type == Tag('i', 'a', 'v', 's')) {
                            // Interleaved DV carries a DVINFO, no picture header: the picture is
                            // the DV system's, 625/50 or 525/60 by the stream's frame period
                            // (the frame rectangle where the writer gave one).
                            const bool pal = s.rate == 0 || uint64_t(s.scale) * 27 >= uint64_t(s.rate);
                            s.width = s.frame.right > s.frame.left ? s.frame.right - s.frame.left : 720;
                            s.height = s.frame.bottom > s.frame.top ? s.frame.bottom - s.frame.top
                                       : pal                        ? 576
                                                                    : 480;
                            s.frame = RECT{0, 0, s.width, s.height};
                        }
                        if (s.type == Tag('v', 'i', 'd', 's') && s.frame.right <= s.frame.left) {
                            s.frame = RECT{0, 0, s.width, s.height};
                        }
                        streams->push_back(s);
                    }
                    p += 8 + csize + (csize & 1);
                }
                if (!sawMain || streams->empty())
                    return false;
                haveHeaders = true;
            } else if (kind == Tag('m', 'o', 'v', 'i')) {
                moviStart = body;
                moviEnd = std::min(fileSize, body + size);
            }
        } else if (id == Tag('i', 'd', 'x', '1')) {
            // Every entry must lie inside the file, counted from the movi list or from the file.
            if (moviStart < 0 || size % 16 != 0)
                return false;
            std::vector<uint8_t> idx(size_t(std::min<int64_t>(size, 256 << 20)));
            if (!idx.empty() && fread(idx.data(), 1, idx.size(), f) != idx.size())
                return false;
            int64_t base = -1;
            for (size_t e = 0; e + 16 <= idx.size(); e += 16) {
                const int64_t off = Le32(&idx[e + 8]);
                const int64_t len = Le32(&idx[e + 12]);
                if (base < 0)
                    base = off < moviStart ? moviStart : 0;
                if (base + off + 8 + len > moviEnd)
                    return false;
            }
        }
        pos = body + size + (size & 1);
    }
    return haveHeaders && moviStart >= 0;
}

void QuietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

AVPixelFormat ToAv(MediaPixelFormat f) {
    switch (f) {
    case MediaPixelFormat::Bgr24:
        return AV_PIX_FMT_BGR24;
    case MediaPixelFormat::Yuy2:
        return AV_PIX_FMT_YUYV422;
    case MediaPixelFormat::Yv12:
        return AV_PIX_FMT_YUV420P;
    }
    return AV_PIX_FMT_NONE;
}

} // namespace

int MediaDecoderThreads() {
#if defined(__SANITIZE_THREAD__)
    return 1;
#else
    return 4;
#endif
}

int32_t MediaMinimumPitch(MediaPixelFormat format, int32_t width) {
    switch (format) {
    case MediaPixelFormat::Bgr24:
        return (3 * width + 3) & ~3;
    case MediaPixelFormat::Yuy2:
        return 2 * ((width + 1) & ~1);
    case MediaPixelFormat::Yv12:
        return (width + 1) & ~1;
    }
    return 0;
}

int64_t MediaPictureBytes(MediaPixelFormat format, int32_t width, int32_t height, int32_t pitch) {
    (void)width;
    if (format == MediaPixelFormat::Yv12) {
        const int64_t h2 = (height + 1) / 2;
        return int64_t(pitch) * height + 2 * int64_t(pitch / 2) * h2;
    }
    return int64_t(pitch) * height;
}

struct MediaFile::Impl {
    AVFormatContext* format = nullptr;
    std::vector<MediaStreamInfo> infos;
    bool isAvi = false;

    // A frame converted for the caller in the scaler's own rows (libswscale writes its rows in
    // whole blocks of pixels, past the row's end, so they are aligned and padded); the caller's
    // picture is copied from them at its width. A lent picture (lent) is converted straight into
    // the caller's layout instead: bottom-up BGR24 rows at the smallest pitch, after kLendRoom
    // bytes that are the borrower's.
    struct Converted {
        int64_t frame = -1; // -1: none (or being made)
        MediaPixelFormat format = MediaPixelFormat::Bgr24;
        int32_t askedWidth = 0, askedHeight = 0; // as asked (0: the decoder's size)
        bool lent = false;
        int32_t width = 0, height = 0;
        uint8_t* rows = nullptr;
        size_t size = 0;
        uint8_t* planes[4] = {};
        int strides[4] = {};
        bool Holds(int64_t n, MediaPixelFormat f, int32_t w, int32_t h, bool l) const {
            return frame >= 0 && frame == n && format == f && askedWidth == w && askedHeight == h && lent == l;
        }
        // The first byte of a lent picture (its last row, bottom-up).
        uint8_t* LentBits() const { return rows + kLendRoom; }
    };
    // Room before a lent picture for the borrower's header; the picture starts aligned.
    static constexpr size_t kLendRoom = 64;

    struct Video {
        int index = -1;
        AVCodecContext* codec = nullptr;
        std::vector<int64_t> pts; // time stamps of the frames, in order
        std::vector<uint8_t> key;
        AVFrame* frame = nullptr;
        int64_t cachedFrame = -1; // frame number held in frame
        int64_t nextGuess = -1;   // number the next output gets when it carries no time stamp
        bool positioned = false;  // the decoder runs forward from a seek
        bool eof = false;         // the file's last packet was read: the decoder drains
        int64_t starts = 0;       // seeks the decoder was started from
        SwsContext* sws = nullptr;
        std::array<int, 7> swsKey{}; // what sws was made for (ConverterFor)
        // The last two pictures converted, in the scaler's own rows: the one handed out last
        // and one more (the next frame read ahead, or the one before).
        Converted converted[2];
        int delivered = -1;     // the picture of converted handed out last
        int64_t lastAsked = -1; // the frame asked for last
        bool openFailed = false;
        // The decoder's pictures are of a width that cannot be lent (see Convert).
        bool unlendable = false;
        // Degrees clockwise that turn the decoded pictures upright; a turned picture goes through
        // planar 4:4:4 at its stored size (toPlanar into planar), is turned into upright, and is
        // converted from there.
        int rotation = 0;
        SwsContext* toPlanar = nullptr;
        AVFrame* planar = nullptr;
        AVFrame* upright = nullptr;
    };
    std::vector<Video> video; // one per stream (index -1 when not video)

    struct Audio {
        AVCodecContext* codec = nullptr;
        SwrContext* swr = nullptr;
        int64_t position = -1; // next sample frame held at the front of pending
        std::vector<int16_t> pending;
        bool eof = false;
        // How the place of the decoded sound is known after a seek: at the stream's start; from a
        // time stamp still to come (the first one skipped); from the time stamp just handed on.
        enum Anchor { kPlaced, kAtStart, kSkipTimed, kAwaitTimed, kTimed } anchor = kPlaced;
        int untrusted = 0; // packets since the seek with only counted time stamps
    };
    std::vector<Audio> audio;
    std::vector<int64_t> audioSamples; // per stream, counted over the packets when the file was scanned
    AVPacket* packet = nullptr;

    // The decoders, the demultiplexer and the pictures being made are the caller's or the
    // read-ahead's in turn (decoding); the pictures' marks and the one handed out (pictures) are
    // looked at without waiting for a decoder. decoding is always taken before pictures.
    std::mutex decoding;
    std::mutex pictures;
    // Reading frame after frame, the next frame is decoded and converted on a thread of the file
    // while the caller works on the one it has; a file whose sound is read reads nothing ahead
    // (the sound's place would depend on when the read-ahead ran).
    struct Ahead {
        bool wanted = false;
        int stream = -1;
        int64_t frame = -1;
        MediaPixelFormat format = MediaPixelFormat::Bgr24;
        int32_t width = 0, height = 0;
        bool lent = false;
        uint64_t round = 0;
    };
    std::thread aheadThread;
    std::mutex aheadLock;
    std::condition_variable aheadChanged;
    Ahead ahead;
    bool aheadStop = false;
    // Moved on by every frame the caller decodes itself and by every sound read: a read-ahead
    // asked for before is not done (the decoder has gone elsewhere).
    std::atomic<uint64_t> aheadRound{0};
    std::atomic<bool> soundRead{false};

    void StopReadingAhead() {
        if (!aheadThread.joinable())
            return;
        {
            std::lock_guard<std::mutex> l(aheadLock);
            aheadStop = true;
        }
        aheadChanged.notify_all();
        aheadThread.join();
    }
    void CancelReadAhead() {
        std::lock_guard<std::mutex> l(aheadLock);
        ahead.wanted = false;
        ++aheadRound;
    }
    void ReadAhead(int stream, int64_t frame, MediaPixelFormat format, int32_t width, int32_t height, bool lent) {
        {
            std::lock_guard<std::mutex> l(aheadLock);
            ahead = Ahead{true, stream, frame, format, width, height, lent, aheadRound.load()};
        }
        if (!aheadThread.joinable()) {
            try {
                aheadThread = std::thread([this] { RunReadAhead(); });
            } catch (const std::system_error&) {
                CancelReadAhead(); // read when asked
                return;
            }
        }
        aheadChanged.notify_all();
    }
    void RunReadAhead() {
        std::unique_lock<std::mutex> l(aheadLock);
        for (;;) {
            aheadChanged.wait(l, [&] { return aheadStop || ahead.wanted; });
            if (aheadStop)
                return;
            const Ahead job = ahead;
            ahead.wanted = false;
            l.unlock();
            {
                std::lock_guard<std::mutex> d(decoding);
                // A failure is the caller's to meet when it asks for the frame.
                HRESULT ignored = S_OK;
                if (!soundRead && job.round == aheadRound.load())
                    Convert(video[size_t(job.stream)], job.frame, job.format, job.width, job.height, job.lent,
                            &ignored);
            }
            l.lock();
        }
    }

    // The decoded picture turned upright (in planar 4:4:4), or null when it cannot be had.
    const AVFrame* Upright(Video& v, const AVFrame* src);
    // The frame converted (under decoding): a kept picture, or the frame decoded and converted
    // into the picture not handed out last. Null with *error set when it cannot be had.
    const Converted* Convert(Video& v, int64_t n, MediaPixelFormat format, int32_t width, int32_t height,
                             bool lent, HRESULT* error);
    // The picture for a request, kept or made on the caller's thread, marked as handed out, with
    // pictures held on return; *readNext tells whether the next frame is to be read ahead (once
    // the caller is done with the picture: the second of two frames in a row).
    const Converted* HandOut(int stream, int64_t frame, MediaPixelFormat format, int32_t width, int32_t height,
                             bool lent, std::unique_lock<std::mutex>& pictures, bool* readNext, HRESULT* error);

    ~Impl() {
        StopReadingAhead();
        for (auto& v : video) {
            av_frame_free(&v.frame);
            avcodec_free_context(&v.codec);
            sws_freeContext(v.sws);
            sws_freeContext(v.toPlanar);
            av_frame_free(&v.planar);
            av_frame_free(&v.upright);
            for (Converted& c : v.converted)
                av_freep(&c.rows);
        }
        for (auto& a : audio) {
            avcodec_free_context(&a.codec);
            swr_free(&a.swr);
        }
        av_packet_free(&packet);
        if (format)
            avformat_close_input(&format);
    }

    bool OpenVideoDecoder(Video& v) {
        if (v.codec)
            return true;
        if (v.openFailed)
            return false;
        const AVStream* st = format->streams[v.index];
        const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
        v.codec = dec ? avcodec_alloc_context3(dec) : nullptr;
        if (v.codec) {
            // Pictures up to the PAL size decode on one thread: frame after frame the next one is
            // decoded ahead beside the caller anyway, and the frame threads' hand-overs would cost
            // more than they save.
            const bool large = int64_t(st->codecpar->width) * st->codecpar->height > 720 * 576;
            v.codec->thread_count = large ? MediaDecoderThreads() : 1;
            v.codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        }
        if (!v.codec || avcodec_parameters_to_context(v.codec, st->codecpar) < 0 ||
            avcodec_open2(v.codec, dec, nullptr) < 0) {
            avcodec_free_context(&v.codec);
            v.openFailed = true;
            return false;
        }
        v.frame = av_frame_alloc();
        return v.frame != nullptr;
    }

    // The last key frame at or before frame n (-1 when none).
    static int64_t KeyFrameAtOrBefore(const Video& v, int64_t n) {
        for (int64_t f = std::min<int64_t>(n, int64_t(v.key.size()) - 1); f >= 0; --f)
            if (v.key[size_t(f)])
                return f;
        return -1;
    }

    int64_t FrameOfPts(const Video& v, int64_t pts) const {
        auto it = std::lower_bound(v.pts.begin(), v.pts.end(), pts);
        if (it != v.pts.end() && *it == pts)
            return it - v.pts.begin();
        return -1;
    }

    // Reads every packet once: each video stream's frames by time stamp (display order) with
    // their key marks; then goes back to the start. False when no video frame was found in a file
    // that has a video stream.
    bool ScanFrames() {
        bool anyVideo = false;
        std::vector<std::vector<std::pair<int64_t, uint8_t>>> found(video.size());
        for (auto& v : video)
            if (v.index >= 0) {
                anyVideo = true;
                v.pts.clear();
                v.key.clear();
            }
        bool anyAudio = false;
        for (unsigned i = 0; i < format->nb_streams; ++i)
            anyAudio = anyAudio || format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        if (!anyVideo && !anyAudio)
            return true;
        audioSamples.assign(video.size(), 0);
        std::vector<uint8_t> untimed(video.size(), 0);
        // MPEG-1/2 video's picture headers are followed on this same pass, in case its packets
        // turn out to carry no display time of their own (see below).
        std::vector<std::unique_ptr<MpegPictureTimes>> walks(video.size());
        if (MpegPictureWalkOn())
            for (size_t k = 0; k < video.size(); ++k)
                if (video[k].index >= 0) {
                    const AVCodecID id = format->streams[video[k].index]->codecpar->codec_id;
                    if (id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO)
                        walks[k] = std::make_unique<MpegPictureTimes>(FrameStep(video[k]));
                }
        while (av_read_frame(format, packet) >= 0) {
            const int k = packet->stream_index;
            if (k >= 0 && size_t(k) < walks.size() && walks[size_t(k)])
                walks[size_t(k)]->Packet(packet->data, size_t(packet->size), packet->pts, packet->dts);
            if (k >= 0 && unsigned(k) < format->nb_streams && packet->size > 0 &&
                format->streams[k]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                // Each packet is one frame of the codec: its samples, by its size or its time.
                const AVStream* st = format->streams[k];
                int64_t n = av_get_audio_frame_duration2(st->codecpar, packet->size);
                if (n <= 0 && packet->duration > 0 && st->codecpar->sample_rate > 0)
                    n = av_rescale_q(packet->duration, st->time_base,
                                     AVRational{1, st->codecpar->sample_rate});
                audioSamples[size_t(k)] += std::max<int64_t>(n, 0);
            }
            if (k >= 0 && size_t(k) < video.size() && video[size_t(k)].index >= 0 && packet->size > 0) {
                if (packet->pts != AV_NOPTS_VALUE)
                    found[size_t(k)].emplace_back(packet->pts, (packet->flags & AV_PKT_FLAG_KEY) ? 1 : 0);
                else
                    untimed[size_t(k)] = 1;
            }
            av_packet_unref(packet);
        }
        // Where packets carry no display time of their own (program streams stamp only some,
        // elementary streams none), the decoder tells each picture's time and whether it is key.
        // MPEG-1/2 video tells the same from its picture headers, without decoding.
        for (size_t k = 0; k < video.size(); ++k)
            if (untimed[k]) {
                found[k].clear();
                const bool walk = walks[k] != nullptr;
                if (walk && walks[k]->Finish(&found[k])) {
                    CountMpegTimesRoad(true);
                    continue;
                }
                if (walk)
                    CountMpegTimesRoad(false);
                found[k].clear();
                if (!DecodeTimes(video[k], &found[k]))
                    found[k].clear();
            }
        bool any = !anyVideo;
        for (size_t k = 0; k < video.size(); ++k) {
            auto& list = found[k];
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end(),
                                   [](const auto& a, const auto& b) { return a.first == b.first; }),
                       list.end());
            for (const auto& [t, key] : list) {
                video[k].pts.push_back(t);
                video[k].key.push_back(key);
            }
            any = any || !list.empty();
        }
        if (avformat_seek_file(format, -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE) < 0)
            av_seek_frame(format, -1, 0, AVSEEK_FLAG_BACKWARD);
        return any;
    }

    bool SeekToFirstByte() {
        return avformat_seek_file(format, -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE) >= 0 ||
               av_seek_frame(format, -1, 0, AVSEEK_FLAG_BACKWARD) >= 0;
    }

    // One frame of the video stream in its time base (1 when the rate is unknown).
    int64_t FrameStep(const Video& v) const {
        const AVStream* st = format->streams[v.index];
        const AVRational rate = st->r_frame_rate.num > 0 ? st->r_frame_rate : st->avg_frame_rate;
        return rate.num > 0 ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), st->time_base)) : 1;
    }

    // Decodes the whole stream once from the start: each picture's time and key mark, in
    // display order. The decoder is left flushed.
    bool DecodeTimes(Video& v, std::vector<std::pair<int64_t, uint8_t>>* out) {
        if (!OpenVideoDecoder(v))
            return false;
        if (!SeekToFirstByte())
            return false;
        avcodec_flush_buffers(v.codec);
        const int64_t step = FrameStep(v);
        int64_t last = AV_NOPTS_VALUE;
        const auto take = [&] {
            while (avcodec_receive_frame(v.codec, v.frame) == 0) {
                int64_t t = v.frame->best_effort_timestamp;
                if (t == AV_NOPTS_VALUE || (last != AV_NOPTS_VALUE && t <= last))
                    t = last == AV_NOPTS_VALUE ? 0 : last + step;
                last = t;
                out->emplace_back(t, v.frame->key_frame || v.frame->pict_type == AV_PICTURE_TYPE_I ? 1 : 0);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == v.index)
                avcodec_send_packet(v.codec, packet);
            av_packet_unref(packet);
            take();
        }
        avcodec_send_packet(v.codec, nullptr);
        take();
        avcodec_flush_buffers(v.codec);
        v.cachedFrame = -1;
        v.positioned = false;
        return true;
    }

    // Decodes until frame n is in v.frame; false when it cannot be had.
    bool Decode(Video& v, int64_t n, int64_t key) {
        if (v.cachedFrame == n)
            return true;
        // After the file's last packet the decoder still hands out the pictures it holds (frame
        // threads and reordering keep several): they follow on without a new start.
        const bool canContinue = v.positioned && v.cachedFrame < n && v.cachedFrame >= key - 1 &&
                                 (v.cachedFrame >= 0 || v.nextGuess == key);
        int64_t from = key;
        if (!canContinue) {
            // Streams without a whole index seek by time stamps only roughly: they start one key
            // frame earlier and skip pictures until one is known by its time stamp.
            if (!isAvi && key > 0) {
                from = key - 1;
                while (from > 0 && !v.key[size_t(from)])
                    --from;
            }
            // The first key frame is read from the start of the file: by its bytes where time stamps
            // are missing or jump (MPEG streams), by time where the container keeps an index (ASF,
            // QuickTime), whose byte 0 is no packet.
            const bool toStart = !isAvi && from == 0;
            const bool byBytes =
                format->iformat && (format->iformat->flags & (AVFMT_TS_DISCONT | AVFMT_NOTIMESTAMPS));
            if (toStart && byBytes
                    ? avformat_seek_file(format, -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE) < 0
                    : av_seek_frame(format, v.index, v.pts[size_t(from)], AVSEEK_FLAG_BACKWARD) < 0)
                return false;
            avcodec_flush_buffers(v.codec);
            ++v.starts;
            v.positioned = true;
            v.eof = false;
            v.cachedFrame = -1;
            v.nextGuess = isAvi ? key : -2;
        }
        // Enough packets to reach n from the key frame, with room for a decoder's delay.
        int64_t budget = (n - std::max<int64_t>(from, v.cachedFrame)) + 64;
        for (;;) {
            int r = avcodec_receive_frame(v.codec, v.frame);
            if (r == 0) {
                int64_t num = -1;
                if (v.frame->best_effort_timestamp != AV_NOPTS_VALUE)
                    num = FrameOfPts(v, v.frame->best_effort_timestamp);
                if (num < 0 && v.nextGuess == -2)
                    continue; // not yet known where the decoder stands
                if (num < 0)
                    num = v.nextGuess;
                v.nextGuess = num + 1;
                v.cachedFrame = num;
                if (num == n)
                    return true;
                if (num > n)
                    return false; // frame n itself did not decode
                continue;
            }
            if (r != AVERROR(EAGAIN) || v.eof) {
                v.eof = true;
                v.positioned = false;
                return false;
            }
            if (budget-- <= 0) {
                v.positioned = false;
                return false;
            }
            r = av_read_frame(format, packet);
            if (r < 0) {
                avcodec_send_packet(v.codec, nullptr);
                v.eof = true;
                continue;
            }
            if (packet->stream_index == v.index) {
                if (avcodec_send_packet(v.codec, packet) < 0) {
                    // A packet the decoder refuses stands for its frame: that frame fails.
                    const int64_t num = packet->pts != AV_NOPTS_VALUE ? FrameOfPts(v, packet->pts) : -1;
                    if (num >= 0)
                        v.nextGuess = num + 1;
                    if (num == n) {
                        av_packet_unref(packet);
                        v.cachedFrame = -1;
                        v.positioned = false;
                        return false;
                    }
                }
            } else {
                budget++;
            }
            av_packet_unref(packet);
        }
    }
};

MediaFile::MediaFile(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
MediaFile::~MediaFile() = default;

std::unique_ptr<MediaFile> MediaFile::Open(const char* path, HRESULT* error) {
    auto fail = [&](HRESULT hr) -> std::unique_ptr<MediaFile> {
        if (error)
            *error = hr;
        return nullptr;
    };
    if (!path || !*path)
        return fail(AVIERR_FILEOPEN);
    QuietLibraries();
    auto impl = std::make_unique<Impl>();
    {
        FILE* f = fopen(path, "rb");
        if (!f)
            return fail(AVIERR_FILEOPEN);
        const bool ok = ReadAviHeaders(f, &impl->infos, &impl->isAvi);
        fclose(f);
        if (!ok)
            return fail(AVIERR_BADFORMAT);
    }
    if (avformat_open_input(&impl->format, path, nullptr, nullptr) < 0)
        return fail(AVIERR_BADFORMAT);
    if (!impl->isAvi && avformat_find_stream_info(impl->format, nullptr) < 0)
        return fail(AVIERR_BADFORMAT);
    AVFormatContext* fc = impl->format;
    if (impl->isAvi && impl->infos.size() != fc->nb_streams)
        return fail(AVIERR_BADFORMAT);
    if (!impl->isAvi) {
        for (unsigned i = 0; i < fc->nb_streams; ++i) {
            const AVStream* st = fc->streams[i];
            MediaStreamInfo s;
            s.handler = st->codecpar->codec_tag;
            if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                s.type = Tag('v', 'i', 'd', 's');
                AVRational r = st->r_frame_rate.num > 0 ? st->r_frame_rate : st->avg_frame_rate;
                s.rate = uint32_t(std::max(r.num, 0));
                s.scale = uint32_t(std::max(r.den, 0));
                s.width = st->codecpar->width;
                s.height = st->codecpar->height;
                s.frame = RECT{0, 0, s.width, s.height};
                s.compression = st->codecpar->codec_tag;
            } else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                s.type = Tag('a', 'u', 'd', 's');
                s.rate = uint32_t(std::max(st->codecpar->sample_rate, 0));
                s.scale = 1;
                s.sampleRate = st->codecpar->sample_rate;
                s.channels = st->codecpar->ch_layout.nb_channels;
                if (st->duration > 0)
                    s.length =
                        uint32_t(av_rescale_q(st->duration, st->time_base, AVRational{1, s.sampleRate}));
            }
            impl->infos.push_back(s);
        }
    }
    impl->video.resize(fc->nb_streams);
    impl->audio.resize(fc->nb_streams);
    impl->packet = av_packet_alloc();
    if (!impl->packet)
        return fail(AVIERR_MEMORY);
    for (unsigned i = 0; i < fc->nb_streams; ++i) {
        AVStream* st = fc->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        auto& v = impl->video[i];
        v.index = int(i);
        v.rotation = impl->isAvi ? 0 : DisplayRotationOf(st);
        if (v.rotation == 90 || v.rotation == 270) {
            MediaStreamInfo& s = impl->infos[i];
            std::swap(s.width, s.height);
            s.frame = RECT{0, 0, s.width, s.height};
        }
        const int entries = avformat_index_get_entries_count(st);
        for (int e = 0; e < entries; ++e) {
            const AVIndexEntry* ie = avformat_index_get_entry(st, e);
            if (!ie || ie->size <= 0)
                continue; // an empty chunk repeats the frame before it: no frame of its own
            v.pts.push_back(ie->timestamp);
            v.key.push_back((ie->flags & AVINDEX_KEYFRAME) ? 1 : 0);
        }
        if (impl->isAvi && !std::is_sorted(v.pts.begin(), v.pts.end()))
            return fail(AVIERR_BADFORMAT);
    }
    // Other containers (MPEG program and transport streams, elementary streams) keep no whole
    // index: their frames are found by reading every packet once, and put in display order.
    if (!impl->isAvi && !impl->ScanFrames())
        return fail(AVIERR_BADFORMAT);
    if (!impl->isAvi)
        for (unsigned i = 0; i < fc->nb_streams; ++i) {
            const AVStream* st = fc->streams[i];
            auto& v = impl->video[i];
            if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && i < impl->audioSamples.size() &&
                impl->audioSamples[i] > 0)
                impl->infos[i].length = uint32_t(std::min<int64_t>(impl->audioSamples[i], UINT32_MAX));
            if (v.index < 0)
                continue;
            MediaStreamInfo& s = impl->infos[i];
            s.length = uint32_t(v.pts.size());
            if (!v.pts.empty() && s.scale > 0 && st->time_base.den > 0)
                s.start = uint32_t(std::max<int64_t>(
                    0, av_rescale_q_rnd(v.pts.front(), st->time_base, AVRational{int(s.scale), int(s.rate)},
                                        AV_ROUND_NEAR_INF)));
        }
    if (error)
        *error = S_OK;
    return std::unique_ptr<MediaFile>(new MediaFile(std::move(impl)));
}

std::string MediaFile::ContainerName() const {
    return m_impl->format && m_impl->format->iformat && m_impl->format->iformat->name
               ? m_impl->format->iformat->name
               : "";
}

int64_t MediaFile::FrameTimeUs(int stream, int64_t frame) const {
    if (stream < 0 || size_t(stream) >= m_impl->video.size() || m_impl->video[size_t(stream)].index < 0)
        return -1;
    const auto& v = m_impl->video[size_t(stream)];
    if (frame < 0 || frame >= int64_t(v.pts.size()))
        return -1;
    return av_rescale_q(v.pts[size_t(frame)], m_impl->format->streams[stream]->time_base,
                        AVRational{1, 1000000});
}

int64_t MediaFile::StreamStartUs(int stream) const {
    if (stream < 0 || stream >= StreamCount())
        return 0;
    if (m_impl->video[size_t(stream)].index >= 0)
        return std::max<int64_t>(0, FrameTimeUs(stream, 0));
    const AVStream* st = m_impl->format->streams[stream];
    return st->start_time == AV_NOPTS_VALUE
               ? 0
               : av_rescale_q(st->start_time, st->time_base, AVRational{1, 1000000});
}

int MediaFile::StreamCount() const {
    return int(m_impl->infos.size());
}

const MediaStreamInfo& MediaFile::Stream(int index) const {
    return m_impl->infos[size_t(index)];
}

int64_t MediaFile::FrameCount(int stream) const {
    if (stream < 0 || stream >= StreamCount() || m_impl->video[size_t(stream)].index < 0)
        return -1;
    return int64_t(m_impl->video[size_t(stream)].pts.size());
}

bool MediaFile::IsKeyFrame(int stream, int64_t frame) const {
    const int64_t n = FrameCount(stream);
    return frame >= 0 && frame < n && m_impl->video[size_t(stream)].key[size_t(frame)] != 0;
}

int64_t MediaFile::PrecedingKeyFrame(int stream, int64_t frame) const {
    const int64_t n = FrameCount(stream);
    if (n <= 0 || frame < 0)
        return -1;
    return Impl::KeyFrameAtOrBefore(m_impl->video[size_t(stream)], frame);
}

int64_t MediaFile::NextKeyFrame(int stream, int64_t frame) const {
    const int64_t n = FrameCount(stream);
    for (int64_t f = std::max<int64_t>(frame + 1, 0); f < n; ++f)
        if (m_impl->video[size_t(stream)].key[size_t(f)])
            return f;
    return -1;
}

int64_t MediaFile::DecoderStarts(int stream) const {
    if (stream < 0 || size_t(stream) >= m_impl->video.size() || m_impl->video[size_t(stream)].index < 0)
        return -1;
    std::lock_guard<std::mutex> d(m_impl->decoding);
    return m_impl->video[size_t(stream)].starts;
}

namespace {

// A frame of the size in the format, kept while its size stays; false when it cannot be had.
bool KeepFrame(AVFrame** frame, int32_t width, int32_t height, AVPixelFormat format) {
    if (*frame && (*frame)->width == width && (*frame)->height == height && (*frame)->format == format)
        return true;
    av_frame_free(frame);
    *frame = av_frame_alloc();
    if (!*frame)
        return false;
    (*frame)->width = width;
    (*frame)->height = height;
    (*frame)->format = format;
    if (av_frame_get_buffer(*frame, 0) < 0) {
        av_frame_free(frame);
        return false;
    }
    return true;
}

// One plane of w x h turned by the degrees clockwise into to.
void TurnPlane(const uint8_t* from, int fromPitch, int32_t w, int32_t h, int rotation, uint8_t* to,
               int toPitch) {
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = from + int64_t(y) * fromPitch;
        for (int32_t x = 0; x < w; ++x) {
            // Where the stored pixel (x, y) lands in the turned picture.
            int32_t tx = x, ty = y;
            if (rotation == 90)
                tx = h - 1 - y, ty = x;
            else if (rotation == 180)
                tx = w - 1 - x, ty = h - 1 - y;
            else if (rotation == 270)
                tx = y, ty = w - 1 - x;
            to[int64_t(ty) * toPitch + tx] = row[x];
        }
    }
}

} // namespace

const AVFrame* MediaFile::Impl::Upright(Video& v, const AVFrame* src) {
    const int32_t w = src->width, h = src->height;
    const bool across = v.rotation == 90 || v.rotation == 270;
    v.toPlanar = sws_getCachedContext(v.toPlanar, w, h, AVPixelFormat(src->format), w, h, AV_PIX_FMT_YUV444P,
                                      SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!v.toPlanar || !KeepFrame(&v.planar, w, h, AV_PIX_FMT_YUV444P) ||
        !KeepFrame(&v.upright, across ? h : w, across ? w : h, AV_PIX_FMT_YUV444P) ||
        av_frame_make_writable(v.planar) < 0 || av_frame_make_writable(v.upright) < 0)
        return nullptr;
    if (sws_scale(v.toPlanar, src->data, src->linesize, 0, h, v.planar->data, v.planar->linesize) != h)
        return nullptr;
    for (int p = 0; p < 3; ++p)
        TurnPlane(v.planar->data[p], v.planar->linesize[p], w, h, v.rotation, v.upright->data[p],
                  v.upright->linesize[p]);
    return v.upright;
}

namespace {

// The slice threads of the scaler into the format: into RGB pictures of at least 320 x 240 (the
// costly road: the colour at every pixel, exactly rounded; a scan of a small clip's scenes spends
// most of its time there) up to eight, each making its band of rows, with the same result as
// one; one for the others, so that the many small pictures of thumbnails and previews keep no
// idle threads. The thread sanitizer's build scales on one: the
// slice threads hand their rows back through atomics inside FFmpeg, which is not instrumented.
int SliceThreadsFor(AVPixelFormat dstFormat, int dstW, int dstH) {
#if defined(__SANITIZE_THREAD__)
    (void)dstFormat, (void)dstW, (void)dstH;
    return 1;
#else
    if (dstFormat != AV_PIX_FMT_BGR24 || int64_t(dstW) * dstH < 320 * 240)
        return 1;
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
#endif
}

// The scaler for one conversion, kept while the sizes, formats and flags stay; made anew
// otherwise, with its slice threads (SliceThreadsFor).
SwsContext* ConverterFor(SwsContext* kept, std::array<int, 7>* key, int srcW, int srcH, AVPixelFormat srcFormat,
                         int dstW, int dstH, AVPixelFormat dstFormat, int flags) {
    const std::array<int, 7> wanted{srcW, srcH, int(srcFormat), dstW, dstH, int(dstFormat), flags};
    if (kept && *key == wanted)
        return kept;
    sws_freeContext(kept);
    *key = {};
    SwsContext* c = sws_alloc_context();
    if (!c)
        return nullptr;
    const int threads = SliceThreadsFor(dstFormat, dstW, dstH);
    if (av_opt_set_int(c, "srcw", srcW, 0) < 0 || av_opt_set_int(c, "srch", srcH, 0) < 0 ||
        av_opt_set_int(c, "src_format", srcFormat, 0) < 0 || av_opt_set_int(c, "dstw", dstW, 0) < 0 ||
        av_opt_set_int(c, "dsth", dstH, 0) < 0 || av_opt_set_int(c, "dst_format", dstFormat, 0) < 0 ||
        av_opt_set_int(c, "sws_flags", flags, 0) < 0 || av_opt_set_int(c, "threads", threads, 0) < 0 ||
        sws_init_context(c, nullptr, nullptr) < 0) {
        sws_freeContext(c);
        return nullptr;
    }
    *key = wanted;
    return c;
}

void KeepRows(void*, uint8_t*) {} // the rows are the picture's, freed with it

// The source converted into the planes of rows (dstH rows of the format). A scaler with slice
// threads is handed whole frames: only then does it share the rows out among them (the plain
// call converts on the caller's thread alone).
bool ScaleInto(SwsContext* c, const AVFrame* src, uint8_t* rows, size_t size, uint8_t* const planes[4],
               const int strides[4], int32_t dstW, int32_t dstH, AVPixelFormat format) {
    if (SliceThreadsFor(format, dstW, dstH) <= 1)
        return sws_scale(c, src->data, src->linesize, 0, src->height, planes, strides) == dstH;
    AVFrame* dst = av_frame_alloc();
    if (!dst)
        return false;
    dst->buf[0] = av_buffer_create(rows, size, KeepRows, nullptr, 0);
    for (int p = 0; p < 4; ++p) {
        dst->data[p] = planes[p];
        dst->linesize[p] = strides[p];
    }
    dst->width = dstW;
    dst->height = dstH;
    dst->format = format;
    const bool done = dst->buf[0] && sws_scale_frame(c, dst, src) >= 0;
    av_frame_free(&dst);
    return done;
}

} // namespace

const MediaFile::Impl::Converted* MediaFile::Impl::Convert(Video& v, int64_t n, MediaPixelFormat format,
                                                          int32_t width, int32_t height, bool lent,
                                                          HRESULT* error) {
    int target = -1;
    {
        std::lock_guard<std::mutex> l(pictures);
        for (int k = 0; k < 2; ++k)
            if (v.converted[k].Holds(n, format, width, height, lent))
                return &v.converted[k];
        // The picture handed out last stays: the caller may ask for it again.
        target = v.delivered == 0 ? 1 : 0;
        v.converted[target].frame = -1;
    }
    *error = E_FAIL;
    if (!OpenVideoDecoder(v))
        return nullptr;
    const int64_t key = KeyFrameAtOrBefore(v, n);
    const bool decoded = key >= 0 && Decode(v, n, key);
    for (auto& a : audio) // the audio packets read past are gone
        a.position = -1;
    if (!decoded)
        return nullptr;
    const AVFrame* src = v.frame;
    if (src->width <= 0 || src->height <= 0)
        return nullptr;
    if (v.rotation != 0 && !(src = Upright(v, src)))
        return nullptr;
    const int32_t outWidth = width > 0 && height > 0 ? width : src->width;
    const int32_t outHeight = width > 0 && height > 0 ? height : src->height;
    const AVPixelFormat out = ToAv(format);
    // A picture into RGB takes its colour at every pixel, interpolated from the subsampled
    // planes: the scaler's default road shares one chroma sample between neighbouring pixels, and
    // every picture the engine composes, scales and writes from it keeps the coarser colour.
    const int flags =
        format == MediaPixelFormat::Bgr24 ? SWS_BICUBIC | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND : SWS_BICUBIC;
    v.sws = ConverterFor(v.sws, &v.swsKey, src->width, src->height, AVPixelFormat(src->format), outWidth,
                         outHeight, out, flags);
    if (!v.sws)
        return nullptr;
    Converted& c = v.converted[target];
    int strides[4] = {};
    if (av_image_fill_linesizes(strides, out, outWidth) < 0)
        return nullptr;
    const int planeCount = lent ? 1 : av_pix_fmt_count_planes(out);
    size_t planeOffset[4] = {};
    size_t total = 0;
    if (lent) {
        // The scaler's converters write rows in whole blocks of up to 16 pixels; only rows that
        // end on a block, at the smallest pitch, get nothing written past their end.
        if (format != MediaPixelFormat::Bgr24 || outWidth % 16 != 0) {
            *error = S_FALSE;
            return nullptr;
        }
        // Bottom-up at the smallest pitch: the scaler starts at the last stored row and steps back.
        const int32_t pitch = MediaMinimumPitch(format, outWidth);
        strides[0] = -pitch;
        planeOffset[0] = kLendRoom + size_t(pitch) * size_t(outHeight - 1);
        total = kLendRoom + size_t(pitch) * size_t(outHeight);
    }
    for (int p = 0; p < planeCount && !lent; ++p) {
        strides[p] = FFALIGN(strides[p], 64) + 64;
        planeOffset[p] = total;
        const int rows = p == 0 ? outHeight : -((-outHeight) >> 1); // 4:2:0 chroma: half the rows, rounded up
        total += size_t(strides[p]) * size_t(rows + 1);
    }
    if (c.size < total) {
        av_freep(&c.rows);
        c.rows = static_cast<uint8_t*>(av_malloc(total));
        c.size = c.rows ? total : 0;
        if (!c.rows) {
            *error = E_OUTOFMEMORY;
            return nullptr;
        }
    }
    for (int p = 0; p < 4; ++p) {
        c.planes[p] = p < planeCount ? c.rows + planeOffset[p] : nullptr;
        c.strides[p] = p < planeCount ? strides[p] : 0;
    }
    if (!ScaleInto(v.sws, src, c.rows, c.size, c.planes, c.strides, outWidth, outHeight, out))
        return nullptr;
    std::lock_guard<std::mutex> l(pictures);
    c.format = format;
    c.askedWidth = width;
    c.askedHeight = height;
    c.lent = lent;
    c.width = outWidth;
    c.height = outHeight;
    c.frame = n;
    *error = S_OK;
    return &c;
}

const MediaFile::Impl::Converted* MediaFile::Impl::HandOut(int stream, int64_t frame, MediaPixelFormat format,
                                                          int32_t width, int32_t height, bool lent,
                                                          std::unique_lock<std::mutex>& picturesHeld,
                                                          bool* readNext, HRESULT* error) {
    Video& v = video[size_t(stream)];
    // A picture kept (the one read ahead, or one asked for again) is handed out without waiting
    // for the decoder; any other is made on this thread.
    std::unique_lock<std::mutex> decodingHeld(decoding, std::defer_lock);
    // Once sound is read from the file, a kept picture too is had under the decoder's lock and
    // sends the sound's reading back to its place, as a decoded one does.
    if (soundRead)
        decodingHeld.lock();
    picturesHeld = std::unique_lock<std::mutex>(pictures);
    const Converted* c = nullptr;
    for (const Converted& k : v.converted)
        if (k.Holds(frame, format, width, height, lent))
            c = &k;
    if (!c) {
        picturesHeld.unlock();
        CancelReadAhead();
        if (!decodingHeld.owns_lock())
            decodingHeld.lock();
        c = Convert(v, frame, format, width, height, lent, error);
        if (!c)
            return nullptr;
        picturesHeld.lock();
    } else if (decodingHeld.owns_lock()) {
        for (auto& a : audio)
            a.position = -1;
    }
    v.delivered = int(c - v.converted);
    const bool sequential = v.lastAsked >= 0 && frame == v.lastAsked + 1;
    v.lastAsked = frame;
    // The picture read ahead is the one not handed out: the one handed out stays as it is until
    // the next request.
    *readNext = sequential && frame + 1 < int64_t(v.pts.size()) && !soundRead;
    *error = S_OK;
    return c;
}

HRESULT MediaFile::GetVideoFrame(int stream, int64_t frame, MediaPixelFormat format, uint8_t* dst,
                                 int32_t pitch, int32_t width, int32_t height) {
    const int64_t n = FrameCount(stream);
    if (n < 0 || frame < 0 || frame >= n || !dst)
        return E_INVALIDARG;
    if (width <= 0 || height <= 0)
        width = height = 0;
    std::unique_lock<std::mutex> pictures;
    HRESULT hr = E_FAIL;
    bool readNext = false;
    const Impl::Converted* c = m_impl->HandOut(stream, frame, format, width, height, false, pictures, &readNext, &hr);
    if (!c)
        return hr;
    if (pitch < MediaMinimumPitch(format, c->width))
        return E_INVALIDARG;
    const int32_t w = c->width, h = c->height;
    uint8_t* const* planes = c->planes;
    const int* strides = c->strides;
    switch (format) {
    case MediaPixelFormat::Bgr24: // bottom-up: the first stored row is the picture's last
        av_image_copy_plane(dst + int64_t(pitch) * (h - 1), -pitch, planes[0], strides[0], 3 * w, h);
        break;
    case MediaPixelFormat::Yuy2:
        av_image_copy_plane(dst, pitch, planes[0], strides[0], MediaMinimumPitch(format, w), h);
        break;
    case MediaPixelFormat::Yv12: { // Y, then V, then U
        const int32_t cp = pitch / 2;
        const int32_t cw = (w + 1) / 2;
        const int32_t ch = (h + 1) / 2;
        uint8_t* v0 = dst + int64_t(pitch) * h;
        uint8_t* u0 = v0 + int64_t(cp) * ch;
        av_image_copy_plane(dst, pitch, planes[0], strides[0], w, h);
        av_image_copy_plane(u0, cp, planes[1], strides[1], cw, ch);
        av_image_copy_plane(v0, cp, planes[2], strides[2], cw, ch);
        break;
    }
    }
    pictures.unlock();
    if (readNext)
        m_impl->ReadAhead(stream, frame + 1, format, width, height, false);
    return S_OK;
}

uint8_t* MediaFile::LendVideoFrame(int stream, int64_t frame, size_t room, HRESULT* error) {
    HRESULT ignored = S_OK;
    HRESULT& hr = error ? *error : ignored;
    const int64_t n = FrameCount(stream);
    hr = E_INVALIDARG;
    if (n < 0 || frame < 0 || frame >= n || room > Impl::kLendRoom)
        return nullptr;
    Impl::Video& v = m_impl->video[size_t(stream)];
    // Pictures of a width the conversion refused once are not asked for in place again.
    if (v.unlendable) {
        hr = S_FALSE;
        return nullptr;
    }
    std::unique_lock<std::mutex> pictures;
    bool readNext = false;
    const Impl::Converted* c =
        m_impl->HandOut(stream, frame, MediaPixelFormat::Bgr24, 0, 0, true, pictures, &readNext, &hr);
    if (!c) {
        v.unlendable = hr == S_FALSE;
        return nullptr;
    }
    uint8_t* bits = c->LentBits();
    pictures.unlock();
    if (readNext)
        m_impl->ReadAhead(stream, frame + 1, MediaPixelFormat::Bgr24, 0, 0, true);
    return bits;
}

void MediaFile::HandedOutSize(int stream, int32_t* width, int32_t* height) const {
    int32_t w = 0, h = 0;
    if (stream >= 0 && size_t(stream) < m_impl->video.size()) {
        std::lock_guard<std::mutex> l(m_impl->pictures);
        const Impl::Video& v = m_impl->video[size_t(stream)];
        if (v.delivered >= 0 && v.converted[v.delivered].frame >= 0)
            w = v.converted[v.delivered].width, h = v.converted[v.delivered].height;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

HRESULT MediaFile::ReadAudio(int stream, int64_t first, int16_t* dst, int64_t count, int64_t* read) {
    if (read)
        *read = 0;
    if (stream < 0 || stream >= StreamCount() || !dst || count < 0 || first < 0)
        return E_INVALIDARG;
    AVFormatContext* fc = m_impl->format;
    AVStream* st = fc->streams[stream];
    if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        return E_INVALIDARG;
    Impl::Audio& a = m_impl->audio[size_t(stream)];
    // Reading sound stops the reading ahead: the demultiplexer is the sound's from now on.
    m_impl->soundRead = true;
    m_impl->CancelReadAhead();
    std::lock_guard<std::mutex> decoding(m_impl->decoding);
    // A fresh decoder after every move: a flushed one still carries the sound of the place it left.
    const auto openDecoder = [&] {
        avcodec_free_context(&a.codec);
        const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
        a.codec = dec ? avcodec_alloc_context3(dec) : nullptr;
        if (!a.codec || avcodec_parameters_to_context(a.codec, st->codecpar) < 0 ||
            avcodec_open2(a.codec, dec, nullptr) < 0) {
            avcodec_free_context(&a.codec);
            return false;
        }
        return true;
    };
    if (!a.codec && !openDecoder())
        return E_FAIL;
    const int channels = a.codec->ch_layout.nb_channels;
    const int rate = a.codec->sample_rate;
    if (channels <= 0 || rate <= 0)
        return E_FAIL;
    // Sample 0 is the stream's first: its time stamps count from the stream's start.
    const int64_t origin = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    // Positions the demultiplexer `back` samples before the wanted one (or at the stream's start).
    // After a seek into the middle the first time stamp may belong to a frame cut by the seek, and
    // the times the demultiplexer counts on from it are off by that frame: the place is taken from
    // the next time stamp a packet carries of its own.
    const auto seekBefore = [&](int64_t back) {
        const int64_t at = std::max<int64_t>(0, first - back);
        const int64_t ts = origin + av_rescale_q(at, AVRational{1, rate}, st->time_base);
        if (at > 0 && av_seek_frame(fc, stream, ts, AVSEEK_FLAG_BACKWARD) >= 0) {
            a.anchor = Impl::Audio::kSkipTimed;
        } else {
            if (av_seek_frame(fc, stream, origin, AVSEEK_FLAG_BACKWARD) < 0 &&
                avformat_seek_file(fc, -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE) < 0)
                return false;
            a.anchor = Impl::Audio::kAtStart;
        }
        if (!openDecoder())
            return false;
        a.pending.clear();
        a.position = -1;
        a.eof = false;
        a.untrusted = 0;
        return true;
    };
    int64_t back = 0; // how far before the wanted sample the last seek aimed
    if (a.position != first && !seekBefore(back))
        return E_FAIL;
    AVFrame* frame = av_frame_alloc();
    if (!frame)
        return E_OUTOFMEMORY;
    int64_t done = 0;
    HRESULT hr = S_OK;
    while (done < count) {
        // Hand out what is pending from the wanted sample on.
        if (a.position >= 0 && !a.pending.empty()) {
            const int64_t have = int64_t(a.pending.size()) / channels;
            if (a.position + have <= first) {
                a.position += have;
                a.pending.clear();
            } else {
                const int64_t skip = std::max<int64_t>(0, first + done - a.position);
                const int64_t take = std::min(have - skip, count - done);
                std::memcpy(dst + done * channels, a.pending.data() + skip * channels,
                            size_t(take * channels) * sizeof(int16_t));
                done += take;
                a.pending.erase(a.pending.begin(), a.pending.begin() + (skip + take) * channels);
                a.position += skip + take;
                continue;
            }
        }
        int r = avcodec_receive_frame(a.codec, frame);
        if (r == 0) {
            if (a.position < 0) {
                if (a.anchor != Impl::Audio::kAtStart && frame->pts == AV_NOPTS_VALUE) {
                    av_frame_unref(frame); // decoded only to fill the decoder's history
                    continue;
                }
                a.position = a.anchor == Impl::Audio::kAtStart
                                 ? 0
                                 : av_rescale_q_rnd(frame->pts - origin, st->time_base, AVRational{1, rate},
                                                    AV_ROUND_NEAR_INF);
                a.anchor = Impl::Audio::kPlaced;
                // A seek by time stamps lands near the place, not always before it: further back.
                if (a.position > first + done && done == 0 && first > 0 && back < int64_t(rate) * 64) {
                    av_frame_unref(frame);
                    back = back * 2 + rate / 2;
                    if (!seekBefore(back)) {
                        hr = E_FAIL;
                        break;
                    }
                    continue;
                }
                a.position = std::max<int64_t>(a.position, 0);
            }
            a.swr = swr_alloc();
            if (!a.swr ||
                swr_alloc_set_opts2(&a.swr, &frame->ch_layout, AV_SAMPLE_FMT_S16, rate, &frame->ch_layout,
                                    AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
                swr_init(a.swr) < 0) {
                swr_free(&a.swr);
                hr = E_FAIL;
                break;
            }
            const size_t base = a.pending.size();
            a.pending.resize(base + size_t(frame->nb_samples) * size_t(channels));
            uint8_t* out = reinterpret_cast<uint8_t*>(a.pending.data() + base);
            const int got = swr_convert(a.swr, &out, frame->nb_samples,
                                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            swr_free(&a.swr);
            a.pending.resize(base + size_t(std::max(got, 0)) * size_t(channels));
            av_frame_unref(frame);
            continue;
        }
        if (r != AVERROR(EAGAIN) || a.eof) {
            // A seek that landed behind the stream's last sound: further back.
            if (a.eof && a.position < 0 && done == 0 && first > 0 && back < int64_t(rate) * 64) {
                back = back * 2 + rate / 2;
                if (seekBefore(back))
                    continue;
                hr = E_FAIL;
            }
            break;
        }
        AVPacket* pkt = m_impl->packet;
        r = av_read_frame(fc, pkt);
        if (r < 0) {
            avcodec_send_packet(a.codec, nullptr);
            a.eof = true;
            continue;
        }
        if (pkt->stream_index == stream) {
            if (a.anchor == Impl::Audio::kSkipTimed || a.anchor == Impl::Audio::kAwaitTimed) {
                // Time stamps of a packet's own (a position in the file with it) place the sound;
                // the first after the seek and the ones counted on from it do not.
                const bool own = pkt->pts != AV_NOPTS_VALUE && (pkt->pos >= 0 || ++a.untrusted > 64);
                if (own && a.anchor == Impl::Audio::kSkipTimed)
                    a.anchor = Impl::Audio::kAwaitTimed;
                else if (own)
                    a.anchor = Impl::Audio::kTimed;
                if (!own || a.anchor == Impl::Audio::kAwaitTimed)
                    pkt->pts = pkt->dts = AV_NOPTS_VALUE;
            }
            avcodec_send_packet(a.codec, pkt);
        }
        av_packet_unref(pkt);
    }
    av_frame_free(&frame);
    // Video decoders lose their place when audio reading moves the demultiplexer.
    for (auto& v : m_impl->video)
        v.positioned = false;
    if (read)
        *read = done;
    return hr;
}

} // namespace dshow
