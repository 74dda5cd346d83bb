// The tree-list view: creation, display modes, part layout, colours, fonts, column sets, icons
// and skin templates.
#include "WOXTLCView.h"

#include "WOXDIB.h"
#include "WOXHeadCtrlEx.h"
#include "WOXScrollBar.h"
#include "WOXTreeListCtrl.h"
#include "WOXTreeListTemplate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr DWORD kHeaderStyle = TLS_HEADER;
constexpr DWORD kSmooth = TLS_SMOOTHSCROLL;

// Width and height are differences of edges, so a rectangle with swapped edges gives a negative
// number. Callers that need a usable size test for <= 0 themselves.
int W(const RECT& r) {
    return r.right - r.left;
}
int H(const RECT& r) {
    return r.bottom - r.top;
}

// True only when all four edges are 0. A rectangle such as 5,0,5,0 has no area but still counts as
// given, which matters to ApplyTemplate, where an all-zero rectangle means "keep the present
// part".
bool IsEmptyRect(const RECT& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// One number of a skin colour value: leading blanks, an optional sign and digits; 0 without
// digits.
long ParseNumber(const char*& p, const char* end) {
    // Reading moves p forward but never past end, so a field that is not terminated by a zero byte
    // can be parsed in place.
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    long value = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        // The cap is applied after each digit. The largest intermediate value is 134217727 * 10 +
        // 9 = 1342177279, which still fits a 32-bit long, so a long run of digits cannot overflow.
        value = std::min(value * 10 + (*p - '0'), 0x7FFFFFFL);
        ++p;
    }
    return negative ? -value : value;
}

} // namespace

// Up to four numbers separated by ","; missing ones are 0.
void ParseTLCViewColourNumbers(const char* text, long out[4]) {
    // The text must not be null, because its length is taken at once; ParseTLCViewColour passes ""
    // in that case. Example: "255,,7" gives 255, 0, 7, 0. The second field is empty, and after the
    // 7 there is no comma, so p becomes null and the fourth number stays 0.
    const char* p = text;
    const char* end = text + std::strlen(text);
    for (int i = 0; i < 4; ++i) {
        out[i] = 0;
        if (!p)
            continue;
        const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
        const char* fieldEnd = comma ? comma : end;
        const char* q = p;
        // The number is read through a copy of p and the next field is found from the comma, so
        // characters left over after the digits are skipped: "12x,5" gives 12 and 5.
        out[i] = ParseNumber(q, fieldEnd);
        p = comma ? comma + 1 : nullptr;
    }
}

namespace {

// Each number is cut to its low byte, so 256 becomes 0 and -1 becomes 255. With alpha, a fourth
// number of 0 means opaque, which also covers a missing one: "10,20,30" becomes 0xFF1E140A. A
// fully transparent colour therefore cannot be written this way.
COLORREF MakeColour(const long v[4], bool withAlpha) {
    COLORREF c = RGB(v[0] & 0xFF, v[1] & 0xFF, v[2] & 0xFF);
    if (withAlpha) {
        DWORD a = static_cast<DWORD>(v[3] & 0xFF);
        if (a == 0)
            a = 255;
        c |= a << 24;
    }
    return c;
}

// An icon of one image of a list (its mask, or black for lists of 24-bit colour).
HICON IconFromImageList(HIMAGELIST list, int index) {
    // The image list makes a new icon for each call, and the caller owns it and must destroy it. A
    // null list gives null.
    return list ? ImageList_GetIcon(list, index, ILD_NORMAL) : nullptr;
}

// The handle is taken by reference and cleared, so calling this again on the same variable, or on
// one that was never filled, does nothing.
void DestroyIconSafe(HICON& icon) {
    if (icon)
        ::DestroyIcon(icon);
    icon = nullptr;
}

CWOXTreeListBase* DefaultControlFactory(CWnd* parent, const RECT& rect) {
    return CreateWOXTreeListCtrl(parent, rect, nullptr, nullptr, static_cast<UINT>(-1), 0, 0, 0);
}

TLCViewControlFactory g_factory = &DefaultControlFactory; // set at start-up

} // namespace

// Returns the factory used until now so that a caller can put it back later. Null selects the
// default one, which keeps g_factory from ever being null; Create calls it without a test.
TLCViewControlFactory SetTLCViewControlFactory(TLCViewControlFactory factory) {
    TLCViewControlFactory previous = g_factory;
    g_factory = factory ? factory : &DefaultControlFactory;
    return previous;
}

// A null text is read like an empty one: black, and with alpha opaque black (0xFF000000).
COLORREF ParseTLCViewColour(const char* text, bool withAlpha) {
    long v[4];
    ParseTLCViewColourNumbers(text ? text : "", v);
    return MakeColour(v, withAlpha);
}

// Builds columns from three parallel lists, the format that SaveColumns writes. Ids "1,2", widths
// "100,50" and titles "Name","Size" (each title in quotes) give the columns 1/100/Name and
// 2/50/Size. A null list counts as empty and gives no columns.
std::vector<TLCViewColumn> ParseTLCColumnLists(const char* idList, const char* widthList, const char* titleList) {
    std::vector<TLCViewColumn> columns;
    const char* ids = idList ? idList : "";
    const char* widths = widthList ? widthList : "";
    // Skips the opening quote of the first title. From there on the titles are separated by the
    // three characters quote, comma, quote, so a comma alone inside a title does not split it.
    const char* titles = titleList && *titleList ? titleList + 1 : "";
    bool idsEnd = false, widthsEnd = false, titlesEnd = false;
    // Cuts off the entry before the separator and moves p behind it. Without a separator the rest
    // is the entry, p ends on the terminating zero and the flag ends the walk after this column.
    auto next = [](const char*& p, const char* separator, bool& ended) {
        std::string entry;
        const char* at = std::strstr(p, separator);
        if (!at) {
            entry = p;
            p += std::strlen(p);
            ended = true;
        } else {
            entry.assign(p, static_cast<size_t>(at - p));
            p = at + std::strlen(separator);
        }
        return entry;
    };
    // The walk stops when any list ends; a missing separator makes the rest the last entry.
    while (!idsEnd && !widthsEnd && !titlesEnd && *ids && *widths && *titles) {
        TLCViewColumn column;
        // atoi turns an empty or non-numeric entry into 0, so such an entry still yields a column.
        column.id = std::atoi(next(ids, ",", idsEnd).c_str());
        column.width = std::atoi(next(widths, ",", widthsEnd).c_str());
        column.title = next(titles, "\",\"", titlesEnd);
        // Only the last title still has its closing quote; for the others the quote was part of
        // the separator.
        if (titlesEnd && !column.title.empty() && column.title.back() == '"')
            column.title.pop_back();
        // 255 characters plus the terminating zero is what SaveColumns asks the header for, so a
        // longer title would not survive a round trip.
        if (column.title.size() > 255)
            column.title.resize(255);
        columns.push_back(std::move(column));
    }
    return columns;
}

// Expects a single bit: 0x40 gives 6, while 0, a combination such as 0x3, or a bit above 0x2000
// gives -1. Test for -1 before using the result as an index unless the bit is known to be one of
// the fourteen.
int TLCViewColourIndex(UINT bit) {
    for (int i = 0; i < 14; ++i)
        if (bit == (1u << i))
            return i;
    return -1;
}

// ---- construction -------------------------------------------------------------------------------

