// GDI internals shared by the gdi_*.cpp files: the object table, regions, DC state and the
// drawing scope that resolves a DC into a surface, an origin and a clip.
#pragma once

#include "win32/errors.h"
#include "win32/gdi.h"

#include <pixman.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace win32::gdi {

// ---------------------------------------------------------------------------------------------
// Regions: y-x banded rectangle sets over pixman.

class Region {
public:
    Region();
    explicit Region(const RECT& r);
    Region(const Region& o);
    Region(Region&& o) noexcept;
    Region& operator=(const Region& o);
    Region& operator=(Region&& o) noexcept;
    ~Region();

    void setEmpty();
    void setRect(const RECT& r);
    void setRects(const std::vector<RECT>& rects);
    bool empty() const;
    RECT bounds() const;
    int complexity() const; // NULLREGION, SIMPLEREGION or COMPLEXREGION
    void intersect(const Region& o);
    void intersect(const RECT& r);
    void unite(const Region& o);
    void subtract(const Region& o);
    void exclusiveOr(const Region& o);
    void offset(int dx, int dy);
    bool contains(int x, int y) const;
    bool overlaps(const RECT& r) const;
    bool equals(const Region& o) const;
    const pixman_box32_t* boxes(int* count) const;
    pixman_region32_t* raw() { return &r_; }
    const pixman_region32_t* raw() const { return &r_; }

private:
    pixman_region32_t r_;
};

// Normalised rectangle (left <= right, top <= bottom).
RECT NormalRect(int l, int t, int r, int b);
bool IntersectRects(RECT& out, const RECT& a, const RECT& b);

// ---------------------------------------------------------------------------------------------
// Objects and the handle table

struct Object {
    explicit Object(DWORD t) : type(t) {}
    virtual ~Object() = default;
    DWORD type;
    bool stock = false;
    HGDIOBJ handle = nullptr;
    // Set when the handle leaves the table: a thread's cache of handles it found stops
    // answering for it then, while DCs may keep the object itself a while longer.
    std::atomic<bool> unregistered{false};
};
using ObjectPtr = std::shared_ptr<Object>;

// Enters an object into the table and returns its new handle.
HGDIOBJ Register(const ObjectPtr& object);
// Removes a handle (the object lives on while DCs hold it).
void Unregister(HGDIOBJ handle);
ObjectPtr Lookup(HGDIOBJ handle);
template <typename T, typename H> std::shared_ptr<T> LookupAs(H handle, DWORD type) {
    ObjectPtr o = Lookup(reinterpret_cast<HGDIOBJ>(handle));
    if (!o || o->type != type)
        return nullptr;
    return std::static_pointer_cast<T>(std::move(o));
}

struct Pen : Object {
    Pen() : Object(OBJ_PEN) {}
    UINT style = PS_SOLID; // PS_ style (low bits)
    int width = 0;
    COLORREF color = 0;
    bool geometric = false;
    DWORD endcap = PS_ENDCAP_ROUND;
    DWORD join = PS_JOIN_ROUND;
    bool extended = false;
    bool dcPen = false;
    std::vector<DWORD> userStyle;
    UINT brushStyle = BS_SOLID;
    ULONG_PTR hatch = 0;
};

struct Brush : Object {
    Brush() : Object(OBJ_BRUSH) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    bool dcBrush = false;
    // Pattern brushes keep a copy of their bitmap: BGRA pixels, or bits for monochrome ones
    // (0 paints in the text colour, 1 in the background colour).
    int patWidth = 0;
    int patHeight = 0;
    bool patMono = false;
    std::vector<uint32_t> pattern;
};

struct Palette : Object {
    Palette() : Object(OBJ_PAL) {}
    std::vector<PALETTEENTRY> entries;
};

struct Font : Object {
    Font() : Object(OBJ_FONT) {}
    LOGFONTA lf{};
};

struct RegionObject : Object {
    RegionObject() : Object(OBJ_REGION) {}
    Region rgn;
};

