// "Enregistrement DV": the DV camcorder's record dialog. The user picks the device, runs its tape
// transport, seeks to a typed time code, watches the position as time code and track number,
// and records takes from the tape (a type-1 DV AVI each, with a separate wave file when asked).
// The takes stay on disk when the dialog closes. GUI thread only.
#pragma once

#include "WOXGuiLibraries/woxgui/Source/WOXRuviBeautyDialog.h"
#include "capture/DVBatchRecorder.h"
#include "capture/DVRecordList.h"
#include "core/UserInterfaceCallback.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class CDVController;
struct WOXVideoDevice;
class RecordItem;
struct ProjektInfo;

#define IDD_DV_RECORD 2670

// The dialog's controls.
#define IDC_DVREC_DEVICE 812
#define IDC_DVREC_NAME 954
#define IDC_DVREC_FOLDER 955
#define IDC_DVREC_AUDIO_FILE 961
#define IDC_DVREC_AUTO_START 1202
#define IDC_DVREC_RECORD 106
#define IDC_DVREC_STOP_RECORD 110
#define IDC_DVREC_PLAY 197
#define IDC_DVREC_STOP 198
#define IDC_DVREC_REWIND 199
#define IDC_DVREC_WIND 200
#define IDC_DVREC_STEP_BACK 201
#define IDC_DVREC_STEP 202
#define IDC_DVREC_PAUSE 203
#define IDC_DVREC_HOURS 969
#define IDC_DVREC_MINUTES 189
#define IDC_DVREC_SECONDS 970
#define IDC_DVREC_FRAMES 971
#define IDC_DVREC_SEEK 399
#define IDC_DVREC_ATN 953
#define IDC_DVREC_DURATION 963
#define IDC_DVREC_FRAME_COUNT 965
#define IDC_DVREC_NORM 2232
#define IDC_DVREC_PREVIEW_VIDEO 962
#define IDC_DVREC_PREVIEW_AUDIO 956
#define IDC_DVREC_SNAPSHOT 1018
#define IDC_DVREC_PREVIEW_AREA 1250
#define IDC_DVREC_MARK_START 834
#define IDC_DVREC_MARK_END 835
#define IDC_DVREC_RECORD_LIST 837
#define IDC_DVREC_TYPE_TIMES 8554

// What the dialog hears from the batch and the engine (wParam: the code; 1021 the batch ended).
#define WM_DVREC_ENGINE_CODE 2061
// A take notice (wParam: 0 a take marked, else recorded; lParam: the take), sent so a recorded
// take's scenes are handed over before the batch's next take starts.
#define WM_DVREC_TAKE_RECORDED (WM_USER + 5)
// A take the record list lets go (lParam: the take): S_OK when it and its files are gone.
#define WM_DVREC_REMOVE_TAKE (WM_USER + 6)
// The record list is drawn again.
#define WM_DVREC_REDRAW_LIST (WM_USER + 7)

// How the record list is shown: 0x1 shown, 0x2 hidden, 0x4 the other of the two.
constexpr int kShowRecordList = 0x1;
constexpr int kHideRecordList = 0x2;
constexpr int kToggleRecordList = 0x4;
// Where the record list stands beside the dialog: against its right edge at its top; a dialog
// whose list would run past the screen moves left first, unless both are wider than the screen.
// The dialog's new left edge and the list's rectangle.
struct DvRecordListPlace {
    int dialogLeft;
    RECT list;
};
DvRecordListPlace PlaceDvRecordList(const RECT& dialog, int listWidth, int listHeight, int screenWidth);

// The preview's size in the dialog, in pixels, from the top left of its area.
#define DV_PREVIEW_WIDTH 360
#define DV_PREVIEW_HEIGHT 288

