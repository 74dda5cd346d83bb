// The network-independent half of a DVB receiver's controller: the received channel data of one
// device (transponders, programmes, channel order, favourites), the current tuning, the
// transponder list of a search, the channel switch with its choice of the fast path (retune or
// new PIDs, writer restarted) or a graph rebuilt for TV or radio, and the audio stream choice.
// The BDA receiver (BdaCaptureCtrl.h) builds the graph, tunes and records through the hooks
// below. GUI thread only.
#pragma once

#include "capture/DSCaptureCtrl.h"
#include "television/DvbChannelArchive.h"
#include "television/DvbTypes.h"
#include "television/TransponderLists.h"

#include <cstdint>
#include <vector>

class CMPEGMuxExport;
class ChannelStore;
class CChannelPropertyPage_DVB;
struct CHANNEL_LIST_ENTRY;
struct IWOXInviteVideoExport;

// Bits of the recorder's option word "VidRecFlags" ("Video Settings", default 0x4A0).
constexpr uint32_t kVidRecPreferAc3 = 0x800;
constexpr uint32_t kVidRecRebuildOnSwitch = 0x2000;
uint32_t DvbRecorderFlags();

// The stream tests: video for stream types 1, 2, 27; audio for 3, 4, or 6 of kind 2 (AC-3).
inline bool IsDvbVideoStream(const DVB_SERVICE& s) {
    return s.streamType == 1 || s.streamType == 2 || s.streamType == 27;
}
inline bool IsDvbAc3Stream(const DVB_SERVICE& s) {
    return s.streamType == 6 && s.kind == 2;
}
inline bool IsDvbAudioStream(const DVB_SERVICE& s) {
    return s.streamType == 3 || s.streamType == 4 || IsDvbAc3Stream(s);
}

class CDVBCaptureController : public CDirectShowController {
public:
    CDVBCaptureController(const char* name, IUnknown* outer, HRESULT* result);
    ~CDVBCaptureController() override;

    // The table's operations a DVB device answers itself.
    STDMETHODIMP_(int) IsAnalogDevice() override { return 0; }
    // Switches to the channel at that position of the channel order.
    STDMETHODIMP SetTunerChannel(long orderIndex) override;
    STDMETHODIMP ExportChannelArchive(const char* path) override;
    STDMETHODIMP_(int) IsChannelArchiveFile(const char* path) override;

    // The DVB operations; the BDA receiver gives them their work.
    virtual HRESULT ScanTransponder(int* found) {
        if (found)
            *found = 0;
        return S_OK;
    }
    // Tunes the next transponder of the transponder list into the current tuning; 0 past its end.
    virtual int NextTransponder();
    // The search's start over the transponder list: with clear, the user is asked before known
    // channels are deleted ("Supprimer" alone deletes them); E_FAIL without transponders or when
    // the user cancels.
    virtual HRESULT StartChannelSearch(int clear);
    virtual long GetSignalQuality() { return 0; }
    virtual long GetSignalStrength() { return 0; }
    virtual HRESULT SetPids(int /*videoPid*/, int /*audioPid*/) { return S_OK; }
    virtual void EndTempEventThread() {}
    // The retune to the current tuning (a built graph).
    virtual HRESULT UpdateDeviceSettings() { return S_OK; }
    // The graph stopped, built again for mode 1 (TV) or 2 (radio) and run.
    virtual HRESULT RebuildGraph(int /*mode*/) { return E_NOTIMPL; }

    int LoadChannelArchive();
    bool SaveChannelArchive(const char* path);

    // The device's network type into out (0 without device); 0.
    int GetTunerKind(int* out) const;
    bool GetProgramByIndex(DVB_PROGRAM** out, int ti, int pi) const;
    bool GetProgramAt(DVB_PROGRAM** out, int orderIndex) const;
    bool GetFavouriteProgramAt(DVB_PROGRAM** out, int favIndex) const;
    int GetTransponderCount() const { return static_cast<int>(m_transponderList.size()); }
    int GetProgramCount() const;
    void GetTuningParams(DVB_TUNING_PARAMS* out) const;
    // With applyToAll, words 1, 3, 5, 6, 18 to 21 of src go to every transponder first.
    void SetTuningParams(const DVB_TUNING_PARAMS* src, int applyToAll);
    void ClearChannels();
    void DeletePrograms(DVB_STREAM_INFO* transponder);
    // After a fresh search: by provider, TV before radio, then name (all case-insensitive).
    void SortChannelOrder();
    void SwitchToChannel(int orderIndex, bool fromSelection, int third = 0);
    // The current programme's PIDs (its first AC-3 stream when Dolby Digital is preferred) mapped.
    HRESULT ApplyPids();
    bool HasCurrentChannelAC3StreamSelected() const;
    // The audio stream the user chose by PID: a change between MPEG audio and AC-3 switches the
    // channel again, another MPEG stream only remaps the PIDs.
    void SelectAudioStream(int pid);
    // The audio list: ("Audio %d%s", PID) per audio stream, and the position to select (-1 none).
    std::vector<std::pair<CString, int>> AudioStreamItems(int* selected) const;

