// Reading a batch file of 500 inputs (each with its H.264 format, output pattern, forced field
// order, aspect, size and frame rate, and a Base64 settings block) through the batch export,
// beside GetPrivateProfileStringA of the same keys (target: within 2x). The inputs are 500 links to
// one small ffmpeg-made AVI; the batch makes an item of each.
#include "export_program.h"

#include "Formate/BatchExporter.h"
#include "SideBySide.h"
#include "core/Base64.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kInputs = 500;
// The keys of a format entry besides the format itself, as the batch reads them.
const char* const kFormatKeys[] = {"filenameout1", "force_inputinterlacemode1", "force_inputinterlacemethod1",
                                   "force_inputar1", "force_inputresolution1", "force_framerate1",
                                   "presetlength1"};

ExportProgram g_program;
std::string g_bcf;
std::vector<double> g_oursTimes, g_peerTimes;

bool MakeBatchFile() {
    const std::string clip = g_program.folder + "/clip.avi";
    if (std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=d=0.2:s=64x48 '" + clip + "'").c_str()) !=
        0)
        return false;
    const std::vector<uint8_t> block = Mpeg4StatusBlock(640, 360, 1000000);
    const std::string preset = EncodeBase64(block.data(), block.size());
    g_bcf = g_program.folder + "/big.bcf";
    std::ofstream f(g_bcf);
    f << "[input]\ncount=" << kInputs << "\n";
    for (int i = 1; i <= kInputs; ++i) {
        const std::string input = g_program.folder + "/in" + std::to_string(i) + ".avi";
        if (symlink(clip.c_str(), input.c_str()) != 0)
            return false;
        f << "filename" << i << "=" << input << "\n";
    }
    for (int i = 1; i <= kInputs; ++i)
        f << "[filename" << i << "]\ncount=1\nformat1=58\nfilenameout1=out_*_hd\nforce_inputinterlacemode1=tff\n"
          << "force_inputinterlacemethod1=auto\nforce_inputar1=16:9\nforce_inputresolution1=640x360\n"
          << "force_framerate1=2500\npresetlength1=" << block.size() << "\npreset1=" << preset << "\n";
    return f.good();
}

void BM_LoadBatchFile(benchmark::State& state) {
    Timed(state, g_oursTimes, [&] {
        CBatchExporter batch;
        if (batch.LoadBatchFile(g_bcf.c_str()) != kInputs)
            state.SkipWithError("the batch file gave other items");
    });
}

// The same keys, each read as text: the count, the inputs, each entry's count and format, its
// other keys and its settings block.
void BM_GetPrivateProfileString(benchmark::State& state) {
    const char* path = g_bcf.c_str();
    Timed(state, g_peerTimes, [&] {
        char value[1024];
        std::vector<char> preset(256);
        int read = 0;
        GetPrivateProfileStringA("input", "count", "", value, sizeof value, path);
        const int inputs = std::atoi(value);
        for (int i = 1; i <= inputs; ++i) {
            const std::string section = "filename" + std::to_string(i);
            GetPrivateProfileStringA("input", section.c_str(), "", value, sizeof value, path);
            GetPrivateProfileStringA(section.c_str(), "count", "", value, sizeof value, path);
            GetPrivateProfileStringA(section.c_str(), "format1", "", value, sizeof value, path);
            for (const char* key : kFormatKeys)
                GetPrivateProfileStringA(section.c_str(), key, "", value, sizeof value, path);
            read += GetPrivateProfileStringA(section.c_str(), "preset1", "", preset.data(),
                                             static_cast<DWORD>(preset.size()), path) > 0;
        }
        if (read != kInputs)
            state.SkipWithError("the profile functions missed entries");
    });
}

BENCHMARK(BM_GetPrivateProfileString)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadBatchFile)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (!StartExportProgram(&g_program) || !MakeBatchFile()) {
        std::fprintf(stderr, "the export services or the batch file could not be set up\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_oursTimes.empty() && !g_peerTimes.empty())
        std::printf("LoadBatchFile of %d inputs / GetPrivateProfileStringA of the same keys: ratio %.2f "
                    "(target <= 2)\n",
                    kInputs, Median(g_oursTimes) / Median(g_peerTimes));
    StopExportProgram(&g_program);
    return 0;
}
