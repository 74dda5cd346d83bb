/*
 * Keeps a picture as one packed block, header, colour table and rows, and loads, edits, joins,
 * scales and draws it. Create, Attach, Free, Resize and AppendRows swap the block through Replace,
 * which frees the old one; Replace, Detach and the pixel editors report to BitmapChanged, where
 * CLayerDIB drops the device copy it draws from. Blocks made here are bottom-up, so row arithmetic
 * depends on whether a coordinate counts from top or bottom. CDIB draws plain pictures with
 * StretchDIBits under one lock, keyed and greyed ones on a work surface per thread, and others
 * through a shared DrawDib handle.
 */
#include "frames/bm_cdib.h"

#include "core/AppServices.h"
#include "core/ImageImport.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "frames/bm_lpbi_pixels.h"
#include "frames/bm_lpbi_scale.h"
#include "frames/PictureFiles.h"
#include "imaging/BmpDecoder.h"
#include "imaging/ImageRecordLayouts.h"

#include <WOXDIB.h>

#include <WOXBlitOperation.h>
#include <WOXMemoryLayer.h>

#include <vfw.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <string>
#include <vector>

IMPLEMENT_DYNAMIC(CDIB, CObject)
IMPLEMENT_DYNAMIC(CLayerDIB, CDIB)
IMPLEMENT_DYNAMIC(CIconStatic, CStatic)

