// Shortening a text to the width it takes in a device context.
#include "model/ModelMessages.h"

#include "win32/gdi.h"

namespace {

int DcTextWidth(const char* text, int length, void* context) {
    SIZE size{0, 0};
    if (!GetTextExtentPoint32A(static_cast<HDC>(context), text, length, &size))
        return 0;
    return size.cx;
}

} // namespace

void FitTextWithEllipsis(HDC dc, CString& text, int maxWidth, BOOL fromStart) {
    if (!dc)
        return;
    FitTextWithEllipsisBy(text, maxWidth, fromStart, DcTextWidth, dc);
}
