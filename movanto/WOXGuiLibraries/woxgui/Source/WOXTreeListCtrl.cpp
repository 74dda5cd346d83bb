/*
 * Builds and runs the window side of a tree list control: creation and teardown, fonts and
 * colours, option blocks, scroll bars, header and sizing. Settings can be stored before a window
 * exists, and OnCreate then builds the header and standard bars from the stored style word. Once
 * the window is up, setters end in a repaint or a layout reset instead of drawing anything
 * themselves. Scroll messages work out a new offset, pass it to SetVScroll or SetHScroll and read
 * the shared m_requested position. A style bit decides whether standard bars or faders show that
 * position.
 */
#include "WOXTreeListCtrl.h"

#include "WOXLibraryFunctions.h"

#include <win32/fileapi.h>
#include <win32/sysinfo.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Both timers belong to the control's window; OnCreate starts them and OnDestroy stops them by
// these same ids, so the two values must stay distinct.
constexpr UINT kTimerHover = 1;
constexpr UINT kTimerSmooth = 3;
constexpr UINT kHeaderId = 1005;

} // namespace

// ---------------------------------------------------------------------------------------------
// The creation pair.

CWOXTreeListBase* CreateWOXTreeListCtrl(CWnd* parent, const RECT& rect, const char* backgroundFile,
                                        const char* pressedFile, UINT id, UINT imageListId, UINT dropCursorId,
                                        UINT noDropCursorId) {
    // The non-throwing new makes the null test below meaningful. The parent's handle becomes the
    // first notify window, and SetNotifyTarget can replace it later.
    auto* control = new (std::nothrow)
        CWOXTreeListCtrl(parent ? parent->m_hWnd : nullptr, backgroundFile, pressedFile, 0x741, RGB(0, 0, 0),
                         RGB(255, 255, 255), imageListId, dropCursorId, noDropCursorId);
    if (!control)
        return nullptr;
    control->CreateEx(WS_EX_CONTROLPARENT, nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id,
                      nullptr);
    return control;
}

// The window goes first, while the object is still whole, so that OnDestroy can stop the timers
// and leave the label dialog. The pointer is dead after a TRUE return; null is refused with FALSE.
BOOL DestroyWOXTreeListCtrl(CWOXTreeListBase* control) {
    if (!control)
        return FALSE;
    control->DestroyWindow();
    delete control;
    return TRUE;
}

namespace {

// Variant for callers that find the function by name: the rectangle comes as a pointer and may be
// null, which yields no control. An id of 0 asks for an unused one among the parent's children,
// and image list and drag cursors are left out.
CWOXTreeListBase* CreateByNameWithId(CWnd* parent, const RECT* rect, const char* backgroundFile,
                                     const char* pressedFile, UINT id) {
    if (!rect)
        return nullptr;
    if (id == 0)
        id = GetUnusedControlID(parent);
    return CreateWOXTreeListCtrl(parent, *rect, backgroundFile, pressedFile, id, 0, 0, 0);
}

CWOXTreeListBase* CreateByName(CWnd* parent, const RECT* rect, const char* backgroundFile,
                               const char* pressedFile) {
    return CreateByNameWithId(parent, rect, backgroundFile, pressedFile, 0);
}

// The casts drop the real signatures, so a caller must cast the result back to exactly the
// parameter list of the function behind the name. The plain create name leads to CreateByName,
// which takes a rectangle pointer, and not to the public function of the same name, which takes a
// reference and more ids. Matching is case-sensitive and an unknown name gives null.
FARPROC LookupWOXTLC(const char* name) {
    if (!name)
        return nullptr;
    if (std::strcmp(name, "CreateWOXTreeListCtrl") == 0)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&CreateByName));
    if (std::strcmp(name, "CreateWOXTreeListCtrl_ID") == 0)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&CreateByNameWithId));
    if (std::strcmp(name, "DestroyWOXTreeListCtrl") == 0)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&DestroyWOXTreeListCtrl));
    return nullptr;
}

} // namespace