namespace {

constexpr TMemoryType kDIB = 41;
constexpr TMemoryType kTemporary = 12;
// Just below 2^31, so that a block size which passes the check still fits the int32_t that
// CoreAlloc and CoreFree are given.
constexpr int64_t kMaxBlock = 0x7FFFFFF0;

// StretchDIBits calls of the bitmap objects are serialised.
std::mutex g_stretchLock;

// Whole 32-bit words per row, also for 1- and 4-bit rows whose width is not a multiple of 8.
int64_t RowBytes(int64_t width, int64_t bitCount) {
    // Rounds the row's bits up to the next multiple of 32: 10 pixels of 24 bits are 240 bits, (240
    // + 31) / 32 = 8 words, so 32 bytes for 30 bytes of pixels.
    return (width * bitCount + 31) / 32 * 4;
}

// Bytes for header, colour table and rows, or -1 for a picture that is refused. 100 x 50 at 24
// bits without colours gives 300 * 50 + 40 = 15040. Heights of 0 and below are refused, so Create,
// AppendRows and Resize make bottom-up blocks only.
int64_t PackedBlockSize(LONG width, LONG height, WORD bitCount, DWORD colours) {
    if (width <= 0 || height <= 0 || bitCount == 0 || bitCount > 32 || colours > 256)
        return -1;
    const int64_t size = RowBytes(width, bitCount) * height + 4 * int64_t(colours) + 40;
    return size > kMaxBlock ? -1 : size;
}

DWORD PackedSizeOf(BITMAPINFOHEADER* header) {
    return header ? GetDIBPackedSize(header) : 0;
}

// The size handed back is worked out again from the header, so width, height, bit count and colour
// count of a held block must keep describing the block as it was allocated.
void FreeBlock(BITMAPINFOHEADER* header) {
    if (header)
        CoreFree(header, static_cast<int32_t>(PackedSizeOf(header)), kDIB);
}

// Reads exactly count bytes; false on a short read or a file error.
bool ReadExact(CFile& file, void* buffer, UINT count) {
    try {
        return file.Read(buffer, count) == count;
    } catch (CException* e) {
        // MFC throws its exceptions as pointers, and the handler that ends one has to delete it.
        e->Delete();
        return false;
    }
}

// 24-bit pictures without colour table whose bits follow the 40-byte header.
bool Is24Packed(const BITMAPINFOHEADER* h) {
    return h && h->biBitCount == 24 && h->biCompression == BI_RGB && h->biWidth > 0 && h->biHeight != 0;
}

LONG AbsHeight(const BITMAPINFOHEADER* h) {
    return h->biHeight < 0 ? -h->biHeight : h->biHeight;
}

// Pointer to the top-down row y of a 24-bit packed bitmap with bits at byte 40.
BYTE* Row24(const BITMAPINFOHEADER* h, LONG y) {
    const LONG stride = static_cast<LONG>(RowBytes(h->biWidth, 24));
    const LONG height = AbsHeight(h);
    // A positive height means bottom-up storage: in a picture of 4 rows, top row 0 is stored row
    // 3. With a negative height the stored order is already top-down.
    const LONG stored = h->biHeight > 0 ? height - 1 - y : y;
    return reinterpret_cast<BYTE*>(const_cast<BITMAPINFOHEADER*>(h)) + 40 + int64_t(stored) * stride;
}

// Right and bottom are exclusive and may equal the picture's size. An empty or inverted rectangle
// counts as outside, so copying nothing is reported as a failure by the callers.
bool RectInside(const RECT& r, LONG width, LONG height) {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right &&
           r.top < r.bottom;
}

// A core header's bit count decides; otherwise biClrUsed when set, else the full table of 1-,
// 4- and 8-bit pictures.
DWORD ColourCountOf(const BITMAPINFOHEADER* h) {
    if (!h)
        return 0;
    // An 8-bit picture with biClrUsed 16 has 16 entries; with biClrUsed 0 it has the full 256.
    if (h->biSize != 12 && h->biClrUsed != 0)
        return h->biClrUsed;
    switch (h->biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

} // namespace

// ---- drawing capabilities ----------------------------------------------------------------------

namespace {

std::mutex g_capsLock;
CSystemDrawCapabilities* g_caps = nullptr;

// One capabilities object serves the bitmaps that exist at a time: the first makes it, the last to
// go deletes it and a later one makes a new one. Looking and counting happen under one lock, so
// that a release on another thread cannot delete the object in between.
CSystemDrawCapabilities* TakeCapabilities() {
    std::lock_guard<std::mutex> lock(g_capsLock);
    if (!g_caps)
        g_caps = new CSystemDrawCapabilities();
    g_caps->AddRef();
    return g_caps;
}

void ReleaseCapabilities(CSystemDrawCapabilities* caps) {
    if (!caps)
        return;
    std::lock_guard<std::mutex> lock(g_capsLock);
    // After the last Release the pointer is compared but no longer followed, because the object
    // has deleted itself.
    if (caps->Release() == 0 && g_caps == caps)
        g_caps = nullptr;
}

} // namespace

LONG CSystemDrawCapabilities::AddRef() {
    const LONG count = InterlockedIncrement(&m_cRef);
    // The step from 0 to 1 looks up the drawing functions, so they are in place before the first
    // holder gets the object.
    if (count == 1)
        Probe();
    return count;
}

LONG CSystemDrawCapabilities::Release() {
    const LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0)
        delete this;
    // Returned from the local copy, since the member is gone once the object is deleted.
    return count;
}

void CSystemDrawCapabilities::Probe() {
    BindMsimg32();
    m_pfnAlphaBlend = GetAlphaBlendProc();
    m_pfnTransparentBlt = GetTransparentBltProc();
}

// Hands out the shared object without a reference: the pointer holds good only while some bitmap
// object keeps it alive. It is null when there is none.
CSystemDrawCapabilities* GetSystemDrawCapabilities() {
    std::lock_guard<std::mutex> lock(g_capsLock);
    return g_caps;
}

// ---- CDIB -------------------------------------------------------------------------------------

CDIB::CDIB() : m_pCaps(TakeCapabilities()) {}

// A null or empty source, or a block that cannot be made, leaves the new object empty, so the
// caller has to look at IsEmpty. Create takes positive heights only.
CDIB::CDIB(const CDIB* other) : m_pCaps(TakeCapabilities()) {
    if (!other || other->IsEmpty())
        return;
    BITMAPINFOHEADER* source = other->m_lpbi;
    if (!Create(source->biWidth, source->biHeight, source->biBitCount, other->GetColorCount()))
        return;
    // The two headers may state their colours differently, 0 in the source and 256 in the new
    // block for instance. The smaller packed size keeps the copy inside both blocks.
    const DWORD size = std::min(PackedSizeOf(source), PackedSizeOf(m_lpbi));
    std::memcpy(m_lpbi, source, size);
}

CDIB::~CDIB() {
    FreeBlock(m_lpbi);
    m_lpbi = nullptr;
    ReleaseCapabilities(m_pCaps);
    m_pCaps = nullptr;
}

// Takes over the block, or empties the object with null. Handing in the block already held does
// not free it and merely reports a change.
void CDIB::Replace(BITMAPINFOHEADER* packed) {
    if (packed != m_lpbi)
        FreeBlock(m_lpbi);
    m_lpbi = packed;
    BitmapChanged();
}

BYTE* CDIB::GetBits() const {
    return m_lpbi ? GetDIBBits(m_lpbi) : nullptr;
}

LONG CDIB::GetWidth() const {
    return m_lpbi ? m_lpbi->biWidth : 0;
}
LONG CDIB::GetHeight() const {
    return m_lpbi ? m_lpbi->biHeight : 0;
}
WORD CDIB::GetBitCount() const {
    return m_lpbi ? m_lpbi->biBitCount : 0;
}

LONG CDIB::GetStride() const {
    return m_lpbi ? static_cast<LONG>(RowBytes(m_lpbi->biWidth, m_lpbi->biBitCount)) : 0;
}

DWORD CDIB::GetImageSize() {
    return m_lpbi ? GetDIBImageSize(m_lpbi) : 0;
}
DWORD CDIB::GetPackedSize() {
    return PackedSizeOf(m_lpbi);
}

BYTE* CDIB::GetPixelAddress(LONG x, LONG y) {
    if (!m_lpbi || m_lpbi->biBitCount != 24 || x < 0 || y < 0 || x >= m_lpbi->biWidth ||
        y >= AbsHeight(m_lpbi))
        return nullptr;
    // y counts from the top while the rows are stored from the bottom: with 4 rows, y = 0 lies 3
    // strides into the bits. The caller may write through the pointer, but such a write does not
    // reach BitmapChanged.
    return GetBits() + int64_t(AbsHeight(m_lpbi) - y - 1) * GetStride() + 3 * x;
}

DWORD CDIB::GetColorCount() const {
    return ColourCountOf(m_lpbi);
}

bool CDIB::CreateFromRect(const RECT& rect, WORD bitCount, DWORD colours) {
    return Create(rect.right - rect.left, rect.bottom - rect.top, bitCount, colours);
}

// Makes a bottom-up block and swaps it in. When the size is refused or memory runs out, the object
// keeps the bitmap it had.
bool CDIB::Create(LONG width, LONG height, WORD bitCount, DWORD colours) {
    const int64_t size = PackedBlockSize(width, height, bitCount, colours);
    auto* made =
        size > 0 ? static_cast<BITMAPINFOHEADER*>(CoreAlloc(static_cast<int32_t>(size), kDIB)) : nullptr;
    if (!made) {
        TraceLog("Not enough memory to Create DIB\n");
        return false;
    }
    // Only the header is set up here. Colour table and pixels are left for the caller to fill, and
    // code that draws before doing so shows whatever the block holds.
    std::memset(made, 0, sizeof(BITMAPINFOHEADER));
    made->biSize = 40;
    made->biWidth = width;
    made->biHeight = height;
    made->biPlanes = 1;
    made->biBitCount = bitCount;
    made->biSizeImage = static_cast<DWORD>(RowBytes(width, bitCount) * height);
    made->biClrUsed = colours;
    Replace(made);
    return true;
}

void CDIB::Free() {
    Replace(nullptr);
}

// The object owns the block from here on and frees it as type kDIB, so it has to be allocated with
// that type.
void CDIB::Attach(BITMAPINFOHEADER* packed) {
    Replace(packed);
}

// Ownership passes to the caller, who frees the block with type kDIB. The change is reported after
// the pointer is cleared, so a layer of the departed pixels does not stay behind.
BITMAPINFOHEADER* CDIB::Detach() {
    BITMAPINFOHEADER* held = m_lpbi;
    m_lpbi = nullptr;
    BitmapChanged();
    return held;
}

// Header and bits must lie outside this object's own block, because Create frees that block before
// they are read.
bool CDIB::CreateFromHeader(const BITMAPINFOHEADER* header, const BYTE* bits) {
    if (!header || !bits || header->biBitCount > 32 || header->biClrUsed > 256)
        return false;
    if (!Create(header->biWidth, header->biHeight, header->biBitCount, header->biClrUsed))
        return false;
    const DWORD image = m_lpbi->biSizeImage;
    // The bytes before the pixels: header and colour table, 40 + 4 * 256 = 1064 for 256 colours.
    // They are copied in one piece, so the given table has to follow its header at byte 40.
    const DWORD front = PackedSizeOf(m_lpbi) - image;
    std::memcpy(m_lpbi, header, front);
    // The copied header keeps this block's own geometry.
    m_lpbi->biSize = 40;
    m_lpbi->biCompression = BI_RGB;
    m_lpbi->biSizeImage = image;
    std::memcpy(GetBits(), bits, image);
    BitmapChanged();
    return true;
}

bool CDIB::TintFrom(const CDIB* source, DWORD key, COLORREF colour, double weight) {
    // The object itself is refused as source because Create would free the pixels about to be
    // read.
    if (!source || source == this || source->IsEmpty() || source->GetBitCount() != 24)
        return false;
    const BITMAPINFOHEADER* from = source->m_lpbi;
    if (!Create(from->biWidth, from->biHeight, 24, from->biClrUsed))
        return false;
    weight = std::clamp(weight, 0.0, 1.0);
    // Weight 1 keeps the picture, 0 gives the flat colour. At 0.5 both factors are 128, and a
    // value of 100 under a channel of 200 becomes (12800 + 25600) >> 8 = 150. Both factors are cut
    // to whole numbers: at 0.3 they are 76 and 179, one short of 256, so white under white comes
    // out as 254.
    const int i = static_cast<int>(256.0 * weight);
    const int e = static_cast<int>(256.0 * (1.0 - weight));
    const BYTE channel[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    BYTE table[3][256];
    // The mix depends on channel and value alone, so 768 results are worked out once and each
    // pixel merely looks them up.
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            table[c][v] = static_cast<BYTE>((v * i + channel[c] * e) >> 8);
    const LONG stride = GetStride();
    const BYTE* in = source->GetBits();
    BYTE* out = GetBits();
    for (LONG row = 0; row < AbsHeight(m_lpbi); ++row) {
        const BYTE* s = in + int64_t(row) * stride;
        BYTE* d = out + int64_t(row) * stride;
        for (LONG x = 0; x < m_lpbi->biWidth; ++x, s += 3, d += 3) {
            // The key is compared as 0xRRGGBB, the reverse byte order of the COLORREF passed as
            // colour. A key with a bit set above those 24 matches no pixel, so the whole picture
            // is tinted. Matching pixels take the pure colour.
            const DWORD value = (DWORD(s[2]) << 16) | (DWORD(s[1]) << 8) | s[0];
            for (int c = 0; c < 3; ++c)
                d[c] = value == key ? channel[c] : table[c][s[c]];
        }
    }
    BitmapChanged();
    return true;
}

// Copies a 24-bit rectangle without scaling or clipping: it must fit completely in both pictures,
// otherwise nothing is changed. Both positions count from the top, and Row24 turns them into
// stored rows for each picture by itself, so a top-down source can go into a bottom-up target.
bool CDIB::CopyRectFrom(const BITMAPINFOHEADER* source, const RECT& r, POINT at) {
    if (!Is24Packed(source) || !m_lpbi || m_lpbi->biBitCount != 24 || m_lpbi->biSize != 40 ||
        m_lpbi->biClrUsed != 0 || !RectInside(r, source->biWidth, AbsHeight(source)) || at.x < 0 || at.y < 0)
        return false;
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    // Widened to 64 bits, since a large position plus the width could overflow a LONG and seem to
    // fit.
    if (int64_t(at.x) + w > m_lpbi->biWidth || int64_t(at.y) + h > AbsHeight(m_lpbi))
        return false;
    // memmove and not memcpy, because source and target row may overlap when the source is this
    // object's own block.
    for (LONG y = 0; y < h; ++y)
        std::memmove(Row24(m_lpbi, at.y + y) + 3 * at.x, Row24(source, r.top + y) + 3 * r.left,
                     size_t(3) * w);
    BitmapChanged();
    return true;
}

// Lays a source rectangle over this picture, weighted by a mask picture of the same extent. The
// mask has a weight for each colour channel, 0 keeping the target and 255 giving way to the
// source. With premultiplied, the source already contains its weight and is added as it stands.
bool CDIB::BlendMasked(const BITMAPINFOHEADER* source, const RECT& r, const BITMAPINFOHEADER* mask,
                       POINT maskAt, POINT at, bool premultiplied) {
    if (!m_lpbi || !Is24Packed(source) || !Is24Packed(mask) || m_lpbi->biBitCount != 24 ||
        m_lpbi->biSize != 40 || m_lpbi->biClrUsed != 0 || !RectInside(r, source->biWidth, AbsHeight(source)))
        return false;
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    const RECT destination{at.x, at.y, at.x + w, at.y + h};
    const RECT maskRect{maskAt.x, maskAt.y, maskAt.x + w, maskAt.y + h};
    if (!RectInside(destination, m_lpbi->biWidth, AbsHeight(m_lpbi)) ||
        !RectInside(maskRect, mask->biWidth, AbsHeight(mask)))
        return false;
    for (LONG y = 0; y < h; ++y) {
        BYTE* d = Row24(m_lpbi, at.y + y) + 3 * at.x;
        const BYTE* s = Row24(source, r.top + y) + 3 * r.left;
        const BYTE* m = Row24(mask, maskAt.y + y) + 3 * maskAt.x;
        for (LONG k = 0; k < 3 * w; ++k) {
            // With m = 128, s = 200 and d = 100: 127 * 100 + 128 * 200 = 38300, plus 127 for
            // rounding, divided by 255 gives 150. The cap of 65025 (255 * 255) matters for
            // premultiplied sources brighter than their mask: s = 255 over d = 255 with m = 0
            // would give 510 and wrap in the byte.
            const uint32_t sourceTerm = premultiplied ? 255u * s[k] : uint32_t(m[k]) * s[k];
            const uint32_t sum = (255u - m[k]) * d[k] + sourceTerm + 127u;
            d[k] = static_cast<BYTE>(std::min(sum, 65025u) / 255u);
        }
    }
    BitmapChanged();
    return true;
}

bool CDIB::LoadBMP(CFile& file) {
    // Each failure goes through here, so a failed load leaves the object empty and not with its
    // former picture.
    auto fail = [this] {
        Free();
        return false;
    };
    ULONGLONG start = 0, length = 0;
    try {
        // Loading starts at the file's current position, so the caller can place it at a bitmap
        // that lies further inside the file.
        start = file.GetPosition();
        length = file.GetLength();
    } catch (CException* e) {
        e->Delete();
        return fail();
    }
    // The file from here on, read whole: the imaging library's decoder checks every offset the
    // headers state against it. Pixels said to start inside the colour table are refused.
    if (length < start + bmpfile::kSize || length - start > uint64_t(kMaxBlock))
        return fail();
    std::vector<uint8_t> bytes(static_cast<size_t>(length - start));
    if (!ReadExact(file, bytes.data(), static_cast<UINT>(bytes.size())))
        return fail();
    BmpHeader h;
    std::vector<uint8_t> table, rows;
    // The rows are taken as they are stored, so the picture must already have the class's form:
    // bottom-up and without bit fields. The stated pixel offset has to equal the computed one; a
    // larger offset is refused as well as a smaller one.
    if (!ReadBmpHeader(bytes.data(), bytes.size(), &h) || h.topDown || h.planes != 1 || h.bitFields ||
        uint64_t(h.Stride()) * uint64_t(h.height) > uint64_t(kMaxBlock) || h.pixelOffset != h.PixelStart() ||
        !ReadBmpColourTable(bytes.data(), bytes.size(), h, &table) ||
        !ReadBmpStoredRows(bytes.data(), bytes.size(), h, &rows))
        return fail();
    // The row data must have exactly the size of the new block's image, or the copy below would
    // run past one of the two.
    if (!Create(h.width, h.height, h.bitCount, h.colourCount) || rows.size() != GetImageSize())
        return fail();
    if (!table.empty())
        std::memcpy(reinterpret_cast<BYTE*>(m_lpbi) + 40, table.data(), table.size());
    std::memcpy(GetBits(), rows.data(), rows.size());
    BitmapChanged();
    return true;
}

bool CDIB::LoadFromResource(LPCSTR name) {
    if (!name)
        return false;
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = ::FindResource(module, name, RT_BITMAP);
    HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    // A bitmap resource has no file header: its bytes begin with the info header, followed by
    // colour table and rows.
    const BYTE* bytes = loaded ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
    const DWORD size = found ? ::SizeofResource(module, found) : 0;
    if (!bytes || size < 40)
        return false;
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes, sizeof(header));
    // The copy below takes the table and rows as they follow the resource's own header, so only
    // plain rows behind a header of at least 40 bytes are taken.
    if (header.biSize < 40 || header.biSize > size || header.biCompression != BI_RGB || header.biHeight <= 0)
        return false;
    // Built in a local bitmap, so that a failure up to the last check leaves this object's picture
    // alone.
    CDIB made;
    const DWORD colours = ColourCountOf(&header);
    if (colours > 256 || !made.Create(header.biWidth, header.biHeight, header.biBitCount, colours))
        return false;
    const int64_t table = 4 * int64_t(colours);
    const int64_t image = made.GetImageSize();
    // Checked in 64 bits before copying, so a resource shorter than its header promises is refused
    // and not read past its end.
    if (int64_t(header.biSize) + table + image > int64_t(size))
        return false;
    BYTE* target = reinterpret_cast<BYTE*>(made.m_lpbi);
    std::memcpy(target + 40, bytes + header.biSize, size_t(table + image));
    // Detach empties the local bitmap; otherwise its destructor would free the block that now
    // belongs to this object.
    Replace(made.Detach());
    return true;
}

bool CDIB::LoadJPEG(const char* path) {
    if (!path || !*path)
        return false;
    CJpgImport importer;
    ImagePictureInfo info;
    // The file's header is read before Create, so a missing or unreadable file leaves the present
    // picture in place.
    if (importer.Open(path) != IMPORT_OK || importer.GetInfo(&info, 0) != IMPORT_OK) {
        TraceLog("Cannot read JPEG file header from %s file\n", path);
        return false;
    }
    if (!Create(info.width, info.height, 24, 0))
        return false;
    if (importer.Import(m_lpbi, GetBits(), static_cast<int32_t>(m_lpbi->biSizeImage), nullptr) != IMPORT_OK) {
        TraceLog("Cannot read image data from %s file\n", path);
        BitmapChanged();
        return false;
    }
    // The importer writes its own header; the block keeps the class's.
    m_lpbi->biSize = 40;
    m_lpbi->biWidth = info.width;
    m_lpbi->biHeight = info.height;
    m_lpbi->biPlanes = 1;
    m_lpbi->biBitCount = 24;
    m_lpbi->biCompression = BI_RGB;
    m_lpbi->biSizeImage = static_cast<DWORD>(RowBytes(info.width, 24) * info.height);
    m_lpbi->biClrUsed = 0;
    BitmapChanged();
    return true;
}

// Joins the given rows to this picture, the given one ending up below it. Width, bit count and
// colour count must agree. An empty object takes the given picture as its own, and a null header
// counts as success with nothing to add.
bool CDIB::AppendRows(const BITMAPINFOHEADER* header, const BYTE* bits) {
    if (!header)
        return true;
    if (header->biWidth <= 0 || header->biHeight <= 0 || header->biBitCount == 0 || header->biBitCount > 32 ||
        header->biClrUsed > 256 || header->biCompression != BI_RGB)
        return false;
    auto* given = const_cast<BITMAPINFOHEADER*>(header);
    if (!bits)
        bits = GetDIBBits(given);
    LONG height = header->biHeight;
    if (m_lpbi) {
        if (m_lpbi->biWidth != header->biWidth || m_lpbi->biBitCount != header->biBitCount ||
            m_lpbi->biClrUsed != header->biClrUsed || m_lpbi->biHeight <= 0)
            return false;
        // The sum is capped at the largest LONG instead of wrapping to a negative height;
        // PackedBlockSize then refuses it, because even 4 bytes a row exceed the largest block.
        height = static_cast<LONG>(std::min<int64_t>(int64_t(height) + m_lpbi->biHeight, 0x7FFFFFFF));
    }
    const int64_t size = PackedBlockSize(header->biWidth, height, header->biBitCount, header->biClrUsed);
    auto* made =
        size > 0 ? static_cast<BITMAPINFOHEADER*>(CoreAlloc(static_cast<int32_t>(size), kDIB)) : nullptr;
    if (!made)
        return false;
    std::memset(made, 0, 40);
    made->biSize = 40;
    made->biWidth = header->biWidth;
    made->biHeight = height;
    made->biPlanes = 1;
    made->biBitCount = header->biBitCount;
    made->biClrUsed = header->biClrUsed;
    const int64_t stride = RowBytes(header->biWidth, header->biBitCount);
    made->biSizeImage = static_cast<DWORD>(stride * height);
    std::memcpy(reinterpret_cast<BYTE*>(made) + 40,
                reinterpret_cast<const BYTE*>(header) + GetDIBHeaderSize(given),
                4 * size_t(header->biClrUsed));
    BYTE* out = reinterpret_cast<BYTE*>(made) + 40 + 4 * size_t(header->biClrUsed);
    // The first stored rows are the lowest of a bottom-up picture. With 20 given rows and 30
    // present ones, the given rows take stored rows 0 to 19 and the present ones 20 to 49.
    const size_t givenBytes = size_t(stride) * header->biHeight;
    std::memcpy(out, bits, givenBytes);
    if (m_lpbi)
        std::memcpy(out + givenBytes, GetBits(), size_t(stride) * m_lpbi->biHeight);
    // Replace frees the old block, so it comes after both copies. That also lets a bitmap be
    // appended to itself.
    Replace(made);
    return true;
}

bool CDIB::AppendDIB(const CDIB* other) {
    if (!other || other->IsEmpty())
        return true;
    return AppendRows(other->m_lpbi, other->GetBits());
}

// Scales into a second block and swaps it in at the end, so a refused size, missing memory or a
// failed stretch leaves the picture as it was.
bool CDIB::Resize(LONG width, LONG height) {
    if (!m_lpbi || m_lpbi->biHeight <= 0)
        return false;
    const int64_t size = PackedBlockSize(width, height, m_lpbi->biBitCount, m_lpbi->biClrUsed);
    auto* made =
        size > 0 ? static_cast<BITMAPINFOHEADER*>(CoreAlloc(static_cast<int32_t>(size), kDIB)) : nullptr;
    if (!made)
        return false;
    std::memset(made, 0, static_cast<size_t>(size));
    made->biSize = 40;
    made->biWidth = width;
    made->biHeight = height;
    made->biPlanes = 1;
    made->biBitCount = m_lpbi->biBitCount;
    made->biClrUsed = m_lpbi->biClrUsed;
    made->biSizeImage = static_cast<DWORD>(RowBytes(width, made->biBitCount) * height);
    std::memcpy(reinterpret_cast<BYTE*>(made) + 40, reinterpret_cast<BYTE*>(m_lpbi) + 40,
                4 * size_t(made->biClrUsed));
    if (!SmoothStretch24(m_lpbi, GetBits(), made, GetDIBBits(made), 0, 0, width, height)) {
        CoreFree(made, static_cast<int32_t>(size), kDIB);
        return false;
    }
    Replace(made);
    return true;
}

// Plain drawing of the class ends here. For a bottom-up picture StretchDIBits counts sourceY from
// the bottom, so callers pass it that way and CLayerDIB converts it for its layer. The result is
// the number of scan lines, 0 without a device context or a bitmap.
int CDIB::StretchDraw(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                      int sourceHeight) {
    if (!dc || !m_lpbi)
        return 0;
    std::lock_guard<std::mutex> lock(g_stretchLock);
    return StretchDIBits(dc, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, GetBits(),
                         reinterpret_cast<const BITMAPINFO*>(m_lpbi), DIB_RGB_COLORS, SRCCOPY);
}

// With whole, the complete picture is stretched to the target size and the source position is
// ignored. Without it, a piece of the target's size is copied unscaled from that position.
int CDIB::Draw(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, bool whole) {
    if (whole)
        return StretchDraw(dc, x, y, width, height, 0, 0, GetWidth(), GetHeight());
    return StretchDraw(dc, x, y, width, height, sourceX, sourceY, width, height);
}

int CDIB::DrawAt(HDC dc, int x, int y) {
    return StretchDraw(dc, x, y, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight());
}

namespace {

// The memory DC and 32-bit top-down DIB section a thread's keyed and greyed drawings work in,
// kept between drawings and grown to the largest block asked for (this thread only).
struct WorkSurface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    int width = 0, height = 0;

