// The program's bitmap object: one packed bitmap (header, colour table and bottom-up rows in one
// block of memory type 41 "DIB") with creation, loading from BMP, bitmap resources and JPEG
// files, copies, blends, tints and drawing into device contexts. CLayerDIB adds a device copy of
// the picture in a memory layer for pictures that are painted often.
//
// Coordinates of the copy and blend operations are top-down; DrawColorKeyed counts source rows
// from the bottom as the packed bitmap stores them. Every operation refuses bad arguments with
// false and keeps the held bitmap, except a failed LoadBMP, which leaves the object empty.
#pragma once

#include "frames/bm_lpbi.h"

#include <afx.h>
#include <afxctl.h>
#include <afxmt.h>
#include <afxgdi.h>
#include <windows.h>

#include <cstdint>

class CWOXDCLayer;

// The blend and colour-key entry points of the platform, probed once for all bitmap objects:
// the first reference probes, the last one deletes the shared object.
class CSystemDrawCapabilities {
public:
    using AlphaBlendProc = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
    using TransparentBltProc = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, UINT);

    CSystemDrawCapabilities() = default;
    CSystemDrawCapabilities(const CSystemDrawCapabilities&) = delete;
    CSystemDrawCapabilities& operator=(const CSystemDrawCapabilities&) = delete;
    virtual ~CSystemDrawCapabilities() = default;
    virtual LONG AddRef();
    // Deletes the object when the count reaches 0; the count after the release.
    virtual LONG Release();
    virtual void Probe();
    virtual bool HasTransparentBlt() const { return m_pfnTransparentBlt != nullptr; }
    virtual bool HasAlphaBlend() const { return m_pfnAlphaBlend != nullptr; }

    AlphaBlendProc GetAlphaBlend() const { return m_pfnAlphaBlend; }
    TransparentBltProc GetTransparentBlt() const { return m_pfnTransparentBlt; }

private:
    volatile LONG m_cRef = 0;
    AlphaBlendProc m_pfnAlphaBlend = nullptr;
    TransparentBltProc m_pfnTransparentBlt = nullptr;
};

// The shared object while any bitmap object exists, else null.
CSystemDrawCapabilities* GetSystemDrawCapabilities();

class CDIB : public CObject {
    DECLARE_DYNAMIC(CDIB)

public:
    CDIB();
    // A copy of the other's whole packed block; an empty or null source gives an empty bitmap.
    explicit CDIB(const CDIB* other);
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;
    ~CDIB() override;

    virtual LONG GetWidth() const;
    virtual LONG GetHeight() const;
    virtual WORD GetBitCount() const;
    virtual LONG GetStride() const;
    virtual DWORD GetImageSize();
    virtual DWORD GetPackedSize();
    // 24-bit pictures only: the pixel (x, y), y counted from the top; null otherwise or outside.
    virtual BYTE* GetPixelAddress(LONG x, LONG y);
    virtual DWORD GetColorCount() const;
    virtual bool CreateFromRect(const RECT& rect, WORD bitCount, DWORD colours);
    // Colour table and pixels are not initialised.
    virtual bool Create(LONG width, LONG height, WORD bitCount, DWORD colours);
    virtual void Free();
    // Takes ownership of a block allocated with CoreAlloc under memory type 41.
    virtual void Attach(BITMAPINFOHEADER* packed);
    virtual BITMAPINFOHEADER* Detach();
    virtual bool CreateFromHeader(const BITMAPINFOHEADER* header, const BYTE* bits);
    // Key as 0x00RRGGBB, colour as COLORREF, weight 0..1 (1 keeps the source).
    virtual bool TintFrom(const CDIB* source, DWORD key, COLORREF colour, double weight);
    virtual bool CopyRectFrom(const BITMAPINFOHEADER* source, const RECT& sourceRect, POINT destination);
    virtual bool BlendMasked(const BITMAPINFOHEADER* source, const RECT& sourceRect,
                             const BITMAPINFOHEADER* mask, POINT maskPoint, POINT destination,
                             bool premultiplied);
    // A BMP file from the file's current position: 1, 4, 8, 16, 24 or 32 bits, info or core
    // header, uncompressed rows or RLE8/RLE4 data (decoded); sizes, colour count and offsets are
    // checked against the file before anything is allocated.
    virtual bool LoadBMP(CFile& file);
    // The RT_BITMAP resource of the class library's resource module: uncompressed rows of 1 to
    // 32 bits with a bottom-up picture; false when it is missing, compressed or shorter than its
    // header says.
    virtual bool LoadFromResource(LPCSTR name);
    virtual bool LoadJPEG(const char* path);
    // The given rows become the bottom rows and this picture's rows the upper ones.
    virtual bool AppendRows(const BITMAPINFOHEADER* header, const BYTE* bits);
    virtual bool AppendDIB(const CDIB* other);
    virtual bool Resize(LONG width, LONG height);
    virtual int StretchDraw(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                            int sourceWidth, int sourceHeight);
    virtual int Draw(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, bool whole);
    virtual int DrawAt(HDC dc, int x, int y);
    virtual bool DrawColorKeyed(HDC dc, int x, int y, int sourceX, int sourceY, int width, int height,
                                COLORREF key);
    // Through the shared DrawDib handle: the source rectangle scaled bilinearly into a temporary
    // 24-bit picture first when the sizes differ; the whole picture stretched into the width and
    // height or the rectangle. Nothing for empty sizes, no device context or no picture.
    virtual bool DrawDibScaled(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                               int sourceWidth, int sourceHeight);
    virtual bool DrawDibStretched(HDC dc, int x, int y, int width, int height);
    virtual bool DrawDibToRect(HDC dc, const RECT& rect);
    // A device copy of the picture drawn leaving the key colour out.
    virtual bool DrawTransparent(HDC dc, int x, int y, COLORREF key);
    virtual int DrawGrey(HDC dc, int x, int y);
    // The disabled look of 24- and 32-bit pictures: grey levels lifted halfway toward white,
    // written into the device's block in one pass; other pictures as DrawGrey.
    virtual bool DrawGreyed(HDC dc, int x, int y);
    // Onto the whole screen: grey levels for 8-bit pictures, the picture itself otherwise.
    virtual int DrawToScreen(int x, int y);
    // 24-bit only: mode 1 grey (mean of the three bytes), mode 2 every byte halved.
    virtual void Desaturate(int mode);

