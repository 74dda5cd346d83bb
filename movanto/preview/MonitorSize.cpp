/*
 * Resizing starts at SetVideoMonitorSize, which may ask the user, or at SetVideoMonitorVideoSize,
 * which does not; both work through the monitor's hook table. Sizes come from a menu preset, the
 * selected object, the layout rectangle, or MonitorSizeForVIP, which derives one from the
 * arrangement's height and aspect. FindMonitorSizePreset remembers its result in g_currentPreset,
 * and that memory can change the aspect of the next search. Changes of the arrangement's format
 * run the other way: ApplyArrangementVideoFormat stores the new values first and adapts the
 * monitor afterwards, because the adaptation reads them back.
 */
#include "preview/MonitorSize.h"

#include "model/ResolutionAdaptation.h"

#include "core/AppServices.h"
#include "core/ProgramListeners.h"
#include "core/TextHelpers.h"
#include "frames/FrameCache.h"
#include "frames/PreviewGeometry.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/ResolutionAdaptation.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "preview/MonitorSizing.h"
#include "shell/MainFrameCommands.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"

#include <afxwin.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

constexpr double k43 = 4.0 / 3.0;
constexpr double k169 = 16.0 / 9.0;

// The rows are not sorted by size, so searches must scan the whole table. The last two share 384 x
// 165 and carry an aspect of their own, since 384 / 165 is about 2.33; their command 0 keeps them
// out of reach of the menu.
constexpr MonitorSizePreset kPresets[] = {
    {34982, 320, 240, 0, -1.0}, {34991, 360, 240, 0, -1.0}, {34994, 480, 270, 0, -1.0},
    {34986, 360, 288, 0, -1.0}, {34987, 384, 288, 0, -1.0}, {34988, 512, 288, 0, -1.0},
    {34989, 640, 360, 0, -1.0}, {34983, 640, 480, 0, -1.0}, {34990, 720, 480, 0, -1.0},
    {34995, 960, 540, 0, -1.0}, {34984, 720, 576, 0, -1.0}, {34985, 768, 576, 0, -1.0},
    {35173, 768, 432, 0, -1.0}, {35174, 384, 216, 0, -1.0}, {35175, 440, 330, 0, -1.0},
    {0, 384, 165, 0, k43},      {0, 384, 165, 0, k169},
};
constexpr int kPresetCount = int(std::size(kPresets));

// An index into kPresets or -1. Both writers keep it in range, so FindMonitorSizePreset may use it
// as an index after testing only for >= 0.
int g_currentPreset = -1;    // GUI thread only
uint32_t g_previewFlags = 1; // GUI thread only

// Floor after adding a half sends halves upwards for both signs: 2.5 gives 3, -2.5 gives -2.
LONG RoundHalfUp(double v) {
    return LONG(std::floor(v + 0.5));
}

// The preset's aspect: its own, else width / height; -1 when neither is usable.
double PresetAspect(const MonitorSizePreset& p) {
    if (IsUsableAspect(p.aspect))
        return p.aspect;
    if (p.width >= 1 && p.height >= 1)
        return double(p.width) / p.height;
    return -1.0;
}

// Widened before the multiplication, so the product is formed in 64 bits.
int64_t Area(LONG w, LONG h) {
    return int64_t(w) * h;
}

bool SameSize(const MonitorSizePreset& p, SIZE s) {
    return p.width == s.cx && p.height == s.cy;
}

// Rows with command 0 are skipped, so a command id of 0 finds nothing instead of the first 384 x
// 165 row.
const MonitorSizePreset* PresetOfCommand(UINT command) {
    for (const MonitorSizePreset& p : kPresets)
        if (p.command != 0 && UINT(p.command) == command)
            return &p;
    return nullptr;
}

