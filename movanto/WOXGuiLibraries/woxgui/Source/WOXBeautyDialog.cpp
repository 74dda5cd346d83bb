/*
 * Runs a dialog whose look comes from a skin description: the designer loads it and creates the
 * controls, and the dialog template it names supplies background, flags, darkening and close
 * button. Painting and darkening use the copied template only while m_hasTemplate is set.
 * OnEraseBkgnd paints either straight to the DC or, with memory drawing, through a background
 * layer and a kept surface that are redrawn when marked dirty. WindowProc offers messages to the
 * designer's listeners before the dialog handles them. OnDestroy takes the skin down before the
 * base class finishes.
 */
#include "WOXBeautyDialog.h"

#include "WOXGuiLibraryInit.h"
#include "WOXStatic.h"
#include "WOXButtonTemplate.h"
#include "WOXDIB.h"
#include "WOXGuiThread.h"
#include "WOXLayoutManager.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateValues.h"

#include "core/Logger.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CWOX_BeautyDialog, CDialog)

BEGIN_MESSAGE_MAP(CWOX_BeautyDialog, CDialog)
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_SHOWWINDOW()
ON_WM_SYSCOMMAND()
ON_WM_GETMINMAXINFO()
ON_WM_ACTIVATE()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

constexpr char kDialogTemplateClass[] = "CWOX_BeautyDialog";

} // namespace

// The listener and the handler receive each other's address while one of them is still
// unconstructed, so their constructors must not call through it.
CWOX_BeautyDialog::CWOX_BeautyDialog()
    : m_drawingListener(this, &m_drawingHandler), m_drawingHandler(&m_drawingListener) {
    m_designer.AddListenerWithMask(this, 0);
}

CWOX_BeautyDialog::CWOX_BeautyDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_drawingListener(this, &m_drawingHandler),
      m_drawingHandler(&m_drawingListener) {
    m_designer.AddListenerWithMask(this, 0);
}

CWOX_BeautyDialog::~CWOX_BeautyDialog() {
    // The window goes while the designer, the drawing handler and the darkening still exist.
    if (GetSafeHwnd())
        DestroyWindow();
    // After DestroyWindow this repeats what OnDestroy did; for a dialog that has no window at this
    // point it is the only detach made here.
    m_darken.Detach();
    m_designer.RemoveListener(this);
    m_hasTemplate = false;
}

// ---- creation ----

void CWOX_BeautyDialog::SetMemoryTemplate(const DLGTEMPLATE& dialogTemplate) {
    m_memoryTemplate = std::make_unique<DLGTEMPLATE>(dialogTemplate);
}

BOOL CWOX_BeautyDialog::CreateModeless(UINT nIDTemplate, CWnd* pParentWnd) {
    WOX_ASSERT_GUI_THREAD();
    // A template given to SetMemoryTemplate wins over the resource. The id is then not looked up
    // and serves only as the help id.
    const DLGTEMPLATE* source = m_memoryTemplate.get();
    if (!source)
        source = win32::FindDialogTemplate(MAKEINTRESOURCEA(nIDTemplate));
    if (!source) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return FALSE;
    }
    // A dialog that already has a window is refused and left as it is; the caller can tell this
    // from a missing template by the last error.
    if (GetSafeHwnd()) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // Hidden until shown, whatever the template says.
    m_createTemplate = *source;
    m_createTemplate.style &= ~WS_VISIBLE;
    // CreateIndirect is not told the resource id, so it is noted here for help; an id set earlier
    // is kept.
    if (m_nIDHelp == 0)
        m_nIDHelp = nIDTemplate;
    m_pParentWnd = pParentWnd;
    return CreateIndirect(&m_createTemplate, pParentWnd) && GetSafeHwnd() != nullptr;
}

// ---- description ----

void CWOX_BeautyDialog::SetDescription(const char* folder, const char* file) {
    m_strDescriptionFolder = folder ? folder : "";
    m_strDescriptionFile = file ? file : "";
}

BOOL CWOX_BeautyDialog::LoadDescription(const char* folder, const char* file) {
    m_hasTemplate = false; // its bitmaps belong to the template files about to be replaced
    InitWoxGuiLibrary();   // a dialog shown before the library start-up still finds its bitmaps
    CWnd* dialog = GetSafeHwnd() ? this : nullptr;
    if (!m_designer.LoadDescription(folder, file, dialog)) {
        TraceLog("skin: description %s%s cannot be loaded", folder ? folder : "", file ? file : "");
        return FALSE;
    }
    // The result is not passed on: a description that names no dialog template, or one that is not
    // found, still counts as loaded, and the background falls back to a plain colour.
    TakeDialogTemplate();
    if (GetSafeHwnd())
        Invalidate(TRUE);
    return TRUE;
}

