// The skinned menu's rows: measuring, drawing, the check mark, the popup icons of the shared
// icon sheet and the highlighted entry's help text.
#include "legacy/LegacyServices.h"
#include "legacy/TN_Menu.h"

#include "SOLEN/SkinImages.h"
#include "WOXDIB.h"
#include "core/AppServices.h"
#include "core/SkinColors.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"

#include <algorithm>
#include <cstring>

namespace {

// The common skin colours of the menus (section "MENU_COLORS"), with the program's own look
// where the skin defines none.
constexpr int32_t COMMON_COLOR_MENU_TEXT_NORMAL = 15;
// These numbers are entries of the common skin colour table and have to agree with
// GetCommonSkinColor.
constexpr int32_t COMMON_COLOR_MENU_TEXT_SELECTED = 16;
constexpr int32_t COMMON_COLOR_MENU_TEXT_DISABLED = 17;
constexpr int32_t COMMON_COLOR_MENU_BKG_NORMAL = 18;
constexpr int32_t COMMON_COLOR_MENU_BKG_SELECTED = 19;

COLORREF SkinColour(int32_t entry) {
    // A negative value means the skin does not define the entry, and the colours below take over
    // one by one, so a skin may define just some of them.
    const int32_t c = GetCommonSkinColor(entry);
    if (c >= 0)
        return COLORREF(c);
    // Black text on a light face, as the system's menus draw it, the highlighted entry light on
    // the skin's teal.
    switch (entry) {
    case COMMON_COLOR_MENU_TEXT_NORMAL:
        return RGB(0, 0, 0);
    case COMMON_COLOR_MENU_TEXT_SELECTED:
        return RGB(255, 255, 255);
    case COMMON_COLOR_MENU_TEXT_DISABLED:
        return RGB(128, 128, 128);
    case COMMON_COLOR_MENU_BKG_NORMAL:
        return RGB(244, 244, 240);
    default:
        return RGB(84, 170, 176);
    }
}

// The face of the rows. The program's face (Arial, metric-compatible Liberation Sans here) is
// smoothed without horizontal grid-fitting: at the rows' 11 pixels its stems spread over two grey
// pixels and letters run together ("t" reads as "i", "le" as "k"). The rows take the screen face
// the system's own menus show at that size, drawn crisp at the same height and weight; a face
// the program names for itself, other than that stand-in, is kept.
const char* MenuRowFace() {
    const char* face = LegacyProgramFontName();
    // A null or empty name also gets the system's face.
    return face && *face && std::strcmp(face, "Arial") != 0 ? face : "MS Shell Dlg";
}

// The icon of a command.
struct CommandIcon {
    // The index is the icon's row in the sheet, counted from 0; GetPopupIconCell turns it into
    // pixels.
    UINT id;
    int index;
};
constexpr CommandIcon kCommandIcons[] = {
    {1075, 7},   {33070, 10}, {33071, 11}, {33120, 15}, {33212, 31}, {33213, 22}, {33284, 32},
    {33289, 27}, {33472, 29}, {33477, 39}, {33482, 17}, {33485, 12}, {33486, 13}, {33487, 14},
    {34307, 30}, {35224, 26}, {35317, 23}, {36791, 1},  {36792, 3},  {36793, 4},  {36849, 16},
    {36858, 5},  {36866, 28}, {52622, 24}, {57665, 9},  {57670, 38},
};
// The icon of a label, compared with these strings in this order.
constexpr CommandIcon kLabelIcons[] = {
    {9106, 0},  {9108, 6},  {9109, 8},  {9110, 37}, {9111, 18}, {9112, 19}, {9113, 20},
    {9114, 21}, {9115, 25}, {9140, 34}, {9141, 33}, {9142, 35}, {9143, 36}, {9139, 40},
};

// The process's icon sheet, read on first use (GUI thread only).
struct IconSheet {
    bool tried = false;
    bool off = false;
    CWOX_DIB dib;
};
IconSheet& Sheet() {
    // Allocated once and never deleted, so the sheet is still there for menus drawn late in the
    // program's shutdown.
    static IconSheet* sheet = new IconSheet();
    return *sheet;
}

const CWOX_DIB* LoadedSheet() {
    IconSheet& s = Sheet();
    if (!s.tried) {
        // Set before the attempt, so a missing or unreadable sheet costs one file access and not
        // one for each row drawn.
        s.tried = true;
        const std::string path = legacy::SkinnedProgramFile("Bitmaps", kPopupIconFile);
        if (path.empty() || !s.dib.LoadFile(path.c_str()) || s.dib.IsEmpty())
            s.off = true;
    }
    return s.off ? nullptr : &s.dib;
}

std::string LabelPart(const std::string& text) {
    // Without a tab find answers npos, and the whole text is the label.
    return text.substr(0, text.find('\t'));
}

// The part after the first tab up to the next one.
std::string ShortcutPart(const std::string& text) {
    // "Save\tCtrl+S\tmore" gives "Ctrl+S"; a text without a tab gives an empty string.
    const size_t tab = text.find('\t');
    if (tab == std::string::npos)
        return std::string();
    const std::string rest = text.substr(tab + 1);
    return rest.substr(0, rest.find('\t'));
}

std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
    return s;
}

