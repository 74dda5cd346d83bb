// Device contexts: memory, window and screen DCs, their surfaces, clip and saved states.
#include "gdi_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <strings.h>

namespace win32::gdi {

// Assigns the whole state without touching any bitmap's selectedCount, and selects no bitmap
// itself. A memory DC that already holds a bitmap therefore has to change state through
// ApplyState, or the count would stay raised.
void InitDCDefaults(DCState& st) {
    st = DCState{};
    st.pen = StockPen(BLACK_PEN);
    st.brush = StockBrush(WHITE_BRUSH);
    st.font = StockFont(SYSTEM_FONT);
    st.palette = StockPalette();
}

// A memory DC draws on whatever bitmap is selected at the moment, while the other kinds hold their
// surface directly. The result is null for a memory DC without a bitmap surface and for a parked
// window DC, so callers have to check it.
Surface* DC::targetSurface() {
    if (kind == Kind::Memory)
        return st.bitmap && st.bitmap->surface ? st.bitmap->surface.get() : nullptr;
    return surface.get();
}

// Rebuilds the clip only when clipValid is false, in surface coordinates. Whoever changes the
// surface, origin, visible area, region, clip or selected bitmap has to call invalidateClip, or
// drawing goes on with the old result. The reference points into the DC, and the next rebuild
// overwrites what it shows.
const Region& DC::effectiveClip() {
    if (clipValid)
        return effClip;
    Surface* s = targetSurface();
    // Without a surface the clip is empty, and that answer is cached like any other until the next
    // invalidateClip.
    if (!s) {
        effClip.setEmpty();
    } else {
        RECT bounds{0, 0, s->width(), s->height()};
        if (kind == Kind::Memory) {
            effClip.setRect(bounds);
        } else {
            RECT v;
            // The visible rectangle may reach past the surface, so it is cut to the bounds first:
            // {-10, 0, 50, 40} on a 100 by 100 surface leaves {0, 0, 50, 40}.
            if (IntersectRects(v, visible, bounds))
                effClip.setRect(v);
            else
                effClip.setEmpty();
            if (hasVisRgn)
                effClip.intersect(visRgn);
        }
        if (st.hasClip) {
            // Works on a copy, because st.clip is kept relative to the DC origin and must stay so
            // for later rebuilds. With origin (30, 20) a clip of {0, 0, 10, 10} becomes {30, 20,
            // 40, 30} on the surface.
            Region c = st.clip;
            POINT o = kind == Kind::Memory ? POINT{0, 0} : origin;
            c.offset(o.x, o.y);
            effClip.intersect(c);
        }
    }
    clipValid = true;
    return effClip;
}

namespace {
// Device coordinates stay far from overflow whatever a caller passes.
constexpr double kDeviceLimit = 1 << 28;
// Clamps before rounding, so the narrowing to LONG cannot overflow.
LONG ClampDevice(double v) {
    return static_cast<LONG>(std::lround(std::clamp(v, -kDeviceLimit, kDeviceLimit)));
}
// The unscaled case in whole numbers: the same values as through doubles, without rounding.
LONG ClampDevice(int64_t v) {
    constexpr int64_t limit = 1 << 28;
    return static_cast<LONG>(std::clamp(v, -limit, limit));
}
} // namespace

// The result is relative to the DC, as the surface origin is not added here. In MM_TEXT with
// window origin 10 and viewport origin 5, x = 30 gives 25.
POINT DC::toDevice(int x, int y) const {
    if (st.mapMode == MM_TEXT)
        return POINT{ClampDevice(int64_t{x} - st.winOrg.x + st.vpOrg.x),
                     ClampDevice(int64_t{y} - st.winOrg.y + st.vpOrg.y)};
    // Multiplies before dividing, in double, so the fraction survives until the final rounding. In
    // MM_LOMETRIC with both origins at zero, y = 254 gives 254 * -960 / 2540 = -96. The window
    // extent is a divisor and must not be zero.
    double dx = (static_cast<double>(x) - st.winOrg.x) * st.vpExt.cx / st.winExt.cx + st.vpOrg.x;
    double dy = (static_cast<double>(y) - st.winOrg.y) * st.vpExt.cy / st.winExt.cy + st.vpOrg.y;
    return POINT{ClampDevice(dx), ClampDevice(dy)};
}

// Inverse of toDevice, apart from what rounding loses: in MM_LOMETRIC logical 1 maps to 0.38,
// hence device 0, which comes back as 0.
POINT DC::toLogical(int x, int y) const {
    if (st.mapMode == MM_TEXT)
        return POINT{x - st.vpOrg.x + st.winOrg.x, y - st.vpOrg.y + st.winOrg.y};
    double lx = (static_cast<double>(x) - st.vpOrg.x) * st.winExt.cx / st.vpExt.cx + st.winOrg.x;
    double ly = (static_cast<double>(y) - st.vpOrg.y) * st.winExt.cy / st.vpExt.cy + st.winOrg.y;
    return POINT{static_cast<LONG>(std::lround(lx)), static_cast<LONG>(std::lround(ly))};
}

// Converts a length, not a position: origins play no part, and the absolute extents keep the sign
// of w even where the axis is mirrored. In MM_LOMETRIC a width of 254 gives 96.
int DC::toDeviceW(int w) const {
    if (st.mapMode == MM_TEXT)
        return w;
    return static_cast<int>(
        std::lround(static_cast<double>(w) * std::abs(st.vpExt.cx) / std::abs(st.winExt.cx)));
}

int DC::toDeviceH(int h) const {
    if (st.mapMode == MM_TEXT)
        return h;
    return static_cast<int>(
        std::lround(static_cast<double>(h) * std::abs(st.vpExt.cy) / std::abs(st.winExt.cy)));
}

// The DC lock is taken in the initialiser list, so it is already held when Enter reads the DC.
DrawScope::DrawScope(DC& dc, bool writes) : dc_(dc), first_(dc.lock), writes_(writes) {
    Enter(nullptr);
}

// Locks target and source together, for copies between two DCs. A missing source, or one that is
// the target itself, needs just the one lock.
DrawScope::DrawScope(DC& dc, DC* source, bool writes) : dc_(dc), writes_(writes) {
    if (!source || source == &dc) {
        first_ = std::unique_lock<std::recursive_mutex>(dc.lock);
    } else {
        // Both locks are taken in address order, whichever DC is the source. Two threads copying A
        // to B and B to A then ask for the same lock first and cannot block each other for good.
        const bool sourceFirst = std::less<const DC*>()(source, &dc);
        first_ = std::unique_lock<std::recursive_mutex>(sourceFirst ? source->lock : dc.lock);
        second_ = std::unique_lock<std::recursive_mutex>(sourceFirst ? dc.lock : source->lock);
        // A shadowed source bitmap is imported before the scope reads from it; Enter does the same
        // for the target.
        if (source->kind == DC::Kind::Memory && source->st.bitmap && source->st.bitmap->shadowed())
            source->st.bitmap->importBits();
    }
    Enter(source == &dc ? nullptr : source);
}

// Expects the DC locks to be held already, since it reads the kind, bitmap and surface of both
// DCs. DC locks come before pixel locks throughout the scope.
void DrawScope::Enter(DC* source) {
    surface_ = dc_.targetSurface();
    if (dc_.kind != DC::Kind::Memory)
        org_ = dc_.origin;
    if (surface_ && dc_.kind == DC::Kind::Memory && dc_.st.bitmap->shadowed())
        dc_.st.bitmap->importBits();
    // Window and screen surfaces: their pixel locks, one per surface, by address.
    std::recursive_mutex* mine = surface_ && dc_.kind != DC::Kind::Memory ? surface_->pixelLock() : nullptr;
    std::recursive_mutex* theirs = nullptr;
    if (source && source->kind != DC::Kind::Memory) {
        if (Surface* s = source->targetSurface())
            theirs = s->pixelLock();
    }
    // Two DCs on one surface share a single pixel lock, so one guard is enough.
    if (theirs == mine)
        theirs = nullptr;
    // Pixel locks follow address order for the same reason as the DC locks. After the swap the two
    // names no longer tell target from source.
    if (mine && theirs && std::less<std::recursive_mutex*>()(theirs, mine))
        std::swap(mine, theirs);
    if (mine)
        firstPixels_ = std::unique_lock<std::recursive_mutex>(*mine);
    if (theirs)
        secondPixels_ = std::unique_lock<std::recursive_mutex>(*theirs);
}

// The body runs before the lock members are destroyed, so export and touch still happen under
// every lock of the scope. A scope opened for reading leaves the surface version alone.
DrawScope::~DrawScope() {
    if (!surface_ || !writes_)
        return;
    if (dc_.kind == DC::Kind::Memory && dc_.st.bitmap->shadowed())
        dc_.st.bitmap->exportBits();
    // Still under the pixel lock: a reader that sees the new version finds the new pixels.
    surface_->touch();
}

// Replaces the whole state and moves the selection count from the old bitmap to the new one; if
// both are the same, the count stays as it is. The caller holds dc.lock.
void ApplyState(DC& dc, const DCState& st) {
    if (dc.kind == DC::Kind::Memory && st.bitmap != dc.st.bitmap) {
        if (dc.st.bitmap)
            dc.st.bitmap->selectedCount.fetch_sub(1);
        if (st.bitmap)
            st.bitmap->selectedCount.fetch_add(1);
    }
    dc.st = st;
    // Both the clip and the selected bitmap may have changed, and the cached clip depends on each
    // of them.
    dc.invalidateClip();
}

// Turns a COLORREF into a pixel value for this DC. The selected palette is read at the time of the
// call, so the same index can give another colour after a palette change.
uint32_t ColorToPixel(const DC& dc, COLORREF c) {
    uint32_t p;
    if ((c & 0xFF000000u) == 0x01000000u) {
        // PALETTEINDEX: the colour of that entry of the selected palette.
        const auto& e = dc.st.palette->entries;
        // The low 16 bits are the entry: 0x01000003 reads entry 3. An index past the end of the
        // palette gives black.
        size_t i = c & 0xFFFF;
        p = i < e.size() ? (static_cast<uint32_t>(e[i].peRed) << 16) |
                               (static_cast<uint32_t>(e[i].peGreen) << 8) | e[i].peBlue
                         : 0;
    } else {
        // Any other high byte is dropped, so a PALETTERGB value such as 0x02332211 is treated as
        // the plain colour 0x00332211.
        p = RgbToPixel(c & 0x00FFFFFFu);
    }
    return dc.mono() ? MonoOf(p) : p;
}

namespace {

// The DC has no bitmap, surface or handle yet. Callers finish it before registering it, so that no
// other thread can look up a half-built one.
std::shared_ptr<DC> NewDC(DC::Kind kind) {
    auto dc = std::make_shared<DC>(kind);
    InitDCDefaults(dc->st);
    return dc;
}

HDC ToHDC(const std::shared_ptr<DC>& dc) {
    return reinterpret_cast<HDC>(Register(dc));
}

// Every call makes a separate DC with its own attributes. The visible area is the size of the
// surface at this moment.
HDC MakeScreenDC() {
    auto dc = NewDC(DC::Kind::Screen);
    dc->surface = ScreenSurfaceInternal();
    dc->visible = RECT{0, 0, dc->surface->width(), dc->surface->height()};
    return ToHDC(dc);
}

} // namespace

} // namespace win32::gdi

