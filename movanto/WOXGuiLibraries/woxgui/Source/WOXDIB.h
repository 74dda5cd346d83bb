// The GUI library's bitmaps: a BITMAPINFO header with its colour table and a separate block of
// pixel rows in Windows DIB layout, owned or borrowed, exchanged with loaders and writers through
// WOXDIBData. Drawing into device contexts is declared here and built beside the blit operations.
#pragma once

#include "WOXDIBModes.h"
#include "Forward.h"

#include <afx.h>

#include <cstddef>
#include <cstdint>

class CBitmap;

// Flag bits of a bitmap and of WOXDIBData.
constexpr uint32_t WOXDIB_FLAG_OWNED = 0x1;         // header and bits come from AllocDIBMemory
constexpr uint32_t WOXDIB_FLAG_PREMULTIPLIED = 0x2; // 32-bit BGRA with premultiplied colour

// The magenta that GetPixel answers when there is no pixel, and the library's transparent colour.
constexpr COLORREF WOXDIB_NO_PIXEL = 0xFF00FF;

// The only allocator of bitmap memory marked owned: 0 bytes give null. Memory is zeroed.
void* AllocDIBMemory(size_t size);
void FreeDIBMemory(void* memory);

// Memory handed between a bitmap and its loaders and writers.
struct WOXDIBData {
    BITMAPINFO* header = nullptr;
    uint8_t* bits = nullptr;
    uint32_t flags = 0;
};

class IWOX_DIBLoader {
public:
    virtual ~IWOX_DIBLoader() = default;
    // Fills the empty record; on failure whatever it left marked owned is freed by the caller.
    virtual bool Load(WOXDIBData* record) = 0;
};

class IWOX_DIBWriter {
public:
    virtual ~IWOX_DIBWriter() = default;
    virtual bool Write(const WOXDIBData* record) = 0;
};

// Borders of a framed picture: widths of the left, top, right and bottom strips.
using WOXDIBBorders = RECT;

class CWOX_DIB;

class CWOX_DIBBase : public CObject {
    DECLARE_DYNCREATE(CWOX_DIBBase)
public:
    CWOX_DIBBase() = default;
    ~CWOX_DIBBase() override;

    // ---- ownership ----
    void FreeBits();
    void Adopt(BITMAPINFO* header, uint8_t* bits, bool owned, bool alpha);
    void Adopt(const WOXDIBData& data);
    // Borrows the memory (never freed by the bitmap); false and no change when either is null.
    bool Wrap(BITMAPINFO* header, uint8_t* bits);
    // Replaces the picture with the loader's result; on failure the old picture stays.
    bool LoadFrom(IWOX_DIBLoader& loader);
    bool WriteTo(IWOX_DIBWriter& writer) const;

    // ---- copying and pasting ----
    bool CreateBlank(int width, int height, int bitCount, int colourCount);
    // Keeps the borders of sourceRect unscaled and adapts the middle (and each side by its mode).
    bool CopyFromEx(const CWOX_DIBBase& source, const RECT* sourceRect, const WOXDIBBorders* borders,
                    int targetWidth, int targetHeight, int mode, const RECT* sideModes, int interpolation);
    // A copy of the source part sized like destRect, pasted into this bitmap at its corner.
    bool CopyPartInto(const CWOX_DIBBase& source, const RECT& sourceRect, const RECT& destRect, int mode,
                      int interpolation);

    // ---- loading and saving shortcuts ----
    bool LoadBMP(const char* path);
    bool LoadJPG(const char* path);
    // Any picture the platform's decoders read (PNG); mode 6 gives premultiplied 32-bit BGRA.
    bool LoadWithGDIPlus(const char* path, int mode = 6);
    bool SaveJPG(const char* path, float quality) const;
    bool LoadFromHBITMAP(HBITMAP bitmap);
    bool LoadFromResource(UINT resourceId);
    bool WriteToHBITMAP(CBitmap* target, int width, int height, COLORREF background) const;

    // ---- queries and pixels ----
    BITMAPINFO* GetHeader() const { return m_header; }
    uint8_t* GetBits() const { return m_bits; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsEmpty() const { return m_header == nullptr || m_bits == nullptr; }
    bool IsOwned() const { return (m_flags & WOXDIB_FLAG_OWNED) != 0; }
    bool IsPremultiplied() const { return (m_flags & WOXDIB_FLAG_PREMULTIPLIED) != 0; }
    // Marks the pixels as premultiplied BGRA (or not) without touching them.
    void SetPremultiplied(bool premultiplied);
    // -1 without a header.
    int GetWidth() const;
    // The header height (negative for top-down); -1 without a header.
    int GetHeight() const;
    // 1 without a header.
    int GetAbsHeight() const;
    int GetBitCount() const;
    // Row size in bytes; 0 without a header.
    int GetStride() const;
    const CString& GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name ? name : ""; }
    const RECT& GetRect() const { return m_rect; }
    void SetRect(const RECT& rect) { m_rect = rect; }
    // The full rectangle (0, 0, width, absolute height) of the picture held now.
    RECT GetFullRect() const;