SIZE Extent(HDC dc, const std::string& s) {
    // An empty text is measured as a blank to get the font's height, and its width is then set
    // back to 0. Without a device context both stay 0.
    SIZE size{0, 0};
    if (dc && !s.empty())
        ::GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &size);
    else if (dc)
        ::GetTextExtentPoint32A(dc, " ", 1, &size), size.cx = 0;
    return size;
}

void Line(HDC dc, int x0, int y, int x1, COLORREF colour) {
    // The old pen is selected back before the new one is deleted, since GDI objects must not be
    // deleted while selected. LineTo leaves out the end point, so x1 itself is not drawn.
    HPEN pen = ::CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, x0, y, nullptr);
    ::LineTo(dc, x1, y);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

} // namespace

// Selected is tested before disabled, so a highlighted disabled entry gets the selected colour.
// Callers that want the grey in any case pass ODS_DISABLED alone.
COLORREF ItemTextColour(UINT state) {
    if (state & ODS_SELECTED)
        return SkinColour(COMMON_COLOR_MENU_TEXT_SELECTED);
    if (state & ODS_DISABLED)
        return SkinColour(COMMON_COLOR_MENU_TEXT_DISABLED);
    return SkinColour(COMMON_COLOR_MENU_TEXT_NORMAL);
}

// The emptied sheet is read again at the next icon drawn, from the program folder in force then.
void ResetPopupIconSheetForTest() {
    IconSheet& s = Sheet();
    s.tried = false;
    s.off = false;
    s.dib = CWOX_DIB();
}

bool PopupIconSheetLoaded() {
    // This does not load the sheet; before the first icon has been drawn it answers false.
    return Sheet().tried && !Sheet().off;
}

void TN_Menu::SetDefaultColours() {
    m_textNormal = SkinColour(COMMON_COLOR_MENU_TEXT_NORMAL);
    m_textSelected = SkinColour(COMMON_COLOR_MENU_TEXT_SELECTED);
    m_backNormal = SkinColour(COMMON_COLOR_MENU_BKG_NORMAL);
    m_backSelected = SkinColour(COMMON_COLOR_MENU_BKG_SELECTED);
}

// Applies to this menu only; sub-menus took their copy of the colours when they were created or
// adopted.
void TN_Menu::SetBackgroundColours(COLORREF normal, COLORREF selected) {
    m_backNormal = normal;
    m_backSelected = selected;
}

void TN_Menu::SetTextColours(COLORREF normal, COLORREF selected) {
    m_textNormal = normal;
    m_textSelected = selected;
}

void TN_Menu::SetFont(const LOGFONT& font) {
    m_normalFont = font;
    m_selectedFont = font;
    // The height in the font passed in is ignored in favour of the menu's own. A negative lfHeight
    // asks for the height of the characters and not of the whole cell.
    m_normalFont.lfHeight = -m_normalHeight;
    m_selectedFont.lfHeight = -m_selectedHeight;
}

void TN_Menu::SetFontHeights(int normal, int selected) {
    m_normalHeight = normal;
    m_selectedHeight = selected;
    m_normalFont.lfHeight = -normal;
    m_selectedFont.lfHeight = -selected;
}

void TN_Menu::SetDefaultFont() {
    // The structure is zeroed and the copy below leaves out the last byte, so a long face name is
    // cut but still terminated.
    LOGFONT font{};
    font.lfHeight = -11;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_STRING_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.lfQuality = static_cast<BYTE>(LegacyFontQuality());
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strncpy(font.lfFaceName, MenuRowFace(), sizeof font.lfFaceName - 1);
    SetFont(font);
}

// ---- icons --------------------------------------------------------------------------------------

