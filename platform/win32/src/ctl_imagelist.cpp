// Image lists: images copied out of bitmaps into 32-bit pixels, drawn with their mask (or
// their own alpha for 32-bit lists) through AlphaBlend. Each image keeps its premultiplied form
// for the way it was last drawn, so that drawing one picture again converts nothing.
#include "ctl_internal.h"

#include "win32/errors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

struct MovantoImageList {
    int cx = 0, cy = 0;
    UINT flags = 0;
    COLORREF bk = CLR_NONE;
    // Per image: cx*cy pixels 0xAARRGGBB, and whether each is transparent.
    std::vector<std::vector<uint32_t>> pixels;
    std::vector<std::vector<bool>> clear;
    bool hasAlpha = false;

    // An image ready for AlphaBlend: premultiplied BGRA, made for one way of drawing (the mask,
    // transparent, or over a background colour) at one state of the list.
    struct Prepared {
        uint64_t version = 0; // 0: nothing made yet
        uint32_t way = 0;
        std::vector<uint32_t> px;
    };
    // Changes with every change of images or flags, which makes every prepared image stale.
    uint64_t version = 1;
    std::vector<Prepared> prepared;

    // What drawing goes through: a memory DC holding a 32-bit DIB section of one image, made at
    // the first draw and kept, so that a draw makes and deletes no GDI objects. Draws of one list
    // from several threads take turns at it.
    std::mutex drawLock;
    HDC drawDC = nullptr;
    HBITMAP drawBitmap = nullptr;
    HGDIOBJ drawOld = nullptr;
    uint32_t* drawBits = nullptr;
    // Which image the DIB section holds, for which way and list state (version 0: none).
    int heldIndex = -1;
    uint32_t heldWay = 0;
    uint64_t heldVersion = 0;

    // Called with drawLock held by everything that changes the images.
    void changed() {
        ++version;
        prepared.clear();
        heldIndex = -1;
    }

    MovantoImageList() = default;
    MovantoImageList(const MovantoImageList&) = delete;
    MovantoImageList& operator=(const MovantoImageList&) = delete;
    ~MovantoImageList() {
        if (drawDC) {
            SelectObject(drawDC, drawOld);
            DeleteDC(drawDC);
        }
        if (drawBitmap)
            DeleteObject(drawBitmap);
    }
    // The image DIB section, made when first asked for; false without memory.
    bool drawSurface() {
        if (drawBits)
            return true;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = cx;
        bi.bmiHeader.biHeight = -cy;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC mem = CreateCompatibleDC(nullptr);
        HBITMAP bmp = mem ? CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
        if (!mem || !bmp || !bits) {
            if (bmp)
                DeleteObject(bmp);
            if (mem)
                DeleteDC(mem);
            return false;
        }
        drawDC = mem;
        drawBitmap = bmp;
        drawOld = SelectObject(mem, bmp);
        drawBits = static_cast<uint32_t*>(bits);
        return true;
    }
};