void RegisterWOXTLCModule() {
    win32::RegisterBuiltInModule("WOXTLC", &LookupWOXTLC);
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWOXTreeListCtrl, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_RBUTTONDBLCLK()
ON_WM_MOUSEWHEEL()
ON_MESSAGE(WM_USER + 224, &CWOXTreeListCtrl::OnForwardedWheel)
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_SYSKEYDOWN()
ON_WM_SYSKEYUP()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CWOXTreeListCtrl::CWOXTreeListCtrl(HWND notifyWindow, const char* backgroundFile, const char* pressedFile,
                                   DWORD style, COLORREF textColor, COLORREF bkColor, UINT imageListId,
                                   UINT dropCursorId, UINT noDropCursorId)
    : m_notifyWindow(notifyWindow), m_style(style), m_backgroundFile(backgroundFile ? backgroundFile : ""),
      m_pressedFile(pressedFile ? pressedFile : ""), m_root(std::make_unique<TreeElement>()),
      m_imageListId(imageListId), m_bkColor(bkColor), m_textColor(textColor), m_markedTextColor(textColor),
      m_selectionColor(textColor) {
    // The drag cursors of the program's resources; without them the cursor stays as it is.
    if (dropCursorId)
        m_dropCursor = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(dropCursorId));
    if (noDropCursorId)
        m_noDropCursor = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(noDropCursorId));
    // The root exists since the initializer list, and its state is set before SetFontIndirect
    // below runs its height and width resets.
    m_root->state = TLIS_SHOWN | TLIS_EXPANDED;
    LOGFONTA font{};
    font.lfHeight = -12; // 9 points at 96 dpi
    font.lfWeight = FW_NORMAL;
    std::strcpy(font.lfFaceName, "Arial");
    SetFontIndirect(&font);
}

CWOXTreeListCtrl::~CWOXTreeListCtrl() {
    // The owner still hears of the elements going.
    DeleteAllItems();
    // The dialog holds this object as a listener, so it has to let go before the memory is freed.
    // OnDestroy does the same and clears the pointer, which makes the second pass a no-op.
    if (m_labelDlg) {
        m_labelDlg->RemoveListener(this);
        m_labelDlg = nullptr;
    }
    // The old font is selected back before the measuring DC goes, which leaves m_font unselected
    // and free to be deleted next.
    if (m_measureDC) {
        ::SelectObject(m_measureDC, m_measureOldFont);
        ::DeleteDC(m_measureDC);
    }
    if (m_font)
        ::DeleteObject(m_font);
    DropFader(m_verticalFader);
    DropFader(m_horizontalFader);
    if (m_offscreenDC) {
        ::SelectObject(m_offscreenDC, m_offscreenOld);
        ::DeleteObject(m_offscreenBitmap);
        ::DeleteDC(m_offscreenDC);
    }
    if (m_paintRegion)
        ::DeleteObject(m_paintRegion);
    // Reached with a live window only when the object is deleted without DestroyWOXTreeListCtrl,
    // which destroys the window beforehand.
    if (m_hWnd)
        DestroyWindow();
}

void CWOXTreeListCtrl::RecordError(HRESULT code) {
    // Moves every entry one place back and drops the oldest, leaving slot 0 for the newest code.
    // Source and target overlap, hence memmove and not memcpy.
    std::memmove(m_errorHistory + 1, m_errorHistory, sizeof(m_errorHistory) - sizeof(m_errorHistory[0]));
    m_errorHistory[0] = code;
}

// Index 0 is the latest error and 9 the oldest kept. An index outside that range gives E_FAIL,
// which is not itself recorded.
HRESULT CWOXTreeListCtrl::GetLastError(int index) {
    if (index < 0 || index > 9)
        return E_FAIL;
    return m_errorHistory[index];
}

BOOL CWOXTreeListCtrl::SetSubItemTextCallback(TLCSubItemTextCallback callback) {
    m_subItemTextCallback = callback;
    return TRUE;
}

// The message number is always replaced, but a null window keeps the earlier target, so the number
// can be changed alone.
BOOL CWOXTreeListCtrl::SetNotifyTarget(int message, HWND window) {
    m_notifyMessage = message;
    if (window)
        m_notifyWindow = window;
    return TRUE;
}

