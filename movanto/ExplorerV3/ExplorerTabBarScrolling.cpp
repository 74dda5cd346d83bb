// The tab's bar of page buttons scrolls when its buttons do not fit: the scroll bar of its
// description (hidden while everything fits) and its arrows move the bar's sheet, and the position
// is kept in the tab's record from one run to the next. A tab whose bar description the control
// templates list under "toolBarsWithNoBrowseControls" shows no browse row.
#include "ExplorerV3/ExplorerMainScreenConfig.h"

#include "ExplorerV3/ExplorerPageStore.h"

#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "project/ProjectFileHelpers.h"
#include "core/ProgramOptionBits.h"

#include "WOXScrollBar.h"
#include "WOXToolBar.h"
#include "WOXUniButton.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

using explorerv3::HeightOf;
using explorerv3::WindowRectOf;

constexpr int kScrollStepGap = 2;       // added to a button's height for one arrow step
constexpr int kRangeBelowSheet = 10;    // the scroll range reaches this far below the sheet
constexpr int kRightEdgeWithoutBar = 3; // what the viewport leaves at the right without scroll bar

bool IsNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
}

std::string ProfileString(const std::string& file, const char* section, const char* key, size_t limit) {
    std::string text(limit + 1, '\0');
    // A key that is not there answers the default, which no file name can be.
    ::GetPrivateProfileStringA(section, key, "\x01", text.data(), static_cast<DWORD>(text.size()), file.c_str());
    text.resize(std::strlen(text.c_str()));
    return text;
}

} // namespace

std::string explorerv3::PressedBarButtonName(const CWOX_Sender& sender, CWOX_ToolBar* bar) {
    auto* button = dynamic_cast<CWOX_UniButton*>(static_cast<CWOX_ControlBase*>(sender.GetOwner()));
    return bar && button ? bar->GetDesigner().GetNameOfControl(button) : std::string();
}

bool CExplorerConfigZezaHRTQ::ListNamesFile(const std::string& list, const std::string& file) {
    if (file.empty())
        return false;
    for (size_t at = list.find(file); at != std::string::npos; at = list.find(file, at + 1)) {
        const size_t end = at + file.size();
        if ((at == 0 || !IsNameCharacter(list[at - 1])) && (end == list.size() || !IsNameCharacter(list[end])))
            return true;
    }
    return false;
}

void CExplorerConfigZezaHRTQ::ReadToolBarBrowseFlag(const std::string& toolBarFile) {
    const std::string description = GetDescriptionFolder() + GetDescriptionFileName();
    const std::string templates = ProfileString(description, "dialog", "controlTemplateFile", 255);
    if (templates.empty() || templates == "\x01")
        return;
    const std::string list =
        ProfileString(GetDescriptionFolder() + templates, "initialization", "toolBarsWithNoBrowseControls", 255);
    if (list == "\x01")
        return;
    const size_t slash = toolBarFile.find_last_of("/\\");
    m_hasBrowseControls = !ListNamesFile(list, slash == std::string::npos ? toolBarFile : toolBarFile.substr(slash + 1));
}

void CExplorerConfigZezaHRTQ::ReadToolBarGeometry() {
    const std::string description = GetDescriptionFolder() + GetDescriptionFileName();
    m_autoHideToolbarScrollbar = explorerv3::ReadIntKey(description, "initialization", "autoHideToolbarScrollbar",
                                                        m_autoHideToolbarScrollbar ? 1 : 0) != 0;
    const std::string margins = ProfileString(description, "initialization", "toolbarMargins", 127);
    int l = 0, t = 0, r = 0, b = 0;
    char rest = 0;
    if (std::sscanf(margins.c_str(), " %d , %d , %d , %d %c", &l, &t, &r, &b, &rest) == 4)
        m_toolbarMargins = RECT{l, t, r, b};
}

bool CExplorerConfigZezaHRTQ::UpdateToolBarScrollRange(bool reset) {
    CWOX_ToolBar* bar = GetPageWindow();
    CWOX_ScrollBar* scrollBar = bar ? bar->GetScrollBar() : nullptr;
    if (!scrollBar || !scrollBar->GetSafeHwnd())
        return false;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    scrollBar->GetScrollInfo(&info, SIF_ALL);
    const int position = reset ? 0 : info.nPos;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = HeightOf(bar->GetSheetRect()) + kRangeBelowSheet;
    info.nPage = static_cast<UINT>(std::max(0, HeightOf(WindowRectOf(bar->GetSafeHwnd()))));
    info.nPos = position;
    m_toolBarScrollPos = position;
    scrollBar->SetScrollInfo(&info, TRUE);
    // The bar may have kept the position within the new range: the sheet goes where it is.
    OnToolBarScrolled(scrollBar->GetScrollPos());
    return true;
}

void CExplorerConfigZezaHRTQ::PlaceTabToolBars() {
    CWOX_ToolBar* bar = GetPageWindow();
    if (!bar)
        return;
    UpdateToolBarScrollRange(false);
    bar->EnableToolTips((QueryProgramOptionWord() & PROGRAM_OPTION_TOOLTIPS) ? TRUE : FALSE);
}

