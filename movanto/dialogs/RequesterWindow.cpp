/*
 * Gives the requester windows their skin, their size and the places of their controls. The skin is
 * loaded over controls made from the template, whose geometry and states are put back afterwards;
 * the description also supplies the layout distances. ApplyLayout then measures the live controls,
 * has ComputeRequesterLayout work out the new rectangles and moves everything. Texts, button
 * widths and the icon must therefore be settled before ApplyLayout runs. The icon is no control
 * but is painted on the background.
 */
#include "dialogs/RequesterWindow.h"

#include "dialogs/ReqTextFit.h"

#include "dialogs/RequesterHost.h"
#include "dialogs/RequesterTemplates.h"

#include "core/IniFileReader.h"
#include "core/Logger.h"
#include "project/ProjectFileHelpers.h"

#include "win32/present.h"

#include <algorithm>
#include <iterator>
#include <vector>

// Indexed by the REQ_ slot numbers, in step with the rects and shown arrays of ReqLayout. A new
// slot needs its control id at the same position here.
const int kReqSlotIds[REQ_SLOT_COUNT] = {IDC_REQ_FRAME,   IDC_REQ_UPPER,   IDC_REQ_BAND,    IDC_REQ_CAPTION,
                                         IDC_REQ_CLOSE,   IDC_REQ_SEPARATOR, IDC_REQ_ICON,  IDC_REQ_MESSAGE,
                                         IDC_REQ_CHECK,   IDC_REQ_BUTTON1, IDC_REQ_BUTTON2, IDC_REQ_BUTTON3,
                                         IDC_REQ_BUTTON4, IDC_REQ_HELP};

namespace {

int W(const RECT& r) {
    return r.right - r.left;
}
int H(const RECT& r) {
    return r.bottom - r.top;
}
void MoveTo(RECT* r, int x, int y) {
    const int w = W(*r), h = H(*r);
    r->left = x;
    r->top = y;
    r->right = x + w;
    r->bottom = y + h;
}

} // namespace