using namespace win32::gdi;

// The given DC is only checked; nothing is taken over from it, and null is accepted. The new DC
// starts with the stock bitmap selected.
HDC CreateCompatibleDC(HDC hdc) {
    if (hdc && !DCFromHandle(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto dc = NewDC(DC::Kind::Memory);
    dc->st.bitmap = StockBitmap();
    // Counts this selection; ApplyState or DeleteDC takes it back.
    dc->st.bitmap->selectedCount.fetch_add(1);
    return ToHDC(dc);
}

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const void*) {
    // The device name matters only when driver is null. If both are null the caller gets a screen
    // DC.
    const char* name = driver ? driver : device;
    if (!name || strcasecmp(name, "DISPLAY") == 0 || strcasecmp(name, "\\\\.\\DISPLAY1") == 0)
        return MakeScreenDC();
    // No printers or other devices here.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// Handles screen and memory DCs. Window DCs are refused here and go through DeleteWindowSurfaceDC.
BOOL DeleteDC(HDC hdc) {
    auto dc = DCFromHandle(hdc);
    if (!dc || dc->kind == DC::Kind::Window) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::recursive_mutex> g(dc->lock);
        if (dc->kind == DC::Kind::Memory && dc->st.bitmap)
            dc->st.bitmap->selectedCount.fetch_sub(1);
    }
    // The DC lock has been released by now, and the local shared pointer keeps the object alive
    // until the function returns.
    Unregister(reinterpret_cast<HGDIOBJ>(hdc));
    return TRUE;
}

// Pushes a copy of the state and returns its level, counted from 1, so 0 is free to mean failure.
// Bitmaps in saved states do not add to selectedCount; only the current selection counts.
int SaveDC(HDC hdc) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    dc->saved.push_back(dc->st);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int savedDC) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    int n = static_cast<int>(dc->saved.size());
    // With three saved states, -1 gives level 3 and -3 gives level 1, while -4 gives 0 and is
    // refused, as is a savedDC of 0.
    int level = savedDC < 0 ? n + 1 + savedDC : savedDC; // -1 is the latest
    if (level < 1 || level > n) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Copied out first, because the resize destroys this entry along with all later ones.
    // Restoring level 2 of 3 leaves one saved state.
    DCState st = dc->saved[static_cast<size_t>(level - 1)];
    dc->saved.resize(static_cast<size_t>(level - 1));
    ApplyState(*dc, st);
    return TRUE;
}

