// Icons and bitmap resources of user32: icons hold copies of a colour bitmap and an AND mask and
// draw them with the GDI's blits; LoadBitmap and LoadImage make bitmaps of the program's
// RT_BITMAP resources or of BMP files.
#include "user_internal.h"

#include "win32/resources.h"

#include "win32/png.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <mutex>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace win32::user {
namespace {

// Keeps icons and cursors in one table under made-up handles, and builds, copies, draws and frees
// them; it also turns packed DIB data into bitmaps. Entries are added by CreateIconIndirect, which
// the system icons and the program's pictures go through as well before they are marked shared and
// cached. UserLock guards the table, while each cache has its own mutex, taken before UserLock.
// Find copies an entry out, so drawing runs without holding the lock.
constexpr uintptr_t kIconBase = 0x7E000000;

// The table entry owns both bitmaps. Copying an Icon copies the handles and not the pixels, so
// code holding a copy from Find must not delete them.
struct Icon {
    HBITMAP color = nullptr; // may be null: a monochrome icon lives in the mask alone
    HBITMAP mask = nullptr;
    int width = 0;
    // For a monochrome icon this is half the mask bitmap's height: a 32x64 mask makes a 32x32
    // icon.
    int height = 0;
    // Worked out once at creation; it makes DrawIconEx blend the colour bitmap instead of
    // combining it with the mask.
    bool alpha = false;
    bool shared = false; // a system icon: DestroyIcon leaves it
    bool cursor = false; // made as a cursor: the hot spot is its own, not the centre
    int hotX = 0, hotY = 0;
};

std::map<uintptr_t, Icon> g_icons;
// Counts up under UserLock, so the handle of a destroyed icon is not given to a later one.
uintptr_t g_nextIcon = kIconBase + 1;

// The caller owns the result. A null or unreadable source gives null.
HBITMAP CopyBitmap(HBITMAP source) {
    BITMAP bm{};
    if (!source || !GetObjectA(source, sizeof bm, &bm))
        return nullptr;
    HDC screen = GetDC(nullptr);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    // A 1-bit source stays 1-bit so that a mask remains a mask; other depths take the screen's
    // format.
    HBITMAP copy = bm.bmBitsPixel == 1 ? CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr)
                                       : CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight);
    if (copy) {
        HGDIOBJ a = SelectObject(from, source);
        HGDIOBJ b = SelectObject(to, copy);
        BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
        // Both bitmaps are selected out again before the DCs go, since a bitmap still selected
        // into a DC cannot be deleted or selected elsewhere.
        SelectObject(from, a);
        SelectObject(to, b);
    }
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(nullptr, screen);
    return copy;
}

// True when a 32-bit colour bitmap carries any alpha.
bool HasAlpha(HBITMAP color, int width, int height) {
    BITMAP bm{};
    if (!color || !GetObjectA(color, sizeof bm, &bm) || bm.bmBitsPixel != 32)
        return false;
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = -height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    HDC screen = GetDC(nullptr);
    const int rows =
        GetDIBits(screen, color, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows <= 0)
        return false;
    // The top byte is alpha, and one non-zero value is enough. If all are zero the bitmap counts
    // as a plain colour one, and the icon relies on its mask for transparency.
    for (uint32_t p : pixels)
        if (p >> 24)
            return true;
    return false;
}

bool Find(HICON icon, Icon* out) {
    Lock l(UserLock());
    auto it = g_icons.find(reinterpret_cast<uintptr_t>(icon));
    if (it == g_icons.end())
        return false;
    *out = it->second;
    return true;
}

} // namespace
} // namespace win32::user

using namespace win32;
using namespace win32::user;

