/*
 * Mirrors the shared VideoEngineFlags word in a set of check boxes and radio buttons. Opening the
 * dialog and pressing Default carry the word to the controls through ReadFlagsToControls; a click
 * on a check box or radio carries the controls back through WriteControlsToFlags. Both directions
 * end in UpdateEnabling, which greys the controls that depend on a cleared flag. The close, OK and
 * Cancel handlers all run CloseAndStore, which saves the word as a setting and destroys the
 * window. A separately registered query names the window that receives the space key.
 */
#include "video/CVideoEngineOptionsDialog.h"

#include "audio/samples/ProcessorFeatures.h"
#include "core/AppServices.h"

#include <win32/dialog.h>

#include <atomic>

namespace {

std::atomic<TActiveArrangerViewQuery> g_viewQuery{nullptr};

bool ProcessorHasSSE2() {
    return GetProcessorFeatures().pf_HasSSE2 != 0;
}

// The position carries meaning: entry i stands for kernel code i + 1, so SSE2 at index 1 is code
// 2. SelectKernelRadio and GetKernelCode both count on this order, and EnableKernelRadios on entry
// 0 being the choice that stays available without SSE2.
constexpr int kKernelRadios[] = {IDC_VEO_KERNEL_PLAIN, IDC_VEO_KERNEL_SSE2, IDC_VEO_KERNEL_DP4_V1,
                                 IDC_VEO_KERNEL_DP4_V2, IDC_VEO_KERNEL_DP4_V3};

} // namespace

bool (*CVideoEngineOptionsDialog::s_hasSSE2)() = &ProcessorHasSSE2;

void SetActiveArrangerViewQuery(TActiveArrangerViewQuery query) {
    g_viewQuery.store(query, std::memory_order_release);
}

HWND QueryActiveArrangerView() {
    // Loaded once into a local, so the pointer tested is the pointer called even if another
    // registration comes in between.
    TActiveArrangerViewQuery query = g_viewQuery.load(std::memory_order_acquire);
    return query ? query() : nullptr;
}

void RegisterVideoEngineOptionsTemplate() {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 416;
    t.cy = 217;
    t.caption = "Video Engine Options";
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    const DWORD check = BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP;
    t.AddItem("Button", "size pos", BS_GROUPBOX, -1, 5, 3, 405, 187);
    t.AddItem("Button", "dynamic size pos", BS_GROUPBOX, -1, 11, 47, 393, 137);
    t.AddItem("Button", "Default", BS_PUSHBUTTON | WS_TABSTOP, IDC_VEO_DEFAULT, 360, 196, 50, 14);
    t.AddItem(
        "Button",
        "VIDENG_FLAG_SUPERSAMPLE\nUse supersampling for static zoom factors less than 0.5 -> superior image "
        "quality for large digital photos",
        check, IDC_VEO_SUPERSAMPLE, 17, 20, 386, 20);
    t.AddItem("Button",
              "VIDENG_FLAG_SUBPIXEL_DYN_SIZE_POS\nEnables subpixel accuracy for dynamic size pos effects",
              check, IDC_VEO_SUBPIXEL_DYN, 17, 61, 311, 20);
    t.AddItem("Button",
              "VIDENG_FLAG_HQ_SUBPIXEL_DYN_SIZE_POS\nHigh quality subpixel dynamic size pos with "
              "supersampling.\nIf "
              "this flag is not set then low quality affine transform is used.",
              check, IDC_VEO_HQ_SUBPIXEL_DYN, 30, 87, 315, 30);
    t.AddItem(
        "Button",
        "VIDENG_FLAG_HQ_SUBPIXEL_MOVE\nIf pure dynamic pos. ie, no static or dynamic resize (think titles) "
        "then "
        "use high quality smooth move functions\nIf this flag is not set then calculation is determined by "
        "VIDENG_FLAG_HQ_SUBPIXEL_DYN_SIZE_POS.",
        check, IDC_VEO_HQ_SUBPIXEL_MOVE, 32, 140, 367, 30);
    // WS_GROUP opens the radio group here and the four buttons after it carry none, so clicking
    // one clears the others. A control added behind them would fall into the same group unless it
    // has WS_GROUP itself.
    t.AddItem("Button", "C", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, IDC_VEO_KERNEL_PLAIN, 61, 119, 29,
              10);
    t.AddItem("Button", "SSE2", BS_AUTORADIOBUTTON, IDC_VEO_KERNEL_SSE2, 102, 119, 34, 10);
    t.AddItem("Button", "DP4 SSE2 v1", BS_AUTORADIOBUTTON, IDC_VEO_KERNEL_DP4_V1, 146, 119, 60, 10);
    t.AddItem("Button", "DP4 SSE2 v2", BS_AUTORADIOBUTTON, IDC_VEO_KERNEL_DP4_V2, 217, 119, 60, 10);
    t.AddItem("Button", "DP4 SSE2 v3", BS_AUTORADIOBUTTON, IDC_VEO_KERNEL_DP4_V3, 280, 119, 60, 10);
    for (win32::DialogItemTemplate& item : t.items)
        item.style |= WS_VISIBLE;
    win32::RegisterDialogTemplate(IDD_VIDEO_ENGINE_OPTIONS, t);
}

