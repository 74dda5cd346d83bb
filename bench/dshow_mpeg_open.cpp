// Opening a 60 s ffmpeg-made DVD program stream (720 x 576, 25 fps, B-frames, open GOPs, MP2
// sound) in the media core, which finds every picture's time and key mark: the video's packets
// carry no display time of their own, so the times come from the picture headers (ours_ms), or,
// the road for other codecs, from decoding every picture (decoding_ms). Beside it, in the same
// run and taking turns at going first, libavformat opening the same file and reading every packet
// once (libavformat_ms), the least any reader of the file's frames does.
//
// Counters: ours_ms, decoding_ms, libavformat_ms; ratio = ours / libavformat.
#include "../platform/dshow/src/MpegPictureScan.h"
#include "CrossfadeMovie.h"
#include "SideBySide.h"
#include "dshow/MediaFile.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string g_clip;

int64_t OpenOurs() {
    auto file = dshow::MediaFile::Open(g_clip.c_str());
    if (!file)
        return -1;
    for (int s = 0; s < file->StreamCount(); ++s)
        if (file->FrameCount(s) >= 0)
            return file->FrameCount(s);
    return -1;
}

int64_t ReadEveryPacket() {
    AVFormatContext* fc = nullptr;
    if (avformat_open_input(&fc, g_clip.c_str(), nullptr, nullptr) < 0)
        return -1;
    int64_t n = 0;
    if (avformat_find_stream_info(fc, nullptr) >= 0) {
        AVPacket* p = av_packet_alloc();
        while (p && av_read_frame(fc, p) >= 0) {
            n += fc->streams[p->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
            av_packet_unref(p);
        }
        av_packet_free(&p);
    }
    avformat_close_input(&fc);
    return n;
}

void BM_MpegOpen(benchmark::State& state) {
    double ours = 0, decoding = 0, peer = 0;
    int rounds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto walk = [&] { frames = OpenOurs(); };
        const auto packets = [&] { benchmark::DoNotOptimize(ReadEveryPacket()); };
        InterleavedRound(walk, packets, 2, rounds, ours, peer);
        dshow::UseMpegPictureWalk(false);
        decoding += TimeMs([&] { benchmark::DoNotOptimize(OpenOurs()); }, 1);
        dshow::UseMpegPictureWalk(true);
        ++rounds;
    }
    if (frames != 1500)
        state.SkipWithError("the media core did not find the 1500 frames");
    if (rounds == 0)
        return;
    state.counters["ours_ms"] = ours / rounds;
    state.counters["decoding_ms"] = decoding / rounds;
    state.counters["libavformat_ms"] = peer / rounds;
    state.counters["ratio"] = ours / peer;
    std::printf("media core open of a 60 s DVD stream: %.1f ms (decoding every picture: %.1f ms), "
                "libavformat reading every packet: %.1f ms, ratio %.2f\n",
                ours / rounds, decoding / rounds, peer / rounds, ours / peer);
}
BENCHMARK(BM_MpegOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    char folder[] = "/tmp/movanto_bench_mpegopenXXXXXX";
    if (!mkdtemp(folder))
        return 1;
    g_clip = std::string(folder) + "/clip.mpg";
    if (RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=d=60:r=25:s=720x576 -f lavfi -i "
                   "sine=d=60:r=48000 -ac 2 -target pal-dvd -aspect 4:3 -g 12 -bf 2 '" +
                   g_clip + "'") != 0) {
        std::fprintf(stderr, "the clip could not be made\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RunCommand(std::string("rm -rf '") + folder + "'");
    return 0;
}
