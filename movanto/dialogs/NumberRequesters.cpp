/*
 * Asks the user for one value in a modal dialog: a number checked against a range, a name, or a
 * count-down's yes or no. The Run functions build a dialog on the stack, open it with DoModal and
 * read the member that DDX_Text filled from the edit field. The dialog constructors call
 * RegisterRequesterTemplates before a window is created. The rename and count-down dialogs load a
 * skin in OnInitDialog and go on with the plain template when that fails.
 */
#include "dialogs/NumberRequesters.h"

#include "dialogs/RequesterIds.h"
#include "dialogs/RequesterTemplates.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "project/ProjectFileHelpers.h"

#include <afxdialog.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

constexpr char kRenameDescription[] = "CCursorName.ini";
constexpr char kCountDownDescription[] = "CCountDownTimer.ini";
constexpr char kCountDownDescriptionVcr[] = "vcr/CCountDownTimer.ini";

CString LimitedText(UINT id) {
    char buffer[kNumberTextLimit + 1] = {};
    // Id 0 means no text and gives an empty string. LoadStringA cuts a longer resource to the
    // buffer, which holds kNumberTextLimit characters and the terminator.
    if (id && LoadStringA(nullptr, id, buffer, sizeof buffer) <= 0)
        buffer[0] = '\0';
    return CString(buffer);
}

std::string Res(UINT id, const char* fallback) {
    char buffer[1024] = {};
    if (LoadStringA(nullptr, id, buffer, sizeof buffer) <= 0)
        return fallback;
    return buffer;
}

// Replaces the first occurrence of a conversion ("%s", "%d") by a finished text.
void Substitute(std::string& text, const char* conversion, const std::string& value) {
    const size_t at = text.find(conversion);
    if (at != std::string::npos)
        text.replace(at, 2, value);
}

HWND MainFrame() {
    HWND frame = GetMainFrameHwnd();
    return frame && ::IsWindow(frame) ? frame : nullptr;
}

} // namespace

// ---- CNumber ----

BEGIN_MESSAGE_MAP(CNumber, CDialog)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CNumber::CNumber(CWnd* parent) : CDialog(IDD_NUMBER, parent) {
    RegisterRequesterTemplates();
}

CNumber::~CNumber() = default;

void CNumber::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NUMBER_EDIT, m_value);
}

BOOL CNumber::OnInitDialog() {
    return CDialog::OnInitDialog();
}

void CNumber::OnShowWindow(BOOL show, UINT status) {
    if (HWND frame = MainFrame())
        CenterWindow(CWnd::FromHandle(frame));
    CDialog::OnShowWindow(show, status);
    SetWindowText(m_title);
    SetDlgItemText(IDC_NUMBER_TEXT, m_text);
    if (GetDlgItem(IDC_NUMBER_COMMENT))
        SetDlgItemText(IDC_NUMBER_COMMENT, m_comment);
    if (CWnd* edit = GetDlgItem(IDC_NUMBER_EDIT))
        GotoDlgCtrl(edit);
}

CString FormatNumberBound(float bound) {
    const double v = bound;
    // Rounds halves away from zero for both signs: 2.5 gives 3 and -2.5 gives -3, where a bare
    // floor(v + 0.5) would give -2.
    const double nearest = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    char text[64];
    // The tolerance tells whole bounds from fractional ones: 10 prints as "10", while 0.5 lies 0.5
    // from its nearest whole number and prints as "0.50".
    if (std::fabs(v - nearest) < 0.000001)
        std::snprintf(text, sizeof text, "%.0f", v);
    else
        std::snprintf(text, sizeof text, "%.2f", v);
    return CString(text);
}

void ShowNumberRangeError(float min, float max) {
    std::string text = Res(IDS_NUMBER_RANGE, "Entrez un chiffre entre %s et %s !");
    // Each call fills the first "%s" still left, so min must come before max. The resource text is
    // not used as a printf format itself.
    Substitute(text, "%s", static_cast<const char*>(FormatNumberBound(min)));
    Substitute(text, "%s", static_cast<const char*>(FormatNumberBound(max)));
    RequesterMessage(text.c_str());
}

// Opens a fresh CNumber until the entry is accepted or the user cancels. *value is overwritten
// before the result is known: after a cancel it holds 0, or the last number refused, so it is
// meaningful only when TRUE comes back.
BOOL RunNumberRequester(float* value, UINT titleId, UINT textId, UINT commentId, float min, float max) {
    if (!value)
        return FALSE;
    const CString title = LimitedText(titleId), text = LimitedText(textId), comment = LimitedText(commentId);
    char shown[64];
    // Keeps the starting number as text with six decimals before *value is cleared. Every round
    // begins with it again, not with the refused entry.
    std::snprintf(shown, sizeof shown, "%f", static_cast<double>(*value));
    *value = 0.0f;
    for (;;) {
        CNumber dialog(nullptr);
        dialog.m_value = static_cast<float>(std::strtod(shown, nullptr));
        dialog.m_title = title;
        dialog.m_text = text;
        dialog.m_comment = comment;
        if (dialog.DoModal() != IDOK)
            return FALSE;
        const float entered = dialog.m_value;
        *value = entered;
        // A max below min turns the check off. With 1 and 10, an entry of 12 shows the message and
        // starts another round, while 1 and 10 themselves pass.
        if (max >= min && (entered < min || entered > max)) {
            ShowNumberRangeError(min, max);
            continue;
        }
        return TRUE;
    }
}