CWOX_WOXTLCView::CWOX_WOXTLCView() {
    // Slot i of the colour table belongs to mask bit 1 << i, the relation that SetColours and
    // TLCViewColourIndex rely on. Reordering the slots would break both.
    const COLORREF defaults[14] = {0xFFFFFF, 0x9B3700, 0x525252, 0,        0,        0xEFEFEF, 0x787878,
                                   0xC8C8C8, 0x787878, 0xFFFFFFFF, 0xFFFFFF, 0xFFFFFF, 0,        0xFFFFFFFF};
    std::copy(defaults, defaults + 14, m_colours);
    m_headerOptions.size = sizeof(tagsTLCOptions);
}

CWOX_WOXTLCView::~CWOX_WOXTLCView() {
    // The control goes first, so that it no longer exists when the font, icons and pictures owned
    // by the view are freed below.
    DestroyControl();
    if (m_font)
        ::DeleteObject(m_font);
    DestroyIconSafe(m_collapsedIcon);
    DestroyIconSafe(m_expandedIcon);
    DestroyCheckBoxSets();
    delete m_standardPicture;
    delete m_pressedPicture;
    delete m_highlightPicture;
    delete m_stretch;
}

BOOL CWOX_WOXTLCView::DestroyControl() {
    if (m_control) {
        // The columns must be read while the header window still exists. The three lists stay in
        // the view, so a control created later shows the same columns once it enters mode 2 or 3.
        SaveColumns();
        // The header was obtained from the control and is not deleted here; the pointer is cleared
        // because it would dangle.
        m_header = nullptr;
        DestroyWOXTreeListCtrl(m_control);
        m_control = nullptr;
        m_paintingControl = nullptr;
        m_columnLayout = ColumnLayout{};
    }
    m_parent = nullptr;
    m_whole = RECT{};
    // Element pointers would dangle without their control. This part also runs when there was no
    // control, so the view always ends in the same empty state.
    m_current = m_markBelow = m_markAbove = nullptr;
    m_marked.clear();
    return TRUE;
}

DWORD CWOX_WOXTLCView::GetStyle() {
    return m_control ? m_control->GetStyle() : 0;
}

DWORD CWOX_WOXTLCView::GetExStyle() {
    return m_control ? m_control->GetExStyle() : 0;
}

// ---- creation -----------------------------------------------------------------------------------

void CWOX_WOXTLCView::ReadSkinColours(const char* section, const char* file) {
    // Without a skin the system colours are used. Slots 3 and 5, the selection bands, carry an
    // alpha byte and are made opaque; slots from 6 up keep the values they had.
    if (!section || !file) {
        m_colours[0] = ::GetSysColor(COLOR_WINDOWTEXT);
        m_colours[1] = ::GetSysColor(COLOR_WINDOW);
        m_colours[2] = ::GetSysColor(COLOR_GRAYTEXT);
        m_colours[3] = (::GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF) | 0xFF000000u;
        m_colours[5] = (::GetSysColor(COLOR_GRAYTEXT) & 0xFFFFFF) | 0xFF000000u;
        m_colours[4] = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        return;
    }
    // A key that is missing or empty leaves the target as it is, so whatever was stored before the
    // call acts as the default.
    auto read = [&](const char* key, COLORREF* target, bool alpha) {
        char value[256] = {};
        if (::GetPrivateProfileStringA(section, key, "", value, sizeof value, file) == 0 || !value[0])
            return;
        long v[4];
        ParseTLCViewColourNumbers(value, v);
        *target = MakeColour(v, alpha);
    };
    // Text and background have to be read before the selection colours, which are derived from
    // slots 0 and 1 further down.
    read("TextCol", &m_colours[0], false);
    read("BkgCol", &m_colours[1], false);
    read("CmtCol", &m_colours[2], false);
    read("LineCol", &m_colours[6], false);
    // The selection bands start as the text colour (opaque) and the selected text as the
    // background colour.
    m_colours[3] = (m_colours[0] & 0xFFFFFF) | 0xFF000000u;
    read("SelBkgCol", &m_colours[3], true);
    m_colours[5] = (m_colours[0] & 0xFFFFFF) | 0xFF000000u;
    read("SelPassiveBkgCol", &m_colours[5], true);
    // Must come after BkgCol has been read, otherwise the selected text would take the earlier
    // background colour.
    m_colours[4] = m_colours[1];
    read("SelTxtCol", &m_colours[4], false);
}

// Returns 0 on success and 1 when a control already exists or the factory did not deliver a usable
// one. The four numbers are edges, not a position and size, and the three unnamed DWORD parameters
// have no effect.
int CWOX_WOXTLCView::Create(CWnd* parent, int left, int top, int right, int bottom, DWORD, DWORD, DWORD,
                            const char* skinSection, const char* skinFile) {
    if (m_control)
        return 1;
    m_parent = parent;
    m_whole = RECT{left, top, right, bottom};
    RECT i = m_whole;
    ::InflateRect(&i, -2, -2);
    // Example for 0,0,300,200: the frame shrinks to 2,2,298,198, giving the items 3,20,280,180,
    // the header 2,2,281,20, the horizontal bar 2,182,282,198 and the vertical bar 282,2,298,182.
    // The bars are 16 pixels thick and leave the bottom right corner free.
    m_itemArea = RECT{i.left + 1, i.top + 18, i.right - 18, i.bottom - 18};
    m_headerRect = RECT{i.left, i.top, i.right - 17, i.top + 18};
    m_hScroll = RECT{i.left, i.bottom - 16, i.right - 16, i.bottom};
    m_vScroll = RECT{i.right - 16, i.top, i.right, i.bottom - 16};
    m_style = 0xF28007 | 0x100 | 0x200 | 0x400;
    m_lineHeight = 17;
    // Only the size of this rectangle counts. ComputeTileGeometry replaces it with the final
    // position, and it needs the line height set just above.
    m_pictureBox = RECT{0, 0, 92, 92};
    ComputeTileGeometry();

    ReadSkinColours(skinSection, skinFile);
    m_headerOptions = tagsTLCOptions{};
    // Bit 1 marks the line colour and bit 2 the text colour as given; ApplyTemplate sets the same
    // bits one by one.
    m_headerOptions.mask = 3;
    m_headerOptions.headerLineColor = m_colours[0];
    m_headerOptions.headerTextColor = m_colours[0];

    CWOXTreeListBase* made = g_factory(parent, m_whole);
    // The cast gives null both for a null result and for a control of another class, so one test
    // covers both.
    auto* control = dynamic_cast<CWOXTreeListBaseV1_16*>(made);
    if (!control) {
        ::MessageBoxA(parent ? parent->m_hWnd : nullptr, "Incompatible DLL Version! WOXTLC not instantiated.",
                      nullptr, MB_OK);
        // The view owns what the factory made, so a control it cannot use is destroyed here
        // instead of being left behind.
        if (made)
            DestroyWOXTreeListCtrl(made);
        return 1;
    }
    m_control = control;
    // Stays null for a control that is not a CWOXTreeListCtrl. Creation still succeeds then, so
    // users of this pointer have to test it.
    m_paintingControl = dynamic_cast<CWOXTreeListCtrl*>(control);
    m_columnLayout = ColumnLayout{};

    // The module record's flags word (offset 8) asks for a warning when its bit 0 is set.
    tagsTLCModuleInfo info;
    info.size = sizeof info;
    if (m_control->GetModuleInfo(&info) && (info.reserved & 1))
        ::MessageBoxA(parent ? parent->m_hWnd : nullptr, "The tree-list control reports a test build.", nullptr,
                      MB_OK);

    m_viewMode = 3;
    ApplyModeStyle(m_style & ~(0x20000000u & ~0u), false);
    m_control->SetViewModeEx(0, FALSE);
    m_control->SetIndent(m_indent);
    m_control->SetItemHeight(static_cast<SHORT>(m_lineHeight));
    // The colour slots may hold an alpha byte on top; the control is given the plain 24-bit
    // colour.
    m_control->SetBkColor(m_colours[1] & 0xFFFFFF);
    LOGFONT font{};
    // A negative height asks GDI for the character height rather than the cell height; SetFont
    // stores its absolute value, 16, as the text height.
    font.lfHeight = -16;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_STRING_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.lfQuality = DRAFT_QUALITY;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(font.lfFaceName, "Arial");
    // Works only now that m_control is set, because SetFont returns at once without a control.
    SetFont(&font);
    if (CHeadCtrlEx* header = m_control->GetHeaderCtrl()) {
        header->SetItemBitmap(nullptr, nullptr, 0, 0, 1);
        header->SetTextShadow(FALSE);
        header->SetFillRemainder(TRUE);
        header->SetItemTextFormat(0x8024);
    }
    const int mode = 1;
    m_viewMode = 3;
    // Comes last because it applies the style, the flow and the part rectangles from what was
    // prepared above.
    SetViewMode(mode);
    return 0;
}