    ~WorkSurface() { Drop(); }
    void Drop() {
        // The first bitmap goes back into the context beforehand, because GDI does not delete a
        // bitmap that is still selected. The pixel memory goes with the bitmap, so bits must not
        // be used after this.
        if (bitmap) {
            ::SelectObject(dc, old);
            ::DeleteObject(bitmap);
        }
        if (dc)
            ::DeleteDC(dc);
        // Field by field: assigning a fresh surface would destroy the temporary, whose destructor
        // drops again, without end.
        dc = nullptr;
        bitmap = nullptr;
        old = nullptr;
        bits = nullptr;
        width = height = 0;
    }
    // At least width x height pixels; false when they cannot be made.
    bool Fit(HDC like, int w, int h) {
        if (bits && w <= width && h <= height)
            return true;
        // Neither side shrinks: a surface of 100 x 50 asked for 60 x 80 becomes 100 x 80. The old
        // surface is dropped first, so after a failure none is left and the next call tries
        // afresh.
        const int nw = std::max(w, width), nh = std::max(h, height);
        Drop();
        BITMAPINFO info{};
        // The negative height makes the section top-down, so row 0 in memory is the top row.
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), nw, -nh, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        dc = ::CreateCompatibleDC(like);
        void* made = nullptr;
        bitmap = dc ? ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &made, nullptr, 0) : nullptr;
        if (!bitmap) {
            Drop();
            return false;
        }
        old = ::SelectObject(dc, bitmap);
        bits = static_cast<uint32_t*>(made);
        width = nw;
        height = nh;
        return true;
    }
};

