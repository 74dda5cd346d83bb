// The sample kernels and range edits of object editing beside plain peers doing the same work:
// CopySampleMemory of 100 MB of loaded pages beside memmove (target <= 1.2); ResampleLinear16 and
// TimeStretch16 over 10 minutes beside the same fixed-point loops over a plain buffer (<= 1.5); a
// range delete and a paste on an hour-long stereo hard-disk wave project beside pread/pwrite
// moving the same bytes (<= 1.5); GetFreeGroupNumber over 10 arrangements of 5,000 objects beside
// one pass into a bit set (<= 2). Prints each ratio of the mean times over the rounds.
#include "audio/WaveTempoChange.h"
#include "audio/samples/SampleKernels.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/VPointer.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/TrackInsertion.h"
#include "model/Tracks.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/RangeOperations.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp");
}

// Makes a one-track 16-bit project at 48 kHz; kind selects where the samples live (SI_MEMORY, or
// SI_HARDDISK with SI_WAVE). Aborts on failure, so callers use the result unchecked, and they must
// pass it to DeleteProjekt.
ProjektInfo* Wave(int32_t frames, bool stereo, uint32_t kind, const char* name) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_TrackCount = 1;
    d.pd_Sample.sd_Length = frames;
    d.pd_Sample.sd_Bits = 16;
    d.pd_Sample.sd_Flags = kind | (stereo ? SI_STEREO : SI_MONO);
    d.pd_SampleRate = 48000;
    d.pd_FileName = name;
    // d.pd_Folder is a bare pointer into this string, so the string has to be a local that
    // outlives the NewProjekt call.
    const std::string folder = TempDir();
    d.pd_Folder = folder.c_str();
    ProjektInfo* p = NewProjekt(&d, 0);
    if (!p)
        std::abort();
    p->pi_Size = frames;
    return p;
}

// Writes a ramp rising by 7 per value through the whole track, page by page. Besides giving the
// samples known content, this touches the pages before anything is timed.
void Fill(SampleInfo* s) {
    VPointer* p = CreateShortPointer(s, 0, VP_WRITE, __FILE__, __LINE__);
    int16_t v = 0;
    do {
        // v is declared outside the page loop, so the ramp runs on across page borders; it wraps
        // at 16 bits. In a stereo track the values go to left and right in turn.
        for (uint8_t* c = p->vp_Current; c < p->vp_PageEnd; c += 2, v += 7)
            std::memcpy(c, &v, 2);
    } while (AdvanceVPointerPage(p));
    FreeVPointer(p, __FILE__, __LINE__);
}

// The peers' counterpart of Fill: the same step of 7 and the same wrap, with the first value being
// 7.
std::vector<int16_t> Plain(size_t n) {
    std::vector<int16_t> v(n);
    int16_t x = 0;
    for (auto& e : v)
        e = x += 7;
    return v;
}

// The resampler's formula over plain buffers (mono).
void PlainResample(const std::vector<int16_t>& in, std::vector<int16_t>& out, double factor) {
    // Input advance per output value in 20-bit fixed point. A factor of 1.5 gives 1048576 / 1.5 =
    // 699050, about two thirds of an input value.
    const int64_t step = static_cast<int64_t>((1 << 20) / factor);
    int64_t phase = 0;
    // in[0] and in[1] are already held in left and right, so reading goes on at 2. The input needs
    // at least two values and the output at least one.
    size_t next = 2;
    int32_t left = in[0], right = in[1];
    out[0] = static_cast<int16_t>(left);
    for (size_t i = 1; i < out.size(); ++i) {
        phase += step;
        // A loop and not a single test, because a factor below 1 makes step larger than one whole
        // input value. At 1.5 the second output has phase 1398100, so one value is passed and
        // 349524 remains.
        while (phase >= (1 << 20)) {
            left = right;
            // Past the end of the input the last value is repeated, which lets the output run
            // slightly beyond it.
            right = next < in.size() ? in[next++] : right;
            phase -= 1 << 20;
        }
        // The 20-bit phase is cut to a 15-bit weight. With left 7, right 14 and phase 699050 the
        // weight is 21845, and 21845 * 7 >> 15 = 4 gives 11. phase is 64-bit, so the product
        // cannot overflow.
        out[i] = static_cast<int16_t>(left + static_cast<int32_t>(((phase >> 5) * (right - left)) >> 15));
    }
}

