// The import window and what the main-screen panels of object editing share.
#include "objects/ImportWindow.h"

#include "core/TextHelpers.h"
#include "layout/LayoutAccess.h"
#include "objects/VipSelector.h"
#include "shell/SkinFileNames.h"
#include "views/ToolDialogNames.h"

#include "WOXStatic.h"

#include <afxpriv.h>
#include <win32/dialog.h>

#include <sys/stat.h>

#include <iterator>

namespace {

// A regular file is required: a folder of that name counts as missing, and so does a path that
// stat cannot read.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct TextEntry {
    UINT id;
    UINT text;
};

// The five buttons and their titles.
constexpr TextEntry kButtons[] = {
    {ID_RECDEC, 5721},      {ID_IMPORT_MEDIA, 5723},          {ID_RECORD_AV, 9236},
    {ID_DISCCOPYDEC, 5725}, {ID_VIDEO_RECORDER_LAYOUT, 5727},
};
// The statics and their texts.
constexpr TextEntry kStatics[] = {
    {IDC_STC_DESCRIPTION, IDS_IMPORT_DESCRIPTION_NONE},
    {5728, 2735},
    {5729, 2736},
    {9237, 1787},
    {5730, 2759},
    {5731, 2771},
    {5732, 5733},
};

// The control is looked up in MFC's permanent handle map, so a control without a lasting C++
// object, or with one of another class than T, gives null just like a missing id. A window that is
// not created yet or already gone gives null too. Callers have to test the result, since a skin
// may leave a control out.
template <class T> T* ControlOf(CWnd& window, UINT id) {
    HWND h = window.GetSafeHwnd() ? ::GetDlgItem(window.m_hWnd, static_cast<int>(id)) : nullptr;
    return h ? dynamic_cast<T*>(CWnd::FromHandlePermanent(h)) : nullptr;
}

} // namespace

// ---- What the panels share ----

void RegisterEmptyDialogTemplate(UINT id, DWORD style, short cx, short cy) {
    win32::DialogTemplate t;
    t.style = style;
    t.cx = cx;
    t.cy = cy;
    win32::RegisterDialogTemplate(id, t);
}

void RegisterMainScreenPanelTemplate() {
    RegisterEmptyDialogTemplate(IDD_MAINSCREEN_PANEL, WS_POPUP | WS_CLIPCHILDREN, 100, 100);
}

// The result is relative to the skin folder: "CImportWindow.ini" becomes
// "mainscreen/CImportWindow.ini", or "mainscreen/CImportWindow_800.ini" on a narrow screen if that
// file exists. A null name leaves just the folder part.
std::string MainScreenDescriptionFile(const char* name) {
    std::string file = std::string(kMainScreenSkinFolder) + (name ? name : "");
    const std::string folder = CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr);
    if (::GetSystemMetrics(SM_CXSCREEN) <= 800) {
        // The suffix goes before the last dot so that the extension survives; a name without a dot
        // gets it at the end.
        const size_t dot = file.rfind('.');
        const std::string small =
            dot == std::string::npos ? file + "_800" : file.substr(0, dot) + "_800" + file.substr(dot);
        if (FileExists(folder + small))
            file = small;
    }
    // The skin variant is looked up on the whole path, then split off the folder again.
    CString path((folder + file).c_str());
    ApplySkinToFileName(path);
    const std::string full(static_cast<const char*>(path));
    // If the skin lookup moved the path out of the skin folder, it cannot be made relative again,
    // and the name found before the lookup is returned instead.
    return full.compare(0, folder.size(), folder) == 0 ? full.substr(folder.size()) : file;
}

BOOL AttachMainScreenPanel(CWnd& panel, CLayoutWnd& layout, CWnd* parent, const char* name, tLayoutWndID id,
                           DWORD extraStyles) {
    // The panel's window must have been created before; without one neither the parent nor the
    // layout is touched.
    if (!panel.GetSafeHwnd())
        return FALSE;
    ::SetParent(panel.m_hWnd, parent ? parent->GetSafeHwnd() : nullptr);
    // SetParent does not change style bits, so the popup bit the template was made with is
    // exchanged for the child bit here.
    panel.ModifyStyle(WS_POPUP, WS_CHILD | extraStyles);
    layout.RegisterLayoutWindow(name, id, GetScreenLayoutManager(), TRUE);
    return TRUE;
}

// An id outside the five buttons gets the neutral text, the same one the description line starts
// with in OnInitDialog.
UINT ImportDescriptionTextFor(UINT buttonId) {
    switch (buttonId) {
    case ID_RECDEC:
        return 2735;
    case ID_DISCCOPYDEC:
        return 2759;
    case ID_RECORD_AV:
        return 9236;
    case ID_VIDEO_RECORDER_LAYOUT:
        return 2771;
    case ID_IMPORT_MEDIA:
        return 2736;
    default:
        return IDS_IMPORT_DESCRIPTION_NONE;
    }
}

// ---- The import window ----

IMPLEMENT_DYNCREATE(CImportWindow, CWOXRuvi_BeautyDialog)