POINT TN_Menu::GetPopupIconCell(UINT id, const std::string& label, UINT state) {
    // The command table has priority; labels are compared only when the id has no icon. The label
    // must equal the resource string exactly, so it is passed without its shortcut and without the
    // leading blank that drawing adds.
    int index = -1;
    for (const CommandIcon& c : kCommandIcons)
        if (c.id == id)
            index = c.index;
    if (index < 0 && !label.empty())
        for (const CommandIcon& c : kLabelIcons) {
            const char* text = LoadResString(c.id);
            if (text && *text && label == text) {
                index = c.index;
                break;
            }
        }
    if (index < 0)
        return POINT{-1, -1};
    // The columns are disabled, normal, selected, and selected wins over disabled. Command 33071
    // has row 11, so its normal icon starts at x = 17 * 1 + 1 = 18 and y = 17 * 11 + 1 = 188;
    // selected moves x to 35. The added 1 skips the grid line.
    const int column = (state & ODS_SELECTED) ? 2 : (state & ODS_DISABLED) ? 0 : 1;
    return POINT{kPopupIconGrid * column + 1, kPopupIconGrid * index + 1};
}

void TN_Menu::DrawPopupIcon(HDC dc, POINT at, UINT id, const std::string& label, UINT state) {
    // Without a sheet, or for an entry without an icon, nothing is drawn, and the text keeps its
    // place because DrawItemText moves it on regardless.
    const CWOX_DIB* sheet = LoadedSheet();
    const POINT cell = GetPopupIconCell(id, label, state);
    if (!sheet || cell.x < 0)
        return;
    // The sheet is stored bottom-up.
    sheet->DrawStretched(dc, at.x, at.y, kPopupIconSize, kPopupIconSize, cell.x,
                         sheet->GetAbsHeight() - cell.y - kPopupIconSize, kPopupIconSize, kPopupIconSize,
                         SRCCOPY);
}

bool TN_Menu::HasPopupIcons() {
    // The answer is worked out once and kept; only BuildFromResource resets it. One entry with an
    // icon is enough. It depends on the tables and not on whether the sheet could be loaded.
    if (m_hasIcons < 0) {
        m_hasIcons = 0;
        const int count = ::GetMenuItemCount(m_hMenu);
        for (int i = 0; i < count; ++i) {
            HMENU sub = ::GetSubMenu(m_hMenu, i);
            const UINT id = sub ? UINT(reinterpret_cast<UINT_PTR>(sub)) : ::GetMenuItemID(m_hMenu, i);
            if (GetPopupIconCell(id, LabelPart(m_textMap[id]), 0).x >= 0) {
                m_hasIcons = 1;
                break;
            }
        }
    }
    return m_hasIcons == 1;
}

// ---- measuring ----------------------------------------------------------------------------------

void TN_Menu::MeasureAllItems() {
    // Windows asks for each entry separately, but all rows share the widest and tallest size, so
    // the first request measures the whole menu. SetItemText and BuildFromResource clear the flag.
    // The maxima only grow, so shorter texts set later do not narrow the menu.
    if (m_measured)
        return;
    const int count = ::GetMenuItemCount(m_hMenu);
    for (int i = 0; i < count; ++i) {
        HMENU sub = ::GetSubMenu(m_hMenu, i);
        const UINT id = sub ? UINT(reinterpret_cast<UINT_PTR>(sub)) : ::GetMenuItemID(m_hMenu, i);
        // HasPopupIcons may add empty elements to the same map during this call; the reference
        // passed stays valid because std::map does not move its elements.
        MeasureItemText(m_textMap[id], id);
    }
    m_measured = true;
}