// The stretcher's copy-and-crossfade loop over plain buffers (mono, stretching): the copies
// between grains as one block, as the kernel makes them.
void PlainStretch(const std::vector<int16_t>& in, std::vector<int16_t>& out, double factor) {
    // The surplus output per copied value, in 20-bit fixed point: 524288 for a factor of 1.5. It
    // is a divisor below, so the factor must be above 1.
    const int64_t inc = static_cast<int64_t>(factor * (1 << 20)) - (1 << 20);
    // h counts the whole values by which the output should be ahead of the input since the last
    // crossfade; acc holds the fraction.
    int64_t acc = 0, h = 0;
    size_t r = 0, w = 0;
    while (w < out.size() && r < in.size()) {
        // Copies needed until h reaches 1001, rounded up. For 1.5, starting from zero, that is
        // 1001 * 1048576 / 524288 = 2002.
        const int64_t steps = std::max<int64_t>(1, ((((1000 + 1 - h) << 20) - acc) + inc - 1) / inc);
        const size_t k = static_cast<size_t>(std::min<int64_t>(
            {steps, static_cast<int64_t>(out.size() - w), static_cast<int64_t>(in.size() - r)}));
        std::memcpy(&out[w], &in[r], k * 2);
        w += k;
        r += k;
        acc += inc * static_cast<int64_t>(k);
        h += acc >> 20;
        acc &= (1 << 20) - 1;
        // Reached when a buffer end cut the block short; the outer condition then ends the loop.
        if (h <= 1000)
            continue;
        // The crossfade inserts h values, limited by both buffer ends and by r, which keeps in[r -
        // n + i] from reaching before the start.
        const int64_t n = std::min<int64_t>({h, static_cast<int64_t>(out.size() - w),
                                             static_cast<int64_t>(in.size() - r), static_cast<int64_t>(r)});
        // ga weights the input ahead of r and starts at full; gb weights the n values before r.
        // The fade thus starts on in[r], straight after the copied in[r - 1], and ends close to
        // in[r - 1], so the next copy joins on at in[r].
        uint32_t ga = 0x80000000u, gb = 0;
        // n is 0 when the copy has just filled the output or used up the input, hence the floor of
        // 1 for the divisor. Rounding down keeps ga from falling below zero within n steps.
        const uint32_t d =
            static_cast<uint32_t>(0x80000000u / static_cast<uint64_t>(std::max<int64_t>(n, 1)));
        // r stays where it is, so these values lengthen the output without using input. At 1.5 the
        // first round copies 2002 and adds 1001: 3003 values out for 2002 in.
        for (int64_t i = 0; i < n; ++i, ga -= d, gb += d)
            out[w++] = static_cast<int16_t>(
                (int64_t{in[r + i]} * (ga >> 16) + int64_t{in[r - n + i]} * (gb >> 16)) >> 15);
        h = 0;
        // The next grain starts with one step already counted, so at 1.5 it copies 2001 values
        // where the first copied 2002.
        acc += inc;
    }
}

void Report(const char* what, const InterleavedTimes& t, const char* target) {
    std::printf("%s: ours %.2f ms, peer %.2f ms, ratio %.2f (target %s)\n", what, t.oursMs, t.peerMs,
                t.peerMs > 0 ? t.oursMs / t.peerMs : 0.0, target);
}

void BM_CopySampleMemoryBesideMemmove(benchmark::State& state) {
    constexpr int32_t kFrames = 50 * 1000 * 1000; // 100 MB of mono 16-bit values
    ProjektInfo* p = Wave(kFrames, false, SI_MEMORY, "bench_copy.wav");
    SampleInfo* s = modelwalk::FirstTrack(p);
    Fill(s);
    std::vector<int16_t> plain = Plain(kFrames);
    // Leaves out the 48,000 values skipped at the front, so the source range ends exactly at the
    // last value of the track.
    const int64_t count = kFrames - 48000;
    // Both sides shift the data down by 48,000 values within one buffer. Source and destination
    // overlap, which is why the peer is memmove and not memcpy.
    const auto t = TimeInterleaved(
        state, [&] { CopySampleMemDownShort(s, s, 48000, 0, count, 0); },
        [&] {
            std::memmove(plain.data(), plain.data() + 48000, static_cast<size_t>(count) * 2);
            benchmark::ClobberMemory();
        },
        1);
    Report("CopySampleMemory of 100 MB beside memmove", t, "<= 1.2");
    DeleteProjekt(p);
}

