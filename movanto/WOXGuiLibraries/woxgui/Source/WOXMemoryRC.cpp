// The control render context: a 32-bit DIB section in a memory DC, made on first use.
#include "WOXMemoryRC.h"

CWOXControlRC::CWOXControlRC(int width, int height) : m_nWidth(width), m_nHeight(height) {}

CWOXControlRC::~CWOXControlRC() {
    Release();
}

void CWOXControlRC::Release() {
    if (m_dc.GetSafeHdc() && m_hPrevious)
        ::SelectObject(m_dc.GetSafeHdc(), m_hPrevious);
    m_dc.DeleteDC();
    if (m_hBitmap)
        ::DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
    m_hPrevious = nullptr;
    m_pBits = nullptr;
}

void CWOXControlRC::SetSize(int width, int height) {
    Release();
    m_nWidth = width;
    m_nHeight = height;
}

CDC* CWOXControlRC::GetDC() {
    if (m_pBits)
        return &m_dc;
    if (m_nWidth <= 0 || m_nHeight <= 0)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = m_nWidth;
    info.bmiHeader.biHeight = -m_nHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (!m_dc.CreateCompatibleDC(nullptr))
        return nullptr;
    void* bits = nullptr;
    m_hBitmap = ::CreateDIBSection(m_dc.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_hBitmap || !bits) {
        Release();
        return nullptr;
    }
    m_pBits = static_cast<uint8_t*>(bits);
    m_hPrevious = ::SelectObject(m_dc.GetSafeHdc(), m_hBitmap);
    return &m_dc;
}

bool CWOXControlRC::HasPerPixelAlpha() const {
    return m_bPerPixelAlpha || !m_pBits;
}

BOOL CWOXControlRC::Blit(CDC* destination, const RECT& destRect, const WOXControlRCBlitParams& params) {
    HDC target = destination ? destination->GetSafeHdc() : nullptr;
    if (!target || !m_pBits || params.mode == WOXRC_BLIT_NONE)
        return FALSE;
    const int width = destRect.right - destRect.left;
    const int height = destRect.bottom - destRect.top;
    if (width <= 0 || height <= 0)
        return FALSE;
    ::GdiFlush();
    if (params.mode == WOXRC_BLIT_ALPHA) {
        BLENDFUNCTION blend{};
        blend.BlendOp = AC_SRC_OVER;
        blend.SourceConstantAlpha = params.alpha;
        blend.AlphaFormat = AC_SRC_ALPHA;
        return ::AlphaBlend(target, destRect.left, destRect.top, width, height, m_dc.GetSafeHdc(), 0, 0,
                            m_nWidth, m_nHeight, blend);
    }
    return ::BitBlt(target, destRect.left, destRect.top, width, height, m_dc.GetSafeHdc(), 0, 0, SRCCOPY);
}