// ---- display modes ------------------------------------------------------------------------------

void CWOX_WOXTLCView::ApplyModeStyle(DWORD style, bool direct) {
    if (!m_control)
        return;
    m_control->SetStyle(style);
    const DWORD ex = m_control->GetExStyle();
    // Extended bit 0x8000 is set for mode 6 alone. Clearing it in the other cases is what removes
    // it again when that mode is left. m_style itself is not changed here.
    m_control->SetExStyle(direct ? (ex | 0x8000u) : (ex & ~0x8000u));
}

void CWOX_WOXTLCView::SetViewMode(int mode) {
    // Kept for the switch below, where modes 4 to 8 decide from it whether the arrangement has to
    // be forced. Calling this method with the current mode is allowed and is how a changed m_style
    // reaches the control.
    const int previous = m_viewMode;
    if (mode < 0 || mode > 8)
        mode = 0; // an unknown mode is shown (and kept) as mode 0
    m_viewMode = mode;
    if (!m_control)
        return;
    // The lists must be read before the header pointer is dropped. Outside modes 2 and 3 m_header
    // stays null and the columns live only in the saved lists, from which RestoreColumns rebuilds
    // them.
    SaveColumns();
    m_header = nullptr;
    const DWORD e = m_control->GetExStyle();
    // Two variants of the wanted style: headerOff for modes without a header and stored for those
    // with one. Both lose smooth scrolling when extended bit 0x200 is not set. m_style stays
    // untouched, so the next switch starts from the full style again.
    DWORD headerOff = m_style & ~kHeaderStyle;
    if (!(e & 0x200))
        headerOff &= ~kSmooth;
    DWORD stored = m_style;
    if (!(e & 0x200))
        stored &= ~kSmooth;
    int arrangement = 0;
    bool forced = false;
    int kind = 1;
    switch (mode) {
    case 0:
        ApplyModeStyle(headerOff, false);
        break;
    case 1:
        ApplyModeStyle(headerOff | TLS_VARIABLEHEIGHT, false);
        break;
    case 2:
    case 3:
        // Modes 2 and 3 differ only in the variable row height. These are the two modes that keep
        // the header bit of m_style.
        ApplyModeStyle(mode == 3 ? (stored | TLS_VARIABLEHEIGHT) : stored, false);
        break;
    case 4:
        ApplyModeStyle(headerOff, false);
        arrangement = 1;
        // Modes 4 and 5 share arrangement 1 and differ in flow, so the number alone would not show
        // a switch between them; the flag does.
        forced = previous == 5;
        break;
    case 5:
        ApplyModeStyle(headerOff, false);
        arrangement = 1;
        forced = previous == 4;
        kind = 2;
        break;
    case 6: {
        // Built from m_style again because headerOff may have lost the smooth scrolling bit. Here
        // a missing extended bit 0x200 turns smooth scrolling on, the opposite of the other modes.
        DWORD s = m_style & ~kHeaderStyle;
        if (!(e & 0x200))
            s |= kSmooth;
        ApplyModeStyle(s, true);
        arrangement = 1;
        forced = previous != 4 && previous != 6;
        kind = 2;
        break;
    }
    case 7:
        ApplyModeStyle(headerOff | TLS_VSCROLL, false);
        arrangement = 3;
        // Modes 7 and 8 share arrangement 3, so going from 7 to 8 or back is forced, while setting
        // the same mode again is not.
        forced = previous != 7;
        break;
    case 8:
        ApplyModeStyle(headerOff | TLS_VSCROLL | TLS_VARIABLEHEIGHT, false);
        arrangement = 3;
        forced = previous != 8;
        break;
    }
    m_control->SetViewModeEx(arrangement, forced ? TRUE : FALSE);
    SetLayoutKind(kind);
    if (mode == 2 || mode == 3) {
        // RestoreColumns does nothing without m_header, so the pointer has to be fetched first.
        m_header = m_control->GetHeaderCtrl();
        RestoreColumns();
    } else if (mode == 4 || mode == 6 || mode == 7 || mode == 8) {
        // Every mode that paints tiles gives the control cells of the tile's size, so that a
        // tile's frame and label stay inside the cell the control laid out for it, whichever
        // mode came before.
        SIZE previousSize;
        m_control->SetCellSize(&previousSize, W(m_tileRect), H(m_tileRect));
        m_control->SetImageSize(&previousSize, TRUE, W(m_tileRect), H(m_tileRect));
    } else if (mode == 5) {
        RecomputeStripSizes();
    }
    // Must follow ApplyModeStyle, because the layout reads the control's live style to decide
    // whether the header takes up room.
    UpdateLayout();
    if (m_control->m_hWnd)
        m_control->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

// Kinds 1 and 8 select flow 1, kinds 2 and 4 flow 2; any other kind leaves the flow as it is.
void CWOX_WOXTLCView::SetLayoutKind(int kind) {
    if (!m_control)
        return;
    if (kind == 1 || kind == 8)
        m_control->SetFlow(1);
    else if (kind == 2 || kind == 4)
        m_control->SetFlow(2);
}

BOOL CWOX_WOXTLCView::SetNotifyTarget(int message, HWND window) {
    return m_control ? m_control->SetNotifyTarget(message, window) : 0;
}

// ---- parts --------------------------------------------------------------------------------------

void CWOX_WOXTLCView::UpdateLayout() {
    if (!m_control || !m_control->m_hWnd)
        return;
    const DWORD s = m_control->GetStyle();
    // The part rectangles are kept in the coordinates of the control's parent. The window's
    // present position is converted to the same system and compared with m_whole; if the control
    // has moved from x = 10 to x = 25, dx is 15 and the stored rectangles all shift by 15.
    RECT window{};
    m_control->GetWindowRect(&window);
    if (HWND parent = ::GetParent(m_control->m_hWnd))
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&window), 2);
    const int dx = window.left - m_whole.left, dy = window.top - m_whole.top;
    if (dx || dy) {
        for (RECT* r : {&m_whole, &m_itemArea, &m_headerRect, &m_hScroll, &m_vScroll, &m_part7, &m_part8, &m_part9,
                        &m_part16, &m_part17})
            ::OffsetRect(r, dx, dy);
    }
    m_control->SetPartRect(TLCV_PART_WHOLE, &m_whole);
    // A copy, so that the stored item area keeps its place below the header. Without a header the
    // copy grows upwards by the header's height: with a top of 20 and a header of 18 pixels the
    // items start at 2.
    RECT items = m_itemArea;
    // Tests the live style and not m_style, since SetViewMode takes the header bit from the
    // control while m_style keeps it.
    if (s & kHeaderStyle)
        m_control->SetPartRect(TLCV_PART_HEADER, &m_headerRect);
    else
        items.top -= H(m_headerRect);
    if (m_control->GetExStyle() & 0x40)
        m_control->SetPartRect(TLCV_PART_17, &m_part17);
    if (m_style & TLS_VSCROLL) {
        m_control->SetPartRect(TLCV_PART_VSCROLL, &m_vScroll);
        m_control->SetPartRect(TLCV_PART_7, &m_part7);
        m_control->SetPartRect(TLCV_PART_8, &m_part8);
    }
    if (m_style & TLS_HSCROLL) {
        m_control->SetPartRect(TLCV_PART_HSCROLL, &m_hScroll);
        m_control->SetPartRect(TLCV_PART_9, &m_part9);
        m_control->SetPartRect(TLCV_PART_16, &m_part16);
    }
    // The same area measured from the control's own top left corner: with m_whole starting at
    // 10,10 a left edge of 13 becomes 3.
    m_itemAreaRelative = items;
    ::OffsetRect(&m_itemAreaRelative, -m_whole.left, -m_whole.top);
    // The control takes every part in its parent's coordinates and converts them itself.
    m_control->SetPartRect(TLCV_PART_ITEMAREA | 0x80000000u, &items);
}