BOOL CWOXTreeListCtrl::SetStyle(DWORD style) {
    const DWORD old = m_style;
    m_style = style;
    // Without a window just the style word is stored; OnCreate reads it later and creates the
    // matching children.
    if (m_hWnd) {
        // Safe to repeat with the bit already set, since CreateHeader returns at once when the
        // header window exists.
        if (style & TLS_HEADER)
            CreateHeader();
        else if (m_header.m_hWnd)
            m_header.DestroyWindow();
        if (style & TLS_STANDARDBARS) {
            // Standard bars replace the faders.
            DropFader(m_verticalFader);
            DropFader(m_horizontalFader);
            CreateStandardBars();
        } else {
            // The bars are hidden, not destroyed, so CreateStandardBars can simply show them again
            // when the style bit comes back.
            m_verticalScrollBar.Show(SW_HIDE);
            m_horizontalScrollBar.Show(SW_HIDE);
            if (old != style)
                ArrangeChildWindows();
        }
    }
    // Cached widths and the picture are dropped only on a real change; setting the same style
    // again costs no repaint here.
    if (old != style) {
        ForgetWidths(nullptr);
        RepaintItemArea();
    }
    return TRUE;
}

BOOL CWOXTreeListCtrl::SetExStyle(DWORD exStyle) {
    const DWORD old = m_exStyle;
    m_exStyle = exStyle;
    if (old != exStyle)
        RepaintItemArea();
    return TRUE;
}

UINT CWOXTreeListCtrl::SetTextFormat(UINT flags) {
    const UINT old = m_textFormat;
    m_textFormat = flags;
    InvalidateLayout();
    return old;
}

COLORREF CWOXTreeListCtrl::SetTextColor(COLORREF color) {
    // After the swap the parameter holds the previous colour, which is what gets returned: with
    // black stored and white passed in, white is kept and black comes back.
    std::swap(color, m_textColor);
    RepaintItemArea();
    return color;
}
COLORREF CWOXTreeListCtrl::SetMarkedTextColor(COLORREF color) {
    std::swap(color, m_markedTextColor);
    RepaintItemArea();
    return color;
}

BOOL CWOXTreeListCtrl::SetHeaderTextColor(COLORREF color) {
    // Refused while there is no header window, whereas SetOptions with mask bit 0x2 writes the
    // same field without that condition.
    if (!m_header.m_hWnd)
        return FALSE;
    m_header.m_textColor = color;
    m_header.InvalidateInParent();
    return TRUE;
}

CHeadCtrlEx* CWOXTreeListCtrl::GetHeaderCtrl() {
    return m_header.m_hWnd ? &m_header : nullptr;
}

BOOL CWOXTreeListCtrl::SetFont(CFont* font) {
    LOGFONTA lf{};
    // The tests run left to right, so GetObjectA sees only a non-null handle. Just the font's
    // description is taken over: the control creates its own font from it, and the caller keeps
    // ownership of the one passed in.
    if (!font || !font->GetSafeHandle() || !::GetObjectA(font->GetSafeHandle(), sizeof(lf), &lf)) {
        RecordError(E_POINTER);
        return FALSE;
    }
    return SetFontIndirect(&lf);
}

BOOL CWOXTreeListCtrl::SetFontIndirect(const LOGFONTA* font) {
    if (!font) {
        RecordError(E_POINTER);
        return FALSE;
    }
    // The new font is created before the old one is touched, so a failure leaves the control with
    // its present font.
    HFONT created = ::CreateFontIndirectA(font);
    if (!created) {
        RecordError(E_OUTOFMEMORY);
        return FALSE;
    }
    // The new font must replace the old one in the measuring DC before the old one is deleted,
    // because GDI does not allow for deleting a font that is still selected.
    if (m_measureDC) {
        ::SelectObject(m_measureDC, created);
    }
    if (m_font)
        ::DeleteObject(m_font);
    m_font = created;
    // LOGFONT uses the sign to tell character height from cell height; here just the magnitude is
    // kept, so the constructor's -12 gives 12.
    m_fontHeight = font->lfHeight < 0 ? -font->lfHeight : font->lfHeight;
    ResetItemHeights(nullptr);
    ForgetWidths(nullptr);
    RepaintItemArea();
    return TRUE;
}

