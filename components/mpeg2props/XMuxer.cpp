// The program-stream multiplexer: libavcodec's parsers cut the elementary streams into frames,
// the frames get their time stamps from the frame rate and the temporal reference (video) or
// the sample count (audio), and libavformat's "dvd" muxer writes the packs into an AVIOContext
// whose write routine hands them to the caller.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <deque>
#include <new>
#include <vector>

#include "mpeg2props/XMuxer.h"

#include "imaging/MpegAudio.h"

namespace {

// The first time stamp: the muxer's preload ahead of it.
constexpr int64_t kStartTicks = 45000;
constexpr int kPackSize = 2048;
// The output goes out in blocks of whole packs.
constexpr int kBlockSize = 16 * kPackSize;
// Frames of one stream kept while the other has not shown itself yet.
constexpr size_t kWaitFrames = 200;

struct Elementary {
    AVCodecParserContext* parser = nullptr;
    AVCodecContext* codec = nullptr;
    AVCodecID id = AV_CODEC_ID_NONE;
    int index = -1;       // the muxer's stream
    int64_t frames = 0;   // video: frames in decode order; audio: samples
    int64_t gopStart = 0; // video: frames shown before the current group of pictures
    bool sawGopHeader = false;
    AVRational rate{0, 1}; // video frame rate or audio sample rate
    int64_t vbvBits = 0;   // video: the sequence header's buffer size
    int channels = 0;
};

struct Pending {
    AVPacket* packet;
    bool video;
};

struct XMuxer {
    XMuxOutputFn output = nullptr;
    void* context = nullptr;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    Elementary video, audio;
    bool headerWritten = false;
    bool failed = false;
    uint32_t scr = 0;
    uint32_t gopPts = 0;
    std::deque<Pending> waiting;
    // The caller's block with the zero bytes the parsers may read past its end.
    std::vector<uint8_t> padded;
};

uint32_t ReadScr(const uint8_t* p) {
    // MPEG-2 pack header: '01' then SCR[32..30], marker, SCR[29..15], marker, SCR[14..0], marker.
    const uint64_t scr = (uint64_t(p[4] & 0x38) << 27) | (uint64_t(p[4] & 0x03) << 28) |
                         (uint64_t(p[5]) << 20) | (uint64_t(p[6] & 0xF8) << 12) |
                         (uint64_t(p[6] & 0x03) << 13) | (uint64_t(p[7]) << 5) | (uint64_t(p[8]) >> 3);
    return uint32_t(scr);
}

// The write routine's buffer became const with libavformat 61.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WriteBuffer = const uint8_t*;
#else
using WriteBuffer = uint8_t*;
#endif

int WritePacks(void* opaque, WriteBuffer buffer, int size) {
    auto* m = static_cast<XMuxer*>(opaque);
    if (size >= 14 && buffer[0] == 0 && buffer[1] == 0 && buffer[2] == 1 && buffer[3] == 0xBA &&
        (buffer[4] & 0xC0) == 0x40)
        m->scr = ReadScr(buffer);
    if (FAILED(m->output(buffer, uint32_t(size), m->context, m->scr, m->gopPts))) {
        m->failed = true;
        return AVERROR(EIO);
    }
    return size;
}

bool OpenParser(Elementary& e, AVCodecID id) {
    e.id = id;
    e.parser = av_parser_init(id);
    const AVCodec* codec = avcodec_find_decoder(id);
    e.codec = codec ? avcodec_alloc_context3(codec) : nullptr;
    return e.parser && e.codec;
}

void CloseParser(Elementary& e) {
    if (e.parser)
        av_parser_close(e.parser);
    e.parser = nullptr;
    avcodec_free_context(&e.codec);
}

// The codec of an audio block: MPEG audio when two frame headers follow each other at the
// distance the first names, AC-3 by two sync words at the distance of its frame size.
AVCodecID AudioCodecOf(const uint8_t* data, uint32_t length) {
    for (uint32_t i = 0; i + 4 <= length; ++i) {
        const int mpeg = MpegFrameLength(data + i);
        if (mpeg > 0 && i + uint32_t(mpeg) + 4 <= length && MpegFrameLength(data + i + mpeg) > 0)
            return AV_CODEC_ID_MP2;
        if (data[i] == 0x0B && data[i + 1] == 0x77 && i + 6 <= length) {
            static const int kWords48k[19] = {64,  80,  96,  112, 128, 160, 192,  224,  256, 320,
                                              384, 448, 512, 640, 768, 896, 1024, 1152, 1280};
            const int fscod = data[i + 4] >> 6, code = (data[i + 4] & 0x3F) >> 1;
            if (fscod == 0 && code < 19) {
                const uint32_t bytes = uint32_t(kWords48k[code]) * 2;
                if (i + bytes + 2 <= length && data[i + bytes] == 0x0B && data[i + bytes + 1] == 0x77)
                    return AV_CODEC_ID_AC3;
            }
        }
    }
    return AV_CODEC_ID_NONE;
}

// The VBV buffer size of a sequence header in the frame (bits), 0 without one.
int64_t VbvBufferBits(const uint8_t* data, int size) {
    for (int i = 0; i + 11 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB3) {
            const uint8_t* p = data + i + 4;
            const int value = ((p[6] & 0x1F) << 5) | (p[7] >> 3);
            return int64_t(value) * 16 * 1024;
        }
    }
    return 0;
}