void CWOX_WOXTLCView::OnResize() {
    if (!m_control || !m_control->m_hWnd)
        return;
    RECT client{};
    m_control->GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    // A minimum of 0 means no limit. Below the limit the parts keep their last layout and are
    // simply cut off by the smaller window.
    if ((m_minWidth && w < m_minWidth) || (m_minHeight && h < m_minHeight))
        return;
    const int dx = w - W(m_whole), dy = h - H(m_whole);
    if (!dx && !dy)
        return;
    // The size checks come before the first change, so either the whole set of parts follows the
    // new size or none does. A part that would end with 5 pixels or fewer stops the resize: a bar
    // 180 high accepts dy = -174 but not -175.
    const DWORD s = m_control->GetStyle();
    if ((m_style & TLS_VSCROLL) && H(m_vScroll) + dy <= 5)
        return;
    if ((m_style & TLS_HSCROLL) && W(m_hScroll) + dx <= 5)
        return;
    if ((s & kHeaderStyle) && W(m_headerRect) + dx <= 5)
        return;
    if (W(m_itemArea) + dx <= 5 || H(m_itemArea) + dy <= 5)
        return;
    // The left and top edges stay fixed. Bars stretch along their length and move with the edge
    // they sit on; part 7 follows the right edge, part 9 the bottom edge, parts 8 and 16 the
    // corner, and part 17 grows both ways.
    m_whole.right += dx;
    m_whole.bottom += dy;
    m_itemArea.right += dx;
    m_itemArea.bottom += dy;
    m_headerRect.right += dx;
    m_hScroll.right += dx;
    ::OffsetRect(&m_hScroll, 0, dy);
    m_vScroll.bottom += dy;
    ::OffsetRect(&m_vScroll, dx, 0);
    ::OffsetRect(&m_part7, dx, 0);
    ::OffsetRect(&m_part9, 0, dy);
    ::OffsetRect(&m_part8, dx, dy);
    ::OffsetRect(&m_part16, dx, dy);
    m_part17.right += dx;
    m_part17.bottom += dy;
    UpdateLayout();
    m_control->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

SIZE CWOX_WOXTLCView::SetMinimumSize(int width, int height) {
    // The new limits take effect at the next OnResize; the present size is not checked. The old
    // pair is returned so that it can be restored.
    const SIZE previous{m_minWidth, m_minHeight};
    m_minWidth = width;
    m_minHeight = height;
    return previous;
}

void CWOX_WOXTLCView::SetParentWindow(CWnd* window) {
    // A null window is remembered as the parent, but the control's window then stays where it is.
    m_parent = window;
    if (m_control && m_control->m_hWnd && window)
        m_control->SetParent(window);
}

void CWOX_WOXTLCView::SetActive(BOOL active) {
    // Reduced to 0 or 1 first, so that two different non-zero values do not look like a change.
    active = active ? TRUE : FALSE;
    if (active == m_active)
        return;
    m_active = active;
    if (!m_control)
        return;
    // Repaints the selected items and leaves the others alone.
    for (TreeElement* e = m_control->GetFirstSelectedItem(); e; e = m_control->GetNextSelectedItem(e))
        m_control->RedrawItem(e);
}

void CWOX_WOXTLCView::ResetStyleExtras(BOOL keep) {
    if (!keep)
        m_style &= ~(TLS_MULTISELECT | 0x40000u);
    // Setting the current mode again passes the changed m_style on to the control.
    SetViewMode(m_viewMode);
}

// ---- colours and fonts --------------------------------------------------------------------------

LRESULT CWOX_WOXTLCView::SetColours(UINT mask, COLORREF colour) {
    // Stores one colour in every slot whose bit is set. The answer is what the control returns for
    // the background and 0 when that bit is missing or there is no control. Apart from the
    // background nothing is sent to the control, and no repaint is requested here.
    LRESULT answer = 0;
    for (int i = 0; i < 14; ++i) {
        if (!(mask & (1u << i)))
            continue;
        m_colours[i] = colour;
    }
    if ((mask & TLCV_COL_BKG) && m_control)
        answer = static_cast<LRESULT>(m_control->SetBkColor(colour & 0xFFFFFF));
    return answer;
}

COLORREF CWOX_WOXTLCView::SetBackgroundColour(COLORREF colour) {
    m_colours[1] = colour;
    return m_control ? m_control->SetBkColor(colour & 0xFFFFFF) : 0;
}

COLORREF CWOX_WOXTLCView::GetColour(UINT mask) const {
    // The loop does not stop at the first hit, so the last matching bit in this order wins: 0x3
    // returns slot 1, and 0x840 returns slot 6 because 0x40 comes after 0x800. An empty mask gives
    // 0, which cannot be told from black.
    static const UINT order[14] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x800, 0x1000, 0x40, 0x80, 0x100, 0x200, 0x400, 0x2000};
    COLORREF result = 0;
    for (UINT bit : order)
        if (mask & bit)
            result = m_colours[TLCViewColourIndex(bit)];
    return result;
}

void CWOX_WOXTLCView::SetFont(const LOGFONT* font) {
    if (!m_control || !font)
        return;
    // The new font is made before the old one is deleted, so a failure leaves the present font in
    // use.
    HFONT made = ::CreateFontIndirectA(font);
    if (!made)
        return;
    if (m_font)
        ::DeleteObject(m_font);
    m_font = made;
    m_logFont = *font;
    m_textHeight = std::abs(font->lfHeight);
    // The control gets the description and not the handle; m_font remains the view's own, used by
    // MeasureText and deleted by the view.
    m_control->SetFontIndirect(font);
}

