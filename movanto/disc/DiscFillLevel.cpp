#include "disc/DiscFillLevel.h"

#include "disc/DiscArrangementQueries.h"
#include "disc/DiscBitrateFit.h"
#include "disc/DiscMaker.h"
#include "disc/DiscMakerEdit.h"
#include "disc/DiscProject.h"
#include "disc/DiscSpace.h"
#include "disc/DiscTypes.h"

#include "SOLEN/QV_PeakMeterCtrl.h"
#include "SOLEN/SkinImages.h"
#include "core/AppServices.h"
#include "frames/bm_cdib.h"
#include "model/ModelFileServices.h"
#include "model/ModelWalk.h"
#include "model/ProjectFinding.h"
#include "model/ObjectSearch.h"
#include "views/DocCommands.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

int g_suspended = 0;      // GUI thread only
std::string g_text;       // GUI thread only
HWND g_caption = nullptr; // GUI thread only

// The fill-level bar beside the caption, made with it on the tab (GUI thread only).
QV_PeakMeterCtrl* g_meter = nullptr;

constexpr int kCaptionWidth = 320;
constexpr int kCaptionHeight = 18;
constexpr int kMeterWidth = 200;
constexpr int kMeterHeight = 10;
constexpr int kMeterGap = 8;
constexpr uint64_t kMegabyte = 1000000;

constexpr int64_t kPhotoDiscPictureBytes = 200000;
constexpr int32_t kPhotoDiscTypeId = 5225;

// One of the meter's sheets: the legacy skin's image, else a plain strip of the colour.
void LoadMeterSheet(const char* name, COLORREF colour, CDIB* sheet) {
    CDIB* loaded = nullptr;
    if (LoadSkinBitmap(name, &loaded, 0) && loaded->GetWidth() >= kMeterWidth &&
        loaded->GetHeight() >= kMeterHeight) {
        sheet->Attach(loaded->Detach());
        delete loaded;
        return;
    }
    delete loaded;
    if (!sheet->Create(kMeterWidth, kMeterHeight, 24, 0))
        return;
    for (int y = 0; y < kMeterHeight; ++y)
        for (int x = 0; x < kMeterWidth; ++x) {
            BYTE* p = sheet->GetPixelAddress(x, y);
            p[0] = GetBValue(colour), p[1] = GetGValue(colour), p[2] = GetRValue(colour);
        }
    sheet->PixelsChanged();
}

void DropMeter() {
    if (!g_meter)
        return;
    if (g_meter->GetSafeHwnd())
        g_meter->DestroyWindow();
    delete g_meter;
    g_meter = nullptr;
}

// The meter on the tab, made the first time it is asked for there.
QV_PeakMeterCtrl* MeterOnTab(HWND tab) {
    if (g_meter && (!g_meter->GetSafeHwnd() || ::GetParent(g_meter->GetSafeHwnd()) != tab))
        DropMeter();
    if (!g_meter && tab) {
        g_meter = new QV_PeakMeterCtrl;
        if (!g_meter->Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, kMeterWidth, kMeterHeight},
                             CWnd::FromHandle(tab))) {
            delete g_meter;
            g_meter = nullptr;
        }
    }
    return g_meter;
}

// The size of the object's media file (0 when it cannot be read), and with companion that of the
// same path with ".jpx" too when that file exists.
int64_t MediaFileBytes(const PlayListEntry* o, bool companion) {
    char path[MAX_PATH * 2] = "";
    if (!GetProjektFilePath(o->ple_PI, path, sizeof path))
        return 0;
    const std::filesystem::path file = path;
    std::error_code failed;
    const uintmax_t own = std::filesystem::file_size(file, failed);
    int64_t bytes = failed ? 0 : static_cast<int64_t>(own);
    if (companion) {
        const uintmax_t jpx = std::filesystem::file_size(std::filesystem::path(file).replace_extension(".jpx"), failed);
        bytes += failed ? 0 : static_cast<int64_t>(jpx);
    }
    return bytes;
}

