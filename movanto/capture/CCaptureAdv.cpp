/*
 * Builds the dialog's template in code and runs the dialog over a controller that the opener
 * supplies. On opening, the device record decides which driver dialogs are offered; a click then
 * passes to the controller. Calls that can disturb a running capture go through one helper that
 * stops the graph before them and runs it after. Without a controller the dialog still opens, but
 * its device buttons do nothing.
 */
#include "capture/CCaptureAdv.h"

#include "capture/DSCaptureCtrl.h"
#include "capture/DeviceIdentification.h"

#include "win32/dialog.h"

#include <afxdialog.h>
#include <afxwin.h>

void RegisterCaptureAdvTemplate() {
    static bool registered = false;
    // Each constructor calls this, so the flag keeps the template from being registered twice.
    if (registered)
        return;
    registered = true;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.caption = "Paramètres avancés";
    t.cx = 260;
    t.cy = 170;
    t.AddItem("Static", "Pilote :", WS_VISIBLE, 1225, 8, 8, 60, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL, CCaptureAdv::kDriverInfo, 8,
              20, 244, 60);
    // The encoder button has no WS_VISIBLE style and OnInitDialog does not show it, so it stays
    // hidden.
    struct Button {
        int id;
        const char* text;
        short x, y;
        DWORD style;
    } buttons[] = {
        {CCaptureAdv::kPictureButton, "Image...", 8, 88, WS_VISIBLE},
        {CCaptureAdv::kFormatButton, "Format...", 92, 88, WS_VISIBLE},
        {CCaptureAdv::kVideoInputButton, "Entrée...", 176, 88, WS_VISIBLE},
        {CCaptureAdv::kAudioInputButton, "Entrée audio...", 8, 108, WS_VISIBLE},
        {CCaptureAdv::kTunerButton, "Sélection station...", 92, 108, WS_VISIBLE},
        {CCaptureAdv::kEncoderButton, "Encodeur...", 176, 108, 0},
    };
    for (const Button& b : buttons)
        t.AddItem("Button", b.text, b.style | WS_TABSTOP, b.id, b.x, b.y, 76, 14);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 140, 148, 54, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 198, 148, 54, 14);
    win32::RegisterDialogTemplate(CCaptureAdv::kTemplate, t);
}

BEGIN_MESSAGE_MAP(CCaptureAdv, CWOXRuvi_BeautyDialog)
ON_BN_CLICKED(CCaptureAdv::kPictureButton, &CCaptureAdv::OnPicture)
ON_BN_CLICKED(CCaptureAdv::kFormatButton, &CCaptureAdv::OnFormat)
ON_BN_CLICKED(CCaptureAdv::kVideoInputButton, &CCaptureAdv::OnVideoInput)
ON_BN_CLICKED(CCaptureAdv::kAudioInputButton, &CCaptureAdv::OnAudioInput)
ON_BN_CLICKED(CCaptureAdv::kTunerButton, &CCaptureAdv::OnTuner)
ON_BN_CLICKED(CCaptureAdv::kEncoderButton, &CCaptureAdv::OnNothing)
ON_BN_CLICKED(108, &CCaptureAdv::OnNothing)
END_MESSAGE_MAP()

CCaptureAdv::CCaptureAdv(CWnd* parent) : CWOXRuvi_BeautyDialog(kTemplate, parent) {
    RegisterCaptureAdvTemplate();
}

CCaptureAdv::~CCaptureAdv() = default;

CString CCaptureAdv::DriverInfoLines(const char* text) {
    CString out;
    for (const char* p = text ? text : ""; *p; ++p) {
        // A multiline edit breaks lines at CR LF only. "a\nb" gains a CR, "a\r\nb" stays unchanged
        // and null gives an empty string. The test for the first character keeps p[-1] from
        // reading before the text.
        if (*p == '\n' && (p == text || p[-1] != '\r'))
            out += '\r';
        out += *p;
    }
    return out;
}

bool CCaptureAdv::IsVfw() const {
    // Without a controller the kind is 0, so the answer is false.
    const DWORD low = m_controller ? (m_controller->DeviceKind() & DEVICE_KIND_LOW_MASK) : 0;
    return low == 2 || low == 3;
}

