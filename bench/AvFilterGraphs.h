// The libavfilter peers' graphs: buffer sources fed by the benchmark, a description between them,
// one sink "out" the benchmark pulls from.
#pragma once

#include <chrono>
#include <cstdint> // UINT64_C, which libavutil asks of C++
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

// A source of the buffer filter ("buffer", "abuffer") under the name the description reads it by,
// put before the open outputs handed to ConfigureFilterGraph; null when it cannot be made.
inline AVFilterContext* AddFilterGraphSource(AVFilterGraph* graph, const char* filter, const std::string& name,
                                             const char* args, AVFilterInOut** outputs) {
    AVFilterContext* source = nullptr;
    if (avfilter_graph_create_filter(&source, avfilter_get_by_name(filter), name.c_str(), args, nullptr, graph) <
        0)
        return nullptr;
    AVFilterInOut* io = avfilter_inout_alloc();
    io->name = av_strdup(name.c_str());
    io->filter_ctx = source;
    io->pad_idx = 0;
    io->next = *outputs;
    *outputs = io;
    return source;
}

// The sink of that filter ("buffersink", "abuffersink") as "out", the description linked between
// the sources and it, and the graph configured: true when it is. The open outputs are freed.
inline bool ConfigureFilterGraph(AVFilterGraph* graph, const char* sinkFilter, const std::string& description,
                                 AVFilterInOut** outputs, AVFilterContext** sink) {
    bool ok = false;
    AVFilterInOut* in = nullptr;
    if (avfilter_graph_create_filter(sink, avfilter_get_by_name(sinkFilter), "out", nullptr, nullptr, graph) >= 0) {
        in = avfilter_inout_alloc();
        in->name = av_strdup("out");
        in->filter_ctx = *sink;
        in->pad_idx = 0;
        in->next = nullptr;
        ok = avfilter_graph_parse_ptr(graph, description.c_str(), &in, outputs, nullptr) >= 0 &&
             avfilter_graph_config(graph, nullptr) >= 0;
    }
    avfilter_inout_free(&in);
    avfilter_inout_free(outputs);
    return ok;
}

// One pass of an audio filter description ("[in]" before it, "[out]" after) over interleaved
// float samples in frames of `block`, on one thread; the seconds the frames took to go through
// (the graph made before), or -1 when the graph cannot be made.
inline double RunAudioFilterGraph(const std::string& filter, const std::vector<float>& x, int channels,
                                  int rate, int block) {
    AVFilterGraph* graph = avfilter_graph_alloc();
    graph->nb_threads = 1;
    AVFilterInOut* outputs = nullptr;
    char args[160];
    std::snprintf(args, sizeof args, "time_base=1/%d:sample_rate=%d:sample_fmt=flt:channel_layout=%s", rate,
                  rate, channels == 2 ? "stereo" : "mono");
    AVFilterContext* source = AddFilterGraphSource(graph, "abuffer", "in", args, &outputs);
    AVFilterContext* sink = nullptr;
    if (!source || !ConfigureFilterGraph(graph, "abuffersink", "[in]" + filter + "[out]", &outputs, &sink)) {
        std::fprintf(stderr, "the graph %s cannot be made\n", filter.c_str());
        avfilter_graph_free(&graph);
        return -1;
    }
    AVFrame* frame = av_frame_alloc();
    AVFrame* out = av_frame_alloc();
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    const auto t0 = std::chrono::steady_clock::now();
    int64_t pts = 0;
    const size_t step = size_t(block) * size_t(channels);
    for (size_t at = 0; at + step <= x.size(); at += step) {
        frame->format = AV_SAMPLE_FMT_FLT;
        av_channel_layout_copy(&frame->ch_layout, &layout);
        frame->sample_rate = rate;
        frame->nb_samples = block;
        av_frame_get_buffer(frame, 0);
        std::memcpy(frame->data[0], &x[at], sizeof(float) * step);
        frame->pts = pts;
        pts += block;
        if (av_buffersrc_add_frame(source, frame) < 0)
            break;
        while (av_buffersink_get_frame(sink, out) >= 0)
            av_frame_unref(out);
    }
    if (av_buffersrc_add_frame(source, nullptr) >= 0)
        while (av_buffersink_get_frame(sink, out) >= 0)
            av_frame_unref(out);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    av_frame_free(&frame);
    av_frame_free(&out);
    av_channel_layout_uninit(&layout);
    avfilter_graph_free(&graph);
    return seconds;
}
