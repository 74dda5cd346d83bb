// The libavfilter peers' graphs: buffer sources fed by the benchmark, a description between them,
// one sink "out" the benchmark pulls from.
#pragma once

#include <cstdint> // UINT64_C, which libavutil asks of C++
#include <string>

extern "C" {
#include <libavfilter/avfilter.h>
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
