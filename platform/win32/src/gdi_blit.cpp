// Blits: BitBlt, StretchBlt (all stretch modes), PatBlt, MaskBlt and the pixel calls.
// Plain copies and exact-ratio stretches go through pixman; everything else (raster operations,
// monochrome conversion, mirroring, AND/OR shrinking) through the span loops here.
#include "gdi_internal.h"
#include "gdi_pixel_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace win32::gdi {

namespace {

bool UsesSource(uint8_t rop) {
    return ((rop >> 2) ^ rop) & 0x33;
}
bool UsesPattern(uint8_t rop) {
    return ((rop >> 4) ^ rop) & 0x0F;
}

// Nearest source index of destination index i for a stretch of sw onto dw (both > 0): the
// source pixel whose area holds the destination pixel's centre, ties going left.
inline int NearestIndex(int i, int sw, int dw) {
    int64_t num = (2 * static_cast<int64_t>(i) + 1) * sw - 1;
    return static_cast<int>(num / (2 * static_cast<int64_t>(dw)));
}

struct Side {
    int pos, len; // normalised
    bool flip;
};

// A negative extent runs leftwards (upwards) from pos, pos included: (w - 1, -w) mirrors [0, w).
Side Normalise(int pos, int len) {
    if (len < 0)
        return Side{pos + len + 1, -len, true};
    return Side{pos, len, false};
}

// Source index of destination index i along one axis (-1 where outside the source).
inline int SourceIndex(int i, int dlen, int spos, int slen, bool mirror, int limit) {
    int k = mirror ? dlen - 1 - i : i;
    int64_t s = spos + static_cast<int64_t>(slen == dlen ? k : NearestIndex(k, slen, dlen));
    return s >= 0 && s < limit ? static_cast<int>(s) : -1;
}

// Source indices of the destination indices [from, to) along one axis (-1 where outside the
// source).
std::vector<int> MakeMap(int from, int to, int dlen, int spos, int slen, bool mirror, int limit) {
    std::vector<int> m(static_cast<size_t>(to - from));
    for (int i = from; i < to; ++i)
        m[static_cast<size_t>(i - from)] = SourceIndex(i, dlen, spos, slen, mirror, limit);
    return m;
}

// The destination indices of [from, to) whose source lies inside the source, as [first, last):
// the source index only grows (or, mirrored, only falls) with the destination index, so those
// indices are one run, found from both ends.
void TrimToSource(int from, int to, int dlen, int spos, int slen, bool mirror, int limit, int& first,
                  int& last) {
    first = from;
    last = to;
    while (first < last && SourceIndex(first, dlen, spos, slen, mirror, limit) < 0)
        ++first;
    while (last > first && SourceIndex(last - 1, dlen, spos, slen, mirror, limit) < 0)
        --last;
}

struct Source {
    const Surface* s = nullptr;
    bool mono = false;
    uint32_t bk = 0; // the source DC's background, for colour-to-monochrome
};

struct Colours {
    bool srcMono = false, dstMono = false;
    uint32_t text = 0, bk = 0xFFFFFF, srcBk = 0;
    uint32_t operator()(uint32_t p) const {
        if (srcMono == dstMono)
            return p;
        if (srcMono)
            return (p & 0xFFFFFF) ? bk : text;
        return (p & 0xFFFFFF) == srcBk ? 0x00FFFFFFu : 0u;
    }
};

inline int Mod(int a, int m) {
    int r = a % m;
    return r < 0 ? r + m : r;
}

inline uint32_t PatternAt(const Paint& p, int x, int y) {
    if (p.none)
        return 0;
    if (p.solid)
        return p.color;
    return p.pat[static_cast<size_t>(Mod(y - p.orgY, p.ph)) * static_cast<size_t>(p.pw) +
                 static_cast<size_t>(Mod(x - p.orgX, p.pw))];
}

inline uint32_t ApplyRop(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
    switch (rop) {
    case 0xCC:
        return s;
    case 0xEE:
        return s | d;
    case 0x88:
        return s & d;
    case 0x66:
        return s ^ d;
    case 0x33:
        return ~s;
    case 0x44:
        return s & ~d;
    case 0xF0:
        return p;
    case 0x5A:
        return p ^ d;
    case 0x55:
        return ~d;
    case 0x00:
        return 0;
    case 0xAA:
        return d;
    default:
        return Rop3(rop, p, s, d);
    }
}

// A source only read by pixman.
pixman_image_t* Wrap(const Surface& s) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, s.width(), s.height(), const_cast<uint32_t*>(s.row(0)),
                                    s.stride());
}

