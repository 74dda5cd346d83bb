// Skin colour values of the tree-list view from arbitrary text: at most four numbers, missing
// ones 0, the alpha byte never 0; a view created over a skin file with such keys keeps running.
#include "WOXTLCView.h"

#include "FuzzScratchFolder.h"

#include <afxwin.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (char& c : text)
        if (c == '\0')
            c = ' ';
    const COLORREF plain = ParseTLCViewColour(text.c_str(), false);
    const COLORREF withAlpha = ParseTLCViewColour(text.c_str(), true);
    Check((plain >> 24) == 0);
    Check((withAlpha >> 24) != 0);
    Check((plain & 0xFFFFFF) == (withAlpha & 0xFFFFFF));
    long numbers[4];
    ParseTLCViewColourNumbers(text.c_str(), numbers);
    Check(static_cast<COLORREF>(numbers[0] & 0xFF) == (plain & 0xFF));

    // One line of a skin file through the profile reader and the view's creation.
    static CWnd* parent = [] {
        auto* w = new CWnd;
        w->CreateEx(0, nullptr, "fuzz", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr);
        return w;
    }();
    // In the target's scratch folder, removed at the end (a file removed by a handler registered
    // while its name was still being made outlived the name and stayed behind in /tmp).
    static const std::string path = fuzzscratch::Folder("fuzz_gui_tlc_skin_colours") + "skin.ini";
    std::string line = text.substr(0, text.find('\n'));
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "[S]\nSelBkgCol=%s\nTextCol=%s\n", line.c_str(), line.c_str());
        std::fclose(f);
    }
    CWOX_WOXTLCView view;
    Check(view.Create(parent, 0, 0, 200, 100, 0, 0, 0, "S", path.c_str()) == 0);
    Check((view.GetColour(TLCV_COL_SELBKG) >> 24) != 0);
    return 0;
}
