// The drive and options combo boxes of a main-screen explorer tab's browse row.
#include "ExplorerV3/ExplorerAccess.h"
#include "ExplorerV3/ExplorerDriveMenu.h"
#include "ExplorerV3/ExplorerMainScreenConfig.h"
#include "ExplorerV3/ExplorerMenuRules.h"

#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include "WOXBeautyDialogDesigner.h"
#include "WOXComboBox.h"

namespace {

constexpr const char kDriveCombo[] = "IDC_CBB_EXPDRIVE";
constexpr const char kOptionsCombo[] = "IDC_CBB_EXPOPTIONS";
constexpr UINT kOptionsMenu = 882;
constexpr UINT kOptionsCaption = 2603;
constexpr unsigned kFolderAsLink = 33415;

// Gives null when the main window has no such combo box; the functions below treat both boxes as
// optional for that reason.
CWOX_ComboBox* MainCombo(CWOXExplorerMainWindow* main, const char* name) {
    return explorerv3::MainWindowControlOf<CWOX_ComboBox>(main, name);
}

} // namespace

void CExplorerConfigZezaHRTQ::SetupExplorerControls() {
    CWOXExplorerMainWindow* main = GetMainWindow();
    if (MainCombo(main, kDriveCombo))
        FillDriveCombo();
    // This box holds a single line, its caption, and serves as a button for the options menu.
    // Emptying it first keeps a repeated setup from adding the caption twice.
    if (CWOX_ComboBox* options = MainCombo(main, kOptionsCombo)) {
        char caption[128] = "";
        ::LoadStringA(nullptr, kOptionsCaption, caption, sizeof caption);
        options->ResetContent();
        options->AddString(caption);
        options->SetCurSel(0);
    }
}

void CExplorerConfigZezaHRTQ::FillDriveCombo() {
    CWOX_ComboBox* drives = MainCombo(GetMainWindow(), kDriveCombo);
    if (!drives)
        return;
    // The roots and the lines of the box are filled in step, so that line n stands for
    // m_driveRoots[n]; OnDriveSelected relies on this. Clear or extend both together.
    m_driveRoots.clear();
    drives->ResetContent();
    for (const explorerv3::DriveMenuItem& item : explorerv3::BuildDriveMenuItems()) {
        m_driveRoots.push_back(item.root);
        drives->AddString(item.text.c_str());
    }
    // No drive is preselected; -1 clears the selection.
    drives->SetCurSel(-1);
}

void CExplorerConfigZezaHRTQ::OnDriveDropDown() {
    FillDriveCombo(); // a drive may have come or gone since
}

void CExplorerConfigZezaHRTQ::OnDriveSelected(int index) {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    // A cleared selection arrives as a negative index, which must be caught before the cast to
    // size_t turns it into a huge number.
    if (!list || index < 0 || size_t(index) >= m_driveRoots.size())
        return;
    std::string location = ExplorerWithLocationPrefix(m_driveRoots[size_t(index)]);
    // Either separator counts as closing: "D:\" becomes "fs::D:\" and stays so, "D:" becomes
    // "fs::D:/".
    if (location.back() != '/' && location.back() != '\\')
        location += '/';
    list->SetExplorerListFolder(location);
}

void CExplorerConfigZezaHRTQ::PrepareOptionsMenu(HMENU popup) {
    // The common preparation runs first, so the greying below has the last word on the link item.
    CExplorerConfigZeza::PrepareListMenu(popup);
    if (!IsFileListPage())
        ::EnableMenuItem(popup, kFolderAsLink, MF_BYCOMMAND | MF_GRAYED);
}

void CExplorerConfigZezaHRTQ::OnOptionDropDown() {
    CWOXExplorerMainWindow* main = GetMainWindow();
    CWOX_ComboBox* options = MainCombo(main, kOptionsCombo);
    HMENU menu = options ? ::LoadMenuA(nullptr, MAKEINTRESOURCEA(kOptionsMenu)) : nullptr;
    HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
    // Posted rather than sent, so the empty list closes only after the box has finished opening
    // it; the menu's own message loop delivers the message. It is posted even if the menu fails to
    // load, or the list would stay open.
    if (options)
        ::PostMessageA(options->GetSafeHwnd(), CB_SHOWDROPDOWN, FALSE, 0); // the menu takes the list's place
    // A popup implies that the combo box was found, so options is used without a further test from
    // here on.
    if (!popup) {
        if (menu)
            ::DestroyMenu(menu);
        return;
    }
    PrepareOptionsMenu(popup);
    // The window rectangle is in screen coordinates, as TrackPopupMenu expects, and places the
    // menu at the lower left corner of the box.
    RECT below{};
    ::GetWindowRect(options->GetSafeHwnd(), &below);
    const UINT command = UINT(::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_LEFTALIGN, below.left, below.bottom, 0,
                                               main->GetSafeHwnd(), nullptr));
    ::DestroyMenu(menu);
    // Zero means the menu was closed without a choice.
    if (command)
        HandleOptionCommand(command);
}

bool CExplorerConfigZezaHRTQ::HandleOptionCommand(unsigned command) {
    // Only the folder link is handled here; other commands take the configuration's usual
    // dispatch.
    if (command != kFolderAsLink)
        return DispatchCommand(command) != FALSE;
    const uint32_t state = explorerv3::ExplorerMenuItemState(command, MenuContext());
    // The enabled bit counts only when the rules have set it, so an item they leave undecided goes
    // ahead.
    if ((state & explorerv3::kMenuSetEnabled) && !(state & explorerv3::kMenuEnabled))
        return false; // greyed now
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    if (!list || list->GetCurrentLocation().empty())
        return false;
    return AddFolderAsUserButton(list->GetCurrentLocation(), "");
}
