/*
 * Loads DIB files into cached bitmaps, draws them to a device context with zoom, colour key or
 * grey, and scales 24-bit pixels. A lookup returns a cached bitmap or searches the cache's
 * folders, loads the file and links the result into the list. Drawing funnels into one routine
 * that picks a path from the bitmap's state, the flags and the zoom; stretched drawing has its own
 * entry but shares the scaler. DIB blocks are locked for the length of a draw, and their size is
 * checked before a row is read. Offscreen bitmaps hold a device bitmap instead, and become
 * drawable once their state says they are filled.
 */
#include "NewStyleMixer/nsm_bitmap.h"

#include "NewStyleMixer/nsm_dibread.h"
#include "NewStyleMixer/nsm_state.h"
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "WOXGuiLibraries/woxgui/Source/WOXSurfaceCopy.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kUnit = "NewStyleMixer\\nsm_bitmap";

void WarningBox(const char* text) {
    MessageBoxA(nullptr, text, nullptr, MB_OK | MB_ICONWARNING);
}

// The message is cut at 127 characters, so a long path pushes out the words after it. A null path
// prints as nothing.
void ShowNotLegitimate(const char* path) {
    char text[128];
    std::snprintf(text, sizeof text, "%s is not a Legitimate DIB File!", path ? path : "");
    WarningBox(text);
}