BOOL CWOXTreeListCtrl::SetOptions(const tagsTLCOptions* options) {
    // The size field must match exactly, which rejects a block built with another layout. After
    // that, each mask bit decides whether its field is read at all.
    if (!options || options->size != sizeof(tagsTLCOptions))
        return FALSE;
    const UINT32 mask = options->mask;
    if (mask & 0x1) {
        // One colour from the caller feeds both the separators and the bottom line; GetOptions
        // reads it back from the separator colour.
        m_header.m_separatorColor = options->headerLineColor;
        m_header.m_bottomLineColor = options->headerLineColor;
    }
    if (mask & 0x2)
        m_header.m_textColor = options->headerTextColor;
    if (mask & 0x4) {
        m_header.m_shadowEnabled = options->headerShadowOn;
        m_header.m_shadowColor = options->headerShadowColor;
    }
    if (mask & 0x8)
        m_header.m_ownerValue = options->headerOwnerValue;
    if (mask & 0x20)
        m_lineColor = options->treeLineColor;
    if (mask & 0x40)
        m_dropMarkerColor = options->dropMarkerColor;
    // This bit works in one direction: GetOptions has no branch for 0x100 and leaves headerFont as
    // it was.
    if (mask & 0x100)
        m_header.SetItemFont(options->headerFont);
    // The colours go straight to the faders that exist at this moment, and no copy is stored in
    // the control here. With no faders the bit has no effect beyond the repaint.
    if (mask & 0x80) {
        const COLORREF c = options->faderColor;
        for (CWOX_Fader* fader : {m_verticalFader.get(), m_horizontalFader.get()})
            if (fader)
                fader->SetPainterColours(options->faderValue1 > 0, WOXColor(GetRValue(c), GetGValue(c), GetBValue(c)),
                                         options->faderValue1, options->faderValue2);
    }
    if (mask)
        RepaintItemArea();
    return TRUE;
}

// The caller fills in size and mask first. Fields whose bit is clear are not written, so they keep
// whatever the caller had in them.
BOOL CWOXTreeListCtrl::GetOptions(tagsTLCOptions* options) {
    if (!options || options->size != sizeof(tagsTLCOptions))
        return FALSE;
    const UINT32 mask = options->mask;
    if (mask & 0x1)
        options->headerLineColor = m_header.m_separatorColor;
    if (mask & 0x2)
        options->headerTextColor = m_header.m_textColor;
    if (mask & 0x4) {
        options->headerShadowOn = m_header.m_shadowEnabled;
        options->headerShadowColor = m_header.m_shadowColor;
    }
    if (mask & 0x8)
        options->headerOwnerValue = m_header.m_ownerValue;
    if (mask & 0x20)
        options->treeLineColor = m_lineColor;
    if (mask & 0x40)
        options->dropMarkerColor = m_dropMarkerColor;
    if (mask & 0x80) {
        // From the first fader; a control without faders reads the defaults.
        options->faderColor = 0x6464FF;
        options->faderValue1 = 0;
        options->faderValue2 = 0;
        // The vertical fader is asked first, and the loop stops at the first one that has a
        // painter. A fader without a painter is passed over, and the defaults set above stay if
        // neither has one.
        for (CWOX_Fader* fader : {m_verticalFader.get(), m_horizontalFader.get()}) {
            WOXColor colour;
            long v1 = 0, v2 = 0;
            if (fader && fader->GetPainter()) {
                fader->GetPainterColours(&colour, &v1, &v2);
                options->faderColor = colour.ToColorRef();
                options->faderValue1 = static_cast<INT32>(v1);
                options->faderValue2 = static_cast<INT32>(v2);
                break;
            }
        }
    }
    return TRUE;
}

BOOL CWOXTreeListCtrl::GetModuleInfo(tagsTLCModuleInfo* info) {
    if (!info || info->size != sizeof(tagsTLCModuleInfo))
        return FALSE;
    // Clears everything after the leading four bytes, so the size the caller put there survives.
    std::memset(reinterpret_cast<char*>(info) + 4, 0, sizeof(*info) - 4);
    info->version = 2;
    ::GetModuleFileNameA(nullptr, info->path, MAX_PATH);
    // A path cut off at the buffer's end may lack its terminator, so the last byte is forced to
    // zero.
    info->path[MAX_PATH - 1] = '\0';
    return TRUE;
}

BOOL CWOXTreeListCtrl::EnableCheckByMouse(BOOL enable) {
    m_checkByMouseEnabled = enable;
    return TRUE;
}
BOOL CWOXTreeListCtrl::EnableDragMove(BOOL enable) {
    m_dragMoveEnabled = enable;
    return TRUE;
}