template <typename Call> void CCaptureAdv::AroundGraph(bool always, Call call) {
    // The callers' lambdas use m_controller unchecked and rely on this test.
    if (!m_controller)
        return;
    // Decided once, so that stop and run stay paired even if the call changes the device.
    const bool stop = always || IsVfw();
    if (stop)
        m_controller->StopGraph();
    call();
    if (stop)
        m_controller->RunGraph();
}

BOOL CCaptureAdv::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    RegisterControl("IDC_TITLE_CAPTION", 0xFFFF);
    RegisterControl("IDC_STATIC_CAPTUREADV_DRIVERINFO", kDriverInfo);
    RegisterControl("IDC_DV_REC_FILPROPS", kPictureButton);
    RegisterControl("IDC_DV_REC_PINPROPS", kFormatButton);
    RegisterControl("IDC_DV_REC_VIDEOCROSSB", kVideoInputButton);
    RegisterControl("IDC_DV_REC_AUDIOCROSSB", kAudioInputButton);
    RegisterControl("IDC_DV_REC_TVTUNER", kTunerButton);
    RegisterControl("IDC_DV_REC_ENCODER", kEncoderButton);
    const bool skinned = LoadDialogDescription(kSkinFile, TRUE, nullptr, TRUE) &&
                         SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    // Without skin or controller the buttons keep the visibility given by the template and the
    // driver text stays empty.
    if (!skinned || !m_controller)
        return TRUE;
    BYTE record[64] = {};
    AroundGraph(false, [&] {
        m_controller->GetDriverDialogFlags();
        m_controller->GetDeviceRecord(record);
    });
    // The byte at offset 24 carries one bit per driver dialog. For example, 0x13 shows picture,
    // format (unless the option hides it) and tuner, hides the audio input and greys the video
    // input, which is disabled rather than hidden.
    const BYTE flags = record[24];
    auto show = [&](int id, bool on) {
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(on ? SW_SHOW : SW_HIDE);
    };
    show(kPictureButton, flags & 0x1);
    show(kFormatButton, (flags & 0x2) && !(m_options & kHideFormatButton));
    if (CWnd* w = GetDlgItem(kVideoInputButton))
        w->EnableWindow((flags & 0x4) ? TRUE : FALSE);
    show(kAudioInputButton, flags & 0x8);
    show(kTunerButton, flags & 0x10);
    if (CWnd* edit = GetDlgItem(kDriverInfo))
        edit->SetWindowText(DriverInfoLines(m_controller->DriverInfo()));
    return TRUE;
}

BOOL CCaptureAdv::PreTranslateMessage(MSG* msg) {
    // Covers the dialog and its child windows, but not other windows of the thread. The key is
    // consumed even when the cancel button is disabled, so Escape can't close the dialog by
    // another route.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE &&
        (msg->hwnd == GetSafeHwnd() || ::IsChild(GetSafeHwnd(), msg->hwnd))) {
        CWnd* cancel = GetDlgItem(IDCANCEL);
        if (!cancel || cancel->IsWindowEnabled())
            OnCancel();
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}

void CCaptureAdv::OnPicture() {
    AroundGraph(false, [&] { m_controller->ShowDriverDialog(GetSafeHwnd(), 1); });
}

void CCaptureAdv::OnFormat() {
    // The graph is stopped for every device kind here, because a connected pin generally can't
    // take a new format while the graph runs.
    AroundGraph(true, [&] { m_controller->ShowDriverDialog(GetSafeHwnd(), 2); });
}

void CCaptureAdv::OnVideoInput() {
    AroundGraph(false, [&] { m_controller->ShowVideoSourceDialog(GetSafeHwnd()); });
}

void CCaptureAdv::OnAudioInput() {
    // This dialog and the tuner pages open with the graph left running, so the null test is made
    // here instead of in AroundGraph.
    if (m_controller)
        m_controller->ShowSecondCrossbarDialog(GetSafeHwnd());
}

void CCaptureAdv::OnTuner() {
    if (m_controller)
        m_controller->ShowTunerPropertyPages(GetSafeHwnd());
}
