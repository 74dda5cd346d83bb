// 1920x1080 compositions of the engine beside libavfilter doing the same in the same run (its
// inputs already in yuv420p, the format its filters work in):
// - two layers scaled into fractional rectangles (one of them with moving curves) over a
//   full-frame picture beside scale+overlay twice (goal ratio <= 1.2);
// - a layer turned by 17 degrees beside rotate+overlay, and a layer in a perspective quad beside
//   perspective+overlay (goal ratio <= 1.0 each);
// - a four-layer frame (bottom, scaled, turned, keyed perspective) beside the equivalent graph
//   (goal ratio <= 1.2), with the allocations of 100 frames after the first (goal 0).
//
// Counters: ours_ms and ffmpeg_ms per frame, ratio = ours / ffmpeg, allocations.
#include "AllocationCounter.h"
#include "AvFilterGraphs.h"
#include "SideBySide.h"

#include "audio/samples/SbGlobals.h"
#include "frames/MediaSubtypes.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/EffectPointsText.h"
#include "model/ProjektConstruction.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/ObjectMixModes.h"
#include "video/ObjectQuad.h"
#include "video/PhotoProjects.h"
#include "video/RotationValues.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Both sides compose at this size: it is the arrangement's resolution, the size of the requested
// frame and the size of the graphs' bottom input.
const int kW = 1920, kH = 1080;

