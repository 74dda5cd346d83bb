// The GUI bitmap: ownership, adoption of loader results, copies, pasting, pixel queries and fill.
#include "WOXDIB.h"

#include "WOXDIBLoaders.h"
#include "WOXDIBPixels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

IMPLEMENT_DYNCREATE(CWOX_DIBBase, CObject)

void* AllocDIBMemory(size_t size) {
    if (size == 0)
        return nullptr;
    void* memory = std::calloc(1, size);
    if (!memory)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return memory;
}

// Null is accepted, as free ignores it, so callers need not check a half-filled record.
void FreeDIBMemory(void* memory) {
    std::free(memory);
}

// Frees the two blocks just when the record is marked owned; borrowed pointers are simply dropped.
// The record is empty afterwards, so a second call frees nothing twice.
void FreeDIBData(WOXDIBData* record) {
    if (!record)
        return;
    if (record->flags & WOXDIB_FLAG_OWNED) {
        FreeDIBMemory(record->header);
        FreeDIBMemory(record->bits);
    }
    *record = WOXDIBData();
}

// Lets a loader free its partial result, report an error and return false in one statement. The
// error is set after the freeing, so that the caller sees this code.
bool FailDIBLoad(WOXDIBData* record, DWORD error) {
    FreeDIBData(record);
    SetLastError(error);
    return false;
}

// ---- ownership ----

CWOX_DIBBase::~CWOX_DIBBase() {
    FreeBits();
}

// Drops the picture but keeps m_name and m_rect; a caller that wants those cleared too has to do
// it, as the assignment operator does.
void CWOX_DIBBase::FreeBits() {
    if (m_flags & WOXDIB_FLAG_OWNED) {
        FreeDIBMemory(m_header);
        FreeDIBMemory(m_bits);
    }
    m_header = nullptr;
    m_bits = nullptr;
    m_flags = 0;
}

// The old picture is freed before the new pointers are stored, so header and bits must not be this
// bitmap's own owned memory. With owned set, both must be separate blocks from AllocDIBMemory,
// because FreeBits frees each by itself.
void CWOX_DIBBase::Adopt(BITMAPINFO* header, uint8_t* bits, bool owned, bool alpha) {
    FreeBits();
    m_header = header;
    m_bits = bits;
    m_flags = (owned ? WOXDIB_FLAG_OWNED : 0) | (alpha ? WOXDIB_FLAG_PREMULTIPLIED : 0);
}

void CWOX_DIBBase::Adopt(const WOXDIBData& data) {
    Adopt(data.header, data.bits, (data.flags & WOXDIB_FLAG_OWNED) != 0,
          (data.flags & WOXDIB_FLAG_PREMULTIPLIED) != 0);
}

void CWOX_DIBBase::SetPremultiplied(bool premultiplied) {
    if (premultiplied)
        m_flags |= WOXDIB_FLAG_PREMULTIPLIED;
    else
        m_flags &= ~WOXDIB_FLAG_PREMULTIPLIED;
}

// The flags become 0, so FreeBits later just forgets the pointers; the caller must keep the memory
// alive as long as the bitmap uses it.
bool CWOX_DIBBase::Wrap(BITMAPINFO* header, uint8_t* bits) {
    if (!header || !bits)
        return false;
    Adopt(header, bits, false, false);
    return true;
}

bool CWOX_DIBBase::LoadFrom(IWOX_DIBLoader& loader) {
    // The loader works on a local record, so the present picture survives a failure and can even
    // be the source that the loader reads from.
    WOXDIBData data;
    // A loader that reports success without both header and bits counts as failed, and what it
    // left is freed below.
    if (loader.Load(&data) && data.header && data.bits) {
        Adopt(data);
        return true;
    }
    FreeDIBData(&data);
    return false;
}

// The record carries the bitmap's own pointers, including the owned flag, so a writer must not
// free them. An empty bitmap is passed on as null pointers.
bool CWOX_DIBBase::WriteTo(IWOX_DIBWriter& writer) const {
    WOXDIBData data;
    data.header = m_header;
    data.bits = m_bits;
    data.flags = m_flags;
    return writer.Write(&data);
}

// ---- copying ----

