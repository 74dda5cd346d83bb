/*
 * Shows a modal question with up to four buttons and an optional check box, and yields one number:
 * the button, plus REQ_CODE_TICKED when the box is ticked. The ShowRequester functions choose a
 * layout number from the texts given, and that number fixes which parts are visible. DoModal first
 * offers the question to AskFirst and opens the window only when that gives no answer.
 * OnInitDialog then sizes and places everything, in an order that matters because each measurement
 * uses what was set before it. Clicks, Return and closing end in End, which stores the code before
 * the dialog closes.
 */
#include "dialogs/Req.h"

#include "core/MessageDrain.h"
#include "dialogs/ReqTextFit.h"
#include "dialogs/RequesterHost.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "project/ProjectFileHelpers.h"

#include <algorithm>

namespace {

const DWORD kEnterBits[4] = {REQ_ENTER1, REQ_ENTER2, REQ_ENTER3, REQ_ENTER4};
const DWORD kEscapeBits[4] = {REQ_ESCAPE1, REQ_ESCAPE2, REQ_ESCAPE3, REQ_ESCAPE4};
// Bits of the visible-parts mask, by button; the three tables share the index, 0 for button 1.
const DWORD kShowBits[4] = {0x20, 0x80, 0x200, 0x800};

// The one button whose bit is set, 0 with none or more than one.
int OnlyOne(DWORD style, const DWORD bits[4]) {
    int found = 0;
    for (int i = 0; i < 4; ++i)
        if (style & bits[i]) {
            // Two bits make the choice ambiguous, which counts as none: bits for buttons 2 and 4
            // give 0, not 2.
            if (found)
                return 0;
            found = i + 1;
        }
    return found;
}

// Removes spaces and tabs at both ends; line breaks stay. Null and all-blank texts both give an
// empty string.
std::string Trim(const char* text) {
    std::string s = text ? text : "";
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return "";
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

} // namespace

BEGIN_MESSAGE_MAP(CReq, CRequesterWindow)
ON_WM_CLOSE()
ON_WM_TIMER()
END_MESSAGE_MAP()

CReq::CReq(DWORD style, int layoutId, const char* message, const char* checkText, const char* const texts[4],
           const int help[4], int iconBits, CWnd* owner)
    : CRequesterWindow(owner), m_style(style), m_message(message ? message : ""),
      m_checkText(checkText ? checkText : ""), m_layoutId(layoutId), m_iconBits(iconBits) {
    // A null array or a null entry becomes an empty text. A help number of 0 marks a button that
    // answers; any other number makes it open help.
    for (int i = 0; i < 4; ++i) {
        m_buttonTexts[i] = texts && texts[i] ? texts[i] : "";
        m_buttonHelp[i] = help ? help[i] : 0;
    }
}

CReq::~CReq() {
    // The timer belongs to the window, so it can be killed only while the window exists.
    if (m_guardTimer && GetSafeHwnd())
        KillTimer(m_guardTimer);
    m_guardTimer = 0;
}

DWORD CReq::VisiblePartsOf(int layoutId) {
    // Adds up the parts: 0x2 icon, 0x4 message, 0x8 check box, then 0x20, 0x80, 0x200 and 0x800
    // for buttons 1 to 4. So 2876 gives 0x2AE: icon, message, check box and three buttons. An
    // unknown layout shows none of them.
    switch (layoutId) {
    case 2872: return 0x26;
    case 2864: return 0xA6;
    case 2875: return 0x2A6;
    case 2877: return 0xAA6;
    case 2873: return 0x2E;
    case 2874: return 0xAE;
    case 2876: return 0x2AE;
    case 2878: return 0xAAE;
    default: return 0;
    }
}

int CReq::EnterButton(DWORD style) {
    return OnlyOne(style, kEnterBits);
}

int CReq::EscapeCode(DWORD style) {
    const int button = OnlyOne(style, kEscapeBits);
    return button ? button : REQ_CODE_CLOSED;
}

win32::Question CReq::MakeQuestion() const {
    win32::Question q;
    q.kind = "CReq";
    q.caption = RequesterShortTitle();
    q.text = m_message;
    const DWORD parts = VisiblePartsOf(m_layoutId);
    if (parts & 0x8)
        q.checkText = m_checkText;
    // Each layout shows its buttons from button 1 without gaps, so a button's place in this list
    // is also its number in the answer.
    for (int i = 0; i < 4; ++i)
        if (parts & kShowBits[i])
            q.buttons.push_back(Trim(m_buttonTexts[i].c_str()));
    // Unanswered, the requester takes what Escape would give: the first button is the one that
    // acts, and acting unasked could destroy data.
    const int escape = EscapeCode(m_style);
    const int enter = EnterButton(m_style);
    // With Enter on button 1 and Escape on button 2 the default is 2; with Enter on button 1 alone
    // it is 1; with neither it is the closed answer.
    q.defaultAnswer = escape != REQ_CODE_CLOSED ? escape : (enter ? enter : win32::kAnswerClosed);
    return q;
}

int CReq::CodeOfHookAnswer(int answer) const {
    const DWORD parts = VisiblePartsOf(m_layoutId);
    // The answer packs a button number and flags into one value. A button the layout does not show
    // is not accepted and falls through to the Escape code.
    const int button = answer & win32::kAnswerButtonMask;
    int code = 0;
    if (button >= 1 && button <= 4 && (parts & kShowBits[button - 1]) && m_buttonHelp[button - 1] == 0)
        code = button;
    else if (answer & win32::kAnswerClosed)
        code = EscapeCode(m_style);
    else if (button >= 1 && button <= 4 && (parts & kShowBits[button - 1])) {
        // A help button: the help opens and the requester stays; what follows is the default.
        CAppServices::WinHelp(static_cast<DWORD_PTR>(m_buttonHelp[button - 1]), HELP_CONTEXT);
        const int fallback = MakeQuestion().defaultAnswer;
        // If the default is this same help button, asking again would not end, so the closed
        // answer is used instead.
        return CodeOfHookAnswer(fallback == button ? win32::kAnswerClosed : fallback);
    } else {
        code = EscapeCode(m_style);
    }
    if ((answer & win32::kAnswerTicked) && (parts & 0x8))
        code += REQ_CODE_TICKED;
    return code;
}

INT_PTR CReq::DoModal() {
    // -1 stays as the code until an answer is known.
    m_code = -1;
    win32::Question q = MakeQuestion();
    // An answer of 0 means the question was not taken, and the window has to ask it.
    const int answer = AskFirst(q);
    if (answer != 0) {
        m_code = CodeOfHookAnswer(answer);
        return IDOK;
    }
    // Cleared before the window exists, so that a close arriving while it opens is already
    // ignored.
    if (m_style & REQ_INPUT_GUARD)
        m_inputReady = FALSE;
    const INT_PTR result = CRequesterWindow::DoModal();
    if (result == -1)
        m_code = -1;
    return result;
}

void CReq::FitMessage() {
    CWnd* message = GetDlgItem(IDC_REQ_MESSAGE);
    HDC dc = ::GetDC(GetSafeHwnd());
    if (!dc || !message)
        return;
    // Returns a function that measures in the control's own font and puts the old font back. A
    // width of -1 reports failure. The function keeps the device context, so it may be used only
    // until the context is released below.
    auto measureIn = [dc](CWnd* control) -> ReqMeasureFn {
        HGDIOBJ font = control ? reinterpret_cast<HGDIOBJ>(control->SendMessage(WM_GETFONT, 0, 0)) : nullptr;
        return [dc, font](const char* text, int length) {
            HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
            SIZE s{-1, 0};
            if (!::GetTextExtentPoint32A(dc, text, length, &s))
                s = SIZE{-1, 0};
            if (old)
                ::SelectObject(dc, old);
            return s;
        };
    };
    // The button row, when the shown buttons begin with button 1 and have no gaps.
    ReqButtonRow row;
    bool rowApplies = (m_visibleParts & kShowBits[0]) != 0;
    bool ended = false;
    RECT previous{};
    for (int i = 0; i < 4 && rowApplies; ++i) {
        const bool shown = (m_visibleParts & kShowBits[i]) != 0;
        if (!shown) {
            // A hidden button ends the row; another shown one after it means a gap, and the row is
            // then not used for the fit.
            ended = true;
            continue;
        }
        CWnd* button = GetDlgItem(kReqButtonIds[i]);
        if (ended || !button) {
            rowApplies = false;
            break;
        }
        const std::string& label = m_buttonTexts[i];
        // An empty label counts as zero wide and is not measured.
        const SIZE s = label.empty() ? SIZE{0, 0} : measureIn(button)(label.data(), static_cast<int>(label.size()));
        if (s.cx < 0) {
            rowApplies = false;
            break;
        }
        CRect r;
        button->GetWindowRect(&r);
        ScreenToClient(&r);
        // The gaps add up the space between neighbouring buttons: a right edge at 100 and the next
        // left edge at 108 add 8. Overlapping buttons add 0.
        if (i > 0)
            row.gaps += std::max(0, static_cast<int>(r.left - previous.right));
        previous = r;
        row.labelWidths.push_back(s.cx);
        row.buttonWidths.push_back(r.Width());
    }
    CRect window;
    GetWindowRect(&window);
    const ReqTextFit fit = FitRequesterText(m_message, m_style, window.Width(), rowApplies ? &row : nullptr,
                                            (m_visibleParts & 0x8) ? m_checkText : std::string(), measureIn(message));
    ::ReleaseDC(GetSafeHwnd(), dc);
    // When measuring failed, the message and its control stay as they were.
    if (!fit.measured)
        return;
    m_message = fit.text;
    CRect r;
    message->GetWindowRect(&r);
    ScreenToClient(&r);
    // The control can grow but not shrink below its present size; kReqMaxTextHeight limits only
    // the height that the text asks for.
    const int width = std::max<int>(r.Width(), fit.controlWidth);
    const int height = std::max<int>(r.Height(), std::min(fit.blockHeight + 1, kReqMaxTextHeight));
    message->SetWindowPos(nullptr, r.left, r.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CReq::OnInitDialog() {
    CRequesterWindow::OnInitDialog();
    // Trimmed first, because the button captions and their measured widths both come from these
    // strings.
    for (std::string& text : m_buttonTexts)
        text = Trim(text.c_str());
    m_visibleParts = VisiblePartsOf(m_layoutId);
    const int icon = m_iconBits & 0xF0;
    // The four bits are compared as a whole, so 0x40, 0x20 and 0x10 each choose an icon, while 0
    // or a mixture such as 0x60 gets 32515.
    m_iconId = icon == 0x40 ? 32516 : icon == 0x20 ? 32514 : icon == 0x10 ? 32513 : 32515;
    LoadRequesterIcon(m_iconId);
    // Whether the icon counts as shown depends on its having loaded, not on the layout's mask.
    if (m_icon)
        m_visibleParts |= 0x2;
    else
        m_visibleParts &= ~0x2u;
    m_iconShown = (m_visibleParts & 0x2) != 0;
    ShowItem(IDC_REQ_CAPTION, false);
    ShowItem(IDC_REQ_CLOSE, true);
    if (CWnd* close = GetDlgItem(IDC_REQ_CLOSE))
        close->EnableWindow(!(m_visibleParts & 0x2000));
    // The icon's control stays hidden; ApplyLayout learns of the icon through m_iconShown.
    ShowItem(IDC_REQ_ICON, false);
    ShowItem(IDC_REQ_MESSAGE, (m_visibleParts & 0x4) != 0);
    ShowItem(IDC_REQ_CHECK, (m_visibleParts & 0x8) != 0);
    for (int i = 0; i < 4; ++i)
        ShowItem(kReqButtonIds[i], (m_visibleParts & kShowBits[i]) != 0);
    ShowItem(IDC_REQ_HELP, false);
    LoadRequesterSkin();
    // The texts go into their controls first: the fitting measures in the controls' fonts.
    for (int i = 0; i < 4; ++i)
        SetDlgItemText(kReqButtonIds[i], m_buttonTexts[i].c_str());
    // Must come before FitMessage, which reads the button widths from the windows.
    WidenButtonsToTheirTexts();
    FitMessage();
    // Set after the fit, because FitMessage may have replaced the text with its own version.
    SetDlgItemText(IDC_REQ_MESSAGE, m_message.c_str());
    SetDlgItemText(IDC_REQ_CHECK, m_checkText.c_str());
    if (GetDlgItem(IDC_REQ_CHECK_LABEL))
        SetDlgItemText(IDC_REQ_CHECK_LABEL, m_checkText.c_str());
    const std::string caption = RequesterShortTitle();
    SetWindowText(caption.c_str());
    SetDlgItemText(IDC_REQ_CAPTION, caption.c_str());
    ReqLayout layout;
    layout.shown[REQ_ICON] = m_iconShown;
    layout.shown[REQ_MESSAGE] = (m_visibleParts & 0x4) != 0;
    layout.shown[REQ_CHECK] = (m_visibleParts & 0x8) != 0;
    for (int i = 0; i < 4; ++i)
        layout.shown[REQ_BUTTON1 + i] = (m_visibleParts & kShowBits[i]) != 0;
    layout.captionRule = false;
    ApplyLayout(&layout);
    CheckDlgButton(IDC_REQ_CHECK, (m_style & REQ_CHECKED) ? BST_CHECKED : BST_UNCHECKED);
    CWnd* over = m_pParentWnd;
    // Without a parent the requester is centred over the main window, provided that is visible;
    // otherwise CenterWindow gets null.
    if (!over)
        if (HWND main = FindRequesterMainWindow(); main && ::IsWindowVisible(main))
            over = CWnd::FromHandle(main);
    CenterWindow(over);
    int focus = 1;
    // The first Enter bit wins here, while EnterButton accepts just a single one: with bits for
    // buttons 2 and 3 the focus goes to button 2, but OnOK does nothing. With no bit the focus
    // goes to button 1.
    for (int i = 0; i < 4; ++i)
        if (m_style & kEnterBits[i]) {
            focus = i + 1;
            break;
        }
    if (CWnd* button = GetDlgItem(kReqButtonIds[focus - 1]))
        GotoDlgCtrl(button);
    BringWindowToTop();
    if (m_style & REQ_INPUT_GUARD) {
        m_inputReady = FALSE;
        m_guardTimer = SetTimer(kReqGuardTimer, kReqGuardDelay, nullptr);
    } else {
        m_inputReady = TRUE;
    }
    // FALSE tells the dialog manager that the focus has been set; TRUE would move it to the first
    // tab stop.
    return FALSE;
}

void CReq::OnTimer(UINT_PTR id) {
    if (id != kReqGuardTimer) {
        CRequesterWindow::OnTimer(id);
        return;
    }
    // A window timer repeats until it is killed, so it is stopped first and set anew only if
    // another wait is needed.
    KillTimer(kReqGuardTimer);
    m_guardTimer = 0;
    // Escape still held: look again a little later (the GUI thread goes on meanwhile).
    if (GetAsyncKeyState(VK_ESCAPE) & 0x8000) {
        m_guardTimer = SetTimer(kReqGuardTimer, kReqGuardPoll, nullptr);
        return;
    }
    MSG msg;
    // The empty body drops the key messages still waiting, so that keys pressed before the guard
    // ended cannot close the requester once m_inputReady is set.
    while (PeekMessageKeepingQuit(&msg, GetSafeHwnd(), WM_KEYFIRST, WM_KEYLAST)) {
    }
    m_inputReady = TRUE;
}

bool CReq::Ticked() const {
    return (m_visibleParts & 0x8) && GetSafeHwnd() && IsDlgButtonChecked(IDC_REQ_CHECK) == BST_CHECKED;
}

void CReq::End(int button) {
    // The check box is read before EndDialog, while its window is still there. A tick is added to
    // the closed code too.
    m_code = button + (Ticked() ? REQ_CODE_TICKED : 0);
    EndDialog(IDOK);
}

BOOL CReq::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // Other notifications from controls, such as a focus change, go to the base class.
    if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
        for (int i = 0; i < 4; ++i)
            if (id == kReqButtonIds[i]) {
                // A command for a hidden button is swallowed without an answer.
                if (!(m_visibleParts & kShowBits[i]))
                    return TRUE;
                // A help button leaves the requester open and stores no code.
                if (m_buttonHelp[i] != 0)
                    CAppServices::WinHelp(static_cast<DWORD_PTR>(m_buttonHelp[i]), HELP_CONTEXT);
                else
                    End(i + 1);
                return TRUE;
            }
        if (id == IDC_REQ_CLOSE) {
            OnClose();
            return TRUE;
        }
        // The label is a control of its own, so a click on it has to toggle the box by hand.
        if (id == IDC_REQ_CHECK_LABEL) {
            CheckDlgButton(IDC_REQ_CHECK, Ticked() ? BST_UNCHECKED : BST_CHECKED);
            return TRUE;
        }
    }
    return CRequesterWindow::OnCommand(wParam, lParam);
}

void CReq::OnOK() {
    // Without a single Enter button Return does nothing: the base class is not called, so the
    // dialog stays open.
    if (const int button = EnterButton(m_style))
        End(button);
}

void CReq::OnCancel() {
    OnClose();
}

void CReq::OnClose() {
    // Only closing waits for m_inputReady; button clicks and OnOK do not look at it. The 0x2000
    // bit also disables the close button in OnInitDialog.
    if (!m_inputReady || (m_visibleParts & 0x2000))
        return;
    End(EscapeCode(m_style));
}

int ShowRequester(DWORD style, const char* message, const char* text1, int help1, const char* text2, int help2,
                  const char* text3, int help3, const char* text4, int help4, int iconBits, CWnd* owner) {
    // A missing message or first text gives -1 without a window, the same value as a dialog that
    // could not be opened.
    if (!message || !text1)
        return -1;
    auto empty = [](const char* t) { return !t || !*t; };
    int layout = 2872;
    // The first empty text ends the row: with texts 1 and 3 but no text 2 the layout is 2872, and
    // button 3 stays hidden although its text is passed on.
    if (!empty(text2)) {
        layout = 2864;
        if (!empty(text3))
            layout = empty(text4) ? 2875 : 2877;
    }
    const char* texts[4] = {text1, text2, text3, text4};
    const int help[4] = {help1, help2, help3, help4};
    CReq req(style, layout, message, "", texts, help, iconBits, owner);
    req.DoModal();
    return req.GetCode();
}

int ShowRequesterWithCheck(DWORD style, const char* message, const char* checkText, const char* text1, int help1,
                           const char* text2, int help2, const char* text3, int help3, const char* text4,
                           int help4, int iconBits, CWnd* owner) {
    if (!message || !checkText || !text1)
        return -1;
    auto empty = [](const char* t) { return !t || !*t; };
    int layout = 2873;
    // The same rule with the check box: texts 1 to 3 give 2876, all four give 2878.
    if (!empty(text2))
        layout = empty(text3) ? 2874 : (!empty(text4) ? 2878 : 2876);
    const char* texts[4] = {text1, text2, text3, text4};
    const int help[4] = {help1, help2, help3, help4};
    CReq req(style, layout, message, checkText, texts, help, iconBits, owner);
    req.DoModal();
    return req.GetCode();
}

int ShowRequesterShort(DWORD style, const char* message, const char* text1, const char* text2, const char* text3,
                       const char* text4, int iconBits, CWnd* owner) {
    return ShowRequester(style, message, text1, 0, text2, 0, text3, 0, text4, 0, iconBits, owner);
}

int ShowRequesterWithCheckShort(const char* message, const char* checkText, const char* text1, const char* text2,
                                const char* text3, const char* text4, int iconBits) {
    // Style 0 names no Enter or Escape button, so closing gives REQ_CODE_CLOSED, and the box
    // starts unticked.
    return ShowRequesterWithCheck(0, message, checkText, text1, 0, text2, 0, text3, 0, text4, 0, iconBits, nullptr);
}
