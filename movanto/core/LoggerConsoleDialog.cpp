// The logging console's dialog over the window layer's dialog manager.
#include "core/LoggerConsoleDialog.h"
#include "core/Logger.h"

#include "win32/commctrl.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// The dialog is built from a template in code and run modally over a private copy of the record,
// which replaces the caller's only on OK. DialogProc finds its object through the window's user
// data and passes list and edit notifications to handlers, which update CLoggerControlModel and
// show its answers. Item levels enter the copy as they are typed, the global level only on OK.
// Text set by the program raises the same change notice as typing, so SetText marks it with
// m_bUpdating to keep it out of the model.
constexpr int kFileTextLimit = MAX_PATH; // 260 characters

// Labels and group boxes keep the default id of -1, as no code looks them up; controls that are
// read or send commands need a real one.
win32::DialogItemTemplate Item(const char* cls, const char* text, DWORD style, short x, short y, short cx,
                               short cy, int id = -1) {
    win32::DialogItemTemplate item;
    item.className = cls;
    item.text = text;
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.id = id;
    return item;
}

win32::DialogTemplate MakeTemplate() {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 319;
    t.cy = 220;
    t.caption = "Logging Console";
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    t.items = {
        Item("Button", "Common settings", BS_GROUPBOX, 7, 7, 305, 64),
        Item("Static", "File:", SS_LEFT, 14, 21, 34, 8),
        Item("Edit", "", ES_READONLY | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 19, 255, 12,
             IDC_LOGGER_FILE),
        Item("Static", "Level:", SS_LEFT, 14, 38, 34, 8),
        Item("Edit", "", ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 36, 30, 12,
             IDC_LOGGER_GLOBAL_LEVEL),
        Item("Static",
             "(LOGGER_LEVEL=0: no logging, LOGGER_LEVEL>0: messages are logged, if MODLUE_LEVEL >= "
             "LOGGER_LEVEL)",
             SS_LEFT, 88, 36, 217, 28),
        Item("Button", "Module", BS_GROUPBOX, 7, 76, 305, 118),
        Item("Static", "Description:", SS_LEFT, 14, 88, 80, 8),
        Item("ListBox", "",
             LBS_SORT | LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER |
                 WS_TABSTOP,
             14, 98, 228, 90, IDC_LOGGER_ITEM_LIST),
        Item("Static", "Level:", SS_LEFT, 252, 88, 50, 8),
        Item("Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 252, 98, 40, 12, IDC_LOGGER_ITEM_LEVEL),
        Item("Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 205, 200, 50, 14, IDOK),
        Item("Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 262, 200, 50, 14, IDCANCEL),
    };
    return t;
}

std::string DlgItemText(HWND hDlg, int id) {
    HWND hCtl = GetDlgItem(hDlg, id);
    if (!hCtl)
        return std::string();
    // One more than the text length for the terminator, so an empty control still gets a buffer of
    // one byte.
    std::vector<char> buffer(static_cast<size_t>(GetWindowTextLengthA(hCtl)) + 1);
    GetWindowTextA(hCtl, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

// The validation of an integer field 0..5: a number in range, or the user is told and the
// field gets the focus again.
bool CheckLevelField(HWND hDlg, int id) {
    HWND hCtl = GetDlgItem(hDlg, id);
    if (!hCtl)
        return true; // only the controls that exist take part
    // The whole text has to be one number, with spaces or tabs allowed behind it: "3 " passes,
    // while "", "3a" and "7" bring up the message.
    const std::string text = DlgItemText(hDlg, id);
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (end != text.c_str() && end && !*end && errno != ERANGE && value >= LOGGER_MIN_LEVEL &&
        value <= LOGGER_MAX_LEVEL)
        return true;
    MessageBoxA(hDlg, "Please enter an integer between 0 and 5.", "Logging Console",
                MB_OK | MB_ICONEXCLAMATION);
    SetFocus(hCtl);
    // Selects the whole text, so the next key typed replaces the refused value.
    SendMessageA(hCtl, EM_SETSEL, 0, -1);
    return false;
}

// Centres over the other window, or over the screen when there is none or its rectangle cannot be
// had. Over a window from 100 to 900, a dialog 320 wide starts at 100 + (800 - 320) / 2 = 340; a
// wider dialog than the window sticks out equally on both sides.
void CentreOn(HWND hDlg, HWND hOver) {
    RECT dlg{}, over{};
    GetWindowRect(hDlg, &dlg);
    if (!hOver || !GetWindowRect(hOver, &over))
        over = RECT{0, 0, win32::ScreenWidth(), win32::ScreenHeight()};
    const int w = dlg.right - dlg.left, h = dlg.bottom - dlg.top;
    const int x = over.left + ((over.right - over.left) - w) / 2;
    const int y = over.top + ((over.bottom - over.top) - h) / 2;
    SetWindowPos(hDlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

CLoggerControlDialog::CLoggerControlDialog(HWND hParent) : m_hParent(hParent) {}

const win32::DialogTemplate& CLoggerControlDialog::GetTemplate() {
    // The initialiser runs once, on the first call, so the template is registered a single time
    // however often the dialog opens.
    static const win32::DialogTemplate tmpl = [] {
        win32::DialogTemplate t = MakeTemplate();
        win32::RegisterDialogTemplate(IDD_LOGGER_CONTROL, t);
        return t;
    }();
    return tmpl;
}

int CLoggerControlDialog::DoModal(TLoggerControlData& data) {
    TLoggerControlData work = data; // Cancel leaves the caller's record as it was
    CLoggerControlModel model(work);
    m_pModel = &model;
    // The stored handle may belong to a window destroyed since, so it is checked and the active
    // window takes its place.
    HWND hParent = m_hParent && IsWindow(m_hParent) ? m_hParent : GetActiveWindow();
    INT_PTR result =
        DialogBoxIndirectParamA(nullptr, &GetTemplate(), hParent, DialogProc, reinterpret_cast<LPARAM>(this));
    // The model lives on this stack frame. Clearing the pointer makes DialogProc ignore any
    // command that arrives after the box has closed.
    m_pModel = nullptr;
    m_hDlg = nullptr;
    if (result == IDOK) {
        data = work;
        return IDOK;
    }
    // -1 means the box could not be run; any other result counts as a cancel.
    return result == -1 ? -1 : IDCANCEL;
}

INT_PTR CALLBACK CLoggerControlDialog::DialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CLoggerControlDialog*>(GetWindowLongPtrA(hDlg, DWLP_USER));
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<CLoggerControlDialog*>(lParam);
        // Has to come before OnInitDialog, because filling the controls sends notifications back
        // into this procedure, and they find the object through this value. Messages that arrive
        // before WM_INITDIALOG still read null here and are answered FALSE.
        SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
        self->m_hDlg = hDlg;
        self->OnInitDialog();
        return TRUE;
    }
    if (!self || !self->m_pModel || msg != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == IDC_LOGGER_ITEM_LIST && code == LBN_SELCHANGE) {
        self->OnSelChange();
        return TRUE;
    }
    if (id == IDC_LOGGER_ITEM_LEVEL && code == EN_CHANGE) {
        self->OnItemLevelChange();
        return TRUE;
    }
    if (id == IDOK) {
        self->OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        EndDialog(hDlg, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

void CLoggerControlDialog::SetText(int id, const std::string& text) {
    // The edit control sends EN_CHANGE while the text is being set, before the call returns, so
    // the flag covers exactly that span. Without it, showing a level would be handled as if the
    // user had typed it.
    m_bUpdating = true;
    SetDlgItemTextA(m_hDlg, id, text.c_str());
    m_bUpdating = false;
}

void CLoggerControlDialog::OnInitDialog() {
    CentreOn(m_hDlg, GetParent(m_hDlg));
    // The model must build its lines first, since the list box below is filled from them.
    m_pModel->OnInitDialog();
    SendDlgItemMessageA(m_hDlg, IDC_LOGGER_FILE, EM_LIMITTEXT, kFileTextLimit, 0);
    SetText(IDC_LOGGER_FILE, m_pModel->GetFileNameText());
    SetText(IDC_LOGGER_GLOBAL_LEVEL, m_pModel->GetGlobalLevelText());

    HWND hList = GetDlgItem(m_hDlg, IDC_LOGGER_ITEM_LIST);
    if (!hList)
        return;
    SendMessageA(hList, LB_RESETCONTENT, 0, 0);
    for (const CLoggerControlModel::TListLine& line : m_pModel->GetListLines()) {
        LRESULT index = SendMessageA(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.Name.c_str()));
        // A line without its entry index could not be traced back to its entry, so one failure
        // empties the whole list.
        if (index < 0 ||
            SendMessageA(hList, LB_SETITEMDATA, static_cast<WPARAM>(index), line.nEntry) == LB_ERR) {
            SendMessageA(hList, LB_RESETCONTENT, 0, 0);
            break;
        }
    }
    if (SendMessageA(hList, LB_GETCOUNT, 0, 0) > 0) {
        SendMessageA(hList, LB_SETCURSEL, 0, 0);
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the handler is called by hand to show the first
        // item's level.
        OnSelChange();
    }
}

// The list box keeps its own order; its item data names the entry, the model's line is found
// from that.
void CLoggerControlDialog::OnSelChange() {
    HWND hList = GetDlgItem(m_hDlg, IDC_LOGGER_ITEM_LIST);
    LRESULT sel = hList ? SendMessageA(hList, LB_GETCURSEL, 0, 0) : LB_ERR;
    if (sel < 0)
        return;
    const LRESULT entry = SendMessageA(hList, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0);
    const auto& lines = m_pModel->GetListLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        // Row numbers cannot be compared, as the box may sort differently from the model; the
        // entry index is the one value both share.
        if (lines[i].nEntry == entry) {
            m_pModel->OnSelectLine(static_cast<int>(i));
            ShowItemLevel();
            return;
        }
    }
}

void CLoggerControlDialog::ShowItemLevel() {
    SetText(IDC_LOGGER_ITEM_LEVEL, m_pModel->GetItemLevelText());
}

void CLoggerControlDialog::OnItemLevelChange() {
    if (m_bUpdating)
        return;
    std::string shown;
    if (m_pModel->OnItemLevelChanged(DlgItemText(m_hDlg, IDC_LOGGER_ITEM_LEVEL).c_str(), &shown)) {
        // Puts the clamped value in place of what was typed, so "9" turns into "5". The caret then
        // goes behind the text, where the user was typing, because setting the text moves it.
        SetText(IDC_LOGGER_ITEM_LEVEL, shown);
        SendDlgItemMessageA(m_hDlg, IDC_LOGGER_ITEM_LEVEL, EM_SETSEL, shown.size(),
                            static_cast<LPARAM>(shown.size()));
    }
}

void CLoggerControlDialog::OnOK() {
    // The item's level is already in the model, but text that is no number, such as an emptied
    // field, never got there, so the visible text is checked before closing. Without a selected
    // line the field belongs to no entry and is skipped.
    if (m_pModel->GetSelectedLine() >= 0 && !CheckLevelField(m_hDlg, IDC_LOGGER_ITEM_LEVEL))
        return;
    if (!CheckLevelField(m_hDlg, IDC_LOGGER_GLOBAL_LEVEL))
        return;
    const std::string file = DlgItemText(m_hDlg, IDC_LOGGER_FILE);
    const std::string level = DlgItemText(m_hDlg, IDC_LOGGER_GLOBAL_LEVEL);
    // The model checks the level once more and writes it to the working copy; EndDialog with IDOK
    // then makes DoModal hand that copy to the caller.
    if (!m_pModel->OnOK(file.c_str(), level.c_str()))
        return;
    EndDialog(m_hDlg, IDOK);
}

// Can be called again for a new main window: the previous dialog is deleted, and the new one is
// registered at once because the console still holds the old pointer. It must not run while that
// dialog is open.
void InstallLoggerControlDialog(HWND hMainWnd) {
    static CLoggerControlDialog* s_pDialog = nullptr;
    delete s_pDialog;
    s_pDialog = new CLoggerControlDialog(hMainWnd);
    SetLoggerControlDialog(s_pDialog);
}