BEGIN_MESSAGE_MAP(CVideoEngineOptionsDialog, CDialog)
ON_WM_CLOSE()
ON_BN_CLICKED(IDC_VEO_DEFAULT, &CVideoEngineOptionsDialog::OnDefault)
ON_BN_CLICKED(IDC_VEO_SUPERSAMPLE, &CVideoEngineOptionsDialog::OnControlClicked)
ON_BN_CLICKED(IDC_VEO_SUBPIXEL_DYN, &CVideoEngineOptionsDialog::OnControlClicked)
ON_BN_CLICKED(IDC_VEO_HQ_SUBPIXEL_DYN, &CVideoEngineOptionsDialog::OnControlClicked)
ON_BN_CLICKED(IDC_VEO_HQ_SUBPIXEL_MOVE, &CVideoEngineOptionsDialog::OnControlClicked)
ON_BN_CLICKED(IDC_VEO_KERNEL_PLAIN, &CVideoEngineOptionsDialog::OnControlClicked)
ON_BN_CLICKED(IDC_VEO_KERNEL_SSE2, &CVideoEngineOptionsDialog::OnControlClicked)
ON_BN_CLICKED(IDC_VEO_KERNEL_DP4_V1, &CVideoEngineOptionsDialog::OnControlClicked)
ON_BN_CLICKED(IDC_VEO_KERNEL_DP4_V2, &CVideoEngineOptionsDialog::OnControlClicked)
ON_BN_CLICKED(IDC_VEO_KERNEL_DP4_V3, &CVideoEngineOptionsDialog::OnControlClicked)
END_MESSAGE_MAP()

CVideoEngineOptionsDialog::CVideoEngineOptionsDialog(CWnd* owner, CVideoEngineOptionsDialog** ownerSlot)
    : CDialog(IDD_VIDEO_ENGINE_OPTIONS, owner), m_ownerSlot(ownerSlot) {
    // Create asks for the dialog by its id, so the template must be registered under that id
    // first.
    RegisterVideoEngineOptionsTemplate();
    Create(IDD_VIDEO_ENGINE_OPTIONS, owner);
}

BOOL CVideoEngineOptionsDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    ReadFlagsToControls();
    return TRUE;
}

bool CVideoEngineOptionsDialog::Checked(int id) const {
    return ::IsDlgButtonChecked(GetSafeHwnd(), id) == BST_CHECKED;
}

void CVideoEngineOptionsDialog::Check(int id, bool on) {
    ::CheckDlgButton(GetSafeHwnd(), id, on ? BST_CHECKED : BST_UNCHECKED);
}

