/*
 * Draws and sorts the result rows, shows a tip for paths that do not fit, and hosts the list
 * inside a skinned page. CHDCResultListHost first makes the list object, then its window, then
 * runs the setup function and sets the font; list and tip are destroyed together in Release.
 * SetupResultList applies template, pictures and formats, then moves the list onto its placeholder
 * before it computes column widths. The formats it stores by case number serve both drawing and
 * the measuring of paths for the tip. Mouse positions pass from HandleCursorQuery to the
 * listeners, and TrackResultPathTip can hand such a position to the tip.
 */
#include "dialogs/CleaningResultList.h"

#include "WOXTLCView.h"
#include "WOXTreeListTemplate.h"
#include "WOXBlitPaintInfo.h"
#include "core/TextHelpers.h"
#include "layout/RuviToolTip.h"
#include "WOXGuiLibraryOptions.h"
#include "WOXTemplateKeyFamilies.h"
#include "WOXTemplateValues.h"
#include "WOXDIB.h"
#include "WOXTemplateCache.h"

#include <afxcmn.h>

#include <cstdio>
#include <cstring>

CHDCleaningWOXTLCListBox::CHDCleaningWOXTLCListBox() = default;
CHDCleaningWOXTLCListBox::~CHDCleaningWOXTLCListBox() = default;

void CHDCleaningWOXTLCListBox::EnableHover(BOOL on, int delayMs) {
    CWOX_WOXTLCView* view = GetView();
    // A negative delay becomes 0, as the cast to unsigned would otherwise turn it into a huge one.
    if (view && view->GetControl())
        view->GetControl()->SetHoverNotification(on, delayMs < 0 ? 0u : static_cast<UINT>(delayMs));
}

void CHDCleaningWOXTLCListBox::SetTextFormat(const _tTextFormat& format, long key) {
    // A format set again under the same key replaces the earlier one.
    m_formats[key] = format;
}

BOOL CHDCleaningWOXTLCListBox::GetTextFormat(_tTextFormat* out, long key) const {
    if (!out)
        return FALSE;
    auto it = m_formats.find(key);
    // On failure the caller's structure is left unchanged, so callers keep whatever they had put
    // there.
    if (it == m_formats.end())
        return FALSE;
    *out = it->second;
    return TRUE;
}

void CHDCleaningWOXTLCListBox::GetDefaultTextFormat(_tTextFormat* out) const {
    *out = _tTextFormat{};
    // The colour comes from the view's current setting. HandleDrawItem changes that setting while
    // it draws a row, so it reads the default first and puts it back afterwards.
    CWOX_WOXTLCView* view = GetView();
    if (view) {
        out->colour = view->GetColour(TLCV_COL_TEXT);
        view->GetFont(&out->font);
    } else {
        out->colour = ::GetSysColor(COLOR_WINDOWTEXT);
    }
    // A weight of 0 leaves the choice to the font mapper; it is fixed to normal so that the format
    // states a definite weight.
    if (out->font.lfWeight == 0)
        out->font.lfWeight = FW_NORMAL;
}

BOOL CHDCleaningWOXTLCListBox::GetItemTextFormat(_tTextFormat* out, CHDCleaningWOXTLCItem* item) const {
    if (!out)
        return FALSE;
    // Being in use takes precedence over being used by a kept file. Either case gives FALSE if no
    // format was stored for it, and the caller then has to fall back on the default.
    if (IsInUse(item))
        return GetTextFormat(out, kFormatInUse);
    if (IsUsedByKeptFile(item))
        return GetTextFormat(out, kFormatUsedByKept);
    GetDefaultTextFormat(out);
    return TRUE;
}

