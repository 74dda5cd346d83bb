// Blit-option records turned into the library's paint requests.
#include "WOXGenericOptionsBlit.h"

#include "WOXDIB.h"
#include "WOXMemoryRC.h"

namespace {

int32_t SideMode(int32_t side, uint16_t defaultMode) {
    return side != 0 ? side : int32_t(defaultMode);
}

} // namespace

WOXBitmapPaintInfo MakePaintInfo(const tagsWOXGUIGenericOptions& options) {
    WOXBitmapPaintInfo info;
    info.flags = options.flags;
    info.source = options.source.ToRECT();
    info.inner = options.centre.ToRECT();
    info.borders = options.borders.ToRECT();
    info.left = SideMode(options.sideModes.left, options.defaultMode);
    info.top = SideMode(options.sideModes.top, options.defaultMode);
    info.right = SideMode(options.sideModes.right, options.defaultMode);
    info.bottom = SideMode(options.sideModes.bottom, options.defaultMode);
    info.center = options.centreMode;
    info.ROP = options.rasterOperation ? options.rasterOperation : SRCCOPY;
    info.transparency = options.colourKey;
    info.alpha = options.alpha;
    return info;
}

bool DrawWithOptions(const CWOX_DIBBase& bitmap, HDC dc, const RECT& rect,
                     const tagsWOXGUIGenericOptions& options) {
    if (!dc || bitmap.IsEmpty())
        return false;
    return bitmap.DrawOperationTransparent(dc, rect, MakePaintInfo(options)) != FALSE;
}

bool DrawByRecipe(const CWOX_DIBBase& bitmap, IWOXMemoryRC* surface, const RECT& rect,
                  tagsWOXGUIGenericOptions& options) {
    if (!surface || bitmap.IsEmpty())
        return false;
    surface->SetTransparent(bitmap.IsPremultiplied());
    CDC* dc = surface->GetDC();
    if (!dc || !dc->GetSafeHdc())
        return false;
    CWOXRect source = options.source;
    if (source.IsEmpty())
        source = CWOXRect{0, 0, bitmap.GetWidth(), bitmap.GetAbsHeight()};
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    bool drawn;
    if (source.left == 0 && source.top == 0 && width == source.Width() && height == source.Height()) {
        drawn = bitmap.IsPremultiplied()
                    ? bitmap.AlphaDraw(dc->GetSafeHdc(), rect.left, rect.top, width, height, 0, 0, width,
                                       height, 255) != 0
                    : bitmap.DrawPart(dc->GetSafeHdc(), rect.left, rect.top, width, height, 0, 0) != 0;
    } else {
        drawn = bitmap.DrawOperation(dc->GetSafeHdc(), rect, MakePaintInfo(options)) != FALSE;
    }
    options.lastRect = CWOXRect{rect.left, rect.top, rect.right, rect.bottom};
    return drawn;
}