    // ---- the channel list of the active recorder ----
    // The store the device's channels are shown in (null: none; favourites, guide flags and the
    // tree then change nothing). Not owned.
    void SetChannelList(::ChannelStore* store) { m_channelList = store; }
    ::ChannelStore* ChannelList() const { return m_channelList; }
    // The identity the store knows this controller by (its tuner interface).
    IUnknown* TunerIdentity() { return reinterpret_cast<IUnknown*>(static_cast<IWOXTuner*>(this)); }
    CHANNEL_LIST_ENTRY* DeviceEntry();
    // The channel becomes a favourite (1) or stops being one (0); null: the store's current channel.
    int ToggleFavourite(CHANNEL_LIST_ENTRY* entry);
    // The guide information of the channel on (2) or off (0); null: the store's current channel.
    int ToggleGuideInfo(CHANNEL_LIST_ENTRY* entry);
    // The device's channels in the store again: favourites folder, bouquets, channels (from the
    // channel order with useOrderList).
    void BuildChannelTree(int first, int second, int sortAfterScan, int useOrderList);
    // The channels of the current device whose names start with prefix (any case) added to the
    // list box (text the name, data the entry); the list's item count.
    int FindChannelsByPrefix(const char* prefix, HWND listBox);
    // The networks of the device's network list into the combo box (data: the network index).
    void FillNetworkCombo(HWND combo, int filter);
    // The current programme's audio streams into the combo box (data: the PID).
    void FillAudioCombo(HWND combo);
    // Makes the network current and reads its transponders (a ".conf" network imports its list
    // when the device has no channels or the user agrees).
    int SelectNetwork(int network);
    // The next LNB input's network of a satellite search (1), or none left (0).
    int NextLnbNetwork();
    // The default channel list of satellite position index (0 to 3) becomes the device's archive
    // (a copy put in its place, so the old one stays when it fails) and is loaded; 0 when the
    // default list is missing or no archive.
    int LoadDefaultSatelliteList(int index);
    // A channel archive or a VDR channels.conf replaces the device's channels (E_FAIL: nothing changed).
    HRESULT ImportChannelList(const char* path);
    int NetworkIndex() const { return m_network; }
    int NetworkToRestore() const { return m_networkToRestore; }
    void SetNetworkToRestore(int network) { m_networkToRestore = network; }
    int FreshScan() const { return m_freshScan; }
    const std::vector<DVB_PROGRAM*>& FoundPrograms() const { return m_found; }
    CChannelPropertyPage_DVB* ScanPage() const { return m_scanPage; }

    // IWOXTuner as the DVB devices answer it: the channel chosen in the list, the scan state
    // (begin, end; the state read back and, with flag 1, the tuned transponder scanned, the new
    // channels' count in the record's last word), the scan page of the network type.
    STDMETHODIMP SelectChannelEntry(const ChannelSelection* selection) override;
    STDMETHODIMP ControlChannelScan(const TunerScanCommand* command, int32_t value) override;
    STDMETHODIMP GetTuningState(TunerTuningState* state, int32_t advance) override;
    STDMETHODIMP ShowChannelPage(const ChannelPageRequest* request) override;
    // The LNB dialog (the satellite page's "Configuration multi-LNB").
    using CDirectShowController::ShowDriverDialog;
    STDMETHODIMP ShowDriverDialog(HWND window, int which) override;
    int DvbScanState() const { return m_dvbScanState; }

    static int CountVideoStreams(const DVB_PROGRAM* program);
    static int CountAudioStreams(const DVB_PROGRAM* program);
    int CountVideoStreamsAt(int orderIndex) const;
    int CountAudioStreamsAt(int orderIndex) const;
    int IsScrambledAt(int orderIndex) const;
    int IsRecordGraph() const { return m_graphState == 2; }
    // The writer has an open file and has written more than 1024000 bytes.
    int HasRecordedData() const;

    DvbChannelData& Channels() { return m_dvb; }
    const DvbChannelData& Channels() const { return m_dvb; }
    int NetworkType() const { return m_dvb.networkType; }
    void SetNetworkType(int type) { m_dvb.networkType = type; }
    int GraphMode() const { return m_graphMode; }
    int GraphState() const { return m_graphState; }
    int AudioPidInUse() const { return m_audioPidInUse; }
    int VideoPidInUse() const { return m_videoPidInUse; }
    const CString& ArchivePath() const { return m_archivePath; }
    void SetArchivePath(const char* path) { m_archivePath = path; }
    std::vector<TRANSPONDER_INFO>& TransponderList() { return m_transponderList; }
    void SetScanPosition(int position) { m_scanPosition = position; }
    void SetFreshScan(int fresh) { m_freshScan = fresh; }

protected:
    // The fast path's writer start after a switch (no file; TV multiplexed or radio audio alone).
    void RestartWriter(bool tv);

    DvbChannelData m_dvb;
    DVB_TUNING_PARAMS m_tuning;
    std::vector<TRANSPONDER_INFO> m_transponderList;
    int m_network = -1;
    int m_scanPosition = -1;
    int m_graphMode = 0;  // 1 TV, 2 radio
    int m_graphState = 0; // 1 preview built, 2 record built
    int m_freshScan = 0;
    int m_searchRunning = 0;
    int m_audioPidInUse = -1;
    int m_videoPidInUse = -1;
    CString m_archivePath;
    ::ChannelStore* m_channelList = nullptr;
    NetworkSelection m_selection;
    int m_networkToRestore = -1;
    int m_dvbScanState = 0;
    int m_scanValue = 0;
    std::vector<DVB_PROGRAM*> m_found; // the programmes the last scan added
    CChannelPropertyPage_DVB* m_scanPage = nullptr;
    // The multiplex writer of the graph, its control and the exporter it feeds.
    IBaseFilter* m_muxWriter = nullptr;
    IWOXInviteVideoExport* m_muxControl = nullptr;
    CMPEGMuxExport* m_muxExport = nullptr;
};