int TemporalReference(const uint8_t* data, int size, bool* gopHeader) {
    *gopHeader = false;
    for (int i = 0; i + 5 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        if (data[i + 3] == 0xB8)
            *gopHeader = true;
        if (data[i + 3] == 0x00)
            return (data[i + 4] << 2) | (data[i + 5] >> 6);
    }
    return -1;
}

HRESULT WriteHeader(XMuxer* m) {
    for (Elementary* e : {&m->video, &m->audio}) {
        if (e->id == AV_CODEC_ID_NONE || e->rate.num <= 0)
            continue;
        AVStream* st = avformat_new_stream(m->format, nullptr);
        if (!st)
            return E_OUTOFMEMORY;
        st->id = e == &m->video ? 0x1E0 : (e->id == AV_CODEC_ID_AC3 ? 0x80 : 0x1C0);
        st->codecpar->codec_type = e == &m->video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
        st->codecpar->codec_id = e->id;
        st->time_base = AVRational{1, 90000};
        if (e == &m->video) {
            st->codecpar->width = e->codec->width;
            st->codecpar->height = e->codec->height;
            st->codecpar->bit_rate = e->codec->bit_rate;
            st->avg_frame_rate = e->rate;
            if (e->vbvBits > 0) {
                auto* cpb = reinterpret_cast<AVCPBProperties*>(
                    av_stream_new_side_data(st, AV_PKT_DATA_CPB_PROPERTIES, sizeof(AVCPBProperties)));
                if (cpb) {
                    std::memset(cpb, 0, sizeof *cpb);
                    cpb->buffer_size = decltype(cpb->buffer_size)(e->vbvBits);
                }
            }
        } else {
            st->codecpar->sample_rate = e->rate.num;
            av_channel_layout_default(&st->codecpar->ch_layout, e->channels > 0 ? e->channels : 2);
            st->codecpar->bit_rate = e->codec->bit_rate;
        }
        e->index = st->index;
    }
    if (m->format->nb_streams == 0)
        return E_FAIL;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "muxrate", "10080000", 0);
    const int r = avformat_write_header(m->format, &options);
    av_dict_free(&options);
    if (r < 0)
        return E_FAIL;
    m->headerWritten = true;
    return S_OK;
}

HRESULT Send(XMuxer* m, AVPacket* packet, bool video) {
    const Elementary& e = video ? m->video : m->audio;
    if (e.index < 0) {
        av_packet_free(&packet);
        return S_OK; // a stream that turned up after the header: not part of this program stream
    }
    packet->stream_index = e.index;
    const AVRational tb = m->format->streams[e.index]->time_base;
    av_packet_rescale_ts(packet, AVRational{1, 90000}, tb);
    const int r = av_interleaved_write_frame(m->format, packet);
    av_packet_free(&packet);
    return r < 0 || m->failed ? E_FAIL : S_OK;
}

