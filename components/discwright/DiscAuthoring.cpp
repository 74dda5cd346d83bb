// The component's own authoring of a disc from video files: each movie converted into the disc's
// MPEG (libavcodec into libavformat's "dvd", "vcd" or "svcd" muxer), a DVD-Video folder by
// dvdauthor with one title per movie, and the image by genisoimage or xorriso.
#include "DiscAuthoring.h"

#include "exportkit/ChapterGroups.h"
#include "hdauthor.h"

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

// POSIX leaves this declaration to the program. RunProgram copies the list from here to build the
// environment of the tools it starts.
extern char** environ;

namespace discwright {

namespace {

namespace fs = std::filesystem;

// In pixels of the disc's frame. PictureInFrame gives even values throughout, because the chroma
// planes have half the size and OnVideoFrame halves the offsets for them.
struct TArea {
    int left, top, width, height;
};

// The display aspect of a decoded stream: its size times its sample aspect (square without one).
double DisplayAspect(const AVCodecParameters* par) {
    // FFmpeg writes an unknown sample aspect as 0/1, so a numerator of 0 counts as square.
    // Example: 720x576 with 16:15 gives 11520 / 8640 = 1.333, a 4:3 picture.
    const AVRational sar = par->sample_aspect_ratio.num > 0 ? par->sample_aspect_ratio : AVRational{1, 1};
    return par->height > 0
               ? static_cast<double>(par->width) * sar.num / (static_cast<double>(par->height) * sar.den)
               : 0.0;
}

// A source of another aspect than the frame's keeps its own inside it, with black bars (even
// sizes, centred); within 3 percent it fills the frame.
TArea PictureInFrame(double source, double frame, int width, int height) {
    // Written as "not greater than 0" so that a NaN and the 0.0 of DisplayAspect both end here and
    // fill the frame, before the divisions below.
    if (!(source > 0) || !(frame > 0) || std::fabs(source / frame - 1.0) < 0.03)
        return {0, 0, width, height};
    // Wider than the frame: full width, bars above and below. Example: 2.35 in a 16:9 frame of
    // 720x576 gives 435.7 lines, rounded to the even 436, and a top of 140 / 4 * 2 = 70.
    if (source > frame) {
        const int h = std::max(2, static_cast<int>(std::lround(height * frame / source / 2.0)) * 2);
        return {0, (height - h) / 4 * 2, width, h};
    }
    // Narrower than the frame: full height, bars left and right. Example: 4:3 in a 16:9 frame 720
    // wide gives 540 columns from column 90. The division by 4 before the doubling keeps the
    // offset even for a margin that is not a multiple of 4.
    const int w = std::max(2, static_cast<int>(std::lround(width * source / frame / 2.0)) * 2);
    return {(width - w) / 4 * 2, 0, w, height};
}

// What one kind of disc asks of the encoders and the muxer. Rates are in bits per second, the
// group length in frames. ConvertMovieFile works on its own copy, so it may lower the rates for
// one movie.
struct TProfile {
    const char* muxer;
    AVCodecID video;
    AVCodecID audio;
    int width, height;
    int64_t videoRate, maxRate, bufferBits;
    int64_t audioRate;
    int gop;
    bool wideAllowed;
};

// PAL profiles of the disc kinds the component authors itself.
bool ProfileOf(int32_t type, TProfile* p) {
    // Types 0 and 3 share the DVD profile. For a type without a profile *p stays untouched, so a
    // caller may read it only after true.
    switch (type) {
    case 0:
    case 3:
        *p = {"dvd", AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_AC3, 720, 576, 6000000, 9000000, 1835008, 192000, 15,
              true};
        return true;
    case 1:
        *p = {"vcd", AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MP2, 352, 288, 1150000, 1150000, 327680, 224000, 15,
              false};
        return true;
    case 2:
        *p = {
            "svcd", AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MP2, 480, 576, 2040000, 2516000, 1835008, 224000, 15,
            false};
        return true;
    default:
        return false;
    }
}

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Each of these small holders frees its FFmpeg object on every way out of a function. A context
// that was never opened is null here, which avformat_close_input accepts.
struct TFormatIn {
    AVFormatContext* c = nullptr;
    ~TFormatIn() { avformat_close_input(&c); }
};
struct TFormatOut {
    AVFormatContext* c = nullptr;
    ~TFormatOut() {
        // The file was opened by avio_open in OpenOutput, not by the muxer, so it has to be closed
        // here before the context that points to it goes. Muxers flagged AVFMT_NOFILE have no such
        // file.
        if (c && !(c->oformat->flags & AVFMT_NOFILE))
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct TCodec {
    AVCodecContext* c = nullptr;
    ~TCodec() { avcodec_free_context(&c); }
};
// The frame exists from construction on but has no picture or sound buffer yet. Freeing it also
// drops its reference to whatever buffer it got later.
struct TFrame {
    AVFrame* f = av_frame_alloc();
    ~TFrame() { av_frame_free(&f); }
};
struct TPacket {
    AVPacket* p = av_packet_alloc();
    ~TPacket() { av_packet_free(&p); }
};

// Converts one movie per object: the frame and sample counters start at zero and are not reset.
// Run reads packets and hands them to Decode. Pictures go through OnVideoFrame straight to Write,
// while sound goes through OnAudioFrame into m_fifo and from there by DrainAudio to Write. Both
// encoders end in the same muxer.
class CConverter {
public:
    // wide: the disc's aspect (0 4:3, 1 16:9), or -1 for the source's own.
    bool Run(const std::string& in, const std::string& out, const TProfile& profile, int wide,
             double* seconds, std::string* error, const std::vector<double>& chapters);

private:
    // Returns false in every case, so callers can write "return Fail(...)" or "condition ||
    // Fail(...)". Run passes the stored text on to its caller; a code of 0 adds no FFmpeg text.
    bool Fail(const std::string& what, int code = 0) {
        m_error = what + (code ? ": " + AvError(code) : std::string());
        return false;
    }
    bool OpenInput(const std::string& in);
    bool OpenOutput(const std::string& out);
    bool EncodeVideo(AVFrame* frame);
    bool EncodeAudio(AVFrame* frame);
    bool DrainAudio(bool flush);
    // Sends one frame to an encoder and muxes whatever packets come out; a null frame empties the
    // encoder at the end.
    bool Write(AVCodecContext* enc, AVStream* stream, AVFrame* frame);
    bool OnVideoFrame(AVFrame* decoded);
    bool OnAudioFrame(AVFrame* decoded);
    // Silence into the sound's queue up to the time of that many frames.
    bool AddSilenceTo(int64_t frames);
    bool Decode(AVCodecContext* dec, AVPacket* packet, bool video);

    TProfile m_p{};
    TFormatIn m_in;
    TFormatOut m_out;
    TCodec m_vdec, m_adec, m_venc, m_aenc;
    // m_aIndex stays or becomes -1 when the source has no sound that can be decoded. The rest of
    // the class then makes silence instead.
    int m_vIndex = -1, m_aIndex = -1;
    AVStream* m_vOut = nullptr;
    AVStream* m_aOut = nullptr;
    SwsContext* m_sws = nullptr;
    SwrContext* m_swr = nullptr;
    // Holds sound already in the encoder's format and rate. It is needed because decoded blocks
    // come in other lengths than the fixed frame the encoder takes.
    AVAudioFifo* m_fifo = nullptr;
    TFrame m_scaled, m_audio;
    // The number of the next picture at 25 per second, and of the next sample at the sound
    // encoder's rate. Both serve directly as timestamps, since the encoders' time bases are 1/25
    // and 1/sample rate.
    int64_t m_nextFrame = 0, m_nextSample = 0;
    int m_wide = -1;
    TArea m_picture{}; // where the source's picture goes in the disc's frame
    ChapterGroupPlan m_groups; // the groups of pictures opened for the chapters
    std::string m_error;

public:
    // Only the raw pointers are freed by hand. The holder members follow after this body in
    // reverse order of declaration: frames, then codecs, then the output and the input.
    ~CConverter() {
        sws_freeContext(m_sws);
        swr_free(&m_swr);
        if (m_fifo)
            av_audio_fifo_free(m_fifo);
    }
};

bool CConverter::OpenInput(const std::string& in) {
    int r = avformat_open_input(&m_in.c, in.c_str(), nullptr, nullptr);
    if (r < 0)
        return Fail("impossible d'ouvrir " + in, r);
    // Some containers, MPEG streams among them, say little in their header, so FFmpeg reads ahead
    // here. The stream choice and the aspect used by OpenOutput rely on what it finds.
    if ((r = avformat_find_stream_info(m_in.c, nullptr)) < 0)
        return Fail("aucune information sur les flux", r);
    m_vIndex = av_find_best_stream(m_in.c, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    m_aIndex = av_find_best_stream(m_in.c, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m_vIndex < 0)
        return Fail("aucun flux vidéo dans " + in);
    // The context goes into the holder at once, so it is freed with the converter even when a
    // later step of the opening fails. The stream's parameters must be copied before
    // avcodec_open2, because decoders read sizes and extra data while opening.
    auto open = [this](int index, TCodec* dec) {
        const AVCodecParameters* par = m_in.c->streams[index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec)
            return false;
        dec->c = avcodec_alloc_context3(codec);
        return dec->c && avcodec_parameters_to_context(dec->c, par) >= 0 &&
               avcodec_open2(dec->c, codec, nullptr) >= 0;
    };
    if (!open(m_vIndex, &m_vdec))
        return Fail("aucun décodeur vidéo");
    // Sound is optional: a track without a usable decoder is treated like no track, and the movie
    // gets silence. A video track that cannot be decoded ends the conversion above.
    if (m_aIndex >= 0 && !open(m_aIndex, &m_adec))
        m_aIndex = -1;
    return true;
}

// Needs OpenInput first, for the source's aspect, and m_p, m_wide and m_groups as Run sets them.
// The order inside matters too: encoders opened, streams described from them, muxer options, file,
// header.
bool CConverter::OpenOutput(const std::string& out) {
    int r = avformat_alloc_output_context2(&m_out.c, nullptr, m_p.muxer, out.c_str());
    if (r < 0 || !m_out.c)
        return Fail("aucun multiplexeur", r);
    const AVCodec* vcodec = avcodec_find_encoder(m_p.video);
    const AVCodec* acodec = avcodec_find_encoder(m_p.audio);
    if (!vcodec || !acodec)
        return Fail("aucun encodeur");
    m_venc.c = avcodec_alloc_context3(vcodec);
    AVCodecContext* v = m_venc.c;
    v->width = m_p.width;
    v->height = m_p.height;
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so OnVideoFrame can use its frame number as the timestamp.
    v->time_base = AVRational{1, 25};
    v->framerate = AVRational{25, 1};
    v->bit_rate = m_p.videoRate;
    v->rc_max_rate = m_p.maxRate;
    // In the VCD profile as it stands the lowest, mean and peak rates are all 1150000, a constant
    // rate. The MPEG-2 profiles have no lower bound, so easy scenes may take fewer bits.
    v->rc_min_rate = m_p.video == AV_CODEC_ID_MPEG1VIDEO ? m_p.videoRate : 0;
    v->rc_buffer_size = static_cast<int>(m_p.bufferBits);
    // With chapters the plan opens every group, a 0.4 s video object unit (10 frames) before
    // each chapter at least; the encoder's own rhythm is set beyond its longest group.
    v->gop_size = m_groups.Empty() ? m_p.gop : 2 * m_p.gop;
    v->max_b_frames = 2;
    // A chapter's group of pictures shows no picture from before it; the encoder's scene cuts
    // would open groups of their own, which closed groups do not take.
    v->flags |= AV_CODEC_FLAG_CLOSED_GOP;
    // Display aspect from the source (16:9 when it is wide and the disc allows it) unless the
    // disc's is given; a source of another aspect is letterboxed or pillarboxed into it.
    const double dar = DisplayAspect(m_in.c->streams[m_vIndex]->codecpar);
    // 1.55 lies about midway between 4:3 (1.333) and 16:9 (1.778). A profile without wideAllowed
    // stays 4:3 even when the caller asks for wide. MovieFileIsWide uses the same limit and has to
    // agree with this line.
    const bool wide = m_p.wideAllowed && (m_wide >= 0 ? m_wide == 1 : dar > 1.55);
    const AVRational display = wide ? AVRational{16, 9} : AVRational{4, 3};
    m_picture = PictureInFrame(dar, av_q2d(display), m_p.width, m_p.height);
    // The sample aspect that stretches the coded size to the display aspect. For 720x576 wide it
    // is 16*576 : 9*720 = 64:45, and for 4:3 it is 16:15.
    av_reduce(&v->sample_aspect_ratio.num, &v->sample_aspect_ratio.den,
              static_cast<int64_t>(display.num) * m_p.height, static_cast<int64_t>(display.den) * m_p.width,
              255);
    if (m_out.c->oformat->flags & AVFMT_GLOBALHEADER)
        v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "sc_threshold", "1000000000", 0);
    // avcodec_open2 leaves options it did not take in the dictionary, so the dictionary is freed
    // whether or not the opening worked.
    r = avcodec_open2(v, vcodec, &options);
    av_dict_free(&options);
    if (r < 0)
        return Fail("encodeur vidéo", r);
    // The streams are made only after their encoders are open, because opening settles values that
    // are copied here. The time base is a wish: the muxer may set another one in
    // avformat_write_header, which is why Write rescales.
    m_vOut = avformat_new_stream(m_out.c, nullptr);
    avcodec_parameters_from_context(m_vOut->codecpar, v);
    m_vOut->time_base = v->time_base;
    m_vOut->sample_aspect_ratio = v->sample_aspect_ratio;
    // The muxer sizes its buffer model from the stream's coded picture buffer.
    size_t propsSize = 0;
    if (AVCPBProperties* props = av_cpb_properties_alloc(&propsSize)) {
        props->buffer_size = v->rc_buffer_size;
        props->max_bitrate = v->rc_max_rate;
        props->avg_bitrate = v->bit_rate;
        // On success the stream owns the properties and frees them. Only a failed call leaves them
        // to be freed here.
        if (av_stream_add_side_data(m_vOut, AV_PKT_DATA_CPB_PROPERTIES, reinterpret_cast<uint8_t*>(props),
                                    propsSize) < 0)
            av_free(props);
    }

    m_aenc.c = avcodec_alloc_context3(acodec);
    AVCodecContext* a = m_aenc.c;
    // The comparison with a std::string compares the text; two const char* would compare
    // addresses. Only the "vcd" muxer gets 44100 Hz here.
    a->sample_rate = m_p.audio == AV_CODEC_ID_MP2 && m_p.muxer == std::string("vcd") ? 44100 : 48000;
    // The first format the encoder lists is taken. The resampler, the queue and the silence all
    // use this same format, so it is decided in this one place.
    a->sample_fmt = acodec->sample_fmts ? acodec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // The sound is stereo whatever the source has. The channel count 2 is also written out in the
    // queue and in the silence and resampling buffers, so a change here must reach those as well.
    av_channel_layout_default(&a->ch_layout, 2);
    a->bit_rate = m_p.audioRate;
    a->time_base = AVRational{1, a->sample_rate};
    if ((r = avcodec_open2(a, acodec, nullptr)) < 0)
        return Fail("encodeur audio", r);
    m_aOut = avformat_new_stream(m_out.c, nullptr);
    avcodec_parameters_from_context(m_aOut->codecpar, a);
    m_aOut->time_base = a->time_base;

    // The size of one sector's data: 2048 bytes on a DVD, 2324 in the sectors that carry MPEG on a
    // Video CD. The packet size and the mux rate must be set before the header is written, since
    // the muxer reads them then. A mux rate of 0 leaves it to the muxer.
    m_out.c->packet_size = m_p.muxer == std::string("dvd") ? 2048 : 2324;
    av_opt_set_int(m_out.c->priv_data, "muxrate", m_p.muxer == std::string("dvd") ? 10080000 : 0, 0);
    if (!(m_out.c->oformat->flags & AVFMT_NOFILE) &&
        (r = avio_open(&m_out.c->pb, out.c_str(), AVIO_FLAG_WRITE)) < 0)
        return Fail("impossible d'écrire " + out, r);
    // No packet may be written before this call succeeds.
    if ((r = avformat_write_header(m_out.c, nullptr)) < 0)
        return Fail("en-tête", r);

    // Format and size come first because av_frame_get_buffer computes the planes from them. This
    // one frame is used again for every picture of the movie.
    m_scaled.f->format = AV_PIX_FMT_YUV420P;
    m_scaled.f->width = m_p.width;
    m_scaled.f->height = m_p.height;
    if (av_frame_get_buffer(m_scaled.f, 0) < 0)
        return Fail("mémoire insuffisante");
    // Four encoder frames are only the starting size, 6144 samples with AC-3's 1536.
    // av_audio_fifo_write enlarges the queue when more comes in.
    m_fifo = av_audio_fifo_alloc(a->sample_fmt, 2, a->frame_size > 0 ? a->frame_size * 4 : 4096);
    return m_fifo != nullptr || Fail("mémoire insuffisante");
}

bool CConverter::Write(AVCodecContext* enc, AVStream* stream, AVFrame* frame) {
    int r = avcodec_send_frame(enc, frame);
    // AVERROR_EOF means that the encoder has already been told to finish; it is not an error here,
    // and packets still waiting are fetched below.
    if (r < 0 && r != AVERROR_EOF)
        return Fail("encodage", r);
    TPacket packet;
    // A sent frame can give no packet or several, because B pictures make the encoder hold frames
    // back. So everything that is ready is fetched each time.
    while ((r = avcodec_receive_packet(enc, packet.p)) >= 0) {
        // From encoder ticks to muxer ticks: frame 10 in 1/25 s becomes 36000 in a muxer's 1/90000
        // s.
        av_packet_rescale_ts(packet.p, enc->time_base, stream->time_base);
        packet.p->stream_index = stream->index;
        // The muxer queues the packet to order sound and pictures by time. It takes over the
        // packet's data and leaves it blank, so the same packet object can be filled again.
        if ((r = av_interleaved_write_frame(m_out.c, packet.p)) < 0)
            return Fail("multiplexage", r);
    }
    // EAGAIN (wants more input) and EOF (fully emptied) are the two normal ends of the loop.
    return r == AVERROR(EAGAIN) || r == AVERROR_EOF || Fail("encodage", r);
}

// Brings any source rate to 25 pictures per second: a picture's time is turned into a frame
// number, numbers already written are skipped and gaps are filled by repeating the picture.
bool CConverter::OnVideoFrame(AVFrame* decoded) {
    const AVRational tb = m_in.c->streams[m_vIndex]->time_base;
    // Many streams do not start at time 0. Without subtracting the start, the first picture would
    // be repeated to fill the time before it.
    const int64_t start =
        m_in.c->streams[m_vIndex]->start_time != AV_NOPTS_VALUE ? m_in.c->streams[m_vIndex]->start_time : 0;
    // A frame without a time (the last one of a stream often) is the next in line.
    const int64_t target = decoded->best_effort_timestamp != AV_NOPTS_VALUE
                               ? llround((decoded->best_effort_timestamp - start) * av_q2d(tb) * 25.0)
                               : m_nextFrame;
    if (target < m_nextFrame)
        return true; // a frame too many for 25 per second
    const TArea& r = m_picture;
    // Gives back the same scaler while nothing has changed and makes a new one when the source
    // changes its size or pixel format in mid-stream.
    m_sws = sws_getCachedContext(m_sws, decoded->width, decoded->height,
                                 static_cast<AVPixelFormat>(decoded->format), r.width, r.height,
                                 AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    // The encoder may still hold the buffer of an earlier picture. Without this call the next
    // picture would be drawn over it; with it, the frame gets a buffer of its own when the old one
    // is shared.
    if (!m_sws || av_frame_make_writable(m_scaled.f) < 0)
        return Fail("mise à l'échelle");
    AVFrame* f = m_scaled.f;
    // In video range 16 is black for brightness and 128 is neutral for both colour planes, which
    // have half the width and height. The rows are filled one by one because linesize may be
    // longer than the picture's width.
    if (r.width != m_p.width || r.height != m_p.height) {
        // The bars are black: the whole frame first, the picture into its place.
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < (plane ? m_p.height / 2 : m_p.height); ++y)
                std::memset(f->data[plane] + static_cast<ptrdiff_t>(y) * f->linesize[plane], plane ? 128 : 16,
                            plane ? m_p.width / 2 : m_p.width);
    }
    // The scaler draws straight into the picture's place. With a top of 70 it starts at brightness
    // row 70 and colour row 35; odd offsets would shift the colour against the picture.
    uint8_t* into[4] = {f->data[0] + static_cast<ptrdiff_t>(r.top) * f->linesize[0] + r.left,
                        f->data[1] + static_cast<ptrdiff_t>(r.top / 2) * f->linesize[1] + r.left / 2,
                        f->data[2] + static_cast<ptrdiff_t>(r.top / 2) * f->linesize[2] + r.left / 2,
                        nullptr};
    sws_scale(m_sws, decoded->data, decoded->linesize, 0, decoded->height, into, f->linesize);
    while (m_nextFrame <= target) {
        m_scaled.f->pict_type = m_groups.StartsGroup(m_nextFrame) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        m_scaled.f->pts = m_nextFrame++;
        if (!Write(m_venc.c, m_vOut, m_scaled.f))
            return false;
    }
    // A source without sound gets its silence beside the pictures, so that the muxer's units of
    // pictures and sound stay short.
    return m_aIndex >= 0 || (AddSilenceTo(m_nextFrame) && DrainAudio(false));
}

// Cuts the queue into the encoder's frames. Without flush a remainder shorter than one frame waits
// for more sound; with flush it goes out as the last frame.
bool CConverter::DrainAudio(bool flush) {
    AVCodecContext* a = m_aenc.c;
    // A frame size of 0 means that the encoder takes any length, and 1152 samples are then used.
    const int size = a->frame_size > 0 ? a->frame_size : 1152;
    while (av_audio_fifo_size(m_fifo) >= size || (flush && av_audio_fifo_size(m_fifo) > 0)) {
        const int n = std::min(size, av_audio_fifo_size(m_fifo));
        // A new frame each time round, since the encoder may keep a reference to the one just
        // sent.
        TFrame frame;
        frame.f->nb_samples = size;
        frame.f->format = a->sample_fmt;
        frame.f->sample_rate = a->sample_rate;
        av_channel_layout_copy(&frame.f->ch_layout, &a->ch_layout);
        if (av_frame_get_buffer(frame.f, 0) < 0)
            return Fail("mémoire insuffisante");
        // The whole frame is silenced first and the samples are read over it. If 500 samples are
        // left at the end and the frame takes 1536, the other 1036 stay silent instead of holding
        // random memory.
        av_samples_set_silence(frame.f->data, 0, size, 2, a->sample_fmt);
        av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(frame.f->data), n);
        frame.f->pts = m_nextSample;
        // Counts the full frame, padding included, so that the timestamps match what the encoder
        // was given.
        m_nextSample += size;
        if (!Write(a, m_aOut, frame.f))
            return false;
    }
    return true;
}

bool CConverter::AddSilenceTo(int64_t frames) {
    // The total number of samples due by that frame. At 48000 Hz each frame is worth 1920 samples,
    // at 44100 Hz 1764. Working from the total keeps rounding errors from adding up.
    const int64_t wanted = av_rescale(frames, m_aenc.c->sample_rate, 25);
    // What is already encoded and what still waits in the queue are both taken off. Calling this
    // again for the same frame adds nothing, which lets Run call it once more at the end.
    const int64_t samples = wanted - m_nextSample - av_audio_fifo_size(m_fifo);
    if (samples <= 0)
        return true;
    // Serves only as a buffer of the right layout, planar or interleaved; its samples are copied
    // into the queue and it is never sent to the encoder itself.
    TFrame silence;
    silence.f->nb_samples = static_cast<int>(samples);
    silence.f->format = m_aenc.c->sample_fmt;
    av_channel_layout_copy(&silence.f->ch_layout, &m_aenc.c->ch_layout);
    if (av_frame_get_buffer(silence.f, 0) < 0)
        return Fail("mémoire insuffisante");
    av_samples_set_silence(silence.f->data, 0, silence.f->nb_samples, 2, m_aenc.c->sample_fmt);
    return av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(silence.f->data), silence.f->nb_samples) >=
               0 ||
           Fail("mémoire insuffisante");
}

bool CConverter::OnAudioFrame(AVFrame* decoded) {
    AVCodecContext* a = m_aenc.c;
    // Set up when the first sound arrives, from the decoded frame itself, which states its real
    // layout, format and rate.
    if (!m_swr) {
        if (swr_alloc_set_opts2(&m_swr, &a->ch_layout, a->sample_fmt, a->sample_rate, &decoded->ch_layout,
                                static_cast<AVSampleFormat>(decoded->format), decoded->sample_rate, 0,
                                nullptr) < 0 ||
            swr_init(m_swr) < 0)
            return Fail("rééchantillonnage");
    }
    // An upper bound that includes samples the resampler still holds. 1024 samples from 44100 to
    // 48000 Hz need room for at least 1115. The number really produced is the result of
    // swr_convert.
    const int room = swr_get_out_samples(m_swr, decoded->nb_samples);
    uint8_t** data = nullptr;
    if (av_samples_alloc_array_and_samples(&data, nullptr, 2, room, a->sample_fmt, 0) < 0)
        return Fail("mémoire insuffisante");
    // extended_data rather than data, because data has only eight pointers and planar sound with
    // more channels needs more.
    const int got = swr_convert(m_swr, data, room, const_cast<const uint8_t**>(decoded->extended_data),
                                decoded->nb_samples);
    if (got > 0)
        av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(data), got);
    // Two separate allocations: data[0] is one block for all channels, data the array of pointers
    // to them. The block must go first, while its pointer can still be read.
    av_freep(&data[0]);
    av_freep(&data);
    return got >= 0 && DrainAudio(false);
}

// A null packet tells the decoder that the stream is over and brings out the frames it kept back.
// False comes only from the handlers of the decoded frames, never from the decoder itself.
bool CConverter::Decode(AVCodecContext* dec, AVPacket* packet, bool video) {
    int r = avcodec_send_packet(dec, packet);
    if (r < 0 && r != AVERROR_EOF)
        return true; // a damaged packet: skipped
    TFrame frame;
    while ((r = avcodec_receive_frame(dec, frame.f)) >= 0) {
        if (!(video ? OnVideoFrame(frame.f) : OnAudioFrame(frame.f)))
            return false;
        av_frame_unref(frame.f);
    }
    return true;
}

// The order at the end matters: decoders, sound queue, encoders, trailer. Each stage can still
// push data into the next one, and an encoder refuses frames once it has been emptied.
bool CConverter::Run(const std::string& in, const std::string& out, const TProfile& profile, int wide,
                     double* seconds, std::string* error, const std::vector<double>& chapters) {
    m_p = profile;
    m_wide = wide;
    // Chapter times become frame numbers of the output, rounded as OnVideoFrame rounds: 12.5 s
    // gives 313. The plan must exist before OpenOutput, which takes the group length from it.
    std::vector<int64_t> frames;
    for (double start : chapters)
        frames.push_back(std::llround(start * 25.0));
    m_groups = ChapterGroupPlan(frames, m_p.gop, 10);
    bool ok = OpenInput(in) && OpenOutput(out);
    TPacket packet;
    while (ok && av_read_frame(m_in.c, packet.p) >= 0) {
        if (packet.p->stream_index == m_vIndex)
            ok = Decode(m_vdec.c, packet.p, true);
        else if (packet.p->stream_index == m_aIndex)
            ok = Decode(m_adec.c, packet.p, false);
        // Packets of all streams pass here, also those of streams that are not used, and each
        // holds a reference that has to be dropped before the next read.
        av_packet_unref(packet.p);
    }
    if (ok) {
        ok = Decode(m_vdec.c, nullptr, true) && (m_aIndex < 0 || Decode(m_adec.c, nullptr, false));
        // Without a sound track of its own the movie gets silence of its length.
        ok = ok && (m_aIndex >= 0 || AddSilenceTo(m_nextFrame));
        // The remaining sound has to be queued before this line, since flushing pads the last
        // frame and nothing may follow it. The two null frames then empty the encoders.
        ok = ok && DrainAudio(true) && Write(m_venc.c, m_vOut, nullptr) && Write(m_aenc.c, m_aOut, nullptr);
        if (ok) {
            // Also writes the packets the muxer still holds back for ordering, so it has to follow
            // the last Write.
            const int r = av_write_trailer(m_out.c);
            ok = r >= 0 || Fail("fin du fichier", r);
        }
    }
    // The length of what was written, at 25 frames per second: 1500 frames are 60 s. It is set on
    // failure too, so only the return value tells whether the file is complete.
    if (seconds)
        *seconds = m_nextFrame / 25.0;
    if (!ok && error)
        *error = m_error;
    return ok;
}

// Runs a program with its arguments, no shell between; its exit code, -1 when it did not start.
// Standard input and output are the files given (empty: none, output to the log).
int RunProgram(const std::vector<std::string>& args, const std::string& log, const std::string& input = {},
               const std::string& output = {}) {
    // The disc is PAL: dvdauthor takes its default video format from the environment.
    std::vector<std::string> env;
    // An inherited VIDEO_FORMAT is left out; otherwise the list would hold two entries and it
    // would be unclear which one the tool reads.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "VIDEO_FORMAT=", 13) != 0)
            env.push_back(*e);
    env.push_back("VIDEO_FORMAT=PAL");
    // These are pointers into the strings of env, which must not grow or change from here until
    // the program has been started. The same holds for argv and args below.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the new process. Error output must be opened first, because
    // standard output may then become a copy of it. The log is appended to, so several programs
    // can share one.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (output.empty())
        posix_spawn_file_actions_adddup2(&actions, 2, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!input.empty())
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    pid_t pid = -1;
    // The program is looked up in PATH, and the arguments reach it as they are: spaces and quotes
    // in file names need no escaping.
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    // A program ended by a signal has no exit code and also gives -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Enough for text inside double quotes, which is how the callers use it; an apostrophe needs no
// escape there. Working byte by byte leaves UTF-8 intact, as its multi-byte characters contain
// none of these four bytes.
std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

// None of these types has a profile in ProfileOf. HdAuthor also uses this function's address to
// find the component's own file, so it has to stay part of this library.
bool IsHdType(int32_t type) {
    return type == 6 || type == 7 || type == 12;
}

namespace {

using PFN_ParseBluRayDesc = decltype(&ParseBluRayDesc);
using PFN_ErrorToString = decltype(&ErrorToString);

// A null function pointer means that the library or the function was not found. The module is kept
// loaded, since the pointers lead into it.
struct THdAuthor {
    void* module = nullptr;
    PFN_ParseBluRayDesc parseBluRay = nullptr;
    PFN_ErrorToString errorText = nullptr;
};

// libhdauthor.so by full path only: beside the component folder in an installation (lib/), or
// in the build tree's hdauthor/ folder; found from this component's own file, links resolved.
const THdAuthor& HdAuthor() {
    // Searched once, at the first call, and C++ guards this against several threads. A failed
    // search is remembered too, so a library installed later is found only after a restart.
    static const THdAuthor library = [] {
        THdAuthor l;
        Dl_info self{};
        if (!dladdr(reinterpret_cast<void*>(&IsHdType), &self) || !self.dli_fname)
            return l;
        std::error_code ec;
        const fs::path own = fs::canonical(self.dli_fname, ec);
        if (ec)
            return l;
        // For a component at /a/b/c/x.so these are /a/b/libhdauthor.so and
        // /a/hdauthor/libhdauthor.so. The first file that loads is taken.
        for (const fs::path& candidate : {own.parent_path().parent_path() / "libhdauthor.so",
                                          own.parent_path().parent_path().parent_path() / "hdauthor/libhdauthor.so"}) {
            if (!fs::is_regular_file(candidate, ec))
                continue;
            // RTLD_NOW makes a library with unresolved symbols fail here rather than in the middle
            // of a disc, and RTLD_LOCAL keeps its names from mixing with those of other libraries.
            l.module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!l.module)
                continue;
            l.parseBluRay = reinterpret_cast<PFN_ParseBluRayDesc>(dlsym(l.module, "ParseBluRayDesc"));
            l.errorText = reinterpret_cast<PFN_ErrorToString>(dlsym(l.module, "ErrorToString"));
            break;
        }
        return l;
    }();
    return library;
}

// The display aspect of a movie file's first video stream, 0 when it cannot be read.
double MovieDisplayAspect(const std::string& path) {
    TFormatIn in;
    if (avformat_open_input(&in.c, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(in.c, nullptr) < 0)
        return 0.0;
    const int video = av_find_best_stream(in.c, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    return video >= 0 ? DisplayAspect(in.c->streams[video]->codecpar) : 0.0;
}

} // namespace

std::string DiscAudioLanguage() {
    // ISO 639-1 of the locale's name ("de_DE.UTF-8") to ISO 639-2.
    static const char* const kCodes[][2] = {{"fr", "fra"}, {"de", "deu"}, {"en", "eng"}, {"es", "spa"},
                                            {"it", "ita"}, {"nl", "nld"}, {"pl", "pol"}, {"ja", "jpn"},
                                            {"sv", "swe"}, {"pt", "por"}, {"da", "dan"}, {"nb", "nor"},
                                            {"no", "nor"}, {"fi", "fin"}, {"cs", "ces"}, {"ru", "rus"}};
    // The usual precedence of the locale variables, LC_ALL before the more general LANG. An empty
    // variable counts as not set.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        // The third character must end the language part: "fr", "fr_FR" and "fr.UTF-8" match, a
        // three-letter code beginning with "fr" does not. It is read only after two characters
        // matched, so a short value like "C" is not read past its end.
        for (const auto& code : kCodes)
            if (std::strncmp(value, code[0], 2) == 0 &&
                (value[2] == '\0' || value[2] == '_' || value[2] == '.'))
                return code[1];
        // With LC_ALL set to "C" no code matches, LANG is no longer looked at, and the result is
        // "fra".
        break; // the first one set decides
    }
    return "fra"; // the program's own language
}

// Expects the clips already in the folder as BDMV/STREAM/00000.m2ts and so on, numbered without
// gaps. It describes them in a text file and lets libhdauthor build the disc's structure around
// them. error must not be null.
bool AuthorBluRayFolder(int32_t type, size_t clips, const std::vector<std::vector<double>>& chapters,
                        const std::string& folder, std::string* error) {
    if (type != 12) {
        *error = "aucune structure Blu-ray pour ce type de disque";
        return false;
    }
    if (clips == 0) {
        *error = "le disque ne contient aucun film";
        return false;
    }
    const std::string language = DiscAudioLanguage();
    std::string text = "[COMMON]\ntype=BDMV\nversion=1.0\nmode=PAL\n[FIRSTPLAY]\nclip=1\n[root]\nmenus=0\nclips=" +
                       std::to_string(clips) + "\n";
    for (size_t i = 0; i < clips; ++i) {
        char name[48];
        // File names count from 0 and the sections of the description from 1: clip_1 is
        // 00000.m2ts.
        std::snprintf(name, sizeof name, "/BDMV/STREAM/%05zu.m2ts", i);
        const std::string clip = folder + name;
        // Serves twice: it shows that the clip can be read, and it gives the limit for the chapter
        // marks.
        const double seconds = MovieSeconds(clip);
        if (seconds <= 0) {
            *error = clip + " : le clip ne peut pas être lu";
            return false;
        }
        // The chapter marks in 90 kHz ticks, rising, within the clip; one at its start always.
        std::vector<uint64_t> marks{0};
        if (i < chapters.size())
            for (double start : chapters[i]) {
                // 12.5 s becomes 1125000 ticks. A start of 0 or less gives tick 0, which the next
                // line drops because the list already begins with 0.
                const uint64_t tick = start > 0 ? static_cast<uint64_t>(std::llround(start * 90000.0)) : 0;
                // A mark not later than the one before is left out, which covers duplicates and
                // starts out of order. So is one at or after the clip's end.
                if (tick > marks.back() && start < seconds)
                    marks.push_back(tick);
            }
        // Each title goes on into the next; the last ends the disc's play.
        // The clip is flagged with the aspect it holds, its sound with the user's language.
        const char* const mode = MovieDisplayAspect(clip) > 1.55 ? "16:9" : "4:3";
        text += "[clip_" + std::to_string(i + 1) + "]\nsource=" + clip +
                "\nresolution=720x576\nvcoding=mpeg2\nvideomode=" + mode +
                "\nastreams=1\nacoding=ac3\nchannel=2\nsamplerate=48\nlanguage=" + language + "\n" +
                "postcmd=" + (i + 1 < clips ? "next" : "none") +
                "\nchapters=" + std::to_string(marks.size()) + "\n";
        for (size_t m = 0; m < marks.size(); ++m)
            text += "chapter" + std::to_string(m + 1) + "=" + std::to_string(marks[m]) + "\n";
    }
    // Plain joining puts the file beside the folder, not inside it, as long as the folder's name
    // has no slash at its end. Nothing here deletes it afterwards.
    const std::string description = folder + ".hdauthor.ini";
    {
        std::ofstream out(description, std::ios::binary | std::ios::trunc);
        out << text;
        // The flush brings a full disk to light here; without it the text could still be waiting
        // in memory when the state is checked. The block then closes the file before the library
        // reads it.
        if (!out.flush()) {
            *error = "impossible d'écrire " + description;
            return false;
        }
    }
    const THdAuthor& hd = HdAuthor();
    if (!hd.parseBluRay) {
        *error = "libhdauthor.so n'est pas installée à côté du composant";
        return false;
    }
    const HdErrorCode code = hd.parseBluRay(description.c_str(), folder.c_str(), nullptr, nullptr, 0, nullptr);
    if (code != 0) {
        // Filled with zeros so that the message below is still valid text when the library has no
        // function for its error texts.
        char said[256] = {};
        if (hd.errorText)
            hd.errorText(code, said, sizeof said);
        char number[16];
        std::snprintf(number, sizeof number, "%08x", code);
        *error = "hdauthor a refusé le disque (" + std::string(number) + " " + said + ")";
        return false;
    }
    return true;
}

bool IsAuthoredType(int32_t type) {
    TProfile p;
    return ProfileOf(type, &p);
}

double MovieSeconds(const std::string& path) {
    // This level is global to FFmpeg in the whole process, not tied to this file or call.
    av_log_set_level(AV_LOG_ERROR);
    TFormatIn in;
    // An unknown duration is AV_NOPTS_VALUE, a negative number, so the last test covers it as well
    // as an empty file.
    if (avformat_open_input(&in.c, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(in.c, nullptr) < 0 || in.c->duration <= 0)
        return -1;
    return static_cast<double>(in.c->duration) / AV_TIME_BASE;
}

// room is in bytes, the result in bits per second. Example for a DVD: 4700000000 bytes for 7200 s
// are 652778 bytes/s, 604424 without the overhead, 580424 without the sound, so 4643390 bits/s.
// The result never exceeds the profile's rate.
int64_t FittedVideoBitrate(int32_t type, uint64_t room, double seconds) {
    TProfile profile;
    if (!ProfileOf(type, &profile) || seconds <= 0)
        return -1;
    // The muxing overhead of a program stream is counted with 8 percent.
    const double fit = (static_cast<double>(room) / seconds / 1.08 - profile.audioRate / 8.0) * 8.0;
    // When the room does not even hold the sound, the result is zero or negative. ConvertMovieFile
    // takes such a value as "use the profile's rate", so a caller has to judge it first.
    return fit >= static_cast<double>(profile.videoRate) ? profile.videoRate : static_cast<int64_t>(fit);
}

int64_t DefaultVideoBitrate(int32_t type) {
    TProfile profile;
    return ProfileOf(type, &profile) ? profile.videoRate : -1;
}

int64_t DefaultAudioBitrate(int32_t type) {
    TProfile profile;
    return ProfileOf(type, &profile) ? profile.audioRate : -1;
}

// Tells beforehand what OpenOutput would choose for this file if left to the source's aspect.
// False also stands for a file that cannot be read.
bool MovieFileIsWide(const std::string& path, int32_t type) {
    TProfile profile;
    if (!ProfileOf(type, &profile) || !profile.wideAllowed)
        return false;
    av_log_set_level(AV_LOG_ERROR);
    TFormatIn in;
    if (avformat_open_input(&in.c, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(in.c, nullptr) < 0)
        return false;
    const int video = av_find_best_stream(in.c, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    return video >= 0 && DisplayAspect(in.c->streams[video]->codecpar) > 1.55;
}

bool ConvertMovieFile(const std::string& in, const std::string& out, int32_t type, int64_t videoBitrate,
                      double* seconds, std::string* error, int wide, const std::vector<double>& chapters) {
    TProfile profile;
    if (!ProfileOf(type, &profile)) {
        if (error)
            *error = "type de disque non pris en charge";
        return false;
    }
    // A rate can only be lowered. Zero, a negative value or one at or above the profile's leaves
    // the profile as it is.
    if (videoBitrate > 0 && videoBitrate < profile.videoRate) {
        // Fitted to the disc: the peak follows the lower rate.
        profile.videoRate = videoBitrate;
        // One and a half times the mean, but never above the disc's limit: on a DVD 4000000 gives
        // a peak of 6000000, on a Video CD 1000000 stays at 1150000.
        profile.maxRate = std::min<int64_t>(profile.maxRate, videoBitrate * 3 / 2);
    }
    av_log_set_level(AV_LOG_ERROR);
    CConverter converter;
    return converter.Run(in, out, profile, wide, seconds, error, chapters);
}

namespace {

using Box = MenuBox;

// A PPM picture of the menu's size: the fill, and the boxes in their colour.
bool WritePpm(const std::string& path, const uint8_t fill[3], const std::vector<Box>& boxes, const uint8_t box[3]) {
    // Three bytes per pixel, red, green, blue, rows from the top without padding, just as the P6
    // format stores them.
    std::vector<uint8_t> px(static_cast<size_t>(kMenuWidth) * kMenuHeight * 3);
    for (size_t i = 0; i < px.size(); i += 3)
        std::memcpy(&px[i], fill, 3);
    // right and bottom are exclusive. The limits cut a box at the picture's edge, so one that
    // reaches outside cannot write beyond the vector.
    for (const Box& r : boxes)
        for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, kMenuHeight); ++y)
            for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, kMenuWidth); ++x)
                std::memcpy(&px[(static_cast<size_t>(y) * kMenuWidth + x) * 3], box, 3);
    std::ofstream out(path, std::ios::binary);
    out << "P6 " << kMenuWidth << " " << kMenuHeight << " 255\n";
    out.write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size()));
    return static_cast<bool>(out);
}