WorkSurface& ThreadWorkSurface() {
    // One surface per thread needs no lock, but two DeviceBlocks alive on the same thread would
    // overwrite each other's pixels.
    thread_local WorkSurface work;
    return work;
}

// The destination block of a keyed or greyed drawing as a 32-bit top-down work surface: the
// device's pixels are read in one blit, changed in memory and written back in one blit.
class DeviceBlock {
public:
    DeviceBlock(HDC target, int x, int y, int width, int height)
        : m_target(target), m_x(x), m_y(y), m_width(width), m_height(height), m_work(ThreadWorkSurface()) {
        if (!m_work.Fit(target, width, height))
            return;
        // Set only once the surface fits, which is what Ready tests. GDI may hold drawing calls
        // back in a batch, so the flush after the blit makes sure the device's pixels have arrived
        // before the memory is read directly.
        m_bits = m_work.bits;
        ::BitBlt(m_work.dc, 0, 0, width, height, target, x, y, SRCCOPY);
        ::GdiFlush();
    }
    DeviceBlock(const DeviceBlock&) = delete;
    DeviceBlock& operator=(const DeviceBlock&) = delete;

    bool Ready() const { return m_bits != nullptr; }
    // Row i from the top.
    uint32_t* Row(int i) const { return m_bits + int64_t(i) * m_work.width; }
    bool WriteBack() const {
        ::GdiFlush();
        return ::BitBlt(m_target, m_x, m_y, m_width, m_height, m_work.dc, 0, 0, SRCCOPY) != FALSE;
    }

private:
    HDC m_target;
    int m_x, m_y, m_width, m_height;
    // The surface can be wider than this block after an earlier, larger drawing, so Row steps by
    // the surface's width and not by m_width.
    WorkSurface& m_work;
    uint32_t* m_bits = nullptr;
};

} // namespace

