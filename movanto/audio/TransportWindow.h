// The transport control window: the strip of skinned controls under the video monitor (play,
// stop, record, wind and cursor buttons, in and out points, the take button with its menu, the
// shuttle and jog bands, the position slider, the time display and the buttons that take a
// previewed file into the arrangement). CNewZavirWindowBase creates the controls from a fixed
// table and a skin description, places them for the current window size, paints the window
// background and routes their commands (TransportWindowCommands.cpp). The video monitor's
// windows derive from it and supply the host window, the skin file and section and the
// re-layout. GUI thread only.
#pragma once

#include "audio/Forward.h"
#include "audio/TransportBroadcast.h"

#include "SOLEN/QV_Fader.h"
#include "SOLEN/QV_Static.h"
#include "SOLEN/QV_UniButton.h"
#include <afx.h>
#include <afxwin.h>
#include <win32/commctrl.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

class CWOX_DIB;
class CDIB;
class CCmdUI;
struct AFX_CMDHANDLERINFO;

// Kinds of the control table.
enum : int32_t {
    ZAVIR_KIND_BUTTON = 1,
    ZAVIR_KIND_JOG = 2,
    ZAVIR_KIND_SHUTTLE = 3,
    ZAVIR_KIND_SLIDER = 4,
    ZAVIR_KIND_TIME = 5,
};
// Flag bits of the control table.
enum : uint32_t {
    ZAVIR_FLAG_EXTENDED_ONLY = 0x1,
    ZAVIR_FLAG_TEXT = 0x2,
    ZAVIR_FLAG_POSITION_DEPENDENT = 0x4,
    ZAVIR_FLAG_SPEED_TIP = 0x8,
    ZAVIR_FLAG_NO_UPDATE_FORWARD = 0x10,
};

struct ZavirControlEntry {
    char name[65];
    uint32_t id;
    int32_t kind;
    uint32_t flags;
    uint32_t command; // 0: none
    uint32_t second;  // 0: none
};

// The control table (ends with an entry whose name is empty).
extern const ZavirControlEntry g_ZavirControls[];
const ZavirControlEntry* FindZavirControl(uint32_t id);
const ZavirControlEntry* FindZavirControl(const char* name);

// Skin value forms. A rectangle "%d,%d,%d,%d" (left, top, w, h) gives right = left + w + 1 and
// bottom = top + h + 1; a text under 7 characters (or not four numbers) gives the default.
RECT ParseZavirRect(const char* text, const RECT& defaultRect);
// The run of leading decimal digits (no sign; 0 when the text starts with another character).
int ParseSkinInt(const char* text);
// "%d,%d,%d", each limited to 0 .. 255; the default when not three numbers.
COLORREF ParseSkinColor(const char* text, COLORREF defaultColour);

// What the layout formula needs of one control's skin entries.
struct ZavirPlacement {
    RECT design{};      // the control's design rectangle (empty: not placed)
    POINT offset{};     // ".offset"
    int alignLeft = 0;  // ".align_left"
    int alignRight = 0; // ".align_right"
    bool hasFullHoriz = false;
    int marginLeft = 0; // ".fullhoriz" margins
    int marginRight = 0;
};
// The control's rectangle in the client rectangle c for the window's design rectangle d.
RECT ComputeZavirRect(const ZavirPlacement& placement, const RECT& c, const RECT& d);

// Extended mode (false at start); shown only while the main screen mode is not 0.
void SetZavirExtendedMode(bool on);
bool GetZavirExtendedMode();
bool IsExtended();

// The last command of the monitor menu that a transport window forwarded (0 at start).
int32_t GetLastTakeCommand();
void SetLastTakeCommand(int32_t command);

// The missing-value sentinel of the skin cache.
extern const char* const kZavirSkinSentinel;

class CNewZavirWindowBase {
public:
    CNewZavirWindowBase();
    virtual ~CNewZavirWindowBase();
    CNewZavirWindowBase(const CNewZavirWindowBase&) = delete;
    CNewZavirWindowBase& operator=(const CNewZavirWindowBase&) = delete;

    // Slots in order.
    virtual CWnd* GetHostWindow() = 0;
    virtual void GetSkinSource(CString& iniFile, CString& section) = 0;
    virtual int GetClientWidth();
    virtual void RelayoutHost() {}
    virtual void SetVisible(bool visible);
    virtual void Layout(CWnd* only);
    virtual bool IsWindowActive() { return true; }
    // The rectangle the controls are laid out in (host client coordinates) and the host's
    // whole client rectangle.
    virtual void GetClientRects(RECT* layout, RECT* client);
    virtual void GetTimeRange(double* start, double* end);
    virtual bool CreateControls();
    virtual void Relayout() { Layout(nullptr); }
    virtual void PaintBackground(CDC* dc);
    // Command and command-update routing of the controls (TransportWindowCommands.cpp).
    virtual BOOL OnCmdMsg(int* id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo, int* result);
    virtual int ReservedSlot() { return 0; }
    virtual void ToggleExtended();
    virtual bool QueryPreviewState(int* /*state*/) { return false; }

