/*
 * Asks where a disc is to be burned, shows how far the work has got and tells how it ended, in
 * French dialogs and windows. AskBurnTarget runs a modal dialog whose procedure works on a
 * TDialogState kept on the caller's stack and fills the choice when the entries pass its check.
 * Refused entries and the final result are both shown by ShowNotice. CBurnProgress maps the
 * percentages of successive steps onto one bar and paints by itself, because the work occupies the
 * thread that would otherwise handle the window's messages.
 */
#include "BurnDialogs.h"

#include <win32/commctrl.h>
#include <win32/dialog.h>
#include <win32/present.h>

#include <algorithm>
#include <mutex>

namespace discwright {

namespace {

// Declared ahead because BurnDialogProc uses it before its definition.
void ShowNotice(HWND owner, const std::string& caption, const std::string& text);

constexpr UINT kBurnDialog = 7301;
constexpr int kTargetList = 201;
constexpr int kFolderEdit = 202;
// These two entries follow the writers in the list, in this order; the OK branch of BurnDialogProc
// tells them apart by position, not by text.
constexpr const char* kFolderAndImage = "Dossier sur le disque dur, avec l'image ISO";
constexpr const char* kFolderOnly = "Dossier sur le disque dur, sans image";

// The template is the same for every call, so it is registered once; the writers and the folder
// are filled in at WM_INITDIALOG.
void RegisterBurnDialog() {
    static std::once_flag once;
    std::call_once(once, [] {
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
        t.caption = "Graver le disque";
        t.cx = 260;
        t.cy = 150;
        t.AddItem("Static", "Graver vers :", SS_LEFT | WS_VISIBLE, -1, 7, 7, 246, 10);
        // LBS_NOTIFY is what makes the list report double clicks, which the dialog takes as OK.
        // There is no sorting style, so the entries keep the order in which they are added.
        t.AddItem("ListBox", "",
                  WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                  kTargetList, 7, 19, 246, 60);
        t.AddItem("Static", "Dossier du disque :", SS_LEFT | WS_VISIBLE, -1, 7, 86, 246, 10);
        t.AddItem("Edit", "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kFolderEdit, 7, 98, 246,
                  13);
        t.AddItem("Button", "Graver", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 145, 128, 52, 14);
        t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, 201, 128, 52, 14);
        win32::RegisterDialogTemplate(kBurnDialog, t);
    });
}

// Lent to the dialog by AskBurnTarget for one run. The writers and the choice belong to the
// caller; the folder is a copy that serves as the first text of the edit field.
struct TDialogState {
    const std::vector<DiscWriter>* writers;
    std::string folder;
    BurnChoice* choice;
};

// Reads at most MAX_PATH - 1 characters, as the last byte is kept for the terminator; a longer
// text comes back cut.
std::string TextOf(HWND control) {
    char text[MAX_PATH] = {};
    GetWindowTextA(control, text, sizeof text);
    return text;
}

INT_PTR CALLBACK BurnDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the pointer, so messages arriving earlier must not use
    // it.
    auto* state = reinterpret_cast<TDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<TDialogState*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
        HWND list = GetDlgItem(dialog, kTargetList);
        // Added in the order of the vector, so that a list index below the number of writers is
        // also the index of the writer. A writer without a label is shown by its device alone.
        for (const DiscWriter& w : *state->writers) {
            const std::string line = "Graveur " + w.device + (w.label.empty() ? "" : " (" + w.label + ")");
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        }
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kFolderAndImage));
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kFolderOnly));
        // The first writer is preselected or, without any writer, the folder with its image.
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        SetDlgItemTextA(dialog, kFolderEdit, state->folder.c_str());
        SetFocus(list);
        // FALSE tells the dialog manager to keep the focus set just above; TRUE would let it
        // choose a control itself.
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || (LOWORD(wParam) == kTargetList && HIWORD(wParam) == LBN_DBLCLK)) {
            const LRESULT index = SendDlgItemMessageA(dialog, kTargetList, LB_GETCURSEL, 0, 0);
            const std::string folder = TextOf(GetDlgItem(dialog, kFolderEdit));
            const size_t writers = state->writers->size();
            // Without a selection LB_GETCURSEL gives LB_ERR, which is negative. The folder has to
            // be an absolute path; otherwise the notice is shown and the dialog stays open with
            // its entries, the choice untouched.
            if (index < 0 || folder.empty() || folder[0] != '/') {
                ShowNotice(dialog, "Graver le disque",
                           "Indiquez le dossier du disque par son chemin complet.");
                return TRUE;
            }
            state->choice->folder = folder;
            // With two writers, indices 0 and 1 give their devices, while 2 and 3 give an empty
            // device, which stands for burning to the folder alone.
            state->choice->device =
                static_cast<size_t>(index) < writers ? (*state->writers)[index].device : "";
            // False for the last entry alone: with two writers that is index 3, so burning to a
            // writer also sets image.
            state->choice->image = static_cast<size_t>(index) != writers + 1;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            // The choice is left as the caller gave it.
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

constexpr UINT kNoticeDialog = 7302;
constexpr int kNoticeText = 301;

// A notice of the component: its text and OK, in a dialog of its own (the component has no
// requester of the program's).
INT_PTR CALLBACK NoticeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // lParam is the text pointer passed by ShowNotice, needed just for this message because
        // the control takes the text over.
        SetDlgItemTextA(dialog, kNoticeText, reinterpret_cast<const char*>(lParam));
        SetFocus(GetDlgItem(dialog, IDOK));
        return FALSE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    return FALSE;
}