// Bitmap: device-dependent (1 or 32 bits) or a DIB section of 1, 4, 8, 16, 24 or 32 bits.
// 32-bit DIB sections draw straight into their bits; other depths go through a BGRA copy
// that is refreshed before and written back after every GDI operation on them.
struct Bitmap : Object {
    Bitmap() : Object(OBJ_BITMAP) {}
    ~Bitmap() override;
    int width = 0;
    int height = 0;
    int bpp = 32;
    bool dib = false;
    bool bottomUp = false;
    DWORD compression = BI_RGB;
    DWORD masks[3] = {0, 0, 0};
    std::vector<RGBQUAD> colors;
    uint8_t* bits = nullptr; // DIB bits (lowest address)
    int dibStride = 0;       // bytes per DIB row
    bool ownsBits = false;
    SurfacePtr surface;
    std::atomic<int> selectedCount{0}; // DCs holding it

    bool mono() const { return !dib && bpp == 1; }
    bool direct = true; // the surface is the pixel memory itself
    bool shadowed() const { return !direct; }
    void importBits();                             // DIB bits -> surface
    void exportBits();                             // surface -> DIB bits
    uint32_t paletteIndexFor(uint32_t bgra) const; // nearest colour of the table
};

// Builds a bitmap; null with the last error set on bad sizes or no memory.
std::shared_ptr<Bitmap> MakeDDB(int width, int height, int bpp);
// A DIB section described by a header (+ colour table); bits allocated here.
std::shared_ptr<Bitmap> MakeDIB(const BITMAPINFO* info, UINT usage, const struct DC* dc);

// DIB row conversion between a DIB format and BGRA.
struct DibFormat {
    int width = 0;
    int height = 0; // rows (absolute)
    bool bottomUp = true;
    int bpp = 0;
    DWORD compression = BI_RGB;
    DWORD masks[3] = {0, 0, 0};
    std::vector<RGBQUAD> colors;
    int stride = 0;
    size_t headerBytes = 0; // header + masks + colour table: where the bits of a packed DIB start
    size_t imageBytes() const { return static_cast<size_t>(stride) * static_cast<size_t>(height); }
};
// Parses a BITMAPINFO (header sizes 12, 40, 52, 56, 108, 124); false on nonsense.
bool ParseDibFormat(const BITMAPINFO* info, UINT usage, const struct DC* dc, DibFormat& out);
void ReadDibRow(const DibFormat& f, const uint8_t* src, uint32_t* out, int x0, int count);
void WriteDibRow(const DibFormat& f, uint8_t* dst, const uint32_t* in, int x0, int count);
size_t DibStride(int width, int bpp);
// Expands an RLE8/RLE4 image into 8/4-bit rows (bottom-up); false on malformed data. With
// `written`, one byte a pixel (bottom-up rows of width bytes) tells the pixels the data set; the
// ones it skips with ends of line, jumps or an early end stay 0.
bool DecodeRle(const DibFormat& f, const uint8_t* data, size_t size, std::vector<uint8_t>& rows,
               std::vector<uint8_t>* written = nullptr);

// ---------------------------------------------------------------------------------------------
// Device contexts

class RealFont;

struct DCState {
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Brush> brush;
    std::shared_ptr<Font> font;
    std::shared_ptr<Bitmap> bitmap; // memory DCs
    std::shared_ptr<Palette> palette;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int polyFillMode = ALTERNATE;
    UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    int charExtra = 0;
    int mapMode = MM_TEXT;
    int graphicsMode = GM_COMPATIBLE;
    POINT vpOrg{0, 0};
    POINT winOrg{0, 0};
    SIZE vpExt{1, 1};
    SIZE winExt{1, 1};
    POINT brushOrg{0, 0};
    POINT curPos{0, 0};
    COLORREF dcBrushColor = 0xFFFFFF;
    COLORREF dcPenColor = 0;
    bool hasClip = false;
    Region clip; // device coordinates
};

struct PathFigure {
    std::vector<POINT> points; // device coordinates
    bool closed = false;
};

struct Path {
    bool open = false;   // between BeginPath and EndPath
    bool closed = false; // EndPath done, not yet used
    std::vector<PathFigure> figures;
    bool widened = false;
    int widenWidth = 1;
    DWORD widenEndcap = PS_ENDCAP_ROUND;
    DWORD widenJoin = PS_JOIN_ROUND;
};