BOOL CWOX_WOXTLCView::GetFont(LOGFONT* out) const {
    // Fails until SetFont has succeeded once, since m_logFont has no meaning before that.
    if (!out || !m_font)
        return FALSE;
    *out = m_logFont;
    return TRUE;
}

BOOL CWOX_WOXTLCView::GetFontAndFormat(FontAndFormat* out) const {
    if (!out || !GetFont(&out->font))
        return FALSE;
    out->format = m_defaultFormat;
    return TRUE;
}

void CWOX_WOXTLCView::SetHeaderFont(const LOGFONT* font) {
    if (!font)
        return;
    // Stored even without a visible header. Bit 0x100 marks the font as given, and RestoreColumns
    // sends the options when a mode with a header is entered.
    m_headerOptions.headerFont = *font;
    m_headerOptions.mask |= 0x100;
    if (m_control && (m_control->GetStyle() & kHeaderStyle))
        m_control->SetOptions(&m_headerOptions);
}

// ---- columns ------------------------------------------------------------------------------------

void CWOX_WOXTLCView::SetColumns(const char* ids, const char* widths, const char* titles) {
    // Null is stored as an empty list. The lists replace what was there without saving the
    // header's present columns first.
    m_columnIds = ids ? ids : "";
    m_columnWidths = widths ? widths : "";
    m_columnTitles = titles ? titles : "";
    // Has no effect in a mode without a header; the lists then wait until mode 2 or 3 is set.
    RestoreColumns();
}

BOOL CWOX_WOXTLCView::SaveColumns() {
    if (!m_header || !m_header->m_hWnd)
        return FALSE;
    const int count = m_header->GetItemCount();
    if (count < 0)
        return FALSE;
    try {
        // Maps display position to item index. Reading through it saves the columns in the order
        // the user sees, for example after dragging one, and not in the order they were inserted.
        std::vector<int> order(static_cast<size_t>(count));
        if (count > 0 && !::SendMessageA(m_header->m_hWnd, HDM_GETORDERARRAY, static_cast<WPARAM>(count),
                                          reinterpret_cast<LPARAM>(order.data())))
            return FALSE;
        // The text is built in local strings, in the form ParseTLCColumnLists reads. An empty
        // header gives empty ids and a pair of quotes as titles, which parses back to no columns.
        std::string ids, widths, titles = "\"";
        for (int i = 0; i < count; ++i) {
            HDITEMA item{};
            char text[257] = {};
            item.mask = HDI_WIDTH | HDI_TEXT | HDI_LPARAM | HDI_ORDER;
            item.pszText = text;
            // The buffer has one byte more than announced and starts zeroed, so the text is always
            // terminated.
            item.cchTextMax = 256;
            if (!m_header->GetItem(order[static_cast<size_t>(i)], &item))
                return FALSE;
            char number[24];
            if (i) {
                ids += ',';
                widths += ',';
                titles += "\",\"";
            }
            // The column's id travels in lParam, where RestoreColumns puts it.
            std::snprintf(number, sizeof number, "%i", static_cast<int>(item.lParam));
            ids += number;
            std::snprintf(number, sizeof number, "%i", item.cxy);
            widths += number;
            titles += text;
        }
        titles += '"';
        // The members change only after every column was read, and swapping cannot fail, so the
        // three lists always belong together.
        m_columnIds.swap(ids);
        m_columnWidths.swap(widths);
        m_columnTitles.swap(titles);
    } catch (const std::bad_alloc&) {
        return FALSE; // the lists stay as they were
    }
    return TRUE;
}

BOOL CWOX_WOXTLCView::RestoreColumns() {
    if (!m_control || !m_header || !m_header->m_hWnd)
        return FALSE;
    m_control->SetOptions(&m_headerOptions);
    // Removes the first item until none is left. The break on a failed delete keeps this from
    // running forever.
    while (m_header->GetItemCount() > 0)
        if (!m_header->DeleteItem(0))
            break;
    int position = 0;
    // Each column is inserted behind the last one, so the order of the lists becomes the order on
    // screen.
    for (const TLCViewColumn& column : ParseTLCColumnLists(m_columnIds.c_str(), m_columnWidths.c_str(),
                                                           m_columnTitles.c_str())) {
        HDITEMA item{};
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_LPARAM | HDI_FORMAT;
        item.cxy = column.width;
        // The cast is needed because the structure serves for reading too; inserting an item only
        // reads the text.
        item.pszText = const_cast<char*>(column.title.c_str());
        item.cchTextMax = static_cast<int>(column.title.size());
        item.lParam = column.id;
        // The stored lists hold no format, so each column comes back as left-aligned text.
        item.fmt = HDF_LEFT | HDF_STRING;
        // If an insert fails, the columns before it stay and the rest are left out.
        if (m_header->InsertItem(position, &item) < 0)
            break;
        ++position;
    }
    m_header->InvalidateInParent();
    // Applies a mark that SetSortMark had to put aside while there was no header. It is used once;
    // -1 means nothing is waiting.
    if (m_pendingSortColumn >= 0) {
        m_header->SetColumnState(m_pendingSortColumn, m_pendingSortMark, m_pendingSortAll);
        m_pendingSortColumn = -1;
    }
    return TRUE;
}

void CWOX_WOXTLCView::SetSortMark(int column, int mark, int markForAll) {
    // With a header the mark is set at once and not stored; without one it waits for
    // RestoreColumns. A second call before that replaces the first.
    if (m_header && m_header->m_hWnd) {
        m_header->SetColumnState(column, mark, markForAll);
        return;
    }
    m_pendingSortColumn = column;
    m_pendingSortMark = mark;
    m_pendingSortAll = markForAll;
}

int CWOX_WOXTLCView::InsertColumn(int index, const HDITEMA* item) {
    // Returns -1 outside modes 2 and 3, because m_header is null there. The stored lists are not
    // touched; they take over the new column at the next SaveColumns.
    if (!m_header || !m_header->m_hWnd || !item)
        return -1;
    const int answer = m_header->InsertItem(index, const_cast<HDITEMA*>(item));
    m_control->SetIndent(m_control->GetIndent());
    m_control->Invalidate();
    return answer;
}

int CWOX_WOXTLCView::DeleteColumn(int index) {
    if (!m_header || !m_header->m_hWnd)
        return 0;
    const int answer = m_header->DeleteItem(index);
    m_control->SetIndent(m_control->GetIndent());
    m_control->Invalidate();
    return answer;
}

BOOL CWOX_WOXTLCView::GetColumn(int index, HDITEMA* item) {
    return m_header && m_header->m_hWnd && item ? m_header->GetItem(index, item) : 0;
}

BOOL CWOX_WOXTLCView::GetColumnRect(int index, RECT* out) {
    return m_header && m_header->m_hWnd && out ? m_header->GetItemRect(index, out) : 0;
}

int CWOX_WOXTLCView::GetColumnCount() {
    // Counts the columns on display, so it gives 0 without a header even when the stored lists
    // hold some.
    return m_header && m_header->m_hWnd ? m_header->GetItemCount() : 0;
}

BOOL CWOX_WOXTLCView::GetHeaderRect(RECT* out) {
    if (!m_header || !m_header->m_hWnd || !out)
        return FALSE;
    // The rectangle is in screen coordinates, unlike those of GetColumnRect and the part
    // rectangles.
    m_header->GetWindowRect(out);
    return TRUE;
}

