#include "disc/DiscFillLevel.h"

#include "disc/DiscBitrateFit.h"
#include "disc/DiscMaker.h"
#include "disc/DiscMakerEdit.h"
#include "disc/DiscProject.h"
#include "disc/DiscSpace.h"
#include "disc/DiscTypes.h"

#include "core/AppServices.h"
#include "model/ModelFileServices.h"
#include "model/ObjectSearch.h"
#include "views/DocCommands.h"

#include <windows.h>

#include <cstdio>

namespace {

int g_suspended = 0;
std::string g_text;
HWND g_caption = nullptr;

constexpr int kCaptionWidth = 320;
constexpr int kCaptionHeight = 18;
constexpr uint64_t kMegabyte = 1000000;

// The duration types: every shown movie's whole seconds at the type's byte rate.
bool SumDurationSizes(int32_t type, uint64_t* out) {
    int64_t total = 0;
    bool sound = true;
    ForEachShownArrangement([&](ProjektInfo* p) {
        const int64_t size = DurationSizeForType(type, GetEndOfLastObject(p, 1), p->pi_Periods);
        if (size < 0)
            sound = false;
        else
            total += size;
    });
    *out = sound ? static_cast<uint64_t>(total) : 0;
    return sound;
}

} // namespace

namespace {

// The used space by disc type, from the component's metrics when they were had (null: the query
// failed); the duration types and type 11 do without them.
bool UsedSpaceOfType(int32_t type, const TDiscMetrics* metrics, uint64_t* out) {
    *out = 0;
    if (type == 11)
        return false;
    if (type == 6 || type == 7)
        return SumDurationSizes(type, out);
    if (!metrics) {
        LogDiscMaker("DiscMaker: cannot calc used disk size");
        return false;
    }
    *out = metrics->usedSize;
    return true;
}

} // namespace

bool EstimateUsedDiscSpace(uint64_t* out) {
    if (!out || g_suspended > 0)
        return false;
    int32_t type = 0;
    GetCurrentDiscType(&type);
    TDiscMetrics metrics{};
    const bool asked = type != 11 && type != 6 && type != 7 && GetDiscMetrics(&metrics, true) >= 0;
    return UsedSpaceOfType(type, asked ? &metrics : nullptr, out);
}

void SetDiscEstimateSuspended(bool suspended) {
    g_suspended += suspended ? 1 : (g_suspended > 0 ? -1 : 0);
}

bool IsDiscEstimateSuspended() {
    return g_suspended > 0;
}

std::string FormatDiscFillLevel(uint64_t used, uint64_t capacity) {
    char text[128];
    const unsigned long long usedMb = (used + kMegabyte / 2) / kMegabyte;
    if (capacity == 0)
        std::snprintf(text, sizeof text, "Disque : %llu Mo", usedMb);
    else
        std::snprintf(text, sizeof text, "Disque : %llu Mo sur %llu Mo (%llu %%)", usedMb,
                      static_cast<unsigned long long>((capacity + kMegabyte / 2) / kMegabyte),
                      static_cast<unsigned long long>(static_cast<long double>(used) * 100 / capacity));
    return text;
}

HWND GetDiscFillLevelWindow() {
    HWND tab = GetDiscMakerEditWindow().GetSafeHwnd();
    if (g_caption && (!::IsWindow(g_caption) || ::GetParent(g_caption) != tab))
        g_caption = nullptr;
    if (!g_caption && tab)
        g_caption = ::CreateWindowExA(0, "STATIC", g_text.c_str(), WS_CHILD | WS_VISIBLE | SS_RIGHT, 0, 0,
                                      kCaptionWidth, kCaptionHeight, tab, nullptr, nullptr, nullptr);
    PlaceDiscFillLevelWindow();
    return g_caption;
}

void PlaceDiscFillLevelWindow() {
    HWND tab = GetDiscMakerEditWindow().GetSafeHwnd();
    if (!g_caption || !tab || ::GetParent(g_caption) != tab)
        return;
    RECT client{};
    ::GetClientRect(tab, &client);
    // At the top right, over the component's surface, which shares the tab without clipping its
    // siblings: the lowest sibling is drawn last.
    ::SetWindowPos(g_caption, HWND_BOTTOM, client.right - kCaptionWidth - 4, 2, kCaptionWidth, kCaptionHeight,
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void UpdateDiscFillLevel() {
    // The caption belongs to the GUI thread; an import on another thread leaves it to the next
    // refresh there.
    if (!IsDiscMakerLoaded() || IsDiscEstimateSuspended() || !IsGuiThread())
        return;
    // One query of the component serves the used space and the capacity.
    int32_t type = 0;
    GetCurrentDiscType(&type);
    TDiscMetrics metrics{};
    const bool asked = GetDiscMetrics(&metrics, true) >= 0;
    uint64_t used = 0;
    if (!UsedSpaceOfType(type, asked ? &metrics : nullptr, &used))
        used = 0;
    const uint64_t capacity = asked && metrics.isDiscSizeValid ? metrics.capacity : 0;
    g_text = FormatDiscFillLevel(used, capacity);
    if (HWND caption = GetDiscFillLevelWindow()) {
        ::SetWindowTextA(caption, g_text.c_str());
        ::InvalidateRect(caption, nullptr, TRUE);
    }
}

std::string GetDiscFillLevelText() {
    return g_text;
}

void ConnectDiscFillLevel(bool connect) {
    void (*refresh)() = connect ? &UpdateDiscFillLevel : nullptr;
    DocumentNeighbours doc = GetDocumentNeighbours();
    doc.updateDiscFillLevel = refresh;
    SetDocumentNeighbourServices(&doc);
    TModelFileServices files = ModelFileServices();
    files.updateDiscFillLevel = refresh;
    SetModelFileServices(&files);
    if (!connect) {
        if (g_caption && ::IsWindow(g_caption))
            ::DestroyWindow(g_caption);
        g_caption = nullptr;
        g_text.clear();
    }
}