bool InWorkArea(LONG w, LONG h) {
    RECT work;
    // An unknown work area is no reason to refuse: the size passes without a question.
    if (!GetMonitorWorkArea(&work))
        return true;
    if (w <= work.right - work.left && h <= work.bottom - work.top)
        return true;
    CString format, text;
    LoadResourceText(format, IDS_MONITOR_EXCEEDS_WORK_AREA);
    text.Format(format, long(w), long(h), long(work.right - work.left), long(work.bottom - work.top));
    // Only answer 1, the first button, lets the oversized picture through; SetVideoMonitorSize
    // gives up on anything else before it has changed the layout.
    return AskQuestion(text, 1089 /* "Ignorer" */, 1583 /* "Annuler" */, MB_ICONQUESTION) == 1;
}

// The aspect the monitor shows at the size: a standard television frame's picture aspect, else
// width / height.
double MonitorAspectOf(LONG w, LONG h) {
    double aspect = 0.0;
    if (LookupStandardFrameAspect(w, h, &aspect))
        return aspect;
    return h > 0 ? double(w) / h : -1.0;
}

// The question comes up only when the shown aspect is 16:9 or 4:3, differs from the movie's, and
// also differs from plain width / height. For 720 x 576 the plain ratio is 1.25, so if the frame
// lookup answers 4:3, a 16:9 movie leads to the question; 640 x 480 shown as 4:3 already equals
// its plain ratio and stays silent.
void AskAdjustArrangementAspect(ProjektInfo* arrangement, LONG w, LONG h) {
    const double monitor = MonitorAspectOf(w, h);
    const double own = h > 0 ? double(w) / h : -1.0;
    const double movie = ArrangementAspect(arrangement);
    if (!(AspectsMatch(monitor, k169) || AspectsMatch(monitor, k43)) || AspectsMatch(monitor, movie) ||
        AspectsMatch(monitor, own))
        return;
    CString format, text;
    LoadResourceText(format, IDS_ADJUST_MOVIE_TO_MONITOR);
    text.Format(format, FormatAspectRatio(monitor, 0.01).GetString(),
                FormatAspectRatio(movie, 0.01).GetString());
    if (AskQuestion(text, 3938 /* "Ajuster" */, 3939 /* "Ne pas ajuster" */, MB_ICONQUESTION) != 1)
        return;
    // The present resolution and frame rate are passed back, so of the stored values only the
    // aspect can change, though the preview mode may follow the height. VIDEO_FORMAT_ADAPT_MONITOR
    // is left out, so the monitor just sized by the user is not resized again from here.
    SetArrangementVideoFormat(arrangement, SIZE{arrangement->pi_Res[0], arrangement->pi_Res[1]}, monitor,
                              arrangement->pi_FrameRate, VIDEO_FORMAT_NOTIFY | VIDEO_FORMAT_PREVIEW, 0);
}

// The monitor's layout rectangle moved to keep its top-left corner with the new size.
void StoreLayoutSize(const MonitorWindowHooks& h, SIZE size, DWORD flags) {
    // Without a stored rectangle the new one starts at 0, 0.
    RECT r{0, 0, 0, 0};
    if (h.getLayoutRect)
        h.getLayoutRect(&r);
    r.right = r.left + size.cx;
    r.bottom = r.top + size.cy;
    if (h.setLayoutRect)
        h.setLayoutRect(r, flags);
}