// The buttons' subpicture put into the menu stream by spumux: the highlight bars above the
// buttons. The menu with its buttons, or empty with the reason.
std::string AddMenuButtons(const std::string& stream, size_t buttons, const fs::path& work, std::string* error) {
    std::vector<Box> marks;
    // One bar per button, in the same order as the buttons. spumux finds the buttons from these
    // bars, so their number has to match the button commands written for this menu in
    // dvdauthor.xml.
    for (size_t i = 0; i < buttons; ++i)
        marks.push_back(MenuHighlightBox(i));
    const uint8_t black[3] = {0, 0, 0}, yellow[3] = {255, 255, 0};
    // Beside the stream, named after it: each menu has its own.
    const std::string base = (work / fs::path(stream).stem()).string();
    const std::string highlightPpm = base + "_highlight.ppm", highlight = base + "_highlight.png";
    const std::string spuXml = base + "_spu.xml", menu = base + "_sp.mpg";
    const std::string log = base + ".log";
    if (!WritePpm(highlightPpm, black, marks, yellow)) {
        *error = "impossible d'écrire la surbrillance du menu";
        return {};
    }
    // The colour key turns the black ground transparent and leaves only the yellow bars in the
    // PNG. Without it the subpicture would cover the whole menu.
    if (RunProgram({"ffmpeg", "-v", "error", "-y", "-i", highlightPpm, "-vf", "colorkey=black:0.01:0,format=rgba",
                    highlight},
                   log) != 0) {
        *error = "la surbrillance du menu n'a pas été créée (voir " + log + ")";
        return {};
    }
    {
        // The block closes the file before spumux reads it. "infer" lets spumux find the button
        // areas in the picture, and "rows" numbers them by rows, which fits MenuButtonBox stacking
        // them downwards.
        std::ofstream out(spuXml);
        out << "<subpictures format=\"PAL\"><stream><spu force=\"yes\" start=\"00:00:00.00\" highlight=\""
            << XmlEscaped(highlight) << "\" autooutline=\"infer\" autoorder=\"rows\"/></stream></subpictures>\n";
    }
    // spumux works as a filter: the menu comes in on standard input and leaves with its buttons on
    // standard output.
    if (RunProgram({"spumux", "-m", "dvd", spuXml}, log, stream, menu) != 0) {
        *error = "spumux a échoué (voir " + log + ")";
        return {};
    }
    return menu;
}