// The file of the name in the folder: the exact name, else the one entry whose name differs only
// in case. Skin files write "\" between folders; the candidate never exceeds the path limit.
bool FindInFolder(const std::string& folder, const char* name, std::string* found) {
    std::string candidate = folder;
    for (char& c : candidate)
        if (c == '\\')
            c = '/';
    // An empty folder gets no slash, so the name is then looked up as given, relative to the
    // current directory.
    if (!candidate.empty() && candidate.back() != '/')
        candidate += '/';
    std::string file = name;
    for (char& c : file)
        if (c == '\\')
            c = '/';
    candidate += file;
    if (candidate.size() >= kNSMPathLimit)
        return false;
    if (CoreFileExists(candidate.c_str())) {
        *found = candidate;
        return true;
    }
    // Another case of the name: the folder's entries are compared without regard to case.
    const size_t cut = candidate.find_last_of('/');
    // With no slash in the candidate, cut is npos and cut + 1 wraps to 0: dir is empty and leaf is
    // the whole name. The search below then runs over "*" in the current directory.
    const std::string dir = candidate.substr(0, cut + 1), leaf = candidate.substr(cut + 1);
    WIN32_FIND_DATAA data{};
    HANDLE search = FindFirstFileA((dir + "*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    std::string real;
    do {
        if (_stricmp(data.cFileName, leaf.c_str()) == 0) {
            real = dir + data.cFileName;
            break;
        }
    } while (FindNextFileA(search, &data));
    FindClose(search);
    // The length is tested again because the entry is a new string, and real stays empty when no
    // entry matched.
    if (real.empty() || real.size() >= kNSMPathLimit || !CoreFileExists(real.c_str()))
        return false;
    *found = real;
    return true;
}

// The rows of a locked DIB: its header and where its first stored (bottom) row starts.
struct DibView {
    BITMAPINFOHEADER* header = nullptr;
    uint8_t* bits = nullptr;
    int32_t stride = 0;
    bool Valid() const { return header && bits; }
};

// Holds a global block locked for its own lifetime and fills the view only after every check has
// passed. Callers must test view.Valid() and must not keep the view's pointers after this object
// is gone, because the destructor unlocks the block.
class LockedDib {
public:
    explicit LockedDib(HGLOBAL block) : m_block(block) {
        if (!block)
            return;
        auto* p = static_cast<uint8_t*>(GlobalLock(block));
        if (!p)
            return;
        // Set before the header checks, so that a block which is locked but then rejected is still
        // unlocked by the destructor.
        m_locked = true;
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(p);
        const uint64_t size = GlobalSize(block);
        if (size < 40 || (h->biSize != 40 && h->biSize != 12))
            return;
        // A core header's colour table has three bytes an entry.
        const uint64_t offset = NSMDibBitsOffset(h);
        // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is 4,
        // and the stride is 16. The product is taken in 64 bits so that a large width cannot
        // overflow it.
        const int32_t stride = int32_t(((int64_t(h->biWidth) * h->biBitCount + 31) / 32) * 4);
        // The header's dimensions come from a file, so the rows they claim must fit in the block.
        // Later code computes row addresses from them without further checks.
        if (h->biWidth <= 0 || h->biHeight == 0 || stride <= 0 ||
            offset + uint64_t(stride) * uint64_t(std::abs(h->biHeight)) > size)
            return;
        view.header = h;
        view.bits = p + offset;
        view.stride = stride;
    }
    ~LockedDib() {
        if (m_locked)
            GlobalUnlock(m_block);
    }
    LockedDib(const LockedDib&) = delete;
    LockedDib& operator=(const LockedDib&) = delete;
    DibView view;

private:
    HGLOBAL m_block;
    bool m_locked = false;
};

// Cuts towards zero like a plain cast, but a value outside the range of int, or one that is not
// finite, has no defined conversion. Those become the nearest limit and 0.
int Trunc(double v) {
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(v, -2147483647.0, 2147483647.0));
}

// Pixel by pixel at natural size, colour key and grey; through the surface's rows where the DC
// allows, else SetPixel.
void DrawKeyedOrGrey(const DibView& v, HDC dc, int x, int y, const RECT& part, bool keyed, bool grey,
                     COLORREF key) {
    if (v.header->biBitCount != 24)
        return;
    const int height = std::abs(v.header->biHeight);
    const int w = part.right - part.left, h = part.bottom - part.top;
    if (w <= 0 || h <= 0)
        return;
    CWOXPixelRows rows;
    rows.bitCount = 24;
    rows.width = v.header->biWidth;
    rows.height = height;
    // Rows are stored bottom first. Starting at the last stored row and stepping backwards makes
    // row 0 the top of the picture: with 3 rows of stride 16, row 0 is at byte 32 and row 1 at
    // byte 16.
    rows.top = v.bits + ptrdiff_t(height - 1) * v.stride;
    rows.step = -ptrdiff_t(v.stride);
    CWOXDCPixels target(dc);
    if (target.Copy(rows, x, y, w, h, part.left, part.top, keyed, key, grey))
        return;
    // Brings the key into the form the pixels are read in below, with red in the low byte, and
    // drops the key's top byte. Stored bytes 0x10, 0x20, 0x30 (blue, green, red) read as 0x102030,
    // which is also their COLORREF.
    const uint32_t keyValue =
        (uint32_t(GetBValue(key)) << 16) | (uint32_t(GetGValue(key)) << 8) | GetRValue(key);
    for (int r = 0; r < h; ++r) {
        const uint8_t* row = rows.top + ptrdiff_t(part.top + r) * rows.step + size_t(part.left) * 3;
        for (int c = 0; c < w; ++c, row += 3) {
            const uint32_t colour = uint32_t(row[2]) | (uint32_t(row[1]) << 8) | (uint32_t(row[0]) << 16);
            // The key is compared with the stored colour, before any grey is made of it. A
            // matching pixel is skipped, so what the DC already shows stays visible.
            if (keyed && colour == keyValue)
                continue;
            if (grey) {
                // The plain mean of the three channels: 30, 60 and 90 give 60.
                const BYTE g = BYTE((row[0] + row[1] + row[2]) / 3);
                SetPixel(dc, x + c, y + r, RGB(g, g, g));
            } else {
                SetPixel(dc, x + c, y + r, colour);
            }
        }
    }
}

// The part of the DIB at (x, y) 1:1 (rows of a bottom-up DIB counted from its top here): through
// the surface's rows where the DC allows, else SetDIBitsToDevice.
void CopyPartToDevice(const DibView& v, HDC dc, int x, int y, const RECT& part) {
    const int height = std::abs(v.header->biHeight);
    if (v.header->biBitCount == 24 || (v.header->biBitCount == 32 && v.header->biCompression == BI_RGB)) {
        CWOXPixelRows rows;
        rows.bitCount = v.header->biBitCount;
        rows.width = v.header->biWidth;
        rows.height = height;
        rows.top = v.bits + ptrdiff_t(height - 1) * v.stride;
        rows.step = -ptrdiff_t(v.stride);
        if (CWOXDCPixels(dc).Copy(rows, x, y, part.right - part.left, part.bottom - part.top, part.left,
                                  part.top, false, 0))
            return;
    }
    // The source row is counted from the bottom for a bottom-up DIB, while part counts from the
    // top. In a picture 100 rows high, the part from row 10 to row 30 starts at 100 - 30 = 70.
    SetDIBitsToDevice(dc, x, y, DWORD(part.right - part.left), DWORD(part.bottom - part.top), part.left,
                      height - part.bottom, 0, UINT(height), v.bits, reinterpret_cast<BITMAPINFO*>(v.header),
                      DIB_RGB_COLORS);
}

// The part scaled to w x h in a temporary 24-bit DIB, then copied.
void DrawScaled(const DibView& v, HDC dc, int x, int y, const RECT& part, int w, int h) {
    if (w <= 0 || h <= 0)
        return;
    const int pw = part.right - part.left, ph = part.bottom - part.top;
    if (w == pw && h == ph) {
        // Nothing to scale: every depth is drawn as it is.
        CopyPartToDevice(v, dc, x, y, part);
        return;
    }
    if (v.header->biBitCount != 24)
        return;
    // A header for the part alone, so that the scaler sees a picture of pw x ph. The pixels are
    // not copied: the part's rows still lie a full source stride apart, which is why v.stride is
    // passed along.
    BITMAPINFOHEADER src = *v.header;
    src.biSize = 40;
    src.biWidth = pw;
    src.biHeight = ph;
    const int height = std::abs(v.header->biHeight);
    // Points at the part's lowest row, the first one stored, and its left pixel at three bytes a
    // pixel. For a height of 100 and a part ending at row 30, that is 70 rows into the bits.
    const uint8_t* srcBits = v.bits + ptrdiff_t(height - part.bottom) * v.stride + ptrdiff_t(part.left) * 3;
    BITMAPINFOHEADER dst{};
    uint8_t* bits = NSMInitDIB24(&dst, w, h);
    if (!bits)
        return;
    if (NSMScaleDIB24(&src, srcBits, &dst, bits, 0, 0, w, h, v.stride)) {
        DibView scaled;
        scaled.header = &dst;
        scaled.bits = bits;
        scaled.stride = NSMStride24(w);
        CopyPartToDevice(scaled, dc, x, y, RECT{0, 0, w, h});
    }
    CountedFree(bits);
}

void BlitDevice(NSMBitmap* b, HDC dc, int x, int y, const RECT& part) {
    HDC mem = CreateCompatibleDC(dc);
    if (!mem)
        return;
    HGDIOBJ old = SelectObject(mem, b->device);
    BitBlt(dc, x, y, part.right - part.left, part.bottom - part.top, mem, part.left, part.top, SRCCOPY);
    // The old bitmap goes back first: a bitmap still selected into a DC cannot be deleted or
    // selected into another one.
    SelectObject(mem, old);
    DeleteDC(mem);
}

// The common path of whole and partial drawing. Without NSM_DRAW_PIXELS, x and y are logical units
// multiplied by the zoom, and a zoom below 0.1 in either direction draws nothing. With the flag,
// positions are pixels and the size is natural.
void Draw(NSMBitmap* b, HDC dc, int x, int y, const RECT* partIn, uint32_t flags, bool whole) {
    if (!b || !dc)
        return;
    const double zx = NSMZoomX(), zy = NSMZoomY();
    if (!(flags & NSM_DRAW_PIXELS)) {
        if (!whole && (zx < 0.1 || zy < 0.1))
            return;
        if (whole && (zx < 0.1 || zy < 0.1))
            return;
    }
    RECT part{0, 0, b->width, b->height};
    if (partIn) {
        part = *partIn;
        // A part that starts outside the bitmap is dropped, not shifted; one that ends outside is
        // cut to the bitmap's size.
        if (part.left < 0 || part.top < 0)
            return;
        part.right = std::min<LONG>(part.right, b->width);
        part.bottom = std::min<LONG>(part.bottom, b->height);
    }
    if (part.right <= part.left || part.bottom <= part.top)
        return;
    const int tx = (flags & NSM_DRAW_PIXELS) ? x : Trunc(x * zx);
    const int ty = (flags & NSM_DRAW_PIXELS) ? y : Trunc(y * zy);
    // Device bitmaps follow the zoom in position but are copied at natural size. Flags for key and
    // grey have no effect on them.
    if (b->state == NSM_DEVICE) {
        if (b->device)
            BlitDevice(b, dc, tx, ty, part);
        return;
    }
    // An AND bitmap is drawn only as a whole. Empty and unfilled device bitmaps end here too, so
    // they can be passed in without a test by the caller.
    const bool drawn = b->state == NSM_DIB || b->state == NSM_DIB_KEYED || (whole && b->state == NSM_DIB_AND);
    if (!drawn || !b->dib)
        return;
    SetBkMode(dc, b->backgroundMode);
    LockedDib dib(b->dib);
    if (!dib.view.Valid())
        return;
    const bool keyed = b->state == NSM_DIB_KEYED || (flags & NSM_DRAW_KEYED);
    const bool grey = (flags & NSM_DRAW_GREY) != 0;
    // Keyed and grey drawing works pixel by pixel at natural size, so it is taken only for pixel
    // coordinates or a zoom above 0.99 both ways. At a smaller zoom the plain paths below are
    // used.
    if ((keyed || grey) && ((flags & NSM_DRAW_PIXELS) || (zx > 0.99 && zy > 0.99))) {
        DrawKeyedOrGrey(dib.view, dc, tx, ty, part, keyed, grey, b->colourKey);
        return;
    }
    if (flags & NSM_DRAW_PIXELS) {
        CopyPartToDevice(dib.view, dc, tx, ty, part);
        return;
    }
    const int pw = part.right - part.left, ph = part.bottom - part.top;
    if (whole && b->state == NSM_DIB_AND) {
        const int height = std::abs(dib.view.header->biHeight);
        // SRCAND combines the picture with what is on the DC: white leaves the target as it is and
        // black makes it black.
        StretchDIBits(dc, tx, ty, Trunc(b->width * zx), Trunc(b->height * zy), 0, 0, b->width, height,
                      dib.view.bits, reinterpret_cast<BITMAPINFO*>(dib.view.header), DIB_RGB_COLORS, SRCAND);
        return;
    }
    int w, h;
    if (whole) {
        w = Trunc(b->width * zx);
        h = Trunc(b->height * zy);
    } else {
        // The size is the difference of two truncated edges, so neighbouring parts meet. At zoom
        // 0.75, parts of width 10 at x 0 and 10 cover 0 to 7 and 7 to 15; truncating each width by
        // itself would give 7 twice and leave a gap at 14.
        w = Trunc((x + pw) * zx) - tx;
        h = Trunc((y + ph) * zy) - ty;
    }
    DrawScaled(dib.view, dc, tx, ty, part, w, h);
}

} // namespace

