#include "online/album/SyncDlgListbox.h"

#include "WOXTreeListTemplate.h"
#include "core/TextHelpers.h"
#include "frames/bm_cdib.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

int SyncDlgKindIconIndex(int32_t kind) {
    switch (kind) {
    case 1:
        return 31;
    case 2:
        return 29;
    default:
        return 30;
    }
}

LOGFONTA SyncDlgListFont(bool mediaList) {
    LOGFONTA f{};
    f.lfHeight = 15;
    f.lfWeight = mediaList ? 700 : 500;
    f.lfCharSet = DEFAULT_CHARSET;
    f.lfOutPrecision = 1;
    f.lfClipPrecision = 2;
    f.lfQuality = 4;
    f.lfPitchAndFamily = 0x22;
    std::strcpy(f.lfFaceName, "Arial");
    return f;
}

COLORREF BlendWaitTextColour(COLORREF background, COLORREF text, double opacity) {
    auto mix = [opacity](int b, int t) {
        return static_cast<BYTE>(std::lround((1.0 - opacity) * b + opacity * t));
    };
    return RGB(mix(GetRValue(background), GetRValue(text)), mix(GetGValue(background), GetGValue(text)),
               mix(GetBValue(background), GetBValue(text)));
}

WOXTLCViewTemplate SyncDlgViewSettings() {
    // The record as the lists receive it: its mask is 0, so the tree-list applies none of its
    // parts; the fourteen colours are -1 (each keeps the control's own), and the header's text
    // format 0x8025 (centred on one line, cut with an ellipsis), its states 5, 3 and 4 and its
    // two colours -1 would take effect only with the header bit of the mask.
    WOXTLCViewTemplate t;
    const COLORREF none = static_cast<COLORREF>(-1);
    t.crText = t.crBackground = t.crCmt = t.crSelectedBackground = t.crSelectedText = t.crSelectedPassive = none;
    t.crAlternativeText = t.crAlternativeBackground = t.crLine = t.crFrame = t.crFrameShadow = none;
    t.crSelectedTextBackground = t.crDotFrame = t.crInactiveText = none;
    t.dwHeaderTextFlags = 0x8025;
    t.dwHeaderStates = 5;
    t.dwHeaderMouseOverState = 3;
    t.dwHeaderPressedState = 4;
    t.crHeaderText = none;
    t.crHeaderDivider = none;
    return t;
}

// ---- the row ----------------------------------------------------------------------------------

CWoxOXUSyncDlgTreeViewItem::~CWoxOXUSyncDlgTreeViewItem() = default;

bool CWoxOXUSyncDlgTreeViewItem::LoadThumbnail(const char* path) {
    struct stat st {};
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    auto dib = std::make_unique<CWOX_DIB>();
    if (!dib->LoadFile(path) || dib->GetWidth() <= 0)
        return false;
    m_thumbnail = std::move(dib);
    return true;
}