// Tries the candidate sizes in the layout: smaller presets first, then larger ones, until the
// layout takes one; the layout's rectangle is put back afterwards.
SIZE FitIntoLayout(SIZE candidate, double aspect) {
    // Each trial writes the candidate into the layout and asks checkLayout, where 2 means that it
    // does not fit. For 640 x 360 at 16:9 the order is 512 x 288, 480 x 270, 384 x 216, 384 x 165,
    // and then upwards again from there to 960 x 540. The searches move g_currentPreset as they
    // go.
    const MonitorWindowHooks& h = GetMonitorWindowHooks();
    if (!MonitorHasLayoutManager() || !h.checkLayout)
        return candidate;
    RECT before{0, 0, 0, 0};
    const bool hadRect = h.getLayoutRect && h.getLayoutRect(&before);
    const SIZE start = candidate;
    uint32_t direction = MONITOR_PRESET_SMALLER;
    // The bound, 72 tries for 17 presets, ends the loop even if the searches should keep
    // delivering sizes.
    for (int tries = 0; tries < 4 * kPresetCount + 4; ++tries) {
        StoreLayoutSize(h, candidate, 2);
        if (h.checkLayout() != 2)
            break;
        SIZE next{0, 0};
        if (FindMonitorSizePreset(candidate, &next, aspect, direction)) {
            candidate = next;
            continue;
        }
        // The upward search begins at the last small candidate, not at the starting size, and
        // direction never turns back to smaller.
        if (direction == MONITOR_PRESET_SMALLER) {
            direction = MONITOR_PRESET_LARGER;
            if (FindMonitorSizePreset(candidate, &next, aspect, direction)) {
                candidate = next;
                continue;
            }
        }
        // Neither direction has another preset, so the caller gets the size it asked for although
        // the layout refused it.
        candidate = start;
        break;
    }
    // Restored only if a rectangle was really read; otherwise the zeros in before would overwrite
    // the layout.
    if (hadRect && h.setLayoutRect)
        h.setLayoutRect(before, 2);
    return candidate;
}

} // namespace

const MonitorSizePreset* GetMonitorSizePresets(size_t* count) {
    if (count)
        *count = std::size(kPresets);
    return kPresets;
}

bool IsUsableAspect(double aspect) {
    // The value -1 used for "unknown" fails this test, and so does NaN, because comparisons with
    // it are false.
    return aspect >= 0.1 && aspect <= 10.0;
}

bool AspectsMatch(double a, double b) {
    // The tolerance absorbs whole-pixel sizes: 854 / 480 is 1.7792 and still matches 16:9 at
    // 1.7778.
    return std::fabs(a - b) < 0.01;
}

int GetCurrentMonitorPreset() {
    return g_currentPreset;
}

void SetCurrentMonitorPreset(int index) {
    g_currentPreset = index >= 0 && index < kPresetCount ? index : -1;
}

