/*
 * Wraps packed bitmaps as IplImage headers over existing pixels; a picture with a separate alpha
 * plane is first merged into a 32-bit temporary. Translation and ReleaseIplImage form a pair: the
 * temporary from the first goes back to the second with the same picture and plane, and its bit
 * count tells how to undo the work. IsPlaneEmpty stands apart and scans a plane for a byte other
 * than 0.
 */
#include "frames/IplBridge.h"

#include "core/Logger.h"
#include "frames/bm_lpbi_pixels.h"
#include "imaging/RuviIpl.h"

namespace {

constexpr TMemoryType kTemporary = 12;

// The packed rule: behind the header and 4 x biClrUsed colour bytes.
BYTE* DefaultBits(BITMAPINFOHEADER* header) {
    return GetDIBBits(header);
}

} // namespace

// With an alpha plane the image works on the temporary's pixels, so edits reach the caller only
// through ReleaseIplImage. On the 8-bit path and the plain 24- or 32-bit path it points at the
// caller's bits, and edits land there at once.
IplImage* TranslateBitmapToIplImage(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader,
                                    BYTE* alphaBits, const RECT& region, BITMAPINFOHEADER** temporary) {
    // Cleared before the checks, so a failed call leaves the caller no temporary to hand back.
    if (temporary)
        *temporary = nullptr;
    if (!header || header->biWidth <= 0 || header->biHeight <= 0)
        return nullptr;
    if (!bits)
        bits = DefaultBits(header);
    bool clone = false;
    IplImage* image = nullptr;
    if (alphaHeader) {
        if (!temporary || header->biBitCount != 24 || alphaHeader->biWidth != header->biWidth ||
            alphaHeader->biHeight != header->biHeight)
            return nullptr;
        if (!alphaBits)
            alphaBits = DefaultBits(alphaHeader);
        BITMAPINFOHEADER* combined = CombineAlpha32(header, bits, alphaHeader, alphaBits);
        if (!combined)
            return nullptr;
        image = iplTranslateDIB(combined, &clone);
        if (!image) {
            FreeDIB(combined, kTemporary);
            return nullptr;
        }
        image->alphaChannel = 0;
        *temporary = combined;
    } else if (header->biBitCount == 8) {
        if (!temporary)
            return nullptr;
        BITMAPINFOHEADER* grey = AllocBitmapInfo(header->biWidth, header->biHeight, 8);
        if (!grey)
            return nullptr;
        image = iplTranslateDIB(grey, &clone);
        if (!image) {
            FreeBitmapInfo(grey);
            return nullptr;
        }
        // The caller's plane, not a copy.
        image->imageData = reinterpret_cast<char*>(bits);
        *temporary = grey;
    } else {
        if (header->biBitCount != 24 && header->biBitCount != 32)
            return nullptr;
        image = iplTranslateDIB(header, &clone);
        if (!image)
            return nullptr;
        // The bits may lie apart from the header, so the image is pointed at the ones in use here.
        image->imageData = reinterpret_cast<char*>(bits);
        if (header->biBitCount == 32)
            image->alphaChannel = 0;
    }
    const LONG width = header->biWidth, height = header->biHeight;
    if (region.left != 0 || region.top != 0 || region.right != width || region.bottom != height) {
        // The region counts rows from the top, the image from the bottom row, so the offset is
        // taken from region.bottom: at height 100, top 10 and bottom 30 give offset 70 and height
        // 20.
        image->roi = iplCreateROI(0, region.left, height - region.bottom, region.right - region.left,
                                  region.bottom - region.top);
        if (!image->roi)
            TraceLog("%s(%ld) TranslateBitmapToIplImage failed to create roi\n", __FILE__, int32_t(__LINE__));
    }
    return image;
}

IplImage* TranslateWholeBitmap(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader,
                               BYTE* alphaBits, BITMAPINFOHEADER** temporary) {
    if (!header)
        return nullptr;
    const RECT whole{0, 0, header->biWidth, header->biHeight};
    return TranslateBitmapToIplImage(header, bits, alphaHeader, alphaBits, whole, temporary);
}

void ReleaseIplImage(IplImage* image, BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader,
                     BYTE* alphaBits, BITMAPINFOHEADER* temporary) {
    // The 32-bit temporary holds the edited pixels, so the split must run before it is freed;
    // without both headers those edits are dropped. The 8-bit one needs no copy back.
    if (temporary && temporary->biBitCount == 32) {
        if (header && alphaHeader)
            SplitAlpha32(temporary, GetDIBBits(temporary), header, bits ? bits : DefaultBits(header),
                         alphaHeader, alphaBits ? alphaBits : DefaultBits(alphaHeader));
        FreeDIB(temporary, kTemporary);
    } else if (temporary) {
        FreeBitmapInfo(temporary);
    }
    if (!image)
        return;
    iplDeleteROI(image->roi);
    image->roi = nullptr;
    // The pixels belong to the caller or to the temporary freed above.
    image->imageData = nullptr;
    iplDeallocate(image, IPL_IMAGE_HEADER);
}

bool IsPlaneEmpty(const TPlaneDescriptor& plane) {
    if (plane.rows <= 0)
        return true;
    if (!plane.data || plane.bytesPerRow < 0)
        return true;
    for (LONG y = 0; y < plane.rows; ++y) {
        // The product is taken in 64 bits so that large planes do not overflow. Bytes between
        // bytesPerRow and rowStep are not looked at: with 3 and 4, row 2 covers bytes 8 to 10.
        const BYTE* row = plane.data + int64_t(y) * plane.rowStep;
        for (LONG x = 0; x < plane.bytesPerRow; ++x)
            if (row[x])
                return false;
    }
    return true;
}