HRESULT Flush(XMuxer* m, bool force) {
    if (!m->headerWritten) {
        const bool haveVideo = m->video.rate.num > 0, haveAudio = m->audio.rate.num > 0;
        if (!force && !(haveVideo && haveAudio) && m->waiting.size() < kWaitFrames)
            return S_OK;
        const HRESULT hr = WriteHeader(m);
        if (FAILED(hr))
            return hr;
    }
    while (!m->waiting.empty()) {
        const Pending p = m->waiting.front();
        m->waiting.pop_front();
        const HRESULT hr = Send(m, p.packet, p.video);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Stamps one parsed frame and queues it.
HRESULT AddFrame(XMuxer* m, Elementary& e, bool video, const uint8_t* data, int size) {
    AVPacket* packet = av_packet_alloc();
    if (!packet || av_new_packet(packet, size) < 0) {
        av_packet_free(&packet);
        return E_OUTOFMEMORY;
    }
    std::memcpy(packet->data, data, size_t(size));
    if (video) {
        if (e.parser->width > 0) {
            e.codec->width = e.parser->width;
            e.codec->height = e.parser->height;
        }
        if (e.codec->width <= 0) {
            // No sequence header yet (a stream joined on its way, its opening lost): nothing can
            // show these pictures; the program stream begins at the first sequence header.
            av_packet_free(&packet);
            return S_OK;
        }
        if (e.rate.num <= 0 && e.codec->framerate.num > 0)
            e.rate = e.codec->framerate;
        if (e.rate.num <= 0)
            e.rate = AVRational{25, 1};
        if (e.id == AV_CODEC_ID_NONE)
            e.id =
                e.codec->codec_id == AV_CODEC_ID_MPEG1VIDEO ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MPEG2VIDEO;
        if (e.vbvBits == 0)
            e.vbvBits = VbvBufferBits(data, size);
        bool gopHeader = false;
        int reference = TemporalReference(data, size, &gopHeader);
        if (gopHeader || (!e.sawGopHeader && e.parser->key_frame == 1))
            e.gopStart = e.frames;
        e.sawGopHeader = e.sawGopHeader || gopHeader;
        if (reference < 0)
            reference = int(e.frames - e.gopStart);
        const AVRational frame = av_inv_q(e.rate);
        const int64_t shown = e.gopStart + reference + 1;
        packet->pts = kStartTicks + av_rescale_q(shown, frame, AVRational{1, 90000});
        packet->dts = kStartTicks + av_rescale_q(e.frames, frame, AVRational{1, 90000});
        if (e.parser->pict_type == AV_PICTURE_TYPE_I) {
            packet->flags |= AV_PKT_FLAG_KEY;
            if (gopHeader || !e.sawGopHeader)
                m->gopPts = uint32_t(packet->pts);
        }
        ++e.frames;
    } else {
        if (e.codec->sample_rate > 0)
            e.rate = AVRational{e.codec->sample_rate, 1};
        if (e.rate.num <= 0) {
            av_packet_free(&packet);
            return S_OK; // no frame header seen yet
        }
        e.channels = e.codec->ch_layout.nb_channels;
        packet->pts = packet->dts = kStartTicks + av_rescale(e.frames, 90000, e.rate.num);
        packet->flags |= AV_PKT_FLAG_KEY;
        e.frames += e.parser->duration > 0 ? e.parser->duration : 1152;
    }
    if (m->headerWritten)
        return Send(m, packet, video);
    m->waiting.push_back(Pending{packet, video});
    return Flush(m, false);
}

HRESULT Parse(XMuxer* m, Elementary& e, bool video, const uint8_t* data, int length) {
    // The parsers read up to AV_INPUT_BUFFER_PADDING_SIZE bytes beyond what they are given: the
    // block is parsed from a copy that has them, zeroed.
    if (data) {
        try {
            m->padded.resize(static_cast<size_t>(length) + AV_INPUT_BUFFER_PADDING_SIZE);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        std::memcpy(m->padded.data(), data, static_cast<size_t>(length));
        std::memset(m->padded.data() + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        data = m->padded.data();
    }
    // A null block drains the parser at the end.
    do {
        uint8_t* frame = nullptr;
        int frameSize = 0;
        const int used = av_parser_parse2(e.parser, e.codec, &frame, &frameSize, data, length, AV_NOPTS_VALUE,
                                          AV_NOPTS_VALUE, 0);
        if (used < 0)
            return E_FAIL;
        if (data) {
            data += used;
            length -= used;
        }
        if (frameSize > 0) {
            const HRESULT hr = AddFrame(m, e, video, frame, frameSize);
            if (FAILED(hr))
                return hr;
        } else if (!data) {
            break;
        }
    } while (data ? length > 0 : true);
    return S_OK;
}

void Destroy(XMuxer* m) {
    for (Pending& p : m->waiting)
        av_packet_free(&p.packet);
    m->waiting.clear();
    CloseParser(m->video);
    CloseParser(m->audio);
    if (m->io) {
        av_freep(&m->io->buffer);
        avio_context_free(&m->io);
    }
    if (m->format)
        m->format->pb = nullptr;
    avformat_free_context(m->format);
    delete m;
}

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT InitXMuxer(XMuxOutputFn output, void* context,
                                                                     void** muxer) {
    if (!output || !muxer)
        return E_POINTER;
    *muxer = nullptr;
    auto* m = new (std::nothrow) XMuxer();
    if (!m)
        return E_OUTOFMEMORY;
    m->output = output;
    m->context = context;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBlockSize));
    if (buffer)
        m->io = avio_alloc_context(buffer, kBlockSize, 1, m, nullptr, &WritePacks, nullptr);
    else
        m->io = nullptr;
    if (!m->io)
        av_free(buffer);
    else
        m->io->min_packet_size = kBlockSize; // the muxer's flush points wait for a whole block
    if (!m->io || avformat_alloc_output_context2(&m->format, nullptr, "dvd", nullptr) < 0 || !m->format) {
        Destroy(m);
        return E_FAIL;
    }
    m->format->pb = m->io;
    m->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m->format->packet_size = kPackSize;
    m->format->flush_packets = 0;
    if (!OpenParser(m->video, AV_CODEC_ID_MPEG2VIDEO)) {
        Destroy(m);
        return E_FAIL;
    }
    m->video.id = AV_CODEC_ID_NONE; // known once the first frame is parsed
    *muxer = m;
    return S_OK;
}

extern "C" __attribute__((visibility("default"))) HRESULT SetXMuxData(void* handle, const uint8_t* data,
                                                                      uint32_t length, uint32_t streamType) {
    auto* m = static_cast<XMuxer*>(handle);
    if (!m || !data)
        return E_POINTER;
    if (streamType != xmux::kVideo && streamType != xmux::kAudio)
        return E_FAIL;
    if (m->failed)
        return E_FAIL;
    if (length == 0)
        return S_OK;
    if (length > INT32_MAX)
        return E_INVALIDARG;
    if (streamType == xmux::kVideo) {
        return Parse(m, m->video, true, data, int(length));
    }
    Elementary& a = m->audio;
    if (!a.parser) {
        const AVCodecID id = AudioCodecOf(data, length);
        if (id == AV_CODEC_ID_NONE)
            return E_FAIL;
        if (!OpenParser(a, id)) {
            CloseParser(a);
            a.id = AV_CODEC_ID_NONE;
            return E_FAIL;
        }
    }
    return Parse(m, a, false, data, int(length));
}

extern "C" __attribute__((visibility("default"))) HRESULT ExitXMuxer(void* handle) {
    auto* m = static_cast<XMuxer*>(handle);
    if (!m)
        return E_POINTER;
    HRESULT hr = S_OK;
    if (!m->failed) {
        if (m->video.parser)
            hr = Parse(m, m->video, true, nullptr, 0);
        if (SUCCEEDED(hr) && m->audio.parser)
            hr = Parse(m, m->audio, false, nullptr, 0);
        if (SUCCEEDED(hr) && (m->headerWritten || !m->waiting.empty()))
            hr = Flush(m, true);
        if (SUCCEEDED(hr) && m->headerWritten && av_write_trailer(m->format) < 0)
            hr = E_FAIL;
        if (m->io)
            avio_flush(m->io);
        if (m->failed)
            hr = E_FAIL;
    } else {
        hr = E_FAIL;
    }
    Destroy(m);
    return hr;
}