// Sets up an empty list whose head lies inside the cache, so the cache must not be moved or copied
// afterwards. The search path is a list of folders separated by ";" and is cut to the size of its
// array; null leaves it empty.
void NSMInitBitmapCache(NSMBitmapCache* cache, const char* searchPath) {
    if (!cache)
        return;
    cache->list = &cache->header;
    ListInitLocked(cache->list, &cache->count, 0);
    cache->searchPath[0] = 0;
    if (searchPath)
        std::snprintf(cache->searchPath, sizeof cache->searchPath, "%s", searchPath);
}

// The bitmap belongs to no list yet. It comes from calloc, so it has to be freed through
// NSMFreeBitmap, which uses std::free.
NSMBitmap* NSMNewBitmap() {
    auto* b = static_cast<NSMBitmap*>(std::calloc(1, sizeof(NSMBitmap)));
    if (!b)
        return nullptr;
    b->state = NSM_EMPTY;
    b->backgroundMode = TRANSPARENT;
    b->colourKey = kNSMDefaultKey;
    return b;
}

// Returns the cached bitmap of that exact name, or finds, loads and caches it. The cache owns the
// result. On a hit the given userValue is ignored, and null means that no folder holds the file.
NSMBitmap* NSMFindBitmap(NSMBitmapCache* cache, const char* fileName, int32_t userValue) {
    if (!cache || !cache->list || !fileName || !fileName[0])
        return nullptr;
    for (TListNode* n = ListFirst(cache->list); n; n = ListNext(n)) {
        // The cast needs the node to be the first member of NSMBitmap. NSMFreeBitmapCache relies
        // on the same layout.
        auto* b = reinterpret_cast<NSMBitmap*>(n);
        if (std::strcmp(b->name, fileName) == 0)
            return b;
    }
    std::string found;
    const char* p = cache->searchPath;
    bool have = false;
    while (!have) {
        const char* end = std::strchr(p, ';');
        const std::string folder(p, end ? size_t(end - p) : std::strlen(p));
        // Empty entries are skipped except the last one. "a;;b" tries a and b, while "a;" or an
        // empty search path ends by trying the name without a folder.
        if (!folder.empty() || !end)
            have = FindInFolder(folder, fileName, &found);
        if (!end)
            break;
        p = end + 1;
    }
    if (!have)
        return nullptr;
    NSMBitmap* b = NSMNewBitmap();
    if (!b)
        return nullptr;
    b->userValue = userValue;
    ListAddTail(cache->list, &b->node, &cache->count, 0);
    std::snprintf(b->name, sizeof b->name, "%s", fileName);
    // The result is not looked at: a file that fails to load stays in the list as an empty bitmap.
    // Later lookups return that entry without reading the file or showing the message again.
    NSMLoadBitmapFile(b, found.c_str());
    return b;
}

