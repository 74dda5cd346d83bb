// The ffmpeg peer of the effect benchmarks: one input frame of a given size and pixel format
// through a libavfilter graph to a sink, on one thread as ours run. The input is made once; the
// caller fills it.
#pragma once

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include <cstdint>
#include <cstdio>
#include <string>

class AvFilterPeer {
public:
    AvFilterPeer(int width, int height, AVPixelFormat format, const std::string& description) {
        m_graph = avfilter_graph_alloc();
        if (!m_graph)
            return;
        m_graph->nb_threads = 1;
        char args[160];
        std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1", width,
                      height, int(format));
        if (avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in", args, nullptr,
                                         m_graph) < 0 ||
            avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                         m_graph) < 0)
            return;
        AVFilterInOut* outputs = avfilter_inout_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = m_source;
        AVFilterInOut* inputs = avfilter_inout_alloc();
        inputs->name = av_strdup("out");
        inputs->filter_ctx = m_sink;
        const bool parsed =
            avfilter_graph_parse_ptr(m_graph, description.c_str(), &inputs, &outputs, nullptr) >= 0 &&
            avfilter_graph_config(m_graph, nullptr) >= 0;
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        m_input = av_frame_alloc();
        m_output = av_frame_alloc();
        if (!parsed || !m_input || !m_output)
            return;
        m_input->format = format;
        m_input->width = width;
        m_input->height = height;
        m_ok = av_frame_get_buffer(m_input, 32) >= 0;
    }
    ~AvFilterPeer() {
        av_frame_free(&m_input);
        av_frame_free(&m_output);
        avfilter_graph_free(&m_graph);
    }
    AvFilterPeer(const AvFilterPeer&) = delete;
    AvFilterPeer& operator=(const AvFilterPeer&) = delete;

    bool ok() const { return m_ok; }
    // The input frame, to be filled before the first run.
    AVFrame* input() const { return m_input; }
    // One frame through the graph; false when the graph refused it.
    bool Run() {
        m_input->pts = m_pts++;
        if (av_buffersrc_add_frame_flags(m_source, m_input, AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
            av_buffersink_get_frame(m_sink, m_output) < 0)
            return false;
        av_frame_unref(m_output);
        return true;
    }

private:
    AVFilterGraph* m_graph = nullptr;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    AVFrame* m_input = nullptr;
    AVFrame* m_output = nullptr;
    int64_t m_pts = 0;
    bool m_ok = false;
};