// The mask is required, and a colour bitmap must match its size exactly. Both are copied, so the
// caller keeps its own and may delete them right after the call.
HICON CreateIconIndirect(PICONINFO info) {
    BITMAP mask{}, color{};
    if (!info || !info->hbmMask || !GetObjectA(info->hbmMask, sizeof mask, &mask) ||
        (info->hbmColor && (!GetObjectA(info->hbmColor, sizeof color, &color) ||
                            color.bmWidth != mask.bmWidth || color.bmHeight != mask.bmHeight))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Icon icon;
    icon.width = mask.bmWidth;
    icon.height = info->hbmColor ? mask.bmHeight : mask.bmHeight / 2; // a monochrome mask holds both halves
    icon.mask = CopyBitmap(info->hbmMask);
    icon.color = info->hbmColor ? CopyBitmap(info->hbmColor) : nullptr;
    // A monochrome mask one row high also ends here, because 1 / 2 gives height 0. Whichever copy
    // was made is deleted, as no table entry will own it.
    if (!icon.mask || (info->hbmColor && !icon.color) || icon.height <= 0) {
        DeleteObject(icon.mask);
        DeleteObject(icon.color);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    icon.alpha = HasAlpha(icon.color, icon.width, icon.height);
    icon.cursor = !info->fIcon;
    // A cursor's hot spot is clamped into the picture: x = 40 on a 32-wide cursor becomes 31. An
    // icon ignores the given values and uses its centre, 16 for the same width.
    icon.hotX = icon.cursor ? static_cast<int>(std::min<DWORD>(info->xHotspot, icon.width - 1)) : icon.width / 2;
    icon.hotY = icon.cursor ? static_cast<int>(std::min<DWORD>(info->yHotspot, icon.height - 1)) : icon.height / 2;
    // Taken only after the bitmap work, so other users of the lock do not wait for the copies.
    Lock l(UserLock());
    const uintptr_t handle = g_nextIcon++;
    g_icons[handle] = icon;
    return reinterpret_cast<HICON>(handle);
}

BOOL GetIconInfo(HICON handle, PICONINFO info) {
    Icon icon;
    if (!info || !Find(handle, &icon)) {
        SetLastError(info ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->fIcon = icon.cursor ? FALSE : TRUE;
    info->xHotspot = static_cast<DWORD>(icon.hotX);
    info->yHotspot = static_cast<DWORD>(icon.hotY);
    // The caller receives fresh copies and must delete them; the icon keeps its own. A monochrome
    // icon gives a double-height mask and a null colour bitmap.
    info->hbmMask = CopyBitmap(icon.mask);
    info->hbmColor = icon.color ? CopyBitmap(icon.color) : nullptr;
    return TRUE;
}

// Goes through GetIconInfo and CreateIconIndirect. A monochrome 32x64 mask comes back at full
// height and is halved to 32 again. The new entry is not shared, even when the source is, so
// DestroyIcon really frees it.
HICON CopyIcon(HICON handle) {
    ICONINFO info{};
    if (!GetIconInfo(handle, &info))
        return nullptr;
    HICON copy = CreateIconIndirect(&info);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    return copy;
}

BOOL DestroyIcon(HICON handle) {
    Icon icon;
    {
        Lock l(UserLock());
        auto it = g_icons.find(reinterpret_cast<uintptr_t>(handle));
        if (it == g_icons.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        icon = it->second;
        // The caches keep handing this handle out, so the call succeeds but leaves the icon in
        // place.
        if (icon.shared)
            return TRUE;
        // Removing the entry under the lock means that, of two calls with the same handle, one
        // gets to delete the bitmaps and the other fails the lookup.
        g_icons.erase(it);
    }
    DeleteObject(icon.mask);
    if (icon.color)
        DeleteObject(icon.color);
    return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON handle, int width, int height, UINT step, HBRUSH background,
                UINT flags) {
    Icon icon;
    if (!dc || !Find(handle, &icon)) {
        SetLastError(dc ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    (void)step;
    // Zero means the system's icon size with DI_DEFAULTSIZE and the icon's own size without it.
    // Width and height are settled separately.
    if (width == 0)
        width = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : icon.width;
    if (height == 0)
        height = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : icon.height;
    // Flags that name neither the mask nor the image draw both; DI_MASK or DI_IMAGE alone is left
    // as it is.
    if (!(flags & DI_NORMAL))
        flags |= DI_NORMAL;
    HDC target = dc;
    HDC buffer = nullptr;
    HBITMAP bufferBitmap = nullptr;
    HGDIOBJ bufferOld = nullptr;
    int tx = x, ty = y;
    if (background) {
        // Drawn on the brush off-screen first, then copied in one blit.
        buffer = CreateCompatibleDC(dc);
        // Made from dc and not from buffer, because a new memory DC holds a 1-bit bitmap and would
        // yield a monochrome one.
        bufferBitmap = CreateCompatibleBitmap(dc, width, height);
        bufferOld = SelectObject(buffer, bufferBitmap);
        RECT r{0, 0, width, height};
        FillRect(buffer, &r, background);
        target = buffer;
        tx = ty = 0;
    }
    HDC source = CreateCompatibleDC(dc);
    BOOL ok = TRUE;
    // Monochrome bits turn into black (0) and white (1) whatever colours the DC holds.
    const COLORREF oldText = SetTextColor(target, RGB(0, 0, 0));
    const COLORREF oldBk = SetBkColor(target, RGB(255, 255, 255));
    // The mask plays no part on this path. AC_SRC_ALPHA expects colours already multiplied by
    // their alpha, which is how SystemIconPixels supplies them.
    if (icon.alpha && (flags & DI_IMAGE)) {
        HGDIOBJ old = SelectObject(source, icon.color);
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ok = AlphaBlend(target, tx, ty, width, height, source, 0, 0, icon.width, icon.height, blend);
        SelectObject(source, old);
    } else {
        HGDIOBJ old = SelectObject(source, icon.mask);
        // Drawing both parts takes two steps. ANDing with a white mask pixel keeps the background
        // and with a black one clears it to 0; XORing the image then puts its colour on the
        // cleared pixels, while black image pixels leave the kept ones alone. A part drawn by
        // itself is simply copied.
        if (flags & DI_MASK)
            ok = StretchBlt(target, tx, ty, width, height, source, 0, 0, icon.width, icon.height,
                            (flags & DI_IMAGE) ? SRCAND : SRCCOPY);
        if (flags & DI_IMAGE) {
            if (icon.color) {
                // This takes the mask's place in the DC; old still holds the DC's first bitmap,
                // which is what gets put back at the end.
                SelectObject(source, icon.color);
                // The earlier result is tested after the call, so the image is drawn even if the
                // mask step failed, and that failure is still returned.
                ok = StretchBlt(target, tx, ty, width, height, source, 0, 0, icon.width, icon.height,
                                (flags & DI_MASK) ? SRCINVERT : SRCCOPY) &&
                     ok;
            } else {
                // The XOR image is the lower half of the mask bitmap: for a 32x64 mask, rows 0 to
                // 31 were used above and rows 32 to 63 are read here.
                ok = StretchBlt(target, tx, ty, width, height, source, 0, icon.height, icon.width,
                                icon.height, (flags & DI_MASK) ? SRCINVERT : SRCCOPY) &&
                     ok;
            }
        }
        SelectObject(source, old);
    }
    DeleteDC(source);
    SetTextColor(target, oldText);
    SetBkColor(target, oldBk);
    if (buffer) {
        BitBlt(dc, x, y, width, height, buffer, 0, 0, SRCCOPY);
        SelectObject(buffer, bufferOld);
        DeleteObject(bufferBitmap);
        DeleteDC(buffer);
    }
    return ok;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    // Zero sizes with DI_DEFAULTSIZE draw at the system's icon size, stretching an icon of another
    // size.
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

namespace {

// Takes no length, so the data must have been checked before it gets here. A width or height of 0
// keeps the bitmap's own, and the caller owns the result.
HBITMAP BitmapFromPacked(const BITMAPINFOHEADER* header, int width, int height, bool dibSection) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(header);
    // Up to 8 bits per pixel, a biClrUsed of 0 means a full table, 256 entries for 8 bits. Above
    // that, only the entries biClrUsed names are present.
    size_t colours = header->biBitCount <= 8
                         ? (header->biClrUsed ? header->biClrUsed : (1u << header->biBitCount))
                         : header->biClrUsed;
    // A 40-byte header with BI_BITFIELDS is followed by three 4-byte colour masks. Counting them
    // as entries moves the pixel offset past them, to 40 + 3 * 4 = 52 without a table, and copies
    // them along below.
    if (header->biCompression == BI_BITFIELDS && header->biSize == 40)
        colours += 3;
    const void* bits = bytes + header->biSize + colours * 4;
    const int w = header->biWidth, h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    const int outW = width > 0 ? width : w, outH = height > 0 ? height : h;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = nullptr;
    if (dibSection) {
        BITMAPINFOHEADER out = *header;
        out.biSize = sizeof out;
        out.biWidth = outW;
        // The sign carries the row order, so a top-down source makes a top-down section even when
        // resized.
        out.biHeight = header->biHeight < 0 ? -outH : outH;
        // The source's byte count need not fit the new dimensions.
        out.biSizeImage = 0;
        std::vector<uint8_t> info(sizeof out + colours * 4);
        std::memcpy(info.data(), &out, sizeof out);
        std::memcpy(info.data() + sizeof out, bytes + header->biSize, colours * 4);
        void* dibBits = nullptr;
        bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                                  &dibBits, nullptr, 0);
    } else {
        bitmap = CreateCompatibleBitmap(screen, outW, outH);
    }
    if (bitmap) {
        HDC mem = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(mem, bitmap);
        // Shrinking in this mode drops rows and columns instead of combining them, so no colours
        // outside the source appear.
        SetStretchBltMode(mem, COLORONCOLOR);
        StretchDIBits(mem, 0, 0, outW, outH, 0, 0, w, h, bits, reinterpret_cast<const BITMAPINFO*>(header),
                      DIB_RGB_COLORS, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    ReleaseDC(nullptr, screen);
    return bitmap;
}

HBITMAP BitmapFromBmpBytes(const uint8_t* bytes, size_t size, int width, int height, bool dibSection) {
    std::vector<uint8_t> packed = win32::PackedBitmapFromBmpBytes(bytes, size);
    if (packed.empty())
        return nullptr;
    // The pixels are copied into the new bitmap, so packed can go when this returns.
    return BitmapFromPacked(reinterpret_cast<const BITMAPINFOHEADER*>(packed.data()), width, height,
                            dibSection);
}

} // namespace

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    return reinterpret_cast<HBITMAP>(LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags) {
    // The requested width and height are not used for a cursor. Icons are not handled here and
    // fail the type check below.
    if (type == IMAGE_CURSOR && !(flags & LR_LOADFROMFILE) && name) // the cursor in its own size
        return reinterpret_cast<HANDLE>(LoadCursorA(instance, name));
    if (type != IMAGE_BITMAP) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (width < 0 || height < 0 || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (flags & LR_LOADFROMFILE) {
        // An integer id is not a pointer to text and must not be read as a path.
        if (IS_INTRESOURCE(name)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // A file passes the checks a resource passes.
        std::ifstream in(name, std::ios::binary);
        std::vector<uint8_t> bytes;
        if (in) {
            in.seekg(0, std::ios::end);
            const std::streamoff n = in.tellg();
            // The limit is 256 * 1,048,576 = 268,435,456 bytes. An empty or larger file leaves
            // bytes empty, as does a failed tellg, which returns -1.
            if (n > 0 && n <= (int64_t{256} << 20)) {
                bytes.resize(static_cast<size_t>(n));
                in.seekg(0);
                in.read(reinterpret_cast<char*>(bytes.data()), n);
            }
        }
        const HBITMAP made =
            BitmapFromBmpBytes(bytes.data(), bytes.size(), width, height, (flags & LR_CREATEDIBSECTION) != 0);
        // Whatever stopped the file from becoming a bitmap, missing or malformed, the caller sees
        // this one error.
        if (!made)
            SetLastError(ERROR_FILE_NOT_FOUND);
        return reinterpret_cast<HANDLE>(made);
    }
    HMODULE module = reinterpret_cast<HMODULE>(instance);
    HRSRC resource = FindResourceA(module, name, RT_BITMAP);
    const auto* header =
        resource ? static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, resource)))
                 : nullptr;
    if (!header)
        return nullptr;
    return reinterpret_cast<HANDLE>(
        BitmapFromPacked(header, width, height, (flags & LR_CREATEDIBSECTION) != 0));
}

// ---- System icons ------------------------------------------------------------------------------

namespace win32::user {
namespace {

constexpr int kSysIconSize = 32;

// The picture of a system icon as premultiplied BGRA, row 0 at the top: a disc (or, for the
// exclamation, a triangle) in the icon's colour with a white sign drawn from rectangles and
// discs, 2x2 supersampled at the edges.
std::vector<uint32_t> SystemIconPixels(int id) {
    const int n = kSysIconSize;
    std::vector<uint32_t> out(static_cast<size_t>(n) * n, 0);
    struct Rgb {
        int r, g, b;
    };
    Rgb base{128, 128, 128};
    switch (id) {
    case 32513: base = {200, 32, 32}; break;   // hand: red
    case 32514: base = {40, 96, 200}; break;   // question: blue
    case 32515: base = {240, 192, 0}; break;   // exclamation: yellow
    case 32516: base = {40, 120, 210}; break;  // asterisk (information): light blue
    default: base = {112, 120, 136}; break;    // application, logo: grey
    }
    auto inShape = [&](double x, double y) {
        if (id == 32515) { // a triangle standing on its base
            const double top = 2.0, bottom = 30.0;
            if (y < top || y > bottom)
                return false;
            // Half the triangle's width at this height: at y = 16 it is 14 / 28 * 14 = 7, so x
            // from 9 to 23 is inside.
            const double half = (y - top) / (bottom - top) * 14.0;
            return x >= 16.0 - half && x <= 16.0 + half;
        }
        // These two ids get a rectangle instead of a disc, with the same left, right and top edges
        // as the title bar that inSign draws on it.
        if (id == 32512 || id == 32517)
            return x >= 3 && x <= 29 && y >= 5 && y <= 27;
        const double dx = x - 16.0, dy = y - 16.0;
        return dx * dx + dy * dy <= 14.5 * 14.5;
    };
    auto rect = [](double x, double y, double l, double t, double r, double b) {
        return x >= l && x <= r && y >= t && y <= b;
    };
    auto disc = [](double x, double y, double cx, double cy, double radius) {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    };
    auto inSign = [&](double x, double y) {
        switch (id) {
        case 32513: { // a cross
            // Measured from the centre, the bands follow the two diagonals and are cut off at 7.5.
            // Point (20, 20) gives u = v = 4 and lies in the first band; (20, 16) gives 4 and 0
            // and lies in neither.
            const double u = x - 16.0, v = y - 16.0;
            const bool band1 = std::abs(u - v) <= 2.6, band2 = std::abs(u + v) <= 2.6;
            return (band1 || band2) && std::abs(u) <= 7.5 && std::abs(v) <= 7.5;
        }
        case 32514: // a question mark: an arc, a stem and a dot
            // The arc is a ring between radius 3.3 and 6.5 with its lower left quarter removed.
            return ((disc(x, y, 16, 12, 6.5) && !disc(x, y, 16, 12, 3.3) && !(y > 12 && x < 16)) ||
                    rect(x, y, 14.4, 16.5, 17.6, 21.0) || disc(x, y, 16, 25, 2.0));
        case 32515: // an exclamation mark
            return rect(x, y, 14.5, 10.0, 17.5, 22.0) || disc(x, y, 16, 26, 1.9);
        case 32516: // the letter i
            return disc(x, y, 16, 9.5, 2.2) || rect(x, y, 14.3, 13.5, 17.7, 25.0);
        default: // a window: a title bar
            return rect(x, y, 3, 5, 29, 10);
        }
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int cover = 0, sign = 0;
            for (int sy = 0; sy < 2; ++sy)
                for (int sx = 0; sx < 2; ++sx) {
                    // The four samples sit at 0.25 and 0.75 of the pixel in each direction.
                    const double px = x + 0.25 + 0.5 * sx, py = y + 0.25 + 0.5 * sy;
                    if (inShape(px, py)) {
                        ++cover;
                        // The sign is counted only inside the shape, so sign cannot exceed cover
                        // and the mix below cannot go negative.
                        if (inSign(px, py))
                            ++sign;
                    }
                }
            if (!cover)
                continue;
            const int white = id == 32515 ? 0 : 255; // black sign on yellow, white elsewhere
            // Two covered samples give alpha 2 * 255 / 4 = 127, and a base channel of 200 becomes
            // 200 * 2 / 4 = 100, already scaled by coverage. With four covered and one in a white
            // sign, it is (200 * 3 + 255) / 4 = 213.
            const int a = cover * 255 / 4;
            auto mix = [&](int c) { return (c * (cover - sign) + white * sign) / 4; }; // premultiplied
            out[static_cast<size_t>(y) * n + x] = (static_cast<uint32_t>(a) << 24) |
                                                   (static_cast<uint32_t>(mix(base.r)) << 16) |
                                                   (static_cast<uint32_t>(mix(base.g)) << 8) |
                                                   static_cast<uint32_t>(mix(base.b));
        }
    return out;
}

HICON MakeSystemIcon(int id) {
    const int n = kSysIconSize;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = n;
    bi.bmiHeader.biHeight = -n;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HBITMAP mask = CreateBitmap(n, n, 1, 1, nullptr);
    HICON icon = nullptr;
    if (color && bits && mask) {
        const std::vector<uint32_t> pixels = SystemIconPixels(id);
        // At 32 bits per pixel the rows need no padding, and the negative height puts row 0 first
        // in both, so one copy fills the bitmap.
        std::memcpy(bits, pixels.data(), pixels.size() * sizeof(uint32_t));
        ICONINFO info{TRUE, 16, 16, mask, color};
        icon = CreateIconIndirect(&info);
    }
    DeleteObject(color);
    DeleteObject(mask);
    return icon;
}

} // namespace
} // namespace win32::user

namespace {
HICON LoadProgramPicture(UINT id, bool icon);
} // namespace

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    const uintptr_t id = reinterpret_cast<uintptr_t>(name);
    // The program's own icons by id (with its module or none, as its cursors); the system's ids
    // with no module.
    const bool systemId = id >= 32512 && id <= 32517;
    // With no module, 32513 is a system icon; with the program's module, the same number is the
    // program's own picture. An id outside the system range is a program picture in either case,
    // and any other module fails below.
    if (IS_INTRESOURCE(name) && id && !(systemId && !instance) &&
        (!instance || instance == win32::ProgramInstance()))
        return LoadProgramPicture(static_cast<UINT>(id), true);
    if (instance || !IS_INTRESOURCE(name) || id < 32512 || id > 32517) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    static std::mutex made;
    static std::map<uintptr_t, HICON> icons;
    // Held while the icon is made, so two threads asking for the same id cannot both make one.
    std::lock_guard<std::mutex> g(made);
    auto it = icons.find(id);
    if (it != icons.end())
        return it->second;
    HICON icon = MakeSystemIcon(static_cast<int>(id));
    // A failure is not cached, so the next request tries again.
    if (!icon)
        return nullptr;
    {
        Lock l(UserLock());
        g_icons[reinterpret_cast<uintptr_t>(icon)].shared = true;
    }
    icons[id] = icon;
    return icon;
}

// ---- Program cursors and icons ---------------------------------------------------------------

namespace {

// A cursor or icon of the program's pictures (a PNG with its hot spot), made once and shared.
HICON LoadProgramPicture(UINT id, bool icon) {
    static std::mutex made;
    // The kind is part of the key because an icon and a cursor may have the same id.
    static std::map<std::pair<bool, UINT>, HICON> pictures;
    std::lock_guard<std::mutex> g(made);
    auto it = pictures.find({icon, id});
    if (it != pictures.end())
        return it->second;
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(id), icon ? RT_GROUP_ICON : RT_CURSOR);
    const auto* bytes = resource ? static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, resource))) : nullptr;
    const DWORD size = resource ? SizeofResource(nullptr, resource) : 0;
    if (!bytes || size <= 4) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const int hotX = bytes[0] | (bytes[1] << 8), hotY = bytes[2] | (bytes[3] << 8);
    const win32::SurfacePtr picture = win32::LoadPngFromMemory(bytes + 4, size - 4, true);
    // Both sides may be at most 256, and the hot spot must lie inside the picture. That also
    // rejects an empty picture, since a hot spot of 0 is not below a width of 0.
    if (!picture || picture->width() > 256 || picture->height() > 256 || hotX >= picture->width() ||
        hotY >= picture->height()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const int w = picture->width(), h = picture->height();
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The AND mask: set where the picture is fully transparent; rows padded to 16 bits.
    const int maskStride = ((w + 15) / 16) * 2;
    std::vector<uint8_t> maskBits(static_cast<size_t>(maskStride) * h, 0);
    // A width of 20 gives rows of (35 / 16) * 2 = 4 bytes. Bits run from the high end: x = 10
    // lands in byte 1 as 0x80 >> 2 = 0x20.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((picture->pixel(x, y) >> 24) == 0)
                maskBits[static_cast<size_t>(y) * maskStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    HBITMAP mask = CreateBitmap(w, h, 1, 1, maskBits.data());
    HICON handle = nullptr;
    if (color && bits && mask) {
        // Copied row by row so that the picture's rows need not be contiguous; the bitmap's rows
        // are exactly w * 4 bytes.
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(bits) + static_cast<size_t>(y) * w * 4, picture->row(y),
                        static_cast<size_t>(w) * 4);
        // The hot spot matters for a cursor; with fIcon set, CreateIconIndirect puts it at the
        // centre.
        ICONINFO info{icon ? TRUE : FALSE, static_cast<DWORD>(hotX), static_cast<DWORD>(hotY), mask, color};
        handle = CreateIconIndirect(&info);
    }
    DeleteObject(color);
    DeleteObject(mask);
    if (!handle)
        return nullptr;
    {
        Lock l(UserLock());
        // Marked before the handle is cached and returned, so a caller's DestroyIcon cannot free a
        // picture that later calls will get.
        g_icons[reinterpret_cast<uintptr_t>(handle)].shared = true;
    }
    pictures[{icon, id}] = handle;
    return handle;
}

} // namespace

HCURSOR win32::user::LoadProgramCursorResource(UINT id) {
    return LoadProgramPicture(id, false);
}
