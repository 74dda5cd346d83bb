// A skin value of the transport strip looked up again and again (as every layout and update
// does) through GetSkinValue with its cache, beside an uncached GetPrivateProfileStringA of the
// same key in the same file in the same run. Goal: ratio (profile / ours) >= 20.
//
// Counters: ours_us and profile_us per look-up, speedup = profile / ours.
#include "PixmanPeer.h"

#include "audio/TransportWindow.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class BenchWindow : public CNewZavirWindowBase {
public:
    explicit BenchWindow(const std::string& ini) : m_ini(ini.c_str()) {}
    CWnd* GetHostWindow() override { return nullptr; }
    void GetSkinSource(CString& ini, CString& section) override {
        ini = m_ini;
        section = "NEWTRAKO:CGRAPH";
    }

private:
    CString m_ini;
};

// A skin file the size of the default strip's: the controls' keys before the one looked up.
std::string WriteSkin() {
    const std::string path = (std::filesystem::temp_directory_path() / "bench_transport_skin.ini").string();
    std::ofstream out(path);
    out << "[NEWTRAKO:CGRAPH]\nzavir_rect=0,0,799,79\n";
    for (int i = 0; i < 120; ++i)
        out << "ctrl_" << i << "=" << i << ",26,27,27\nctrl_" << i << ".align_right=" << (i & 1) << "\n";
    out << "ctrl_play=104,26,27,27\n";
    return path;
}

void BM_SkinValueCachedBesideProfile(benchmark::State& state) {
    const std::string ini = WriteSkin();
    BenchWindow window(ini);
    char buffer[2048];
    size_t sink = 0;
    auto ours = [&] { sink += size_t(window.GetSkinValue("ctrl_play", "").GetLength()); };
    auto peer = [&] {
        sink +=
            GetPrivateProfileStringA("NEWTRAKO:CGRAPH", "ctrl_play", "", buffer, sizeof(buffer), ini.c_str());
    };
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 200);
    benchmark::DoNotOptimize(sink);
    std::filesystem::remove(ini);
    state.counters["ours_us"] = t.oursMs * 1000.0;
    state.counters["profile_us"] = t.peerMs * 1000.0;
    state.counters["speedup"] = t.peerMs / t.oursMs;
}

} // namespace

BENCHMARK(BM_SkinValueCachedBesideProfile)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
