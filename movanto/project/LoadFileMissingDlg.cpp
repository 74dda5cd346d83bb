/*
 * Asks what to do about a missing media file and hands the loader one LFM_ code. The loader
 * reaches ShowLoadFileMissingDlg through the hook set by RegisterLoadFileMissingDialog. The
 * constructor prepares the message, then DoModalWithResult either puts the question to an answer
 * hook, shows the real dialog, or skips the file when neither is possible. Hook answers and button
 * clicks both end in Choose, which sets m_Result; closing without a choice takes ClosedResult
 * instead.
 */
#include "project/LoadFileMissingDlg.h"

#include "project/PhysicalProjects.h"
#include "project/ProjectLoaderSeam.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/RequesterServices.h"

#include "win32/dialog.h"
#include "win32/messagebox.h"
#include "win32/present.h"

#include <afx.h>

#include <cstdio>
#include <string>

namespace {

std::string Text(UINT id) {
    CString text;
    LoadResourceText(text, id);
    return std::string(static_cast<const char*>(text));
}

// A button's place in the table is also its index in m_Buttons and its place in the row. Cancel
// comes last, so leaving it out for the small dialog does not shift the numbers of the others.
struct TButton {
    UINT id;
    UINT text;
    const char* name; // in the skin description
};

// The row of buttons, left to right.
const TButton kButtons[5] = {
    {IDC_MISSING_RETRY, IDS_MISSING_BUTTON_RETRY, "IDC_RETRY"},
    {IDC_MISSING_SKIP, IDS_MISSING_BUTTON_SKIP, "IDC_SKIP"},
    {IDC_MISSING_SKIP_ALL, IDS_MISSING_BUTTON_SKIP_ALL, "IDC_SKIP_ALL"},
    {IDC_MISSING_DIRECTORY, IDS_MISSING_BUTTON_DIRECTORY, "IDC_DIRECTORY"},
    {IDC_MISSING_CANCEL, IDS_MISSING_BUTTON_CANCEL, "IDC_CANCEL_LOAD"},
};

// Placeholders the skin description may dress; the dialog shows nothing of its own in them.
const int kSkinPlaceholders[] = {4285, 1227, 4223, 5831, 4282, 5098};

// Asking again after "Répertoire" gave no file; an answer that never closes the dialog ends as if
// it had been closed.
constexpr int kMaxHookRounds = 8;

} // namespace

void FormatLoadFileMissingText(char* out, size_t outSize, const char* missingPath, int32_t loaded,
                               int32_t total, int flags) {
    if (!out || !outSize)
        return;
    // The movie bit is tested first and wins when both bits are set; with neither, the effect text
    // is used.
    const UINT id = (flags & LFM_KIND_MOVIE)        ? IDS_MISSING_FILE_OF_MOVIE
                    : (flags & LFM_KIND_THIRD_TEXT) ? IDS_MISSING_FILE_THIRD
                                                    : IDS_MISSING_FILE_OF_EFFECT;
    const std::string pattern = Text(id);
    // The pattern is ours, but only the three fields it is known to take are handed to it.
    CString text;
    // The resource text must take a string and two integers in this order, as the arguments are
    // matched by position only.
    text.Format(pattern.c_str(), missingPath ? missingPath : "", static_cast<int>(loaded),
                static_cast<int>(total));
    // Copied through "%s" so that a percent sign in the path is not read as a format field. Text
    // longer than the buffer is cut and still terminated.
    std::snprintf(out, outSize, "%s", static_cast<const char*>(text));
}

void RegisterLoadFileMissingTemplate() {
    // A template already registered under this id is left alone, so the function can be called
    // before each showing.
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_LOAD_FILE_MISSING)))
        return;
    win32::DialogTemplate t;
    t.caption = Text(IDS_MISSING_FILE_CAPTION);
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_CLIPCHILDREN;
    t.cx = 447;
    t.cy = 141;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    t.AddItem("Static", "", WS_VISIBLE, IDC_MISSING_MESSAGE, 7, 7, 433, 104);
    // Buttons are 80 units wide and start 88 apart: the first at 7, the fifth at 7 + 88 * 4 = 359,
    // ending at 439 inside the width of 447. The first one, Retry, is the default button.
    for (int i = 0; i < 5; ++i)
        t.AddItem("Button", Text(kButtons[i].text),
                  WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                  static_cast<int>(kButtons[i].id), static_cast<short>(7 + 88 * i), 120, 80, 14);
    // Created without WS_VISIBLE and one unit in size, so they exist for a description to find but
    // do not show by themselves.
    for (int id : kSkinPlaceholders)
        t.AddItem("Static", "", 0, id, 0, 0, 1, 1);
    win32::RegisterDialogTemplate(IDD_LOAD_FILE_MISSING, t);
}