NSMBitmap* NSMFindSharedBitmap(const char* fileName, int32_t userValue) {
    NSMProgramState& s = NSMState();
    // The shared cache is set up at its first use. It has no search path, so names are tried as
    // they are given.
    if (!s.sharedCacheReady) {
        NSMInitBitmapCache(&s.sharedCache, nullptr);
        s.sharedCacheReady = true;
    }
    return NSMFindBitmap(&s.sharedCache, fileName, userValue);
}

// Replaces the bitmap's content with the file's and returns 1, or returns 0 with the state
// NSM_EMPTY. Name, key, user value and list membership are kept, so a listed bitmap can be loaded
// again. The palette must be built before the header's colour table is overwritten at the end.
int NSMLoadBitmapFile(NSMBitmap* b, const char* path) {
    if (!b)
        return 0;
    NSMReleaseBitmap(b);
    HANDLE file = path ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
                       : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE) {
        RequesterMessage((std::string("Can't open bitmapfile ") + (path ? path : "")).c_str());
        b->state = NSM_EMPTY;
        return 0;
    }
    b->header = NSMReadDibHeader(file);
    // Closed at once: the pixels are read further down through the path, not this handle.
    CloseHandle(file);
    if (!b->header) {
        ShowNotLegitimate(path);
        b->state = NSM_EMPTY;
        return 0;
    }
    BITMAPINFOHEADER info{};
    NSMDibInfo(b->header, &info);
    b->width = info.biWidth;
    b->height = std::abs(info.biHeight);
    b->palette = NSMCreateDibPaletteFromBlock(b->header);
    if (!b->palette && info.biBitCount > 8) {
        // A DIB without a colour table gets the spread of colours of a 24-bit one.
        BITMAPINFOHEADER cube = info;
        cube.biBitCount = 24;
        cube.biClrUsed = 0;
        b->palette = NSMCreateDibPalette(&cube);
    }
    // A file of 8 bits or fewer without a usable palette also ends here, since the substitute
    // above is for deeper files only.
    if (!b->palette) {
        WarningBox("CreatePalette() Failed");
        NSMReleaseBitmap(b);
        return 0;
    }
    b->state = NSM_DIB;
    b->dib = NSMReadDibFile(path);
    if (!b->dib) {
        // Rows the file does not hold fail the load: nothing is drawn from them.
        if (info.biCompression != BI_RGB && info.biCompression != BI_BITFIELDS)
            WarningBox("Could not load RLE!");
        else
            ShowNotLegitimate(path);
        NSMReleaseBitmap(b);
        return 0;
    }
    if (info.biBitCount != 24) {
        // The colour table of the header block becomes palette indices.
        b->paletteIndices = 1;
        auto* p = static_cast<uint8_t*>(GlobalLock(b->header));
        if (p) {
            const uint32_t n = NSMDibNumColors(&info);
            // Each index takes two bytes after the 40-byte header, and the block's size limits how
            // many are written. A block of 1064 bytes has room for 512, enough for a table of 256.
            const uint64_t room = GlobalSize(b->header) > 40 ? (GlobalSize(b->header) - 40) / 2 : 0;
            for (uint32_t i = 0; i < n && i < room; ++i) {
                const uint16_t index = uint16_t(i);
                std::memcpy(p + 40 + 2 * i, &index, 2);
            }
            GlobalUnlock(b->header);
        }
    }
    return 1;
}

