// The tree-list view's three column lists (ids, widths, quoted titles) from arbitrary text: the
// reader stops at the shortest list, keeps titles within 255 characters, and the list box's
// header takes whatever it read without breaking.
#include "WOXTLCBaseListbox.h"
#include "WOXTLCView.h"

#include <afxwin.h>

#include <cstdint>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// One list box in a popup for the whole run, kept per thread: a thread's windows go silently
// when the thread ends, so this goes first (it was made after the thread's window queue), the
// list box, then its parent, and every control gets its WM_NCDESTROY and frees its state.
struct Windows {
    Windows() {
        parent.CreateEx(0, nullptr, "fuzz", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr);
        box.CreateListbox(&parent, 5, 0, 0, 300, 200);
        box.GetView()->SetViewMode(2);
    }
    CWnd parent;
    CWOX_WOXTLCBaseListbox box;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Three lists separated by the first two zero or newline bytes.
    std::string lists[3];
    int which = 0;
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if ((c == '\0' || c == '\n') && which < 2) {
            ++which;
            continue;
        }
        if (c != '\0')
            lists[which] += c;
    }
    const auto columns = ParseTLCColumnLists(lists[0].c_str(), lists[1].c_str(), lists[2].c_str());
    size_t commas[2] = {0, 0};
    for (int l = 0; l < 2; ++l)
        for (char c : lists[l])
            commas[l] += c == ',';
    Check(columns.size() <= commas[0] + 1 && columns.size() <= commas[1] + 1);
    for (const TLCViewColumn& c : columns)
        Check(c.title.size() <= 255);

    thread_local Windows windows;
    CWOX_WOXTLCView* view = windows.box.GetView();
    view->SetColumns(lists[0].c_str(), lists[1].c_str(), lists[2].c_str());
    Check(view->GetColumnCount() == static_cast<int>(columns.size()));
    Check(view->SaveColumns());
    // What was saved reads back to the same columns.
    const auto again =
        ParseTLCColumnLists(view->GetColumnIds().c_str(), view->GetColumnWidths().c_str(), view->GetColumnTitles().c_str());
    Check(again.size() == columns.size());
    return 0;
}