// One pass over the table keeps the best row of the wanted aspect in found. Success and failure
// both rewrite g_currentPreset, so even a search whose size is ignored influences the next one. On
// failure out is left untouched, which MonitorSizeForVIP relies on.
bool FindMonitorSizePreset(SIZE current, SIZE* out, double aspect, uint32_t flags) {
    // Once a row with its own aspect was chosen, that aspect stays in force. After the 16:9 row of
    // 384 x 165, the next larger search looks for 16:9 and finds 384 x 216; the plain ratio 2.33
    // would match no row.
    if (g_currentPreset >= 0 && IsUsableAspect(kPresets[g_currentPreset].aspect))
        aspect = kPresets[g_currentPreset].aspect;
    if (!IsUsableAspect(aspect))
        aspect = current.cx >= 1 && current.cy >= 1 ? double(current.cx) / current.cy : -1.0;
    const int64_t area = Area(current.cx, current.cy);
    int found = -1;
    // With flags 0 nothing is searched, found stays -1, and the current preset is forgotten below.
    if (flags != 0) {
        for (int i = 0; i < kPresetCount; ++i) {
            const MonitorSizePreset& p = kPresets[i];
            const double a = PresetAspect(p);
            if (!IsUsableAspect(a) || !AspectsMatch(a, aspect))
                continue;
            const int64_t pa = Area(p.width, p.height);
            const int64_t best = found >= 0 ? Area(kPresets[found].width, kPresets[found].height) : 0;
            // The largest flag is tested as a bit, ahead of the equality tests, so it wins over
            // other bits set with it.
            if (flags & MONITOR_PRESET_LARGEST) {
                if (found < 0 || pa > best)
                    found = i;
            } else if (flags == MONITOR_PRESET_SMALLER) {
                // Of the rows not above the present area the biggest wins: from 640 x 360 that is
                // 512 x 288. The strict comparison keeps the earlier row when areas are equal.
                if (pa <= area && !SameSize(p, current) && (found < 0 || pa > best))
                    found = i;
            } else if (flags == MONITOR_PRESET_LARGER) {
                if (pa >= area && !SameSize(p, current) && (found < 0 || pa < best))
                    found = i;
            } else if (flags == MONITOR_PRESET_CLOSEST) {
                // A row of equal width ends the search at once, whatever its height. At 16:9 a
                // width of 384 therefore gives 384 x 216, which stands before 384 x 165 in the
                // table.
                if (p.width == current.cx) {
                    found = i;
                    break;
                }
                // Without equal width the smallest area difference counts: 600 x 338 has 202800
                // pixels, 27600 away from 640 x 360 and 55344 away from 512 x 288, so 640 x 360 is
                // taken.
                if (found < 0 || std::llabs(pa - area) < std::llabs(best - area))
                    found = i;
            }
        }
    }
    // The closest and the largest preset may be the present size itself; that counts as a result,
    // while smaller and larger must bring a different size.
    const bool take = found >= 0 && (!SameSize(kPresets[found], current) || flags == MONITOR_PRESET_CLOSEST ||
                                     (flags & MONITOR_PRESET_LARGEST));
    if (!take) {
        g_currentPreset = -1;
        return false;
    }
    if (out)
        *out = SIZE{kPresets[found].width, kPresets[found].height};
    g_currentPreset = found;
    return true;
}

// When the command has no preset, out keeps its old content, so callers must test the result
// first.
bool GetMonitorSizePreset(UINT command, SIZE* out) {
    const MonitorSizePreset* p = PresetOfCommand(command);
    if (p && out)
        *out = SIZE{p->width, p->height};
    return p != nullptr;
}

// An aspect that no preset has gives true, as does 0 x 0, whose aspect of -1 matches nothing. 200
// x 150 is also below them all, because the smallest 4:3 row, 384 x 165, has the larger area.
bool IsBelowSizePresets(SIZE size) {
    const double aspect = size.cx >= 1 && size.cy >= 1 ? double(size.cx) / size.cy : -1.0;
    const int64_t area = Area(size.cx, size.cy);
    for (const MonitorSizePreset& p : kPresets) {
        if (SameSize(p, size))
            return false;
        const double a = PresetAspect(p);
        if (IsUsableAspect(a) && AspectsMatch(a, aspect) && Area(p.width, p.height) < area)
            return false;
    }
    return true;
}

// Accepts null, so callers use it as the single check before they read pi_Res.
bool IsVideoArrangement(const ProjektInfo* arrangement) {
    return arrangement && arrangement->pi_Type == PI_TYPE_ARRANGEMENT && arrangement->pi_Res[0] > 0 &&
           arrangement->pi_Res[1] > 0;
}

double ArrangementAspect(ProjektInfo* arrangement) {
    if (!arrangement)
        return -1.0;
    if (IsUsableAspect(arrangement->pi_AspectRatio))
        return arrangement->pi_AspectRatio;
    const double source = GetSampleAspectRatio(arrangement);
    return IsUsableAspect(source) ? source : -1.0;
}

