// Saving and loading the chain sets of 2,000 objects (each the two chains of the object's default
// tables) into and out of one RIFF file through mmio, beside its peer in the same run: plain
// write() and read() of the same bytes.
//
// Printed: the median time of ours and of the peer and the median of the per-run ratios ours /
// peer (goal: within 3).
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/ChainSetFiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Builds the chains of all objects once, then in each iteration times SaveAll and LoadAll over one
// RIFF file and a plain write and read of the same bytes. The peer's bytes are taken from the file
// ours has just written, so ours must run first in every iteration. The loaded chains are released
// again inside LoadAll; the built ones stay with Sets until the benchmark returns. A failed file
// operation or a short count ends the process through Fail, so the printed medians cover complete
// runs only.
constexpr int kObjects = 2000;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "audio_chain_set_files: %s\n", what);
    std::exit(1);
}

double Millis(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Sorts its own copy, so the caller's order stays. Five values give index 2, the third smallest;
// an empty list gives 0.
double Median(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Holds one reference to each chain and releases it at the end, so hand it on by reference or
// pointer: a copy would release the same chains twice. Object i has entries 2 * i and 2 * i + 1.
struct Sets {
    std::vector<IAudioEffect*> chains; // two per object
    ~Sets() {
        for (IAudioEffect* c : chains)
            if (c)
                c->Release();
    }
};

void MakeDefaultSets(Sets* s) {
    TAudioEffectSettings settings;
    InitEffectSettings(&settings);
    settings.sampleRate = 44100;
    for (int i = 0; i < kObjects; ++i)
        for (int c = 0; c < 2; ++c) {
            const int32_t* table = GetDefaultChainTable(CHAIN_CONFIG_OBJECT, c);
            IAudioEffect* chain =
                CreateEffectChainOfTypes(table, DefaultChainTableCount(table), &settings, nullptr);
            if (!chain)
                chain = CreateAudioEffect(1, &settings, 0, nullptr);
            // Pushed even if both creations gave null, because SaveAll finds an object's pair by
            // its index.
            s->chains.push_back(chain);
        }
}

bool SaveAll(const std::string& path, const Sets& s) {
    HMMIO h = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_ALLOCBUF);
    if (!h)
        return false;
    MMCKINFO form{};
    form.fccType = mmioFOURCC('K', 'V', 'O', 'R');
    bool ok = mmioCreateChunk(h, &form, MMIO_CREATERIFF) == MMSYSERR_NOERROR;
    for (int i = 0; ok && i < kObjects; ++i)
        ok = SaveChainSet(h, &s.chains[static_cast<size_t>(2 * i)], 2, 0);
    // Ascending from a created chunk writes its final size into the header, so this has to come
    // before the close.
    ok = ok && mmioAscend(h, &form, 0) == MMSYSERR_NOERROR;
    // The close stands left of the && so that the handle is also closed after a failed save. It
    // flushes the buffer, so its own result counts too.
    return mmioClose(h, 0) == MMSYSERR_NOERROR && ok;
}

// Returns the number of sets read, -1 if the file does not open and 0 if it holds no matching
// form.
int LoadAll(const std::string& path) {
    HMMIO h = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_READ | MMIO_ALLOCBUF);
    if (!h)
        return -1;
    MMCKINFO form{};
    form.fccType = mmioFOURCC('K', 'V', 'O', 'R');
    int read = 0;
    if (mmioDescend(h, &form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR) {
        MMCKINFO list{};
        // Without a search flag this enters whatever chunk comes next and fails at the end of the
        // form, which ends the loop.
        while (mmioDescend(h, &list, &form, 0) == MMSYSERR_NOERROR) {
            IAudioEffect* chains[2] = {};
            if (list.ckid == FOURCC_LIST && list.fccType == FOURCC_AUFX &&
                ReadChainSet(h, &list, chains, 2, nullptr))
                ++read;
            // Also runs when the read failed, so chains created before the failure are not leaked.
            for (IAudioEffect* c : chains)
                if (c)
                    c->Release();
            // Moves to the end of the chunk wherever the reading stopped; the next descend relies
            // on that position.
            mmioAscend(h, &list, 0);
        }
    }
    mmioClose(h, 0);
    return read;
}

void ChainSetsSaveLoad(benchmark::State& state) {
    Sets sets;
    MakeDefaultSets(&sets);
    // mkdtemp fills in the X characters in place, so this must be a writable array, and it must
    // outlive dir, which points into it.
    char pattern[] = "/tmp/movanto_chainsets.XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
        Fail("no scratch folder");
    const std::string ours = std::string(dir) + "/ours.riff", peer = std::string(dir) + "/peer.bin";
    std::vector<double> oursMs, plainMs, ratio;
    size_t bytes = 0;
    for (auto _ : state) {
        int loaded = 0;
        const double o = Millis([&] {
            if (!SaveAll(ours, sets))
                Fail("saving failed");
            loaded = LoadAll(ours);
        });
        state.PauseTiming();
        if (loaded != kObjects)
            Fail("not every set was read back");
        std::vector<char> data(std::filesystem::file_size(ours));
        bytes = data.size();
        {
            const int fd = open(ours.c_str(), O_RDONLY);
            if (fd < 0 || read(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
                Fail("cannot read our file");
            close(fd);
        }
        state.ResumeTiming();
        // The peer's time includes allocating the buffer it reads back into, and ours includes
        // creating and releasing the loaded effects.
        const double p = Millis([&] {
            int fd = open(peer.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
            if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
                Fail("peer write failed");
            close(fd);
            std::vector<char> back(data.size());
            fd = open(peer.c_str(), O_RDONLY);
            if (fd < 0 || read(fd, back.data(), back.size()) != static_cast<ssize_t>(back.size()))
                Fail("peer read failed");
            close(fd);
            benchmark::DoNotOptimize(back.data());
        });
        oursMs.push_back(o);
        plainMs.push_back(p);
        ratio.push_back(p > 0 ? o / p : 0.0);
    }
    std::error_code ignored;
    // The error_code overload does not throw, so a folder that cannot be removed does not spoil
    // the results.
    std::filesystem::remove_all(dir, ignored);
    state.counters["ours_ms"] = Median(oursMs);
    state.counters["plain_ms"] = Median(plainMs);
    state.counters["ratio"] = Median(ratio);
    std::printf("save and load the chain sets of %d objects: ours %.2f ms, plain %.2f ms, ratio %.2f "
                "(median of %zu; goal within 3.0), %zu bytes\n",
                kObjects, Median(oursMs), Median(plainMs), Median(ratio), ratio.size(), bytes);
}

} // namespace

// A fixed count keeps the library from searching for one with trial runs; each median is then
// taken over five values.
BENCHMARK(ChainSetsSaveLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