void CExplorerConfigZezaHRTQ::OnToolBarScrolled(int position) {
    CWOX_ToolBar* bar = GetPageWindow();
    if (!bar)
        return;
    // The sheet goes to the position, from wherever it stands now (its limits may have held it).
    const int offset = bar->GetScrollOffset(false);
    if (position != m_toolBarScrollPos || offset != -position)
        bar->Scroll(0, -position - offset);
    m_toolBarScrollPos = position;
}

void CExplorerConfigZezaHRTQ::ScrollToolBarTo(int position) {
    CWOX_ToolBar* bar = GetPageWindow();
    if (!bar)
        return;
    bar->Scroll(0, -std::max(0, position) - bar->GetScrollOffset(false));
    m_toolBarScrollPos = -bar->GetScrollOffset(false);
    if (CWOX_ScrollBar* scrollBar = bar->GetScrollBar(); scrollBar && scrollBar->GetSafeHwnd())
        scrollBar->SetScrollPos(m_toolBarScrollPos, TRUE);
}

void CExplorerConfigZezaHRTQ::OnToolBarScrollButton(bool less) {
    CWOX_ToolBar* bar = GetPageWindow();
    if (!bar)
        return;
    m_keptToolBarScrollPos = -1; // the user's place from now on
    ::OutputDebugStringA(less ? "CExplorerConfigZezaRuViFileManager::woxtbScrollBarButtonPressed button less was pressed.\n"
                              : "CExplorerConfigZezaRuViFileManager::woxtbScrollBarButtonPressed button more was pressed.\n");
    const CWOX_UniButton* first = bar->GetFirstVisibleButton(false);
    const int step = (first && first->GetSafeHwnd() ? HeightOf(WindowRectOf(first->GetSafeHwnd())) : 0) + kScrollStepGap;
    ScrollToolBarTo(-(bar->GetScrollOffset(false) + (less ? step : -step)));
}

bool CExplorerConfigZezaHRTQ::OnToolBarLayout(RECT* area) {
    CWOX_ToolBar* bar = GetPageWindow();
    if (!bar || !area)
        return true;
    CWOX_ScrollBar* scrollBar = bar->GetScrollBar();
    HWND scrollWindow = scrollBar ? scrollBar->GetSafeHwnd() : nullptr;
    if (HeightOf(*area) < HeightOf(bar->GetSheetRect())) {
        if (scrollWindow) {
            const RECT r = WindowRectOf(scrollWindow);
            ::SetWindowPos(scrollWindow, nullptr, 0, 0, r.right - r.left, HeightOf(*area),
                           SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
            scrollBar->Show(SW_SHOW);
        }
    } else {
        if (scrollWindow && m_autoHideToolbarScrollbar)
            scrollBar->Show(SW_HIDE);
        bar->Scroll(0, -bar->GetScrollOffset(false)); // everything fits: back to the top
    }
    area->left += m_toolbarMargins.left;
    area->top += m_toolbarMargins.top;
    area->right -= m_toolbarMargins.right;
    area->bottom -= m_toolbarMargins.bottom;
    const RECT scrollRect = WindowRectOf(scrollWindow);
    area->right -= scrollWindow ? scrollRect.right - scrollRect.left : kRightEdgeWithoutBar;
    UpdateToolBarScrollRange(false);
    return true;
}

bool CExplorerConfigZezaHRTQ::IsTabBarSender(const CWOX_Sender& sender) const {
    CWOX_ToolBar* bar = GetPageWindow();
    if (!bar)
        return false;
    if (sender.GetOwner() == static_cast<void*>(bar))
        return true;
    // An arrow button of the bar's scroll bar names itself by its control part.
    CWOX_ScrollBar* scrollBar = bar->GetScrollBar();
    for (int part : {1, 2})
        if (auto* arrow = scrollBar ? dynamic_cast<CWOX_UniButton*>(scrollBar->GetPart(part, false)) : nullptr;
            arrow && static_cast<void*>(static_cast<CWOX_ControlBase*>(arrow)) == sender.GetOwner())
            return true;
    return false;
}

void CExplorerConfigZezaHRTQ::woxtbScrollBarButtonPressed(const CWOX_Sender& sender, int value) {
    CWOX_ToolBar* bar = GetPageWindow();
    if (!bar || !IsTabBarSender(sender))
        return;
    if (sender.GetOwner() != static_cast<void*>(bar)) {
        OnToolBarScrollButton(value != 0); // the first arrow (1) goes back, the second (0) on
        return;
    }
    // The user scrolled the bar's scroll bar itself: a line is one button, anything else goes
    // to the position the action leads to.
    if (value == SB_LINEUP || value == SB_LINEDOWN) {
        OnToolBarScrollButton(value == SB_LINEUP);
        return;
    }
    m_keptToolBarScrollPos = -1;
    ScrollToolBarTo(bar->GetLastScrollInfo().nPos);
}

bool CExplorerConfigZezaHRTQ::woxtbLayoutScrollArea(const CWOX_Sender& sender, RECT* area) {
    // Another bar with this listener places its scroll area as it would without one.
    if (GetPageWindow() && !IsTabBarSender(sender))
        return false;
    return OnToolBarLayout(area);
}

void CExplorerConfigZezaHRTQ::woxtbScrollPositionSet(const CWOX_Sender& sender, const SCROLLINFO* info) {
    if (info && IsTabBarSender(sender) && info->nPos != m_toolBarScrollPos)
        OnToolBarScrolled(info->nPos);
}