// A target pixman writes to.
pixman_image_t* WrapTarget(Surface& s) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, s.width(), s.height(), s.row(0), s.stride());
}

// Whether a stretch of slen onto dlen is exact in pixman's 16.16 arithmetic (see NearestIndex).
bool ExactRatio(int slen, int dlen) {
    int64_t m = (static_cast<int64_t>(slen) << 16);
    return m % dlen == 0 && ((m / dlen) % 2 == 0);
}

} // namespace

// The core of every blit; srcSurface may be null when the operation does not read a source.
bool Stretch(DrawScope& scope, const Surface* srcSurface, bool srcMono, COLORREF srcBk,
             const StretchRequest& rq) {
    DC& dc = scope.dc();
    Surface& dst = scope.surface();
    Side dxs = Normalise(rq.dx, rq.dw), dys = Normalise(rq.dy, rq.dh);
    Side sxs = Normalise(rq.sx, rq.sw), sys = Normalise(rq.sy, rq.sh);
    if (!dxs.len || !dys.len)
        return true;
    bool needSrc = UsesSource(rq.rop) || (rq.mask && UsesSource(rq.backRop));
    Source src;
    std::shared_ptr<Surface> temp;
    POINT o = scope.origin();
    int dx = dxs.pos + o.x, dy = dys.pos + o.y;
    if (needSrc) {
        if (!srcSurface || !sxs.len || !sys.len)
            return false;
        src.s = srcSurface;
        src.mono = srcMono;
        src.bk = RgbToPixel(srcBk);
        if (src.s == &dst) {
            // Overlapping copies within one surface read a snapshot.
            temp = std::make_shared<Surface>(src.s->width(), src.s->height());
            for (int y = 0; y < src.s->height(); ++y)
                std::memcpy(temp->row(y), src.s->row(y), static_cast<size_t>(src.s->width()) * 4);
            src.s = temp.get();
        }
    }
    bool mirrorX = needSrc && (dxs.flip != sxs.flip), mirrorY = needSrc && (dys.flip != sys.flip);
    int sw = needSrc ? sxs.len : dxs.len, sh = needSrc ? sys.len : dys.len;
    int limitX = needSrc ? src.s->width() : 1 << 30, limitY = needSrc ? src.s->height() : 1 << 30;
    // Only the part of the destination the clip lets through is mapped.
    RECT vis = scope.clip().bounds();
    int fx = std::max(0, static_cast<int>(vis.left) - dx),
        tx = std::min(dxs.len, static_cast<int>(vis.right) - dx);
    int fy = std::max(0, static_cast<int>(vis.top) - dy),
        ty = std::min(dys.len, static_cast<int>(vis.bottom) - dy);
    if (fx >= tx || fy >= ty)
        return true;
    // Destination pixels whose source lies outside the source surface stay as they are.
    int x0 = fx, x1 = tx, y0 = fy, y1 = ty;
    TrimToSource(fx, tx, dxs.len, sxs.pos, sw, mirrorX, limitX, x0, x1);
    TrimToSource(fy, ty, dys.len, sys.pos, sh, mirrorY, limitY, y0, y1);
    if (x0 >= x1 || y0 >= y1)
        return true;
    RECT area{dx + x0, dy + y0, dx + x1, dy + y1};
    bool converting = needSrc && src.mono != dc.mono();
    bool scaled = needSrc && (sw != dxs.len || sh != dys.len);
    int mode = dc.st.stretchMode;
    bool shrinking = scaled && (sw > dxs.len || sh > dys.len);
    const bool plain = needSrc && rq.rop == 0xCC && !rq.mask && !converting && !mirrorX && !mirrorY;

    if (plain && !scaled) {
        // A plain copy moves whole rows of each clip box within the area whose source is inside
        // the source surface; the two surfaces share the pixel layout.
        int n = 0;
        const pixman_box32_t* boxes = scope.clip().boxes(&n);
        // All of one surface onto all of another of its size, through no clip: the two may
        // show one block of pixels until either is written (the source surface is the DC's;
        // sharing changes none of its pixels).
        if (n == 1 && src.s == srcSurface && boxes[0].x1 <= 0 && boxes[0].y1 <= 0 && boxes[0].x2 >= dst.width() &&
            boxes[0].y2 >= dst.height() && area.left <= 0 && area.top <= 0 && area.right >= dst.width() &&
            area.bottom >= dst.height() && sxs.pos == dx && sys.pos == dy && src.s->width() == dst.width() &&
            src.s->height() == dst.height() && dst.sharePixelsOf(const_cast<Surface&>(*srcSurface)))
            return true;
        for (int b = 0; b < n; ++b) {
            const int xa = std::max({boxes[b].x1, static_cast<int>(area.left), 0});
            const int xb = std::min({boxes[b].x2, static_cast<int>(area.right), dst.width()});
            const int ya = std::max({boxes[b].y1, static_cast<int>(area.top), 0});
            const int yb = std::min({boxes[b].y2, static_cast<int>(area.bottom), dst.height()});
            if (xa < xb && ya < yb)
                CopyPixelRows(src.s->row(sys.pos + ya - dy) + (sxs.pos + xa - dx), src.s->stride(),
                              dst.row(ya) + xa, dst.stride(), static_cast<size_t>(xb - xa), yb - ya);
        }
        return true;
    }

    Region clip = scope.clip();
    clip.intersect(area);
    if (clip.empty())
        return true;

    Colours conv;
    conv.srcMono = src.mono;
    conv.dstMono = dc.mono();
    conv.text = ColorToPixel(dc, dc.st.textColor);
    conv.bk = ColorToPixel(dc, dc.st.bkColor);
    conv.srcBk = src.bk;

    // pixman: exact nearest stretches and halftone.
    if (plain && (mode == HALFTONE || ((!shrinking || mode == COLORONCOLOR) && ExactRatio(sw, dxs.len) &&
                                       ExactRatio(sh, dys.len)))) {
        pixman_image_t* si = Wrap(*src.s);
        pixman_image_t* di = WrapTarget(dst);
        pixman_image_set_clip_region32(di, clip.raw());
        pixman_transform_t t;
        double scx = static_cast<double>(sw) / dxs.len, scy = static_cast<double>(sh) / dys.len;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(scx), pixman_double_to_fixed(scy));
        pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(sxs.pos), pixman_int_to_fixed(sys.pos));
        pixman_image_set_transform(si, &t);
        pixman_image_set_repeat(si, PIXMAN_REPEAT_PAD);
        if (mode == HALFTONE && shrinking) {
            int n = 0;
            pixman_fixed_t* p = pixman_filter_create_separable_convolution(
                &n, pixman_double_to_fixed(std::max(1.0, scx)), pixman_double_to_fixed(std::max(1.0, scy)),
                PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
            pixman_image_set_filter(si, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, p, n);
            free(p);
        } else {
            pixman_image_set_filter(si, mode == HALFTONE ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST,
                                    nullptr, 0);
        }
        pixman_image_composite32(PIXMAN_OP_SRC, si, nullptr, di, 0, 0, 0, 0, dx, dy, dxs.len, dys.len);
        pixman_image_unref(si);
        pixman_image_unref(di);
        return true;
    }

    const std::vector<int> xmap = MakeMap(fx, tx, dxs.len, sxs.pos, sw, mirrorX, limitX);
    const std::vector<int> ymap = MakeMap(fy, ty, dys.len, sys.pos, sh, mirrorY, limitY);
    Paint pat;
    if (UsesPattern(rq.rop) || (rq.mask && UsesPattern(rq.backRop)))
        pat = CurrentBrushPaint(scope);
    // AND/OR shrinking keeps thin black (or white) lines of the eliminated pixels.
    bool combine = shrinking && (mode == BLACKONWHITE || mode == WHITEONBLACK) && needSrc;
    std::vector<uint32_t> line(static_cast<size_t>(tx - fx));
    int n = 0;
    const pixman_box32_t* boxes = clip.boxes(&n);
    for (int b = 0; b < n; ++b) {
        for (int y = boxes[b].y1; y < boxes[b].y2; ++y) {
            int iy = y - dy;
            uint32_t* drow = dst.row(y);
            int xa = boxes[b].x1, xb = boxes[b].x2;
            if (needSrc) {
                int sy = ymap[static_cast<size_t>(iy - fy)];
                if (sy < 0)
                    continue;
                for (int x = xa; x < xb; ++x) {
                    int sx = xmap[static_cast<size_t>(x - dx - fx)];
                    uint32_t v = sx >= 0 ? src.s->row(sy)[sx] : 0;
                    if (combine && sx >= 0) {
                        // The block of source pixels this destination pixel stands for.
                        int kx = mirrorX ? dxs.len - 1 - (x - dx) : x - dx;
                        int ky = mirrorY ? dys.len - 1 - iy : iy;
                        int bx0 = sxs.pos + static_cast<int>(static_cast<int64_t>(kx) * sw / dxs.len);
                        int bx1 = sxs.pos + static_cast<int>(static_cast<int64_t>(kx + 1) * sw / dxs.len);
                        int by0 = sys.pos + static_cast<int>(static_cast<int64_t>(ky) * sh / dys.len);
                        int by1 = sys.pos + static_cast<int>(static_cast<int64_t>(ky + 1) * sh / dys.len);
                        bx1 = std::min(std::max(bx1, bx0 + 1), limitX);
                        by1 = std::min(std::max(by1, by0 + 1), limitY);
                        bx0 = std::max(bx0, 0);
                        by0 = std::max(by0, 0);
                        uint32_t acc = mode == BLACKONWHITE ? 0xFFFFFFFFu : 0u;
                        for (int yy = by0; yy < by1; ++yy)
                            for (int xx = bx0; xx < bx1; ++xx)
                                acc = mode == BLACKONWHITE ? (acc & src.s->row(yy)[xx])
                                                           : (acc | src.s->row(yy)[xx]);
                        v = acc;
                    }
                    line[static_cast<size_t>(x - dx - fx)] = conv(v);
                }
            }
            for (int x = xa; x < xb; ++x) {
                uint8_t rop = rq.rop;
                if (rq.mask) {
                    int mx = rq.mx + (x - dx), my = rq.my + iy;
                    bool on = mx >= 0 && my >= 0 && mx < rq.mask->width() && my < rq.mask->height() &&
                              (rq.mask->row(my)[mx] & 0xFFFFFF);
                    rop = on ? rq.rop : rq.backRop;
                }
                uint32_t s = needSrc ? line[static_cast<size_t>(x - dx - fx)] : 0;
                uint32_t p = PatternAt(pat, x, y);
                drow[x] = ApplyRop(rop, p, s, drow[x]);
            }
        }
    }
    return true;
}

} // namespace win32::gdi

