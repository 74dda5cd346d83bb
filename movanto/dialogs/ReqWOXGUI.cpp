/*
 * Puts up a question box whose parts are switched on by style bits and reports the outcome as a
 * bit mask in m_answer. SetContent spreads the caller's packed texts over fixed slots and must run
 * before DoModal, since the later steps read the members it fills. On another thread DoModal hands
 * the object to the main window; otherwise RunModalHere lets AskFirst answer before a real window
 * is opened. In that window the buttons and the ways of closing meet in Answer, which builds the
 * mask.
 */
#include "dialogs/ReqWOXGUI.h"

#include "dialogs/ReqTextFit.h"
#include "dialogs/RequesterHost.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "project/ProjectFileHelpers.h"

#include <afxdialog.h>

#include <algorithm>

namespace {

// These three tables run in parallel with kReqButtonIds: index i is the button whose text is in
// slot 2 + i.
const DWORD kButtonBits[4] = {REQW_BUTTON1, REQW_BUTTON2, REQW_BUTTON3, REQW_BUTTON4};
const DWORD kFocusBits[4] = {REQW_FOCUS1, REQW_FOCUS2, REQW_FOCUS3, REQW_FOCUS4};
const DWORD kAnswerBits[4] = {REQA_BUTTON1, REQA_BUTTON2, REQA_BUTTON3, REQA_BUTTON4};
constexpr DWORD kAnyFocus = REQW_FOCUS1 | REQW_FOCUS2 | REQW_FOCUS3 | REQW_FOCUS4;
constexpr int kCheckBoxExtra = 20; // the box and its gap before the text

} // namespace

BEGIN_MESSAGE_MAP(CReqWOXGUI, CRequesterWindow)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CReqWOXGUI::CReqWOXGUI(CWnd* parent) : CRequesterWindow(parent) {}

CReqWOXGUI::~CReqWOXGUI() = default;

void CReqWOXGUI::SetContent(const char* const* texts, int count, DWORD style, int iconId, int helpContext) {
    m_style = style;
    // Without a focus bit OnInitDialog would move the focus to no button.
    if (!(m_style & kAnyFocus))
        m_style |= REQW_FOCUS1;
    m_helpContext = helpContext;
    m_checkState = (style & REQW_CHECKED) ? TRUE : FALSE;
    m_iconId = iconId;
    int next = 0;
    // The texts come packed, without entries for parts that are off. A part that is off gets a
    // copy of the next text but does not use it up. With message, button 1 and button 3 on and the
    // texts M, A, B: slot 0 takes M, slot 1 copies A, slot 2 takes A, slot 3 copies B, slot 4
    // takes B. Then the texts are used up and the later slots stay as they were.
    for (int slot = 0; slot < kReqTextSlots && texts && next < count; ++slot) {
        bool consumes = false;
        if (slot == 0)
            consumes = (style & REQW_MESSAGE) != 0;
        else if (slot == 1)
            consumes = (style & REQW_CHECK) != 0;
        else if (slot >= 2 && slot <= 5)
            consumes = (style & kButtonBits[slot - 2]) != 0;
        else if (slot == 7)
            consumes = true;
        const char* text = texts[next];
        m_texts[slot] = text ? text : "";
        if (consumes)
            ++next;
    }
}

// Takes over the result (answer and check state) as well as the question, but no window state such
// as the loaded icon or skin.
void CReqWOXGUI::CopyContentFrom(const CReqWOXGUI& other) {
    m_style = other.m_style;
    m_answer = other.m_answer;
    m_checkState = other.m_checkState;
    m_iconId = other.m_iconId;
    for (int i = 0; i < kReqTextSlots; ++i)
        m_texts[i] = other.m_texts[i];
    m_helpContext = other.m_helpContext;
}

// Buttons are numbered here by their place among the shown ones, not by slot. With buttons 1 and 3
// on and the focus on 3, two buttons are listed and the default answer is 2. MaskOfHookAnswer
// undoes this numbering, so both must count alike.
win32::Question CReqWOXGUI::MakeQuestion() const {
    win32::Question q;
    q.kind = "CReqWOXGUI";
    q.caption = (m_style & REQW_OWN_CAPTION) ? m_texts[7] : RequesterShortTitle();
    if (m_style & REQW_MESSAGE)
        q.text = m_texts[0];
    if (m_style & REQW_CHECK)
        q.checkText = m_texts[1];
    q.defaultAnswer = 1;
    q.buttons.reserve(4);
    int shown = 0;
    for (int i = 0; i < 4; ++i)
        if (m_style & kButtonBits[i]) {
            q.buttons.push_back(m_texts[2 + i]);
            ++shown;
            if (m_style & kFocusBits[i])
                q.defaultAnswer = shown;
        }
    if (shown == 0)
        q.defaultAnswer = win32::kAnswerClosed;
    return q;
}