// pathBuffer is kept as a pointer and written later by ChooseDirectory, so it must outlive the
// dialog; missingPath is copied. The message is built here rather than in OnInitDialog because an
// answer hook needs it without a window.
CLoadFileMissingDlg::CLoadFileMissingDlg(char* pathBuffer, const char* missingPath, int32_t loaded,
                                         int32_t total, ProjektInfo* arrangement, int flags)
    : CWOXRuvi_BeautyDialog(IDD_LOAD_FILE_MISSING, nullptr), m_PathBuffer(pathBuffer),
      m_MissingPath(missingPath ? missingPath : ""), m_Loaded(loaded), m_Total(total),
      m_Arrangement(arrangement), m_Flags(flags) {
    char message[2048];
    FormatLoadFileMissingText(message, sizeof(message), m_MissingPath.c_str(), loaded, total, flags);
    m_Message = message;
}

CLoadFileMissingDlg::~CLoadFileMissingDlg() {
    // The template's items are the dialog's: their objects let go of them, the dialog destroys them.
    for (CWnd* control : {static_cast<CWnd*>(&m_MessageControl), static_cast<CWnd*>(&m_Buttons[0]),
                          static_cast<CWnd*>(&m_Buttons[1]), static_cast<CWnd*>(&m_Buttons[2]),
                          static_cast<CWnd*>(&m_Buttons[3]), static_cast<CWnd*>(&m_Buttons[4])}) {
        // A window that still exists is unsubclassed, which gives it its former window procedure
        // back. Where it is already gone, only the object's hold on the handle is dropped.
        if (control->GetSafeHwnd() && ::IsWindow(control->GetSafeHwnd()))
            control->UnsubclassWindow();
        else
            control->Detach();
    }
}

// Writes five ids, or four for the small dialog, and returns that count. The array must have room
// for five.
int CLoadFileMissingDlg::GetButtons(UINT ids[5]) const {
    int n = 0;
    for (const TButton& b : kButtons)
        if (b.id != IDC_MISSING_CANCEL || !(m_Flags & LFM_KIND_SMALL))
            ids[n++] = b.id;
    return n;
}

// The small dialog offers no way to stop loading, so closing it must not do so either: it only
// skips this file.
HRESULT CLoadFileMissingDlg::ClosedResult() const {
    return (m_Flags & LFM_KIND_SMALL) ? LFM_SKIP : LFM_CANCEL;
}

BOOL CLoadFileMissingDlg::OnInitDialog() {
    const BOOL result = CWOXRuvi_BeautyDialog::OnInitDialog();
    const bool small = (m_Flags & LFM_KIND_SMALL) != 0;
    // The description dresses the template's own controls; without it they keep their plain look.
    RegisterControl("IDC_MESSAGE", IDC_MISSING_MESSAGE, &m_MessageControl);
    // The controls are registered under their description names before the description is loaded
    // below.
    for (int i = 0; i < 5; ++i)
        RegisterControl(kButtons[i].name, static_cast<int>(kButtons[i].id), &m_Buttons[i]);
    if (!LoadDialogDescription(small ? LFM_SKIN_DESCRIPTION_SMALL : LFM_SKIN_DESCRIPTION, TRUE, nullptr,
                               TRUE))
        TraceLog("%s(%d) CLoadFileMissingDlg::OnInitDialog WARNING the skin description did not load\n",
                 __FILE__, __LINE__);
    else
        SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    // Both sizes share one template, which contains the cancel button, so the small dialog has to
    // hide it.
    if (small)
        if (CWnd* cancel = GetDlgItem(IDC_MISSING_CANCEL))
            cancel->ShowWindow(SW_HIDE);
    // The template's message item is created empty. The text is set here whether or not the
    // description loaded.
    if (CWnd* text = GetDlgItem(IDC_MISSING_MESSAGE))
        text->SetWindowText(m_Message.c_str());
    return result;
}

// Returns true only when a file was picked. Until then neither the caller's buffer nor the
// remembered import folder is touched.
bool CLoadFileMissingDlg::ChooseDirectory() {
    if (!m_PathBuffer)
        return false;
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {}, chosen[MAX_PATH] = {};
    int32_t index = 0;
    // The starting folder is the first one found: from the other arrangement, then from this one,
    // then the missing file's own folder. The second call runs only if the first does not return
    // S_OK.
    if (loaderseam::FirstFolderOfOtherArrangement(folder, m_Arrangement) != S_OK &&
        loaderseam::NextFolderOfArrangement(folder, &index, m_Arrangement) != S_OK)
        SplitPathFolderFile(m_MissingPath.c_str(), folder, nullptr);
    // The missing file's name is proposed in the file dialog, so finding the right folder can be
    // enough.
    SplitPathFolderFile(m_MissingPath.c_str(), nullptr, name);
    if (!RunFileDialogID(chosen, IDS_MISSING_FILE_DIALOG_TITLE, folder, name, IDS_MISSING_FILE_FILTER,
                         0x40000000) ||
        !chosen[0])
        return false;
    // The bound is MAX_PATH because the size of the caller's buffer is not passed along.
    std::snprintf(m_PathBuffer, MAX_PATH, "%s", chosen);
    char chosenFolder[MAX_PATH] = {};
    SplitPathFolderFile(chosen, chosenFolder, nullptr);
    // The next missing files of the arrangement are looked for there too.
    loaderseam::RememberImportFolder(chosenFolder, m_Arrangement);
    return true;
}