struct DC : Object {
    enum class Kind { Memory, Window, Screen };
    explicit DC(Kind k) : Object(k == Kind::Memory ? OBJ_MEMDC : OBJ_DC), kind(k) {}
    Kind kind;
    DCState st;
    std::vector<DCState> saved;
    Path path;
    // Window and screen DCs: their surface, device origin and visible area (surface coords).
    SurfacePtr surface;
    POINT origin{0, 0};
    RECT visible{0, 0, 0, 0};
    bool hasVisRgn = false;
    Region visRgn;
    HWND hwnd = nullptr;
    std::recursive_mutex lock;

    // The realised font for st.font at the current scale (gdi_font.cpp).
    std::shared_ptr<Font> realisedFor;
    int64_t realisedScale = 0;
    std::shared_ptr<RealFont> realised;

    // The effective clip in surface coordinates, cached.
    bool clipValid = false;
    Region effClip;
    void invalidateClip() { clipValid = false; }
    const Region& effectiveClip();
    Surface* targetSurface(); // null for a memory DC without a usable bitmap
    bool mono() const { return kind == Kind::Memory && st.bitmap && st.bitmap->mono(); }

    // Logical -> device coordinates.
    POINT toDevice(int x, int y) const;
    POINT toLogical(int x, int y) const;
    int toDeviceW(int w) const; // a width along x
    int toDeviceH(int h) const;
    bool isScaled() const { return st.mapMode != MM_TEXT; }
};

std::shared_ptr<DC> DCFromHandle(HDC hdc);
void InitDCDefaults(DCState& st);
void ApplyState(DC& dc, const DCState& st); // used by RestoreDC

// Colour helpers
uint32_t ColorToPixel(const DC& dc, COLORREF c); // 0x00RRGGBB, or black/white on mono targets
inline COLORREF PixelToColor(uint32_t p) {
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}
inline uint32_t RgbToPixel(COLORREF c) {
    return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
           GetBValue(c);
}
inline uint32_t MonoOf(uint32_t pixel) {
    int sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
    return sum * 2 > 3 * 255 ? 0x00FFFFFFu : 0u;
}

// ---------------------------------------------------------------------------------------------
// Drawing scope: locks the DC, brings a shadowed DIB up to date, and on leaving writes it
// back and marks the surface changed. On a window or screen DC it also holds the pixel lock of
// the surface (and of a window or screen source), after the DC locks: the presenter copies those
// pixels on its own thread. Memory DCs take no pixel lock.

class DrawScope {
public:
    explicit DrawScope(DC& dc, bool writes = true);
    // A copy from source (null: none) into dc: both DCs stay locked (and the source's shadowed
    // DIB is brought up to date) for the scope. The two locks are taken in one order for the
    // whole program (by address), so threads copying A to B and B to A at once cannot deadlock.
    DrawScope(DC& dc, DC* source, bool writes = true);
    ~DrawScope();
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;
    bool ok() const { return surface_ != nullptr; }
    Surface& surface() { return *surface_; }
    const Region& clip() { return dc_.effectiveClip(); }
    POINT origin() const { return org_; }
    DC& dc() { return dc_; }

private:
    void Enter(DC* source);

    DC& dc_;
    std::unique_lock<std::recursive_mutex> first_, second_;
    // Released before the DC locks (declared after them).
    std::unique_lock<std::recursive_mutex> firstPixels_, secondPixels_;
    Surface* surface_ = nullptr;
    POINT org_{0, 0};
    bool writes_;
};

// What fills paint with: a solid colour or a pattern (with transparent pixels for hatches
// in transparent background mode).
struct Paint {
    bool none = true;
    bool solid = true;
    uint32_t color = 0;
    int pw = 0, ph = 0;
    std::vector<uint32_t> pat;
    std::vector<uint8_t> patOpaque; // empty: all opaque
    int orgX = 0, orgY = 0;         // pattern origin, surface coordinates
};
Paint BrushPaint(DC& dc, const Brush* brush, POINT surfaceOrigin);
Paint SolidPaint(uint32_t pixel);
Paint CurrentBrushPaint(DrawScope& scope);

uint32_t Rop2(int rop, uint32_t pen, uint32_t dst);
uint32_t Rop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d);