// The transport code of a transport button, 0 for another control.
int DvTransportCodeOfButton(int id);
// The DV devices' combo of a dialog: one line per device 0..count-1, named by nameOf (a device it
// cannot name is left out), the first selected. Without a device the user is told (3330) and the
// dialog ends (false).
bool FillDvDeviceList(CDialog* dialog, int comboId, int count,
                      const std::function<bool(int index, WOXVideoDevice* device)>& nameOf);
// The names the take's video file would clash with: itself and its lettered split names "A".."X".
std::vector<std::string> DvTakeFileNames(const std::string& videoFile);

// The record options of the dialog's boxes: 0x1 video preview, 0x2 sound preview, 0x4 sound
// recording, 0x20 the device started with the take.
uint32_t DvRecordOptions(bool videoPreview, bool soundPreview, bool soundFile, bool autoStart);

class CDVRecord : public CWOXRuvi_BeautyDialog, public CDVBatchRecorder, public CSceneFinderProxy {
public:
    explicit CDVRecord(CWnd* parent);
    ~CDVRecord() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    void OnOK() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnDvTransport(WPARAM code, LPARAM);
    afx_msg LRESULT OnDvSeekAtn(WPARAM atn, LPARAM);
    afx_msg LRESULT OnDvCommand(WPARAM, LPARAM call);
    afx_msg LRESULT OnEngineCode(WPARAM code, LPARAM);
    afx_msg LRESULT OnTakeRecorded(WPARAM mode, LPARAM take);
    afx_msg LRESULT OnRemoveTake(WPARAM, LPARAM take);
    afx_msg LRESULT OnRedrawList(WPARAM, LPARAM);
    afx_msg void OnDestroy();

    const std::vector<RecordItem*>& Takes() const { return m_takes; }
    CDVRecordList* RecordList() const { return m_list; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    // The batch's and the engine's callback: take notices are handed to the dialog's thread.
    struct Callback final : public IWOXUserInterfaceCallback {
        CDVRecord* owner = nullptr;
        STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
        STDMETHODIMP_(ULONG) AddRef() override { return 2; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
        STDMETHODIMP SetStatusText(const char*, int32_t) override { return E_NOTIMPL; }
        STDMETHODIMP OpenProgress(const char*, void*, uint32_t) override { return S_OK; }
        STDMETHODIMP SetProgress(int32_t) override { return S_OK; }
        STDMETHODIMP CloseProgress() override;
        STDMETHODIMP CloseUI() override { return E_NOTIMPL; }
        STDMETHODIMP CheckContinue() override { return E_NOTIMPL; }
        STDMETHODIMP ShowUserMessage(const char*, int32_t) override { return E_NOTIMPL; }
        STDMETHODIMP SetMode(uint32_t code, void* data, int32_t size) override;
    };

    uint32_t CurrentRecordOptions() const;
    // The take's video and sound file of the name and folder shown; false (told) without a
    // usable folder or name.
    bool TakePaths(std::string* video, std::string* sound);
    void MarkStart();
    void MarkEnd();
    void TypeTakeTimes();
    void ShowRecordList(int mode);
    double FrameRate() const;
    // The name edit's next free name (the number at its end counted up).
    void NextCaptureName(bool skipFirst);
    // The batch ends (if one runs) and its thread is waited for.
    void EndBatch();
    void OpenCamcorder(int index);
    void StartRecording();
    void StopRecording();
    void SeekTypedTimecode();
    // The preview (re)built into the preview area as the two preview boxes ask, or let go.
    void StartPreview();
    void TakeStillPicture();
    void ShowPosition();
    void UpdateControls();

    CDVController* m_controller = nullptr;
    std::string m_folder;
    std::vector<RecordItem*> m_takes; // one reference each
    bool m_recording = false;
    bool m_batchRunning = false;
    int m_shownAtn = -1;
    Callback m_callback;
    CDVRecordList* m_list = nullptr;
};

// Runs the dialog over the program's own DV controller: 1 when it ran.
int RunDvRecordDialog(ProjektInfo* target);