// The component's own main menu: a button per title, encoded as a still MPEG with silence.
std::string MakeMainMenu(size_t titles, bool wide, const std::string& folder, std::string* error) {
    // The folder must exist before the pictures are written into it; MenuWorkFolder creates it.
    const fs::path work = MenuWorkFolder(folder);
    std::vector<Box> boxes;
    for (size_t i = 0; i < titles; ++i)
        boxes.push_back(MenuButtonBox(i));
    const uint8_t blue[3] = {20, 30, 80}, grey[3] = {200, 200, 200};
    const std::string background = (work / "menu.ppm").string(), still = (work / "menu.mpg").string();
    const std::string log = (work / "menu.log").string();
    if (!WritePpm(background, blue, boxes, grey)) {
        *error = "impossible d'écrire les images du menu";
        return {};
    }
    // The looped picture and the silent sound source have no end of their own, so "-t 2" decides
    // the length. Two seconds are enough, because the menu's pause="inf" holds it on the screen.
    if (RunProgram({"ffmpeg", "-v", "error", "-y", "-loop", "1", "-i", background, "-f", "lavfi", "-i",
                    "anullsrc=r=48000:cl=stereo", "-t", "2", "-target", "pal-dvd", "-aspect", wide ? "16:9" : "4:3",
                    still},
                   log) != 0) {
        *error = "le menu n'a pas été encodé (voir " + log + ")";
        return {};
    }
    return AddMenuButtons(still, titles, work, error);
}

