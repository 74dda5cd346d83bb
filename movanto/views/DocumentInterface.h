// The document unit's routines for its menus and screens: the skinned popup menus, the switch
// between the simple and the advanced interface, the updates of the quick-export and batch items,
// the movie list, the save-failure message, the disc shrinker's private folder and the opening of
// the download page. GUI thread.
#pragma once

#include "model/Forward.h"

#include <afx.h>
#include <windows.h>

#include <cstdint>
#include <string>

class CCmdUI;

// --- Popup menus ---
#define IDR_MENU_CUT 982
#define IDR_MENU_MOVIES 1006
#define IDR_MENU_MOVIE 1119
#define IDR_MENU_APPLICATION_MODES 5288
// The item the movie menus replace by one item per shown movie (ids from 32854 on).
#define ID_MOVIE_LIST_PLACEHOLDER 33420
#define ID_MOVIE_LIST_FIRST 32854
// The menu the popup would show: the resource's first submenu, for the movie menus with the
// placeholder replaced by one item per listed movie that has a view (its list index from
// 32854, its file name). Null when the resource is missing. The caller destroys it.
HMENU BuildDocPopupMenu(UINT menuId);
// Shows the popup under the rectangle (screen coordinates): right-aligned at its right edge when
// asked, at its bottom with useBottom, else at its left and top; owned by the main frame. False
// without main frame or menu.
bool ShowDocPopupMenu(UINT menuId, const RECT& rect, bool rightAligned, bool useBottom);

// --- Simple and advanced interface ---
// The program option word's bit PROGRAM_OPTION_SIMPLE_INTERFACE tells which is on.
bool IsSimpleInterface();
// Each direction sets the bit, takes the layout stored for that interface (the one left is stored
// for the way back), switches every arrangement with a view (to advanced: storyboard-type modes go
// to mode 0; to simple: modes without the single-line storyboard flag go to the first with it)
// and redraws them.
void SwitchToAdvancedInterface();
void SwitchToSimpleInterface();
void SwitchSimpleInterface();
// The arranger-variant option: bit 0 of "DrawModeArranger" in "DrawModeOptions" chooses the
// second arranger variant.
bool SecondArrangerVariantChosen();
// The least form of the view's draw-mode switch: the mode the switch goes to (-1: the next one)
// becomes the arrangement's and the arrangement is redrawn.
void SwitchArrangementDrawMode(ProjektInfo* arrangement, int32_t requested);

// The view's request for a new track layout (command 33104): true once after the command.
bool TakePendingLayoutRequest();

// --- Command updates shared with the main frame ---
// The quick-export items 35327..35403 stand for the exports id - 481: condition 17 of that id.
void UpdateQuickExportCommand(CCmdUI* ui);
// Enabled when the batch exporter can run; its answer, 0/1.
int UpdateBatchCommand(CCmdUI* ui);

// --- Movies ---
// Closes the movie's frame window as its close box does (WM_CLOSE: a changed movie is asked
// about), then the movie itself once its window went; false when the movie has no live frame.
bool CloseMovieFrame(ProjektInfo* movie);
// The n-th listed movie (0 first), the last one for n past the list; null without movies.
ProjektInfo* ListedMovie(uint32_t n);
// Message 1500 with the project's full path, one OK button.
void ShowSaveFailedMessage(ProjektInfo* project);
// Offers the burner's download (or starts it from its stored path).
void OfferBurnerDownload(UINT id);
// The disc shrinker's working folder: made for the run with mkdtemp under $TMPDIR (or /tmp),
// mode 0700, owned by the user, and removed at exit when empty; the same folder while it stays
// so. Empty (logged) when it cannot be made.
std::string DiscShrinkerFolder();

// --- The download page ---
// Only http:// and https:// addresses with a host part and none of the characters an address
// never holds unencoded (controls, space, non-ASCII, " < > \ ^ ` { | }) count as web addresses.
bool IsWebAddress(const char* address);
// Hands a web address as one argument to the desktop's opener (xdg-open), without a shell; any
// other text is refused with a log line. True when the opener was started.
bool OpenWebAddress(const char* address);
// The opener started for OpenWebAddress (tests replace it; null: xdg-open).
using WebOpener = bool (*)(const char* program, const char* address);
void SetWebOpener(WebOpener opener);
