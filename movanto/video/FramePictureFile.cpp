/*
 * Renders one frame of an arrangement through the video engine as RGB24, checks that the frame has
 * the requested form, converts it to a 32-bit surface and saves that as PNG. Each failure puts its
 * reason in why, which must not be null; success leaves it untouched.
 */
#include "video/FramePictureFile.h"

#include "frames/MediaSubtypes.h"
#include "model/ModelWalk.h"
#include "model/records/ProjektInfo.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"
#include "video/VideoFrameAllocator.h"

#include <win32/png.h>

#include <cstdlib>

bool WriteArrangementFramePng(ProjektInfo* p, int32_t position, const std::string& path, std::string* why) {
    if (!modelwalk::IsArrangement(p)) {
        *why = "the project is no arrangement";
        return false;
    }
    const SIZE size{p->pi_Res[0], p->pi_Res[1]};
    if (size.cx <= 0 || size.cy <= 0) {
        *why = "the arrangement has no picture size";
        return false;
    }
    VideoFrameRequest request{};
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, size,
                          p->pi_AspectRatio > 0 ? p->pi_AspectRatio : -1.0, 0);
    IWOXVideoAllocator* allocator = nullptr;
    if (FAILED(GetGlobalVideoAllocator(&allocator)) || !allocator) {
        *why = "no video frames can be had";
        return false;
    }
    IWOXVideoFrame* frame = GetVideoFrameFromVIP(p, position, &request, 0, allocator, nullptr);
    // The allocator is needed only for the call above, so its reference is given back before the
    // result is checked and no exit can miss it.
    allocator->Release();
    if (!frame) {
        *why = "the video engine rendered no frame at " + std::to_string(position);
        return false;
    }
    const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    const uint8_t* bits = frame->GetBits();
    bool ok = h && bits && h->biBitCount == 24 && h->biWidth == size.cx && std::abs(h->biHeight) == size.cy;
    if (ok) {
        const int stride = (size.cx * 3 + 3) & ~3;
        win32::Surface surface(size.cx, size.cy);
        for (int y = 0; y < size.cy; ++y) {
            // A positive height means the bottom row is stored first: with 4 rows, picture row 0
            // is stored row 3.
            const uint8_t* row = bits + size_t(h->biHeight > 0 ? size.cy - 1 - y : y) * stride;
            uint32_t* out = surface.row(y);
            // Stored bytes are blue, green, red; 10, 20, 30 become 0xFF1E140A with full alpha.
            for (int x = 0; x < size.cx; ++x)
                out[x] =
                    0xFF000000u | uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
        }
        ok = win32::SaveSurfacePng(surface, path);
        if (!ok)
            *why = path + ": could not be written";
    } else {
        *why = "the video engine's frame is not a 24-bit picture of the arrangement's size";
    }
    // bits points into the frame, so it is released only after the copy.
    frame->Release();
    return ok;
}