// The DC serves only to check the handle: memory, window and screen DCs all get the same answers,
// those of a 32-bit display at 96 dots per inch.
int GetDeviceCaps(HDC hdc, int index) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    int w = win32::ScreenWidth(), h = win32::ScreenHeight();
    switch (index) {
    case DRIVERVERSION:
        return 0x4000;
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZSIZE:
        // Millimetres at 96 pixels per inch: 1920 pixels give 508.
        return static_cast<int>(std::lround(w * 25.4 / 96.0));
    case VERTSIZE:
        return static_cast<int>(std::lround(h * 25.4 / 96.0));
    case HORZRES:
    case DESKTOPHORZRES:
    case PHYSICALWIDTH:
        return w;
    case VERTRES:
    case DESKTOPVERTRES:
    case PHYSICALHEIGHT:
        return h;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS:
        return -1;
    case NUMFONTS:
        return 0;
    case ASPECTX:
    case ASPECTY:
        return 36;
    case ASPECTXY:
        // The diagonal of the two aspects above: 36 times the square root of 2 is about 51.
        return 51;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case SIZEPALETTE:
    case NUMRESERVED:
        return 0;
    case COLORRES:
        return 24;
    case RASTERCAPS:
        // RC_PALETTE is absent, which agrees with the SIZEPALETTE answer of 0.
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case CURVECAPS:
    case LINECAPS:
    case POLYGONALCAPS:
        return 0xFF;
    case TEXTCAPS:
        return 0;
    case CLIPCAPS:
        return 1;
    case VREFRESH:
        return 60;
    case SHADEBLENDCAPS:
        return SB_CONST_ALPHA | SB_PIXEL_ALPHA | SB_GRAD_RECT;
    default:
        // An unknown index sets no last error, so only the last error tells this 0 from the one
        // for a bad handle.
        return 0;
    }
}