// ---- icons and sizes ----------------------------------------------------------------------------

void CWOX_WOXTLCView::ComputeTileGeometry() {
    // The picture's size has to be read before m_pictureBox is replaced below. That last step
    // keeps the size, so repeated calls give the same result.
    const int pw = W(m_pictureBox), ph = H(m_pictureBox), p = m_tilePadding, h = m_lineHeight;
    const int tw = pw + 2 * p, th = ph + 2 * (p + h);
    // The tile is centred on 0,0. Taking the far edge as tw - tw / 2 keeps odd sizes exact: 101
    // gives -50 to 51. Example with a 92 x 92 picture, padding 4 and line height 17: the tile is
    // 100 x 134, or -50,-67,50,67, the picture -46,-63,46,29 and the text -46,31,46,65.
    m_tileRect = RECT{-tw / 2, -th / 2, tw - tw / 2, th - th / 2};
    m_tileTextRect = RECT{m_tileRect.left + p, m_tileRect.bottom - 2 * h - p + 2, m_tileRect.right - p,
                          m_tileRect.bottom - p + 2};
    m_pictureBox = RECT{m_tileRect.left + p, m_tileRect.top + p, m_tileRect.right - p, m_tileRect.top + p + ph};
}

void CWOX_WOXTLCView::SetThumbnailSize(int width, int height) {
    // Has to be asked for before the cells change size, since that can change which item is
    // visible first.
    TreeElement* top = m_control ? m_control->GetFirstVisibleItem() : nullptr;
    m_pictureBox = RECT{0, 0, width, height};
    ComputeTileGeometry();
    if (!m_control)
        return;
    SIZE previous;
    m_control->SetCellSize(&previous, W(m_tileRect), H(m_tileRect));
    m_control->SetImageSize(&previous, TRUE, W(m_tileRect), H(m_tileRect));
    // The last call decides what ends up in view: after the first and last items come the former
    // top item and finally the current one, which therefore takes precedence.
    if (TreeElement* first = FirstTop())
        m_control->EnsureVisible(first);
    if (CWOX_WOXTLCViewItem* last = GetLastItem())
        m_control->EnsureVisible(last->GetElement());
    if (top)
        m_control->EnsureVisible(top);
    if (m_current)
        m_control->EnsureVisible(m_current);
}

void CWOX_WOXTLCView::SetIndent(int pixels) {
    // At least 1 pixel, so 0 or a negative value cannot pull child levels onto or left of their
    // parent.
    m_indent = std::max(1, pixels);
    if (m_control)
        m_control->SetIndent(m_indent);
}

void CWOX_WOXTLCView::SetItemHeight(SHORT pixels) {
    m_lineHeight = std::max<int>(1, pixels);
    if (m_control)
        m_control->SetItemHeight(static_cast<SHORT>(m_lineHeight));
}

void CWOX_WOXTLCView::SetExpandIcons(BOOL enable, CImageList* images) {
    // Disabling clears these bits but keeps the icons, so enabling later without images brings
    // them back. A list with fewer than two images also clears the bits. Enabling without images
    // and without stored icons leaves the bits as they were.
    constexpr DWORD kBits = 0x838;
    if (!enable) {
        m_style &= ~kBits;
    } else if (images && images->GetSafeHandle()) {
        if (images->GetImageCount() >= 2) {
            // Image 0 is the collapsed icon and image 1 the expanded one. The old pair is replaced
            // only when both new icons could be made.
            HICON collapsed = IconFromImageList(images->GetSafeHandle(), 0);
            HICON expanded = IconFromImageList(images->GetSafeHandle(), 1);
            if (collapsed && expanded) {
                DestroyIconSafe(m_collapsedIcon);
                DestroyIconSafe(m_expandedIcon);
                m_collapsedIcon = collapsed;
                m_expandedIcon = expanded;
                m_style |= kBits;
                int w = 0, h = 0;
                images->GetIconSize(&w, &h);
                m_expandRect = RECT{0, 0, w, h};
                // The indent is widened first because the centring below uses it: a 16 pixel icon
                // with an indent of 10 raises it to 18 and is shifted by 1; with an indent of 20
                // it is shifted by 2.
                if (m_indent < w + 2)
                    SetIndent(w + 2);
                ::OffsetRect(&m_expandRect, (m_indent - w) / 2, 0);
            } else {
                DestroyIconSafe(collapsed);
                DestroyIconSafe(expanded);
                m_style &= ~kBits;
            }
        } else {
            m_style &= ~kBits;
        }
    } else if (m_collapsedIcon && m_expandedIcon) {
        m_style |= kBits;
    }
    // Needed to carry the changed bits of m_style over to the control.
    SetViewMode(m_viewMode);
    Redraw();
}

void CWOX_WOXTLCView::SetExpandIconsFromDib(BOOL enable, CWOX_DIB* dib, const RECT& collapsed,
                                            const RECT& expanded) {
    // Without a usable picture this only switches the icons already stored on or off.
    if (!dib || dib->IsEmpty() || W(collapsed) <= 0 || H(collapsed) <= 0) {
        SetExpandIcons(enable, nullptr);
        return;
    }
    // Both icons get the size of the collapsed one; a larger expanded picture is clipped to it and
    // a smaller one leaves black around it.
    const int w = W(collapsed), h = H(collapsed);
    CImageList list;
    if (!list.Create(w, h, ILC_COLOR24 | ILC_MASK, 2, 0)) {
        SetExpandIcons(enable, nullptr);
        return;
    }
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    for (const RECT* r : {&collapsed, &expanded}) {
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, w, h);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        // The bitmap starts out black because black becomes the transparent colour, so parts the
        // picture does not cover stay transparent.
        RECT all{0, 0, w, h};
        ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        // Rows counted from the picture's top.
        dib->DrawPart(dc, 0, 0, std::min(w, W(*r)), std::min(h, H(*r)), r->left, dib->GetAbsHeight() - r->bottom);
        ::SelectObject(dc, old);
        // The bitmap has been taken out of the device context before it is added, since GDI allows
        // it in one place at a time. The CBitmap then owns it and deletes it at the end of each
        // round.
        CBitmap image;
        image.Attach(bitmap);
        list.Add(&image, RGB(0, 0, 0)); // black is transparent
    }
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    // The list may be local because SetExpandIcons makes icons of its own from it.
    SetExpandIcons(enable, &list);
}

void CWOX_WOXTLCView::DestroyCheckBoxSets() {
    for (CheckBoxSet& set : m_checkSets) {
        DestroyIconSafe(set.checked);
        DestroyIconSafe(set.unchecked);
        DestroyIconSafe(set.partial);
        set.rect = RECT{};
        // Alignment 6 is the centred one in SetCheckBoxIcons.
        set.alignment = 6;
    }
}