// The run's own folder for its picture files, removed at the end of the run.
struct PictureFolder {
    // Stays empty when no folder could be made. PictureFile ends the run on that, and the
    // destructor then has nothing to remove.
    std::string path;
    PictureFolder() {
        // mkdtemp writes the folder's real name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/movanto_bench_composition.XXXXXX";
        if (::mkdtemp(pattern))
            path = pattern;
    }
    ~PictureFolder() {
        if (!path.empty()) {
            // With an error code remove_all reports a failure instead of throwing, and an
            // exception leaving a destructor would end the program.
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

// A 24-bit BMP file of a smooth picture, written once.
std::string PictureFile(const char* name, int w, int h, int seed) {
    // Made by the first call and destroyed at normal program exit, so one folder serves the scenes
    // of all the benchmarks. Each call writes its file again, with the same bytes for the same
    // arguments.
    static const PictureFolder folder;
    if (folder.path.empty()) {
        std::fprintf(stderr, "no folder for the benchmark's pictures\n");
        std::exit(1);
    }
    const std::string path = folder.path + "/" + name;
    // BMP rows are padded to a multiple of four bytes. A width of 5 gives 15 bytes and a stride of
    // 16; the widths used here, 1280 and 1920, give 3840 and 5760 without padding.
    const int stride = (w * 3 + 3) & ~3;
    // 54 bytes are the 14-byte file header and the 40-byte info header. The vector starts zeroed,
    // so the header fields not set below read as 0, which for the compression field means plain
    // pixels.
    std::vector<uint8_t> file(54 + size_t(stride) * h);
    // Copied with memcpy because offsets such as 2, 10 and 14 are not aligned for a 32-bit store.
    // The format wants little-endian values, which this yields on a little-endian machine.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
    file[0] = 'B', file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    // A positive height means the rows are stored bottom-up, so y = 0 in the loop below is the
    // lowest row of the picture.
    put32(22, uint32_t(h));
    file[26] = 1, file[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &file[54 + size_t(y) * stride + size_t(x) * 3];
            // Bytes go blue, green, red. The seed shifts each ramp so that the layers differ: at x
            // = 640 of 1280 with seed 1, blue is 127 + 40 = 167. Sums above 255 wrap round.
            p[0] = uint8_t((x * 255 / w + seed * 40) & 255);
            p[1] = uint8_t((y * 255 / h + seed * 70) & 255);
            p[2] = uint8_t(((x + y) * 255 / (w + h) + seed * 20) & 255);
        }
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    return path;
}

// An arrangement of picture layers, bottom first. The third layer is turned, or only scaled
// when turnThird is false.
struct Scene {
    // The layer count includes the bottom picture, which is there for any count. Each further
    // layer adds to those before it, so a scene of four holds everything a scene of three does.
    explicit Scene(int layers, bool turnThird = true) {
        InitSampleBase();
        // The list must be initialised before the first Layer call, which appends a track to it.
        CountedListInit(&arrangement.pi_SampleInfoList);
        arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
        arrangement.pi_Periods = 48000;
        arrangement.pi_VideoLevel = ARRANGEMENT_VIDEO_LEVEL_FULL;
        arrangement.pi_Res[0] = kW, arrangement.pi_Res[1] = kH;
        arrangement.pi_AspectRatio = double(kW) / kH;
        Layer(PictureFile("bench_bottom.bmp", kW, kH, 0));
        if (layers >= 2) {
            PlayListEntry* o = Layer(PictureFile("bench_layer1.bmp", 1280, 720, 1));
            // The curves' two ends differ, so this layer's size and place change along the film
            // and are not one constant rectangle.
            Curve(o, RFX_WIDTH, -13000, -12000);
            Curve(o, RFX_HEIGHT, -13000, -12000);
            Curve(o, RFX_X_POSITION, 5000, 5600);
        }
        if (layers >= 3) {
            PlayListEntry* o = Layer(PictureFile("bench_layer2.bmp", 1280, 720, 2));
            SFXSetValue(o, RFX_WIDTH, -18000, 0);
            SFXSetActive(o, RFX_WIDTH);
            SFXSetValue(o, RFX_HEIGHT, -18000, 0);
            SFXSetActive(o, RFX_HEIGHT);
            if (turnThird)
                SetRotationDeg(o, nullptr, 0, RFX_ROTATION_Z, 17.0);
        }
        if (layers >= 4) {
            PlayListEntry* o = Layer(PictureFile("bench_layer3.bmp", 1280, 720, 3));
            SFXSetValue(o, RFX_WIDTH, -20000, 0);
            SFXSetActive(o, RFX_WIDTH);
            SFXSetValue(o, RFX_HEIGHT, -20000, 0);
            SFXSetActive(o, RFX_HEIGHT);
            SFXSetValue(o, RFX_X_POSITION, -12000, 0);
            SFXSetActive(o, RFX_X_POSITION);
            SetCornerValue(o, FX_3D_VIDEO_LEFT, 60.0, 640.0);
            SetCornerValue(o, FX_3D_VIDEO_TOP, 30.0, 360.0);
            SetCornerValue(o, FX_3D_VIDEO_RIGHT, -40.0, 640.0);
            // Replaces the GRAPHIC_SOLID that Layer has just stored, so it has to come after the
            // Layer call.
            o->ple_PictureFlags = GRAPHIC_BLUE_BOX;
            o->ple_VideoWords[VKW_BLUE_UPPER] = 60;
            o->ple_VideoWords[VKW_BLUE_LOWER] = 40;
        }
        InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{kW, kH}, double(kW) / kH, 0);
        GetGlobalVideoAllocator(&allocator);
    }
    // The pictures' projects go with the scene, and their cached frames with them: the next
    // benchmark starts from an empty frame pool, as this one did.
    ~Scene() {
        // Runs before the members are destroyed: the objects still hold ple_PI pointers to these
        // projects, so no frame may be asked for once this loop has begun.
        for (ProjektInfo* source : sources)
            DeleteProjekt(source);
        if (allocator)
            allocator->Release();
    }
    // Gives each picture a track of its own with one object on it. Tracks are appended at the
    // tail, so the order of the calls is the stacking order from the bottom up. The returned
    // object stays owned by the scene.
    PlayListEntry* Layer(const std::string& path) {
        ProjektInfo* source = CreateBMPProject(path.c_str(), &arrangement, 0);
        if (source)
            sources.push_back(source);
        SIZE size{0, 0};
        GetBMPProjectSourceSize(&size, source);
        // Held by pointer because the lists link to nodes inside these structures: a growing
        // vector moves its pointers, but the structures stay where they are.
        auto& t = tracks.emplace_back(std::make_unique<SampleInfo>());
        CountedListInit(&t->si_PlayListEntryList);
        ListAddTail(&arrangement.pi_SampleInfoList.list, &t->si_Node, &arrangement.pi_SampleInfoList.count,
                    0);
        auto& m = media.emplace_back(std::make_unique<SampleInfo>());
        m->si_Flags = SI_PICTURE;
        auto& o = objects.emplace_back(std::make_unique<PlayListEntry>());
        SetPlayListEntryConstants(o.get());
        o->ple_Sample = m.get();
        o->ple_PI = source;
        // Ten minutes at 48000 positions a second, 28,800,000 in all, which leaves room for 15,000
        // frame steps of 1920.
        o->ple_EndZeit = o->ple_TempEndZeit = o->ple_EndSample = o->ple_OrigEndSample = 48000 * 600;
        o->ple_OrigSize[0] = size.cx, o->ple_OrigSize[1] = size.cy;
        SetNewObjectEffectDefaults(o.get());
        // Set after the defaults, so this value stands whatever they leave in the flags. Callers
        // change their layer after this function returns for the same reason.
        o->ple_PictureFlags = GRAPHIC_SOLID;
        ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
        return o.get();
    }
    static void Curve(PlayListEntry* o, EffectParamId id, int32_t from, int32_t to) {
        FindRubberCurve(o, id, 1);
        SetRubberCurveActive(o, id);
        SetRubberPoint(o, id, 0, from);
        // The last position inside the object, one before its ple_EndZeit, so the curve spans the
        // whole object.
        SetRubberPoint(o, id, 48000 * 600 - 1, to);
    }
    // Renders one frame and gives it back at once, so the scene never holds a finished frame while
    // the next one is made.
    bool Frame(int32_t position) {
        IWOXVideoFrame* f = GetVideoFrameFromVIP(&arrangement, position, &request, 0, allocator, nullptr);
        if (!f)
            return false;
        f->Release();
        return true;
    }
    ProjektInfo arrangement{};
    std::vector<std::unique_ptr<SampleInfo>> tracks, media;
    std::vector<std::unique_ptr<PlayListEntry>> objects;
    std::vector<ProjektInfo*> sources;
    VideoFrameRequest request{};
    IWOXVideoAllocator* allocator = nullptr;
};

// A libavfilter graph with n yuv420p inputs "in0".. and one output, its inputs made once.
struct Graph {
    // If a source cannot be made the constructor returns early with ok still false and sink and
    // out still null. The destructor copes with that, as av_frame_free accepts a null frame.
    Graph(const std::vector<SIZE>& sizes, const std::string& description) {
        graph = avfilter_graph_alloc();
        // One thread, as ours runs (and as the other peers in bench/).
        graph->nb_threads = 1;
        AVFilterInOut* outputs = nullptr;
        for (size_t i = 0; i < sizes.size(); ++i) {
            char args[160];
            // With a time base of 1/25 a pts step of 1 is one frame at 25 a second, the same pace
            // as the 1920 positions Compare advances the scene by.
            std::snprintf(args, sizeof args, "video_size=%ldx%ld:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1",
                          long(sizes[i].cx), long(sizes[i].cy), int(AV_PIX_FMT_YUV420P));
            AVFilterContext* src = AddFilterGraphSource(graph, "buffer", "in" + std::to_string(i), args, &outputs);
            if (!src) {
                avfilter_inout_free(&outputs);
                return;
            }
            sources.push_back(src);
            AVFrame* frame = av_frame_alloc();
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = int(sizes[i].cx);
            frame->height = int(sizes[i].cy);
            av_frame_get_buffer(frame, 32);
            // Plane 0 is full size and the two chroma planes are halved both ways: 640 x 360 for a
            // 1280 x 720 input. Rows are addressed through linesize, which may be wider than the
            // picture because of alignment.
            for (int p = 0; p < 3; ++p)
                for (int y = 0; y < (p ? frame->height / 2 : frame->height); ++y)
                    for (int x = 0; x < (p ? frame->width / 2 : frame->width); ++x)
                        frame->data[p][y * frame->linesize[p] + x] =
                            uint8_t((x + y * 3 + p * 50 + int(i) * 30) & 255);
            inputs.push_back(frame);
        }
        ok = ConfigureFilterGraph(graph, "buffersink", description, &outputs, &sink);
        out = av_frame_alloc();
    }
    ~Graph() {
        for (AVFrame*& f : inputs)
            av_frame_free(&f);
        av_frame_free(&out);
        avfilter_graph_free(&graph);
    }
    bool Frame() {
        for (size_t i = 0; i < sources.size(); ++i) {
            // All inputs get the same pts, so the overlays pair the frames of one call with each
            // other.
            inputs[i]->pts = pts;
            if (av_buffersrc_add_frame_flags(sources[i], inputs[i], AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
                return false;
        }
        // Each call needs a later time than the one before, since the same pictures are sent again
        // and only their pts tells the frames apart.
        ++pts;
        // Asking the sink for a frame is what drives the filters, so most of the graph's work
        // falls in this call.
        if (av_buffersink_get_frame(sink, out) < 0)
            return false;
        // Drops the picture's buffer but keeps the AVFrame itself, ready for the next call.
        av_frame_unref(out);
        return true;
    }
    AVFilterGraph* graph = nullptr;
    // Runs parallel to inputs: entry i of both belongs to the graph's input "in" followed by i.
    std::vector<AVFilterContext*> sources;
    AVFilterContext* sink = nullptr;
    std::vector<AVFrame*> inputs;
    AVFrame* out = nullptr;
    int64_t pts = 0;
    bool ok = false;
};

// Builds both sides outside the timing and renders frame 0 of the scene first, so the work of a
// first frame is in neither the allocation count nor the times.
void Compare(benchmark::State& state, const char* what, double goal, int layers, const std::vector<SIZE>& sizes,
             const std::string& graphText, bool countAllocations, bool turnThird = true) {
    Scene scene(layers, turnThird);
    Graph graph(sizes, graphText);
    if (!graph.ok || !scene.Frame(0)) {
        state.SkipWithError("no graph or no frame");
        return;
    }
    long allocations = -1;
    if (countAllocations) {
        g_allocations = 0;
        // Only the scene renders while counting is on, so libavfilter's allocations stay out of
        // the number. The frames run from position 1920 to 192000, the first four seconds.
        g_counting = true;
        for (int i = 1; i <= 100; ++i)
            scene.Frame(i * 1920);
        g_counting = false;
        allocations = g_allocations.load();
    }
    // Starts over, so after an allocation count the timed frames begin again at position 1920.
    int32_t position = 0;
    const InterleavedTimes t = TimeInterleaved(
        state, [&] { benchmark::DoNotOptimize(scene.Frame(position += 1920)); },
        [&] { benchmark::DoNotOptimize(graph.Frame()); }, 3);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["ffmpeg_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
    if (countAllocations)
        state.counters["allocations"] = double(allocations);
    std::printf("%s: ours %.3f ms, libavfilter %.3f ms a frame, ratio %.2f (goal <= %.1f)", what, t.oursMs, t.peerMs,
                t.oursMs / t.peerMs, goal);
    if (countAllocations)
        std::printf(", %ld allocations in 100 frames after the first (goal 0)", allocations);
    std::printf("\n");
}

// These must match the picture sizes Scene writes, so that both sides scale from the same
// dimensions.
const SIZE kBottom{kW, kH}, kLayer{1280, 720};

void BM_TwoScaledLayers(benchmark::State& state) {
    // Both upper layers are scaled (the third one left unturned); the graph scales and overlays
    // each of them in turn.
    Compare(state, "two scaled layers", 1.2, 3, {kBottom, kLayer, kLayer},
            "[in1]scale=1188:668:flags=bilinear[a];[in0][a]overlay=674:206[t];"
            "[in2]scale=576:324:flags=bilinear[b];[t][b]overlay=672:378[out]",
            false, false);
}

// The alpha format is needed for the turn: the corners of the enlarged box, about 646 x 478 for
// 576 x 324, stay transparent and the overlay shows the picture below there.
void BM_TurnedLayer(benchmark::State& state) {
    Compare(state, "a turned layer", 1.0, 3, {kBottom, kLayer, kLayer},
            "[in1]scale=1188:668:flags=bilinear[a];[in0][a]overlay=674:206[t];"
            "[in2]scale=576:324:flags=bilinear,format=yuva420p,rotate=17*PI/180:ow=rotw(17*PI/180):"
            "oh=roth(17*PI/180):c=none[b];[t][b]overlay=600:300[out]",
            false);
}

// With sense=destination the perspective numbers say where the corners of the 480 x 270 picture
// go: top left to 60,30 and top right to 440,0, while the lower two stay. This is the one
// comparison that counts allocations.
void BM_FourLayerFrame(benchmark::State& state) {
    Compare(
        state, "a four-layer frame", 1.2, 4, {kBottom, kLayer, kLayer, kLayer},
        "[in1]scale=1188:668:flags=bilinear[a];[in0][a]overlay=674:206[t];"
        "[in2]scale=576:324:flags=bilinear,format=yuva420p,rotate=17*PI/180:ow=rotw(17*PI/180):"
        "oh=roth(17*PI/180):c=none[b];[t][b]overlay=600:300[u];"
        "[in3]scale=480:270:flags=bilinear,format=yuva420p,perspective=x0=60:y0=30:x1=440:y1=0:x2=0:y2=270:"
        "x3=480:y3=270:interpolation=linear:sense=destination[c];[u][c]overlay=200:400[out]",
        true);
}

} // namespace

// The fixed iteration count keeps the library from choosing its own, so each run times the same
// number of frames.
BENCHMARK(BM_TwoScaledLayers)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TurnedLayer)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FourLayerFrame)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