// Fills [x0, x1) of row y (surface coordinates, already clipped) with the paint under rop2.
void FillSpanRaw(Surface& s, int y, int x0, int x1, const Paint& paint, int rop2);
// Fills a rectangle in surface coordinates through the clip.
void FillRectClipped(DrawScope& scope, const RECT& r, const Paint& paint, int rop2);
// Fills the span list of a coverage mask (A8, bytes != 0) placed at (ox, oy) through the clip.
void FillMask(DrawScope& scope, const uint8_t* mask, int stride, int w, int h, int ox, int oy,
              const Paint& paint, int rop2);
// Fills a region (surface coordinates) through the clip.
void FillRegionClipped(DrawScope& scope, const Region& rgn, const Paint& paint, int rop2);
// Sets one pixel if it lies inside the clip (surface coordinates).
void PlotClipped(DrawScope& scope, int x, int y, uint32_t pixel, int rop2);

// Shape rasteriser over cairo (no antialiasing): outlines in device coordinates, doubles.
struct Outline {
    std::vector<std::vector<std::pair<double, double>>> figures;
    std::vector<bool> open; // per figure, for strokes: an open figure gets end caps (default closed)
};
struct StrokeStyle {
    double width = 1;
    DWORD endcap = PS_ENDCAP_ROUND;
    DWORD join = PS_JOIN_ROUND;
    bool closedFigures = true;
};
// Rasterises into an A8 coverage mask covering the bounding box; returns false when empty.
struct Mask {
    int x = 0, y = 0, w = 0, h = 0, stride = 0;
    std::vector<uint8_t> data;
};
// limit (optional) bounds the mask, in the outline's coordinates.
bool RasteriseFill(const Outline& o, bool winding, Mask& mask, const RECT* limit = nullptr);
bool RasteriseStroke(const Outline& o, const StrokeStyle& style, Mask& mask, const RECT* limit = nullptr);
// Span list of a mask as a region.
Region MaskToRegion(const Mask& m);
// Flattened ellipse/arc outlines (device coordinates).
void AppendEllipse(std::vector<std::pair<double, double>>& pts, double cx, double cy, double rx, double ry);
void AppendArc(std::vector<std::pair<double, double>>& pts, double cx, double cy, double rx, double ry,
               double a0, double a1);
void AppendRoundRect(std::vector<std::pair<double, double>>& pts, double l, double t, double r, double b,
                     double ew, double eh);

// Blits (gdi_blit.cpp): destination in device coordinates of the scope's DC (negative sizes
// mirror), source in surface coordinates of srcSurface.
struct StretchRequest {
    int dx = 0, dy = 0, dw = 0, dh = 0;
    int sx = 0, sy = 0, sw = 0, sh = 0;
    uint8_t rop = 0xCC;
    const Surface* mask = nullptr; // MaskBlt: 1 picks rop, 0 backRop
    int mx = 0, my = 0;
    uint8_t backRop = 0;
};
bool Stretch(DrawScope& scope, const Surface* srcSurface, bool srcMono, COLORREF srcBk,
             const StretchRequest& rq);

// Lines with the current pen (device coordinates of the DC), through the scope.
void DrawPolyline(DrawScope& scope, const std::vector<POINT>& devPts, bool closed, bool skipLast = true);

// Paths
bool PathActive(DC& dc);
void PathAddFigure(DC& dc, std::vector<POINT> devPts, bool closed);
void PathAddPolyFigure(DC& dc, const std::vector<std::pair<double, double>>& devPts, bool closed);
void PathMoveTo(DC& dc, POINT devPt);
void PathLineTo(DC& dc, POINT devPt);

// Screen
SurfacePtr ScreenSurfaceInternal();

// Stock object access without the table (for defaults)
std::shared_ptr<Pen> StockPen(int index);
std::shared_ptr<Brush> StockBrush(int index);
std::shared_ptr<Font> StockFont(int index);
std::shared_ptr<Palette> StockPalette();
std::shared_ptr<Bitmap> StockBitmap(); // the 1x1 monochrome default of memory DCs

// Fonts (gdi_font.cpp): a realised font with metrics and a glyph cache.
class RealFont;
std::shared_ptr<RealFont> Realise(const LOGFONTA& lf);

} // namespace win32::gdi