void CWOX_WOXTLCView::SetCheckBoxIcons(BOOL enable, CImageList* images, int viewMode, int x, int y,
                                       int alignment) {
    // Needs at least two images and a mode from 0 to 8. If any condition fails, check boxes are
    // switched off and the icon sets of all modes are destroyed, not just that of the given mode.
    if (enable && images && images->GetSafeHandle() && images->GetImageCount() > 1 && viewMode >= 0 &&
        viewMode <= 8) {
        int w = 0, h = 0;
        images->GetIconSize(&w, &h);
        RECT r{x, y, x + w, y + h};
        // The alignment tells which point of the icon lies on x, y. A 16 x 16 icon at 20,10 covers
        // 20,10,36,26 by default, 4,2,20,18 with alignment 4 (right edge, middle) and 12,2,28,18
        // with alignment 6 (centre).
        switch (alignment) {
        case 1: ::OffsetRect(&r, 0, -h / 2); break;
        case 2: ::OffsetRect(&r, 0, -h); break;
        case 3: ::OffsetRect(&r, -w, 0); break;
        case 4: ::OffsetRect(&r, -w, -h / 2); break;
        case 5: ::OffsetRect(&r, -w, -h); break;
        case 6: ::OffsetRect(&r, -w / 2, -h / 2); break;
        default: break;
        }
        // The first call after check boxes were off fills all nine modes; later calls change only
        // the mode they name.
        const bool all = !m_checkBoxesOn;
        for (int v = 0; v < 9; ++v) {
            if (!all && v != viewMode)
                continue;
            CheckBoxSet& set = m_checkSets[v];
            DestroyIconSafe(set.checked);
            DestroyIconSafe(set.unchecked);
            DestroyIconSafe(set.partial);
            // Each mode gets icons of its own, so replacing or destroying one set does not affect
            // the others. Without a third image the partial icon stays null.
            set.checked = IconFromImageList(images->GetSafeHandle(), 0);
            set.unchecked = IconFromImageList(images->GetSafeHandle(), 1);
            if (images->GetImageCount() >= 3)
                set.partial = IconFromImageList(images->GetSafeHandle(), 2);
            set.rect = r;
            set.alignment = alignment;
        }
        m_checkBoxesOn = 1;
    } else {
        m_checkBoxesOn = 0;
        DestroyCheckBoxSets();
    }
    Redraw();
}

int CWOX_WOXTLCView::CheckBoxWidth() const {
    // A mode outside 0 to 8 falls back to set 0, so the array is not read out of range.
    const int v = m_viewMode >= 0 && m_viewMode <= 8 ? m_viewMode : 0;
    return W(m_checkSets[v].rect);
}

void CWOX_WOXTLCView::GetImageRect(RECT* out) {
    if (!out)
        return;
    // These two modes return the picture's place inside the centred tile, so its left and top may
    // be negative. The other modes return a rectangle that starts at 0,0.
    if (m_viewMode == 4 || m_viewMode == 6) {
        *out = m_pictureBox;
        return;
    }
    SIZE size{16, 16};
    if (m_control)
        m_control->GetImageSize(&size, FALSE);
    *out = RECT{0, 0, size.cx, size.cy};
}

void CWOX_WOXTLCView::GetCheckBoxRect(RECT* out) {
    if (out)
        *out = m_checkSets[m_viewMode >= 0 && m_viewMode <= 8 ? m_viewMode : 0].rect;
}

void CWOX_WOXTLCView::GetItemOffset(POINT* out, int level, int extra) {
    if (!out)
        return;
    // Example with level 2, an indent of 18, no check boxes, an extra of 16 and an image spacing
    // of 4: 36 + 16 + 4 = 56. An extra of 0 also drops the image spacing.
    int x = level * m_indent;
    if (m_checkBoxesOn)
        x += m_checkBoxSpacing + CheckBoxWidth();
    if (extra)
        x += extra + m_imageSpacing;
    *out = POINT{x, 0};
}

void CWOX_WOXTLCView::MeasureText(SIZE* out, const char* text, UINT format) {
    if (!out)
        return;
    *out = SIZE{0, 0};
    if (!text)
        return;
    // Without a control the screen's device context is used, so text can be measured before
    // Create.
    HDC dc = ::GetDC(m_control ? m_control->m_hWnd : nullptr);
    HGDIOBJ old = m_font ? ::SelectObject(dc, m_font) : nullptr;
    // Only matters for formats that wrap, which break at this width. DT_CALCRECT fills in the size
    // without drawing, and DT_NOPREFIX makes an ampersand count as a character.
    RECT r{0, 0, 0x7FFF, 0};
    ::DrawTextA(dc, text, -1, &r, format | DT_CALCRECT | DT_NOPREFIX);
    if (old)
        ::SelectObject(dc, old);
    ::ReleaseDC(m_control ? m_control->m_hWnd : nullptr, dc);
    *out = SIZE{W(r), H(r)};
}

void CWOX_WOXTLCView::MeasureItemText(SIZE* out, CWOX_WOXTLCViewItem* item, UINT format) {
    if (!out)
        return;
    *out = SIZE{0, 0};
    if (!item)
        return;
    std::string text;
    item->GetText(&text);
    MeasureText(out, text.c_str(), format);
}

void CWOX_WOXTLCView::SetBackgroundPictures(UINT which, CWOX_DIB* source, const RECT* sourceRect,
                                            const WOXBitmapPaintInfo* stretch) {
    // Copies the source, which stays with the caller. A null or empty source just removes the
    // picture.
    auto take = [&](CWOX_DIB*& target) {
        delete target;
        target = nullptr;
        if (source && !source->IsEmpty())
            target = new (std::nothrow) CWOX_DIB(*source);
    };
    // The source rectangle and the stretch settings are shared by the three pictures, so they are
    // replaced even for pictures that the mask does not select.
    m_pictureSource = sourceRect ? *sourceRect : RECT{};
    if (which & 1)
        take(m_standardPicture);
    if (which & 2)
        take(m_pressedPicture);
    if (which & 4)
        take(m_highlightPicture);
    delete m_stretch;
    m_stretch = stretch ? new (std::nothrow) WOXBitmapPaintInfo(*stretch) : nullptr;
    Redraw();
}

void CWOX_WOXTLCView::SetScrollBarTemplate(int vertical, const WOXScrollBarTemplate* tmpl) {
    if (!m_control || !tmpl)
        return;
    // Any non-zero value means the vertical bar. A bar without a window is skipped, and the bar
    // keeps its control id when the template is applied.
    CWOX_ScrollBar* bar = m_control->GetScrollBar(vertical ? 1 : 0);
    if (bar && bar->m_hWnd)
        bar->ApplyTemplate(m_parent, static_cast<UINT>(bar->GetDlgCtrlID()), tmpl);
}

void CWOX_WOXTLCView::Redraw() {
    if (m_control && m_control->m_hWnd && m_redraw)
        m_control->Invalidate();
}

// ---- templates ----------------------------------------------------------------------------------

