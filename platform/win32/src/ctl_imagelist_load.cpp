// Image lists made from one bitmap: the program's bitmap resource (or a BMP file) cut into
// images of the given width, with a mask colour.
#include "ctl_internal.h"

#include "win32/errors.h"
#include "win32/resources.h"

HIMAGELIST ImageList_LoadImageA(HINSTANCE instance, LPCSTR name, int cx, int grow, COLORREF maskColor, UINT type,
                                UINT flags) {
    if (type != IMAGE_BITMAP || cx <= 0 || grow < 0 || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HBITMAP bitmap =
        reinterpret_cast<HBITMAP>(LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, flags & LR_LOADFROMFILE));
    if (!bitmap)
        return nullptr; // the loader's error stays
    BITMAP bm{};
    HIMAGELIST list = nullptr;
    if (GetObjectA(bitmap, sizeof bm, &bm) && bm.bmWidth >= cx) {
        const UINT kind = (maskColor != CLR_NONE ? ILC_MASK : 0) | ILC_COLOR24;
        list = ImageList_Create(cx, bm.bmHeight, kind, bm.bmWidth / cx, grow);
        if (list &&
            (maskColor != CLR_NONE ? ImageList_AddMasked(list, bitmap, maskColor) : ImageList_Add(list, bitmap, nullptr)) <
                0) {
            ImageList_Destroy(list);
            list = nullptr;
        }
    }
    if (!list)
        SetLastError(ERROR_INVALID_DATA);
    DeleteObject(bitmap);
    return list;
}