// Steps in order: full size from the height, snapping, fitting into the layout, minimum. The
// minimum comes last and therefore overrides what the layout accepted.
bool MonitorSizeForVIP(SIZE* out, ProjektInfo* arrangement, bool snap, bool fitLayout) {
    if (out)
        *out = SIZE{0, 0};
    if (!MonitorExists() || !IsVideoArrangement(arrangement))
        return false;
    SIZE current{0, 0};
    GetVideoMonitorSize(&current);
    // The stored width is not used; it follows from height and aspect, so a 16:9 movie of 720 x
    // 576 gives 1024 x 576.
    const LONG fullHeight = arrangement->pi_Res[1];
    double aspect = ArrangementAspect(arrangement);
    if (!IsUsableAspect(aspect))
        aspect = k43;
    SIZE size{RoundHalfUp(fullHeight * aspect), fullHeight};
    // A successful search has already written the preset into size. The halving below is for
    // aspects without a preset, and a height of 120 or less keeps its full size.
    if (snap && !FindMonitorSizePreset(current, &size, aspect, MONITOR_PRESET_CLOSEST) && fullHeight > 120) {
        // H, H/2, H/4 ... down to the first of 120 or less: the one closest to the present height.
        LONG best = fullHeight;
        // With height 1080, aspect 2.4 and a monitor 300 high, the candidates are 1080, 540, 270,
        // 135 and 67; 270 is closest and gives 648 x 270.
        for (LONG candidate = fullHeight;; candidate /= 2) {
            if (std::labs(candidate - current.cy) < std::labs(best - current.cy) ||
                (std::labs(candidate - current.cy) == std::labs(best - current.cy) && candidate > best))
                best = candidate;
            if (candidate <= 120)
                break;
        }
        size = SIZE{RoundHalfUp(best * aspect), best};
    }
    if (fitLayout)
        size = FitIntoLayout(size, aspect);
    // Raised to the minimum with the aspect kept: height 120 first, and if that is too narrow,
    // width 160. Aspect 2.4 gives 288 x 120; aspect 1 would give 120 x 120 and so becomes 160 x
    // 160.
    if (size.cx < MONITOR_MIN_WIDTH || size.cy < MONITOR_MIN_HEIGHT) {
        size = SIZE{RoundHalfUp(MONITOR_MIN_HEIGHT * aspect), MONITOR_MIN_HEIGHT};
        if (size.cx < MONITOR_MIN_WIDTH)
            size = SIZE{MONITOR_MIN_WIDTH, RoundHalfUp(MONITOR_MIN_WIDTH / aspect)};
    }
    if (out)
        *out = size;
    return true;
}

// The test repeats the one in MonitorSizeForVIP, whose result can therefore be ignored. Without
// the quiet flag the resize may ask questions and even change the arrangement's aspect.
bool AdaptVideoMonitorToVIP(ProjektInfo* arrangement, uint32_t flags) {
    if (!MonitorExists() || !IsVideoArrangement(arrangement))
        return false;
    SIZE size;
    MonitorSizeForVIP(&size, arrangement, (flags & ADAPT_MONITOR_SNAP) != 0,
                      (flags & ADAPT_MONITOR_FIT_LAYOUT) != 0);
    const bool done = (flags & ADAPT_MONITOR_QUIET) ? SetVideoMonitorVideoSize(size.cx, size.cy)
                                                    : SetVideoMonitorSize(arrangement, size.cx, size.cy);
    if (MonitorIsFullScreen())
        if (const auto& refresh = GetMonitorWindowHooks().refreshFullScreenLayout)
            refresh();
    // Sent whether or not the monitor took the size; the result reports that separately.
    NotifyProjectListeners(arrangement, nullptr, PE_PROJECT_FORMAT_CHANGED);
    return done;
}

// The table is static because its address is handed over and has to stay valid after this call
// returns.
void ConnectMonitorToResolutionChecks(bool connect) {
    // The recorder and the style wizard are not there: their answers stay empty.
    static const TResolutionServices kServices{
        nullptr, [](ProjektInfo* arrangement, int32_t flags) { AdaptVideoMonitorToVIP(arrangement, uint32_t(flags)); },
        nullptr, nullptr, nullptr};
    SetResolutionServices(connect ? &kServices : nullptr);
}