    // Row `row` counted from the top; null when row is outside 0..absolute height - 1.
    static uint8_t* GetRowPointer(const BITMAPINFO* header, uint8_t* bits, int row, int height);
    uint8_t* GetRowPointer(int row) const;
    COLORREF GetPixel(POINT point) const;
    void ClampRect(RECT* rect) const;
    // 24-bit bitmaps only.
    void Fill(COLORREF colour);
    // An image-library header over the bitmap's own pixels (8 bits any size; 24 and 32 bits at
    // least 2 x 2); false for other bitmaps.
    bool GetIplImage(struct IplImage* image) const;
    // Resamples this bitmap into the destination's full size through the image library (0
    // nearest, 1 linear, 2 cubic, 3 supersampling; others linear); both must give image headers
    // of one channel count.
    bool ResizeTo(CWOX_DIBBase& destination, int interpolation) const;
    // GetIplImage's header with colour bitmaps of at least minimum pixels each way.
    bool DescribeForImageLibrary(struct IplImage* image, int minimum) const;
    // Writes the source turned by angle degrees about (centreX, centreY) into this bitmap.
    bool RotateFrom(const CWOX_DIBBase& source, float centreX, float centreY, float angle);
    // Converts to 24 bits, or a 24-bit bitmap to 8-bit grey; owned memory only.
    bool ConvertDepth(int bitCount);

    // ---- drawing into device contexts (built with the blit operations) ----
    int StretchDraw(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                    int srcHeight, DWORD rop) const;
    int Draw(HDC dc, int x, int y, DWORD rop = SRCCOPY) const;
    int DrawPart(HDC dc, int x, int y, int width, int height, int srcX, int srcY) const;
    int DrawStretched(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                      int srcHeight, DWORD rop = SRCCOPY) const;
    int AlphaDraw(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                  int srcHeight, BYTE constantAlpha) const;
    int DrawTransparent(HDC dc, int x, int y) const;
    // Changes near-key pixels to the key in the picture itself when it uses TransparentBlt.
    int DrawColorKey(HDC dc, int x, int y, COLORREF key, int tolerance, bool perPixel);
    int DrawPartColorKey(HDC dc, int x, int y, int srcX, int srcY, int width, int height, COLORREF key) const;
    int DrawColorKeyAlpha(HDC dc, int x, int y, COLORREF key, BYTE alpha) const;
    int DrawGrey(HDC dc, int x, int y, float strength) const;
    BOOL DrawOperation(HDC dc, const RECT& dest, const WOXBitmapPaintInfo& record) const;
    BOOL DrawOperationTransparent(HDC dc, const RECT& dest, const WOXBitmapPaintInfo& record) const;
    BOOL DrawWithMargins(HDC dc, const RECT& dest, const RECT& source, const RECT& borders, int mode,
                         const RECT* sideModes, const RECT* inner, COLORREF centreColour) const;
    void DrawOnTarget(IWOXMemoryRC* target, int x, int y, DWORD rop = SRCCOPY) const;
    void DrawPartOnTarget(IWOXMemoryRC* target, int x, int y, int width, int height, int srcX,
                          int srcY) const;
    void DrawStretchedOnTarget(IWOXMemoryRC* target, int x, int y, int width, int height, int srcX, int srcY,
                               int srcWidth, int srcHeight, DWORD rop = SRCCOPY) const;
    void DrawOperationOnTarget(IWOXMemoryRC* target, const RECT& dest,
                               const WOXBitmapPaintInfo& record) const;

protected:
    void TakeOver(CWOX_DIBBase& other);

    BITMAPINFO* m_header = nullptr;
    uint8_t* m_bits = nullptr;
    uint32_t m_flags = 0;
    CString m_name;
    RECT m_rect{0, 0, 0, 0};
};

class CWOX_DIB : public CWOX_DIBBase {
public:
    CWOX_DIB() = default;
    // Deep copies of the whole source.
    CWOX_DIB(const CWOX_DIB& other);
    CWOX_DIB& operator=(const CWOX_DIB& other);
    ~CWOX_DIB() override = default;

    // Unscaled copy of sourceRect (required); name and rectangle follow the source.
    bool CopyFrom(const CWOX_DIBBase& source, const RECT* sourceRect);
    // The part scaled to the target size by tiling (WOXDIB_IMG_TILEX/TILEY) and/or resampling.
    bool CopyFrom(const CWOX_DIBBase& source, const RECT* sourceRect, int targetWidth, int targetHeight,
                  int mode, int interpolation);
    // Copies a packed DIB given as header and pixels; the caller's memory is not kept.
    bool LoadFromBitmap(const BITMAPINFO* header, const uint8_t* bits);
    // Pastes this bitmap's pixels into the destination at (x, y) without scaling.
    void PasteInto(CWOX_DIBBase& destination, int x, int y) const;
    // Chooses the reader by extension (.bmp, .jpg/.jpeg, .png); name and rectangle are set either way.
    bool LoadFile(const char* path);
    // Premultiplies a 32-bit picture once; false when it already is.
    bool PremultiplyAlpha();
};

// A picture with a mask of the same size: white where transparent, black where opaque.
class CWOX_AlphaDIB : public CWOX_DIB {
public:
    CWOX_AlphaDIB() = default;
    ~CWOX_AlphaDIB() override;
    void FreeBits();
    CWOX_DIB& GetImage() { return *this; }
    CWOX_DIB& GetMask() { return m_mask; }
    const CWOX_DIB& GetMask() const { return m_mask; }

    // Built with the drawing of bitmaps.
    int Draw(HDC dc, int x, int y) const;
    bool WriteToHBITMAP(CBitmap* target, int width, int height, COLORREF background) const;

private:
    CWOX_DIB m_mask;
};

// The figure of the memory report for GUI bitmaps; the library keeps no count.
inline size_t GetGuiBitmapMemoryInUse() {
    return 0;
}