bool CLoadFileMissingDlg::Choose(UINT id) {
    switch (id) {
    case IDC_MISSING_RETRY:
        m_Result = LFM_RETRY;
        break;
    case IDC_MISSING_SKIP:
        m_Result = LFM_SKIP;
        break;
    case IDC_MISSING_SKIP_ALL:
        m_Result = LFM_SKIP_ALL;
        break;
    case IDC_MISSING_DIRECTORY:
        // The folder question comes before m_Result is set, so backing out of it leaves no code
        // behind.
        if (!ChooseDirectory())
            return false; // no file chosen: the question stays
        m_Result = LFM_NEW_LOCATION;
        break;
    case IDC_MISSING_CANCEL:
        if (m_Flags & LFM_KIND_SMALL)
            return false; // the small dialog has no "Annuler"
        m_Result = LFM_CANCEL;
        break;
    default:
        return false;
    }
    // An answer hook calls this without a window, and then there is nothing to end. With one,
    // DoModal returns the button id, while the LFM_ code travels in m_Result.
    if (GetSafeHwnd())
        EndDialog(static_cast<int>(id));
    return true;
}

BOOL CLoadFileMissingDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // The range test relies on the five button ids being consecutive, 5147 to 5151; a new button
    // needs an id within that run.
    if (HIWORD(wParam) == BN_CLICKED && id >= IDC_MISSING_RETRY && id <= IDC_MISSING_CANCEL) {
        Choose(id);
        // Handled even when Choose refused to close, so the base class does not act on the same
        // click.
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

void CLoadFileMissingDlg::OnCancel() {
    // The close box and Escape: no button's choice.
    m_Result = ClosedResult();
    // The result is set before the base class closes the dialog, so it is in place when DoModal
    // returns.
    CWOXRuvi_BeautyDialog::OnCancel();
}

INT_PTR CLoadFileMissingDlg::DoModalWithResult(HRESULT* result) {
    // Zero means that no choice has been made yet, and is tested for after DoModal. It also clears
    // the result of an earlier run.
    m_Result = 0;
    INT_PTR modal = IDCANCEL;
    // An answer hook takes precedence over a display. Either way of asking needs the GUI thread;
    // any other thread gets the skip at the end.
    if (win32::HasAnswerHook() && IsGuiThread()) {
        UINT ids[5];
        const int count = GetButtons(ids);
        win32::Question q;
        q.kind = "CLoadFileMissingDlg";
        q.caption = Text(IDS_MISSING_FILE_CAPTION);
        q.text = m_Message;
        q.type = MB_ICONEXCLAMATION;
        // Captions are added in the order of ids, so answer n belongs to ids[n - 1].
        for (int i = 0; i < count; ++i)
            for (const TButton& b : kButtons)
                if (b.id == ids[i])
                    q.buttons.push_back(Text(b.text));
        // Answers count from 1, and Skip is second in the full and the small row alike.
        q.defaultAnswer = 2; // unanswered, the file is skipped: retrying unasked would ask for ever
        bool closed = false;
        for (int round = 0; round < kMaxHookRounds && !closed; ++round) {
            const int answer = win32::Ask(q);
            // An answer outside 1 to count matches no button and is treated as closing the dialog.
            if (answer < 1 || answer > count)
                break;
            // Stays false when Directory yields no file, which is what leads to another round.
            closed = Choose(ids[answer - 1]);
            modal = static_cast<INT_PTR>(ids[answer - 1]);
        }
        if (!closed)
            m_Result = ClosedResult();
    } else if (win32::GetPresenterMode() == win32::PresenterMode::Display && IsGuiThread()) {
        // The dialog was constructed with only the template's id, so the template has to be
        // registered before DoModal.
        RegisterLoadFileMissingTemplate();
        modal = DoModal();
        // Covers a DoModal that ended without passing through Choose or OnCancel.
        if (m_Result == 0)
            m_Result = ClosedResult();
    } else {
        TraceLog("%s(%d) CLoadFileMissingDlg WARNING nobody to ask about %s: skipped\n", __FILE__, __LINE__,
                 m_MissingPath.c_str());
        m_Result = LFM_SKIP;
    }
    if (result)
        *result = m_Result;
    return modal;
}

HRESULT ShowLoadFileMissingDlg(char* pathBuffer, const char* missingPath, int32_t loaded, int32_t total,
                               ProjektInfo* arrangement, int flags) {
    CLoadFileMissingDlg dialog(pathBuffer, missingPath, loaded, total, arrangement, flags);
    HRESULT result = LFM_SKIP;
    dialog.DoModalWithResult(&result);
    return result;
}

// Until this has run, the loader does not have this dialog as its hook.
void RegisterLoadFileMissingDialog() {
    SetLoadFileMissingHook(&ShowLoadFileMissingDlg);
}
