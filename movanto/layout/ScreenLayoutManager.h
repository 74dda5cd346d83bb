// The one screen layout manager: every registered layout window, every layout of the main screen,
// the selected layout per number, the active number, and the application of a layout to the
// windows (existence, visibility, maximised state, style and place).
#pragma once

#include "layout/Layout.h"
#include "layout/LayoutWnd.h"

#include <list>
#include <map>
#include <vector>

#define LAYOUT_APPLY_FORCE 0x001u
#define LAYOUT_APPLY_HIDE_FIRST 0x002u
#define LAYOUT_APPLY_KEEP_HIDDEN 0x004u
#define LAYOUT_APPLY_MAINFRAME_AS_OTHERS 0x008u
#define LAYOUT_APPLY_UPDATE_WINDOWS 0x010u
#define LAYOUT_APPLY_NO_CREATE 0x040u
#define LAYOUT_APPLY_NO_SHOW 0x080u
#define LAYOUT_APPLY_CHANGED 0x200u
#define LAYOUT_APPLY_LOCK_UPDATE 0x400u
#define LAYOUT_APPLY_ALT_CALCULATION 0x800u

struct tLayoutApplyRequest {
    uint32_t windows;
    uint32_t options;
    DWORD applyFlags;
    uint32_t maximize;
    uint32_t restore;
};

struct _tLayoutDescriptionBlock {
    int32_t count;
    _tLayoutDescription descriptions[10];
};

class CScreenLayoutManager {
public:
    CScreenLayoutManager();
    virtual ~CScreenLayoutManager();
    CScreenLayoutManager(const CScreenLayoutManager&) = delete;
    CScreenLayoutManager& operator=(const CScreenLayoutManager&) = delete;

    void Init(const _tLayoutDescriptionBlock* block, tLayoutNumber initialNumber);
    CLayout* AddLayout(const _tLayoutDescription* description, bool builtIn);
    void LoadLayouts(DWORD location);
    void SaveLayouts(DWORD location);
    void RegisterCreationEntry(const CLayoutWndManager::_creationEntry& entry);

    CLayout* FindLayout(tLayoutNumber number);
    void SelectLayout(CLayout* layout, tLayoutNumber number);
    void SetActiveLayoutNumber(tLayoutNumber number);
    bool ResetActiveLayout(const char* name);
    void ApplyLayoutState(tLayoutApplyRequest request);
    void RecalculateLayout(bool force);
    void ToggleWindows(uint32_t ids);

    CLayout* GetActiveLayout() { return FindLayout(m_activeNumber); }
    uint32_t GetActiveWindows();
    uint32_t GetActiveOptions();
    uint32_t GetActiveMaximizedWindows();
    bool SetActiveWindows(uint32_t set);
    bool GetLayoutWindowRect(tLayoutWndID id, RECT* rect, DWORD flags);

    void AddWindow(CLayoutWnd* window);
    void RemoveWindow(CLayoutWnd* window);
    CLayoutWnd* FindWindow(tLayoutWndID id) const;
    bool IsRegistered(const CLayoutWnd* window) const;
    const std::vector<CLayoutWnd*>& GetWindows() const { return m_windows; }
    const std::list<CLayout*>& GetLayouts() const { return m_layouts; }
    void StoreWindowRect(tLayoutWndID id, const RECT& rect, DWORD flags);
    void SetWindowRectLinked(tLayoutWndID id, const RECT& rect, DWORD flags);
    int EnablePositionSaving(int value);
    bool SetActiveFrame(CWnd* window);
    CLayoutWnd* GetActiveFrame() const { return m_activeFrame; }
    void StoreStackingOrder();
    bool AreAllLayoutWindowsPresent();
    void SetStateBits(int set, int clear) { m_stateBits = set | (m_stateBits & ~clear); }
    int GetStateBits() const { return m_stateBits; }
    void SetWaitForAllWindows(bool wait) { m_waitForAllWindows = wait ? 1 : 0; }

    // The application's start-up. Until the main frame and its windows exist every application
    // keeps all windows hidden, the main frame too, and until the start-up ends a window shows
    // only once every window of the active layout is there.
    void BeginStartUp();
    // The main frame and its windows exist: the active layout is applied a first time, creating
    // the windows it shows that nothing has opened and placing them.
    void ApplyStartUpLayout();
    // The start-up has ended: the windows of the active layout that are there are shown.
    void EndStartUp();

    tLayoutNumber GetActiveLayoutNumber() const { return m_activeNumber; }
    tLayoutNumber GetPreviousLayoutNumber() const { return m_previousNumber; }
    tLayoutNumber GetReturnLayoutNumber() const { return m_returnNumber; }
    void SetReturnLayoutNumber(tLayoutNumber number) { m_returnNumber = number; }
    DWORD GetApplyFlags() const { return m_applyFlags; }
    bool IsBusy() const { return m_busy != 0; }

private:
    CLayout* SwitchLayoutType(tLayoutApplyRequest& request, uint32_t oldWindows, uint32_t requestedOptions,
                              uint32_t oldOptions);
    CLayout* SelectTwinLayout(CLayout* active);
    void CreateAndDestroyWindows(uint32_t windows, CLayout* layout);
    void PrepareWindowForLayout(CLayoutWnd* window, uint32_t windows, uint32_t options, bool maximized);
    void ShowWindowForLayout(CLayoutWnd* window, CLayout* layout, uint32_t windows, bool maximized);
    void ApplyMaximizedWindows(CLayout* layout, uint32_t maximized);
    bool MainFrameException(CLayoutWnd* window, uint32_t windows) const;
    void CreateLayoutWindowFromEntry(const CLayoutWndManager::_creationEntry& entry);

    std::vector<CLayoutWnd*> m_windows;
    std::list<CLayout*> m_layouts;
    std::map<long, CLayout*> m_selection;
    tLayoutNumber m_activeNumber = LAYOUT_NUM_DEFAULT;
    tLayoutNumber m_previousNumber = LAYOUT_NUM_DEFAULT;
    tLayoutNumber m_returnNumber = LAYOUT_NUM_DEFAULT;
    std::map<tLayoutWndID, CLayoutWndManager::_creationEntry> m_creation;
    CLayoutWnd* m_activeFrame = nullptr;
    BYTE m_waitForAllWindows = 0;
    int m_positionSavingValue = 1;
    int m_stateBits = 0;
    DWORD m_applyFlags = 0;
    BYTE m_busy = 0;
};
