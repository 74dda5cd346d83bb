/*
 * Holds the mixer's fonts as a table of slots in the program state, and helps dialogs with child
 * positions, list rows under the mouse and image lists. NSMInitFontTable sets the heights,
 * NSMBuildFonts makes the fonts for a zoom, and NSMDeleteFonts frees them but keeps the heights,
 * so a later build can make them again.
 */
#include "NewStyleMixer/nsm_fonts.h"

#include "NewStyleMixer/nsm_state.h"

#include <afxcmn.h>
#include <win32/commctrl.h>

#include <cmath>
#include <cstring>

namespace {

void SetFace(LOGFONTA& lf, const char* face) {
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
}

} // namespace

void NSMInitFontTable() {
    NSMProgramState& s = NSMState();
    NSMDeleteFonts();
    for (NSMFontSlot& slot : s.fonts)
        slot = NSMFontSlot{0, nullptr};
    // The sign is a switch: negative heights follow the zoom, positive ones are fixed. Slots left
    // at 0 get no font.
    s.fonts[0].height = -10;
    s.fonts[1].height = -10;
    s.fonts[2].height = 10;
    s.fonts[3].height = 13;
    s.fonts[12].height = -18;
    s.fonts[13].height = 18;
    s.fonts[14].height = -14;
    s.logFont = LOGFONTA{};
    s.fontZoom = -1;
}

int32_t NSMBuildFonts(double zoom) {
    NSMProgramState& s = NSMState();
    if (!std::isfinite(zoom) || zoom == 0.0)
        zoom = 1.0;
    const NSMEngineServices& services = NSMServices();
    LOGFONTA& lf = s.logFont;
    for (int i = 0; i < kNSMFontSlots; ++i) {
        NSMFontSlot& slot = s.fonts[i];
        // The LOGFONT is shared by the slots and kept between calls, so the bold weight of slot 14
        // has to be undone.
        lf.lfWeight = FW_DONTCARE;
        if (slot.height == 0)
            continue;
        // Zoomed fonts are remade on every call, so handles got earlier from NSMFont for these
        // slots end here. Height -10 at zoom 1.5 gives 15; at 1.25 it gives 12.5, cut to 12.
        if (slot.height < 0) {
            if (slot.font) {
                DeleteObject(slot.font);
                slot.font = nullptr;
            }
            const double h = -(slot.height * zoom);
            lf.lfHeight = LONG(std::isfinite(h) ? std::min(h, 1000.0) : 10.0);
        } else {
            if (slot.font)
                continue;
            lf.lfHeight = slot.height;
        }
        // For slot 2 the table height only marks it as fixed; the font itself is made at -16.
        if (i == 2) {
            const int quality = services.fontQuality ? services.fontQuality() : CLEARTYPE_QUALITY;
            const char* face = services.programFontName ? services.programFontName(0) : nullptr;
            slot.font =
                CreateFontA(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DWORD(quality), FF_SWISS, face ? face : "Arial");
            if (!slot.font) {
                SetFace(lf, "SMALL FONTS");
                lf.lfHeight = -16;
                slot.font = CreateFontIndirectA(&lf);
            }
            continue;
        }
        if (i == 12 || i == 13) {
            SetFace(lf, "IMPACT");
        } else if (i == 14) {
            SetFace(lf, "ARIAL");
            lf.lfWeight = FW_BOLD;
        } else {
            // Slot 0 is 10 high at zoom 1.0 and uses SMALL FONTS; at 1.5 it is 15 high and uses
            // ARIAL.
            SetFace(lf, lf.lfHeight >= 12 ? "ARIAL" : "SMALL FONTS");
        }
        slot.font = CreateFontIndirectA(&lf);
    }
    s.fontZoom = int32_t(zoom * 1000 + 0.5);
    return s.fontZoom;
}

void NSMDeleteFonts() {
    NSMProgramState& s = NSMState();
    for (NSMFontSlot& slot : s.fonts) {
        if (slot.font)
            DeleteObject(slot.font);
        slot.font = nullptr;
    }
}

HFONT NSMFont(int slot) {
    if (slot < 0 || slot >= kNSMFontSlots)
        return nullptr;
    return NSMState().fonts[slot].font;
}

int NSMGetChildRect(HWND parent, int controlId, RECT* rect) {
    if (!parent || !rect)
        return 0;
    HWND child = GetDlgItem(parent, controlId);
    if (!child)
        return 0;
    RECT r{};
    GetWindowRect(child, &r);
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    OffsetRect(&r, -origin.x, -origin.y);
    *rect = r;
    return 1;
}

int NSMListHitTest(HWND dialog, int listId, POINT* point) {
    HWND list = dialog ? GetDlgItem(dialog, listId) : nullptr;
    if (!list)
        return -1;
    const DWORD pos = GetMessagePos();
    // The position belongs to the last message fetched, not to the mouse's present place. The
    // casts to short keep coordinates negative on screens left of or above the main one.
    POINT p{short(LOWORD(pos)), short(HIWORD(pos))};
    ScreenToClient(list, &p);
    const int top = int(SendMessageA(list, LVM_GETTOPINDEX, 0, 0));
    const int perPage = int(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0));
    const int count = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    // The page count covers whole rows only, so one more index is tried for a row cut off at the
    // bottom.
    for (int i = std::max(top, 0); i <= top + perPage && i < count; ++i) {
        RECT r{};
        // The list view reads the wanted part of the item from `left` before it writes the
        // rectangle.
        r.left = LVIR_BOUNDS;
        if (!SendMessageA(list, LVM_GETITEMRECT, WPARAM(i), LPARAM(&r)))
            continue;
        if (PtInRect(&r, p)) {
            if (point)
                *point = p;
            return i;
        }
    }
    return -1;
}

void NSMDeleteImageList(void* owner, CImageList** list) {
    (void)owner;
    if (!list || !*list)
        return;
    // Each step has its own try, so the object is still deleted when freeing its images throws.
    // The caller's pointer ends as null, which makes a second call do nothing.
    try {
        (*list)->DeleteImageList();
    } catch (...) {
    }
    try {
        delete *list;
    } catch (...) {
    }
    *list = nullptr;
}

int ListViewRowAtMessagePos(HWND dialog, int listId, POINT* point) {
    return NSMListHitTest(dialog, listId, point);
}

void ReleaseImageList(CImageList** list) {
    NSMDeleteImageList(nullptr, list);
}
