// Off-screen render contexts of controls that draw through the dialog's drawing manager: a
// surface with its device context, a mark for premultiplied per-pixel alpha and the copy onto
// the dialog.
#pragma once

#include <afxwin.h>

#include <cstdint>

// Blit modes of WOXControlRCBlitParams.
constexpr int32_t WOXRC_BLIT_COPY = 1;  // BitBlt SRCCOPY (also every unknown mode)
constexpr int32_t WOXRC_BLIT_ALPHA = 3; // AlphaBlend, constant alpha and per-pixel source alpha
constexpr int32_t WOXRC_BLIT_NONE = 4;  // draws nothing

struct WOXControlRCBlitParams {
    int32_t mode = WOXRC_BLIT_COPY;
    uint8_t alpha = 255;
};

class IWOXMemoryRC {
public:
    virtual ~IWOXMemoryRC() = default;
    // Copies the whole surface onto destRect of the destination (stretched by mode 3 when the
    // sizes differ). FALSE when nothing was drawn.
    virtual BOOL Blit(CDC* destination, const RECT& destRect, const WOXControlRCBlitParams& params) = 0;
    // The surface's device context, made on first use; null when there is no surface.
    virtual CDC* GetDC() = 0;
    // Whether what is drawn into the surface carries premultiplied alpha.
    virtual void SetPerPixelAlpha(bool perPixelAlpha) = 0;
    // True when the mark is set or there is no surface yet.
    virtual bool HasPerPixelAlpha() const = 0;
};

// A 32-bit top-down DIB section of a fixed size in a memory DC. A size that is not positive
// gives no surface.
class CWOXControlRC : public IWOXMemoryRC {
public:
    CWOXControlRC() = default;
    CWOXControlRC(int width, int height);
    CWOXControlRC(const CWOXControlRC&) = delete;
    CWOXControlRC& operator=(const CWOXControlRC&) = delete;
    ~CWOXControlRC() override;

    BOOL Blit(CDC* destination, const RECT& destRect, const WOXControlRCBlitParams& params) override;
    CDC* GetDC() override;
    void SetPerPixelAlpha(bool perPixelAlpha) override { m_bPerPixelAlpha = perPixelAlpha; }
    bool HasPerPixelAlpha() const override;

    // Frees the surface; the next GetDC makes one of the new size.
    void SetSize(int width, int height);
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    bool HasSurface() const { return m_pBits != nullptr; }
    // Pixel rows of the surface (BGRA, top row first); null without a surface.
    uint8_t* GetBits() const { return m_pBits; }
    void Release();

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bPerPixelAlpha = false;
    CDC m_dc;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hPrevious = nullptr;
    uint8_t* m_pBits = nullptr;
};
