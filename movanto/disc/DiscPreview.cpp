/*
 * Shows one frame of an arrangement in a bitmap supplied by the caller. The layout step fits a
 * frame of the arrangement's aspect ratio into the requested rectangle and yields the frame size
 * plus matching source and target rectangles. The frame is then rendered at that size, copied
 * across and released. A refusal at any step leaves the result at failure, which is logged and
 * mapped for the component.
 */
#include "disc/DiscPreview.h"

#include "disc/DiscChapters.h"
#include "disc/DiscConversion.h"
#include "disc/DiscMaker.h"
#include "frames/VideoFrame.h"
#include "frames/bm_lpbi_scale.h"
#include "model/ProjektConstruction.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"

#include <algorithm>
#include <cstdlib>

namespace {

int32_t RoundUp4(int32_t v) {
    return (v + 3) & ~3;
}

// One dimension: a smaller frame goes in the middle of the target (counted from 0), a larger one
// gives its middle part.
void Place(int32_t targetFrom, int32_t targetSize, int32_t frameSize, LONG* targetLow, LONG* targetHigh,
           LONG* sourceLow, LONG* sourceHigh) {
    if (frameSize < targetSize) {
        *targetLow = (targetSize - frameSize) / 2;
        *targetHigh = *targetLow + frameSize;
        *sourceLow = 0;
        *sourceHigh = frameSize;
    } else {
        *targetLow = targetFrom;
        *targetHigh = targetFrom + targetSize;
        *sourceLow = (frameSize - targetSize) / 2;
        *sourceHigh = *sourceLow + targetSize;
    }
}

} // namespace

bool LayoutShownFrame(int32_t left, int32_t top, int32_t right, int32_t bottom, double aspect,
                      TShownFrameLayout* layout) {
    const int32_t w = right - left, h = bottom - top;
    if (!layout || aspect <= 0.0 || w < 2 || h < 2)
        return false;
    // Width and height were measured before this, so a rectangle from -10 to 390 keeps its 400
    // pixels and starts at 0 instead of being cut.
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    // An area wider than the aspect is bound by its height: 400x200 at 4:3 gives height 200 and
    // width 266, rounded up to 268, placed from 66 to 334.
    if (static_cast<double>(w) / h > aspect) {
        layout->frameHeight = RoundUp4(h);
        layout->frameWidth = RoundUp4(static_cast<int32_t>(layout->frameHeight * aspect));
    } else {
        layout->frameWidth = RoundUp4(w);
        layout->frameHeight = RoundUp4(static_cast<int32_t>(layout->frameWidth / aspect));
    }
    // Rounding up can make the frame larger than the area: a width of 402 becomes 404, and columns
    // 1 to 403 are shown.
    Place(left, w, layout->frameWidth, &layout->target.left, &layout->target.right, &layout->source.left,
          &layout->source.right);
    Place(top, h, layout->frameHeight, &layout->target.top, &layout->target.bottom, &layout->source.top,
          &layout->source.bottom);
    return true;
}

// The caller owns the returned frame and must release it; null means refused arguments or a failed
// rendering.
IWOXVideoFrame* RenderDiscFrame(ProjektInfo* a, int64_t position, int32_t width, int32_t height) {
    if (!a || !IsValidProjekt(a) || width < 2 || height < 2)
        return nullptr;
    VideoFrameRequest format;
    InitProjectFrameRequestRGB24(&format, a, width, height);
    return GetVideoFrameFromVIPDefault(a, static_cast<int32_t>(std::clamp<int64_t>(position, 0, INT32_MAX)),
                                       &format, 16, nullptr);
}

int32_t CBShowFrame(void* arrangement, TFrameRequest* request) {
    auto* a = static_cast<ProjektInfo*>(arrangement);
    HRESULT hr = E_FAIL;
    TShownFrameLayout layout{};
    if (request && a && IsValidProjekt(a) && request->bitmap && request->bits &&
        LayoutShownFrame(request->left, request->top, request->right, request->bottom, a->pi_AspectRatio, &layout)) {
        if (IWOXVideoFrame* frame = RenderDiscFrame(a, DiscTimeToSamples(request->time, a), layout.frameWidth,
                                                    layout.frameHeight)) {
            BITMAPINFOHEADER* header = frame->GetBitmapInfo();
            const BYTE* bits = frame->GetBits();
            // Both rectangles have equal sizes, so the pixels are copied unscaled.
            if (header && bits &&
                StretchNearest24(static_cast<BITMAPINFOHEADER*>(request->bitmap), static_cast<BYTE*>(request->bits),
                                 &layout.target, header, bits, &layout.source))
                hr = S_OK;
            frame->Release();
        }
    }
    if (hr != S_OK)
        LogDiscMaker("%s failed", "CBShowFrame");
    return MapResultForComponent(hr);
}