BOOL CWOXTreeListCtrl::SetCornerSize(SIZE size) {
    // The cached region depends on the corner size, so it is dropped before the new size is
    // stored. Nothing is repainted here.
    if (m_paintRegion) {
        ::DeleteObject(m_paintRegion);
        m_paintRegion = nullptr;
    }
    m_cornerSize = size;
    return TRUE;
}
BOOL CWOXTreeListCtrl::GetCornerSize(SIZE* size) {
    if (!size) {
        RecordError(E_POINTER);
        return FALSE;
    }
    *size = m_cornerSize;
    return TRUE;
}

BOOL CWOXTreeListCtrl::GetPaintPosition(int* rowIndex, int* depth) {
    if (rowIndex)
        *rowIndex = m_rowIndex;
    if (depth)
        *depth = m_paintDepth;
    return TRUE;
}

DWORD CWOXTreeListCtrl::ChangeFaderStyle(BOOL horizontal, BOOL second, DWORD set, DWORD clear) {
    DWORD& word = m_faderStyles[horizontal ? 1 : 0][second ? 1 : 0];
    const DWORD old = word;
    // Bits are set first and cleared afterwards, so a bit in both masks ends up clear. With a word
    // of 1, set 6 and clear 2, the result is 5 and the return value is the old 1.
    word = (word | set) & ~clear;
    return old;
}
DWORD CWOXTreeListCtrl::GetFaderStyle(BOOL horizontal, BOOL second) {
    return m_faderStyles[horizontal ? 1 : 0][second ? 1 : 0];
}





int CWOXTreeListCtrl::GetScrollButton(BOOL* pressed, RECT* rect) {
    if (pressed)
        *pressed = m_scrollButtonPressed;
    // The rectangle is written only for the button codes 2, 4, 8 and 16. For any other code it
    // stays untouched, so the caller should look at the return value before using it.
    if (rect) {
        switch (m_scrollButton) {
        case 2:
            *rect = m_upButton;
            break;
        case 4:
            *rect = m_downButton;
            break;
        case 8:
            *rect = m_leftButton;
            break;
        case 16:
            *rect = m_rightButton;
            break;
        default:
            break;
        }
    }
    return m_scrollButton;
}

// Here 0 means horizontal and 1 vertical, the reverse of the first index of m_faderStyles. The
// pointer refers to a member of the control, so the caller must not delete it, and the bar may not
// have a window yet.
CWOX_ScrollBar* CWOXTreeListCtrl::GetScrollBar(int which) {
    if (which == 0)
        return &m_horizontalScrollBar;
    if (which == 1)
        return &m_verticalScrollBar;
    return nullptr;
}

void CWOXTreeListCtrl::CreateStandardBars() {
    if (!m_hWnd)
        return;
    // A bar that already has a window is only shown again. The ranges given to new bars are
    // starting values that UpdateScrollBars replaces with the content size.
    if (m_verticalScrollBar.m_hWnd) {
        m_verticalScrollBar.Show(SW_SHOW);
    } else if (m_verticalScrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT | SBS_RIGHTALIGN,
                                          m_verticalBarRect, this, 1003)) {
        m_verticalScrollBar.SetScrollRange(0, 100, FALSE);
    }
    if (m_horizontalScrollBar.m_hWnd) {
        m_horizontalScrollBar.Show(SW_SHOW);
    } else if (m_horizontalScrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ | SBS_BOTTOMALIGN,
                                            m_horizontalBarRect, this, 1004)) {
        m_horizontalScrollBar.SetScrollRange(0, 1500, FALSE);
    }
}

void CWOXTreeListCtrl::UpdateScrollBars() {
    if (!(m_style & TLS_STANDARDBARS)) {
        UpdateFaders();
        return;
    }
    auto update = [&](CWOX_ScrollBar& bar, int content, int page, int pos) {
        if (!bar.m_hWnd)
            return;
        // Negative sizes are raised to 0, which matters for the page because it is cast to
        // unsigned. SIF_DISABLENOSCROLL greys out a bar with nothing to scroll instead of hiding
        // it, so the layout does not jump.
        SCROLLINFO info{sizeof(SCROLLINFO),
                        SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL,
                        0,
                        std::max(0, content),
                        static_cast<UINT>(std::max(0, page)),
                        pos,
                        0};
        bar.SetScrollInfo(&info, TRUE);
    };
    update(m_verticalScrollBar, m_contentHeight, m_itemArea.bottom - m_itemArea.top, m_requested.y);
    update(m_horizontalScrollBar, m_contentWidth, m_itemArea.right - m_itemArea.left, m_requested.x);
}

void CWOXTreeListCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    (void)nPos;
    if (pScrollBar != &m_verticalScrollBar) {
        CWnd::OnVScroll(nSBCode, nPos, pScrollBar);
        return;
    }
    // The line steps below use row rectangles and the limit uses the content height, so both
    // layout and visible elements must be current before the offset is worked out.
    EnsureLayout();
    FindVisibleElements();
    // The largest offset that still fills the view: content of 1000 in an area 300 high gives 700.
    // Content shorter than the area gives 0.
    const int limit = std::max(0, m_contentHeight - (m_itemArea.bottom - m_itemArea.top));
    int y = m_requested.y;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    switch (nSBCode) {
    case SB_LINEUP:
        // In view modes 0 and 3 a line step is the height of a row, taken from m_partlyVisible
        // going up and from m_firstVisible going down. In other modes, or when that row is
        // missing, the step is 1.
        y -= (m_viewMode == 0 || m_viewMode == 3) && m_partlyVisible
                 ? m_partlyVisible->itemRect.bottom - m_partlyVisible->itemRect.top
                 : 1;
        break;
    case SB_LINEDOWN:
        y = std::min(limit, y + ((m_viewMode == 0 || m_viewMode == 3) && m_firstVisible
                                     ? m_firstVisible->itemRect.bottom - m_firstVisible->itemRect.top
                                     : 1));
        break;
    case SB_PAGEUP:
    case SB_PAGEDOWN:
        // ScrollPage changes m_requested itself, so y is read back afterwards. The two are then
        // equal, which is why the test after the switch names the page codes explicitly.
        ScrollPage(nSBCode == SB_PAGEDOWN, &m_verticalScrollBar);
        y = m_requested.y;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The thumb position carried in the scroll message has only 16 bits; asking the bar for
        // its track position gives the full value for long lists.
        m_verticalScrollBar.GetScrollInfo(&info, SIF_TRACKPOS);
        y = info.nTrackPos;
        break;
    case SB_TOP:
        y = 0;
        break;
    case SB_BOTTOM:
        y = limit;
        break;
    default:
        return;
    }
    if (y != m_requested.y || nSBCode == SB_PAGEUP || nSBCode == SB_PAGEDOWN) {
        // The offset is set first and the thumb then follows m_requested.y rather than y, so the
        // bar shows the position the control actually holds.
        SetVScroll(y, true);
        m_verticalScrollBar.SetScrollPos(m_requested.y, TRUE);
        RepaintItemArea();
    }
}

void CWOXTreeListCtrl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    if (pScrollBar != &m_horizontalScrollBar) {
        CWnd::OnHScroll(nSBCode, nPos, pScrollBar);
        return;
    }
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    m_horizontalScrollBar.GetScrollInfo(&info, SIF_ALL);
    // The highest thumb position the bar can reach: a range of 0 to 500 with a page of 200 gives
    // 500 - 199 = 301. The outer max keeps the limit from falling below nMin, as std::clamp
    // further down needs ordered bounds.
    const int limit = std::max(info.nMin, info.nMax - std::max(0, static_cast<int>(info.nPage) - 1));
    int x = m_requested.x;
    switch (nSBCode) {
    case SB_LINELEFT:
        x -= 1;
        break;
    case SB_LINERIGHT:
        x += 1;
        break;
    case SB_PAGELEFT:
        x -= static_cast<int>(info.nPage);
        break;
    case SB_PAGERIGHT:
        x += static_cast<int>(info.nPage);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        x = static_cast<int>(nPos);
        break;
    case SB_LEFT:
        x = info.nMin;
        break;
    case SB_RIGHT:
        x = limit;
        break;
    default:
        return;
    }
    // Every command passes through this clamp, so line and page steps can overshoot freely before
    // it.
    x = std::clamp(x, info.nMin, limit);
    m_horizontalScrollBar.SetScrollPos(x, TRUE);
    SetHScroll(x, true);
    RepaintItemArea();
}



