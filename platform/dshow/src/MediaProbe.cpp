/*
 * Opens a media file with libavformat and reports its duration and the properties of its best
 * video and audio streams. ProbeMediaFile clears the result, opens the file, reads the stream
 * information, then fills the video half and the audio half independently of each other. It
 * succeeds when at least one half was filled. The helpers turn unknown or non-positive rates into
 * 0 or -1 instead of dividing by them.
 */
#include "dshow/MediaProbe.h"

#include "DisplayRotation.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

#include <cmath>

namespace dshow {

namespace {

// Closes the input on every return path of ProbeMediaFile, the failing ones included.
struct FormatContext {
    AVFormatContext* context = nullptr;
    ~FormatContext() {
        if (context)
            avformat_close_input(&context);
    }
};

double ToDouble(AVRational r) {
    return r.num > 0 && r.den > 0 ? av_q2d(r) : 0.0;
}

void SetError(std::string* error, const char* what, int code) {
    if (!error)
        return;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    *error = std::string(what) + ": " + text;
}

// Frames of a stream at its own rate from its duration in its time base.
int64_t FramesAt(const AVStream* s, AVRational rate) {
    // -1 means unknown. A duration of 900000 in a 1/90000 time base at 25/1 is rescaled to units
    // of 1/25 s, giving 250 frames.
    if (s->duration == AV_NOPTS_VALUE || s->duration < 0 || rate.num <= 0 || rate.den <= 0)
        return -1;
    return av_rescale_q(s->duration, s->time_base, av_inv_q(rate));
}

} // namespace

bool ProbeMediaFile(const char* path, MediaProbe* out, std::string* error) {
    if (!path || !*path || !out) {
        if (error)
            *error = "no file";
        return false;
    }
    *out = MediaProbe{};
    // The level is process-wide, so FFmpeg's messages go quiet for its other users as well.
    av_log_set_level(AV_LOG_QUIET);
    FormatContext f;
    int r = avformat_open_input(&f.context, path, nullptr, nullptr);
    if (r < 0) {
        // avformat_open_input frees the context when it fails, so the destructor has to find null.
        f.context = nullptr;
        SetError(error, "open", r);
        return false;
    }
    r = avformat_find_stream_info(f.context, nullptr);
    if (r < 0) {
        SetError(error, "stream information", r);
        return false;
    }
    if (f.context->duration != AV_NOPTS_VALUE && f.context->duration > 0)
        out->durationSeconds = static_cast<double>(f.context->duration) / AV_TIME_BASE;

    const int video = av_find_best_stream(f.context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
        AVStream* s = f.context->streams[video];
        const AVCodecParameters* p = s->codecpar;
        // Cover art appears as a video stream with the attached picture flag and does not count as
        // video.
        if (p->width > 0 && p->height > 0 && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            out->hasVideo = true;
            out->width = p->width;
            out->height = p->height;
            AVRational sar = av_guess_sample_aspect_ratio(f.context, s, nullptr);
            // An unset aspect such as 0/1 falls back to square pixels, which also keeps the
            // divisor below above zero. 720x576 with 16:15 pixels gives 11520 / 8640, about 1.333.
            if (sar.num <= 0 || sar.den <= 0)
                sar = AVRational{1, 1};
            out->displayAspect =
                static_cast<double>(p->width) * sar.num / (static_cast<double>(p->height) * sar.den);
            AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
            out->frameRate = ToDouble(rate);
            // The container's own count wins; without one the count is estimated from duration and
            // rate.
            out->videoFrames = s->nb_frames > 0 ? s->nb_frames : FramesAt(s, rate);
            out->rotation = DisplayRotationOf(s);
        }
    }
    const int audio = av_find_best_stream(f.context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio >= 0) {
        AVStream* s = f.context->streams[audio];
        const AVCodecParameters* p = s->codecpar;
        if (p->sample_rate > 0) {
            out->hasAudio = true;
            out->sampleRate = p->sample_rate;
            out->channels = p->ch_layout.nb_channels;
            out->audioFrames = FramesAt(s, AVRational{p->sample_rate, 1});
        }
    }
    if (!out->hasVideo && !out->hasAudio) {
        if (error)
            *error = "no video or audio stream";
        return false;
    }
    return true;
}

} // namespace dshow
