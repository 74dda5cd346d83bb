// The explorer's five tab states read from and written to the settings file at the program's
// start and end, with 100 user buttons in every section, beside one parse and one write of the
// same file by the program's ini reader.
#include "SideBySide.h"

#include "ExplorerV3/ExplorerPageStore.h"
#include "core/AppServices.h"
#include "core/IniFileReader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Returns the path of a settings file in a new temporary folder of its own; the caller removes
// that folder. The stream is closed when the function returns, so the text is complete on disk
// before the path is used.
std::string MakeSettings() {
    char pattern[] = "/tmp/bench-explorer-state-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::fprintf(stderr, "explorer_main_page_state: no temporary folder\n");
        std::exit(1);
    }
    const std::string file = std::string(pattern) + "/settings.ini";
    std::ofstream out(file);
    out << "[COMMON]\nNormalExit=1\n";
    // A section gets 323 keys: three for each of the 100 buttons, 20 align lines and the three at
    // its end.
    for (int tab = 0; tab < 5; ++tab) {
        out << "[ExplorerV3_Tab" << tab << "]\n";
        for (int n = 1; n <= 100; ++n) {
            char base[32];
            std::snprintf(base, sizeof base, "IDC_USER_BUTTON_%05d", n);
            out << base << "_TEXT=Lien " << n << "\n"
                << base << "_PATH=fs::/home/user/Vidéos/dossier " << n << "/\n"
                << base << "_TOOLBAR=IDC_TOOLBAR_IMPORT\n";
        }
        // The zeros pad the number to three digits, align000 to align019, which holds for numbers
        // below 100.
        for (int i = 0; i < 20; ++i)
            out << "align" << (i < 10 ? "00" : "0") << i << "=IDC_BUTTON_" << i << ",,1,4,0,8,128,0,0,0,0\n";
        out << "lastActiveTab=IDC_BUTTON_DRIVES\nlastActiveDirectory=fs::/home/user/\nDefault View=2\n";
    }
    return file;
}

void BM_ReadAndWriteFiveTabStates(benchmark::State& state) {
    const std::string file = MakeSettings();
    // Has to come before the first timed call, so that the tab states are read from and written to
    // the generated file.
    CAppServices::SetSettingsFile(file.c_str());
    const InterleavedTimes t = TimeInterleaved(
        state,
        [&] {
            ReadExplorerPageStates();
            for (int i = 0; i < 5; ++i)
                ExplorerPageStateRecord(i)->used = true;
            WriteExplorerPageStates();
        },
        [&] {
            // A new reader each time, so that the peer's time includes a full parse and not just
            // the write.
            CWOXIniFileReader reader;
            reader.Load(file.c_str());
            char value[512];
            // Looks in the last of the five sections; with the generated value IDC_BUTTON_DRIVES
            // the text is not empty, so NormalExit is written as 1 again.
            reader.GetString("ExplorerV3_Tab4", "lastActiveTab", "", value, sizeof value);
            reader.WriteString("COMMON", "NormalExit", value[0] ? "1" : "0");
            reader.SaveToFile();
        },
        3);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["ini_reader_ms"] = t.peerMs;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
    // Removes the temporary folder together with the file, after the last timed call has used it.
    fs::remove_all(fs::path(file).parent_path());
}
BENCHMARK(BM_ReadAndWriteFiveTabStates)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