namespace {

std::mutex g_listsLock;
std::set<HIMAGELIST> g_lists;

MovantoImageList* Valid(HIMAGELIST list) {
    std::lock_guard<std::mutex> g(g_listsLock);
    if (!list || !g_lists.count(list)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return list;
}

// A bitmap's pixels top-down as 0xAARRGGBB; false for a bad bitmap.
bool ReadBitmap(HBITMAP bmp, int* w, int* h, std::vector<uint32_t>* out) {
    BITMAP bm{};
    if (!bmp || !GetObjectA(bmp, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return false;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    out->assign(static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight), 0);
    HDC dc = CreateCompatibleDC(nullptr);
    int lines = GetDIBits(dc, bmp, 0, static_cast<UINT>(bm.bmHeight), out->data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    *w = bm.bmWidth;
    *h = bm.bmHeight;
    return lines == bm.bmHeight;
}

// Splits a strip into images; answers how many were taken.
int Slice(MovantoImageList* il, const std::vector<uint32_t>& px, int w, int h,
          const std::vector<uint32_t>* mask, COLORREF maskColor, bool byColor, int at) {
    int count = w / il->cx;
    int rows = std::min(h, il->cy);
    uint32_t key = (static_cast<uint32_t>(GetRValue(maskColor)) << 16) | (GetGValue(maskColor) << 8) |
                   GetBValue(maskColor);
    for (int k = 0; k < count; ++k) {
        std::vector<uint32_t> img(static_cast<size_t>(il->cx) * static_cast<size_t>(il->cy), 0);
        std::vector<bool> clear(img.size(), false);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < il->cx; ++x) {
                size_t src =
                    static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(k * il->cx + x);
                size_t dst = static_cast<size_t>(y) * static_cast<size_t>(il->cx) + static_cast<size_t>(x);
                img[dst] = px[src];
                if (il->flags & ILC_MASK) {
                    if (byColor)
                        clear[dst] = (px[src] & 0xFFFFFFu) == key;
                    else if (mask)
                        clear[dst] = ((*mask)[src] & 0xFFFFFFu) != 0;
                }
            }
        if (at >= 0 && static_cast<size_t>(at + k) < il->pixels.size()) {
            il->pixels[static_cast<size_t>(at + k)] = std::move(img);
            il->clear[static_cast<size_t>(at + k)] = std::move(clear);
        } else {
            il->pixels.push_back(std::move(img));
            il->clear.push_back(std::move(clear));
        }
    }
    return count;
}

int AddImages(HIMAGELIST list, HBITMAP image, HBITMAP mask, COLORREF maskColor, bool byColor, int at) {
    MovantoImageList* il = Valid(list);
    if (!il)
        return -1;
    int w = 0, h = 0;
    std::vector<uint32_t> px, mpx;
    if (!ReadBitmap(image, &w, &h, &px)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    int mw = 0, mh = 0;
    bool haveMask = !byColor && mask && ReadBitmap(mask, &mw, &mh, &mpx) && mw == w && mh == h;
    if (w < il->cx) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    std::lock_guard<std::mutex> drawing(il->drawLock);
    il->changed();
    size_t first = il->pixels.size();
    Slice(il, px, w, h, haveMask ? &mpx : nullptr, maskColor, byColor, at);
    if ((il->flags & 0xFEu) == ILC_COLOR32)
        for (uint32_t p : px)
            il->hasAlpha = il->hasAlpha || (p >> 24) != 0;
    return at >= 0 ? at : static_cast<int>(first);
}

} // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
    (void)grow;
    if (cx <= 0 || cy <= 0 || initial < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* il = new MovantoImageList;
    il->cx = cx;
    il->cy = cy;
    il->flags = flags;
    il->pixels.reserve(static_cast<size_t>(initial));
    std::lock_guard<std::mutex> g(g_listsLock);
    g_lists.insert(il);
    return il;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    {
        std::lock_guard<std::mutex> g(g_listsLock);
        if (!list || !g_lists.erase(list)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
    MovantoImageList* il = Valid(list);
    return il ? static_cast<int>(il->pixels.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
    MovantoImageList* il = Valid(list);
    if (!il || !cx || !cy)
        return FALSE;
    *cx = il->cx;
    *cy = il->cy;
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    return AddImages(list, image, mask, 0, false, -1);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor) {
    return AddImages(list, image, nullptr, maskColor, true, -1);
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask) {
    MovantoImageList* il = Valid(list);
    if (!il)
        return FALSE;
    if (index < 0 || static_cast<size_t>(index) >= il->pixels.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return AddImages(list, image, mask, 0, false, index) >= 0;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
    MovantoImageList* il = Valid(list);
    if (!il)
        return FALSE;
    std::lock_guard<std::mutex> drawing(il->drawLock);
    if (index == -1) {
        il->changed();
        il->pixels.clear();
        il->clear.clear();
        return TRUE;
    }
    if (index < 0 || static_cast<size_t>(index) >= il->pixels.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    il->changed();
    il->pixels.erase(il->pixels.begin() + index);
    il->clear.erase(il->clear.begin() + index);
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color) {
    MovantoImageList* il = Valid(list);
    if (!il)
        return CLR_NONE;
    COLORREF old = il->bk;
    il->bk = color;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) {
    MovantoImageList* il = Valid(list);
    return il ? il->bk : CLR_NONE;
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF bk,
                      COLORREF fg, UINT style) {
    (void)fg;
    MovantoImageList* il = Valid(list);
    if (!il)
        return FALSE;
    if (!dc || index < 0 || static_cast<size_t>(index) >= il->pixels.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int w = dx > 0 ? std::min(dx, il->cx) : il->cx, h = dy > 0 ? std::min(dy, il->cy) : il->cy;
    if (bk == CLR_DEFAULT)
        bk = il->bk;
    const bool masked = (il->flags & ILC_MASK) != 0;
    const bool transparent = masked && ((style & ILD_TRANSPARENT) || bk == CLR_NONE);
    const uint32_t bkPixel =
        0xFF000000u | (static_cast<uint32_t>(GetRValue(bk)) << 16) | (GetGValue(bk) << 8) | GetBValue(bk);
    // The way of drawing: the mask, the transparent image, or the image over bkPixel (whose
    // alpha byte tells it from the other two).
    const uint32_t way = (style & ILD_MASK) ? 1u : transparent ? 2u : bkPixel;
    std::lock_guard<std::mutex> drawing(il->drawLock);
    if (!il->drawSurface()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (il->heldIndex != index || il->heldWay != way || il->heldVersion != il->version) {
        if (il->prepared.size() != il->pixels.size())
            il->prepared.resize(il->pixels.size());
        MovantoImageList::Prepared& ready = il->prepared[static_cast<size_t>(index)];
        if (ready.version != il->version || ready.way != way) {
            // Premultiplied BGRA for AlphaBlend: transparent pixels get alpha 0 (or the background).
            const auto& px = il->pixels[static_cast<size_t>(index)];
            const auto& clear = il->clear[static_cast<size_t>(index)];
            ready.px.resize(px.size());
            uint32_t* out = ready.px.data();
            for (size_t i = 0; i < px.size(); ++i) {
                uint32_t p = px[i];
                if (style & ILD_MASK) {
                    out[i] = clear[i] ? 0xFFFFFFFFu : 0xFF000000u;
                    continue;
                }
                if (masked && clear[i]) {
                    out[i] = transparent ? 0u : bkPixel;
                } else if (il->hasAlpha) {
                    uint32_t a = p >> 24;
                    uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255,
                             b = (p & 0xFF) * a / 255;
                    out[i] = (a << 24) | (r << 16) | (g << 8) | b;
                } else {
                    out[i] = 0xFF000000u | (p & 0xFFFFFFu);
                }
            }
            ready.version = il->version;
            ready.way = way;
        }
        std::memcpy(il->drawBits, ready.px.data(), ready.px.size() * sizeof(uint32_t));
        il->heldIndex = index;
        il->heldWay = way;
        il->heldVersion = il->version;
    }
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    return AlphaBlend(dc, x, y, w, h, il->drawDC, 0, 0, w, h, bf);
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
    return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags) {
    (void)flags;
    MovantoImageList* il = Valid(list);
    if (!il)
        return nullptr;
    if (index < 0 || static_cast<size_t>(index) >= il->pixels.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto& px = il->pixels[static_cast<size_t>(index)];
    const auto& clear = il->clear[static_cast<size_t>(index)];
    const bool masked = (il->flags & ILC_MASK) != 0;
    // Monochrome rows are word-aligned, the first pixel in the top bit.
    const size_t maskStride = static_cast<size_t>((il->cx + 15) / 16) * 2;
    std::vector<uint8_t> maskBits(maskStride * static_cast<size_t>(il->cy), 0);
    std::vector<uint32_t> colorBits(px.size(), 0);
    for (int y = 0; y < il->cy; ++y)
        for (int x = 0; x < il->cx; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(il->cx) + static_cast<size_t>(x);
            if (masked && clear[i]) {
                maskBits[static_cast<size_t>(y) * maskStride + static_cast<size_t>(x / 8)] |=
                    static_cast<uint8_t>(0x80u >> (x % 8));
                continue;
            }
            const uint32_t p = px[i];
            if (il->hasAlpha) {
                const uint32_t a = p >> 24;
                const uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255,
                               b = (p & 0xFF) * a / 255;
                colorBits[i] = (a << 24) | (r << 16) | (g << 8) | b;
            } else {
                colorBits[i] = p & 0xFFFFFFu;
            }
        }
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = CreateBitmap(il->cx, il->cy, 1, 1, maskBits.data());
    info.hbmColor = CreateBitmap(il->cx, il->cy, 1, 32, colorBits.data());
    HICON icon = info.hbmMask && info.hbmColor ? CreateIconIndirect(&info) : nullptr;
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (!icon)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return icon;
}