void TN_Menu::MeasureItemText(const std::string& text, UINT id) {
    HWND frame = GetMainFrameHwnd();
    HDC dc = ::GetDC(frame);
    // Without a device context the sizes keep their former values, at the start 5 by 10.
    if (!dc)
        return;
    HFONT font = ::CreateFontIndirectA(&m_normalFont);
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    std::string label = text, shortcut;
    if (const size_t tab = text.find('\t'); tab != std::string::npos) {
        label = TrimRight(text.substr(0, tab));
        // The blanks keep the shortcut column clear of the right edge, and they count in
        // m_widestShortcut, from which drawing works out where the column starts.
        shortcut = TrimRight(text.substr(tab + 1)) + "     ";
    }
    const SIZE l = Extent(dc, label);
    // Must cover what DrawItemText puts before the label: 18 pixels without icons, 20 more with
    // them. The two margins differ by the same 20.
    const int margin = ((m_style & TNM_POPUP_ICONS) && HasPopupIcons()) ? 56 : 36;
    m_widestLabel = std::max(m_widestLabel, margin + int(l.cx));
    SIZE s = Extent(dc, shortcut);
    // Leaves room for the arrow of a sub-menu entry, even when no shortcut is wide enough to do
    // so.
    if (m_hasSubMenus && s.cx <= 20)
        s.cx = 20;
    m_widestShortcut = std::max(m_widestShortcut, int(s.cx));
    SIZE tallest{0, 0};
    ::GetTextExtentPoint32A(dc, "Xg", 2, &tallest); // an empty text still has the font's height
    // A text 13 pixels high gives a row of 15; with an icon the row is raised to 17, so that the
    // 16-pixel icon fits.
    int height = std::max({int(l.cy), int(s.cy), int(tallest.cy)}) + 2;
    if ((m_style & TNM_POPUP_ICONS) && GetPopupIconCell(id, label, 0).x >= 0 && height <= 17)
        height = 17;
    m_tallestItem = std::max(m_tallestItem, height);
    // Label and shortcut maxima may come from different entries, which keeps the longest label
    // clear of the longest shortcut: a label of 60 pixels with margin 36 and a shortcut of 40 give
    // 136.
    m_widestItem = std::max(m_widestItem, m_widestShortcut + m_widestLabel);
    ::SelectObject(dc, oldFont);
    ::DeleteObject(font);
    ::ReleaseDC(frame, dc);
}

void TN_Menu::MeasureItem(LPMEASUREITEMSTRUCT item) {
    if (!item)
        return;
    MeasureAllItems();
    const UINT id = item->itemID;
    HMENU asSub = reinterpret_cast<HMENU>(UINT_PTR(id));
    // A sub-menu entry arrives with its handle as the id. Id 0 is ruled out first, since a null
    // handle would match a detached sub-menu object.
    const bool subEntry = id != 0 && ::IsMenu(asSub) && OwnedSubMenu(asSub) != nullptr;
    if (!subEntry) {
        if (id == 0) {
            // A separator has its own height and claims no width, so it leaves the menu as wide as
            // its other entries make it.
            item->itemWidth = 0;
            item->itemHeight = 10;
        } else {
            item->itemWidth = UINT(m_widestItem);
            item->itemHeight = UINT(m_tallestItem);
        }
        return;
    }
    // A sub-menu entry stands in this menu: its rows are this menu's.
    item->itemWidth = UINT(m_widestItem);
    item->itemHeight = UINT(m_tallestItem);
}

// ---- drawing ------------------------------------------------------------------------------------

void TN_Menu::DrawCheckMark(HDC dc, int x, int y, UINT state) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, ItemTextColour(state));
    HGDIOBJ old = ::SelectObject(dc, pen);
    // Three strokes, each one pixel lower, make the mark three pixels thick. The first runs from
    // (3,7) over (5,9) to (10,4) within the row.
    for (int k = 0; k < 3; ++k) {
        ::MoveToEx(dc, x + 3, y + k + 7, nullptr);
        ::LineTo(dc, x + 5, y + k + 9);
        ::LineTo(dc, x + 10, y + k + 4);
    }
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

// The caller sets the text colour and fills the background first; only a disabled entry changes
// the colour here. The rectangle is a copy, so moving its left edge does not affect the caller.
void TN_Menu::DrawItemText(HDC dc, const std::string& text, RECT r, UINT id, UINT state, bool selectedFont) {
    HFONT font = ::CreateFontIndirectA(selectedFont ? &m_selectedFont : &m_normalFont);
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    const std::string label = " " + LabelPart(text);
    r.left += 4;
    if (state & ODS_CHECKED)
        DrawCheckMark(dc, r.left, r.top, state);
    // Only the disabled bit is passed, so the text stays grey when the entry is highlighted too.
    if (state & ODS_DISABLED)
        ::SetTextColor(dc, ItemTextColour(ODS_DISABLED));
    r.left += 14;
    // Every row makes room once any entry has an icon, which keeps the labels in one column.
    if ((m_style & TNM_POPUP_ICONS) && HasPopupIcons()) {
        DrawPopupIcon(dc, POINT{r.left, r.top}, id, LabelPart(text), state);
        r.left += 20;
    }
    ::DrawTextA(dc, label.c_str(), int(label.size()), &r, DT_SINGLELINE | DT_VCENTER);
    const std::string shortcut = ShortcutPart(text);
    if (!shortcut.empty()) {
        RECT s = r;
        // All shortcuts start at the same x. With the row ending at 200 and a widest shortcut of
        // 60 that is 140, or 130 in a menu with sub-menus, where the arrow takes the end of the
        // row.
        s.left = r.right - m_widestShortcut - (m_hasSubMenus ? 10 : 0);
        ::DrawTextA(dc, shortcut.c_str(), int(shortcut.size()), &s, DT_SINGLELINE | DT_VCENTER);
    }
    ::SelectObject(dc, oldFont);
    ::DeleteObject(font);
}