// Pure arithmetic on client coordinates, without touching a window. On entry the rectangles carry
// the current sizes and shown tells which parts count; on return they carry the final places. The
// frame is taken to start at the client origin, since the other parts are placed from 0.
void ComputeRequesterLayout(const ReqMetrics& m, ReqLayout* L) {
    RECT* r = L->rects;
    const bool icon = L->shown[REQ_ICON], message = L->shown[REQ_MESSAGE], check = L->shown[REQ_CHECK];
    const int cx = icon ? L->iconWidth : 0, cy = icon ? L->iconHeight : 0;
    // 1. The width: the widest of the content, caption, check and button rows.
    int content = 2 * m.border + cx + (message ? W(r[REQ_MESSAGE]) : 0) + (icon && message ? m.margin : 0);
    // The check box stands in the text column beside the icon, so its row needs the icon's width
    // as well.
    int checkRow = 2 * m.border + cx + (check ? W(r[REQ_CHECK]) : 0) + (icon && check ? m.margin : 0);
    // Gaps are counted only between shown buttons: with subline 10, button gap 6 and two buttons
    // of 80, the row needs 20 + 80 + 6 + 80 = 186.
    int buttons = 2 * m.subline, shownButtons = 0;
    for (int s = REQ_BUTTON1; s <= REQ_HELP; ++s)
        if (L->shown[s]) {
            buttons += W(r[s]) + (shownButtons ? m.button : 0);
            ++shownButtons;
        }
    int width = std::max({content, checkRow, buttons});
    // Keeps a long caption from being cut: the window is at least as wide as the caption's right
    // edge plus the close box.
    if (L->captionRule)
        width = std::max(width, static_cast<int>(r[REQ_CAPTION].right) + W(r[REQ_CLOSE]));
    // 2. The height.
    const int top = r[REQ_SEPARATOR].bottom + m.border;
    const int band = H(r[REQ_BAND]);
    // Icon and text stand side by side, so the taller column decides. With top 40, margin 10, band
    // 30, an icon of 32, a message of 16 and a check box of 14, the columns give 112 and 120, and
    // the height is 120.
    const int byIcon = top + (icon ? cy + m.margin : 0) + band;
    const int byText = top + (message ? H(r[REQ_MESSAGE]) + m.margin : 0) + (check ? H(r[REQ_CHECK]) + m.margin : 0) + band;
    const int height = std::max(byIcon, byText);
    // 3. Frame, band (and the buttons with it), upper area.
    RECT& frame = r[REQ_FRAME];
    frame.right = frame.left + width;
    frame.bottom = frame.top + height;
    RECT& bandRect = r[REQ_BAND];
    const int bandTop = frame.bottom - m.inset - band;
    // Must be taken before the band's rectangle is overwritten. The buttons move by the same
    // distance and so keep their place within the band: if the band goes from 100 to 130, a button
    // at 105 goes to 135.
    const int dy = bandTop - bandRect.top;
    bandRect = {m.inset, bandTop, width - m.inset, bandTop + band};
    for (int s = REQ_BUTTON1; s <= REQ_HELP; ++s)
        OffsetRect(&r[s], 0, dy);
    r[REQ_UPPER] = {m.inset, m.inset, bandRect.right, bandRect.top};
    // 4. Close box, caption text and separator along the upper area.
    const RECT& upper = r[REQ_UPPER];
    // The close box is placed first because the caption text ends at its left edge.
    MoveTo(&r[REQ_CLOSE], upper.right - m.title - W(r[REQ_CLOSE]), r[REQ_CLOSE].top);
    r[REQ_CAPTION].left = upper.left + m.title;
    r[REQ_CAPTION].right = r[REQ_CLOSE].left - m.title;
    r[REQ_SEPARATOR].left = upper.left + m.title;
    r[REQ_SEPARATOR].right = upper.right - m.title;
    // 5. Content.
    int x = m.border, y = top;
    if (icon) {
        // The place holder takes the icon's pixel size, whatever size the template gave it.
        r[REQ_ICON] = {x, y, x + cx, y + cy};
        x += cx + m.margin;
    }
    if (message) {
        MoveTo(&r[REQ_MESSAGE], x, y);
        // Moves down only past a shown message; without one the check box takes the top of the
        // column.
        y += H(r[REQ_MESSAGE]) + m.margin;
    }
    if (check)
        MoveTo(&r[REQ_CHECK], x, y);
    // 6. Buttons from the right: help, 4, 3, 2, 1.
    int edge = width - m.subline;
    // Hidden buttons leave no hole. With width 200, subline 10, gap 6 and two buttons of 80, the
    // right one gets 110 to 190 and the left one 24 to 104.
    for (int s = REQ_HELP; s >= REQ_BUTTON1; --s) {
        if (!L->shown[s])
            continue;
        MoveTo(&r[s], edge - W(r[s]), r[s].top);
        edge = r[s].left - m.button;
    }
    L->width = width;
    L->height = height;
}

CRequesterWindow::CRequesterWindow(CWnd* parent) : CRemoteControlDialog(IDD_REQ_WOXGUI, parent) {
    // The template has to be known before the dialog is created from its number.
    RegisterRequesterTemplates();
}

CRequesterWindow::~CRequesterWindow() = default;

void CRequesterWindow::LoadRequesterIcon(int iconId) {
    // With no module given, the number names one of the system's icons. These are shared, so the
    // handle is not destroyed here.
    m_icon = iconId ? ::LoadIconA(nullptr, MAKEINTRESOURCEA(iconId)) : nullptr;
    // An icon that is absent or did not load counts as zero size.
    m_iconWidth = m_icon ? GetSystemMetrics(SM_CXICON) : 0;
    m_iconHeight = m_icon ? GetSystemMetrics(SM_CYICON) : 0;
}