// A photo disc: a fixed size for every picture of the movie's first track; -1 without tracks or
// without a picture size of the photo disc.
int64_t PhotoDiscUsedSize(const ProjektInfo* p) {
    const SampleInfo* first = modelwalk::FirstTrack(p);
    SIZE picture{};
    GetPictureSizeForDiscType(&picture, kPhotoDiscTypeId);
    if (!first || picture.cx <= 0 || picture.cy <= 0)
        return -1;
    int64_t total = 0;
    for (const PlayListEntry* o = modelwalk::FirstObject(first); o; o = modelwalk::NextObject(o))
        if (IsPictureKindObject(o))
            total += kPhotoDiscPictureBytes;
    return total;
}

// A media disc: the files themselves, the pictures of the first track with their ".jpx"
// companions and the sounds of the other tracks.
int64_t MediaDiscUsedSize(const ProjektInfo* p) {
    int64_t total = 0;
    bool firstTrack = true;
    for (const SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t), firstTrack = false)
        for (const PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (firstTrack && modelwalk::IsKind(o, SI_PICTURE))
                total += MediaFileBytes(o, true);
            else if (!firstTrack && modelwalk::IsKind(o, SI_AUDIO_MASK))
                total += MediaFileBytes(o, false);
        }
    return total;
}

} // namespace

HRESULT SumUsedSizeByKind(int32_t type, uint64_t* out) {
    if (!out)
        return E_FAIL;
    *out = 0;
    if (type < 4 || type > 8)
        return E_FAIL;
    int64_t total = 0;
    bool sound = true;
    ForEachShownArrangement([&](ProjektInfo* p) {
        const int64_t size = type == 4   ? PhotoDiscUsedSize(p)
                             : type == 5 ? MediaDiscUsedSize(p)
                                         : DurationSizeForType(type, GetEndOfLastObject(p, 1), p->pi_Periods);
        if (size < 0)
            sound = false;
        else
            total += size;
    });
    if (!sound)
        return E_FAIL;
    *out = static_cast<uint64_t>(total);
    return S_OK;
}

namespace {

// The disc types whose used space the host sums itself over the shown movies.
bool IsSummedType(int32_t type) {
    return type >= 4 && type <= 7;
}

// The used space by disc type, from the component's metrics when they were had (null: the query
// failed); the summed types and type 11 do without them.
bool UsedSpaceOfType(int32_t type, const TDiscMetrics* metrics, uint64_t* out) {
    *out = 0;
    if (type == 11)
        return false;
    if (IsSummedType(type))
        return SumUsedSizeByKind(type, out) == S_OK;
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
    const bool asked = type != 11 && !IsSummedType(type) && GetDiscMetrics(&metrics, true) >= 0;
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
    if (g_meter && g_meter->GetSafeHwnd() && ::GetParent(g_meter->GetSafeHwnd()) == tab)
        ::SetWindowPos(g_meter->GetSafeHwnd(), HWND_BOTTOM,
                       client.right - kCaptionWidth - 4 - kMeterGap - kMeterWidth,
                       2 + (kCaptionHeight - kMeterHeight) / 2, kMeterWidth, kMeterHeight,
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
        ShowDiscFillLevelMeter(DiscFillPerMille(used, capacity));
    }
}

int32_t DiscFillPerMille(uint64_t used, uint64_t capacity) {
    if (capacity == 0)
        return 0;
    const long double perMille = static_cast<long double>(used) * 1000 / capacity;
    return perMille >= 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(perMille);
}

HWND__* ShowDiscFillLevelMeter(int32_t perMille) {
    QV_PeakMeterCtrl* meter = MeterOnTab(GetDiscMakerEditWindow().GetSafeHwnd());
    if (!meter)
        return nullptr;
    PlaceDiscFillLevelWindow();
    CDIB background, bar;
    LoadMeterSheet("DiscFillLevelBack", RGB(40, 44, 52), &background);
    LoadMeterSheet("DiscFillLevelBar", RGB(84, 200, 120), &bar);
    // A project that outgrows its disc gives levels above 1000: the bar stays full.
    meter->Init(0, 1000, &background, &bar, QVP_HORIZONTAL, 0, 0, kMeterWidth, kMeterHeight);
    meter->SetLevel(perMille);
    ::InvalidateRect(meter->GetSafeHwnd(), nullptr, TRUE);
    return meter->GetSafeHwnd();
}

std::string GetDiscFillLevelText() {
    return g_text;
}

void ConnectDiscFillLevel(bool connect) {
    if (!connect)
        DropMeter();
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
