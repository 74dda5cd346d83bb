// A skin picture with its paint record: loading copies the part of the skin bitmap, drawing goes
// plainly, through the record, or through an off-screen layer of a fixed size.
#include "WOXSkinImage.h"

#include "WOXBlitPaintInfo.h"
#include "WOXDIB.h"
#include "WOXMemoryLayer.h"

#include <algorithm>
#include <new>

CWOXImage::~CWOXImage() {
    Free();
}

void CWOXImage::Free() {
    delete m_pPicture;
    m_pPicture = nullptr;
    delete m_pRecord;
    m_pRecord = nullptr;
}

bool CWOXImage::Load(const CWOX_DIBBase* source, const RECT& sourceRect, const WOXBitmapPaintInfo* record) {
    if (!source)
        return false;
    Free();
    m_pPicture = new (std::nothrow) CWOX_DIB;
    if (!m_pPicture || !m_pPicture->CopyFrom(*source, &sourceRect))
        return false;
    if (!record)
        return true;
    m_pRecord = new (std::nothrow) WOXBitmapPaintInfo(*record);
    if (!m_pRecord)
        return false;
    // The record addresses the copy now, not the skin bitmap it was read for.
    m_pRecord->source = RECT{0, 0, m_pPicture->GetWidth(), m_pPicture->GetAbsHeight()};
    return true;
}

void CWOXImage::Draw(HDC dc, const RECT& dest, const RECT* layerRect) const {
    if (!dc || !m_pPicture || m_pPicture->IsEmpty())
        return;
    const int destWidth = dest.right - dest.left;
    const int destHeight = dest.bottom - dest.top;
    if (!m_pRecord) {
        // Only the picture's own pixels: a larger destination is not filled from outside it.
        const int width = std::min(destWidth, m_pPicture->GetWidth());
        const int height = std::min(destHeight, m_pPicture->GetAbsHeight());
        if (width <= 0 || height <= 0)
            return;
        // The top rows of a bottom-up picture are its last rows in DIB coordinates.
        const int srcY = m_pPicture->GetHeight() > 0 ? m_pPicture->GetAbsHeight() - height : 0;
        m_pPicture->DrawPart(dc, dest.left, dest.top, width, height, 0, srcY);
        return;
    }
    if (!layerRect) {
        m_pPicture->DrawOperation(dc, dest, *m_pRecord);
        return;
    }
    const int layerWidth = layerRect->right - layerRect->left;
    const int layerHeight = layerRect->bottom - layerRect->top;
    if (layerWidth <= 0 || layerHeight <= 0)
        return;
    CWOXDCLayer layer(dc, RECT{0, 0, layerWidth, layerHeight}, false);
    if (!layer.IsReady())
        return;
    const RECT area{0, 0, layerWidth, layerHeight};
    m_pPicture->DrawOperation(layer.GetLayerDC(), area, *m_pRecord);
    const int width = std::min(destWidth, layerWidth);
    const int height = std::min(destHeight, layerHeight);
    if (width > 0 && height > 0)
        ::BitBlt(dc, dest.left, dest.top, width, height, layer.GetLayerDC(), 0, 0, SRCCOPY);
    layer.Release();
}
