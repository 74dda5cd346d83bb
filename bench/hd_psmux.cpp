// Program-stream multiplexing of an MPEG-2 + LPCM pair (1 GB by default; HD_PSMUX_BYTES
// overrides): ours, fed through the codec-kit export, beside `ffmpeg -c:v copy -f vob` on the
// same files, in the same run. The program stream carries no AC-3 here, so the sound is LPCM on
// both sides (ffmpeg stores it as big-endian PCM, the same byte swap ours does).
//
// Counters: ours_ms, ffmpeg_ms, speedup = ffmpeg / ours (goal > 1), MBps.
#include "hdauthor.h"
#include "support/HdFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string Folder() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/movanto_bench_hd_psmux";
}

uint64_t TargetBytes() {
    const char* v = std::getenv("HD_PSMUX_BYTES");
    return v && *v ? std::strtoull(v, nullptr, 10) : 1ull << 30;
}

void Le(std::string& s, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k)
        s.push_back(static_cast<char>(v >> (8 * k)));
}

// v.m2v (a 10 s clip repeated, one end code at the end) and a.wav of the same length.
bool MakeInputs(const std::string& d, uint64_t target) {
    if (std::system(("mkdir -p " + d).c_str()) != 0)
        return false;
    const std::string clip = d + "/clip.m2v";
    if (std::system(
            ("ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -t 10 -c:v mpeg2video -g 12 "
             "-bf 2 -b:v 6M -maxrate 8M -bufsize 1835k -f mpeg2video " +
             clip)
                .c_str()) != 0)
        return false;
    std::ifstream in(clip, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 4)
        return false;
    if (bytes.compare(bytes.size() - 4, 4, std::string("\0\0\1\xB7", 4)) == 0)
        bytes.resize(bytes.size() - 4); // the sequence ends only once, at the very end
    // Video takes about 6 of every 7.5 Mbit/s.
    const uint64_t repeats = std::max<uint64_t>(1, target * 4 / 5 / bytes.size());
    std::ofstream v(d + "/v.m2v", std::ios::binary);
    for (uint64_t k = 0; k < repeats; ++k)
        v.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    v.write("\0\0\1\xB7", 4);
    const uint64_t samples = repeats * 10 * 48000;
    std::string h = "RIFF";
    Le(h, static_cast<uint32_t>(36 + samples * 4), 4);
    h += "WAVEfmt ";
    Le(h, 16, 4);
    Le(h, 1, 2);
    Le(h, 2, 2);
    Le(h, 48000, 4);
    Le(h, 192000, 4);
    Le(h, 4, 2);
    Le(h, 16, 2);
    h += "data";
    Le(h, static_cast<uint32_t>(samples * 4), 4);
    std::ofstream a(d + "/a.wav", std::ios::binary);
    a.write(h.data(), static_cast<std::streamsize>(h.size()));
    std::vector<char> second(48000 * 4);
    for (size_t k = 0; k < 48000; ++k) {
        const auto s = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * static_cast<double>(k) / 48000));
        second[4 * k] = second[4 * k + 2] = static_cast<char>(s & 0xFF);
        second[4 * k + 1] = second[4 * k + 3] = static_cast<char>(s >> 8);
    }
    for (uint64_t k = 0; k < samples / 48000; ++k)
        a.write(second.data(), static_cast<std::streamsize>(second.size()));
    return static_cast<bool>(v) && static_cast<bool>(a);
}

struct Ours {
    MuxerContext mux = nullptr;
    MuxStream video = nullptr, audio = nullptr;
    FILE* out = nullptr;
    uint64_t written = 0;
};

uint32_t WriteOut(uintptr_t user, const uint8_t* data, uint32_t length) {
    auto* o = reinterpret_cast<Ours*>(user);
    o->written += length;
    return std::fwrite(data, 1, length, o->out) == length ? 0 : 1;
}
uint32_t VideoUnit(const uint8_t* data, uint32_t length, uintptr_t user) {
    auto* o = reinterpret_cast<Ours*>(user);
    return MuxData(o->mux, o->video, data, length, nullptr, 0);
}
uint32_t AudioChunk(const uint8_t* data, uint32_t length, uintptr_t user) {
    auto* o = reinterpret_cast<Ours*>(user);
    return MuxData(o->mux, o->audio, data, length, nullptr, 0);
}

// Our multiplex of the pair into /dev/null; 0 on success.
// One chunk of 40 ms of sound per picture of 25 Hz keeps the two queues level.
uint32_t RunOurs(const std::string& d, uint64_t* written) {
    Ours o;
    o.out = std::fopen("/dev/null", "wb");
    HANDLE v = nullptr, a = nullptr;
    uint32_t r = InitMuxer(&o.mux, 1, WriteOut, reinterpret_cast<uintptr_t>(&o));
    if (!r)
        r = AddStream(o.mux, 0, 0, MUX_STREAM_MPEG2, &o.video);
    if (!r)
        r = AddStream(o.mux, 0, 0, MUX_STREAM_LPCM, &o.audio);
    if (!r)
        r = FileOpenA((d + "/v.m2v").c_str(), HD_OPEN_READ, &v);
    if (!r)
        r = FileOpenA((d + "/a.wav").c_str(), HD_OPEN_READ, &a);
    if (!r)
        r = muxEmuCodeckitPCM(v, a, VideoUnit, AudioChunk, 7680, reinterpret_cast<uintptr_t>(&o));
    const uint32_t e = o.mux ? ExitMuxer(o.mux) : 0;
    FileClose(&v);
    FileClose(&a);
    if (o.out)
        std::fclose(o.out);
    *written = o.written;
    return r ? r : e;
}

void BM_PsMuxBesideFfmpeg(benchmark::State& state) {
    const std::string d = Folder();
    static bool made = false;
    if (!made && !MakeInputs(d, TargetBytes())) {
        state.SkipWithError("ffmpeg could not make the inputs");
        return;
    }
    made = true;
    double oursMs = 0, ffMs = 0;
    uint64_t written = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const uint32_t r = RunOurs(d, &written);
        const auto t1 = std::chrono::steady_clock::now();
        const int f = std::system(("ffmpeg -v quiet -y -i " + d + "/v.m2v -i " + d +
                                   "/a.wav -c:v copy -c:a pcm_s16be -f vob /dev/null")
                                      .c_str());
        const auto t2 = std::chrono::steady_clock::now();
        if (r || f) {
            std::fprintf(stderr, "hd_psmux: ours 0x%08X, ffmpeg %d\n", r, f);
            state.SkipWithError(r ? "our multiplex failed" : "ffmpeg failed");
            return;
        }
        oursMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        ffMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursMs / n;
    state.counters["ffmpeg_ms"] = ffMs / n;
    state.counters["speedup"] = oursMs > 0 ? ffMs / oursMs : 0;
    state.counters["MBps"] = oursMs > 0 ? static_cast<double>(written) / 1e6 / (oursMs / n / 1000) : 0;
    std::printf("hd_psmux: ours %.0f ms, ffmpeg %.0f ms, ratio %.2f\n", oursMs / n, ffMs / n,
                oursMs > 0 ? ffMs / oursMs : 0);
}
BENCHMARK(BM_PsMuxBesideFfmpeg)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