DWORD CReqWOXGUI::MaskOfHookAnswer(int answer) const {
    const int button = answer & win32::kAnswerButtonMask;
    DWORD mask = 0;
    int shown = 0;
    for (int i = 0; i < 4 && button; ++i)
        if ((m_style & kButtonBits[i]) && ++shown == button)
            mask = kAnswerBits[i];
    // A choice that is not offered is replaced by the default answer, without its tick. The second
    // call ends because the default is a shown button, or closing when there are none. With no
    // button and closing forbidden it would never end, which is why RunModalHere refuses that
    // style first.
    if (!mask) {
        if ((answer & win32::kAnswerClosed) && !(m_style & REQW_NO_CLOSE))
            mask = REQA_CLOSE_BOX;
        else
            return MaskOfHookAnswer(MakeQuestion().defaultAnswer == win32::kAnswerClosed
                                        ? win32::kAnswerClosed
                                        : MakeQuestion().defaultAnswer); // a choice the box does not offer
    }
    if ((answer & win32::kAnswerTicked) && (m_style & REQW_CHECK))
        mask |= REQA_TICKED;
    return mask;
}

// IDOK means that the question was asked, not what was chosen. SendMessage blocks the calling
// thread until the main window has replied, so the pointer to this object stays valid meanwhile.
INT_PTR CReqWOXGUI::DoModal() {
    if (!IsRequesterThread()) {
        if (HWND main = FindRequesterMainWindow()) {
            // The window that shows requesters answers 1; any other leaves the question unasked.
            if (::SendMessageA(main, WM_REQ_RUN_REQWOXGUI, 0, reinterpret_cast<LPARAM>(this)) == 1)
                return IDOK;
            GlobalLogPrintf(3, "requester not shown: the main window does not show requesters: %s",
                            m_texts[0].c_str());
            m_answer = 0;
            return -1;
        }
        GlobalLogPrintf(3, "requester from a worker thread before the GUI thread can show it: %s",
                        m_texts[0].c_str());
        m_answer = 0;
        return -1;
    }
    return RunModalHere();
}

INT_PTR CReqWOXGUI::RunModalHere() {
    m_answer = 0;
    win32::Question q = MakeQuestion();
    if (q.buttons.empty() && (m_style & REQW_NO_CLOSE)) {
        // No button and no way to close: nothing could answer it.
        GlobalLogPrintf(3, "requester without a way out refused: %s", m_texts[0].c_str());
        return -1;
    }
    const int answer = AskFirst(q);
    // A nonzero answer settles the question without a window; OnInitDialog and Answer do not run
    // then, so the mask and check state are set here.
    if (answer != 0) {
        m_answer = MaskOfHookAnswer(answer);
        m_checkState = (m_answer & REQA_TICKED) ? TRUE : FALSE;
        return IDOK;
    }
    return CRequesterWindow::DoModal();
}

void CReqWOXGUI::DoDataExchange(CDataExchange* pDX) {
    CRequesterWindow::DoDataExchange(pDX);
    if (GetDlgItem(IDC_REQ_CHECK))
        DDX_Check(pDX, IDC_REQ_CHECK, m_checkState);
}

