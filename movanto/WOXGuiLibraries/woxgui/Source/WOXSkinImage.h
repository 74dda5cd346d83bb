// A skin picture cut out of a larger skin bitmap, with the paint record that says how it is
// drawn (borders, tiling, stretching, transparency, alpha).
#pragma once

#include "Forward.h"

#include <windows.h>

class CWOXImage {
public:
    CWOXImage() = default;
    CWOXImage(const CWOXImage&) = delete;
    CWOXImage& operator=(const CWOXImage&) = delete;
    virtual ~CWOXImage();

    // Copies sourceRect of the source unscaled and the record (if any), whose source rectangle
    // then covers the whole copy. False for a null source (nothing changes) or a failed copy (the
    // image is left with an empty picture and no record).
    bool Load(const CWOX_DIBBase* source, const RECT& sourceRect, const WOXBitmapPaintInfo* record);
    void Free();
    // Without a record: an unscaled copy of the picture's top-left part. With a record: the
    // record's drawing at the destination, or, given a layer rectangle, drawn at the layer's
    // size off screen and copied unscaled to the destination.
    void Draw(HDC dc, const RECT& dest, const RECT* layerRect) const;

    const CWOX_DIB* GetPicture() const { return m_pPicture; }
    const WOXBitmapPaintInfo* GetRecord() const { return m_pRecord; }

private:
    CWOX_DIB* m_pPicture = nullptr;
    WOXBitmapPaintInfo* m_pRecord = nullptr;
};
