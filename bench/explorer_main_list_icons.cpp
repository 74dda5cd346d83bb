// The explorer's list pictures: LoadListIcons of 1,000 1920 x 1080 JPEGs at 48 x 36, first with
// the thumbnail cache empty beside `vipsthumbnail --size 48x36` of the same files, then with the
// cache filled beside `montage -geometry 48x36+0+0` of the cached-size pictures (vipsthumbnail's
// outputs). The pictures are hard links of one ffmpeg-made frame under 1,000 names, each empty run
// in a folder of new names so that nothing of it is cached. The pictures are read by the loader
// the program registers at its start. BENCH_LIST_ICONS_FILES sets another count.
#include "SideBySide.h"

#include "ExplorerV3/CExplorerConfigZeza.h"
#include "explorer/engine/CWOXDynamicImageList.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "video/PhotoObjectServices.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

int FileCount() {
    const char* n = std::getenv("BENCH_LIST_ICONS_FILES");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 1000;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A folder of count links to the picture, named pic0000.jpg and on.
std::vector<std::string> LinkedFolder(const fs::path& folder, const fs::path& picture, int count) {
    fs::create_directories(folder);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pic%04d.jpg", i);
        names.push_back((folder / name).string());
        fs::create_hard_link(picture, names.back());
    }
    return names;
}

bool Run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

std::string Joined(const std::vector<std::string>& paths) {
    std::string out;
    for (const std::string& p : paths)
        out += " '" + p + "'";
    return out;
}

// LoadListIcons of the folder's lines with large pictures, in a configuration of its own whose
// image lists are made after the list was filled (the fill itself loads nothing then).
double TimeLoadListIcons(CWnd* owner, const fs::path& folder, int* loaded) {
    CExplorerConfigZeza config;
    CWOXExplorerWoxtlcFileList list(&config);
    if (!list.Create(RECT{0, 0, 600, 400}, owner, 101))
        return -1;
    list.SetViewMode(kViewDetails);
    list.SetExplorerListFolder("fs::" + folder.string() + "/");
    const std::string skin = MOVANTO_SKIN_DIR;
    config.CreateImageLists(owner->GetSafeHwnd(), skin + "/ImagesExplorerLarge.bmp", skin + "/ImagesExplorer.bmp");
    const auto start = std::chrono::steady_clock::now();
    config.LoadListIcons(&list, TRUE, FALSE);
    const double seconds = Seconds(start);
    // Lines whose picture is an added thumbnail, not one of the strip's fixed images.
    const CWOXDynamicImageList* large = config.GetImageListManager()->GetList(0);
    const int fixed = large ? large->GetFixedCount() : 0;
    *loaded = 0;
    for (CWOX_WOXTLCViewItem* item = list.GetItemByIndex(0); item; item = list.GetNextItem(item))
        if (auto* line = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item))
            *loaded += line->GetImageIndex() >= fixed ? 1 : 0;
    list.DestroyWindow();
    return seconds;
}

void BM_LoadListIconsBesideVipsAndMontage(benchmark::State& state) {
    const int count = FileCount();
    RegisterPhotoObjectServices(); // as the program's start does
    const fs::path root = fs::temp_directory_path() / ("explorer_list_icons_" + std::to_string(getpid()));
    fs::create_directories(root / "peer");
    const fs::path picture = root / "frame.jpg";
    if (!Run("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=1920x1080 -frames:v 1 -q:v 3 '" +
             picture.string() + "'")) {
        state.SkipWithError("ffmpeg made no picture");
        return;
    }
    CWnd owner;
    if (!owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr)) {
        state.SkipWithError("no window for the list");
        return;
    }
    std::vector<double> oursEmpty, vips, oursFilled, montage;
    int round = 0, loaded = 0;
    for (auto _ : state) {
        // Cache empty: new names for both.
        const fs::path folder = root / ("round" + std::to_string(round));
        const std::vector<std::string> files = LinkedFolder(folder, picture, count);
        const fs::path out = root / "peer" / std::to_string(round);
        fs::create_directories(out);
        const std::string vipsCommand =
            "vipsthumbnail --size 48x36 -o '" + out.string() + "/%s.jpg'" + Joined(files);
        auto start = std::chrono::steady_clock::now();
        if (!Run(vipsCommand)) {
            state.SkipWithError("vipsthumbnail failed");
            break;
        }
        vips.push_back(Seconds(start));
        oursEmpty.push_back(TimeLoadListIcons(&owner, folder, &loaded));

        // Cache filled: the same folder again, beside montage of the small pictures.
        std::vector<std::string> small;
        for (const fs::directory_entry& e : fs::directory_iterator(out))
            small.push_back(e.path().string());
        oursFilled.push_back(TimeLoadListIcons(&owner, folder, &loaded));
        start = std::chrono::steady_clock::now();
        if (!Run("montage -geometry 48x36+0+0" + Joined(small) + " '" + (root / "montage.png").string() + "'")) {
            state.SkipWithError("montage failed");
            break;
        }
        montage.push_back(Seconds(start));
        ++round;
    }
    owner.DestroyWindow();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (oursEmpty.empty())
        return;
    const double e = Median(oursEmpty), v = Median(vips), f = Median(oursFilled), m = Median(montage);
    state.counters["files"] = count;
    state.counters["pictures"] = loaded;
    state.counters["empty_s"] = e;
    state.counters["vipsthumbnail_s"] = v;
    state.counters["empty_ratio"] = v > 0 ? e / v : 0;
    state.counters["filled_s"] = f;
    state.counters["montage_s"] = m;
    state.counters["filled_ratio"] = m > 0 ? f / m : 0;
    std::printf("LoadListIcons of %d 1920x1080 JPEGs (%d pictures): cache empty %.2f s beside vipsthumbnail %.2f s: "
                "%.2f; cache filled %.3f s beside montage %.3f s: %.2f\n",
                count, loaded, e, v, v > 0 ? e / v : 0, f, m, m > 0 ? f / m : 0);
}
BENCHMARK(BM_LoadListIconsBesideVipsAndMontage)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