// Frees the handles and leaves the structure itself, its list node and its width and height alone.
// Clearing the handles makes a second call harmless.
void NSMReleaseBitmap(NSMBitmap* b) {
    if (!b)
        return;
    if (b->palette)
        DeleteObject(b->palette);
    if (b->device)
        DeleteObject(b->device);
    // Both fields may hold the same block, which must then be freed once, through dib.
    if (b->header && b->header != b->dib)
        GlobalFree(b->header);
    if (b->dib)
        GlobalFree(b->dib);
    b->palette = nullptr;
    b->device = nullptr;
    b->header = nullptr;
    b->dib = nullptr;
    b->paletteIndices = 0;
    b->state = NSM_EMPTY;
}

// Pass the cache the bitmap is linked into, so that it is unlinked before its memory goes. Null is
// for a bitmap that was never listed.
void NSMFreeBitmap(NSMBitmapCache* cache, NSMBitmap* b) {
    if (!b)
        return;
    NSMReleaseBitmap(b);
    if (cache)
        ListRemove(&b->node, &cache->count, 0);
    std::free(b);
}

void NSMFreeBitmapCache(NSMBitmapCache* cache) {
    if (!cache || !cache->list)
        return;
    // Takes the first node again each time, because freeing a bitmap destroys the node that a
    // plain walk would step on from.
    while (TListNode* n = ListFirst(cache->list))
        NSMFreeBitmap(cache, reinterpret_cast<NSMBitmap*>(n));
}