// Registers its template at each call, since the caption is part of it; the text travels through
// lParam and stays valid because the dialog is modal. The number differs from the burn dialog's,
// so a notice shown over that dialog does not replace its template.
void ShowNotice(HWND owner, const std::string& caption, const std::string& text) {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.caption = caption;
    t.cx = 300;
    t.cy = 110;
    t.AddItem("Static", "", SS_LEFT | WS_VISIBLE, kNoticeText, 10, 10, 280, 72);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 124, 88, 52, 14);
    // The template takes this notice's caption.
    win32::RegisterDialogTemplate(kNoticeDialog, t);
    DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kNoticeDialog), owner, NoticeProc,
                    reinterpret_cast<LPARAM>(text.c_str()));
}

constexpr const char* kProgressClass = "DiscWrightBurnProgress";

void RegisterProgressClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = kProgressClass;
        // A window class takes a system colour as its index plus one, which keeps colour 0 apart
        // from a null brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.hCursor = LoadCursorA(nullptr, IDC_WAIT);
        RegisterClassA(&wc);
    });
}

} // namespace

// Returns true when the dialog ended with OK, and only then has the choice been written. A dialog
// that could not be opened counts as a cancel.
bool AskBurnTarget(HWND owner, const std::vector<DiscWriter>& writers, const std::string& folder,
                   BurnChoice* choice) {
    RegisterBurnDialog();
    TDialogState state{&writers, folder, choice};
    return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kBurnDialog), owner, BurnDialogProc,
                           reinterpret_cast<LPARAM>(&state)) == IDOK;
}

CBurnProgress::CBurnProgress(HWND owner) {
    RegisterProgressClass();
    RECT place{};
    GetWindowRect(owner ? owner : GetDesktopWindow(), &place);
    const int width = 420, height = 110;
    // Centred on the owner, or on the desktop without one: an owner from 100 to 900 gives a left
    // edge of (100 + 900 - 420) / 2 = 290.
    const int left = (place.left + place.right - width) / 2, top = (place.top + place.bottom - height) / 2;
    m_window = CreateWindowExA(WS_EX_TOOLWINDOW, kProgressClass, "Gravure du disque", WS_POPUP | WS_CAPTION,
                               left, top, width, height, owner, nullptr, nullptr, nullptr);
    if (!m_window)
        return;
    m_text = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, 12, 10, width - 30, 18,
                             m_window, nullptr, nullptr, nullptr);
    m_bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 12, 36, width - 30, 20, m_window,
                            nullptr, nullptr, nullptr);
    SendMessageA(m_bar, PBM_SETRANGE32, 0, 100);
    // Shown active: the screen raises the active window, which would otherwise stay the frame.
    ShowWindow(m_window, SW_SHOW);
    Show();
}

CBurnProgress::~CBurnProgress() {
    // The text and the bar are child windows and are destroyed along with it.
    if (m_window)
        DestroyWindow(m_window);
}

// Starts a step that covers low to high of the whole bar. low is clamped first because it is the
// lower bound for high: a step given as 60 to 40 becomes 60 to 60, and the bar stands still during
// it.
void CBurnProgress::Step(const std::string& text, int low, int high) {
    m_low = std::clamp(low, 0, 100);
    m_high = std::clamp(high, m_low, 100);
    if (m_text)
        SetWindowTextA(m_text, text.c_str());
    Percent(0);
    // Percent returns early when the bar's position is unchanged, and the new text would then not
    // be painted.
    Show();
}

void CBurnProgress::Percent(int percent) {
    // percent counts within the current step: with a step from 20 to 60, 50 gives 20 + 40 * 50 /
    // 100 = 40. The division drops fractions, so 51 and 52 give 40 as well and return below
    // without repainting.
    const int whole = m_low + (m_high - m_low) * std::clamp(percent, 0, 100) / 100;
    if (whole == m_shown || !m_bar)
        return;
    m_shown = whole;
    SendMessageA(m_bar, PBM_SETPOS, static_cast<WPARAM>(whole), 0);
    Show();
}

// The work runs on the thread of the windows, which take no other input meanwhile: the pending
// paints (of this window, and of those it uncovers or covers) are done at once.
void CBurnProgress::Show() {
    if (!m_window)
        return;
    MSG msg;
    // The filter takes paint messages alone, so mouse and keyboard input stays in the queue and
    // cannot start another action in the middle of the work.
    while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageA(&msg);
    UpdateWindow(m_window);
    win32::FlushPresenter(200);
}

// Modal like any notice, so it returns once the user has closed it.
void ShowBurnEnd(HWND owner, const std::string& text, bool failed) {
    ShowNotice(owner, failed ? "Gravure impossible" : "Gravure terminée", text);
}

} // namespace discwright