    // Skin values.
    CString GetSkinValue(const char* key, const char* defaultText);
    int GetSkinInt(const char* key, int defaultValue);
    RECT GetZavirSkinRect(const char* key, const RECT& defaultRect);
    COLORREF GetSkinColor(const char* key, COLORREF defaultColour);
    // Replaces the path (at most 260 characters) by its skin variant when one exists.
    void ApplySkinToPath(char* path);
    // Forgets every cached value (a changed skin file).
    void ForgetSkinCache() { m_skinCache.clear(); }
    size_t SkinCacheSize() const { return m_skinCache.size(); }

    // The placement entries of a control from the skin.
    ZavirPlacement ReadPlacement(const ZavirControlEntry& entry);
    // The control window of a table entry, or null.
    HWND GetControlWindow(uint32_t id);
    bool IsVisible() const { return m_visible; }
    bool ControlsCreated() const { return m_controlsCreated; }
    const CWOX_DIB* GetBackgroundPicture() const { return m_background.get(); }

    // Every live window.
    static const std::set<CNewZavirWindowBase*>& Registry();

    // Command handlers (TransportWindowCommands.cpp).
    virtual void OnUpdateExtendedButtons(CCmdUI* cmdUI);
    virtual void OnUpdateShuttleDependentButton(CCmdUI* cmdUI);
    virtual void OnUpdateRecord(CCmdUI* cmdUI);
    virtual void OnSliderPressed();
    virtual void OnSliderMoved(int value);
    virtual void OnSliderReleased();
    virtual void OnUpdateSlider(CCmdUI* cmdUI);
    virtual void OnUpdateInOutButtons(CCmdUI* cmdUI);
    virtual void OnUpdateTimeDisplay(CCmdUI* cmdUI);
    // The take button repeats the last take command through the host's command routing.
    virtual void OnTakeButton();
    virtual void OnUpdateTakeButton(CCmdUI* cmdUI);
    virtual void OnUpdateExplorerButtons(CCmdUI* cmdUI);
    // Shows the one insert button of the arranger's insert mode (in extended mode).
    virtual void OnUpdateFileToArrangementButtons(CCmdUI* cmdUI);
    // Pauses a previewed file and shows the monitor menu under the take-menu button.
    virtual void OnTakeMenu();
    // The tool tip's text request for a control window: true when the control has a text.
    virtual bool OnToolTipText(HWND control, NMTTDISPINFO* info);
    // The main frame's insert-mode menu under the file-to-arrangement button.
    virtual void OnInsertModeMenu();
    virtual void OnUpdateDocumentButton(CCmdUI* cmdUI);
    // Places the full-screen button and checks it while the monitor shows full screen.
    virtual void OnUpdateFullScreenButton(CCmdUI* cmdUI);
    // Selects the object before or after the current one of the current arrangement (with an
    // update request: enables it while there is one).
    void SelectNeighbourObject(bool next, CCmdUI* cmdUI);

    // The held-button tool tip (shown after the pointer rests for two update requests).
    bool IsHoldTipShown() const { return m_holdTipShown; }
    const CString& GetHoldTipText() const { return m_holdTipText; }

    // The slider value of the current position (0 .. 32000).
    int SliderValueOfPosition();

protected:
    // Enters a created control in the host's control map (nothing here).
    virtual void AddToControlMap(CWnd* /*control*/) {}
    bool CreateControl(const ZavirControlEntry& entry, const RECT& design, const CDIB* sheets[4]);
    QV_Fader* GetSlider();
    // The hide-show rules of a control's update request.
    void ApplyHideShow(const ZavirControlEntry& entry, HWND control);
    void UpdateHoldToolTip(bool show);
    // A control's rectangle in screen coordinates (empty without the control).
    RECT ControlScreenRect(uint32_t id);

    std::unique_ptr<CWOX_DIB> m_background;
    bool m_visible = true;
    std::unordered_map<std::string, std::string> m_skinCache;
    bool m_controlsCreated = false;
    bool m_createdFlag = true; // false after the controls were created

    // The held-button tool tip: where the pointer and the text were at the last update, how many
    // updates it rested, and whether the tip shows.
    POINT m_holdTipCursor{-1, -1};
    CString m_holdTipText;
    int m_holdTipRest = 0;
    bool m_holdTipShown = false;

private:
    std::string LookUpSection(const CString& ini, const CString& section, const char* key);
};