void CReqWOXGUI::FitMessage() {
    CWnd* message = GetDlgItem(IDC_REQ_MESSAGE);
    CWnd* check = GetDlgItem(IDC_REQ_CHECK);
    if (!message)
        return;
    // Text is measured off screen: drawing into the window is not needed for its metrics.
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc)
        return;
    // The DC is ours alone: each control's font stays selected while its texts are measured.
    HGDIOBJ const original = ::GetCurrentObject(dc, OBJ_FONT);
    // The returned function measures with whatever font is selected in the shared DC, so one
    // control's measuring must be finished before measureIn is called for the next.
    auto measureIn = [dc, original](CWnd* control) {
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(control->SendMessage(WM_GETFONT, 0, 0));
        ::SelectObject(dc, font ? font : original);
        return [dc](const char* text, int length) {
            SIZE s{-1, 0};
            if (!::GetTextExtentPoint32A(dc, text, length, &s))
                s = SIZE{-1, 0};
            return s;
        };
    };
    if (m_style & REQW_MESSAGE) {
        const ReqTextFit fit = FitRequesterText(m_texts[0], 0, 0, nullptr, "", measureIn(message));
        if (fit.measured) {
            message->SetWindowText(fit.text.c_str());
            CRect r;
            message->GetWindowRect(&r);
            ScreenToClient(&r);
            message->SetWindowPos(nullptr, r.left, r.top, std::max(fit.blockWidth + 1, 1),
                                  std::min(fit.blockHeight + 1, kReqMaxTextHeight), SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if ((m_style & REQW_CHECK) && check) {
        const ReqMeasureFn measure = measureIn(check);
        const SIZE s = m_texts[1].empty() ? SIZE{0, 0} : measure(m_texts[1].data(), static_cast<int>(m_texts[1].size()));
        if (s.cx >= 0) {
            CRect r;
            check->GetWindowRect(&r);
            ScreenToClient(&r);
            // A failed measurement gives cx = -1 and leaves the template's size; the height is
            // kept in either case.
            check->SetWindowPos(nullptr, r.left, r.top, std::min<int>(s.cx + kCheckBoxExtra, kReqMaxTextWidth),
                                r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    ::SelectObject(dc, original);
    ::DeleteDC(dc);
}

BOOL CReqWOXGUI::OnInitDialog() {
    CRequesterWindow::OnInitDialog();
    m_answer = 0;
    LoadRequesterIcon(m_iconId);
    // The icon needs both its style bit and a successful load, so the load comes first. The icon
    // control itself is hidden below; this flag tells the layout about the icon.
    m_iconShown = (m_style & REQW_ICON) && m_icon;
    ShowItem(IDC_REQ_CAPTION, false);
    ShowItem(IDC_REQ_CLOSE, true);
    if (CWnd* close = GetDlgItem(IDC_REQ_CLOSE))
        close->EnableWindow(!(m_style & REQW_NO_CLOSE));
    if (m_style & REQW_NO_CLOSE)
        if (CMenu* menu = GetSystemMenu(FALSE))
            menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    ShowItem(IDC_REQ_ICON, false);
    ShowItem(IDC_REQ_MESSAGE, (m_style & REQW_MESSAGE) != 0);
    ShowItem(IDC_REQ_CHECK, (m_style & REQW_CHECK) != 0);
    for (int i = 0; i < 4; ++i)
        ShowItem(kReqButtonIds[i], (m_style & kButtonBits[i]) != 0);
    ShowItem(IDC_REQ_HELP, (m_style & REQW_HELP) != 0);
    // Texts.
    SetDlgItemText(IDC_REQ_MESSAGE, m_texts[0].c_str());
    SetDlgItemText(IDC_REQ_CHECK, m_texts[1].c_str());
    for (int i = 0; i < 4; ++i)
        SetDlgItemText(kReqButtonIds[i], m_texts[2 + i].c_str());
    SetDlgItemText(IDC_REQ_HELP, LoadResStringDefault(IDS_REQ_HELP, "Aide"));
    const std::string caption = (m_style & REQW_OWN_CAPTION) ? m_texts[7] : RequesterShortTitle();
    SetWindowText(caption.c_str());
    SetDlgItemText(IDC_REQ_CAPTION, caption.c_str());
    CheckDlgButton(IDC_REQ_CHECK, m_checkState ? BST_CHECKED : BST_UNCHECKED);
    // The message is fitted in the template's controls, whose font the skinned text keeps: the
    // skin then takes the fitted text and size with the rest of the template.
    FitMessage();
    LoadRequesterSkin();
    WidenButtonsToTheirTexts();
    // Layout.
    ReqLayout layout;
    layout.shown[REQ_ICON] = m_iconShown;
    layout.shown[REQ_MESSAGE] = (m_style & REQW_MESSAGE) != 0;
    layout.shown[REQ_CHECK] = (m_style & REQW_CHECK) != 0;
    for (int i = 0; i < 4; ++i)
        layout.shown[REQ_BUTTON1 + i] = (m_style & kButtonBits[i]) != 0;
    layout.shown[REQ_HELP] = (m_style & REQW_HELP) != 0;
    layout.captionRule = true;
    // The caption text's right edge counts with the text it holds.
    if (CWnd* captionText = GetDlgItem(IDC_REQ_CAPTION)) {
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(captionText->SendMessage(WM_GETFONT, 0, 0));
        HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
        SIZE s{0, 0};
        ::GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &s);
        if (old)
            ::SelectObject(dc, old);
        ::DeleteDC(dc);
        CRect r;
        captionText->GetWindowRect(&r);
        ScreenToClient(&r);
        captionText->SetWindowPos(nullptr, r.left, r.top, std::max<int>(s.cx, 1), r.Height(),
                                  SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The message, check box, buttons and caption must have their sizes by now, as the layout
    // works from the controls.
    ApplyLayout(&layout);
    // Placement and focus.
    if (CWnd* recorder = IsRecorderActive() ? GetActiveRecorder() : nullptr)
        CenterWindow(recorder);
    else
        CenterWindow();
    BringWindowToTop();
    for (int i = 0; i < 4; ++i)
        if ((m_style & kFocusBits[i]) && (m_style & kButtonBits[i]))
            if (CWnd* button = GetDlgItem(kReqButtonIds[i])) {
                GotoDlgCtrl(button);
                break;
            }
    if (m_skinLoaded)
        m_answer |= REQA_SKIN;
    // FALSE tells the dialog manager to leave the focus where GotoDlgCtrl put it; TRUE would move
    // it to the first control.
    return FALSE;
}

void CReqWOXGUI::Answer(DWORD bit) {
    // Rebuilding the mask drops an earlier choice, which matters when REQW_KEEP_OPEN leaves the
    // window up for further clicks. The skin bit from OnInitDialog survives.
    m_answer = (m_answer & REQA_SKIN) | bit;
    if (GetSafeHwnd() && (m_style & REQW_CHECK))
        m_checkState = IsDlgButtonChecked(IDC_REQ_CHECK) == BST_CHECKED ? TRUE : FALSE;
    // The tick is reported with any answer, closing and cancelling included.
    if (m_checkState && (m_style & REQW_CHECK))
        m_answer |= REQA_TICKED;
    // Every answer ends the dialog with IDOK, even a cancel; the difference is in the mask alone.
    if (!(m_style & REQW_KEEP_OPEN))
        EndDialog(IDOK);
}

BOOL CReqWOXGUI::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
        for (int i = 0; i < 4; ++i)
            if (id == kReqButtonIds[i]) {
                if (m_style & kButtonBits[i])
                    Answer(kAnswerBits[i]);
                // The click counts as handled even if the button is switched off, so it does not
                // reach the base class.
                return TRUE;
            }
        if (id == IDC_REQ_HELP) {
            if (m_style & REQW_HELP)
                CAppServices::WinHelp(static_cast<DWORD_PTR>(m_helpContext), HELP_CONTEXT);
            return TRUE;
        }
        if (id == IDC_REQ_CLOSE) {
            if (!(m_style & REQW_NO_CLOSE))
                Answer(REQA_CLOSE_BOX);
            return TRUE;
        }
    }
    return CRequesterWindow::OnCommand(wParam, lParam);
}

// Not calling the base class keeps the window open when closing is forbidden. OnCancel and OnClose
// work the same way, each with its own bit, so the caller can tell the ways out apart.
void CReqWOXGUI::OnOK() {
    if (!(m_style & REQW_NO_CLOSE))
        Answer(REQA_OK);
}

void CReqWOXGUI::OnCancel() {
    if (!(m_style & REQW_NO_CLOSE))
        Answer(REQA_CANCEL);
}

void CReqWOXGUI::OnClose() {
    if (!(m_style & REQW_NO_CLOSE))
        Answer(REQA_CLOSE);
}

// The result is 0 when the question could not be asked. It may carry the skin and tick bits beside
// the choice, so test single bits instead of comparing the whole value.
DWORD RunReqWOXGUI(const char* const* texts, int count, DWORD style, int iconId, int helpContext) {
    CReqWOXGUI requester(nullptr);
    requester.SetContent(texts, count, style, iconId, helpContext);
    requester.DoModal();
    return requester.GetAnswer();
}
