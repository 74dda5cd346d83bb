// Layout sections of any content in the skin's surface description: reading a header and every
// window section answers a record or none, without a fault, whatever the names, lists and numbers.
#include "FuzzScratchFolder.h"
#include "layout/LayoutSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        const std::string f = fuzzscratch::Folder("movanto-fuzz-layout");
        std::filesystem::create_directories(f + "bitmaps/default");
        ::setenv("MOVANTO_PROGRAM_DIR", f.c_str(), 1);
        return f;
    }();
    // A new file each time (renamed over the old), so the reader sees the change at once.
    const std::string next = folder + "bitmaps/default/next.ini";
    FILE* f = std::fopen(next.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::error_code ec;
    std::filesystem::rename(next, folder + "bitmaps/default/surface.ini", ec);
    for (const char* name : {"Edit", "GLOBAL", "", "x"}) {
        _tLayoutDescription d{};
        d.name = name;
        ReadLayoutDescription(LAYOUT_LOCATION_PRESET, &d, LAYOUT_MODE_NAMED);
        tLayoutWindowInfoMap map;
        for (int i = 0; i < 17; ++i) {
            const tLayoutWndID id = i < 16 ? (1u << i) : 3u;
            ReadLayoutWindowInfo(LAYOUT_LOCATION_PRESET, name, id, map, 6);
            ReadLayoutWindowInfo(LAYOUT_LOCATION_PRESET, name, id, map, 5);
        }
    }
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "[LAYOUT:EDIT]\nnumber=LAYOUT_NUM_EDIT|LAYOUT_NUM_BURN\nflags=LAYOUT_WINDOW_VISIBLE_MAINFRAME|x\n"
        "options=LAYOUT_OPT_FREE\nfallbackCalculator=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n",
        "[LAYOUT:EDIT:LAYOUT_WINDOW_VISIBLE_VIDEO]\nalign000=LAYOUT_WINDOW_VISIBLE_MAINFRAME, WOXGUI_LEFT, 0, 0, 0,"
        " 0, 1 2, 3\nalign003=,,,,,,,,,,,,,,,,\nminSizeForRes002=1,2,3,4,5,6,7\naspectRatio=4:0\n"
        "defaultPosition=1 2 3 4 5\nposition=-5,-5,-1,-1\nuserFlags=-1\ninsertAfter=|||\n",
        "[LAYOUT:GLOBAL:LAYOUT_WINDOW_VISIBLE_BIN]\nflags=LAYOUT_WND_FLAG_DONT_SAVE_POS|LAYOUT_WND_FLAG_LINK_SIZE_SAME_TYPE\n"
        "maxSize=99999999999999999999, 2\n",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