LRESULT CReqButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETDLGCODE:
        // The dialog keeps its keys; Return presses a focused push button.
        return m_checkBox ? DLGC_BUTTON : DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    // Code that speaks to a standard button by message, such as LoadSkinOverTemplate reading the
    // check state, gets its answer from the skinned one too.
    case BM_GETCHECK:
        return GetCheck() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        SetCheck(wParam == BST_CHECKED);
        return 0;
    case BM_CLICK:
        SimulateClick();
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            // The press only arms the button and the release clicks it, so a held key that repeats
            // still gives one click. A release whose press went to another control does nothing.
            m_spaceDown = true;
            return 0;
        }
        break;
    case WM_KEYUP:
        if (wParam == VK_SPACE) {
            if (m_spaceDown && IsWindowEnabled())
                SimulateClick();
            m_spaceDown = false;
            return 0;
        }
        break;
    case WM_CHAR:
        // The character that follows the key press is swallowed, as the space has been dealt with
        // above.
        if (wParam == ' ')
            return 0;
        break;
    case WM_KILLFOCUS:
        // Losing the focus with the key down drops the pending click.
        m_spaceDown = false;
        break;
    default:
        break;
    }
    return CWOX_UniButton::WindowProc(message, wParam, lParam);
}

// Works in two passes around the load: the first notes each control's place, check and enabled
// state and registers its skinned object, the second puts these back. Items the dialog lacks are
// skipped. The second pass runs even when loading failed, so the controls keep their template
// geometry either way.
BOOL LoadSkinOverTemplate(CWOXRuvi_BeautyDialog& dialog, const ReqSkinnedItem* items, size_t count,
                          const char* description, const char* captionFont) {
    struct Kept {
        CWnd* control;
        int id;
        RECT rect;
        bool enabled;
        int check;
    };
    std::vector<Kept> kept;
    for (size_t i = 0; i < count; ++i) {
        CWnd* window = dialog.GetDlgItem(items[i].id);
        if (!window)
            continue;
        RECT r{};
        window->GetWindowRect(&r);
        // Kept in client coordinates, which SetWindowPos expects for a child window.
        dialog.ScreenToClient(&r);
        const int check = static_cast<int>(window->SendMessage(BM_GETCHECK, 0, 0));
        kept.push_back({items[i].control, items[i].id, r, window->IsWindowEnabled() != FALSE, check});
        dialog.RegisterControl(items[i].name, items[i].id, items[i].control);
    }
    BOOL loaded = dialog.LoadDialogDescription(description, TRUE, kReqSkinFolder, TRUE);
    // A caption font that cannot be set makes the whole result FALSE, though the description
    // itself has loaded.
    if (loaded && captionFont)
        loaded = dialog.SetControlSkinFont(kReqCaptionControl, captionFont);
    for (const Kept& k : kept) {
        // Looked up again by its number, as the load may have changed which object stands for the
        // control.
        CWnd* window = dialog.GetDlgItem(k.id);
        if (!window)
            continue;
        window->SetWindowPos(nullptr, k.rect.left, k.rect.top, k.rect.right - k.rect.left,
                             k.rect.bottom - k.rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
        if (!k.control->GetSafeHwnd())
            continue; // the skin did not take this item: the template's control stays
        if (auto* skinned = dynamic_cast<CWOX_ControlBase*>(k.control)) {
            const DWORD flags = skinned->GetFlags();
            // Only the enabled bit changes; the other flags stay as the skin set them.
            skinned->SetFlags(k.enabled ? flags | WOXCTRL_FLG_ENABLED : flags & ~WOXCTRL_FLG_ENABLED);
        }
        if (auto* button = dynamic_cast<CReqButton*>(k.control); button && button->IsCheckBox())
            button->SetCheck(k.check == BST_CHECKED);
        // A text is drawn in the font it is measured with: the template's.
        if (auto* text = dynamic_cast<CWOX_Static*>(k.control); text && text->GetPainter())
            if (HGDIOBJ font = reinterpret_cast<HGDIOBJ>(text->SendMessage(WM_GETFONT, 0, 0))) {
                LOGFONTA face{};
                // GetObject returns the number of bytes it filled in, so a handle that is not a
                // font leaves the painter's font alone.
                if (::GetObjectA(font, sizeof face, &face) == sizeof face)
                    text->GetPainter()->SetFont(CWOX_StaticGUIBase::FontPtr(new LOGFONTA(face)));
            }
    }
    return loaded;
}

// A button whose text is wider than the template's button grows to hold it (up to the widest
// button the row allows); the layout then places the row from the sizes.
void CRequesterWindow::WidenButtonsToTheirTexts() {
    constexpr int kTextMargin = 8; // each side, inside the button's frame
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc)
        return;
    // Hidden buttons are measured too, so this does not depend on which ones are shown.
    for (int id : {IDC_REQ_BUTTON1, IDC_REQ_BUTTON2, IDC_REQ_BUTTON3, IDC_REQ_BUTTON4, IDC_REQ_HELP}) {
        CWnd* button = GetDlgItem(id);
        if (!button)
            continue;
        CString text;
        button->GetWindowText(text);
        // A skinned button draws in its skin's font, a plain one in the font it was given.
        HFONT skinFont = nullptr;
        // The skin's font exists only as a description, so a font is created from it for measuring
        // and deleted again below. A font obtained by WM_GETFONT belongs to its control and is not
        // deleted.
        if (auto* skinned = dynamic_cast<CWOX_UniButton*>(button))
            if (CWOX_UniButtonGUIBase* painter = skinned->GetPainter())
                if (WOXLogFontPtr face = painter->GetNormalFont())
                    skinFont = ::CreateFontIndirectA(face.Get());
        HGDIOBJ font = skinFont ? skinFont : reinterpret_cast<HGDIOBJ>(button->SendMessage(WM_GETFONT, 0, 0));
        if (!font)
            font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT, 0, 0));
        HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
        RECT need{0, 0, 0, 0};
        ::DrawTextA(dc, text, text.GetLength(), &need, DT_CALCRECT | DT_SINGLELINE);
        // The old font goes back first, because a font still selected into a device context must
        // not be deleted.
        if (old)
            ::SelectObject(dc, old);
        if (skinFont)
            ::DeleteObject(skinFont);
        CRect r;
        button->GetWindowRect(&r);
        ScreenToClient(&r);
        // Example: a text 70 pixels wide needs 70 + 2 * 8 = 86, so a button of 80 grows to 86 if
        // the cap allows it. A button that is already wide enough is never shrunk.
        const int width = std::min<int>(need.right + 2 * kTextMargin, kReqMaxButtonWidth);
        if (width > r.Width())
            button->SetWindowPos(nullptr, r.left, r.top, width, r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::DeleteDC(dc);
}