bool CWOX_BeautyDialog::TakeDialogTemplate() {
    const std::string& name = m_designer.GetDialogTemplateName();
    if (name.empty())
        return false;
    CWOXControlTemplateCacheEntry* entry = nullptr;
    const void* record = m_designer.FindControlTemplate(name.c_str(), kDialogTemplateClass, &entry);
    if (!record) {
        TraceLog("skin: dialog template \"%s\" not found", name.c_str());
        return false;
    }
    // The record is copied, but the bitmap pointers in it still refer to the template's own
    // bitmaps, so m_hasTemplate must be cleared before those are released.
    m_template = *static_cast<const WOXBeautyDialogTemplate*>(record);
    m_hasTemplate = true;
    // Template flags are only added. A flag the client set before loading stays set even when the
    // template lacks it.
    if (m_template.dwOptions & WOXBDLG_OPT_INIT)
        SetDialogFlags(m_dwFlags | m_template.dwFlags);
    WOXDarkenSettings darken;
    darken.targetAlpha = m_template.nTargetAlpha;
    // Negative times count as 0. Without the clamp, -1 would turn into 4294967295 in the unsigned
    // field.
    darken.fadeInDuration = static_cast<unsigned>(std::max(0, m_template.nBlendInDuration));
    darken.fadeInDelay = static_cast<unsigned>(std::max(0, m_template.nBlendInDelay));
    darken.fadeOutDuration = static_cast<unsigned>(std::max(0, m_template.nBlendOutDuration));
    darken.fadeOutDelay = static_cast<unsigned>(std::max(0, m_template.nBlendOutDelay));
    darken.colour = m_template.crDarken;
    m_darken.SetSettings(darken);
    // The template's own flag decides here, not m_dwFlags, and a window must exist because the
    // button is created at once.
    if ((m_template.dwFlags & WOXBDLG_FLG_CLOSE_BUTTON) && GetSafeHwnd())
        AddCloseButton(entry);
    return true;
}

bool CWOX_BeautyDialog::AddCloseButton(CWOXControlTemplateCacheEntry* entry) {
    std::string buttonTemplate;
    // Without a cache entry, or when the template names no closeButtonTemplate, no button is made.
    if (!entry || !ReadTemplateString(entry->GetReader(), m_designer.GetDialogTemplateName().c_str(),
                                      "closeButtonTemplate", &buttonTemplate))
        return false;
    if (m_designer.GetControlInfo(WOXBDLG_CLOSE_BUTTON_NAME, nullptr) >= 0)
        return true; // the description places its own
    // The button's size is its template's standard picture (its placement part when given).
    SIZE size{16, 16};
    // A placement part with a positive width and height comes first, then the standard bitmap; if
    // neither is usable the button stays 16 by 16. The absolute height is used because a DIB
    // stored top-down has a negative one.
    if (const auto* button = static_cast<const WOXUniButtonTemplate*>(
            m_designer.FindControlTemplate(buttonTemplate.c_str(), "CWOX_UniButton", nullptr))) {
        const RECT& part = button->rcPlacement;
        if (part.right > part.left && part.bottom > part.top)
            size = SIZE{part.right - part.left, part.bottom - part.top};
        else if (button->pStandardDIB && !button->pStandardDIB->IsEmpty())
            size = SIZE{button->pStandardDIB->GetWidth(), button->pStandardDIB->GetAbsHeight()};
    }
    CRect client;
    GetClientRect(&client);
    const int m = WOXBDLG_CLOSE_BUTTON_MARGIN;
    WOXControlDescription d;
    d.strType = "CWOX_UniButton";
    d.strName = WOXBDLG_CLOSE_BUTTON_NAME;
    d.strTemplate = buttonTemplate;
    d.dwStyle = WS_VISIBLE;
    d.nControlId = IDCANCEL;
    // Measured from the top right corner. With a client width of 400, a margin of 5 and a 16 by 16
    // button, this gives left 379, top 5, right 395, bottom 21.
    d.rcPlacement = RECT{client.right - m - size.cx, m, client.right - m, m + size.cy};
    const int index = m_designer.AddControlDescription(&d);
    if (index < 0 || !m_designer.CreateControl(index))
        return false;
    // The rectangle above fits only the present client size; the rule ties the button to the right
    // and top edges for when OnSize applies the layout.
    if (CWOXLayoutManager* layout = m_designer.GetLayoutManager())
        layout->AddRule(0, nullptr, m_designer.GetControlDescription(index)->pControl, WOXGUI_RIGHT,
                        WOXGUI_TOP, WOXGUI_RIGHT, WOXGUI_TOP, 0, m + size.cx, -m, m, -m - size.cy);
    return true;
}