bool CWOX_DIBBase::CreateBlank(int width, int height, int bitCount, int colourCount) {
    woxlibs::graphics::CWOX_DIBLoaderFromParams loader(width, height, bitCount, colourCount);
    return LoadFrom(loader);
}

bool CWOX_DIBBase::CopyFromEx(const CWOX_DIBBase& source, const RECT* sourceRect,
                              const WOXDIBBorders* borders, int targetWidth, int targetHeight, int mode,
                              const RECT* sideModes, int interpolation) {
    const CString name = source.m_name;
    // The rectangle is kept in source coordinates and stored in m_rect after success, so GetRect
    // tells which part was copied; without a sourceRect it is all zeros.
    const RECT rect = sourceRect ? *sourceRect : RECT{0, 0, 0, 0};
    woxlibs::graphics::CWOX_DIBLoaderFromDIB loader(&source, sourceRect, targetWidth, targetHeight, mode,
                                                    sideModes, borders, interpolation);
    if (!LoadFrom(loader))
        return false;
    m_name = name;
    m_rect = rect;
    return true;
}

bool CWOX_DIBBase::CopyPartInto(const CWOX_DIBBase& source, const RECT& sourceRect, const RECT& destRect,
                                int mode, int interpolation) {
    CWOX_DIB part;
    // The size comes from destRect: (10, 20, 40, 60) asks for a 30 x 40 part, pasted at (10, 20).
    // True means that this part could be built, since PasteInto reports no result.
    if (!part.CopyFrom(source, &sourceRect, destRect.right - destRect.left, destRect.bottom - destRect.top,
                       mode, interpolation))
        return false;
    part.PasteInto(*this, destRect.left, destRect.top);
    return true;
}

CWOX_DIB::CWOX_DIB(const CWOX_DIB& other) : CWOX_DIBBase() {
    const RECT full = other.GetFullRect();
    CopyFrom(other, &full);
}

CWOX_DIB& CWOX_DIB::operator=(const CWOX_DIB& other) {
    if (this == &other)
        return *this;
    const RECT full = other.GetFullRect();
    // An empty source makes an empty copy rather than leaving the old picture in place.
    if (!CopyFrom(other, &full)) {
        FreeBits();
        m_name = other.m_name;
        m_rect = RECT{0, 0, 0, 0};
    }
    return *this;
}

bool CWOX_DIB::CopyFrom(const CWOX_DIBBase& source, const RECT* sourceRect) {
    if (!sourceRect)
        return false;
    // A target of 0 x 0 with mode 0 asks for the part in its own size.
    return CopyFrom(source, sourceRect, 0, 0, 0, 1);
}

bool CWOX_DIB::CopyFrom(const CWOX_DIBBase& source, const RECT* sourceRect, int targetWidth, int targetHeight,
                        int mode, int interpolation) {
    return sourceRect &&
           CopyFromEx(source, sourceRect, nullptr, targetWidth, targetHeight, mode, nullptr, interpolation);
}

bool CWOX_DIB::LoadFromBitmap(const BITMAPINFO* header, const uint8_t* bits) {
    CWOX_DIB borrowed;
    // The casts merely satisfy Wrap's signature: borrowed serves as a source to read from, and its
    // destructor leaves the caller's memory alone because it is not marked owned.
    if (!borrowed.Wrap(const_cast<BITMAPINFO*>(header), const_cast<uint8_t*>(bits)))
        return false;
    const RECT full = borrowed.GetFullRect();
    return CopyFrom(borrowed, &full);
}