// The order matters: the work area question comes before any change, and the aspect question only
// after the resize has succeeded. Declining the second one still returns true, since the monitor
// has its size.
bool SetVideoMonitorSize(ProjektInfo* arrangement, LONG width, LONG height) {
    if (!MonitorExists() || width <= 0 || height <= 0)
        return false;
    if (!InWorkArea(width, height))
        return false;
    if (!SetVideoMonitorVideoSize(width, height))
        return false;
    const MonitorWindowHooks& h = GetMonitorWindowHooks();
    // Without a video arrangement there is no aspect to adjust, and the recorder screen leaves the
    // movie's aspect alone.
    if (!IsVideoArrangement(arrangement) || (h.isRecorderScreenActive && h.isRecorderScreenActive()))
        return true;
    AskAdjustArrangementAspect(arrangement, width, height);
    return true;
}

bool SetVideoMonitorVideoSize(LONG width, LONG height) {
    if (!MonitorExists())
        return false;
    const MonitorWindowHooks& h = GetMonitorWindowHooks();
    // A screen that takes the request ends the matter; the size is not measured afterwards.
    if (h.onVideoSizeRequest && h.onVideoSizeRequest(SIZE{width, height}))
        return true;
    if (MonitorHasLayoutManager()) {
        // A monitor that is not one of the layout's windows cannot be sized through the layout, so
        // nothing is stored.
        if (!h.isLayoutWindow || !h.isLayoutWindow())
            return false;
        StoreLayoutSize(h, SIZE{width, height}, 0x12);
        if (h.applyLayout)
            h.applyLayout(0x811);
    }
    // Measured again instead of assumed, since the layout may have settled on another size.
    // Without a layout manager nothing above changes the size, so this is true only if the monitor
    // already had it.
    return MonitorVideoWidth() == width && MonitorVideoHeight() == height;
}

// The rectangle includes the window frame, the presets do not, so the extent is taken off before
// the search and added afterwards. With an extent of 16 x 60, a 656 x 420 window holds 640 x 360;
// the next smaller preset is 512 x 288, and the window becomes 528 x 348. The top-left corner
// stays.
bool SnapToPresetSize(RECT* rect, int direction) {
    if (!rect || !MonitorExists())
        return false;
    // Any other direction becomes flags 0, which finds no preset and leaves the rectangle alone.
    const uint32_t flags = direction == 0   ? MONITOR_PRESET_SMALLER
                           : direction == 1 ? MONITOR_PRESET_LARGER
                           : direction == 2 ? MONITOR_PRESET_LARGEST
                                            : 0u;
    const auto& extentHook = GetMonitorWindowHooks().frameExtent;
    const SIZE extent = extentHook ? extentHook() : SIZE{0, 0};
    const SIZE video{rect->right - rect->left - extent.cx, rect->bottom - rect->top - extent.cy};
    SIZE preset{0, 0};
    if (!FindMonitorSizePreset(video, &preset, -1.0, flags))
        return false;
    rect->right = rect->left + preset.cx + extent.cx;
    rect->bottom = rect->top + preset.cy + extent.cy;
    return true;
}

void GetMaxVideoMonitorSize(SIZE* out) {
    if (!out)
        return;
    *out = SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Without a known work area the primary screen's full size, already stored in out, remains the
    // answer.
    RECT work;
    if (!GetMonitorWorkArea(&work))
        return;
    const auto& extentHook = GetMonitorWindowHooks().frameExtent;
    const SIZE extent = extentHook ? extentHook() : SIZE{0, 0};
    *out = SIZE{work.right - work.left - extent.cx, work.bottom - work.top - extent.cy};
}

uint32_t GetPreviewResolutionFlags() {
    return g_previewFlags;
}

void SetPreviewResolutionFlags(uint32_t flags) {
    // Only stores the value; ReinitArrangementFrameCaches is the way that also empties the caches.
    g_previewFlags = flags;
}

