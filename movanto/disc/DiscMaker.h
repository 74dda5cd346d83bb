// The program's side of the disc-maker component "discwright.dll": binding at start-up, the init
// block and the table of host callbacks, the burn screen's edit tab, the work state and the exit.
// Without the component every entry here does nothing and the program runs without disc authoring.
#pragma once

#include "model/records/ProjektInfo.h"

#include "discwright.h"

#include <windows.h>

#include <cstdint>

// Start-up binding: 1 when bound or absent, 0 when refused (missing or failing InitDMDLL, too old).
int LoadDiscMakerComponent(ProjektInfo* arrangement);
// The buffered conversion (callback 48) offered at the next binding whatever "Special"
// "UseDp4BufferBurn" says (the headless tool, which has no settings file); 0 the setting rules.
void OfferBufferedConversion(int on);
// Exit: hides and destroys the edit tab, deletes the disc, ExitDMDLL.
void ExitDiscMakerComponent();
// Frees the component; the program has no current disc project from then on. 1, or 0 when
// nothing was loaded.
int UnloadDiscMakerComponent();

bool IsDiscMakerLoaded();
// True while the component works (GetWorkState 1).
bool IsDiscMakerWorking();

void ShowDiscEditTab(int skin);
HRESULT ShowDiscEditTabForMode(int skin, uint32_t mode, int32_t extra);
// The burn screen: 1 entered, 0 not (the frame stays on its tab).
int EnterDiscScreen(int flag);
int EnterDiscScreenForMode(ProjektInfo* arrangement, int flag, uint32_t mode, int32_t extra);
// Hands the component the edit tab's hide record; 0 without the export.
int HideDiscEditTab();
void CloseDiscEditTab(bool destroy);
void NotifyDiscMakerWindowMoved(int32_t x, int32_t y, int32_t dx, int32_t dy);
// Check box "advanced mode": redraws a shown edit tab in the new mode.
void SetAdvancedMode(bool on);
bool IsAdvancedMode();
// The edit tab's parent window, null before the first entry into the burn screen.
HWND GetDiscEditTabWindow();
// True while the main frame shows the burn screen (screen mode 2). Tests may answer in its place
// (null: the main frame answers again).
bool IsBurnScreenShown();
void SetBurnScreenQuery(bool (*query)());

// For the time of a change of the disc project: while the burn screen shows the component's edit
// tab, the tab is hidden, and at the end shown again with its window. Nested ones leave it to the
// outermost.
class DiscEditTabAway {
public:
    DiscEditTabAway();
    ~DiscEditTabAway();
    DiscEditTabAway(const DiscEditTabAway&) = delete;
    DiscEditTabAway& operator=(const DiscEditTabAway&) = delete;

private:
    bool m_hidden = false;
};

// Looks an export of the bound component up; null without the component or the export.
void* FindDiscMakerExport(const char* name);
template <typename F> F DiscMakerExport(const char* name) {
    return reinterpret_cast<F>(FindDiscMakerExport(name));
}

// Logs on the disc host's channel "Export: DiscMaker" with the prefix "DiskMaker: ".
void LogDiscMaker(const char* format, ...);
// For the conversion callbacks: a non-negative code becomes E_FAIL; logged with the text.
HRESULT LogDiscMakerException(HRESULT code, const char* info, const char* text);

// The component's disc for the disc project: created, the arrangement added, the stored type
// applied and the video norm sent. The new handle, 0 on failure.
uint32_t CreateDiscForProject(ProjektInfo* arrangement, const char* name);

// The chapter-step mode the playback timers read while the component previews (0 off).
int32_t GetChapterStepMode();

// The callbacks handed to the component, for the tests: the filled table and init block as at
// the last binding (cbSize 0 before).
const DiscMakerCallbackTable& GetDiscMakerCallbackTable();
// Builds the table (index 48 only with the buffer-burn setting above 0).
void FillDiscMakerCallbackTable(DiscMakerCallbackTable* table, int bufferBurn);

// Connects the disc host to the shell: the start-up step, the exit step and the idle gate.
void RegisterDiscHostServices();
void UnregisterDiscHostServices();