// dvdauthor's chapter list: "h:mm:ss.mmm" of each start, the title's start always first.
std::string ChapterList(const std::vector<double>& starts) {
    std::string list = "0:00:00.000";
    for (double s : starts) {
        // The list already begins with the title's start, and a second mark at 0 would shift the
        // chapter numbers against the buttons of the chapter menu.
        if (s <= 0.0)
            continue;
        // Rounded once to whole milliseconds, and all parts are taken from that number. 59.9996 s
        // becomes 60000 ms and so "0:01:00.000", never 60 seconds. 3725.5 s gives ",1:02:05.500".
        const int64_t ms = static_cast<int64_t>(s * 1000.0 + 0.5);
        char text[32];
        std::snprintf(text, sizeof text, ",%d:%02d:%02d.%03d", static_cast<int>(ms / 3600000),
                      static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
        list += text;
    }
    return list;
}

} // namespace

// The menus are finished first, since dvdauthor.xml names their files and button counts. dvdauthor
// then reads everything in one run, and the working files go only after it succeeded. error must
// not be null.
bool AuthorDvdFolder(const std::vector<std::vector<std::string>>& titles, bool wide, const std::string& folder,
                     std::string* error, const std::vector<std::vector<double>>& chapters, bool withMenu,
                     const std::string& menuStream, const std::vector<std::string>& chapterMenuStreams) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string menu;
    if (withMenu) {
        if (titles.empty() || titles.size() > 12) {
            *error = "un menu contient de 1 à 12 titres";
            return false;
        }
        menu = menuStream.empty() ? MakeMainMenu(titles.size(), wide, folder, error)
                                  : AddMenuButtons(menuStream, titles.size(), MenuWorkFolder(folder), error);
        if (menu.empty())
            return false;
    }
    // The chapter menus of the titles that have one: a button per chapter (the first ones).
    std::vector<std::string> chapterMenus(titles.size());
    std::vector<size_t> chapterButtons(titles.size());
    // Chapter menus are reached only from the main menu, so without one none are built. An empty
    // stream means that this title has no chapter menu.
    for (size_t i = 0; !menu.empty() && i < titles.size() && i < chapterMenuStreams.size(); ++i) {
        if (chapterMenuStreams[i].empty())
            continue;
        // A title without chapter times still counts one chapter, its start, so its menu has one
        // button. More chapters than kMenuButtons stay on the disc but get no button.
        chapterButtons[i] = std::min(MenuChapterCount(i < chapters.size() ? chapters[i] : std::vector<double>{}),
                                     kMenuButtons);
        chapterMenus[i] = AddMenuButtons(chapterMenuStreams[i], chapterButtons[i], MenuWorkFolder(folder), error);
        if (chapterMenus[i].empty())
            return false;
    }
    const std::string xml = (fs::path(folder) / "dvdauthor.xml").string();
    {
        std::ofstream out(xml);
        out << "<dvdauthor dest=\"" << XmlEscaped(folder) << "\">\n";
        if (menu.empty()) {
            out << "  <vmgm />\n";
        } else {
            // The main menu: a button per title, each title back to the menu at its end.
            out << "  <vmgm>\n    <menus>\n      <video format=\"pal\" aspect=\"" << (wide ? "16:9" : "4:3") << "\""
                << (wide ? " widescreen=\"nopanscan\"" : "") << " />\n      <pgc entry=\"title\">\n        <vob file=\""
                << XmlEscaped(menu) << "\" pause=\"inf\" />\n";
            // A title with a chapter menu is reached through it. The main menu reaches the title
            // set's menus only by their root entry: g1 names the chapter menu, the root passes on.
            size_t number = 0;
            // Only titles with a chapter menu are counted. If titles 1 and 3 of three have one,
            // the buttons are "g1 = 1", "jump title 2" and "g1 = 2".
            for (size_t i = 0; i < titles.size(); ++i) {
                if (!chapterMenus[i].empty())
                    out << "        <button>g1 = " << ++number << "; jump titleset 1 menu entry root;</button>\n";
                else
                    out << "        <button>jump title " << (i + 1) << ";</button>\n";
            }
            out << "      </pgc>\n    </menus>\n  </vmgm>\n";
        }
        // The text closes the aspect attribute and opens the next one; the quotes written around
        // it complete both: aspect="16:9" widescreen="nopanscan".
        const char* const video = wide ? "16:9\" widescreen=\"nopanscan" : "4:3";
        out << "  <titleset>\n";
        // True until the first chapter menu is written. That menu opens the menus element and
        // becomes the root entry; the flag also tells afterwards whether the element has to be
        // closed.
        bool root = true;
        for (size_t i = 0; i < titles.size(); ++i) {
            if (chapterMenus[i].empty())
                continue;
            if (root)
                out << "    <menus>\n      <video format=\"pal\" aspect=\"" << video << "\" />\n";
            out << "      <pgc" << (root ? " entry=\"root\"" : "") << ">\n";
            if (root) {
                out << "        <pre>";
                // The root is itself menu 1, so only the later ones need a jump. With chapter
                // menus for titles 1, 3 and 4 it tests g1 for 2 and 3, and any other value stays
                // on the root. m must rise only for titles that have a menu.
                for (size_t m = 2, n = 0; n < titles.size(); ++n)
                    if (n > i && !chapterMenus[n].empty())
                        out << "if (g1 eq " << m << ") jump menu " << m << "; ", ++m;
                out << "</pre>\n";
            }
            out << "        <vob file=\"" << XmlEscaped(chapterMenus[i]) << "\" pause=\"inf\" />\n";
            // Chapter 1 is the title's start, because ChapterList puts it first. The count from
            // MenuChapterCount follows the same rule, so every button has its chapter.
            for (size_t k = 0; k < chapterButtons[i]; ++k)
                out << "        <button>jump title " << (i + 1) << " chapter " << (k + 1) << ";</button>\n";
            out << "      </pgc>\n";
            root = false;
        }
        if (!root)
            out << "    </menus>\n";
        out << "    <titles>\n"
            << "      <video format=\"pal\" aspect=\"" << video << "\" />\n";
        // number has to count just as in the main menu, so that g1 names the same chapter menu
        // from both sides.
        for (size_t i = 0, number = 0; i < titles.size(); ++i) {
            out << "      <pgc>\n";
            // The menu key during the title shows its own chapter menu.
            if (!chapterMenus[i].empty())
                out << "        <pre>g1 = " << ++number << ";</pre>\n";
            // The parts of a title play one after the other as one title. The chapter times are
            // attached to the first part only.
            for (size_t part = 0; part < titles[i].size(); ++part) {
                out << "        <vob file=\"" << XmlEscaped(titles[i][part]) << "\"";
                if (part == 0 && i < chapters.size() && !chapters[i].empty())
                    out << " chapters=\"" << ChapterList(chapters[i]) << "\"";
                out << " />\n";
            }
            if (!menu.empty())
                out << "        <post>call vmgm menu 1;</post>\n";
            out << "      </pgc>\n";
        }
        out << "    </titles>\n  </titleset>\n</dvdauthor>\n";
        if (!out) {
            *error = "impossible d'écrire " + xml;
            return false;
        }
    }
    const std::string log = (fs::path(folder) / "dvdauthor.log").string();
    const int code = RunProgram({"dvdauthor", "-x", xml}, log);
    // Removed whatever the result, while the log stays after a failure because the message points
    // to it.
    fs::remove(xml, ec);
    if (code != 0) {
        *error = code < 0 ? "dvdauthor n'est pas installé" : "dvdauthor a échoué (voir " + log + ")";
        return false;
    }
    fs::remove(log, ec);
    // Only now, since dvdauthor has read the menu streams from there. Menu streams that the caller
    // put in this folder go with it.
    fs::remove_all(fs::path(folder) / ".menu", ec);
    return true;
}