using namespace win32;
using namespace win32::gdi;

namespace {

struct DevRect {
    int x, y, w, h;
};

DevRect ToDeviceRect(const DC& dc, int x, int y, int w, int h) {
    POINT a = dc.toDevice(x, y), b = dc.toDevice(x + w, y + h);
    return DevRect{a.x, a.y, b.x - a.x, b.y - a.y};
}

BOOL DoBlit(HDC hdcDst, int x, int y, int w, int h, HDC hdcSrc, int xs, int ys, int ws, int hs, DWORD rop,
            HBITMAP mask = nullptr, int xm = 0, int ym = 0) {
    auto dst = DCFromHandle(hdcDst);
    if (!dst) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    uint8_t fore = static_cast<uint8_t>((rop >> 16) & 0xFF);
    uint8_t back = static_cast<uint8_t>((rop >> 24) & 0xFF);
    bool needSrc = ((fore >> 2) ^ fore) & 0x33 || (mask && (((back >> 2) ^ back) & 0x33));
    std::shared_ptr<DC> src;
    if (needSrc) {
        src = DCFromHandle(hdcSrc);
        if (!src) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    std::shared_ptr<Bitmap> maskBmp;
    if (mask) {
        maskBmp = LookupAs<Bitmap>(mask, OBJ_BITMAP);
        if (!maskBmp || maskBmp->bpp != 1) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    // The source DC stays locked while its pixels are read.
    DrawScope scope(*dst, src.get());
    if (!scope.ok())
        return FALSE;
    StretchRequest rq{};
    DevRect d = ToDeviceRect(*dst, x, y, w, h);
    rq.dx = d.x;
    rq.dy = d.y;
    rq.dw = d.w;
    rq.dh = d.h;
    if (src) {
        DevRect s = ToDeviceRect(*src, xs, ys, ws, hs);
        POINT so = src->kind == DC::Kind::Memory ? POINT{0, 0} : src->origin;
        rq.sx = s.x + so.x;
        rq.sy = s.y + so.y;
        rq.sw = s.w;
        rq.sh = s.h;
    }
    rq.rop = fore;
    if (maskBmp) {
        rq.mask = maskBmp->surface.get();
        rq.mx = xm;
        rq.my = ym;
        rq.backRop = back;
    }
    Surface* ss = src ? src->targetSurface() : nullptr;
    if (!Stretch(scope, ss, src && src->mono(), src ? src->st.bkColor : 0, rq)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

} // namespace

BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
    return DoBlit(dst, x, y, cx, cy, src, x1, y1, cx, cy, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, DWORD rop) {
    return DoBlit(dst, x, y, w, h, src, xs, ys, ws, hs, rop);
}

BOOL MaskBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, HBITMAP mask, int xm, int ym,
             DWORD rop) {
    if (!mask) // without a mask only the foreground operation applies
        return DoBlit(dst, x, y, w, h, src, xs, ys, w, h, rop & 0x00FFFFFFu);
    return DoBlit(dst, x, y, w, h, src, xs, ys, w, h, rop, mask, xm, ym);
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    uint8_t r = static_cast<uint8_t>((rop >> 16) & 0xFF);
    if (((r >> 2) ^ r) & 0x33) {
        SetLastError(ERROR_INVALID_PARAMETER); // a raster operation that needs a source
        return FALSE;
    }
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DrawScope scope(*dc);
    if (!scope.ok())
        return FALSE;
    DevRect d = ToDeviceRect(*dc, x, y, w, h);
    POINT o = scope.origin();
    RECT s = NormalRect(d.x + o.x, d.y + o.y, d.x + d.w + o.x, d.y + d.h + o.y);
    if (r == 0xF0) { // PATCOPY, the common case
        FillRectClipped(scope, s, CurrentBrushPaint(scope), R2_COPYPEN);
        return TRUE;
    }
    // A pattern fill covers the rectangle between its corners whichever way round they are.
    StretchRequest rq{};
    rq.dx = s.left - o.x;
    rq.dy = s.top - o.y;
    rq.dw = s.right - s.left;
    rq.dh = s.bottom - s.top;
    rq.rop = r;
    Stretch(scope, nullptr, false, 0, rq);
    return TRUE;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return CLR_INVALID;
    }
    DrawScope scope(*dc, false);
    if (!scope.ok())
        return CLR_INVALID;
    POINT d = dc->toDevice(x, y);
    POINT o = scope.origin();
    int sx = d.x + o.x, sy = d.y + o.y;
    if (!scope.clip().contains(sx, sy))
        return CLR_INVALID;
    return PixelToColor(scope.surface().row(sy)[sx]);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return CLR_INVALID;
    }
    DrawScope scope(*dc);
    if (!scope.ok())
        return CLR_INVALID;
    POINT d = dc->toDevice(x, y);
    POINT o = scope.origin();
    int sx = d.x + o.x, sy = d.y + o.y;
    if (!scope.clip().contains(sx, sy))
        return CLR_INVALID;
    uint32_t p = ColorToPixel(*dc, color);
    scope.surface().row(sy)[sx] = p;
    return PixelToColor(p);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) {
    return SetPixel(hdc, x, y, color) != CLR_INVALID;
}