namespace {

// 15-bit pixels also occupy two whole bytes. PasteInto copies nothing when the result is not
// positive.
int BytesPerPixel(int bitCount) {
    return bitCount == 15 || bitCount == 16 ? 2 : GetDIBChannelBytes(bitCount);
}

// The source's pixels in the destination's format, through a DIB section of that format.
class ConvertedSource {
public:
    // GDI does the conversion: a DIB section gets the destination's format with the source's size,
    // and SetDIBits writes the source's pixels into it. Every failure leaves m_bits null, which is
    // the sign PasteInto checks.
    ConvertedSource(const CWOX_DIBBase& source, const CWOX_DIBBase& destination) {
        m_dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        if (!m_dc)
            return;
        std::memcpy(&m_info, destination.GetHeader(), sizeof(m_info));
        m_info.bmiHeader.biWidth = source.GetWidth();
        // The height keeps its sign, so the section stores its rows in the same direction as the
        // source.
        m_info.bmiHeader.biHeight = source.GetHeight();
        void* bits = nullptr;
        m_section = CreateDIBSection(m_dc, &m_info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!m_section || !bits)
            return;
        // SetDIBits returns the number of lines set, 0 on failure, so m_bits is published only
        // once pixels have arrived.
        if (SetDIBits(m_dc, m_section, 0, UINT(source.GetAbsHeight()), source.GetBits(), source.GetHeader(),
                      DIB_RGB_COLORS) > 0)
            m_bits = static_cast<uint8_t*>(bits);
    }
    // Deleting the section also frees the pixel memory behind bits(), so the object must outlive
    // every use of that pointer.
    ~ConvertedSource() {
        if (m_section)
            DeleteObject(m_section);
        if (m_dc)
            DeleteDC(m_dc);
    }
    // A copy would delete the same GDI handles a second time.
    ConvertedSource(const ConvertedSource&) = delete;
    ConvertedSource& operator=(const ConvertedSource&) = delete;
    const BITMAPINFO* header() const { return m_bits ? &m_info : nullptr; }
    uint8_t* bits() const { return m_bits; }

private:
    HDC m_dc = nullptr;
    HBITMAP m_section = nullptr;
    BITMAPINFO m_info{};
    uint8_t* m_bits = nullptr;
};

} // namespace

void CWOX_DIB::PasteInto(CWOX_DIBBase& destination, int x, int y) const {
    if (IsEmpty() || destination.IsEmpty())
        return;
    const BITMAPINFO* header = m_header;
    uint8_t* bits = m_bits;
    // Declared outside the branch so that converted pixels stay alive until the rows have been
    // copied.
    std::unique_ptr<ConvertedSource> converted;
    if (GetBitCount() != destination.GetBitCount()) {
        converted = std::make_unique<ConvertedSource>(*this, destination);
        if (!converted->bits())
            return;
        header = converted->header();
        bits = converted->bits();
    }
    const int destWidth = destination.GetWidth();
    const int destHeight = destination.GetAbsHeight();
    // Positions past the destination wrap around; negative ones cut the source's left or top.
    int sourceX = 0, sourceY = 0;
    // With x = -5 the copy starts at source column 5 and destination column 0.
    if (x < 0) {
        sourceX = -x;
        x = 0;
    } else {
        // In a destination 100 wide, x = 130 becomes column 30; the test avoids a division by
        // zero.
        x = destWidth > 0 ? x % destWidth : 0;
    }
    if (y < 0) {
        sourceY = -y;
        y = 0;
    } else {
        y = destHeight > 0 ? y % destHeight : 0;
    }
    const int sourceWidth = header->bmiHeader.biWidth;
    const int sourceHeight = GetDIBAbsHeightFromHeader(&header->bmiHeader);
    const int rows = std::min(sourceHeight - sourceY, destHeight - y);
    // The part is clipped at both pictures' edges: 50 source columns pasted at x = 80 into a width
    // of 100 leave min(50, 20) = 20. A start beyond the source gives a count of 0 or less, and
    // nothing is copied.
    const int columns = std::min(sourceWidth - sourceX, destWidth - x);
    const int pixelBytes = BytesPerPixel(destination.GetBitCount());
    if (rows > 0 && columns > 0 && pixelBytes > 0) {
        for (int i = 0; i < rows; ++i) {
            // Rows are counted from the top on both sides, each with its own height sign, so a
            // bottom-up picture can be pasted into a top-down one.
            uint8_t* to =
                GetRowPointer(destination.GetHeader(), destination.GetBits(), y + i, destination.GetHeight());
            const uint8_t* from = GetRowPointer(header, bits, sourceY + i, header->bmiHeader.biHeight);
            std::memcpy(to + int64_t(x) * pixelBytes, from + int64_t(sourceX) * pixelBytes,
                        size_t(columns) * size_t(pixelBytes));
        }
    }
    // The mark is added but not removed: pasting a picture without premultiplied colour leaves the
    // destination's flag as it was.
    if (IsPremultiplied())
        destination.SetPremultiplied(true);
}

// ---- loading and saving shortcuts ----

