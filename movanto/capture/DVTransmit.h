// Sending a movie or a DV file to the DV camcorder: the transmitter (a live player and its
// play-out controller behind IWOXTransmitToDevice and IWOXStatus) and "Transfert DV", the dialog
// in which the user picks the device, the record switch and its delay, and sends the sequence.
// Filler frames of the program's "Default" file stream to the device from the moment it is
// selected. GUI thread, with the two transfer threads the dialog starts.
#pragma once

#include "Formate/import/ImportInterfaces.h"
#include "WOXGuiLibraries/woxgui/Source/WOXRuviBeautyDialog.h"
#include "capture/CaptureBase.h"

#include <windows.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

class CDVLivePlayer;
class CDVPlayOut;
struct DvPlaySegment;
struct ExportJobParams;
struct ProjektInfo;

DEFINE_GUID(IID_IWOXTransmitToDevice, 0x6F0020A9, 0x37C6, 0x48FB, 0x82, 0x1E, 0xB5, 0x3F, 0x0C, 0xC4, 0xD4,
            0xA0);

#define IDD_DV_TRANSMIT 895
#define IDC_DVTX_DEVICE 812
#define IDC_DVTX_STATUS 953
#define IDC_DVTX_RECORD 1269
#define IDC_DVTX_DELAY 1270
#define IDC_DVTX_SEND 399
#define IDC_DVTX_CANCEL 400
#define IDC_DVTX_RESTART 402

// The transmitter's status and settings types (IWOXStatus).
#define DVTX_STATUS_FRAMES_READ 9
#define DVTX_STATUS_TOTAL_FRAMES 10
#define DVTX_STATUS_RUNNING 11
#define DVTX_STATUS_STANDARD 14
#define DVTX_STATUS_DEVICE 15
#define DVTX_SET_DELAY 5
#define DVTX_SET_RECORD 6
#define DVTX_SET_FILE 7
#define DVTX_SET_SEGMENTS 8
#define DVTX_SET_READER 12
#define DVTX_SET_SENDER 13

struct IWOXTransmitToDevice : public IUnknown {
    // Flags: bit 0 625/50, bit 1 525/60.
    STDMETHOD(Initialize)(DWORD flags) PURE;
    STDMETHOD(SelectDevice)(const WOXDeviceOpenRecord* record) PURE;
    STDMETHOD(StopTransfer)() PURE;
    STDMETHOD(EnumDevices)(int* count) PURE;
    STDMETHOD(StopAndHalt)() PURE;
    // 1, 9, 32, 33, 34, 35 the device's transport; 40 the tape stopped and the sequence emptied.
    STDMETHOD(TransportCommand)(int32_t code) PURE;
};

class CWOXTransmiter : public CWOXUnknown, public IWOXStatus, public IWOXTransmitToDevice {
public:
    CWOXTransmiter();
    ~CWOXTransmiter() override;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return CWOXUnknown::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CWOXUnknown::Release(); }

    STDMETHODIMP Initialize(DWORD flags) override;
    STDMETHODIMP SelectDevice(const WOXDeviceOpenRecord* record) override;
    STDMETHODIMP StopTransfer() override;
    STDMETHODIMP EnumDevices(int* count) override;
    STDMETHODIMP StopAndHalt() override;
    STDMETHODIMP TransportCommand(int32_t code) override;

    // Types 9, 10 (64-bit), 11 (a byte), 14 (the flags), 15 (the device record of device 0, or of
    // the device whose index *value holds on entry: 0..count-1).
    STDMETHODIMP GetStatus(void* value, int64_t* size, uint32_t type) override;
    // Types 5 (delay, 0..10000 ms), 6 (record switch, a byte), 7 (a DV file), 8 (a
    // std::vector<DvPlaySegment>, the size of its pointer), 12 (the reader
    // over a default file, returning when the transfer ends), 13 (the sender, likewise).
    STDMETHODIMP SetStatus(const void* data, int64_t size, uint32_t type) override;
    STDMETHODIMP SetHostInfo(const WOXHostInfo*) override { return S_OK; }

    int RecordDelay() const { return m_recordDelay; }

private:
    std::unique_ptr<CDVLivePlayer> m_player;
    CDVPlayOut* m_playOut = nullptr; // one reference
    int m_recordDelay = 5000;
    DWORD m_flags = 0;
    int64_t m_totalFrames = 0;
};

class CDVTransmitDlg : public CWOXRuvi_BeautyDialog {
public:
    // The sequence is the file, or (without one) the segments.
    CDVTransmitDlg(CWnd* parent, IWOXTransmitToDevice* transmitter, const char* file, int standard,
                   std::vector<DvPlaySegment> segments = {});
    ~CDVTransmitDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override {}
    void OnOK() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();

protected:
    DECLARE_MESSAGE_MAP()

private:
    void SelectDevice();
    void StopThreads();
    void Transmit();
    void ResetControls();

    IWOXTransmitToDevice* m_transmitter; // one reference
    IWOXStatus* m_status = nullptr;      // one reference
    std::string m_file;
    std::vector<DvPlaySegment> m_segments;
    int m_standard;
    int64_t m_total = 0;
    bool m_recordOnDevice = true;
    int m_delay = 5000;
    std::thread m_reader, m_sender;
};

#define IDD_PLAYOUT_CHOICE 1670
#define IDC_PLAYOUT_DESCRIPTION 1022

// The command a play-out mode stands for: 1 full-screen playback (33394), 4 playback on the DV
// device (33343), 8 a DV file to the device (34170); 0 for 2 (rendered full screen) and others.
UINT PlayoutModeCommand(int mode);
// The mode of a radio button of the choice (1019, 1020, 1021, 1023), 0 for another control.
int PlayoutModeOfButton(int id);

// "Reproduction audio/vidéo en mode plein écran": how a movie is played out, kept in the settings.
class CPlayoutDec : public CWOXRuvi_BeautyDialog {
public:
    explicit CPlayoutDec(CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    int Mode() const { return m_mode; }

private:
    void ShowMode();
    int m_mode;
};
// The play-out choice (33406); on OK the chosen mode is kept and its command sent to the main
// window. 1 when OK was chosen.
int ShowPlayoutChoice();

// « Transfert DV » of a DV file the user picks (the program's standard gives the filler): 1 when
// the dialog ran.
int TransmitDvFileToDevice(ProjektInfo* target);
// The export's DV transfer: after the user confirmed the camcorder is connected (126), the written
// DV files go to it in their order (the standard from the first file); S_FALSE when declined,
// E_FAIL when the first file is no DV.
HRESULT TransmitExportToDevice(const ExportJobParams* job, const std::vector<std::string>& files);