// Turns a loaded or unfilled bitmap into its keyed form; other states keep their state. The key is
// stored in any state, and COLORREF(-1) keeps the present one. Returns the bitmap so that calls
// can be chained.
NSMBitmap* NSMSetTransparent(NSMBitmap* b, COLORREF key) {
    if (!b)
        return nullptr;
    if (b->state == NSM_DIB)
        b->state = NSM_DIB_KEYED;
    else if (b->state == NSM_DEVICE_UNFILLED)
        b->state = NSM_DEVICE_UNFILLED_KEYED;
    if (key != COLORREF(-1))
        b->colourKey = key;
    return b;
}

NSMBitmap* NSMNewOffscreenBitmap(NSMBitmapCache* cache, HDC dc, int width, int height, bool unfilled) {
    if (!cache || !cache->list || width <= 0 || height <= 0)
        return nullptr;
    NSMBitmap* b = NSMNewBitmap();
    if (!b)
        return nullptr;
    // The DC decides the pixel format. A memory DC with nothing selected into it would give a
    // monochrome bitmap. If creation fails, the bitmap is still listed with a null device, which
    // the drawing and grabbing code tests for.
    b->device = CreateCompatibleBitmap(dc, width, height);
    b->width = width;
    b->height = height;
    b->state = unfilled ? NSM_DEVICE_UNFILLED : NSM_DEVICE;
    ListAddTail(cache->list, &b->node, &cache->count, 0);
    return b;
}

void NSMDrawBitmap(NSMBitmap* b, HDC dc, int x, int y, const RECT* clip, uint32_t flags) {
    // A clip whose right edge is 0 or less counts as none, and the whole bitmap is drawn.
    if (clip && clip->right > 0) {
        NSMDrawBitmapPart(b, dc, x, y, clip, flags);
        return;
    }
    Draw(b, dc, x, y, nullptr, flags, true);
}

void NSMDrawBitmapPart(NSMBitmap* b, HDC dc, int x, int y, const RECT* part, uint32_t flags) {
    Draw(b, dc, x, y, part, flags, false);
}

// Stretches the source columns srcLeft to srcRight, at full height, over right - left logical
// units starting at x; left and right give only the width. At zoom 1.5, a target from 0 to 100
// becomes 150 pixels wide. A device bitmap is copied whole and unstretched instead.
void NSMDrawBitmapStretched(NSMBitmap* b, HDC dc, int x, int y, int left, int right, int srcLeft,
                            int srcRight) {
    if (!b || !dc)
        return;
    const double zx = NSMZoomX(), zy = NSMZoomY();
    const int tx = Trunc(x * zx), ty = Trunc(y * zy);
    if (b->state == NSM_DEVICE) {
        if (b->device)
            BlitDevice(b, dc, tx, ty, RECT{0, 0, b->width, b->height});
        return;
    }
    if (b->state != NSM_DIB || !b->dib)
        return;
    srcLeft = std::max(srcLeft, 0);
    srcRight = std::min(srcRight, b->width);
    if (srcRight <= srcLeft)
        return;
    const int w = Trunc((right - left) * zx), h = Trunc(b->height * zy);
    if (w <= 0 || h <= 0)
        return;
    SetBkMode(dc, b->backgroundMode);
    LockedDib dib(b->dib);
    if (!dib.view.Valid())
        return;
    DrawScaled(dib.view, dc, tx, ty, RECT{srcLeft, 0, srcRight, b->height}, w, h);
}

void NSMTileBitmap(NSMBitmap* b, HDC dc, int xStart, int xEnd, int y, const RECT* pieceIn) {
    if (!b)
        return;
    RECT piece = (pieceIn && pieceIn->right > 0) ? *pieceIn : RECT{0, 0, b->width, b->height};
    const int width = piece.right - piece.left;
    // A width of 0 or less would keep the loop below from ever reaching xEnd.
    if (width <= 0 || xStart >= xEnd)
        return;
    for (int x = xStart; x < xEnd; x += width) {
        RECT p = piece;
        // The last piece is narrowed to end at xEnd: from 0 to 100 with pieces of 30, they start
        // at 0, 30, 60 and 90, and the last is 10 wide.
        if (x + width > xEnd)
            p.right = p.left + (xEnd - x);
        NSMDrawBitmapPart(b, dc, x, y, &p, NSM_DRAW_PIXELS);
    }
}

