// The page buttons of a tab tool bar stand in a chain of placement rules, each one below the one
// before it, in every layout set of the bar's layout manager; the user's own buttons follow them.
// What the main screen's tabs and the recorder screen's bars do with that chain.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ExplorerV3/CExplorerConfigZeza.h"

class CWnd;
class CWOX_ToolBar;
class CWOX_UniButton;
class CWOX_UniButtonListener;
class CWOXLayoutManager;

namespace explorerv3 {

// Pixels between two buttons of a chain.
constexpr int kBarButtonGap = 2;

// "IDC_USER_BUTTON_..." names a user button.
bool IsUserButtonName(const std::string& name);
// The layout manager of the bar's designer (null without bar).
CWOXLayoutManager* BarLayout(CWOX_ToolBar* bar);

// The chain of the layout set in use: its first control is the topmost one it places, each next
// one is placed against the one above it.
CWnd* FirstOfChain(const CWOXLayoutManager* layout);
CWnd* NextOnChain(const CWOXLayoutManager* layout, CWnd* control);
CWnd* PreviousOnChain(const CWOXLayoutManager* layout, CWnd* control);
std::vector<CWnd*> ChainOf(const CWOXLayoutManager* layout);
// The rule that places a control at the start of a chain (against the bar's sheet, above null)
// or below another one.
bool AddChainRule(CWOXLayoutManager* layout, int set, CWnd* above, CWnd* control);

// The name the bar's designer gives the control (empty: none of the bar's).
std::string BarControlName(CWOX_ToolBar* bar, const CWnd* control);

// A new button on the bar's sheet from the template the bar's buttons use, as wide as its first
// button, with the caption, heard by the bar and by the listener; null (nothing left behind) when
// it cannot be made or the name is taken.
CWOX_UniButton* MakeUserBarButton(CWOX_ToolBar* bar, const std::string& name, const std::string& caption,
                                  CWOX_UniButtonListener* listener);

// Takes the control out of the chain of every layout set: the control below it takes its place.
// The set that was in use is selected again (nothing is laid out).
void TakeOutOfChains(CWOXLayoutManager* layout, CWnd* control);

// Exchanges the control with the one above it (towardsStart) or below it in every layout set;
// mayPass refuses a neighbour (false, nothing more exchanged). A set in which the control has no
// such neighbour is left alone. The set that was in use is selected again. True when no exchange
// was refused or failed.
bool ExchangeOnChains(CWOXLayoutManager* layout, CWnd* control, bool towardsStart,
                      const std::function<bool(CWnd* neighbour)>& mayPass);
// Whether the control has a neighbour above (towardsStart) or below it in the set in use.
bool HasChainNeighbour(const CWOXLayoutManager* layout, CWnd* control, bool towardsStart);

// The page of a user button linking a folder: the location with its scheme and a closing
// separator, the caption given or else the folder's last element ("fs::/a/b/" gives "b").
ExplorerPageInfo FolderLinkPage(const std::string& folder, const std::string& caption);

// The button menu of a bar's page button at the cursor (949; 6371 for the database button), owned
// by the window: its user-button items only for user buttons, the moves only on a file-list page.
// The command chosen (0: none, or no menu for "BUTTON_NO_" names).
unsigned TrackBarButtonMenu(const std::string& name, bool fileListPage, HWND owner);
// The folder dialog of a new link ("Créer lien"), starting at the list's folder ("fs::" places);
// empty when cancelled.
std::string ChooseLinkFolder(const std::string& location, HWND owner);

} // namespace explorerv3