BEGIN_MESSAGE_MAP(CImportWindow, CWOXRuvi_BeautyDialog)
ON_WM_DESTROY()
ON_MESSAGE(WM_HELPHITTEST, &CImportWindow::OnHelpHitTest)
END_MESSAGE_MAP()

CImportWindow::CImportWindow() : CMainScreenNameTableTmpl(IDD_MAINSCREEN_PANEL) {
    // Registering in the constructor makes the template available before a window can be created
    // from this object.
    RegisterMainScreenPanelTemplate();
}

CImportWindow::~CImportWindow() = default;

BOOL CImportWindow::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // The description has to be loaded before the loops below, which look up the controls it
    // brings. On failure no texts are set and no listener is added.
    if (!LoadMainScreenDescription(MainScreenDescriptionFile("CImportWindow.ini").c_str(), TRUE))
        return FALSE;
    for (const TextEntry& b : kButtons)
        if (auto* button = ControlOf<CWOX_UniButton>(*this, b.id)) {
            // The cast picks the listener base of this multiply inherited class; OnDestroy has to
            // remove the listener through the same cast, or the pointer would not match.
            button->SetWindowText(LoadResText(b.text).c_str());
            button->GetButtonListeners().AddListenerWithMask(static_cast<CWOX_UniButtonListener*>(this), 0);
        }
    for (const TextEntry& s : kStatics)
        if (auto* text = ControlOf<CWOX_Static>(*this, s.id))
            text->SetWindowText(LoadResText(s.text).c_str());
    return TRUE;
}

void CImportWindow::ShowDescriptionFor(UINT buttonId) {
    if (auto* line = ControlOf<CWOX_Static>(*this, IDC_STC_DESCRIPTION))
        line->SetWindowText(LoadResText(ImportDescriptionTextFor(buttonId)).c_str());
}

void CImportWindow::OnLButtonDown(const CWOX_Sender& sender, UINT, CPoint) {
    if (!sender.GetOwner())
        return; // a notification without button
    ShowDescriptionFor(sender.GetId());
}

// WM_DESTROY reaches a window before its children are destroyed, so the buttons can still be found
// here and the listener taken off them.
void CImportWindow::OnDestroy() {
    for (const TextEntry& b : kButtons)
        if (auto* button = ControlOf<CWOX_UniButton>(*this, b.id))
            button->GetButtonListeners().RemoveListener(static_cast<CWOX_UniButtonListener*>(this));
    ForgetMainScreenButtons(*this);
    CWOXRuvi_BeautyDialog::OnDestroy();
}

LRESULT CImportWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam && reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(-520)) {
        // Tool-tip texts come from the main frame.
        CWnd* main = AfxGetMainWnd();
        // Sent, not posted: the receiver fills in the structure behind lParam, which the sender
        // reads as soon as the call returns.
        return main && main->GetSafeHwnd() ? ::SendMessageA(main->m_hWnd, message, wParam, lParam) : 0;
    }
    // A nonzero lParam marks a command from a control; menu and accelerator commands carry zero
    // and go on to the base class.
    if (message == WM_COMMAND && lParam) {
        // The buttons' commands are the main frame's.
        for (const TextEntry& b : kButtons)
            if (LOWORD(wParam) == b.id) {
                CWnd* main = AfxGetMainWnd();
                // Posting lets the button finish its own message handling before the command runs.
                // Without a main frame, or when this panel is the main window itself, the command
                // is dropped, and the base class does not see it in either case.
                if (main && main->GetSafeHwnd() && main->m_hWnd != m_hWnd)
                    ::PostMessageA(main->m_hWnd, WM_COMMAND, MAKEWPARAM(b.id, 0), 0);
                return 0;
            }
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}

// ---- Its layout window ----

IMPLEMENT_DYNCREATE(CImportWindowLayoutWnd, CImportWindow)

BOOL CImportWindowLayoutWnd::CreateLayoutWindow(CWnd* parent, tLayoutWndID id, const char*) {
    // The window is created without a parent first; AttachMainScreenPanel then turns it into a
    // child. The title argument is not used, as the layout name is fixed.
    if (!CreateModeless(IDD_MAINSCREEN_PANEL, nullptr) || !GetSafeHwnd())
        return FALSE;
    return AttachMainScreenPanel(*this, *this, parent, "Import", id, WS_CLIPSIBLINGS);
}

// ---- The creation table ----

namespace {

CLayoutWnd* NewImportLayoutWindow() {
    return new CImportWindowLayoutWnd;
}

CLayoutWnd* NewSelectorLayoutWindow() {
    return new CVipSelectorLayoutWnd;
}

} // namespace

void RegisterObjectLayoutWindows() {
    CLayoutWndManager::RegisterCreationEntry({&NewImportLayoutWindow, LAYOUT_WINDOW_VISIBLE_IMPORT, 0, 0});
    CLayoutWndManager::RegisterCreationEntry(
        {&NewSelectorLayoutWindow, LAYOUT_WINDOW_VISIBLE_VIP_SELECT, 0, 0});
    RegisterSelectorRefreshHooks();
}
