// Blank bitmaps and copies of parts of another bitmap: unscaled, tiled or resampled, and
// border-preserving.
#include "WOXDIBLoaders.h"
#include "WOXDIBPixels.h"

#include <cstring>

namespace {

// Room for a full table whatever the depth: 40 + 256 * 4 = 1064 bytes. Writers of bmiColors rely
// on this and limit themselves to 256 entries.
constexpr size_t kHeaderBytes = 40 + 256 * sizeof(RGBQUAD);

// Inverted rectangles count as empty too, so {10, 0, 5, 8} is as empty as {5, 0, 5, 8}.
bool EmptyRect(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

} // namespace

// Makes the blank that the copy functions below start from. It resets the record first, so flags a
// caller wants to add must be set after this call. A negative height is accepted and a zero width
// or height is not refused.
bool LoadDIBFromParams(WOXDIBData* record, int width, int height, int bitCount, int colourCount) {
    if (!record)
        return false;
    *record = WOXDIBData();
    record->flags = WOXDIB_FLAG_OWNED;
    // Widened before negating, because the lowest int has no positive counterpart in 32 bits.
    const int64_t absHeight = height < 0 ? -int64_t(height) : height;
    // The header has room for 256 colours; a blank of absurd size is refused before allocating.
    if (width < 0 || bitCount <= 0 || bitCount > 32 || colourCount < 0 || colourCount > 256)
        return FailDIBLoad(record, ERROR_INVALID_PARAMETER);
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes.
    const int64_t stride = ((int64_t(width) * bitCount + 31) / 32) * 4;
    // Counted in 4-byte units: a 5 by 3 picture of 24 bits without colours gives (0 + 3 * 4) * 4 +
    // 44 = 92 bytes, of which the rows take 48.
    const int64_t pixelBytes = (colourCount + absHeight * (stride / 4)) * 4 + 44;
    if (pixelBytes > WOXDIB_MAX_IMAGE_BYTES)
        return FailDIBLoad(record, ERROR_NOT_ENOUGH_MEMORY);
    record->header = static_cast<BITMAPINFO*>(AllocDIBMemory(kHeaderBytes));
    record->bits = static_cast<uint8_t*>(AllocDIBMemory(size_t(pixelBytes)));
    // Both blocks are stored in the record before this check, so if just one allocation worked,
    // FailDIBLoad still receives it.
    if (!record->header || !record->bits)
        return FailDIBLoad(record, ERROR_NOT_ENOUGH_MEMORY);
    BITMAPINFOHEADER& h = record->header->bmiHeader;
    SetDIBHeaderRGB(h, width, height, bitCount);
    h.biClrUsed = DWORD(colourCount);
    RGBQUAD* colours = record->header->bmiColors;
    // A grey ramp fills all 256 entries even when colourCount is 0; entry 128 becomes (128, 128,
    // 128). Callers with a table of their own write over its start.
    for (int i = 0; i < 256; ++i)
        colours[i].rgbBlue = colours[i].rgbGreen = colours[i].rgbRed = BYTE(i);
    return true;
}

bool woxlibs::graphics::CWOX_DIBLoaderFromParams::Load(WOXDIBData* record) {
    return LoadDIBFromParams(record, m_width, m_height, m_bitCount, m_colourCount);
}

// Copies a part pixel for pixel at the source's depth. The rectangle must have area and lie wholly
// inside the source; it is refused rather than clipped. Its rows count as GetRowPointer counts
// them, and the result has a positive height whichever way the source is stored.
bool CopyDIBRect(WOXDIBData* record, const CWOX_DIBBase* source, const RECT* rect) {
    if (!record)
        return false;
    *record = WOXDIBData();
    if (!source || !rect || source->IsEmpty())
        return FailDIBLoad(record, ERROR_INVALID_PARAMETER);
    const RECT r = *rect;
    if (r.left < 0 || r.top < 0 || r.right > source->GetWidth() || r.bottom > source->GetAbsHeight() ||
        EmptyRect(r))
        return FailDIBLoad(record, ERROR_INVALID_PARAMETER);
    const int bitCount = source->GetBitCount();
    const int pixelBytes = GetDIBChannelBytes(bitCount);
    const BITMAPINFOHEADER* sourceHeader = &source->GetHeader()->bmiHeader;
    const int colours = GetDIBPaletteSize(sourceHeader);
    // The column offset and row length below are whole bytes, so a depth for which
    // GetDIBChannelBytes gives 0 cannot be copied this way. More than 256 colours would not fit
    // the header block.
    if (pixelBytes == 0 || colours > 256)
        return FailDIBLoad(record, ERROR_NOT_SUPPORTED);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (!LoadDIBFromParams(record, width, height, bitCount, 0))
        return false;
    // Has to follow LoadDIBFromParams, which sets the flags afresh. Only the premultiplied bit is
    // inherited; the copy owns its memory whatever the source does.
    record->flags |= source->GetFlags() & WOXDIB_FLAG_PREMULTIPLIED;
    // The source's header and its whole colour table, then our own size. A source without a
    // colour table may end right after its header.
    std::memcpy(&record->header->bmiHeader, sourceHeader, sizeof(BITMAPINFOHEADER));
    std::memcpy(record->header->bmiColors, source->GetHeader()->bmiColors, size_t(colours) * sizeof(RGBQUAD));
    record->header->bmiHeader.biSize = 40;
    record->header->bmiHeader.biWidth = width;
    record->header->bmiHeader.biHeight = height;
    // The source's byte count described the whole picture; zero is allowed for uncompressed rows.
    record->header->bmiHeader.biSizeImage = 0;
    uint8_t* to = CWOX_DIBBase::GetRowPointer(record->header, record->bits, 0, height);
    const uint8_t* from = source->GetRowPointer(r.top);
    // The step is the signed distance between two neighbouring rows, so source and copy may run in
    // opposite directions and have different padding. With a single row there is no second one to
    // measure, and r.top + 1 could lie beyond the picture, so the step is 0.
    const int64_t toStep =
        height > 1 ? CWOX_DIBBase::GetRowPointer(record->header, record->bits, 1, height) - to : 0;
    const int64_t fromStep = height > 1 ? source->GetRowPointer(r.top + 1) - from : 0;
    // For columns 2 to 5 at 3 bytes a pixel, each row starts 6 bytes in and 9 bytes are taken;
    // padding is left out.
    CopyDIBRows(to, toStep, from + int64_t(r.left) * pixelBytes, fromStep, height,
                size_t(width) * size_t(pixelBytes));
    return true;
}

// Cuts the part out, optionally repeats it across and then down, and finally stretches or pastes
// the outcome into the record. A target size that is not positive, or that equals the part's,
// makes it a plain copy and the mode is ignored.
bool CopyDIBScaled(WOXDIBData* record, const CWOX_DIBBase* source, const RECT* rect, int targetWidth,
                   int targetHeight, int mode, int interpolation) {
    if (!record)
        return false;
    *record = WOXDIBData();
    if (!source || !rect)
        return FailDIBLoad(record, ERROR_INVALID_PARAMETER);
    const int partWidth = rect->right - rect->left, partHeight = rect->bottom - rect->top;
    if (targetWidth <= 0 || targetHeight <= 0 || (targetWidth == partWidth && targetHeight == partHeight))
        return CopyDIBRect(record, source, rect);

    // Working on a separate copy keeps pixels next to the rectangle out of the tiling and
    // resampling.
    CWOX_DIB part;
    if (!part.CopyFrom(*source, rect))
        return FailDIBLoad(record, GetLastError());
    if (!LoadDIBFromParams(record, targetWidth, targetHeight, source->GetBitCount(), 0))
        return false;
    // The part's colour table serves the target too.
    const int colours = GetDIBPaletteSize(&part.GetHeader()->bmiHeader);
    std::memcpy(record->header->bmiColors, part.GetHeader()->bmiColors, size_t(colours) * sizeof(RGBQUAD));
    // LoadDIBFromParams was given 0 colours, so the count must be carried over together with the
    // table.
    record->header->bmiHeader.biClrUsed = part.GetHeader()->bmiHeader.biClrUsed;
    record->flags |= source->GetFlags() & WOXDIB_FLAG_PREMULTIPLIED;

    // Points at the result of the latest stage. The two tiles are declared outside the branches
    // because block may still refer to them at the end.
    const CWOX_DIB* block = &part;
    CWOX_DIB strip, tiled;
    // The strip has the target's width but keeps the part's height. A part 10 wide on a target 25
    // wide is pasted at x = 0, 10 and 20, the last one reaching 5 columns past the edge.
    if (mode & WOXDIB_IMG_TILEX) {
        if (!strip.CreateBlank(targetWidth, partHeight, part.GetBitCount(), 0))
            return FailDIBLoad(record, ERROR_NOT_ENOUGH_MEMORY);
        std::memcpy(strip.GetHeader()->bmiColors, part.GetHeader()->bmiColors,
                    size_t(colours) * sizeof(RGBQUAD));
        for (int x = 0; x < targetWidth; x += partWidth)
            part.PasteInto(strip, x, 0);
        block = &strip;
    }
    // Repeats whatever the previous stage left, so with both tile flags whole strips are stacked,
    // and with this one alone the column stays as wide as the part.
    if (mode & WOXDIB_IMG_TILEY) {
        if (!tiled.CreateBlank(block->GetWidth(), targetHeight, part.GetBitCount(), 0))
            return FailDIBLoad(record, ERROR_NOT_ENOUGH_MEMORY);
        std::memcpy(tiled.GetHeader()->bmiColors, part.GetHeader()->bmiColors,
                    size_t(colours) * sizeof(RGBQUAD));
        for (int y = 0; y < targetHeight; y += partHeight)
            block->PasteInto(tiled, 0, y);
        block = &tiled;
    }
    // Wraps the record's own header and pixels, so drawing into target fills the record directly.
    CWOX_DIB target;
    target.Wrap(record->header, record->bits);
    // After tiling along one axis, that axis already has the target's size and stretching changes
    // just the other. Without this flag the block goes unscaled to the top-left corner, and a
    // smaller block leaves the remainder blank.
    if (mode & WOXDIB_IMG_STRETCH) {
        if (!block->ResizeTo(target, interpolation))
            return FailDIBLoad(record, ERROR_NOT_SUPPORTED);
    } else {
        block->PasteInto(target, 0, 0);
    }
    return true;
}

// Draws a frame-like picture at another size: s is the source part, b holds four border
// thicknesses rather than coordinates, and sideModes holds one mode per edge. Corners keep their
// size, edges vary along their length and the centre in both directions.
bool CopyDIBWithBorders(WOXDIBData* record, const CWOX_DIBBase* source, const RECT& s, const RECT& b, int w,
                        int h, int centreMode, const RECT& sideModes, int interpolation) {
    if (!record)
        return false;
    *record = WOXDIBData();
    if (!source)
        return FailDIBLoad(record, ERROR_INVALID_PARAMETER);
    if (w <= 0 || h <= 0 || (b.left == 0 && b.top == 0 && b.right == 0 && b.bottom == 0))
        return CopyDIBScaled(record, source, &s, w, h, centreMode, interpolation);
    if (!LoadDIBFromParams(record, w, h, source->GetBitCount(), 0))
        return false;
    record->flags |= source->GetFlags() & WOXDIB_FLAG_PREMULTIPLIED;
    CWOX_DIB target;
    target.Wrap(record->header, record->bits);

    struct Part {
        RECT from, to;
        int mode;
    };
    // With s = {0, 0, 30, 30}, borders of 10 and a 100 by 50 target, the centre {10, 10, 20, 20}
    // goes to {10, 10, 90, 40} and the left edge {0, 10, 10, 20} to {0, 10, 10, 40}. On a target
    // 15 wide the centre would span 10 to 5 and be skipped, while the corners overlap and the
    // later entry is drawn on top.
    const Part parts[] = {
        {{s.left + b.left, s.top + b.top, s.right - b.right, s.bottom - b.bottom},
         {b.left, b.top, w - b.right, h - b.bottom},
         centreMode},
        {{s.left, s.top + b.top, s.left + b.left, s.bottom - b.bottom},
         {0, b.top, b.left, h - b.bottom},
         sideModes.left},
        {{s.left + b.left, s.top, s.right - b.right, s.top + b.top},
         {b.left, 0, w - b.right, b.top},
         sideModes.top},
        {{s.right - b.right, s.top + b.top, s.right, s.bottom - b.bottom},
         {w - b.right, b.top, w, h - b.bottom},
         sideModes.right},
        {{s.left + b.left, s.bottom - b.bottom, s.right - b.right, s.bottom},
         {b.left, h - b.bottom, w - b.right, h},
         sideModes.bottom},
        // Corners, unscaled: top-left, top-right, bottom-right, bottom-left.
        {{s.left, s.top, s.left + b.left, s.top + b.top}, {0, 0, b.left, b.top}, 0},
        {{s.right - b.right, s.top, s.right, s.top + b.top}, {w - b.right, 0, w, b.top}, 0},
        {{s.right - b.right, s.bottom - b.bottom, s.right, s.bottom}, {w - b.right, h - b.bottom, w, h}, 0},
        {{s.left, s.bottom - b.bottom, s.left + b.left, s.bottom}, {0, h - b.bottom, b.left, h}, 0},
    };
    // A part is copied only when both its rectangles have area (a zero border makes its strips empty).
    for (const Part& part : parts)
        if (!EmptyRect(part.from) && !EmptyRect(part.to))
            target.CopyPartInto(*source, part.from, part.to, part.mode, interpolation);
    return true;
}

// Keeps the pointers, not what they point to: the source, both rectangles and the side modes must
// stay alive and unchanged until Load has run.
woxlibs::graphics::CWOX_DIBLoaderFromDIB::CWOX_DIBLoaderFromDIB(const CWOX_DIBBase* source,
                                                                const RECT* sourceRect, int targetWidth,
                                                                int targetHeight, int mode,
                                                                const RECT* sideModes, const RECT* borders,
                                                                int interpolation)
    : m_source(source), m_sourceRect(sourceRect), m_targetWidth(targetWidth), m_targetHeight(targetHeight),
      m_mode(mode), m_sideModes(sideModes), m_borders(borders), m_interpolation(interpolation) {}

// A zero in either target dimension means a copy at the original size, in which case borders and
// modes play no part.
bool woxlibs::graphics::CWOX_DIBLoaderFromDIB::Load(WOXDIBData* record) {
    if (m_targetWidth == 0 || m_targetHeight == 0)
        return CopyDIBRect(record, m_source, m_sourceRect);
    if (!m_borders)
        return CopyDIBScaled(record, m_source, m_sourceRect, m_targetWidth, m_targetHeight, m_mode,
                             m_interpolation);
    const RECT sourceRect = m_sourceRect ? *m_sourceRect : RECT{0, 0, 0, 0};
    // The RECT carries modes here, not coordinates; without separate side modes all four edges
    // follow the centre's.
    const RECT sideModes = m_sideModes ? *m_sideModes : RECT{m_mode, m_mode, m_mode, m_mode};
    return CopyDIBWithBorders(record, m_source, sourceRect, *m_borders, m_targetWidth, m_targetHeight, m_mode,
                              sideModes, m_interpolation);
}