// Must follow the rule of ChapterList: the title's start counts once, and starts at 0 or below add
// nothing. Both {0, 60, 120} and {60, 120} give 3.
size_t MenuChapterCount(const std::vector<double>& starts) {
    size_t n = 1;
    for (double start : starts)
        n += start > 0.0 ? 1 : 0;
    return n;
}

MenuBox MenuButtonBox(size_t title) {
    const int top = 80 + static_cast<int>(title) * 40;
    return MenuBox{200, top, 520, top + 30};
}

MenuBox MenuHighlightBox(size_t title) {
    const MenuBox b = MenuButtonBox(title);
    return MenuBox{b.left - 6, b.top - 4, b.right + 6, b.top};
}

std::string MenuWorkFolder(const std::string& folder) {
    const fs::path work = fs::path(folder) / ".menu";
    // Keeps create_directories from throwing. The path is returned in any case; a folder that
    // could not be made shows when the first file is written into it.
    std::error_code ec;
    fs::create_directories(work, ec);
    return work.string();
}

bool MakeDiscImage(const std::string& folder, const std::string& image, std::string* error, bool dvdVideo) {
    const std::string log = image + ".log";
    // Written in mkisofs syntax, which genisoimage shares and xorriso understands after "-as
    // mkisofs", so one list serves both tools.
    std::vector<std::string> options{"-quiet", "-udf", "-V", "MOVANTO", "-o", image, folder};
    if (dvdVideo)
        options.insert(options.begin() + 1, "-dvd-video");
    std::vector<std::string> args{"genisoimage"};
    args.insert(args.end(), options.begin(), options.end());
    int code = RunProgram(args, log);
    // The second tool is tried only when the first gave no exit code. A genisoimage that ran and
    // reported an error is not followed by xorriso.
    if (code < 0) {
        args = {"xorriso", "-as", "mkisofs"};
        args.insert(args.end(), options.begin(), options.end());
        code = RunProgram(args, log);
    }
    if (code != 0) {
        *error =
            code < 0 ? "ni genisoimage ni xorriso n'est installé" : "the image tool failed (see " + log + ")";
        return false;
    }
    std::error_code ec;
    fs::remove(log, ec);
    return true;
}