// The first and last arguments are ignored and the result is always 0. The walk can meet other
// kinds of project, hence the type test, and the caches are flushed before the new flags come into
// force.
int ReinitArrangementFrameCaches(uint32_t, uint32_t previewFlags, int32_t) {
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        if (a->pi_Type == PI_TYPE_ARRANGEMENT)
            FlushFrameCaches(a);
    g_previewFlags = previewFlags;
    return 0;
}

// Each value is checked on its own, and an unusable one is skipped without rejecting the rest, so
// a caller can pass 0 or -1 for what should stay.
bool ApplyArrangementVideoFormat(ProjektInfo* arrangement, SIZE size, double aspect, double frameRate,
                                 uint32_t previewFlags, uint32_t applyFlags, int32_t cacheArgument) {
    if (!IsVideoArrangement(arrangement))
        return false;
    bool changed = false;
    if (size.cx > 0 && size.cy > 0 &&
        (size.cx != arrangement->pi_Res[0] || size.cy != arrangement->pi_Res[1])) {
        arrangement->pi_Res[0] = size.cx;
        arrangement->pi_Res[1] = size.cy;
        changed = true;
    }
    if ((applyFlags & VIDEO_FORMAT_PREVIEW) && previewFlags != g_previewFlags) {
        ReinitArrangementFrameCaches(0 /* RGB24 */, previewFlags, cacheArgument);
        changed = true;
    }
    if (IsUsableAspect(aspect) && aspect != arrangement->pi_AspectRatio) {
        arrangement->pi_AspectRatio = aspect;
        changed = true;
    }
    if (frameRate >= 0.001 && frameRate <= 1000.0 && frameRate != arrangement->pi_FrameRate) {
        arrangement->pi_FrameRate = frameRate;
        changed = true;
    }
    // Runs even when nothing changed, and only after size and aspect are stored, because the
    // monitor's size is computed from them. The adaptation sends a format event of its own when a
    // monitor exists.
    if (applyFlags & VIDEO_FORMAT_ADAPT_MONITOR)
        AdaptVideoMonitorToVIP(arrangement,
                               ADAPT_MONITOR_SNAP | ADAPT_MONITOR_FIT_LAYOUT | ADAPT_MONITOR_QUIET);
    if (changed && (applyFlags & VIDEO_FORMAT_NOTIFY))
        NotifyProjectListeners(arrangement, nullptr, PE_PROJECT_FORMAT_CHANGED);
    return changed;
}

bool SetArrangementVideoFormat(ProjektInfo* arrangement, SIZE size, double aspect, double frameRate,
                               uint32_t applyFlags, int32_t cacheArgument) {
    uint32_t flags = g_previewFlags;
    if (applyFlags & VIDEO_FORMAT_PREVIEW) {
        // Only the low four bits are replaced. Flags 0x11 become 0x12 for a height of 1080 and
        // return to 0x11 for 576; a mode other than 1, 2, 4 or 8 is left as it is.
        const uint32_t mode = flags & 0xFu;
        if (mode == 1 && size.cy >= 720)
            flags = (flags & ~0xFu) | 2u;
        else if ((mode == 2 || mode == 4 || mode == 8) && size.cy < 720)
            flags = (flags & ~0xFu) | 1u;
    }
    return ApplyArrangementVideoFormat(arrangement, size, aspect, frameRate, flags, applyFlags,
                                       cacheArgument);
}

// --- The main frame's size commands ---