bool CDIB::DrawColorKeyed(HDC dc, int x, int y, int sourceX, int sourceY, int width, int height,
                          COLORREF key) {
    if (!dc || !m_lpbi)
        return false;
    // The key applies to 24-bit pictures; other depths are drawn completely, the key's colour
    // included.
    if (m_lpbi->biBitCount != 24)
        return Draw(dc, x, y, width, height, sourceX, sourceY, false) != 0;
    if (width == -1)
        width = GetWidth();
    if (height == -1)
        height = GetHeight();
    if (width <= 0 || height <= 0 || sourceX < 0 || sourceY < 0 || int64_t(sourceX) + width > GetWidth() ||
        int64_t(sourceY) + height > GetHeight())
        return false;
    DeviceBlock block(dc, x, y, width, height);
    if (!block.Ready())
        return false;
    const LONG stride = GetStride();
    const BYTE* bits = GetBits();
    // A COLORREF has red in its lowest byte, a pixel of the work surface has blue there. RGB(255,
    // 0, 128) is 0x008000FF as a COLORREF and 0x00FF0080 here.
    const uint32_t keyed =
        (uint32_t(GetRValue(key)) << 16) | (uint32_t(GetGValue(key)) << 8) | GetBValue(key);
    for (int i = 0; i < height; ++i) {
        const BYTE* row = bits + int64_t(sourceY + i) * stride + 3 * int64_t(sourceX);
        // Stored rows run upward and the surface's rows downward: of 10 rows, i = 0 goes to
        // surface row 9. sourceY therefore counts from the bottom of the picture.
        uint32_t* out = block.Row(height - 1 - i);
        for (int k = 0; k < width; ++k, row += 3) {
            const uint32_t v = (uint32_t(row[2]) << 16) | (uint32_t(row[1]) << 8) | row[0];
            out[k] = v == keyed ? out[k] : v; // the key's pixels keep the device's
        }
    }
    return block.WriteBack();
}

