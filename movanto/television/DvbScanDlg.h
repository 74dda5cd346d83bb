// The channel pages of a DVB device, shown in the settings pane of the channel list window: the
// channel search (automatic over a network's transponders, or on one transponder typed in), the
// tuning and signal of the current channel, the channel list's favourites, guide flags, order and
// alphabetical listing, the audio stream, the station search by name and the import and export
// of channel lists. One page per network type (cable, satellite, terrestrial) over a common base.
// GUI thread only.
#pragma once

#include "WOXGuiLibraries/woxgui/Source/WOXRuviBeautyDialog.h"

#include <afxwin.h>

#include <cstdint>

class CDVBCaptureController;
class CVCRChannelList;
struct CHANNEL_LIST_ENTRY;

#define IDD_DVB_SCAN_SATELLITE 6785
#define IDD_DVB_SCAN_TERRESTRIAL 6786
#define IDD_DVB_SCAN_CABLE 6787

// The station search's result list: the arrow keys move in it without tuning, Enter and Escape
// act, every other key goes to the search text.
class CDVBsearch_WOX_ListBox : public CListBox {
public:
    int m_skip = 0; // set while the arrow keys move in the list
    CWnd* m_page = nullptr;
    BOOL PreTranslateMessage(MSG* msg) override;
};

class CChannelPropertyPage_DVB : public CWOXRuvi_BeautyDialog {
public:
    enum : int {
        kSearch = 5151,
        kManual = 5281,
        kNetwork = 5282,
        kFrequency = 199,
        kSymbolRate = 192,
        kCodeRate = 5285,
        kPolarisation = 5286,
        kBandwidth = 5287,
        kInversion = 5468,
        kModulation = 5470,
        kAudio = 5382,
        kAudioLabel = 5387,
        kQuality = 5546,
        kStrength = 5547,
        kProgress = 4215,
        kResult = 6763,
        kSortGroup = 5849,
        kUp = 5847,
        kDown = 5848,
        kFavourite = 5394,
        kGuideInfo = 5677,
        kAlphabetical = 6041,
        kLnb = 5442,
        kStationText = 6042,
        kStationList = 6043,
        kImport = 8066,
        kExport = 8067,
    };
    enum : UINT_PTR { kMeterTimer = 2053, kSearchTimer = 2065, kRepeatTimer = 2087 };
    enum : uint16_t { kIdle = 0, kStarted = 1, kSearching = 2, kEnding = 3 };

    CChannelPropertyPage_DVB(UINT templateId, CDVBCaptureController* controller, CWnd* parent);
    ~CChannelPropertyPage_DVB() override;

    virtual void ShowChannel(CHANNEL_LIST_ENTRY* entry);
    virtual void ShowTuningParameters(CHANNEL_LIST_ENTRY* entry);
    virtual void UpdateControls();
    virtual HRESULT ScanStep() { return E_FAIL; }
    virtual HRESULT StartSearch();
    void StopSearch(int keepOrder);

    // The commands, callable while the window exists.
    void OnSearchCommand();
    void OnSearchTick();
    void OnMovePressed(bool up);
    void OnRepeatTick();
    void OnMoveCommand(bool up);
    void OnStationText();
    void OnStationChosen();
    void OnFavourite();
    void OnGuideInfo();
    void OnAlphabetical();
    void OnManualToggled();
    void OnNetworkChosen();
    void OnModulationChosen();
    void OnAudioChosen();
    void OnImport();
    void OnExport();
    // The import of a channel list file (8071 shown when it cannot be read) and the export of the
    // channel order and favourites as the channel list shows them.
    BOOL ImportFrom(const char* path);
    BOOL ExportTo(const char* path);
    void HideStationList();

    uint16_t SearchState() const { return m_state; }
    int RepeatCounter() const { return m_repeat; }
    CDVBsearch_WOX_ListBox* StationList() { return m_list; }
    CDVBCaptureController* Controller() const { return m_controller; }
    // The interval of the move buttons' next repeat after a tick with that counter.
    static UINT RepeatIntervalMs(int counterBefore);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override {}
    void OnCancel() override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Loads the page's skin; false when it cannot be loaded (the page then stays plain).
    bool LoadPageSkin(const char* file);
    // The parent channel list window, or null.
    CVCRChannelList* ChannelListWindow() const;
    void SetPressed(int id, bool pressed);
    bool IsManual();
    void EnableItem(int id, bool on);
    void ShowItem(int id, bool on);
    int NumberOf(int id);

    uint16_t m_state = kIdle;
    CDVBCaptureController* m_controller;
    CDVBsearch_WOX_ListBox* m_list = nullptr;
    int m_repeat = 0;
    int m_progress = 0;
};

class CChannelPropertyPage_DVBC : public CChannelPropertyPage_DVB {
public:
    CChannelPropertyPage_DVBC(CDVBCaptureController* controller, CWnd* parent)
        : CChannelPropertyPage_DVB(IDD_DVB_SCAN_CABLE, controller, parent) {}
    void UpdateControls() override;
    HRESULT ScanStep() override;

protected:
    BOOL OnInitDialog() override;
};

class CChannelPropertyPage_DVBS : public CChannelPropertyPage_DVB {
public:
    CChannelPropertyPage_DVBS(CDVBCaptureController* controller, CWnd* parent)
        : CChannelPropertyPage_DVB(IDD_DVB_SCAN_SATELLITE, controller, parent) {}
    void UpdateControls() override;
    HRESULT ScanStep() override;
    HRESULT StartSearch() override;

protected:
    BOOL OnInitDialog() override;
};

class CChannelPropertyPage_DVBT : public CChannelPropertyPage_DVB {
public:
    CChannelPropertyPage_DVBT(CDVBCaptureController* controller, CWnd* parent)
        : CChannelPropertyPage_DVB(IDD_DVB_SCAN_TERRESTRIAL, controller, parent) {}
    void UpdateControls() override;
    HRESULT ScanStep() override;

protected:
    BOOL OnInitDialog() override;
};

// The page of the controller's network type, created as a child of parent; null for a device
// of no network type or when the window cannot be made.
CChannelPropertyPage_DVB* CreateDvbScanPage(CDVBCaptureController* controller, CWnd* parent);
// The three pages' templates (registered once).
void RegisterDvbScanTemplates();