std::vector<DiscWriter> ListDiscWriters(const std::string& work) {
    const std::string list = work + "/.devices";
    std::error_code ec;
    fs::create_directories(work, ec);
    // The list comes through the log argument, since RunProgram sends standard output there when
    // no output file is given. That file is opened for appending, so it is removed below and does
    // not grow from call to call.
    const int code = RunProgram({"xorriso", "-devices"}, list);
    std::vector<DiscWriter> writers;
    std::ifstream in(list);
    // When xorriso did not run, the loop is not entered and the list of writers is empty.
    for (std::string line; code >= 0 && std::getline(in, line);) {
        // "0  -dev '/dev/sr0' rwrw-- :  'VENDOR' 'MODEL'"
        const size_t at = line.find("-dev '");
        // The 6 skips "-dev '" itself, and the closing quote is searched from there. Lines without
        // both are headings or messages and are passed over.
        const size_t end = at == std::string::npos ? at : line.find('\'', at + 6);
        if (end == std::string::npos)
            continue;
        DiscWriter w;
        w.device = line.substr(at + 6, end - at - 6);
        // Searched only behind the device name, so a colon inside the name does no harm. The
        // quotes are dropped and the ends trimmed: "'VENDOR' 'MODEL'" becomes "VENDOR MODEL".
        const size_t colon = line.find(':', end);
        if (colon != std::string::npos) {
            for (char c : line.substr(colon + 1))
                if (c != '\'')
                    w.label += c;
            while (!w.label.empty() && w.label.front() == ' ')
                w.label.erase(0, 1);
            while (!w.label.empty() && w.label.back() == ' ')
                w.label.pop_back();
        }
        writers.push_back(w);
    }
    in.close();
    fs::remove(list, ec);
    return writers;
}

bool BurnDiscImage(const std::string& image, const std::string& device, std::string* error) {
    const std::string log = image + ".burn.log";
    // "-Z device=image" writes a finished image from the start of the disc, and "-dvd-compat"
    // closes the disc so that players accept it. The log stays beside the image after a success as
    // well.
    if (RunProgram({"growisofs", "-dvd-compat", "-Z", device + "=" + image}, log) != 0) {
        *error = "la gravure sur " + device + " a échoué (voir " + log + ")";
        return false;
    }
    return true;
}

} // namespace discwright
