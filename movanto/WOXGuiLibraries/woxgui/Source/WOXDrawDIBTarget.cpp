// Bitmap draws onto a control's surface: the surface turns transparent when the picture carries
// premultiplied alpha, then the picture is drawn into its device context.
#include "WOXBlitPaintInfo.h"
#include "WOXDIB.h"
#include "WOXMemoryRC.h"

namespace {

// The target's device context after marking its per-pixel alpha; null when there is nothing to draw on.
HDC PrepareTarget(IWOXMemoryRC* target, const CWOX_DIBBase& picture) {
    if (!target)
        return nullptr;
    target->SetTransparent(picture.IsPremultiplied());
    CDC* dc = target->GetDC();
    return dc ? dc->GetSafeHdc() : nullptr;
}

} // namespace

void CWOX_DIBBase::DrawOnTarget(IWOXMemoryRC* target, int x, int y, DWORD rop) const {
    if (HDC dc = PrepareTarget(target, *this))
        Draw(dc, x, y, rop);
}

void CWOX_DIBBase::DrawPartOnTarget(IWOXMemoryRC* target, int x, int y, int width, int height, int srcX,
                                    int srcY) const {
    if (HDC dc = PrepareTarget(target, *this))
        DrawPart(dc, x, y, width, height, srcX, srcY);
}

void CWOX_DIBBase::DrawStretchedOnTarget(IWOXMemoryRC* target, int x, int y, int width, int height, int srcX,
                                         int srcY, int srcWidth, int srcHeight, DWORD rop) const {
    if (HDC dc = PrepareTarget(target, *this))
        DrawStretched(dc, x, y, width, height, srcX, srcY, srcWidth, srcHeight, rop);
}

void CWOX_DIBBase::DrawOperationOnTarget(IWOXMemoryRC* target, const RECT& dest,
                                         const WOXBitmapPaintInfo& record) const {
    if (HDC dc = PrepareTarget(target, *this))
        DrawOperation(dc, dest, record);
}