// ---- CRenameDlg ----

BEGIN_MESSAGE_MAP(CRenameDlg, CWOXRuvi_BeautyDialog)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CRenameDlg::CRenameDlg(CWnd* owner, int titleId, const char* name)
    : CWOXRuvi_BeautyDialog(IDD_RENAME, owner), m_titleId(titleId), m_name(name ? name : "") {
    RegisterRequesterTemplates();
}

CRenameDlg::~CRenameDlg() = default;

void CRenameDlg::DoDataExchange(CDataExchange* pDX) {
    CWOXRuvi_BeautyDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_RENAME_EDIT, m_name);
}

BOOL CRenameDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    const ReqSkinnedItem items[] = {{"IDOK", IDOK, &m_ok}, {"IDCANCEL", IDCANCEL, &m_cancel}};
    if (!LoadSkinOverTemplate(*this, items, std::size(items), kRenameDescription, nullptr))
        TraceLog("rename requester: skin %s did not load", kRenameDescription);
    return TRUE;
}

void CRenameDlg::OnShowWindow(BOOL show, UINT status) {
    CWOXRuvi_BeautyDialog::OnShowWindow(show, status);
    if (!show)
        return;
    if (m_titleId) {
        char caption[256] = {};
        if (LoadStringA(nullptr, static_cast<UINT>(m_titleId), caption, sizeof caption) > 0)
            SetWindowText(caption);
    }
    if (CWnd* edit = GetDlgItem(IDC_RENAME_EDIT))
        GotoDlgCtrl(edit);
}

void CRenameDlg::OnOK() {
    // UpdateData copies the edit field into m_name, which RunRenameDialog reads once the window is
    // gone. If the exchange fails, the dialog stays open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

CString RunRenameDialog(CWnd* owner, int titleId, const char* text, bool* confirmed) {
    CRenameDlg dialog(owner, titleId, text);
    const bool ok = dialog.DoModal() == IDOK;
    if (confirmed)
        *confirmed = ok;
    return ok ? dialog.m_name : CString(text ? text : "");
}

// ---- CCountDownTimerDlg ----

BEGIN_MESSAGE_MAP(CCountDownTimerDlg, CWOXRuvi_BeautyDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CCountDownTimerDlg::CCountDownTimerDlg(int seconds, CWnd* owner)
    : CRemoteControlDialog(IDD_COUNTDOWN_TIMER, owner), m_seconds(seconds < 0 ? 0 : seconds) {
    RegisterRequesterTemplates();
}

CCountDownTimerDlg::~CCountDownTimerDlg() = default;

BOOL CCountDownTimerDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    const char* description = IsRecorderActive() ? kCountDownDescriptionVcr : kCountDownDescription;
    const ReqSkinnedItem items[] = {{"IDCANCEL", IDCANCEL, &m_cancel},
                                    {"IDC_COUNTDOWN_TEXT", IDC_COUNTDOWN_TEXT, &m_text},
                                    {"IDC_COUNTDOWN_REMAINING", IDC_COUNTDOWN_REMAINING, &m_remaining}};
    const bool skinned = LoadSkinOverTemplate(*this, items, std::size(items), description, kReqCaptionFont) != FALSE;
    if (!skinned)
        TraceLog("count-down: skin %s did not load; the count-down runs unskinned", description);
    // The count-down runs whatever the skin: the automatic action must come.
    std::string text = Res(IDS_COUNTDOWN_TEXT, "L'ordinateur va s'éteindre automatiquement dans %d s.");
    Substitute(text, "%d", std::to_string(m_seconds));
    SetDlgItemText(IDC_COUNTDOWN_TEXT, text.c_str());
    SetDlgItemText(IDC_COUNTDOWN_REMAINING, "");
    m_startTime = timeGetTime();
    if (m_startTime == 0)
        m_startTime = 1; // 0 means "not started"
    // Starts last, because Tick measures from m_startTime and does nothing while that is 0.
    SetTimer(kCountDownTimer, kCountDownTick, nullptr);
    return TRUE;
}

BOOL CCountDownTimerDlg::Tick(DWORD now) {
    if (m_startTime == 0)
        return FALSE;
    // The unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFF00 to
    // 0x00000100 it gives 512 ms.
    const double elapsed = static_cast<double>(now - m_startTime) * 0.001;
    const int whole = static_cast<int>(elapsed);
    // Counts whole seconds, so with 10 seconds the text goes from "10 s" to "1 s" and a tick at
    // 10000 ms ends it; "0 s" never appears. A length of 0 ends at the first tick.
    if (whole >= m_seconds) {
        // Sends the same command as an OK button, so expiry and a click share one path.
        SendMessage(WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    char remaining[32];
    std::snprintf(remaining, sizeof remaining, "%d s", m_seconds - whole);
    SetDlgItemText(IDC_COUNTDOWN_REMAINING, remaining);
    return FALSE;
}

void CCountDownTimerDlg::OnTimer(UINT_PTR id) {
    if (id != kCountDownTimer) {
        CWOXRuvi_BeautyDialog::OnTimer(id);
        return;
    }
    Tick(timeGetTime());
}