    BITMAPINFOHEADER* GetHeader() const { return m_lpbi; }
    CSystemDrawCapabilities* GetCapabilities() const { return m_pCaps; }
    BYTE* GetBits() const;
    bool IsEmpty() const { return m_lpbi == nullptr; }
    // To be called after the pixels were written through GetBits or GetPixelAddress.
    void PixelsChanged() { BitmapChanged(); }

protected:
    // Every change of the held bitmap or its pixels ends here.
    virtual void BitmapChanged() {}
    void Replace(BITMAPINFOHEADER* packed);

    BITMAPINFOHEADER* m_lpbi = nullptr;
    CSystemDrawCapabilities* m_pCaps = nullptr;
};

class CLayerDIB : public CDIB {
    DECLARE_DYNAMIC(CLayerDIB)

public:
    CLayerDIB();
    ~CLayerDIB() override;

    bool CreateFromRect(const RECT& rect, WORD bitCount, DWORD colours) override;
    int StretchDraw(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                    int sourceHeight) override;
    int DrawAt(HDC dc, int x, int y) override;
    bool DrawColorKeyed(HDC dc, int x, int y, int sourceX, int sourceY, int width, int height,
                        COLORREF key) override;

    // Builds the layer when there is none for the current picture; true when it was (re)built.
    bool EnsureLayer();
    bool HasLayer() const { return m_pLayer != nullptr; }
    const RECT& GetCreateRect() const { return m_rcCreate; }

protected:
    // The layer copies the picture, so any change of the picture drops it.
    void BitmapChanged() override;

private:
    void DropLayer();

    CWOXDCLayer* m_pLayer = nullptr;
    RECT m_rcCreate{0, 0, 0, 0};
};

// Creates a CLayerDIB (layer flag) or a CDIB, hands it out through out in every case, and loads
// the BMP file at the path (relative: below the program folder); when it cannot be opened the
// ".jpg" file of the same name is tried, and its failure is shown to the user.
bool LoadDIBFromFile(const char* path, CDIB** out, bool relative, bool layer);

// A static control that paints its icon at (0, 0) in the icon's own size.
class CIconStatic : public CStatic {
    DECLARE_DYNAMIC(CIconStatic)

public:
    CIconStatic() = default;
    ~CIconStatic() override = default;
    // The icon stays the caller's; the control is repainted.
    void SetIconHandle(HICON icon);
    HICON GetIconHandle() const { return m_hIcon; }

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    HICON m_hIcon = nullptr;
};

// Draws the source rectangle of a packed bitmap (bits at byte 40) into the destination
// rectangle of a new device bitmap of width x height compatible with the target, filled with
// the background first. The caller owns the result; null without a target or for an empty size.
CBitmap* RenderDIBToDeviceBitmap(HDC target, int width, int height, BITMAPINFOHEADER* header,
                                 const RECT& source, const RECT& destination, COLORREF background);

class CWOX_DIB;
// Writes the GUI bitmap by the file's extension: ".bmp" as a BMP file, ".jpg" or ".jpeg" as JPEG;
// the path is built as LoadDIBFromFile builds it. False for an empty path, a null or empty
// bitmap, another extension or a failed write.
bool SaveWoxDIBToFile(const char* path, const CWOX_DIB* dib, bool relative);

// The message shown when neither file can be read.
#define IDS_BITMAP_LOAD_FAILED 1753