void BM_KernelsBesidePlainLoops(benchmark::State& state) {
    constexpr int32_t kFrames = 10 * 60 * 48000;
    ProjektInfo* in = Wave(kFrames, false, SI_MEMORY, "bench_in.wav");
    // The output has 1.5 times the input's length, 43,200,000 values for 28,800,000, to hold the
    // whole result at the factor used below.
    ProjektInfo* out = Wave(static_cast<int32_t>(kFrames * 1.5), false, SI_MEMORY, "bench_out.wav");
    Fill(modelwalk::FirstTrack(in));
    std::vector<int16_t> plainIn = Plain(kFrames), plainOut(static_cast<size_t>(kFrames * 1.5));
    const auto r = TimeInterleaved(
        state, [&] { ResampleLinear16(modelwalk::FirstTrack(in), modelwalk::FirstTrack(out), 0, 1, 1.5); },
        [&] {
            PlainResample(plainIn, plainOut, 1.5);
            benchmark::DoNotOptimize(plainOut.data());
        },
        1);
    Report("ResampleLinear16 over 10 minutes beside the plain loop", r, "<= 1.5");
    DeleteProjekt(in);
    DeleteProjekt(out);
}

void BM_StretchBesidePlainLoop(benchmark::State& state) {
    constexpr int32_t kFrames = 10 * 60 * 48000;
    ProjektInfo* in = Wave(kFrames, false, SI_MEMORY, "bench_in.wav");
    ProjektInfo* out = Wave(static_cast<int32_t>(kFrames * 1.5), false, SI_MEMORY, "bench_out.wav");
    Fill(modelwalk::FirstTrack(in));
    std::vector<int16_t> plainIn = Plain(kFrames), plainOut(static_cast<size_t>(kFrames * 1.5));
    const auto s = TimeInterleaved(
        state, [&] { TimeStretch16(modelwalk::FirstTrack(in), modelwalk::FirstTrack(out), 0, 1, 1.5); },
        [&] {
            // PlainStretch stops at whichever buffer ends first, so the output length bounds the
            // work here.
            PlainStretch(plainIn, plainOut, 1.5);
            benchmark::DoNotOptimize(plainOut.data());
        },
        1);
    Report("TimeStretch16 over 10 minutes beside the plain loop", s, "<= 1.5");
    DeleteProjekt(in);
    DeleteProjekt(out);
}

void BM_RangeEditsOnDiskBesidePreadPwrite(benchmark::State& state) {
    constexpr int32_t kFrames = 60 * 60 * 48000;
    constexpr int32_t kCut = 2 * 48000;
    ProjektInfo* p = Wave(kFrames, true, SI_HARDDISK | SI_WAVE, "bench_range.hdp");
    Fill(modelwalk::FirstTrack(p));
    const std::string peerPath = TempDir() + "/bench_range_peer.raw";
    const int fd = open(peerPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    std::vector<char> chunk(1 << 20, 1);
    // A stereo 16-bit frame is 4 bytes, so the hour is 691,200,000 bytes.
    const int64_t bytes = int64_t{kFrames} * 4;
    // Whole chunks are written, so the file may end up to one chunk past bytes; the ftruncate in
    // the peer's first round cuts that off.
    for (int64_t done = 0; done < bytes; done += static_cast<int64_t>(chunk.size()))
        if (pwrite(fd, chunk.data(), chunk.size(), done) < 0)
            std::abort();
    // The peer: the tail moved left by the cut and back, as the delete and the paste move it.
    auto move = [&](int64_t from, int64_t to, int64_t count) {
        // Runs from the front because the data moves to a lower offset: each write lands on bytes
        // that have already been read. The opposite direction needs the backward loop below.
        for (int64_t done = 0; done < count;) {
            const size_t n =
                static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(chunk.size()), count - done));
            if (pread(fd, chunk.data(), n, from + done) < 0 || pwrite(fd, chunk.data(), n, to + done) < 0)
                std::abort();
            done += static_cast<int64_t>(n);
        }
    };
    // The clipboard holds 2 s, made once: the delete takes 2 s out, the paste puts 2 s back.
    CopyRangeOf(p, 0, kCut);
    // The peer's clipboard: the first 2 s of its file, 96,000 frames x 4 = 384,000 bytes, read
    // before the timing starts.
    std::vector<char> clip(static_cast<size_t>(kCut) * 4);
    if (pread(fd, clip.data(), clip.size(), 0) < 0)
        std::abort();
    const auto t = TimeInterleaved(
        state,
        [&] {
            // Removes frames 48,000 to 144,000, and the paste at 48,000 restores the length, so
            // each round meets a project of the same size.
            DeleteRangeOf(p, 48000, 48000 + kCut, 0);
            PasteRangeAt(p, 48000, 1, 0);
        },
        [&] {
            // The tail starts at byte 576,000 and moves to 192,000; the file is then shortened by
            // the 384,000 bytes of the cut.
            move(int64_t{48000 + kCut} * 4, 48000 * 4, bytes - int64_t{48000 + kCut} * 4);
            if (ftruncate(fd, bytes - kCut * 4) != 0)
                std::abort();
            // Backward, as the gap opens.
            for (int64_t end = bytes - int64_t{kCut} * 4; end > 48000 * 4;) {
                // The data moves to a higher offset, so the last chunk has to go first or it would
                // be overwritten unread. The minimum makes the final piece stop at byte 192,000,
                // where the gap begins.
                const int64_t n = std::min<int64_t>(static_cast<int64_t>(chunk.size()), end - 48000 * 4);
                if (pread(fd, chunk.data(), static_cast<size_t>(n), end - n) < 0 ||
                    pwrite(fd, chunk.data(), static_cast<size_t>(n), end - n + int64_t{kCut} * 4) < 0)
                    std::abort();
                end -= n;
            }
            // Fills the gap from byte 192,000 to 576,000 and completes the round at the original
            // length.
            if (pwrite(fd, clip.data(), clip.size(), 48000 * 4) < 0)
                std::abort();
        },
        1);
    Report("a delete and a paste of 2 s on an hour-long stereo hard-disk project beside pread/pwrite", t,
           "<= 1.5");
    close(fd);
    std::remove(peerPath.c_str());
    DeleteProjekt(p);
}