bool CRequesterWindow::LoadRequesterSkin() {
    RegisterControl(kReqCaptionControl, IDC_REQ_CAPTION);
    // The skin gives the controls their look; their places and sizes stay the template's (the
    // layout sizes the window from them), and so do the texts, check state and enabled states
    // already set.
    if (!m_controls)
        m_controls = std::make_unique<SkinnedControls>();
    // The registered items point into these objects, so the window owns them and they outlive this
    // function. A second load uses the same ones.
    SkinnedControls& c = *m_controls;
    const ReqSkinnedItem items[] = {
        {"IDC_REQ_BUTTON1", IDC_REQ_BUTTON1, &c.buttons[0]}, {"IDC_REQ_BUTTON2", IDC_REQ_BUTTON2, &c.buttons[1]},
        {"IDC_REQ_BUTTON3", IDC_REQ_BUTTON3, &c.buttons[2]}, {"IDC_REQ_BUTTON4", IDC_REQ_BUTTON4, &c.buttons[3]},
        {"IDC_REQ_HELP", IDC_REQ_HELP, &c.buttons[4]},       {"IDC_REQ_CLOSE", IDC_REQ_CLOSE, &c.close},
        {"IDC_REQ_CHECK", IDC_REQ_CHECK, &c.check},          {"IDC_REQ_MESSAGE", IDC_REQ_MESSAGE, &c.messageText}};
    const char* description = IsRecorderActive() ? kReqDescriptionVcr : kReqDescription;
    m_skinLoaded = LoadSkinOverTemplate(*this, items, std::size(items), description, kReqCaptionFont) != FALSE;
    // A missing skin is only logged and reported to the caller.
    if (!m_skinLoaded)
        TraceLog("requester: skin %s did not load", description);
    return m_skinLoaded;
}

