/*
 * Builds, exchanges and removes the buttons that a tool bar's layout rules string together, and
 * supplies the page data, menu and folder dialog that go with user buttons. No copy of a chain is
 * kept: it is read anew from the layout manager, so a changed rule shows in the next query. The
 * queries see just the layout set selected at that moment, so the functions that edit every set
 * select one after the other and put the former selection back. MakeUserBarButton adds no rule;
 * its button joins a chain through AddChainRule.
 */
#include "ExplorerV3/ExplorerBarButtons.h"

#include "ExplorerV3/ExplorerAccess.h"
#include "model/RequesterServices.h"

#include "WOXBeautyDialogDesigner.h"
#include "WOXLayoutManager.h"
#include "WOXToolBar.h"
#include "WOXUniButton.h"

#include <algorithm>
#include <cstring>

namespace explorerv3 {

namespace {
constexpr const char kUserButtonPrefix[] = "IDC_USER_BUTTON_";

// The last element of a folder location ("fs::/a/b/" gives "b"; "db::" line-feed paths too).
std::string LastElementOf(const std::string& location) {
    // These three schemes separate their elements by line feeds, so a slash there is part of a
    // name: "db::Rock/Pop\nLive\n" gives "Live", and "db::Rock/Pop" stays "Rock/Pop".
    const bool lineFeed = location.compare(0, 4, "db::") == 0 || location.compare(0, 4, "oa::") == 0 ||
                          location.compare(0, 4, "vb::") == 0;
    std::string text = location.size() > 4 && location[2] == ':' && location[3] == ':' ? location.substr(4) : location;
    const char* separators = lineFeed ? "\n" : "/\\";
    // Closing separators go first; otherwise the search below would cut right behind the last one
    // and give an empty name.
    while (!text.empty() && std::strchr(separators, text.back()))
        text.pop_back();
    const size_t cut = text.find_last_of(separators);
    return cut == std::string::npos ? text : text.substr(cut + 1);
}
} // namespace

ExplorerPageInfo FolderLinkPage(const std::string& folder, const std::string& caption) {
    ExplorerPageInfo info;
    // The prefix also keeps the text from being empty, which the call of back() below needs.
    info.location = ExplorerWithLocationPrefix(folder);
    const char separator = info.location.compare(0, 4, "db::") == 0 ? '\n' : '/';
    if (info.location.back() != separator)
        info.location += separator;
    // Taken after the separator is added, which LastElementOf strips again: "/music/live" becomes
    // "fs::/music/live/" with the tooltip "live".
    info.tooltip = caption.empty() ? LastElementOf(info.location) : caption;
    return info;
}

bool IsUserButtonName(const std::string& name) {
    // The size less one leaves out the terminating zero, so just the 16 visible characters are
    // compared. A shorter name never matches; the bare prefix does.
    return name.compare(0, sizeof kUserButtonPrefix - 1, kUserButtonPrefix) == 0;
}

CWOXLayoutManager* BarLayout(CWOX_ToolBar* bar) {
    return bar ? bar->GetDesigner().GetLayoutManager() : nullptr;
}

CWnd* FirstOfChain(const CWOXLayoutManager* layout) {
    return layout->GetFirstControl(WOXGUI_TOP, true);
}

CWnd* NextOnChain(const CWOXLayoutManager* layout, CWnd* control) {
    return layout->GetNeighbour(control, WOXGUI_BOTTOM);
}

std::vector<CWnd*> ChainOf(const CWOXLayoutManager* layout) {
    return layout->GetNeighbourChain(FirstOfChain(layout), WOXGUI_BOTTOM);
}

CWnd* PreviousOnChain(const CWOXLayoutManager* layout, CWnd* control) {
    // The way up is found by walking the chain from its top and stepping back one place. Null
    // therefore means either that the control is first or that it is not on the chain of the
    // selected set.
    const std::vector<CWnd*> chain = ChainOf(layout);
    const auto at = std::find(chain.begin(), chain.end(), control);
    return at == chain.end() || at == chain.begin() ? nullptr : *(at - 1);
}

bool AddChainRule(CWOXLayoutManager* layout, int set, CWnd* above, CWnd* control) {
    // The set is passed in, so unlike the chain queries this needs no selected set. A control
    // below another one has horizontal offset 0 because it lines up with that one's left edge;
    // only the first control, placed against the sheet, gets the gap in both directions.
    if (above)
        return layout->AddRule(set, above, control, WOXGUI_LEFT, WOXGUI_BOTTOM, 0, 0, WOXGUI_SIZEX, 0, -kBarButtonGap,
                               0, 0) != FALSE;
    return layout->AddRule(set, nullptr, control, WOXGUI_LEFT, WOXGUI_TOP, 0, 0, WOXGUI_SIZEX, -kBarButtonGap,
                           -kBarButtonGap, 0, 0) != FALSE;
}

std::string BarControlName(CWOX_ToolBar* bar, const CWnd* control) {
    if (!bar || !control)
        return {};
    CWOX_BeautyDialogDesigner& designer = bar->GetDesigner();
    // The search compares pointers only and never touches the control itself, so a window foreign
    // to the bar simply ends in the empty name.
    for (int i = 0; i < designer.GetControlCount(); ++i)
        if (const WOXControlDescription* d = designer.GetControlDescription(i); d && d->pControl == control)
            return d->strName;
    return {};
}

CWOX_UniButton* MakeUserBarButton(CWOX_ToolBar* bar, const std::string& name, const std::string& caption,
                                  CWOX_UniButtonListener* listener) {
    // Names must stay unique on the bar, since controls are looked up by them; a taken name is
    // refused before anything is created.
    if (!bar || name.empty() || bar->GetControlByName(name.c_str()))
        return nullptr;
    // The bar's own way of adding buttons serves its outline only: the button is made here from
    // the template the bar's first button uses.
    CWOX_BeautyDialogDesigner& designer = bar->GetDesigner();
    std::string templ = bar->GetStandardTemplate();
    // As wide as the bar's first button: the buttons stand in the viewport beside the scroll bar.
    LONG right = 128;
    bool sized = false;
    // Runs until both a template and a width are found, and these may come from different buttons:
    // a first button without template still gives the width. With no usable button, the width
    // stays at the default right edge of 128.
    for (int i = 0; (templ.empty() || !sized) && i < designer.GetControlCount(); ++i)
        if (const WOXControlDescription* d = designer.GetControlDescription(i); d && d->strType == "CWOX_UniButton") {
            if (templ.empty() && !d->strTemplate.empty())
                templ = d->strTemplate;
            // The new button starts at the gap, so a right edge not beyond it would leave no
            // width.
            if (!sized && d->rcPlacement.right > kBarButtonGap) {
                right = d->rcPlacement.right;
                sized = true;
            }
        }
    WOXControlDescription description;
    description.strType = "CWOX_UniButton";
    description.strName = name;
    description.strTemplate = templ;
    // Only a starting rectangle; a chain rule decides the final place. With a right edge of 128
    // the button is 126 wide and 22 high.
    description.rcPlacement = RECT{kBarButtonGap, kBarButtonGap, right, 24};
    description.nCreateMode = WOXBDD_CREATE_WINDOW;
    description.bOwnsControl = true;
    description.dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_AUTOCHECKBOX;
    description.strText = caption;
    description.nControlId = bar->GetNewControlID();
    CWOX_UniButton* button = AddUniButtonControl(designer, description);
    if (!button)
        return nullptr;
    // The bar listens like the given listener does, and is registered first.
    button->GetButtonListeners().AddListenerWithMask(static_cast<CWOX_UniButtonListener*>(bar), 0);
    if (listener)
        button->GetButtonListeners().AddListenerWithMask(listener, 0);
    // Without a sheet window yet there is no parent to hand over, and the step is left out.
    if (bar->GetSheet()->GetSafeHwnd())
        button->SetParentWindow(bar->GetSheet()); // where the bar's buttons live
    return button;
}

void TakeOutOfChains(CWOXLayoutManager* layout, CWnd* control) {
    if (!layout || !control)
        return;
    // Remembered because the loop selects every set in turn; a negative value, no set in use,
    // falls back to set 0 at the end.
    const int kept = layout->GetCurrentLayoutSet();
    for (int set = 0; set < layout->GetLayoutSetCount(); ++set) {
        layout->SelectLayoutSet(set);
        // Both neighbours are read before a rule changes, as the chain can no longer be followed
        // through the control afterwards.
        CWnd* below = NextOnChain(layout, control);
        CWnd* above = PreviousOnChain(layout, control);
        int placing = 0, placed = 0;
        // For the first control above is null, which asks for its rule against the sheet, so the
        // top of a chain is handled like any other place.
        const bool own = layout->FindRule(control, above, placing) != nullptr;
        const bool next = below && layout->FindRule(below, control, placed) != nullptr;
        if (own && next) {
            // The one below takes the control's place in the chain.
            WOXLayoutRule rule;
            // In a chain A, B, C, taking out B turns the rule "B below A" into "C below A" and
            // drops "C below B". The rewritten rule keeps its offsets, so C stands exactly where B
            // stood. It is written before the removal, while both indices still hold.
            layout->ReadRule(set, placing, rule);
            rule.pControl = below;
            layout->WriteRule(placing, rule);
            layout->RemoveRule(placed);
        } else if (own) {
            layout->RemoveRule(placing);
        } else if (next) {
            layout->RemoveRule(placed);
        }
    }
    layout->SelectLayoutSet(kept >= 0 ? kept : 0);
}

bool ExchangeOnChains(CWOXLayoutManager* layout, CWnd* control, bool towardsStart,
                      const std::function<bool(CWnd* neighbour)>& mayPass) {
    if (!layout || !control)
        return false;
    const int kept = layout->GetCurrentLayoutSet();
    bool moved = true;
    // The neighbour is looked up per set because the order may differ between sets, so mayPass can
    // be asked about different controls.
    for (int set = 0; moved && set < layout->GetLayoutSetCount(); ++set) {
        layout->SelectLayoutSet(set);
        CWnd* other = towardsStart ? PreviousOnChain(layout, control) : NextOnChain(layout, control);
        if (!other)
            continue; // the end of the chain: the control stays
        // An empty mayPass lets every neighbour pass. Sets handled before a refusal keep their
        // exchange.
        if (mayPass && !mayPass(other)) {
            moved = false;
            break;
        }
        if (!layout->ExchangeControls(control, other))
            moved = false;
    }
    layout->SelectLayoutSet(kept >= 0 ? kept : 0);
    return moved;
}

bool HasChainNeighbour(const CWOXLayoutManager* layout, CWnd* control, bool towardsStart) {
    if (!layout || !control)
        return false;
    return (towardsStart ? PreviousOnChain(layout, control) : NextOnChain(layout, control)) != nullptr;
}

unsigned TrackBarButtonMenu(const std::string& name, bool fileListPage, HWND owner) {
    // Zero doubles as "nothing chosen", so callers need no separate case for names without a menu.
    if (name.empty() || name.compare(0, 10, "BUTTON_NO_") == 0)
        return 0;
    const UINT id = name == "IDC_BUTTON_DATABASE" ? 6371 : 949;
    HMENU menu = ::LoadMenuA(nullptr, MAKEINTRESOURCEA(id));
    // The popup belongs to the loaded menu and is destroyed with it, so only the outer handle is
    // ever released.
    HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        if (menu)
            ::DestroyMenu(menu);
        return 0;
    }
    const bool user = IsUserButtonName(name);
    // Items are addressed by command, not position, so the same calls serve both menus; a command
    // that a menu lacks is simply not changed.
    auto enable = [&](UINT command, bool on) {
        ::EnableMenuItem(popup, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    enable(33414, user);
    enable(33413, user);
    enable(34232, user && fileListPage);
    enable(34233, user && fileListPage);
    enable(33418, fileListPage);
    POINT at{};
    ::GetCursorPos(&at);
    // TPM_RETURNCMD makes the call wait and return the choice instead of sending it to the owner,
    // so the menu can be destroyed right after and the caller has to carry the command out.
    const UINT command =
        UINT(::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN, at.x, at.y, 0, owner, nullptr));
    ::DestroyMenu(menu);
    return command;
}

std::string ChooseLinkFolder(const std::string& location, HWND owner) {
    char text[256] = "";
    std::string start = location;
    // Only a file system place can be a starting folder: "fs::/music" starts at "/music", while
    // "db::Rock" or a bare "fs::" starts without one.
    if (start.size() > 4 && start.compare(0, 4, "fs::") == 0)
        start = start.substr(4);
    else
        start.clear();
    CFolderChoice choice(start.c_str(), 0, 1, owner);
    // The dialog keeps its own title and label when the text resource cannot be loaded.
    if (::LoadStringA(nullptr, 2755, text, sizeof text) > 0)
        choice.m_strTitle = text;
    if (::LoadStringA(nullptr, 200, text, sizeof text) > 0)
        choice.m_strLabel = text;
    if (choice.DoModal() != IDOK)
        return {};
    return choice.GetPath();
}

} // namespace explorerv3