// Setting a check from code sends no BN_CLICKED, so filling the controls does not run
// WriteControlsToFlags halfway through with some of them still stale.
void CVideoEngineOptionsDialog::ReadFlagsToControls() {
    const uint32_t w = VideoEngineFlags.load();
    Check(IDC_VEO_SUPERSAMPLE, w & VIDENG_FLAG_SUPERSAMPLE);
    Check(IDC_VEO_HQ_SUBPIXEL_DYN, w & VIDENG_FLAG_HQ_SUBPIXEL_DYN_SIZE_POS);
    SelectKernelRadio();
    Check(IDC_VEO_HQ_SUBPIXEL_MOVE, w & VIDENG_FLAG_HQ_SUBPIXEL_MOVE);
    Check(IDC_VEO_SUBPIXEL_DYN, w & VIDENG_FLAG_SUBPIXEL_DYN_SIZE_POS);
    UpdateEnabling();
}

void CVideoEngineOptionsDialog::SelectKernelRadio() {
    // CheckDlgButton changes one button and leaves the rest of its group alone. Without clearing
    // all five first, an old mark could remain, and GetKernelCode takes the first one it finds.
    for (int id : kKernelRadios)
        Check(id, false);
    // Code 4 selects entry 3, DP4 SSE2 v2. Codes 0, 1 and anything above 5 show the plain C
    // button, which also keeps the index inside the table.
    const uint32_t code = (VideoEngineFlags.load() & VIDENG_KERNEL_MASK) >> VIDENG_KERNEL_SHIFT;
    Check(code >= 2 && code <= 5 ? kKernelRadios[code - 1] : IDC_VEO_KERNEL_PLAIN, true);
}

// The controls are nested: without the subpixel flag all the dependent ones are grey, and the
// kernel radios need the high quality flag as well. Greying leaves the check marks alone, and
// WriteControlsToFlags still reads them, so a choice survives switching its parent off and on.
void CVideoEngineOptionsDialog::UpdateEnabling() {
    const uint32_t w = VideoEngineFlags.load();
    const bool sub = (w & VIDENG_FLAG_SUBPIXEL_DYN_SIZE_POS) != 0;
    ::EnableWindow(::GetDlgItem(GetSafeHwnd(), IDC_VEO_HQ_SUBPIXEL_DYN), sub);
    EnableKernelRadios(sub && (w & VIDENG_FLAG_HQ_SUBPIXEL_DYN_SIZE_POS));
    ::EnableWindow(::GetDlgItem(GetSafeHwnd(), IDC_VEO_HQ_SUBPIXEL_MOVE), sub);
}

void CVideoEngineOptionsDialog::EnableKernelRadios(bool enable) {
    ::EnableWindow(::GetDlgItem(GetSafeHwnd(), IDC_VEO_KERNEL_PLAIN), enable);
    // Without SSE2 the four SSE2 kernels stay grey whatever the caller asks, and the kernel field
    // in the shared word is forced to code 1. A failed exchange reloads w, so changes made
    // meanwhile to the other bits are kept.
    if (!s_hasSSE2()) {
        uint32_t w = VideoEngineFlags.load();
        while (!VideoEngineFlags.compare_exchange_weak(w, (w & ~VIDENG_KERNEL_MASK) |
                                                              (1u << VIDENG_KERNEL_SHIFT)))
            ;
        enable = false;
    }
    for (int i = 1; i < 5; ++i)
        ::EnableWindow(::GetDlgItem(GetSafeHwnd(), kKernelRadios[i]), enable);
}

// Returns the code already shifted into its field, ready to be or-ed into the word. With no radio
// checked it falls back to code 1, plain C.
uint32_t CVideoEngineOptionsDialog::GetKernelCode() const {
    for (int i = 0; i < 5; ++i)
        if (Checked(kKernelRadios[i]))
            return uint32_t(i + 1) << VIDENG_KERNEL_SHIFT;
    return 1u << VIDENG_KERNEL_SHIFT;
}