void CRequesterWindow::OnDescriptionLoaded(const CWOX_Sender& sender, CWOXIniFileReader* description,
                                           CWOXControlTemplateCacheEntry* controlTemplates,
                                           CWOXControlTemplateCacheEntry* dialogControlTemplates) {
    // The base class handles the description first, even when it is null; the distances are read
    // only from a real one.
    CWOXRuvi_BeautyDialog::OnDescriptionLoaded(sender, description, controlTemplates, dialogControlTemplates);
    if (!description)
        return;
    struct Key {
        const char* name;
        int* value;
    };
    const Key keys[] = {{"offsetBorder", &m_metrics.border}, {"offsetMargin", &m_metrics.margin},
                        {"offsetTitle", &m_metrics.title},   {"offsetButton", &m_metrics.button},
                        {"offsetSubline", &m_metrics.subline}, {"offsetInset", &m_metrics.inset}};
    // The present value serves as the default, so a key the skin leaves out keeps the distance
    // already set.
    for (const Key& k : keys)
        *k.value = description->GetInt(kReqMetricsSection, k.name, *k.value);
}

void CRequesterWindow::ShowItem(int id, bool show) {
    if (CWnd* item = GetDlgItem(id))
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// The caller fills in shown and captionRule; rectangles, icon size and the resulting window size
// are set here. All controls are measured before any is moved.
void CRequesterWindow::ApplyLayout(ReqLayout* layout) {
    HWND items[REQ_SLOT_COUNT] = {};
    for (int s = 0; s < REQ_SLOT_COUNT; ++s) {
        // A control the dialog does not have counts as an empty rectangle.
        layout->rects[s] = RECT{0, 0, 0, 0};
        if (CWnd* item = GetDlgItem(kReqSlotIds[s])) {
            items[s] = item->GetSafeHwnd();
            item->GetWindowRect(&layout->rects[s]);
            ScreenToClient(&layout->rects[s]);
        }
    }
    layout->iconWidth = m_iconWidth;
    layout->iconHeight = m_iconHeight;
    ComputeRequesterLayout(m_metrics, layout);
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // The layout gives a client size, so the window's borders are added: a window of 206 by 129
    // with a client area of 200 by 100 becomes 306 by 179 for a layout of 300 by 150.
    SetWindowPos(nullptr, 0, 0, window.Width() - client.Width() + layout->width,
                 window.Height() - client.Height() + layout->height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (int s = 0; s < REQ_SLOT_COUNT; ++s)
        if (items[s] && ::IsWindow(items[s])) {
            const RECT& r = layout->rects[s];
            ::SetWindowPos(items[s], nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
}

int CRequesterWindow::AskFirst(win32::Question& question) {
    // 0 tells the caller to show the window. When an answer hook is set or the presenter is not in
    // display mode, the question is answered without one.
    if (!win32::HasAnswerHook() && win32::GetPresenterMode() == win32::PresenterMode::Display)
        return 0; // a person is there to answer
    return win32::Ask(question);
}

void CRequesterWindow::PaintBackground(CDC* pDC, const RECT& rect) {
    // The skin's background comes first, or it would cover the icon.
    CWOXRuvi_BeautyDialog::PaintBackground(pDC, rect);
    if (pDC && m_iconShown && m_icon)
        if (CWnd* place = GetDlgItem(IDC_REQ_ICON)) {
            // Read at each painting, so the icon follows its place holder after a new layout.
            // DrawIcon uses the system icon size, the same size LoadRequesterIcon gave the layout.
            CRect r;
            place->GetWindowRect(&r);
            ScreenToClient(&r);
            ::DrawIcon(pDC->GetSafeHdc(), r.left, r.top, m_icon);
        }
}
