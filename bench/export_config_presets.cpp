// The preset list of one export type (LoadList: folder listing, translation names, read-only and
// hidden checks) and FindMatchingPreset (the job's preset found among the 500 by its path, its file
// against the exporter's block), beside readdir plus read of the same files.
#include "BenchFolder.h"
#include "SideBySide.h"

#include "Formate/ExportPresets.h"
#include "Formate/WAVExport.h"
#include "core/AppServices.h"
#include "core/ConfigurationManager.h"
#include "core/IniFile.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Names run from preset0 to preset499; the list check and the wanted preset both derive from this
// number.
constexpr int kPresets = 500;

// The program's folders in a temporary folder, so that "Default" lies there.
class Configuration : public CConfigManFactory {
public:
    // The order matters: the manager must exist before this object is installed as the factory,
    // and the settings path is asked of that manager.
    explicit Configuration(const std::string& root) {
        InitIniFileRegistry();
        TConfigurationRoots roots;
        for (const char* sub : {"prog", "common", "commondocs", "config", "data"})
            std::filesystem::create_directories(root + "/" + sub);
        roots.programFolder = (root + "/prog").c_str();
        roots.commonAppData = (root + "/common").c_str();
        roots.commonDocuments = (root + "/commondocs").c_str();
        roots.userAppData = (root + "/config").c_str();
        roots.userDocuments = (root + "/data").c_str();
        roots.accountName = "bench";
        roots.programFileName = "movanto";
        manager = std::make_unique<CConfigurationManager>(roots);
        SetConfigManFactory(this);
        CAppServices::SetSettingsFile(manager->GetUserIniPath());
    }
    // Undoes the constructor backwards. The manager is reset by hand because a member would
    // otherwise outlive this body, and so the FreeIniFileRegistry call.
    ~Configuration() override {
        CAppServices::SetSettingsFile("");
        SetConfigManFactory(nullptr);
        manager.reset();
        FreeIniFileRegistry();
    }
    // The pointer stays owned by this object and is valid only until its destructor runs.
    CConfigurationManager* GetConfigurationManager() override { return manager.get(); }
    std::unique_ptr<CConfigurationManager> manager;
};

// Also the mark that Setup has run. File names are appended to it directly, so it must end with a
// slash.
std::string g_folder;
std::string g_jobPreset; // the job's preset: the last file
std::vector<double> g_load, g_find, g_peer;
CWAVExport* g_writer = nullptr;

// Every benchmark calls this first, since a filter may leave out any of them; the calls after the
// first return at once.
void Setup() {
    if (!g_folder.empty())
        return;
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/bench_export_presets.XXXXXX";
    if (!mkdtemp(pattern))
        benchsupport::Fail("export_config_presets", "no temporary folder");
    benchsupport::RemoveAtExit(pattern);
    // A program folder of its own, without the shipped presets: the list holds the bench's alone.
    const std::string program = std::string(pattern) + "/program";
    std::filesystem::create_directories(program);
    setenv("MOVANTO_PROGRAM_DIR", program.c_str(), 1);
    // Static because it stays installed as the global factory after Setup returns; it is destroyed
    // at program exit, after main has released the writer.
    static Configuration configuration(pattern);
    g_folder = GetPresetFolder(0x800000, 0);
    if (g_folder.empty())
        benchsupport::Fail("export_config_presets", "no preset folder");
    std::filesystem::create_directories(g_folder);
    std::ofstream ini(g_folder + "translation.ini");
    for (int i = 0; i < kPresets; ++i) {
        // The second value differs in every file, so only one file can equal the writer's block:
        // preset0 holds {1, 8000, 0}, preset1 {2, 8001, 0} and preset499 {2, 8499, 0}.
        const WavExportStatus s{uint32_t(1 + i % 2), uint32_t(8000 + i), 0};
        const std::string name = "preset" + std::to_string(i);
        std::ofstream(g_folder + name + ".pru", std::ios::binary)
            .write(reinterpret_cast<const char*>(&s), sizeof s);
        // The section is the file name without .pru. The stream closes when Setup returns, before
        // a list is loaded.
        ini << "[" << name << "]\nname=Réglage " << i << "\n";
    }
    g_writer = new CWAVExport();
    // Must repeat the loop's formula for the last index, here {2, 8499, 0}; if the two differ,
    // FindMatchingPreset has no equal file to find.
    const WavExportStatus last{uint32_t(1 + (kPresets - 1) % 2), uint32_t(8000 + kPresets - 1), 0};
    g_writer->SetStatus(&last, sizeof last, 0); // the match is the last file
    g_jobPreset = g_folder + "preset" + std::to_string(kPresets - 1) + ".pru";
}

void BM_LoadList(benchmark::State& state) {
    Setup();
    CExportPresets presets;
    Timed(state, g_load, [&] {
        presets.LoadList(0x800000, 0, 0);
        // The same object is loaded again on each round, so a reload has to replace the old
        // entries; if it appended, the second round would count 1000 and stop here.
        if (presets.GetCount() != kPresets)
            benchsupport::Fail("export_config_presets", "the list is incomplete");
    });
}

void BM_FindMatchingPreset(benchmark::State& state) {
    Setup();
    CExportPresets presets;
    // Loaded outside the timed part, so that only the search is measured.
    presets.LoadList(0x800000, 0, 0);
    Timed(state, g_find, [&] {
        // A negative result means no match. Any index from 0 up passes; which one it is goes
        // unchecked.
        if (presets.FindMatchingPreset(static_cast<IWOXVideoExport*>(g_writer), 0, {g_jobPreset.c_str()}) < 0)
            benchsupport::Fail("export_config_presets", "no match");
    });
}

// readdir of the folder and a read of every preset file.
void BM_ReaddirRead(benchmark::State& state) {
    Setup();
    Timed(state, g_peer, [&] {
        DIR* d = opendir(g_folder.c_str());
        int files = 0;
        char buffer[64];
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            // The length test has to come first: for "." the expression size() - 4 would wrap
            // round to a huge position and compare would throw. The suffix test also drops
            // translation.ini.
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".pru") != 0)
                continue;
            const int fd = open((g_folder + name).c_str(), O_RDONLY);
            files += read(fd, buffer, sizeof buffer) > 0;
            close(fd);
        }
        closedir(d);
        // Keeps the count in use, so the compiler cannot drop the work behind it.
        benchmark::DoNotOptimize(files);
    });
}

BENCHMARK(BM_ReaddirRead)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LoadList)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FindMatchingPreset)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_peer.empty() && !g_load.empty())
        std::printf("LoadList / readdir+read, %d presets: ratio %.2f (target <= 2.0)\n", kPresets,
                    Median(g_load) / Median(g_peer));
    if (!g_peer.empty() && !g_find.empty())
        std::printf("FindMatchingPreset / readdir+read, %d presets: ratio %.2f (target <= 2.0)\n", kPresets,
                    Median(g_find) / Median(g_peer));
    // Still null if no benchmark was run, for instance when they are only listed.
    if (g_writer)
        g_writer->Release();
    return 0;
}
