// The JPEG-frame video writer beside its peers in the same run:
//  - one 720 x 576 RGB24 frame to a chunk of an open file (compression, chunk header, one write,
//    table entry) beside TurboJPEG's tjCompress2 (4:2:0, the same quality) and one write(2) of
//    its output; the allocations of ours per frame are counted;
//  - CWOXVFrameTable::Build over a file of 10,000 frames beside one sequential read of the file.
//
// Prints one line each, "<what>: <ratio>x (goal <g>x)" with ratio = ours / peer (goals: 1.15 for
// the frame, 1.5 for Build); the counters keep ms per call for each and ours' allocations per
// frame.
#include "Formate/JpegVideoExport.h"

#include "AllocationCounter.h"
#include "SideBySide.h"
#include "BenchFolder.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A bottom-up RGB24 picture with some texture.
std::vector<uint8_t> Picture(int32_t w, int32_t h) {
    const int32_t stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> v(40 + size_t(stride) * h);
    auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(v.data());
    *bih = BITMAPINFOHEADER{40, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &v[40 + size_t(stride) * y + size_t(x) * 3];
            p[0] = uint8_t(x + y);
            p[1] = uint8_t((x * y) >> 6);
            p[2] = uint8_t(((x / 16 + y / 16) & 1) * 200);
        }
    return v;
}

CJpegVideoExport* OpenWriter(const std::string& path, int32_t w, int32_t h, BITMAPINFOHEADER* frame) {
    auto* x = new CJpegVideoExport();
    JpegExportSettings s;
    InitJpegExportSettings(&s);
    s.jes_Width = w;
    s.jes_Height = h;
    s.jes_FrameRate = 25.0;
    s.jes_Content = 1;
    if (x->SetStatus(&s, sizeof s, 0) != S_OK || x->InitWriter(path.c_str(), frame, 0, nullptr, 0) != S_OK)
        abort();
    return x;
}

void BM_WoxvFrameToChunk(benchmark::State& state) {
    const int32_t w = 720, h = 576;
    std::vector<uint8_t> picture = Picture(w, h);
    auto* frame = reinterpret_cast<BITMAPINFOHEADER*>(picture.data());
    const std::string ours = benchsupport::TempPath("woxv_frame.woxv"),
                      peer = benchsupport::TempPath("woxv_frame.jpg");
    CJpegVideoExport* x = OpenWriter(ours, w, h, frame);
    uint64_t index = 0;
    auto writeOurs = [&] {
        if (x->WriteVideoFrame(EXPORT_VIDEO_FORMAT, index++, frame, nullptr, 0) != S_OK)
            abort();
    };
    tjhandle turbo = tjInitCompress();
    const int fd = open(peer.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    unsigned char* jpeg = tjAlloc(int(tjBufSize(w, h, TJSAMP_420)));
    const int stride = (w * 3 + 3) & ~3;
    auto writePeer = [&] {
        unsigned long size = tjBufSize(w, h, TJSAMP_420);
        if (tjCompress2(turbo, picture.data() + 40, w, stride, h, TJPF_BGR, &jpeg, &size, TJSAMP_420, 75,
                        TJFLAG_BOTTOMUP | TJFLAG_NOREALLOC) != 0 ||
            write(fd, jpeg, size) != ssize_t(size))
            abort();
    };
    for (int i = 0; i < 3; ++i) {
        writeOurs();
        writePeer();
    }
    // Ours alone for the allocation count, then both in turns for the times.
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 20; ++i)
        writeOurs();
    g_counting = false;
    const double allocations = double(g_allocations) / 20;
    const InterleavedTimes t = TimeInterleaved(state, writeOurs, writePeer, 10);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["turbojpeg_write_ms"] = t.peerMs;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
    // The frame table grows by 1000 entries at a time; the codec's own work memory comes and goes
    // with each compression.
    state.counters["allocations_per_frame"] = allocations;
    std::printf("a 720x576 frame into its chunk beside tjCompress2 and one write: %.2fx (goal 1.15x); "
                "%.1f allocations per frame\n",
                t.peerMs > 0 ? t.oursMs / t.peerMs : 0.0, allocations);
    x->Finish();
    x->Release();
    tjFree(jpeg);
    tjDestroy(turbo);
    close(fd);
    unlink(ours.c_str());
    unlink(peer.c_str());
    char h0[] = "woxv_frame_woxv.H0";
    unlink(benchsupport::TempPath(h0).c_str());
}

void BM_WoxvTableBuild(benchmark::State& state) {
    const int32_t w = 64, h = 48;
    std::vector<uint8_t> picture = Picture(w, h);
    auto* frame = reinterpret_cast<BITMAPINFOHEADER*>(picture.data());
    const std::string path = benchsupport::TempPath("woxv_table.woxv");
    CJpegVideoExport* x = OpenWriter(path, w, h, frame);
    for (uint64_t i = 0; i < 10000; ++i)
        if (x->WriteVideoFrame(EXPORT_VIDEO_FORMAT, i, frame, nullptr, 0) != S_OK)
            abort();
    x->Finish();
    x->Release();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    const int fd = open(path.c_str(), O_RDONLY);
    std::vector<uint8_t> buffer(1 << 20);
    auto build = [&] {
        CWOXVFrameTable table;
        if (!table.Build(file, nullptr) || table.NumVideoFrames() != 10000)
            abort();
    };
    auto readAll = [&] {
        lseek(fd, 0, SEEK_SET);
        while (read(fd, buffer.data(), buffer.size()) > 0) {
        }
    };
    const InterleavedTimes t = TimeInterleaved(state, build, readAll, 2);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["sequential_read_ms"] = t.peerMs;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
    std::printf(
        "the frame table of 10000 frames built beside one sequential read of the file: %.2fx (goal 1.5x)\n",
        t.peerMs > 0 ? t.oursMs / t.peerMs : 0.0);
    CloseHandle(file);
    close(fd);
    unlink(path.c_str());
}

BENCHMARK(BM_WoxvFrameToChunk)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WoxvTableBuild)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
