// The channel page of an analogue tuner channel: it searches the stations of the tuner (the
// controller's step-by-step search, polled every second, progress to exactly 100), names,
// fine-tunes and numbers the channel shown, adds and removes stations, and imports and exports
// station lists (".dat"). A skinned dialog, child of the window that hosts it. GUI thread only.
#pragma once

#include "capture/ChannelStore.h"

#include "WOXRuviBeautyDialog.h"

#include <vector>

class CDirectShowController;

class CChannelPropertyPage_Analog : public CWOXRuvi_BeautyDialog {
public:
    static constexpr UINT kTemplate = 6783;
    static constexpr const char* kSkinFile = "vcr\\CChannelPropertyPage_Analog.ini";
    static constexpr UINT_PTR kSearchTimer = 2065;
    enum : int {
        kUp = 4200,
        kDown = 4202,
        kAdd = 4211,
        kRemove = 4212,
        kSearch = 4213,
        kProgress = 4215,
        kFineTuneCheck = 4220,
        kInputType = 4228,
        kChannelNumber = 6768,
        kHidden = 6769,
        kCountry = 6770,
        kStationName = 6771,
        kEntryName = 6772,
        kFrequency = 7367,
        kFinePlus = 7368,
        kFineMinus = 7369,
        kTunerFrequency = 7370,
        kImport = 8066,
        kExport = 8067,
    };
    // The page's search state.
    enum : uint16_t { kIdle = 0, kStarted = 1, kRunning = 2, kStopAsked = 3, kExternalReset = 4 };

    explicit CChannelPropertyPage_Analog(CDirectShowController* controller, CWnd* parent = nullptr);
    ~CChannelPropertyPage_Analog() override;

    BOOL OnInitDialog() override;
    void ShowEntry(AnalogChannelEntry* entry);
    void OnSearch();
    // One tick of the search timer.
    void OnSearchTick();
    void OnAdd();
    void OnRemove();
    void OnFinePlus() { FineTune(+1); }
    void OnFineMinus() { FineTune(-1); }
    void OnChannelNumber();
    void OnStationChosen();
    void OnImport();
    void OnExport();
    // The station list file the import reads or the export writes (the file box's choice).
    BOOL ImportFrom(const char* path);
    BOOL ExportTo(const char* path);

    uint16_t SearchState() const { return m_state; }
    int Progress() const { return m_progress; }
    const std::vector<ChannelCatalogueEntry>& Catalogue() const { return m_catalogue; }

protected:
    DECLARE_MESSAGE_MAP()
    afx_msg void OnTimer(UINT_PTR id);
    void OnCancel() override {} // Escape is swallowed

private:
    void FineTune(int direction);
    void EnableControls(BOOL enable);
    void ShowFrequency();

    uint16_t m_state = kIdle;
    int m_progress = 0;
    CDirectShowController* m_controller;
    AnalogChannelEntry* m_entry = nullptr;
    std::vector<ChannelCatalogueEntry> m_catalogue;
};

void RegisterChannelPageTemplate();