BOOL CWoxOXUSyncDlgTreeViewItem::DrawPicture(HDC dc, int left, int top, int right, int bottom, UINT,
                                            RECT* used) {
    if (m_thumbnail) {
        const int w = m_thumbnail->GetWidth();
        const int h = m_thumbnail->GetAbsHeight();
        const int x = (left + right) / 2 - w / 2;
        const int y = (top + bottom) / 2 - h / 2;
        m_thumbnail->Draw(dc, x, y, SRCCOPY);
        if (used)
            *used = RECT{left, top, right, bottom};
        return TRUE;
    }
    if (!m_icons)
        return FALSE;
    const int index = SyncDlgKindIconIndex(m_kind);
    int cx = 0, cy = 0;
    const bool sized = ImageList_GetIconSize(m_icons, &cx, &cy) && cx > 0 && cy > 0;
    if (m_mode == 1) {
        ImageList_DrawEx(m_icons, index, dc, left, top, kSyncDlgTreeIconSize.cx, kSyncDlgTreeIconSize.cy,
                         CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
        if (used)
            *used = RECT{left, top, left + kSyncDlgTreeIconSize.cx, bottom};
        return TRUE;
    }
    if (m_mode == 2) {
        if (sized)
            ImageList_DrawEx(m_icons, index, dc, (left + right) / 2 - cx / 2,
                             (top + bottom) / 2 - cy / 2 + kSyncDlgCheckBoxSize.cy / 2, cx, cy, CLR_NONE, CLR_NONE,
                             ILD_TRANSPARENT);
        else
            ImageList_DrawEx(m_icons, index, dc, left + 12, top + 12, 70, 64, CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
        if (used)
            *used = RECT{left, top, right, bottom};
        return TRUE;
    }
    return FALSE;
}

// ---- the list box -----------------------------------------------------------------------------

CWoxOXUSyncDlgBaseListbox::CWoxOXUSyncDlgBaseListbox() {
    LOGFONTA f{};
    f.lfHeight = 20;
    f.lfWeight = FW_BOLD;
    f.lfCharSet = ANSI_CHARSET;
    f.lfOutPrecision = OUT_DEFAULT_PRECIS;
    f.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    f.lfQuality = PROOF_QUALITY;
    std::strcpy(f.lfFaceName, "Arial");
    m_font = CreateFontIndirectA(&f);
}

CWoxOXUSyncDlgBaseListbox::~CWoxOXUSyncDlgBaseListbox() {
    if (m_font)
        DeleteObject(m_font);
}

int CWoxOXUSyncDlgBaseListbox::CreateAndShow(CWnd* parent, const RECT& rect, UINT id) {
    const int result = CreateListbox(parent, id, rect.left, rect.top, rect.right, rect.bottom);
    if (result != 0 || !m_view || !m_view->GetControl())
        return result != 0 ? result : 1;
    // The list box's window carries the control with it: placed, the control lies at the rectangle.
    MoveWindow(&rect, FALSE);
    ShowWindow(SW_SHOWNA);
    // The values 1 and 1000 of the control: hover reports on, after 1000 ms.
    m_view->GetControl()->SetHoverNotification(TRUE, 1000);
    return 0;
}

void CWoxOXUSyncDlgBaseListbox::SetWaitPicture(const CDIB* picture, COLORREF key, COLORREF background,
                                               double opacity) {
    m_wait = nullptr;
    if (picture != m_source || key != m_blendKey || background != m_blendBackground) {
        m_blended.clear();
        m_source = picture;
        m_blendKey = key;
        m_blendBackground = background;
    }
    if (picture && !picture->IsEmpty()) {
        const int level = static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 1000.0));
        std::unique_ptr<CDIB>& copy = m_blended[level];
        if (!copy) {
            auto made = std::make_unique<CDIB>();
            const DWORD keyRgb = (DWORD(GetRValue(key)) << 16) | (DWORD(GetGValue(key)) << 8) | GetBValue(key);
            if (made->TintFrom(picture, keyRgb, background, level / 1000.0))
                copy = std::move(made);
        }
        m_wait = copy.get();
    }
    m_textColour = BlendWaitTextColour(background, GetSysColor(COLOR_WINDOWTEXT), opacity);
    m_background = background;
}

RECT CWoxOXUSyncDlgBaseListbox::GetWaitPictureRect() {
    RECT out{};
    RECT tree{};
    if (!m_wait || !m_view || !m_view->GetTreeWindowRect(&tree))
        return out;
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&tree), 2);
    const int w = m_wait->GetWidth();
    const int h = std::abs(m_wait->GetHeight());
    out.left = (tree.left + tree.right) / 2 - w / 2;
    out.top = (tree.top + tree.bottom) / 2 - h / 2;
    out.right = out.left + w;
    out.bottom = out.top + h;
    return out;
}

void CWoxOXUSyncDlgBaseListbox::DrawWaitPicture(HDC dc, const RECT& rect) {
    if (!m_wait || !dc)
        return;
    m_wait->DrawAt(dc, rect.left, rect.top);
    RECT text{};
    if (m_view && m_view->GetControl() && m_view->GetControl()->m_hWnd)
        ::GetClientRect(m_view->GetControl()->m_hWnd, &text);
    text.top = rect.bottom + 10;
    HGDIOBJ before = SelectObject(dc, m_font);
    SetTextColor(dc, m_textColour);
    SetBkColor(dc, m_background);
    const CString message = LoadResStringDefault(
        5162, "Veuillez patienter.\nChargement des données depuis le serveur en cours...");
    DrawTextA(dc, message, -1, &text, 0x851);
    SelectObject(dc, before);
}

void CWoxOXUSyncDlgBaseListbox::RedrawWaitPicture() {
    const RECT r = GetWaitPictureRect();
    if (IsRectEmpty(&r) || !m_view || !m_view->GetControl() || !m_view->GetControl()->m_hWnd)
        return;
    HWND tree = m_view->GetControl()->m_hWnd;
    RECT inTree = r;
    ::MapWindowPoints(m_hWnd, tree, reinterpret_cast<POINT*>(&inTree), 2);
    HDC dc = ::GetDC(tree);
    DrawWaitPicture(dc, inTree);
    ::ReleaseDC(tree, dc);
}

void CWoxOXUSyncDlgBaseListbox::RemoveWaitPicture() {
    SetWaitPicture(nullptr, m_blendKey, m_blendBackground, 1.0);
    // The picture was drawn straight into the control, beside its own painting: the control
    // paints itself again over all of it.
    if (m_view && m_view->GetControl() && m_view->GetControl()->m_hWnd)
        ::RedrawWindow(m_view->GetControl()->m_hWnd, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

LRESULT CWoxOXUSyncDlgBaseListbox::OnTreeListNotify(WPARAM code, LPARAM record) {
    if (code == TLCN_PAINTFINISHED)
        RedrawWaitPicture();
    return CWOX_WOXTLCBaseListbox::OnTreeListNotify(code, record);
}