namespace {

IDelFile* EntryOf(CWOX_WOXTLCViewItem* item) {
    // The cast gives null for a null item or one of another class, so both are treated as having
    // no entry.
    auto* row = dynamic_cast<CHDCleaningWOXTLCItem*>(item);
    return row ? row->GetEntry() : nullptr;
}

// Compares rather than subtracts, because the difference of two 64-bit sizes need not fit in an
// int.
template <typename T> int Order(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

// Handles the two sort keys that need the entry itself and leaves everything else to the base
// class. Rows without entry count as size 0 and as group -1. Rows of the same group fall through
// to the base comparison, which orders them within the group.
int CHDCleaningWOXTLCListBox::CompareItems(CWOX_WOXTLCViewItem* a, CWOX_WOXTLCViewItem* b, int column,
                                           BOOL descending) {
    IDelFile* ea = EntryOf(a);
    IDelFile* eb = EntryOf(b);
    if (column == kSortBySize)
        return Order<int64_t>(ea ? ea->GetSize() : 0, eb ? eb->GetSize() : 0);
    if (column == kSortByGroup) {
        const int order = Order(ea ? ea->GetGroupNumber() : -1, eb ? eb->GetGroupNumber() : -1);
        if (order != 0)
            return order;
    }
    return CWOX_WOXTLCBaseListbox::CompareItems(a, b, column, descending);
}

BOOL CHDCleaningWOXTLCListBox::CanCheck(CWOX_WOXTLCViewItem* item) {
    auto* row = dynamic_cast<CHDCleaningWOXTLCItem*>(item);
    // Only a result row whose file is in use is refused; items of other classes can be ticked.
    return row && IsInUse(row) ? FALSE : TRUE;
}

// Draws through the base class with the view's font and text colour switched for this one row.
// Items that are not result rows go straight to the base class with the view's settings unchanged.
LRESULT CHDCleaningWOXTLCListBox::HandleDrawItem(HDC dc, const RECT& rect, UINT state,
                                                 CWOX_WOXTLCViewItem* item) {
    CWOX_WOXTLCView* view = GetView();
    auto* row = dynamic_cast<CHDCleaningWOXTLCItem*>(item);
    if (!dc || !view || !row)
        return CWOX_WOXTLCBaseListbox::HandleDrawItem(dc, rect, state, item);
    _tTextFormat normal{};
    GetDefaultTextFormat(&normal);
    _tTextFormat chosen = normal;
    const bool usedByKept = IsUsedByKeptFile(row);
    if (usedByKept) {
        _tTextFormat f{};
        // If no format was stored for the case, the row keeps the default chosen above.
        if (GetItemTextFormat(&f, row))
            chosen = f;
    }
    if (IsInUse(row)) {
        _tTextFormat f{};
        if (GetTextFormat(&f, kFormatInUse)) {
            chosen.colour = f.colour;
            if (!usedByKept)
                chosen.font = f.font;
        }
    }
    // The row's font and colour for this row only: the view draws its items in them.
    HFONT font = ::CreateFontIndirectA(&chosen.font);
    view->SetItemFont(font);
    view->SetColours(TLCV_COL_TEXT, chosen.colour);
    const LRESULT answer = CWOX_WOXTLCBaseListbox::HandleDrawItem(dc, rect, state, item);
    // Colour and font are put back before the next row is drawn; otherwise the special colour
    // would spread to it and be read as the default.
    view->SetColours(TLCV_COL_TEXT, normal.colour);
    view->SetItemFont(nullptr);
    // Deleted only after the view has let go of it through SetItemFont(nullptr).
    if (font)
        ::DeleteObject(font);
    return answer;
}

LRESULT CHDCleaningWOXTLCListBox::HandleCursorQuery(const tagsTLCNItemsData* record) {
    const LRESULT answer = CWOX_WOXTLCBaseListbox::HandleCursorQuery(record);
    if (record) {
        POINT screen{record->x, record->y};
        // The listeners get a pointer to a local variable, so they have to read the position
        // during the call and not keep the pointer.
        ForwardMouseMoved(Sender(), reinterpret_cast<LPARAM>(&screen));
    }
    return answer;
}

// Shows the full path over a row when the path is wider than the space it was drawn in. Returns
// FALSE without showing anything if the cursor has left the row, the path fits or a needed window
// is missing.
BOOL ShowResultPathTip(CWOX_ToolTip* tip, CHDCleaningWOXTLCListBox* list, CWOX_WOXTLCViewItem* item,
                       CWnd* page) {
    auto* row = dynamic_cast<CHDCleaningWOXTLCItem*>(item);
    if (!tip || !tip->m_hWnd || !list || !list->m_hWnd || !row || !row->GetEntry() || !page || !page->m_hWnd)
        return FALSE;
    CWOX_WOXTLCView* view = list->GetView();
    if (!view || !view->GetControl())
        return FALSE;
    POINT cursor{};
    if (!::GetCursorPos(&cursor))
        return FALSE;
    view->ScreenToClient(&cursor);
    // The cursor is read afresh, since it may have moved on to another row between the hover
    // notification and this call.
    if (list->HitTest(cursor.x, cursor.y) != item)
        return FALSE;

    const std::string path = row->GetEntry()->GetPath();
    const RECT& last = row->GetTextRect();
    // The width of the row's text rectangle: with 180 pixels available, a path measuring 240 gets
    // a tip and one measuring 180 does not.
    const LONG available = last.right - last.left;
    CHDCleaningWOXTLCListBox::_tTextFormat format{};
    // Measured in the format assigned to the row, as a bold or larger special-case font needs more
    // room than the default one.
    if (!list->GetItemTextFormat(&format, row))
        list->GetDefaultTextFormat(&format);
    HDC dc = ::GetDC(list->m_hWnd);
    if (!dc)
        return FALSE;
    HFONT font = ::CreateFontIndirectA(&format.font);
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    SIZE text{};
    const BOOL measured = ::GetTextExtentPoint32A(dc, path.c_str(), static_cast<int>(path.size()), &text);
    // A font must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    if (old)
        ::SelectObject(dc, old);
    if (font)
        ::DeleteObject(font);
    ::ReleaseDC(list->m_hWnd, dc);
    if (!measured || available >= text.cx)
        return FALSE;

    RECT r{};
    if (!view->GetItemRect(item, &r))
        return FALSE;
    // The rectangle is narrowed by one indent on each side, then taken from the view's client
    // coordinates through screen coordinates to those of the page, where the tip's tool lies.
    const int indent = view->GetControl()->GetIndent();
    r.left += indent;
    r.right -= indent;
    view->ClientToScreen(&r);
    ::MapWindowPoints(nullptr, page->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    tip->UpdateToolText(path.c_str(), kResultPathTool, r);
    tip->ShowTool(kResultPathTool);
    return TRUE;
}

// Gives the tip a mouse move as if the page had received it. While the cursor is over the list,
// Windows sends mouse messages to the list's windows and not to the page, so the tip would not
// learn of the movement from the page.
void TrackResultPathTip(CWOX_ToolTip* tip, CWnd* page, POINT screen) {
    if (!tip || !tip->m_hWnd || !page || !page->m_hWnd)
        return;
    POINT client = screen;
    ::ScreenToClient(page->m_hWnd, &client);
    MSG move{};
    move.hwnd = page->m_hWnd;
    move.message = WM_MOUSEMOVE;
    // A WM_MOUSEMOVE carries client coordinates in lParam, while the pt member of the message
    // holds screen coordinates.
    move.lParam = MAKELPARAM(client.x, client.y);
    move.pt = screen;
    tip->RelayEvent(&move);
}

namespace {

bool IsResultListControl(const char* name) {
    return name && std::strcmp(name, kResultListControlName) == 0;
}

struct IdSearch {
    UINT id;
    bool used;
};

BOOL CALLBACK MarkUsedId(HWND child, LPARAM param) {
    auto* search = reinterpret_cast<IdSearch*>(param);
    if (static_cast<UINT>(::GetDlgCtrlID(child)) == search->id) {
        search->used = true;
        // Returning FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

} // namespace

CHDCResultListHost::CHDCResultListHost(CWnd* host, std::function<CWnd*()> pageOfPlaceholder, SetupFn setup,
                                       Fonts fonts)
    : m_host(host), m_page(std::move(pageOfPlaceholder)), m_setup(std::move(setup)), m_fonts(fonts) {}

CHDCResultListHost::~CHDCResultListHost() {
    Release();
}

// Destroys the windows before deleting their objects and clears both pointers, so that the
// destructor can call this again after OnDestroyCustomControl has done so.
void CHDCResultListHost::Release() {
    if (m_list) {
        if (m_list->m_hWnd)
            m_list->DestroyWindow();
        delete m_list;
        m_list = nullptr;
    }
    if (m_tip) {
        if (m_tip->m_hWnd)
            m_tip->DestroyWindow();
        delete m_tip;
        m_tip = nullptr;
    }
}

// Tries the ids from 101 up to 0xDFFF and returns the first that no child uses, or 0 if all are
// taken. EnumChildWindows also visits the children of children, so an id used inside a nested page
// counts as taken. With 101, 102 and 104 in use the result is 103.
UINT CHDCResultListHost::FirstFreeChildId(HWND window) {
    for (UINT id = 101; id < 0xE000; ++id) {
        IdSearch search{id, false};
        if (window)
            ::EnumChildWindows(window, MarkUsedId, reinterpret_cast<LPARAM>(&search));
        if (!search.used)
            return id;
    }
    return 0;
}

LOGFONT CHDCResultListHost::ListFont() const {
    LOGFONT font{};
    font.lfHeight = 14;
    font.lfWeight = FW_MEDIUM;
    font.lfCharSet = GetWoxGuiLibraryCharset();
    font.lfQuality = static_cast<BYTE>(m_fonts.quality ? m_fonts.quality() : 5);
    const char* face = m_fonts.face ? m_fonts.face(0) : nullptr;
    // An absent or empty face name falls back to Arial, and snprintf cuts a long one to the size
    // of the field.
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", face && *face ? face : "Arial");
    return font;
}

// Supplies only the C++ object; its window follows in OnCreateCustomControlWindow, which fails if
// this has not run. A repeated request returns the same list. Controls with other names are left
// to others by returning false.
bool CHDCResultListHost::OnCreateCustomControl(const CWOX_Sender&, const WOXCustomControlInfo& info,
                                               CWnd** control) {
    if (!control || !IsResultListControl(info.pszName))
        return false;
    if (!m_list)
        m_list = new CHDCleaningWOXTLCListBox();
    *control = m_list;
    return true;
}

bool CHDCResultListHost::OnCreateCustomControlWindow(const CWOX_Sender&, const WOXCustomControlInfo& info,
                                                     HWND* window, UINT* id) {
    if (!IsResultListControl(info.pszName) || !m_list || !window || !id)
        return false;
    // The id is sought over the whole host window, although the list becomes a child of the page.
    const UINT newId = FirstFreeChildId(m_host ? m_host->m_hWnd : nullptr);
    CWnd* page = m_page ? m_page() : nullptr;
    if (!page || !page->m_hWnd || newId == 0)
        return false;
    // A result of 0 from CreateListbox is taken as success, and only then is the setup run. The
    // size of 1 by 1 is provisional: SetupResultList moves the list onto its placeholder.
    if (m_list->CreateListbox(page, newId, 0, 0, 1, 1) == 0 && m_setup)
        m_setup(m_list, info.pTemplateEntry, info.pszSection ? info.pszSection : "");
    // Set after the setup, so this font replaces one that the setup may have given the view.
    if (CWOX_WOXTLCView* view = m_list->GetView()) {
        const LOGFONT font = ListFont();
        view->SetFont(&font);
    }
    *id = newId;
    *window = m_list->m_hWnd;
    return true;
}

void CHDCResultListHost::OnDestroyCustomControl(const CWOX_Sender&, const char* name) {
    if (IsResultListControl(name))
        Release();
}

// Reads the formats of the numbered cases from the skin and stores each under its number, which is
// the key GetTextFormat looks up. For case 0 the keys are "font0", "font0.alternative" and
// "font0.color"; a missing colour becomes black. Returns how many were stored, 0 without list or
// skin.
int LoadSpecialCaseFormats(CHDCleaningWOXTLCListBox* list, CWOXIniFileReader* skin) {
    if (!list || !skin)
        return 0;
    constexpr const char* kSection = "special case";
    const int cases = ReadIntFromIni(skin, kSection, "cases", 0);
    int set = 0;
    for (int i = 0; i < cases; ++i) {
        char fontKey[32], alternativeKey[48], colourKey[48];
        std::snprintf(fontKey, sizeof fontKey, "font%d", i);
        std::snprintf(alternativeKey, sizeof alternativeKey, "font%d.alternative", i);
        std::snprintf(colourKey, sizeof colourKey, "font%d.color", i);
        CHDCleaningWOXTLCListBox::_tTextFormat format{};
        ReadFontWithAlternativeFromIni(&format.font, skin, kSection, fontKey, alternativeKey);
        format.colour = ReadColorFromIni(skin, kSection, colourKey, RGB(0, 0, 0));
        list->SetTextFormat(format, i);
        ++set;
    }
    return set;
}

// Cuts the check-box pictures out of the control's state bitmaps and gives them to the view as an
// image list. Returns FALSE if the section has no "placementCheckbox" or a bitmap is missing,
// which lets the caller try another section.
BOOL LoadCheckBoxPictures(CHDCleaningWOXTLCListBox* list, CWOXControlTemplateCacheEntry* entry,
                          CWOXIniFileReader* skin, const char* section) {
    if (!list || !list->GetView() || !entry || !skin || !section)
        return FALSE;
    RECT box{}, partly{};
    if (!ReadRectFromIni(skin, section, "placementCheckbox", &box, nullptr))
        return FALSE;
    // The normal box is passed as the default for the partly ticked picture. Only left and top of
    // this second rectangle are used later; width and height come from the first.
    ReadRectFromIni(skin, section, "placementCheckboxIndeterminate", &partly, &box);
    const int w = box.right - box.left, h = box.bottom - box.top;
    CWOX_DIB* pressed = entry->GetStateDIB(2);
    CWOX_DIB* standard = entry->GetStateDIB(1);
    if (w <= 0 || h <= 0 || !pressed || !standard)
        return FALSE;
    // One strip of three pictures, unscaled: ticked, not ticked, partly ticked.
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 3 * w;
    // A negative height makes the bitmap top-down, with its first row at the top.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP strip = dc ? ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    BOOL done = FALSE;
    if (strip) {
        HGDIOBJ old = ::SelectObject(dc, strip);
        // The skin counts rows from the picture's top; a bottom-up bitmap's rows from its bottom.
        auto rowOf = [h](const CWOX_DIB* dib, const RECT& r) {
            return dib->GetHeight() > 0 ? dib->GetAbsHeight() - static_cast<int>(r.top) - h
                                        : static_cast<int>(r.top);
        };
        pressed->DrawPart(dc, 0, 0, w, h, box.left, rowOf(pressed, box));
        standard->DrawPart(dc, w, 0, w, h, box.left, rowOf(standard, box));
        pressed->DrawPart(dc, 2 * w, 0, w, h, partly.left, rowOf(pressed, partly));
        ::SelectObject(dc, old);
        CBitmap picture;
        // The CBitmap now owns the strip and deletes it at the end of this block. The strip was
        // deselected from the device context first, because a bitmap still selected there cannot
        // be added to an image list.
        picture.Attach(strip);
        CImageList images;
        // Black is the mask colour, so purely black pixels of the pictures become transparent. The
        // strip is three pictures wide and one Add yields three images, which the count confirms.
        if (images.Create(w, h, ILC_COLOR24 | ILC_MASK, 3, 0) && images.Add(&picture, RGB(0, 0, 0)) >= 0 &&
            images.GetImageCount() == 3) {
            list->GetView()->SetCheckBoxIcons(TRUE, &images, list->GetView()->GetViewMode(), 0, 0, 1);
            done = TRUE;
        }
        images.DeleteImageList();
    }
    if (dc)
        ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return done;
}

// Prepares a newly created list: view template, check-box pictures, row formats, tip, position and
// columns. Returns FALSE before changing anything if the list, its view, the template entry or the
// section is missing or the template cannot be loaded. Later steps are optional and do not affect
// the result.
BOOL SetupResultList(CHDCleaningWOXTLCListBox* list, CWOXControlTemplateCacheEntry* entry,
                     const char* section, CWOXIniFileReader* description, CWnd* page, UINT placeholderId,
                     CWOX_ToolTip** tip, CWOX_Listener* listener) {
    if (!list || !entry || !section)
        return FALSE;
    CWOX_WOXTLCView* view = list->GetView();
    if (!view)
        return FALSE;
    WOXBitmapPaintInfo paint = MakeDefaultPaintInfo();
    paint.ROP = SRCCOPY;
    paint.transparency = RGB(255, 0, 255);
    paint.alpha = 255;
    WOXTLCViewTemplate tmpl;
    // The template only points to the paint settings, so both stay local to this function and live
    // equally long.
    tmpl.pPaintInfo = &paint;
    if (!LoadWOXTLCViewTemplate(entry, section, &tmpl))
        return FALSE;
    tmpl.dwExStyleToAdd |= 0x20;
    tmpl.dwMask |= WOXTLC_MASK_EXTENDEDSTYLE;
    list->ApplyViewSettings(&tmpl);
    view->SetViewMode(2);

    // The check-box pictures: from the control's own section of the description, else from the
    // template's section.
    if (!LoadCheckBoxPictures(list, entry, description, kResultListControlName))
        LoadCheckBoxPictures(list, entry, entry->GetReader(), section);

    // Without a description no formats are stored, and rows of special files are then drawn in the
    // default format.
    LoadSpecialCaseFormats(list, description);
    list->EnableHover(TRUE, 1000);

    // Made only if the caller has none yet. It is handed over through the pointer once its window
    // exists; a tip whose creation fails is deleted here.
    if (tip && !*tip && page && page->m_hWnd) {
        auto* made = new CWOXRuvi_ToolTip();
        if (made->Create(page, kResultTipClassStyle, kResultTipStyle))
            *tip = made;
        else
            delete made;
    }

    // The list takes over the rectangle of the placeholder control, converted from screen to page
    // coordinates. Without a placeholder it stays where it is.
    HWND placeholder =
        page && page->m_hWnd ? ::GetDlgItem(page->m_hWnd, static_cast<int>(placeholderId)) : nullptr;
    if (placeholder && list->m_hWnd) {
        RECT r{};
        ::GetWindowRect(placeholder, &r);
        ::MapWindowPoints(nullptr, page->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        list->SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           SWP_NOACTIVATE | SWP_NOZORDER);
    }

    list->SetHierarchicalCheckBoxes(TRUE);

    RECT area{};
    // Read after the move above, because the column widths depend on the list's final size. An
    // item area 400 pixels wide gives "0,300,100": an empty first column, the path, and 100 pixels
    // for the size.
    view->GetItemAreaRect(&area);
    char ids[32], widths[48];
    std::snprintf(ids, sizeof ids, "%d,%d,%d", 0, 1, 2);
    std::snprintf(widths, sizeof widths, "0,%d,%d", static_cast<int>(area.right - area.left) - 100, 100);
    std::string titles = "\"\",\"";
    titles += LoadResString(5490);
    titles += "\",\"";
    titles += LoadResString(1772);
    titles += "\"";
    view->SetColumns(ids, widths, titles.c_str());
    view->SetExpandIcons(FALSE, nullptr);

    if (listener)
        list->AddListenerWithMask(listener, 0);
    return TRUE;
}