// Copies an area of the DC into the target, which is created in the cache when null. The zoom
// applies to the area's corner but not to its size. Returns the target, which is null when none
// could be created.
NSMBitmap* NSMGrabArea(NSMBitmapCache* cache, HDC dc, const RECT* rect, NSMBitmap* target) {
    if (!dc || !rect)
        return target;
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    if (!target)
        target = NSMNewOffscreenBitmap(cache, dc, w, h, false);
    if (!target || !target->device)
        return target;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, target->device);
    BitBlt(mem, 0, 0, w, h, dc, Trunc(rect->left * NSMZoomX()), Trunc(rect->top * NSMZoomY()), SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    // Marks the bitmap as filled: a target created unfilled is not drawn before this.
    target->state = NSM_DEVICE;
    return target;
}

NSMBitmap* NSMComposeOffscreen(NSMBitmapCache* cache, HDC dc, const RECT* rect, NSMBitmap* target,
                               NSMBitmap* source, NSMBitmap* overlay) {
    if (!dc || !rect)
        return target;
    if (!target)
        target = NSMNewOffscreenBitmap(cache, dc, rect->right - rect->left, rect->bottom - rect->top, false);
    if (!target || !target->device)
        return target;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, target->device);
    // The rectangle picks the part of the source, which lands at the target's corner. The overlay
    // has to come second, since it is drawn over the source.
    if (source)
        NSMDrawBitmapPart(source, mem, 0, 0, rect, 0);
    if (overlay)
        NSMDrawBitmap(overlay, mem, 0, 0, nullptr, 0);
    SelectObject(mem, old);
    DeleteDC(mem);
    target->state = NSM_DEVICE;
    return target;
}

// Allocates the rows and describes them in the header as a bottom-up DIB. The caller frees the
// result with CountedFree. On failure null is returned and the header is left untouched.
uint8_t* NSMInitDIB24(BITMAPINFOHEADER* header, int width, int height) {
    if (!header || width <= 0 || height <= 0 || width > kNSMDibMaxSide * 4 || height > kNSMDibMaxSide * 4)
        return nullptr;
    const size_t bytes = size_t(NSMStride24(width)) * size_t(height);
    auto* bits = static_cast<uint8_t*>(CountedMalloc(bytes, kUnit, 445));
    if (!bits)
        return nullptr;
    *header = BITMAPINFOHEADER{};
    header->biSize = 40;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = DWORD(bytes);
    return bits;
}

void NSMInitDIB24Header(const RECT* rect, BITMAPINFOHEADER* header) {
    if (!rect || !header)
        return;
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    *header = BITMAPINFOHEADER{};
    header->biSize = 40;
    header->biWidth = w;
    header->biHeight = h;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    // An inverted rectangle gives a size of 0 instead of a huge unsigned number.
    header->biSizeImage = DWORD(std::max(0, NSMStride24(w)) * std::max(0, h));
}

namespace {

// Where destination pixel i of n samples a source of m pixels: pixel centres meet (the picture
// tools' bilinear), as a source index and a weight of 0..256 towards the next pixel.
struct Sample {
    int32_t index;
    uint32_t weight;
};

Sample Centred(int i, int n, int m) {
    // This is (i + 0.5) * m / n - 0.5 in 16.16 fixed point. Scaling 2 pixels to 4, the positions
    // are -0.25, 0.25, 0.75 and 1.25; they become index 0 weight 0, index 0 weight 64, index 0
    // weight 192, and index 1 weight 0.
    int64_t pos = ((int64_t(2 * i + 1) * m) << 15) / n - 32768;
    if (pos < 0)
        pos = 0;
    Sample s{int32_t(pos >> 16), uint32_t((pos & 0xFFFF) >> 8)};
    // On the last source pixel the weight is 0, so that callers do not reach for a pixel after it.
    if (s.index >= m - 1) {
        s.index = m - 1;
        s.weight = 0;
    }
    return s;
}

} // namespace