BOOL GdiFlush() {
    return TRUE;
} // drawing is synchronous: nothing is batched

// ---------------------------------------------------------------------------------------------
// The layer-internal window DC interface

namespace win32 {

// The origin is where the DC's (0, 0) lies on the surface, and visible is in surface coordinates.
// The fields are filled in before Register makes the DC reachable.
HDC CreateWindowSurfaceDC(HWND hwnd, SurfacePtr surface, POINT origin, const RECT& visible) {
    if (!surface) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto dc = std::make_shared<DC>(DC::Kind::Window);
    InitDCDefaults(dc->st);
    dc->hwnd = hwnd;
    dc->surface = std::move(surface);
    dc->origin = origin;
    dc->visible = visible;
    return reinterpret_cast<HDC>(Register(dc));
}

// Moves a live window DC to another surface or place while its attributes and saved states stay.
// The old visible region is dropped, since it described the previous place.
BOOL RetargetWindowSurfaceDC(HDC hdc, SurfacePtr surface, POINT origin, const RECT& visible) {
    auto dc = DCFromHandle(hdc);
    if (!dc || dc->kind != DC::Kind::Window || !surface) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // DrawScope holds this lock for its whole life, so the switch waits until a running draw has
    // finished.
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    dc->surface = std::move(surface);
    dc->origin = origin;
    dc->visible = visible;
    dc->hasVisRgn = false;
    dc->visRgn.setEmpty();
    dc->invalidateClip();
    return TRUE;
}

// Limits drawing to a region in surface coordinates, which effectiveClip applies without any
// offset. A null handle lifts the limit, whereas an empty region hides everything.
BOOL SetWindowSurfaceDCRegion(HDC hdc, HRGN surfaceRegion) {
    auto dc = DCFromHandle(hdc);
    if (!dc || dc->kind != DC::Kind::Window) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::shared_ptr<RegionObject> r;
    if (surfaceRegion) {
        // Resolved before the DC is touched, so a bad region handle leaves the current limit in
        // place.
        r = LookupAs<RegionObject>(surfaceRegion, OBJ_REGION);
        if (!r) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    dc->hasVisRgn = r != nullptr;
    dc->visRgn = r ? r->rgn : Region();
    dc->invalidateClip();
    return TRUE;
}

// Does the work of SetWindowSurfaceDCRegion from plain rectangles, with no region handle. A count
// of 0 still sets hasVisRgn, so it does not lift the limit as a null region does.
BOOL SetWindowSurfaceDCRects(HDC hdc, const RECT* rects, size_t count) {
    auto dc = DCFromHandle(hdc);
    if (!dc || dc->kind != DC::Kind::Window || (count && !rects)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    dc->hasVisRgn = true;
    // One rectangle needs no temporary vector.
    if (count == 1)
        dc->visRgn.setRect(NormalRect(rects[0].left, rects[0].top, rects[0].right, rects[0].bottom));
    else
        dc->visRgn.setRects(std::vector<RECT>(rects, rects + count));
    dc->invalidateClip();
    return TRUE;
}

// Drops the handle only; the DC object lives until the last shared pointer to it is gone.
BOOL DeleteWindowSurfaceDC(HDC hdc) {
    auto dc = DCFromHandle(hdc);
    if (!dc || dc->kind != DC::Kind::Window) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Unregister(reinterpret_cast<HGDIOBJ>(hdc));
    return TRUE;
}

namespace {

// Whether a DC's attributes and objects are still those it was made with (a paint that only
// copied pixels leaves them so): parking it then resets nothing.
bool IsDefaultState(const DCState& st) {
    // Built once, on first use, and then only read.
    static const DCState d = [] {
        DCState s;
        InitDCDefaults(s);
        return s;
    }();
    auto same = [](POINT a, POINT b) { return a.x == b.x && a.y == b.y; };
    auto sameSize = [](SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; };
    // Objects are compared by identity and values by content, so a colour that was changed and set
    // back counts as default. A field added to DCState has to be added here too, or a parked DC
    // could carry its changed value to the next window.
    return st.pen == d.pen && st.brush == d.brush && st.font == d.font && st.bitmap == d.bitmap &&
           st.palette == d.palette && st.textColor == d.textColor && st.bkColor == d.bkColor &&
           st.bkMode == d.bkMode && st.rop2 == d.rop2 && st.stretchMode == d.stretchMode &&
           st.polyFillMode == d.polyFillMode && st.textAlign == d.textAlign && st.charExtra == d.charExtra &&
           st.mapMode == d.mapMode && st.graphicsMode == d.graphicsMode && same(st.vpOrg, d.vpOrg) &&
           same(st.winOrg, d.winOrg) && sameSize(st.vpExt, d.vpExt) && sameSize(st.winExt, d.winExt) &&
           same(st.brushOrg, d.brushOrg) && same(st.curPos, d.curPos) && st.dcBrushColor == d.dcBrushColor &&
           st.dcPenColor == d.dcPenColor && !st.hasClip && st.clip.empty();
}

} // namespace

// Empties a window DC but keeps its handle, so ReuseWindowSurfaceDC can give it to another window
// without building a new one.
BOOL ParkWindowSurfaceDC(HDC hdc) {
    auto dc = DCFromHandle(hdc);
    if (!dc || dc->kind != DC::Kind::Window) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    if (!IsDefaultState(dc->st)) {
        DCState defaults;
        InitDCDefaults(defaults);
        dc->st = std::move(defaults);
    }
    dc->saved.clear();
    dc->path = Path{};
    // Lets go of the window's pixels and also marks the DC as parked: ReuseWindowSurfaceDC tests
    // for exactly this null.
    dc->surface.reset();
    dc->hwnd = nullptr;
    dc->origin = POINT{0, 0};
    dc->visible = RECT{0, 0, 0, 0};
    dc->hasVisRgn = false;
    dc->visRgn.setEmpty();
    // These three are cleared together, so nothing kept for the previous window reaches the next
    // one.
    dc->realisedFor.reset();
    dc->realisedScale = 0;
    dc->realised.reset();
    dc->invalidateClip();
    return TRUE;
}

// Sets only the window and its place, relying on ParkWindowSurfaceDC to have restored the
// attributes and emptied the region.
BOOL ReuseWindowSurfaceDC(HDC hdc, HWND hwnd, SurfacePtr surface, POINT origin, const RECT& visible) {
    auto dc = DCFromHandle(hdc);
    if (!dc || dc->kind != DC::Kind::Window || !surface) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    // This refusal sets no last error, unlike the one above.
    if (dc->surface)
        return FALSE; // not parked
    dc->hwnd = hwnd;
    dc->surface = std::move(surface);
    dc->origin = origin;
    dc->visible = visible;
    dc->invalidateClip();
    return TRUE;
}

// Restores the attributes, saved states and path, while the DC stays on its window: surface,
// origin, visible area and region are kept.
BOOL ResetWindowSurfaceDC(HDC hdc) {
    auto dc = DCFromHandle(hdc);
    if (!dc || dc->kind != DC::Kind::Window) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    InitDCDefaults(dc->st);
    dc->saved.clear();
    dc->path = Path{};
    dc->invalidateClip();
    return TRUE;
}

// Null stands for a bad handle, a DC of another kind and a parked window DC alike.
HWND WindowFromSurfaceDC(HDC hdc) {
    auto dc = DCFromHandle(hdc);
    return dc && dc->kind == DC::Kind::Window ? dc->hwnd : nullptr;
}

bool IsWindowSurfaceDC(HDC hdc) {
    auto dc = DCFromHandle(hdc);
    return dc && dc->kind == DC::Kind::Window;
}

// Returns shared ownership, so the surface outlives a later retarget or bitmap change. The locks
// do not outlast the call.
SurfacePtr SurfaceFromDC(HDC hdc, POINT* origin) {
    auto dc = DCFromHandle(hdc);
    if (!dc)
        return nullptr;
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    // Written before the bitmap check, so it is set even when a memory DC without a bitmap returns
    // null. A bad handle leaves it untouched.
    if (origin)
        *origin = dc->kind == DC::Kind::Memory ? POINT{0, 0} : dc->origin;
    if (dc->kind == DC::Kind::Memory) {
        if (!dc->st.bitmap)
            return nullptr;
        if (dc->st.bitmap->shadowed())
            dc->st.bitmap->importBits();
        return dc->st.bitmap->surface;
    }
    return dc->surface;
}

} // namespace win32