BOOL CWOXTreeListCtrl::PreTranslateMessage(MSG* msg) {
    // The thread walks the window tree back to this control: once is enough.
    CWinThread* thread = AfxGetThread();
    if (!thread || !msg || m_inPreTranslate)
        return FALSE;
    // The flag is up only during the thread's call. If that call comes back here, the nested one
    // returns FALSE and the message carries on instead of recursing without end.
    m_inPreTranslate = true;
    BOOL result = thread->PreTranslateMessage(msg);
    m_inPreTranslate = false;
    return result;
}

LRESULT CWOXTreeListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Claims all keys, so that a dialog hosting the control does not use Tab, the arrows or Enter
    // for its own navigation.
    if (message == WM_GETDLGCODE && (m_style & TLS_WANTKEYS))
        return DLGC_WANTALLKEYS;
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CWOXTreeListCtrl::CreateHeader() {
    // SetStyle calls this whenever the header bit is set, so an existing header is left alone and
    // does not get a second first column.
    if (m_header.m_hWnd)
        return;
    if (!m_header.Create(0x100000C7, m_headerRect, this, kHeaderId))
        return;
    LOGFONTA font{};
    font.lfHeight = 16;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = FF_SWISS;
    std::strcpy(font.lfFaceName, "Arial");
    m_header.SetItemFont(font);
    HDITEM item{};
    // The mask names the members that are filled in; a member set below without its bit here would
    // be ignored by the header.
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_LPARAM;
    item.cxy = 200;
    item.pszText = const_cast<char*>("Hierarchie");
    item.fmt = HDF_STRING | HDF_CENTER;
    item.lParam = 0;
    m_header.InsertItem(0, &item);
}

int CWOXTreeListCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    ::GetClientRect(m_hWnd, &m_itemArea);
    // The create structure gives position and size relative to the parent, so right and bottom are
    // sums: x 10 with a width of 200 makes a right edge of 210.
    m_windowRect = RECT{lpCreateStruct->x, lpCreateStruct->y, lpCreateStruct->x + lpCreateStruct->cx,
                        lpCreateStruct->y + lpCreateStruct->cy};
    if (m_style & TLS_HEADER)
        CreateHeader();
    if (m_style & TLS_STANDARDBARS)
        CreateStandardBars();
    SetTimer(kTimerHover, 100, nullptr);
    SetTimer(kTimerSmooth, 30, nullptr);
    return 0;
}

void CWOXTreeListCtrl::OnDestroy() {
    KillTimer(kTimerHover);
    KillTimer(kTimerSmooth);
    // Leaves the dialog while the window is going, since the object itself may live on for a
    // while. Clearing the pointer keeps the destructor from removing the listener again.
    if (m_labelDlg) {
        m_labelDlg->RemoveListener(this);
        m_labelDlg = nullptr;
    }
    CWnd::OnDestroy();
}



void CWOXTreeListCtrl::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    InvalidateLayout();
    RefreshBackground();
    // The cached region was made for the former size, so it is released here and cleared to
    // prevent a second delete.
    if (m_paintRegion) {
        ::DeleteObject(m_paintRegion);
        m_paintRegion = nullptr;
    }
    // Set while the control is arranging its own layout; without this test, a size change made
    // during arranging would start another round of it.
    if (!m_arranging) {
        // Sized from outside: the window rectangle follows the window before the children move.
        RefreshWindowRectFromWindow();
        ArrangeChildWindows();
    }
    // Needs both the previous and the new client size, so m_lastClientSize may be updated only
    // afterwards. A negative stored width means no earlier size is known, and the region is then
    // left alone.
    if ((m_exStyle & TLXS_CORNERREGION) && m_lastClientSize.cx >= 0)
        ApplyWindowRegion(m_lastClientSize.cx, m_lastClientSize.cy, cx, cy);
    m_lastClientSize = SIZE{cx, cy};
    // Sent last, so the owner hears of the resize after the children have been arranged and the
    // new size stored.
    SendNotify(TLCN_RESIZED, 0);
}


void CWOXTreeListCtrl::RepaintItemArea() {
    // Without a window this does nothing, which lets the constructor and the setters call it
    // before creation. FALSE leaves the background unerased by this request.
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, &m_itemArea, FALSE);
}