bool SelectedObjectMonitorSize(ProjektInfo* arrangement, SIZE* out) {
    SampleInfo* track = nullptr;
    PlayListEntry* o =
        IsVideoArrangement(arrangement) ? FindFirstSelectedObjectAndTrack(arrangement, &track) : nullptr;
    if (!o)
        return false;
    SIZE size{0, 0};
    // A video keeps its height and takes its width from the display aspect, so 720 x 576 shown at
    // 16:9 gives 1024 x 576. A picture is measured as it lies in the arrangement's frame. Other
    // kinds leave 0 x 0 and end in false.
    if (modelwalk::IsKind(o, SI_VIDEO)) {
        GetPLEMediaSize(&size, o);
        const double aspect = GetPLEDisplayAspect(o);
        if (size.cy > 0 && IsUsableAspect(aspect))
            size.cx = RoundHalfUp(size.cy * aspect);
    } else if (modelwalk::IsKind(o, SI_PICTURE)) {
        RECT r{0, 0, 0, 0};
        GetPLEOutputRect(&r, o, 0, SIZE{arrangement->pi_Res[0], arrangement->pi_Res[1]}, 0);
        size = SIZE{r.right - r.left, r.bottom - r.top};
    }
    if (size.cx <= 0 || size.cy <= 0)
        return false;
    if (out)
        *out = size;
    return true;
}

// The object and layout ids have no row in the preset table, so they are handled first. An id that
// matches none of the branches does nothing.
void RunMonitorSizeCommand(UINT id) {
    ProjektInfo* arrangement = GetCurrentArrangement();
    SIZE size{0, 0};
    if (id == ID_MONITOR_SIZE_OF_OBJECT) {
        if (!SelectedObjectMonitorSize(arrangement, &size)) {
            ShowMessageByID(IDS_NO_OBJECT_FOR_MONITOR_SIZE, MB_OK | MB_ICONINFORMATION);
            return;
        }
        SetVideoMonitorSize(arrangement, size.cx, size.cy);
    } else if (id == ID_MONITOR_SIZE_OF_LAYOUT) {
        const auto& get = GetMonitorWindowHooks().getLayoutRect;
        RECT r{0, 0, 0, 0};
        // Brings the video area to the stored rectangle without the work area or aspect question.
        if (MonitorHasLayoutManager() && get && get(&r))
            SetVideoMonitorVideoSize(r.right - r.left, r.bottom - r.top);
    } else if (GetMonitorSizePreset(id, &size)) {
        SetVideoMonitorSize(arrangement, size.cx, size.cy);
    }
}

bool MonitorSizeCommandEnabled(UINT id) {
    if (!MonitorExists())
        return false;
    if (id == ID_MONITOR_SIZE_OF_LAYOUT)
        return MonitorHasLayoutManager();
    // The object command stays enabled without a selection; running it then shows a message.
    return id == ID_MONITOR_SIZE_OF_OBJECT || PresetOfCommand(id) != nullptr;
}

bool MonitorSizeCommandChecked(UINT id) {
    SIZE preset, current;
    // The order of the terms protects the two sizes: preset is filled when the first call
    // succeeds, and current is read only after the second has. The object and layout commands are
    // never shown as checked, having no preset.
    return GetMonitorSizePreset(id, &preset) && GetVideoMonitorSize(&current) && preset.cx == current.cx &&
           preset.cy == current.cy;
}

namespace {

// Static storage, because the main frame is given the addresses of these entries, and
// unregistering passes the same addresses again.
const TMainFrameOwnerCommands kSizeCommands[] = {
    {34982, 34995, RunMonitorSizeCommand, MonitorSizeCommandEnabled, MonitorSizeCommandChecked},
    {35173, 35175, RunMonitorSizeCommand, MonitorSizeCommandEnabled, MonitorSizeCommandChecked},
};

} // namespace

void RegisterMonitorSizeCommands() {
    static_assert(ID_MONITOR_SIZE_OF_OBJECT > 34982 && ID_MONITOR_SIZE_OF_LAYOUT < 34995,
                  "the object and layout commands lie in the first range");
    for (const TMainFrameOwnerCommands& c : kSizeCommands)
        AddMainFrameOwnerCommands(&c);
}

void UnregisterMonitorSizeCommands() {
    for (const TMainFrameOwnerCommands& c : kSizeCommands)
        RemoveMainFrameOwnerCommands(&c);
}