void CVideoEngineOptionsDialog::WriteControlsToFlags() {
    uint32_t w = 0;
    if (Checked(IDC_VEO_SUPERSAMPLE))
        w |= VIDENG_FLAG_SUPERSAMPLE;
    if (Checked(IDC_VEO_SUBPIXEL_DYN))
        w |= VIDENG_FLAG_SUBPIXEL_DYN_SIZE_POS;
    if (Checked(IDC_VEO_HQ_SUBPIXEL_DYN))
        w |= VIDENG_FLAG_HQ_SUBPIXEL_DYN_SIZE_POS;
    w |= GetKernelCode();
    if (Checked(IDC_VEO_HQ_SUBPIXEL_MOVE))
        w |= VIDENG_FLAG_HQ_SUBPIXEL_MOVE;
    // The bits without a control (field restore outside exports among them) are not the
    // controls' to clear: they stay as they were.
    uint32_t old = VideoEngineFlags.load();
    // Has to name every bit that a control can set. A bit left out could be switched on by its
    // control but never off again, because the old value would be kept.
    const uint32_t controlled = VIDENG_FLAG_SUPERSAMPLE | VIDENG_FLAG_SUBPIXEL_DYN_SIZE_POS |
                                VIDENG_FLAG_HQ_SUBPIXEL_DYN_SIZE_POS | VIDENG_KERNEL_MASK |
                                VIDENG_FLAG_HQ_SUBPIXEL_MOVE;
    // On failure old receives the current word and the new value is computed again from it, so a
    // simultaneous change to an uncontrolled bit is not lost.
    while (!VideoEngineFlags.compare_exchange_weak(old, (old & ~controlled) | w))
        ;
    UpdateEnabling();
}

// One handler serves all check boxes and radios, since each click rewrites the whole controlled
// part. The buttons are of the automatic kind and have already changed their state when the
// message arrives.
void CVideoEngineOptionsDialog::OnControlClicked() {
    WriteControlsToFlags();
}

void CVideoEngineOptionsDialog::OnDefault() {
    // Replaces the entire word, including the bits without a control that WriteControlsToFlags
    // preserves.
    VideoEngineFlags.store(VIDENG_FLAGS_DEFAULT);
    ReadFlagsToControls();
}

BOOL CVideoEngineOptionsDialog::PreTranslateMessage(MSG* msg) {
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_SPACE) {
        // Posted with its original parameters, so the view handles it as its own key press. With
        // no view the key is still swallowed; otherwise it would toggle the focused button.
        if (HWND view = QueryActiveArrangerView())
            ::PostMessageA(view, msg->message, msg->wParam, msg->lParam);
        return TRUE; // never the dialog's own
    }
    return CDialog::PreTranslateMessage(msg);
}

void CVideoEngineOptionsDialog::CloseAndStore() {
    // The slot is cleared only while it still points here, so a pointer to another dialog stays
    // untouched.
    if (m_ownerSlot && *m_ownerSlot == this)
        *m_ownerSlot = nullptr;
    CAppServices::DoWriteSettingInt("Video Settings", "VEFlags", static_cast<int>(VideoEngineFlags.load()));
    // Must come last: destroying the window leads to PostNcDestroy, which deletes this object, so
    // no member may be used afterwards.
    DestroyWindow();
}

void CVideoEngineOptionsDialog::OnClose() {
    CloseAndStore();
}

// The base versions of OnOK and OnCancel call EndDialog, which merely hides a modeless dialog; the
// window and the object would stay alive.
void CVideoEngineOptionsDialog::OnOK() {
    CloseAndStore();
}

void CVideoEngineOptionsDialog::OnCancel() {
    CloseAndStore();
}

void CVideoEngineOptionsDialog::PostNcDestroy() {
    delete this;
}