void BM_FreeGroupNumberBesideBitSet(benchmark::State& state) {
    std::vector<ProjektInfo*> arrangements;
    int32_t group = 1;
    for (int a = 0; a < 10; ++a) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 5;
        d.pd_FileName = "bench.ovq";
        ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
        arrangements.push_back(p);
        // All 5,000 objects go on the first of the five tracks.
        SampleInfo* t = modelwalk::FirstTrack(p);
        for (int i = 0; i < 5000; ++i) {
            PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
            o->ple_Group = group;
            o->ple_PrevGroup = group + 1;
            // Steps through the odd numbers 1, 3, 5 up to 59001 and then goes back to 3, while
            // ple_PrevGroup takes the even number after each. The 50,000 objects thus occupy every
            // number from 1 to 59002, and a search has to pass all of them.
            group = group % 59000 + 2;
            ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
        }
    }
    const auto t = TimeInterleaved(
        state, [&] { benchmark::DoNotOptimize(GetFreeGroupNumber()); },
        [&] {
            // Built anew in each round, so clearing it is part of the peer's time. The extra bit
            // lets GROUP_NUMBER_LIMIT itself be an index.
            std::bitset<GROUP_NUMBER_LIMIT + 1> used;
            for (ProjektInfo* p : arrangements)
                for (SampleInfo* tr = modelwalk::FirstTrack(p); tr; tr = modelwalk::NextTrack(tr))
                    for (PlayListEntry* o = modelwalk::FirstObject(tr); o; o = modelwalk::NextObject(o)) {
                        used.set(static_cast<size_t>(o->ple_Group));
                        used.set(static_cast<size_t>(o->ple_PrevGroup));
                    }
            // The scan starts at 1, so bit 0 has no effect on the result.
            int32_t n = 1;
            while (n <= GROUP_NUMBER_LIMIT && used.test(static_cast<size_t>(n)))
                ++n;
            benchmark::DoNotOptimize(n);
        },
        20);
    Report("GetFreeGroupNumber over 10 arrangements of 5,000 objects beside a bit set", t, "<= 2");
    // The arrangements are deleted here so that their objects do not outlast this benchmark.
    for (ProjektInfo* p : arrangements)
        DeleteProjekt(p);
}

BENCHMARK(BM_CopySampleMemoryBesideMemmove)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_KernelsBesidePlainLoops)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StretchBesidePlainLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RangeEditsOnDiskBesidePreadPwrite)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_FreeGroupNumberBesideBitSet)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// Written out in place of BENCHMARK_MAIN because the sample base has to exist before a benchmark
// creates a project, and is freed after the last one has deleted its own.
int main(int argc, char** argv) {
    if (!InitSampleBase())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeSampleBase();
    return 0;
}