bool CWOX_DIBBase::LoadBMP(const char* path) {
    woxlibs::graphics::CWOX_DIBLoaderFromBMP loader(path);
    return LoadFrom(loader);
}

bool CWOX_DIBBase::LoadJPG(const char* path) {
    CWOX_DIBLoaderFromJPG loader(path);
    return LoadFrom(loader);
}

bool CWOX_DIBBase::LoadWithGDIPlus(const char* path, int mode) {
    woxlibs::graphics::CWOX_DIBLoaderFromGDIPlus loader(path, mode);
    return LoadFrom(loader);
}

bool CWOX_DIBBase::SaveJPG(const char* path, float quality) const {
    CWOX_DIBWriterToJPG writer(path, quality);
    return WriteTo(writer);
}

bool CWOX_DIBBase::LoadFromHBITMAP(HBITMAP bitmap) {
    woxlibs::graphics::CWOX_DIBLoaderFromBitmap loader(bitmap);
    return LoadFrom(loader);
}

bool CWOX_DIBBase::LoadFromResource(UINT resourceId) {
    // The program's RT_BITMAP resource as a DIB section of its own depth.
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(
        LoadImageA(nullptr, MAKEINTRESOURCEA(resourceId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap)
        return false;
    const bool loaded = LoadFromHBITMAP(bitmap);
    // The handle was created here, so it is deleted whether or not its pixels could be taken over.
    DeleteObject(bitmap);
    return loaded;
}

bool CWOX_DIBBase::WriteToHBITMAP(CBitmap* target, int width, int height, COLORREF background) const {
    woxlibs::graphics::CWOX_DIBWriterToBitmap writer(target, width, height, background);
    return WriteTo(writer);
}

// The extension alone picks the reader, in any letter case; any other ending gives
// ERROR_NOT_SUPPORTED and false.
bool CWOX_DIB::LoadFile(const char* path) {
    if (!path)
        return false;
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    // A dot before the last slash belongs to a folder: "skins.v2/button" has no extension.
    if (dot && slash && dot < slash)
        dot = nullptr;
    bool loaded = false;
    if (dot && (!strcasecmp(dot, ".jpg") || !strcasecmp(dot, ".jpeg")))
        loaded = LoadJPG(path);
    else if (dot && !strcasecmp(dot, ".bmp"))
        loaded = LoadBMP(path);
    else if (dot && !strcasecmp(dot, ".png"))
        loaded = LoadWithGDIPlus(path, 6);
    else
        SetLastError(ERROR_NOT_SUPPORTED);
    m_name = path;
    // After a failure the old picture is still held, so m_rect describes that one although m_name
    // is already the new path.
    m_rect = GetFullRect();
    return loaded;
}

bool CWOX_DIB::PremultiplyAlpha() {
    // The flag guards against multiplying twice: at alpha 128 a colour of 200 becomes about 100,
    // and a second pass would darken it to about 50.
    if (IsPremultiplied() || !m_header || !PremultiplyDIBAlpha(&m_header->bmiHeader, m_bits))
        return false;
    m_flags |= WOXDIB_FLAG_PREMULTIPLIED;
    return true;
}

// ---- queries and pixels ----

int CWOX_DIBBase::GetWidth() const {
    return m_header ? m_header->bmiHeader.biWidth : -1;
}

int CWOX_DIBBase::GetHeight() const {
    return m_header ? m_header->bmiHeader.biHeight : -1;
}

int CWOX_DIBBase::GetAbsHeight() const {
    return m_header ? GetDIBAbsHeightFromHeader(&m_header->bmiHeader) : 1;
}

// An absent header gives 24, so the depth does not show that there is a picture; Fill, GetPixel
// and PasteInto test IsEmpty first.
int CWOX_DIBBase::GetBitCount() const {
    return m_header ? m_header->bmiHeader.biBitCount : 24;
}

int CWOX_DIBBase::GetStride() const {
    return m_header ? int(GetDIBStrideFromHeader(&m_header->bmiHeader)) : 0;
}

// Right and bottom are exclusive: a 16 x 8 picture gives (0, 0, 16, 8), whichever way its rows are
// stored.
RECT CWOX_DIBBase::GetFullRect() const {
    if (!m_header)
        return RECT{0, 0, 0, 0};
    return RECT{0, 0, GetWidth(), GetAbsHeight()};
}

uint8_t* CWOX_DIBBase::GetRowPointer(const BITMAPINFO* header, uint8_t* bits, int row, int height) {
    // The height is widened before it is negated, because the lowest int has no positive
    // counterpart in int.
    const int64_t absHeight = height < 0 ? -int64_t(height) : height;
    if (!bits || row < 0 || row >= absHeight)
        return nullptr;
    const int64_t stride = header ? GetDIBStrideFromHeader(&header->bmiHeader) : 0;
    // A positive height means that the bottom row comes first in memory: with height 4 and stride
    // 12, row 0 lies at offset 36; with height -4 it lies at offset 0.
    return height > 0 ? bits + (absHeight - 1 - row) * stride : bits + row * stride;
}

uint8_t* CWOX_DIBBase::GetRowPointer(int row) const {
    return m_header ? GetRowPointer(m_header, m_bits, row, m_header->bmiHeader.biHeight) : nullptr;
}

COLORREF CWOX_DIBBase::GetPixel(POINT point) const {
    if (IsEmpty() || point.x < 0 || point.x >= GetWidth() || point.y < 0 || point.y >= GetAbsHeight())
        return WOXDIB_NO_PIXEL;
    const int bitCount = GetBitCount();
    // Depths that do not fill whole bytes, such as 1, 4 or 15, have no pixel that could be read
    // this way.
    if (bitCount <= 0 || bitCount % 8 != 0)
        return WOXDIB_NO_PIXEL;
    const int pixelBytes = bitCount / 8;
    const uint8_t* p = GetRowPointer(point.y) + int64_t(point.x) * pixelBytes;
    // Only the pixel's own bytes: a narrower pixel never reads its neighbours.
    BYTE bgr[3] = {0, 0, 0};
    std::memcpy(bgr, p, size_t(std::min(pixelBytes, 3)));
    // Memory holds blue, green, red, hence the reversed order. The colour table is not consulted:
    // an 8-bit pixel of value 200 gives RGB(0, 0, 200).
    return RGB(bgr[2], bgr[1], bgr[0]);
}

void CWOX_DIBBase::ClampRect(RECT* rect) const {
    if (!rect)
        return;
    // Without a header GetWidth is -1, and std::clamp requires an upper bound not below the lower
    // one, so it is raised to 0.
    const int width = std::max(0, GetWidth());
    const int height = GetAbsHeight();
    // Each edge is clamped by itself, so a rectangle wholly outside collapses: left 120 and right
    // 150 at width 100 both become 100. Inverted edges are not swapped.
    rect->left = std::clamp<LONG>(rect->left, 0, width);
    rect->right = std::clamp<LONG>(rect->right, 0, width);
    rect->top = std::clamp<LONG>(rect->top, 0, height);
    rect->bottom = std::clamp<LONG>(rect->bottom, 0, height);
}

void CWOX_DIBBase::Fill(COLORREF colour) {
    if (IsEmpty() || GetBitCount() != 24)
        return;
    const BYTE red = GetRValue(colour), green = GetGValue(colour), blue = GetBValue(colour);
    const int width = GetWidth(), height = GetAbsHeight();
    // For a grey all three bytes are equal, so the whole block can be set at once, row padding
    // included; other colours need the pixel loop, which leaves the padding alone.
    if (red == green && green == blue) {
        std::memset(m_bits, red, size_t(GetDIBImageSizeFromHeader(&m_header->bmiHeader)));
        return;
    }
    for (int y = 0; y < height; ++y) {
        // The row is fetched anew each time because the stride may be larger than 3 * width.
        uint8_t* row = GetRowPointer(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = blue;
            row[3 * x + 1] = green;
            row[3 * x + 2] = red;
        }
    }
}

// ---- the picture with a mask ----

CWOX_AlphaDIB::~CWOX_AlphaDIB() {
    FreeBits();
}

// This hides the base method rather than overriding it: a call through a CWOX_DIB or CWOX_DIBBase
// reference, or from the base's Adopt, frees the picture and leaves the mask.
void CWOX_AlphaDIB::FreeBits() {
    CWOX_DIB::FreeBits();
    m_mask.FreeBits();
}