std::string TN_Menu::LabelOf(UINT id) const {
    auto it = m_textMap.find(id);
    return it == m_textMap.end() ? std::string() : it->second;
}

// An entry that opens a sub-menu sends an empty text, which clears the help of the entry
// highlighted before it. For a command the string resource with its id is used, cut to 499 bytes
// and then to its first line.
void TN_Menu::HelpTextFor(UINT id) {
    std::string help;
    HMENU asSub = reinterpret_cast<HMENU>(UINT_PTR(id));
    if (!(id != 0 && OwnedSubMenu(asSub))) {
        help = LoadResString(id & 0xFFFF);
        if (id == 52341 || id == 52342) {
            const std::string product = static_cast<const char*>(GetProductNameString());
            // Each pass searches from the start again until no placeholder is left; 19 is the
            // placeholder's length.
            for (size_t at; (at = help.find("#PRODUCT_SHORTNAME#")) != std::string::npos;)
                help.replace(at, 19, product);
            for (size_t at; (at = help.find("ORVEL")) != std::string::npos;)
                help.erase(at, 5);
        }
        if (help.size() > 499)
            help.resize(499);
        if (const size_t line = help.find_first_of("\r\n"); line != std::string::npos)
            help.resize(line);
    }
    if (GetMainFrameHwnd())
        SetMainFrameInfoText(help.c_str());
}

void TN_Menu::DrawItem(LPDRAWITEMSTRUCT item) {
    if (!item || !item->hDC)
        return;
    HDC dc = item->hDC;
    const RECT r = item->rcItem;
    const UINT id = item->itemID;
    // Separators return before their rectangle is noted, so LastDrawnRect never knows id 0.
    if (id == 0) {
        Fill(dc, r, m_backNormal);
        const int y = r.top + (r.bottom - r.top) / 2;
        Line(dc, r.left, y, r.right, RGB(0x80, 0x80, 0x80));
        Line(dc, r.left, y + 1, r.right, RGB(0xC0, 0xC0, 0xC0));
        return;
    }
    // The text kept with the menu (the template's, with its keys); the item data when the map
    // holds none.
    std::string text = LabelOf(id);
    if (text.empty() && item->itemData)
        text = reinterpret_cast<const char*>(item->itemData);
    // Noted at each draw request, so LastDrawnRect answers with the latest place, relative to the
    // device context used here.
    m_rectMap[id] = r;
    ::SetBkMode(dc, TRANSPARENT);
    // A full draw paints the normal look first; if the entry is also selected, the block below
    // paints the highlighted look over it.
    if (item->itemAction & ODA_DRAWENTIRE) {
        Fill(dc, r, m_backNormal);
        ::SetTextColor(dc, m_textNormal);
        DrawItemText(dc, text, r, id, item->itemState, false);
    }
    if (item->itemState & ODS_SELECTED) {
        // Other actions, such as a change of focus alone, repaint nothing and do not send the help
        // text again.
        if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
            ::SetBkColor(dc, m_backSelected);
            if (!LabelPart(text).empty())
                Fill(dc, r, m_backSelected);
            ::SetTextColor(dc, m_textSelected);
            DrawItemText(dc, text, r, id, item->itemState, true);
            if (m_style & TNM_HELP_TEXT)
                HelpTextFor(id);
        }
        return;
    }
    // Reached only when the entry is not selected, so ODA_SELECT here means it has just lost the
    // highlight and goes back to the normal colours and font.
    if (item->itemAction & ODA_SELECT) {
        if (!LabelPart(text).empty())
            Fill(dc, r, m_backNormal);
        ::SetTextColor(dc, m_textNormal);
        DrawItemText(dc, text, r, id, item->itemState, false);
    }
}