void CWOX_BeautyDialog::ReleaseDescription() {
    m_hasTemplate = false;
    m_designer.ReleaseDescription();
}

// ---- flags and options ----

void CWOX_BeautyDialog::SetDialogFlags(DWORD flags) {
    m_dwFlags = flags;
    // The drawing handler is told as well; writing m_dwFlags directly would leave the two out of
    // step.
    m_drawingHandler.SetDialogFlags(flags);
}

// Answers the complete old value, which can be handed back to SetDialogFlags to restore it. With
// old flags 5 and bits 3, setting gives 7 and clearing gives 4; both answer 5.
DWORD CWOX_BeautyDialog::ModifyDialogFlags(DWORD bits, BOOL bSet) {
    const DWORD old = m_dwFlags;
    SetDialogFlags(bSet ? (old | bits) : (old & ~bits));
    return old;
}

INT_PTR CWOX_BeautyDialog::GetDialogOption(int key, INT_PTR defaultValue) const {
    auto it = m_options.find(key);
    // The default stands in only for a key that was not stored; a stored 0 is answered as 0.
    return it == m_options.end() ? defaultValue : it->second;
}

// ---- background ----

void CWOX_BeautyDialog::SetBackgroundColor(COLORREF colour) {
    m_crBackground = colour;
    // The old brush has to go first, because a CBrush that still holds a handle cannot take a new
    // one. With WOXBDLG_NO_COLOR no brush is left, and OnCtlColor then leaves the colours to
    // CDialog.
    if (m_brush.GetSafeHandle())
        m_brush.DeleteObject();
    if (colour != WOXBDLG_NO_COLOR)
        m_brush.CreateSolidBrush(colour);
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

void CWOX_BeautyDialog::PaintBackground(CDC* pDC, const RECT& rect) {
    if (!pDC || !pDC->GetSafeHdc())
        return;
    // The template's bitmap comes first. If it is missing, empty or fails to draw, the rectangle
    // is filled with a colour instead.
    if (m_hasTemplate && m_template.pBackgroundDIB && !m_template.pBackgroundDIB->IsEmpty() &&
        m_template.pBackgroundDIB->DrawOperation(pDC->GetSafeHdc(), rect, m_template.background))
        return;
    // A colour set by the client beats the template's colour, which needs WOXBDLG_OPT_INIT; the
    // system's button face is the last resort.
    COLORREF colour = m_crBackground;
    if (colour == WOXBDLG_NO_COLOR)
        colour = (m_hasTemplate && (m_template.dwOptions & WOXBDLG_OPT_INIT)) ? m_template.crBackground
                                                                              : GetSysColor(COLOR_BTNFACE);
    pDC->FillSolidRect(&rect, colour);
}

void CWOX_BeautyDialog::PaintComposed(CDC* pDC, const RECT& client) {
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // The surface and the layer must match the client area, so a new size or a layer that is not
    // ready rebuilds both.
    if (m_backgroundRC.GetWidth() != width || m_backgroundRC.GetHeight() != height ||
        !m_backgroundLayer.IsReady()) {
        m_backgroundRC.SetSurfaceSize(width, height);
        m_backgroundLayer.Recreate(pDC->GetSafeHdc(), RECT{0, 0, width, height}, 255, false);
        m_drawingListener.SetBackgroundLayer(&m_backgroundLayer);
        // The new surfaces hold no picture yet, so a full redraw is forced even if nothing under
        // the controls changed.
        m_drawingListener.SetBackgroundDirty(true);
    }
    m_backgroundRC.AttachDC(pDC);
    CDC* surface = m_backgroundRC.GetDC();
    // Without a usable surface or layer the background goes straight to the DC, after the surface
    // has let go of it.
    if (!surface || !m_backgroundLayer.IsReady()) {
        m_backgroundRC.DetachDC();
        PaintBackground(pDC, client);
        return;
    }
    // The background is drawn again only when something under the controls changed.
    if (m_drawingListener.IsBackgroundDirty()) {
        const RECT all{0, 0, width, height};
        PaintBackground(CDC::FromHandle(m_backgroundLayer.GetLayerDC()), all);
        m_backgroundLayer.BlitTo(surface->GetSafeHdc(), &all);
        m_drawingListener.ComposeIfDirty(m_drawingHandler, &m_backgroundRC, all);
    }
    m_backgroundRC.DetachDC();
    BlitParameters params;
    params.mode = WOXRC_BLIT_COPY;
    m_backgroundRC.Blit(pDC, client, params);
}

// ---- rectangles and scrolling ----

BOOL CWOX_BeautyDialog::GetVisibleWindowRect(RECT* rect) const {
    if (!rect || !GetSafeHwnd())
        return FALSE;
    // A local rectangle is filled so that the caller's stays untouched on failure.
    RECT window{};
    if (!::GetWindowRect(GetSafeHwnd(), &window))
        return FALSE;
    // The shadow margins are cut off on each side: a window from 100 to 500 with margins of 8 is
    // answered as 108 to 492.
    window.left += m_rcShadow.left;
    window.top += m_rcShadow.top;
    window.right -= m_rcShadow.right;
    window.bottom -= m_rcShadow.bottom;
    // Margins wider than the window give an empty rectangle instead of an inverted one: 100 to 110
    // with margins of 8 would be 108 to 102 and becomes 108 to 108.
    if (window.right < window.left)
        window.right = window.left;
    if (window.bottom < window.top)
        window.bottom = window.top;
    *rect = window;
    return TRUE;
}

BOOL GetVisibleWindowRect(const CWnd* window, RECT* rect) {
    // A skinned dialog answers without its shadow, other windows with their full rectangle. A null
    // window fails the cast and is turned away below.
    if (const auto* dialog = dynamic_cast<const CWOX_BeautyDialog*>(window))
        return dialog->GetVisibleWindowRect(rect);
    if (!rect || !window || !window->GetSafeHwnd())
        return FALSE;
    return ::GetWindowRect(window->GetSafeHwnd(), rect);
}

void CWOX_BeautyDialog::SetDialogScrollPos(int position) {
    // Only the lower end is limited here; keeping the position within the content is up to the
    // caller.
    position = std::max(0, position);
    // Old minus new, so scrolling from 30 to 50 gives -20 and the children move up by 20.
    const int delta = m_nScrollPos - position;
    m_nScrollPos = position;
    HWND hwnd = GetSafeHwnd();
    // Without a window the position is only remembered.
    if (!hwnd || delta == 0)
        return;
    // The walk follows the z-order while it moves the windows, so SWP_NOZORDER is needed to keep
    // children from being skipped or met twice.
    for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        ::GetWindowRect(child, &r);
        // GetWindowRect answers screen coordinates, while SetWindowPos expects a child's position
        // in the client coordinates of its parent.
        POINT topLeft{r.left, r.top};
        ::ScreenToClient(hwnd, &topLeft);
        ::SetWindowPos(child, nullptr, topLeft.x, topLeft.y + delta, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (GetStyle() & WS_VSCROLL)
        SetScrollPos(SB_VERT, position, TRUE);
    m_drawingListener.SetBackgroundDirty(true);
    Invalidate(TRUE);
}

// ---- keys, wheel, tool tips, messages ----

bool CWOX_BeautyDialog::HandleKey(MSG* pMsg) {
    if (!pMsg || pMsg->message != WM_KEYDOWN || !HasDialogFlag(WOXBDLG_FLG_HANDLE_KEYS))
        return false;
    if (pMsg->wParam != VK_SPACE)
        return false;
    HWND focus = ::GetFocus();
    // The id is 0 when the focus is on the dialog itself or outside it.
    const int id = (focus && ::IsChild(GetSafeHwnd(), focus)) ? ::GetDlgCtrlID(focus) : 0;
    return OnSpaceKey(id);
}

BOOL CWOX_BeautyDialog::PreTranslateMessage(MSG* pMsg) {
    // Comes before the base class, whose dialog key handling could use up the key. When OnSpaceKey
    // answers true, the focused control does not get the key press.
    if (HandleKey(pMsg))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// Windows sends the wheel to the focus window; this passes it to the window under the cursor. True
// means it was sent, not that the target used it.
bool CWOX_BeautyDialog::ReflectMouseWheel(WPARAM wParam) {
    POINT cursor{};
    if (!::GetCursorPos(&cursor))
        return false;
    HWND target = ::WindowFromPoint(cursor);
    if (!target)
        return false;
    // The high word is a signed distance: 0xFF88 has to arrive as -120, and without the cast to
    // short it would be 65416.
    const WPARAM delta = static_cast<WPARAM>(static_cast<INT_PTR>(static_cast<short>(HIWORD(wParam))));
    const LPARAM keys = static_cast<LPARAM>(LOWORD(wParam));
    ::SendMessage(target, WM_WOX_WHEEL, delta, keys);
    return true;
}

bool CWOX_BeautyDialog::GetToolTipText(HWND tool, std::string* text) {
    if (!tool || !text)
        return false;
    const char* name = nullptr;
    for (int i = 0; i < m_designer.GetControlCount(); ++i) {
        const WOXControlDescription* d = m_designer.GetControlDescription(i);
        // The tool may match the window handle noted in the description or that of the control
        // object; either one is enough.
        if (d && (d->hWnd == tool || (d->pControl && d->pControl->GetSafeHwnd() == tool))) {
            name = d->strName.c_str();
            break;
        }
    }
    // Windows that match no description entry by handle are looked up by their control id.
    if (!name)
        name = m_designer.GetControlNameByID(::GetDlgCtrlID(tool));
    if (!name)
        return false;
    WOXToolTipRequest request;
    request.uToolId = reinterpret_cast<UINT_PTR>(tool);
    // The text comes from the designer's listeners; if none supplies it, the caller's string is
    // left unchanged.
    if (!m_designer.FireControlToolTipText(name, &request))
        return false;
    *text = request.strText;
    return true;
}

BOOL CWOX_BeautyDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->code == TTN_GETDISPINFOA) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        // Only with this flag is idFrom a window handle; otherwise it is a plain id and must not
        // be cast.
        if (info->uFlags & TTF_IDISHWND) {
            std::string text;
            if (GetToolTipText(reinterpret_cast<HWND>(header->idFrom), &text)) {
                // Bounded copy into the record's own buffer.
                const size_t n = std::min(text.size(), sizeof info->szText - 1);
                // string::copy writes no terminator, so one place is kept for it. A text of 100
                // characters is cut to 79 in the 80 character buffer.
                text.copy(info->szText, n);
                info->szText[n] = '\0';
                // The pointer has to name the record's buffer, because the local string is gone
                // once this returns.
                info->lpszText = info->szText;
                if (pResult)
                    *pResult = 0;
                return TRUE;
            }
        }
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CWOX_BeautyDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    WOX_ASSERT_GUI_THREAD();
    // The designer's listeners hear the dialog's messages first (a drop-down container hears the
    // commands of the dialog it shows).
    LRESULT result = 0;
    // WM_NCDESTROY is kept from the listeners: the base class detaches the window from its object
    // there, and a listener that consumed the message would prevent it.
    if (message != WM_NCDESTROY && m_designer.FireDialogMessage(message, wParam, lParam, &result))
        return result;
    // If the wheel cannot be passed on, the message takes the normal route below.
    if (message == WM_MOUSEWHEEL && HasDialogFlag(WOXBDLG_FLG_MOUSE_REFLECT) && ReflectMouseWheel(wParam))
        return 1;
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- handlers ----

BOOL CWOX_BeautyDialog::OnInitDialog() {
    WOX_ASSERT_GUI_THREAD();
    BOOL result = CDialog::OnInitDialog();
    // Waits until the window exists, so that LoadDescription gets a dialog to work with. A failed
    // load does not stop the dialog from opening.
    if (GetDialogOption(WOXBDLG_OPTION_INIT) != 0 && !m_strDescriptionFile.empty())
        LoadDescription(m_strDescriptionFolder.c_str(), m_strDescriptionFile.c_str());
    return result;
}

void CWOX_BeautyDialog::OnOK() {
    // Enter and an OK button both arrive here as IDOK, so the flag holds back either.
    if (HasDialogFlag(WOXBDLG_FLG_DO_NOT_CLOSE_ON_ENTER))
        return;
    CDialog::OnOK();
}

void CWOX_BeautyDialog::OnCancel() {
    // Escape arrives as IDCANCEL, the id AddCloseButton also gives its button, so the flag holds
    // back other commands with that id too.
    if (HasDialogFlag(WOXBDLG_FLG_DO_NOT_CLOSE_ON_ESCAPE))
        return;
    CDialog::OnCancel();
}

void CWOX_BeautyDialog::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    // A minimised window has no useful client area, and a layout applied to it would squeeze the
    // controls.
    if (nType == SIZE_MINIMIZED)
        return;
    if (CWOXLayoutManager* layout = m_designer.GetLayoutManager())
        layout->Apply();
    m_drawingListener.SetBackgroundDirty(true);
    if (m_darken.IsAttached() && m_darken.GetWindow())
        m_darken.GetWindow()->FollowParent();
    Invalidate(TRUE);
}

void CWOX_BeautyDialog::OnMove(int x, int y) {
    CDialog::OnMove(x, y);
}

BOOL CWOX_BeautyDialog::OnEraseBkgnd(CDC* pDC) {
    if (!pDC)
        return FALSE;
    CRect client;
    GetClientRect(&client);
    if (IsMemoryDrawing())
        PaintComposed(pDC, client);
    else
        PaintBackground(pDC, client);
    // TRUE tells Windows that the background is done, so that it is not erased again with the
    // class brush.
    return TRUE;
}

// The order matters: the controls go before the description whose templates they use, and the
// drawing listener gives up its layer pointer before the layer is released. The base class comes
// last.
void CWOX_BeautyDialog::OnDestroy() {
    m_darken.DarkenOff();
    m_darken.Detach();
    m_designer.DestroyAllControls();
    ReleaseDescription();
    m_drawingListener.SetBackgroundLayer(nullptr);
    m_backgroundLayer.Release();
    m_backgroundRC.Release();
    CDialog::OnDestroy();
}

void CWOX_BeautyDialog::OnLButtonDown(UINT nFlags, CPoint point) {
    CDialog::OnLButtonDown(nFlags, point);
}

void CWOX_BeautyDialog::OnShowWindow(BOOL bShow, UINT nStatus) {
    CDialog::OnShowWindow(bShow, nStatus);
    // Darkening of the window behind, when the skin or the flags ask for it.
    const bool darken = HasDialogFlag(WOXBDLG_FLG_CREATE_DECORATIONWINDOW) ||
                        (m_hasTemplate && (m_template.dwOptions & WOXBDLG_OPT_DARKEN_SURFACE));
    if (!darken)
        return;
    if (bShow) {
        CWnd* behind = GetParent();
        // Attached at the first showing with a parent and kept while hidden, so later showings
        // only switch the darkening on again.
        if (!m_darken.IsAttached() && behind)
            m_darken.Attach(behind);
        m_darken.DarkenOn();
    } else {
        m_darken.DarkenOff();
    }
}

void CWOX_BeautyDialog::OnSysCommand(UINT nID, LPARAM lParam) {
    CDialog::OnSysCommand(nID, lParam);
}

void CWOX_BeautyDialog::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    CDialog::OnGetMinMaxInfo(lpMMI);
}

void CWOX_BeautyDialog::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    // Caption statics show the active look while their dialog is active.
    const bool active = nState != WA_INACTIVE;
    for (HWND child = ::GetWindow(GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // The permanent map holds only windows with a lasting C++ object. For others the result is
        // null, which the cast passes on and the test below skips.
        auto* caption = dynamic_cast<CWOX_Static*>(CWnd::FromHandlePermanent(child));
        if (caption && (caption->CWOX_ControlBase::GetStyle() & WOXS_CAPTIONSTATIC))
            caption->SetActive(active);
    }
}

HBRUSH CWOX_BeautyDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // The brush exists only after SetBackgroundColor was given a real colour. Edit fields and list
    // boxes are left out and keep their default colours.
    if (m_brush.GetSafeHandle() &&
        (nCtlColor == CTLCOLOR_STATIC || nCtlColor == CTLCOLOR_DLG || nCtlColor == CTLCOLOR_BTN)) {
        // Text is drawn on the DC's own background colour, which must match the brush or it would
        // stand in a box of another colour.
        if (pDC)
            pDC->SetBkColor(m_crBackground);
        // The dialog keeps ownership of the brush; the caller must not delete it.
        return GetBackgroundBrush();
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