bool CDIB::DrawGreyed(HDC dc, int x, int y) {
    // Depths and layouts that the loop below cannot read go to DrawGrey, which does not lighten
    // the picture.
    if (!dc || !m_lpbi || m_lpbi->biHeight <= 0 || m_lpbi->biCompression != BI_RGB ||
        (m_lpbi->biBitCount != 24 && m_lpbi->biBitCount != 32))
        return DrawGrey(dc, x, y) != 0;
    const int width = GetWidth(), height = GetHeight();
    if (width <= 0 || height <= 0)
        return false;
    DeviceBlock block(dc, x, y, width, height);
    if (!block.Ready())
        return false;
    // A step of 3 or 4 bytes; the fourth byte of a 32-bit pixel is passed over.
    const int bytes = m_lpbi->biBitCount / 8;
    const LONG stride = GetStride();
    for (int i = 0; i < height; ++i) {
        const BYTE* row = GetBits() + int64_t(i) * stride;
        uint32_t* out = block.Row(height - 1 - i);
        for (int k = 0; k < width; ++k, row += bytes) {
            // The disabled look: the grey level lifted halfway toward white.
            const uint32_t grey = (uint32_t(row[0]) + row[1] + row[2]) / 3;
            // Black becomes 127 and white stays 255. A pixel of 30, 60 and 90 has grey 60 and is
            // drawn as (60 + 255) / 2 = 157.
            const uint32_t v = (grey + 255u) / 2u;
            out[k] = (v << 16) | (v << 8) | v;
        }
    }
    return block.WriteBack();
}

namespace {

// The DrawDib handle of the bitmap objects, opened on first use and closed at exit.
HDRAWDIB SharedDrawDib() {
    static struct Handle {
        HDRAWDIB handle = DrawDibOpen();
        ~Handle() {
            if (handle)
                DrawDibClose(handle);
        }
    } shared;
    return shared.handle;
}

bool DrawDib1to1(HDC dc, int x, int y, BITMAPINFOHEADER* header) {
    return DrawDibDraw(SharedDrawDib(), dc, x, y, header->biWidth, header->biHeight, header,
                       GetDIBBits(header), 0, 0, header->biWidth, header->biHeight, 0) != FALSE;
}

} // namespace

// Draws a piece of the picture through DrawDib. Equal sizes go to it directly; otherwise the piece
// is first scaled into a temporary 24-bit bitmap, which is then drawn one to one, so DrawDib does
// no scaling of its own.
bool CDIB::DrawDibScaled(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                         int sourceWidth, int sourceHeight) {
    if (!dc || !m_lpbi || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0 ||
        !SharedDrawDib())
        return false;
    if (width == sourceWidth && height == sourceHeight)
        return DrawDibDraw(SharedDrawDib(), dc, x, y, width, height, m_lpbi, GetBits(), sourceX, sourceY,
                           sourceWidth, sourceHeight, 0) != FALSE;
    BITMAPINFOHEADER* scaled = AllocDIB(width, height, 24, kTemporary);
    if (!scaled)
        return false;
    const RECT to{0, 0, width, height};
    const RECT from{sourceX, sourceY, sourceX + sourceWidth, sourceY + sourceHeight};
    bool ok = StretchBilinear24(scaled, GetDIBBits(scaled), &to, m_lpbi, GetBits(), &from);
    // The steps are chained through ok and do not return early, so the temporary bitmap is freed
    // whatever fails.
    ok = ok && DrawDib1to1(dc, x, y, scaled);
    FreeDIB(scaled, kTemporary);
    return ok;
}

bool CDIB::DrawDibStretched(HDC dc, int x, int y, int width, int height) {
    if (!dc || !m_lpbi || width <= 0 || height <= 0 || m_lpbi->biHeight <= 0 || !SharedDrawDib())
        return false;
    BITMAPINFOHEADER* stretched = AllocDIB(width, height, 24, kDIB);
    if (!stretched)
        return false;
    // Cleared first, so pixels that the stretch might not write show black and not leftover
    // memory.
    std::memset(GetDIBBits(stretched), 0, GetDIBImageSize(stretched));
    const RECT to{0, 0, width, height};
    const RECT from{0, 0, GetWidth(), GetHeight()};
    // Pictures of other depths than 24 bits end as a failure here, with nothing drawn.
    bool ok = m_lpbi->biBitCount == 24 &&
              StretchCopyBitmap(stretched, GetDIBBits(stretched), &to, m_lpbi, GetBits(), &from);
    ok = ok && DrawDib1to1(dc, x, y, stretched);
    FreeDIB(stretched, kDIB);
    return ok;
}