int CWOX_WOXTLCView::ApplyTemplate(const WOXTLCViewTemplate* t) {
    // Returns 1 when nothing could be applied and 0 otherwise. Sections whose mask bit is not set
    // are left as they are.
    if (!t || !m_control)
        return 1;
    // The mask starts empty so that SetOptions further down passes on just the header settings
    // this template gives.
    m_headerOptions.mask = 0;
    const uint32_t f = t->dwMask;
    if (f & WOXTLC_MASK_STYLE) {
        // Removing is done last and so wins over adding: 0x8 with 0x3 added and 0x2 removed gives
        // 0x9.
        m_style = (m_control->GetStyle() | t->dwStyleToAdd) & ~t->dwStyleToRemove;
        m_control->SetStyle(m_style);
    }
    if (f & WOXTLC_MASK_EXTENDEDSTYLE)
        m_control->SetExStyle((m_control->GetExStyle() | t->dwExStyleToAdd) & ~t->dwExStyleToRemove);
    if (f & WOXTLC_MASK_FADERFLAGS) {
        // The first argument chooses the horizontal or vertical fader, the second its extended or
        // normal flags.
        m_control->ChangeFaderStyle(TRUE, TRUE, t->dwHFaderExFlagsToAdd, t->dwHFaderExFlagsToRemove);
        m_control->ChangeFaderStyle(TRUE, FALSE, t->dwHFaderFlagsToAdd, t->dwHFaderFlagsToRemove);
        m_control->ChangeFaderStyle(FALSE, TRUE, t->dwVFaderExFlagsToAdd, t->dwVFaderExFlagsToRemove);
        m_control->ChangeFaderStyle(FALSE, FALSE, t->dwVFaderFlagsToAdd, t->dwVFaderFlagsToRemove);
    }
    if (f & WOXTLC_MASK_COLORS) {
        const COLORREF values[14] = {t->crText,         t->crBackground,  t->crCmt,
                                     t->crSelectedBackground, t->crSelectedText, t->crSelectedPassive,
                                     t->crAlternativeText, t->crAlternativeBackground, t->crLine,
                                     t->crFrame,        t->crFrameShadow, t->crSelectedTextBackground,
                                     t->crDotFrame,     t->crInactiveText};
        // Runs parallel to the values above, so both must keep the same order. Entry 6, the
        // alternative text, goes with 0x800 and ends in slot 11. A value of 0xFFFFFFFF leaves its
        // slot unchanged.
        const UINT bits[14] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x800, 0x1000, 0x40, 0x80, 0x100, 0x200, 0x400, 0x2000};
        for (int i = 0; i < 14; ++i)
            if (values[i] != 0xFFFFFFFFu)
                SetColours(bits[i], values[i]);
    }
    if (f & WOXTLC_MASK_FONT)
        SetFont(&t->font);
    if (f & WOXTLC_MASK_PLACEMENT) {
        // The old pictures go first, so one that the template does not supply is absent afterwards
        // instead of left over from an earlier skin.
        delete m_standardPicture;
        delete m_pressedPicture;
        delete m_highlightPicture;
        m_standardPicture = m_pressedPicture = m_highlightPicture = nullptr;
        if (t->pStandardDIB)
            SetBackgroundPictures(1, t->pStandardDIB, &t->rcPlacement, t->pPaintInfo);
        if (t->pPressedDIB)
            SetBackgroundPictures(2, t->pPressedDIB, &t->rcPlacement, t->pPaintInfo);
        if (t->pHiliteDIB)
            SetBackgroundPictures(4, t->pHiliteDIB, &t->rcPlacement, t->pPaintInfo);
    }
    if (f & WOXTLC_MASK_MINIMUMSIZE)
        SetMinimumSize(t->szMinimumMain.cx, t->szMinimumMain.cy);
    if (f & WOXTLC_MASK_ELEMENTS) {
        const RECT* given[10] = {&t->rcMain,   &t->rcTreeList, &t->rcHeaderCtrl, &t->rcVScroll,   &t->rcFaderUp,
                                 &t->rcFaderDown, &t->rcHScroll, &t->rcFaderLeft, &t->rcFaderRight, &t->rcForegroundClip};
        // Matches the table above entry by entry; the two must be changed together.
        RECT* mine[10] = {&m_whole, &m_itemArea, &m_headerRect, &m_vScroll, &m_part7,
                          &m_part8, &m_hScroll,  &m_part9,      &m_part16, &m_part17};
        // Copied before the loop because its first round may overwrite m_whole. The template
        // counts from the control's corner: 0,0,400,300 at origin 10,20 becomes 10,20,410,320.
        const POINT origin{m_whole.left, m_whole.top};
        for (int i = 0; i < 10; ++i) {
            if (IsEmptyRect(*given[i]))
                continue;
            *mine[i] = *given[i];
            ::OffsetRect(mine[i], origin.x, origin.y);
        }
        if (m_control->m_hWnd) {
            RECT old{};
            m_control->GetWindowRect(&old);
            // The window takes the template's size without repainting and then returns to the size
            // it had, so applying a template does not leave the window resized.
            m_control->SetWindowPos(nullptr, 0, 0, W(m_whole), H(m_whole),
                                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
            m_control->SetWindowPos(nullptr, 0, 0, W(old), H(old), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        UpdateLayout();
    }
    if (f & WOXTLC_MASK_PARENTBUTTONS)
        SetExpandIconsFromDib(TRUE, t->pParentButtonsDIB, t->rcParentClosed, t->rcParentOpened);
    if (CHeadCtrlEx* header = m_control->GetHeaderCtrl()) {
        if ((f & WOXTLC_MASK_HEADER) && t->pHeaderDIB && !t->pHeaderDIB->IsEmpty()) {
            // A state count of 0 is raised to 1, so the bitmap has at least one state.
            header->SetItemBitmap(&t->pHeaderDIB->GetHeader()->bmiHeader, t->pHeaderDIB->GetBits(),
                                  t->rcHeaderBorders.left, t->rcHeaderBorders.right,
                                  static_cast<int>(std::max<DWORD>(1, t->dwHeaderStates)));
            header->SetItemTextFormat(t->dwHeaderTextFlags);
            header->SetFillRemainder(TRUE);
            // Read as a signed number, so 0xFFFFFFFF is -1 and means that the template names no
            // such state.
            if (static_cast<int>(t->dwHeaderPressedState) >= 0)
                header->SetPressedState(static_cast<int>(t->dwHeaderPressedState));
            if (static_cast<int>(t->dwHeaderMouseOverState) >= 0)
                header->SetHotState(static_cast<int>(t->dwHeaderMouseOverState));
        }
        if (f & WOXTLC_MASK_HEADERCOLORS) {
            // As with the view's colours, 0xFFFFFFFF leaves the present value and its mask bit
            // alone.
            if (t->crHeaderText != 0xFFFFFFFFu) {
                m_headerOptions.headerTextColor = t->crHeaderText;
                m_headerOptions.mask |= 2;
            }
            if (t->crHeaderDivider != 0xFFFFFFFFu) {
                m_headerOptions.headerLineColor = t->crHeaderDivider;
                m_headerOptions.mask |= 1;
            }
            m_control->SetOptions(&m_headerOptions);
        }
        if (f & WOXTLC_MASK_HEADERFONT)
            SetHeaderFont(&t->headerFont);
    }
    if (f & WOXTLC_MASK_DYNAMICSCROLL) {
        // The pointer is null when the template does not hold a scroll bar template of this kind;
        // the bar then keeps its look.
        if (auto* h = t->dynamicHScroll.As<WOXScrollBarTemplate>("CWOX_ScrollBar"))
            SetScrollBarTemplate(0, h);
        if (auto* v = t->dynamicVScroll.As<WOXScrollBarTemplate>("CWOX_ScrollBar"))
            SetScrollBarTemplate(1, v);
    }
    if (f & WOXTLC_MASK_BIGICONSIZE)
        SetThumbnailSize(t->szBigIcon.cx, t->szBigIcon.cy);
    if (f & WOXTLC_MASK_ITEMHEIGHT)
        SetItemHeight(static_cast<SHORT>(t->nItemHeight));
    // Goes through the setter, so an indent of 0 in the template becomes 1.
    if (f & WOXTLC_MASK_CHILDINDENT)
        SetIndent(t->nChildIndent);
    return 0;
}