// Scales the source to width x height at (dstX, dstY), counted from the destination's top, and
// writes rows in stored order, bottom first. Returns 0 when the input is refused and 1 otherwise,
// even if the region leaves nothing to write. A srcStride of 0 means that the rows are packed for
// the source's own width.
int NSMScaleDIB24(const BITMAPINFOHEADER* srcHeader, const uint8_t* srcBits,
                  const BITMAPINFOHEADER* dstHeader, uint8_t* dstBits, int dstX, int dstY, int width,
                  int height, int srcStride) {
    if (!srcHeader || srcHeader->biSize != 40 || srcHeader->biCompression == BI_RLE8 ||
        srcHeader->biCompression == BI_RLE4 || width <= 0 || height <= 0)
        return 0;
    // A source that is not 24 bits is not drawn (nothing is written for it).
    if (srcHeader->biBitCount != 24 || !srcBits || !dstHeader || !dstBits || dstHeader->biBitCount != 24)
        return 0;
    const int srcWidth = srcHeader->biWidth, srcHeight = std::abs(srcHeader->biHeight);
    const int dstWidth = dstHeader->biWidth, dstHeight = std::abs(dstHeader->biHeight);
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return 0;
    if (srcStride == 0)
        srcStride = NSMStride24(srcWidth);
    const int dstStride = NSMStride24(dstWidth);
    // Converts the distance from the top into a stored row: in a destination of 100 rows, a region
    // of 20 rows at dstY 10 begins at stored row 70.
    const int firstRow = std::max(dstHeight - dstY - height, 0);
    const int x0 = std::max(dstX, 0);
    // The region is kept inside the destination.
    const int w = std::min(width, dstWidth - x0);
    const int rows = std::min(height, dstHeight - firstRow);
    if (w <= 0 || rows <= 0)
        return 1;
    const uint32_t stepX = uint32_t((uint64_t(srcWidth) << 16) / uint64_t(width));
    const uint32_t stepY = uint32_t((uint64_t(srcHeight) << 16) / uint64_t(height));
    uint8_t* dst = dstBits + size_t(firstRow) * dstStride + size_t(x0) * 3;
    // Equal sizes give a step of exactly 65536, and the rows are copied unchanged.
    if (stepX == 65536 && stepY == 65536) {
        for (int r = 0; r < rows; ++r)
            FastCopyMemory(dst + size_t(r) * dstStride, srcBits + size_t(r) * srcStride, size_t(w) * 3);
        return 1;
    }
    // Each source row is scaled across once into 8.8 fixed point; two of them make a row.
    std::vector<Sample> columns(static_cast<size_t>(w));
    for (int i = 0; i < w; ++i)
        columns[size_t(i)] = Centred(i, width, srcWidth);
    std::vector<uint16_t> lower(size_t(w) * 3), upper(size_t(w) * 3);
    // The source rows now held in the two buffers; -1 means none.
    int lowerRow = -1, upperRow = -1;
    auto across = [&](int row, std::vector<uint16_t>& out) {
        const uint8_t* in = srcBits + size_t(row) * srcStride;
        for (int i = 0; i < w; ++i) {
            const Sample& c = columns[size_t(i)];
            const uint8_t* a = in + 3 * c.index;
            const uint8_t* b = c.weight ? a + 3 : a;
            const uint32_t wb = c.weight, wa = 256 - wb;
            // The weights add up to 256, so the largest sum is 255 * 256 = 65280, which fits in 16
            // bits.
            out[3 * size_t(i)] = uint16_t(a[0] * wa + b[0] * wb);
            out[3 * size_t(i) + 1] = uint16_t(a[1] * wa + b[1] * wb);
            out[3 * size_t(i) + 2] = uint16_t(a[2] * wa + b[2] * wb);
        }
    };
    Sample previous{-1, 0};
    for (int r = 0; r < rows; ++r) {
        uint8_t* out = dst + size_t(r) * dstStride;
        const Sample v = Centred(r, height, srcHeight);
        if (r > 0 && v.index == previous.index && v.weight == previous.weight) {
            // The same source position as the row before: its bytes again.
            std::memcpy(out, out - dstStride, size_t(w) * 3);
            continue;
        }
        previous = v;
        const int y1 = std::min(v.index + 1, srcHeight - 1);
        if (lowerRow != v.index) {
            // When the source position moves on by one row, the old upper row is the new lower one
            // and is swapped in instead of being scaled again. Going from row 3 to row 4, only row
            // 5 has to be computed.
            if (upperRow == v.index) {
                lower.swap(upper);
                std::swap(lowerRow, upperRow);
            } else {
                across(v.index, lower);
                lowerRow = v.index;
            }
        }
        // With weight 0 the upper row is not used, so it is not computed.
        if (v.weight && upperRow != y1) {
            across(y1, upper);
            upperRow = y1;
        }
        const uint32_t wb = v.weight, wa = 256 - wb;
        if (!wb) {
            for (int i = 0; i < w * 3; ++i)
                out[i] = uint8_t((lower[size_t(i)] + 128) >> 8);
        } else {
            // Adding 32768 rounds to the nearest value. The largest sum, 65280 * 256 + 32768,
            // still shifts down to 255, so no clamp is needed.
            for (int i = 0; i < w * 3; ++i)
                out[i] = uint8_t((lower[size_t(i)] * wa + upper[size_t(i)] * wb + 32768) >> 16);
        }
    }
    return 1;
}