bool CDIB::DrawDibToRect(HDC dc, const RECT& rect) {
    return DrawDibStretched(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

bool CDIB::DrawTransparent(HDC dc, int x, int y, COLORREF key) {
    if (!dc || !m_lpbi || m_lpbi->biHeight <= 0)
        return false;
    // The picture is first turned into a bitmap of the device's own format, because the
    // transparent copy works on a device bitmap. It stays unselected until SetDIBits is done, as
    // that call requires.
    HBITMAP device = CreateCompatibleBitmap(dc, GetWidth(), GetHeight());
    if (!device)
        return false;
    bool ok = SetDIBits(dc, device, 0, UINT(GetHeight()), GetBits(),
                        reinterpret_cast<const BITMAPINFO*>(m_lpbi), DIB_RGB_COLORS) != 0;
    ok = ok && DrawTransparentBitmap(dc, device, x, y, key);
    DeleteObject(device);
    return ok;
}

int CDIB::DrawGrey(HDC dc, int x, int y) {
    if (!m_lpbi)
        return 0;
    if (m_lpbi->biBitCount == 24) {
        // Works on a copy, so drawing in grey leaves the object's own colours alone.
        CDIB copy(this);
        copy.Desaturate(1);
        return copy.DrawAt(dc, x, y);
    }
    if (m_lpbi->biBitCount == 8 && m_lpbi->biHeight > 0) {
        CDIB grey;
        if (!grey.Create(GetWidth(), GetHeight(), 24, 0))
            return 0;
        const LONG inStride = GetStride(), outStride = grey.GetStride();
        // The pixel's index itself serves as the grey level and the colour table is not looked at:
        // index 77 becomes 77, 77, 77. That matches the picture when its table is a grey ramp.
        for (LONG row = 0; row < GetHeight(); ++row) {
            const BYTE* s = GetBits() + int64_t(row) * inStride;
            BYTE* d = grey.GetBits() + int64_t(row) * outStride;
            for (LONG k = 0; k < GetWidth(); ++k)
                d[3 * k] = d[3 * k + 1] = d[3 * k + 2] = s[k];
        }
        return grey.DrawAt(dc, x, y);
    }
    return DrawAt(dc, x, y);
}

int CDIB::DrawToScreen(int x, int y) {
    if (!m_lpbi)
        return 0;
    HDC screen = ::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    if (!screen)
        return 0;
    // 8-bit pictures take the grey route, where the colour table plays no part; the rest are drawn
    // as they are.
    const int drawn = m_lpbi->biBitCount == 8 ? DrawGrey(screen, x, y) : DrawAt(screen, x, y);
    ::DeleteDC(screen);
    return drawn;
}

// Mode 1 replaces the channels with their mean, mode 2 halves each: 30, 60, 90 becomes 60, 60, 60
// or 15, 30, 45. Another mode or depth changes nothing and reports no change.
void CDIB::Desaturate(int mode) {
    if (!m_lpbi || m_lpbi->biBitCount != 24 || (mode != 1 && mode != 2))
        return;
    const LONG stride = GetStride();
    for (LONG row = 0; row < AbsHeight(m_lpbi); ++row) {
        BYTE* p = GetBits() + int64_t(row) * stride;
        for (LONG k = 0; k < GetWidth(); ++k, p += 3) {
            if (mode == 1)
                p[0] = p[1] = p[2] = static_cast<BYTE>((p[0] + p[1] + p[2]) / 3);
            else
                p[0] >>= 1, p[1] >>= 1, p[2] >>= 1;
        }
    }
    BitmapChanged();
}

// ---- icon static -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CIconStatic, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CIconStatic::SetIconHandle(HICON icon) {
    m_hIcon = icon;
    // The icon may be set before the window exists; its first painting then shows it. The former
    // handle is not destroyed here.
    if (GetSafeHwnd())
        Invalidate();
}

void CIconStatic::OnPaint() {
    // Made even without an icon: its constructor and destructor do BeginPaint and EndPaint, which
    // validate the window. Without them Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    if (m_hIcon)
        ::DrawIconEx(dc.GetSafeHdc(), 0, 0, m_hIcon, 0, 0, 0, nullptr, DI_NORMAL);
}

// ---- device bitmaps through DrawDib -----------------------------------------------------------

namespace {

// One per process: the memory context made for the last target and the DrawDib handle.
struct DibRenderer {
    CCriticalSection lock;
    HDC memory = nullptr;
    HDC madeFor = nullptr;
    HDRAWDIB drawDib = DrawDibOpen();
    bool lastDrawn = false;
    ~DibRenderer() {
        if (drawDib)
            DrawDibClose(drawDib);
        if (memory)
            DeleteDC(memory);
    }
};

DibRenderer& TheRenderer() {
    static DibRenderer renderer;
    return renderer;
}

} // namespace

// Paints part of a picture over a background colour into a new device bitmap, which the caller has
// to delete. Null means that the context or the bitmap could not be made. A missing picture or a
// failed drawing is no error and gives the background alone.
CBitmap* RenderDIBToDeviceBitmap(HDC target, int width, int height, BITMAPINFOHEADER* header,
                                 const RECT& source, const RECT& destination, COLORREF background) {
    if (!target || width <= 0 || height <= 0)
        return nullptr;
    DibRenderer& renderer = TheRenderer();
    CSingleLock hold(&renderer.lock, TRUE);
    // The memory context is kept for the next call with the same target and made anew for a
    // different one.
    if (renderer.memory && renderer.madeFor != target) {
        DeleteDC(renderer.memory);
        renderer.memory = nullptr;
    }
    if (!renderer.memory) {
        renderer.lastDrawn = false;
        renderer.memory = CreateCompatibleDC(target);
        renderer.madeFor = target;
        if (!renderer.memory)
            return nullptr;
    }
    HBITMAP device = CreateCompatibleBitmap(target, width, height);
    if (!device)
        return nullptr;
    HGDIOBJ previous = SelectObject(renderer.memory, device);
    const RECT whole{0, 0, width, height};
    if (HBRUSH brush = CreateSolidBrush(background)) {
        FillRect(renderer.memory, &whole, brush);
        DeleteObject(brush);
    }
    if (header && header->biWidth != 0 && header->biHeight != 0 && renderer.drawDib) {
        // DDF_SAME_HDC tells DrawDib that the context is the one it last drew to. It is passed
        // only after a successful drawing in this memory context, which is why a new context
        // resets lastDrawn. The pixels are taken straight behind a 40-byte header, so the picture
        // must have no colour table.
        const UINT flags = renderer.lastDrawn ? DDF_SAME_HDC : 0;
        renderer.lastDrawn =
            DrawDibDraw(renderer.drawDib, renderer.memory, destination.left, destination.top,
                        destination.right - destination.left, destination.bottom - destination.top, header,
                        reinterpret_cast<BYTE*>(header) + 40, source.left, source.top,
                        source.right - source.left, source.bottom - source.top, flags) != FALSE;
    }
    // Taken out of the context before it is handed over, since a bitmap can be selected in one
    // context at a time.
    SelectObject(renderer.memory, previous);
    auto* bitmap = new CBitmap();
    bitmap->Attach(device);
    return bitmap;
}

// ---- CLayerDIB --------------------------------------------------------------------------------

CLayerDIB::CLayerDIB() = default;

CLayerDIB::~CLayerDIB() {
    DropLayer();
}

void CLayerDIB::DropLayer() {
    delete m_pLayer;
    m_pLayer = nullptr;
}

// The layer is a copy of the pixels, so a change makes it stale; the next drawing builds it again
// through EnsureLayer. Pixels written through GetPixelAddress do not come by here and leave an
// existing layer as it is.
void CLayerDIB::BitmapChanged() {
    DropLayer();
}

bool CLayerDIB::CreateFromRect(const RECT& rect, WORD bitCount, DWORD colours) {
    if (!CDIB::CreateFromRect(rect, bitCount, colours))
        return false;
    // Keeps the position too, of which the base uses only the width and height.
    m_rcCreate = rect;
    return true;
}

// Makes the device copy when there is none of the right size. True means that a new layer was
// made; false covers both a layer that still fits and a failure, so callers look at m_pLayer and
// not at the result.
bool CLayerDIB::EnsureLayer() {
    if (!m_lpbi)
        return false;
    const RECT* rect = m_pLayer ? m_pLayer->GetRect() : nullptr;
    if (rect && rect->right - rect->left == GetWidth() && rect->bottom - rect->top == AbsHeight(m_lpbi))
        return false;
    DropLayer();
    HDC screen = ::GetDC(nullptr);
    if (!screen)
        return false;
    auto* layer = new CWOXDCLayer(screen, RECT{0, 0, GetWidth(), AbsHeight(m_lpbi)}, false);
    ::ReleaseDC(nullptr, screen);
    if (!layer->GetLayerDC() || !layer->GetRect()) {
        delete layer;
        return false;
    }
    {
        // The same lock as in the base's StretchDraw, which must not be called while it is held
        // here.
        std::lock_guard<std::mutex> lock(g_stretchLock);
        StretchDIBits(layer->GetLayerDC(), 0, 0, GetWidth(), AbsHeight(m_lpbi), 0, 0, GetWidth(),
                      AbsHeight(m_lpbi), GetBits(), reinterpret_cast<const BITMAPINFO*>(m_lpbi),
                      DIB_RGB_COLORS, SRCCOPY);
    }
    m_pLayer = layer;
    return true;
}

int CLayerDIB::StretchDraw(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                           int sourceWidth, int sourceHeight) {
    EnsureLayer();
    // Without a usable layer the picture is drawn from its own bits.
    if (!dc || !m_pLayer || !m_pLayer->GetRect() || !m_pLayer->GetLayerDC())
        return CDIB::StretchDraw(dc, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
    // Turns the bottom-based sourceY into a top row of the layer: for height 100, sourceY 10 and
    // 30 rows, |10 + 30 - 100| = 60, so layer rows 60 to 89 are drawn.
    const int top = std::abs(sourceY + sourceHeight - GetHeight());
    // Success returns the target height in place of a scan-line count, so callers that test for 0
    // work with either class.
    return StretchBlt(dc, x, y, width, height, m_pLayer->GetLayerDC(), sourceX, top, sourceWidth,
                      sourceHeight, SRCCOPY)
               ? height
               : 0;
}

int CLayerDIB::DrawAt(HDC dc, int x, int y) {
    return StretchDraw(dc, x, y, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight());
}

// Compares the key with the layer's pixels, so unlike the base it applies the key at other depths
// than 24 bits too. Without a layer the base does the work.
bool CLayerDIB::DrawColorKeyed(HDC dc, int x, int y, int sourceX, int sourceY, int width, int height,
                               COLORREF key) {
    EnsureLayer();
    const RECT* rect = m_pLayer ? m_pLayer->GetRect() : nullptr;
    if (!dc || !rect || !m_pLayer->GetLayerDC())
        return CDIB::DrawColorKeyed(dc, x, y, sourceX, sourceY, width, height, key);
    if (width == -1)
        width = rect->right - rect->left;
    if (height == -1)
        height = rect->bottom - rect->top;
    const int top = std::abs(sourceY + height - GetHeight());
    const RECT destination{x, y, x + width, y + height};
    const RECT source{sourceX, top, sourceX + width, top + height};
    return TransparentCopy(dc, destination, m_pLayer->GetLayerDC(), source, key);
}

// ---- loading from files -----------------------------------------------------------------------

namespace {

// The program folder + name with the relative flag, else the name; empty when it does not fit.
std::string BuildBitmapPath(const char* path, bool relative) {
    if (!relative)
        return path;
    char buffer[MAX_PATH + 1] = {};
    // The buffer has 261 bytes, so a result of 261 or more counts as not fitting. The callers take
    // the empty string as failure.
    if (GetProgramFilePath(buffer, path, sizeof(buffer)) >= int(sizeof(buffer)))
        return {};
    return buffer;
}

} // namespace

// Makes the object before trying the file and stores it in out even when loading fails, so the
// caller has to delete it in either case. The result tells whether it contains the picture.
bool LoadDIBFromFile(const char* path, CDIB** out, bool relative, bool layer) {
    if (!out)
        return false;
    CDIB* made = layer ? new CLayerDIB() : new CDIB();
    *out = made;
    if (!path || !*path)
        return false;
    const std::string full = BuildBitmapPath(path, relative);
    if (full.empty())
        return false;
    CFile file;
    // A file that opens but is no usable bitmap ends the attempt here without a message. The JPEG
    // is tried only when the file cannot be opened.
    if (file.Open(full.c_str(), CFile::modeRead | CFile::typeBinary | CFile::shareDenyWrite))
        return made->LoadBMP(file);
    std::string jpeg = full;
    const size_t slash = jpeg.find_last_of("/\\");
    const size_t dot = jpeg.find_last_of('.');
    // The last dot counts only behind the last slash: "pics/logo.bmp" becomes "pics/logo.jpg", and
    // "v1.2/logo" becomes "v1.2/logo.jpg" with the folder's dot kept.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        jpeg.erase(dot);
    jpeg += ".jpg";
    if (made->LoadJPEG(jpeg.c_str()))
        return true;
    CString text;
    CString format;
    // Stands in when the string resource is missing; like the resource text, it is used as the
    // format for the path.
    if (!format.LoadString(IDS_BITMAP_LOAD_FAILED))
        format = "Impossible de charger fichier \"%s\".";
    text.Format(format, full.c_str());
    ShowMessage(text, MB_ICONEXCLAMATION | MB_OK);
    return false;
}

namespace {

bool HasExtension(const std::string& path, const char* extension) {
    const size_t length = std::strlen(extension);
    // The path must be longer than the extension, so a file named just ".bmp" does not match.
    // Upper and lower case are treated alike.
    return path.size() > length && strcasecmp(path.c_str() + path.size() - length, extension) == 0;
}

} // namespace

bool SaveWoxDIBToFile(const char* path, const CWOX_DIB* dib, bool relative) {
    if (!path || !*path || !dib || dib->IsEmpty())
        return false;
    const std::string full = BuildBitmapPath(path, relative);
    if (full.empty())
        return false;
    const BITMAPINFOHEADER* header = &dib->GetHeader()->bmiHeader;
    // The extension alone chooses the writer. One that is not known is logged and gives false,
    // with no file written.
    if (HasExtension(full, ".bmp"))
        return SUCCEEDED(SaveDIBAsBMP(full.c_str(), header, dib->GetBits()));
    if (HasExtension(full, ".jpg") || HasExtension(full, ".jpeg"))
        return SaveDIBAsJPEG(full.c_str(), header, dib->GetBits(), 0);
    TraceLog("SaveWoxDIBToFile: no writer for %s\n", full.c_str());
    return false;
}
