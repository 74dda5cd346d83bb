// The DV transmitter and "Transfert DV".
#include "capture/DVTransmit.h"

#include "WOXGuiLibraries/woxgui/Source/WOXDialogItemHelpers.h"
#include "Formate/SmartCopier.h"
#include "capture/DVLivePlayer.h"
#include "capture/DVPlayOut.h"
#include "capture/DVRecord.h"
#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/RequesterServices.h"
#include "model/SearchServices.h"

#include "win32/dialog.h"

#include <dshow/DvFrameFile.h>

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr UINT_PTR kTimerFrames = 1;
const DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
const DWORD kText = SS_LEFT | WS_VISIBLE;

void RegisterTransmitTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_DV_TRANSMIT)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 300;
    t.cy = 120;
    t.caption = "Transfert DV";
    t.AddItem("ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, IDC_DVTX_DEVICE, 7, 7,
              200, 80);
    t.AddItem("Button", "Démarrer/arrêter automatiquement l'enregistrement",
              BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, IDC_DVTX_RECORD, 7, 26, 220, 10);
    t.AddItem("Static", "Délai (ms) :", kText, 4285, 7, 42, 50, 10);
    t.AddItem("Edit", "5000", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, IDC_DVTX_DELAY, 60, 40,
              50, 12);
    t.AddItem("Static", "", kText, IDC_DVTX_STATUS, 7, 60, 286, 10);
    t.AddItem("Button", "Transmettre au périphérique", kButton, IDC_DVTX_SEND, 7, 78, 110, 14);
    t.AddItem("Button", "Annuler transmission", kButton, IDC_DVTX_CANCEL, 122, 78, 90, 14);
    t.AddItem("Button", "Relancer lecture", kButton, IDC_DVTX_RESTART, 217, 78, 76, 14);
    t.AddItem("Button", "Quitter", kButton | BS_DEFPUSHBUTTON, IDOK, 236, 100, 57, 14);
    win32::RegisterDialogTemplate(IDD_DV_TRANSMIT, t);
}

template <typename T> void Drop(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The transmitter

CWOXTransmiter::CWOXTransmiter() : CWOXUnknown("CWOXTransmit") {}

CWOXTransmiter::~CWOXTransmiter() {
    if (m_player)
        m_player->Stop();
    m_player.reset();
    Drop(m_playOut);
}

STDMETHODIMP CWOXTransmiter::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (IsEqualGUID(riid, IID_IWOXStatus))
        *object = static_cast<IWOXStatus*>(this);
    else if (IsEqualGUID(riid, IID_IWOXTransmitToDevice))
        *object = static_cast<IWOXTransmitToDevice*>(this);
    else if (IsEqualGUID(riid, IID_IUnknown))
        *object = static_cast<CWOXUnknown*>(this);
    if (*object) {
        AddRef();
        return S_OK;
    }
    return CWOXUnknown::QueryInterface(riid, object);
}

STDMETHODIMP CWOXTransmiter::Initialize(DWORD flags) {
    if (m_player)
        m_player->Stop();
    m_player = std::make_unique<CDVLivePlayer>();
    Drop(m_playOut);
    m_playOut = new CDVPlayOut("CDVPlayOut");
    m_playOut->AddRef();
    m_player->SetController(m_playOut);
    if (flags & 2u)
        m_player->SetFrameTiming(1001.0 / 30.0, 48000);
    else
        m_player->SetFrameTiming(40.0, 48000);
    m_recordDelay = 5000;
    m_player->SetRecordDelay(m_recordDelay);
    m_flags = flags;
    return S_OK;
}

STDMETHODIMP CWOXTransmiter::SelectDevice(const WOXDeviceOpenRecord* record) {
    if (!m_player || !m_playOut || !record)
        return E_FAIL;
    const HRESULT hr = m_playOut->InitDevice(record);
    if (FAILED(hr))
        return hr;
    m_player->SetController(m_playOut);
    return S_OK;
}

STDMETHODIMP CWOXTransmiter::StopTransfer() {
    if (!m_player || !m_playOut)
        return E_FAIL;
    m_player->Stop();
    m_playOut->StopGraph();
    m_playOut->DisconnectPlayout();
    return m_playOut->CloseDevice();
}

STDMETHODIMP CWOXTransmiter::StopAndHalt() {
    if (!m_player || !m_playOut)
        return E_FAIL;
    m_player->Stop();
    m_playOut->TransportCommand(DV_TRANSPORT_STOP);
    m_playOut->StopGraph();
    m_playOut->DisconnectPlayout();
    return m_playOut->CloseDevice();
}

STDMETHODIMP CWOXTransmiter::EnumDevices(int* count) {
    if (!m_player || !m_playOut)
        return E_FAIL;
    return m_playOut->EnumDevices(count, WOX_ENUM_KINDS | WOX_ENUM_1394);
}

STDMETHODIMP CWOXTransmiter::TransportCommand(int32_t code) {
    if (!m_player || !m_playOut)
        return E_FAIL;
    switch (code) {
    case DV_TRANSPORT_STOP:
    case DV_TRANSPORT_PLAY:
    case DV_TRANSPORT_PAUSE:
    case DV_TRANSPORT_WIND:
    case DV_TRANSPORT_REWIND:
    case DV_TRANSPORT_RECORD:
        return m_playOut->TransportCommand(code);
    case 40:
        m_playOut->TransportCommand(DV_TRANSPORT_STOP);
        m_player->ClearSegments();
        return S_OK;
    default:
        return E_FAIL;
    }
}

STDMETHODIMP CWOXTransmiter::GetStatus(void* value, int64_t* size, uint32_t type) {
    if (!m_player || !value)
        return E_FAIL;
    switch (type) {
    case DVTX_STATUS_FRAMES_READ:
        *static_cast<int64_t*>(value) = m_player->GetFramesRead();
        break;
    case DVTX_STATUS_TOTAL_FRAMES:
        *static_cast<int64_t*>(value) = m_totalFrames = m_player->GetTotalFrames();
        break;
    case DVTX_STATUS_RUNNING:
        *static_cast<uint8_t*>(value) = m_player->IsRunning() ? 1 : 0;
        break;
    case DVTX_STATUS_STANDARD:
        *static_cast<uint8_t*>(value) = uint8_t(m_flags);
        break;
    case DVTX_STATUS_DEVICE: {
        // The device the index names (0 for a value outside the list).
        auto* device = static_cast<WOXVideoDevice*>(value);
        int index = int(device->kind);
        int count = 0;
        if (!m_playOut || FAILED(m_playOut->EnumDevices(&count, WOX_ENUM_KINDS | WOX_ENUM_1394)))
            return E_FAIL;
        if (index < 0 || index >= count)
            index = 0;
        device->size = WOX_VIDEO_DEVICE_SIZE;
        return m_playOut->GetDeviceInfo(index, device);
    }
    default:
        return E_FAIL;
    }
    if (size)
        *size = type == DVTX_STATUS_RUNNING ? 1 : type == DVTX_STATUS_STANDARD ? 4 : 8;
    return S_OK;
}

STDMETHODIMP CWOXTransmiter::SetStatus(const void* data, int64_t size, uint32_t type) {
    if (!m_player || !m_playOut)
        return E_FAIL;
    switch (type) {
    case DVTX_SET_DELAY: {
        if (size != 4 || !data)
            return E_FAIL;
        const int delay = *static_cast<const int32_t*>(data);
        if (!m_player->SetRecordDelay(delay))
            return E_FAIL;
        m_recordDelay = delay;
        return S_OK;
    }
    case DVTX_SET_RECORD:
        if (size != 1 || !data)
            return E_FAIL;
        m_player->SetRecordOnDevice(*static_cast<const uint8_t*>(data) != 0);
        return S_OK;
    case DVTX_SET_FILE:
        return data && m_player->AddFile(static_cast<const char*>(data)) ? S_OK : E_FAIL;
    case DVTX_SET_SEGMENTS:
        if (size != int64_t(sizeof(void*)) || !data)
            return E_FAIL;
        return m_player->AddSegments(*static_cast<const std::vector<DvPlaySegment>*>(data)) ? S_OK : E_FAIL;
    case DVTX_SET_READER:
        return data ? m_player->RunReader(static_cast<const char*>(data)) : E_FAIL;
    case DVTX_SET_SENDER:
        return m_player->RunSender();
    default:
        return E_FAIL;
    }
}

// ---------------------------------------------------------------------------------------------
// "Transfert DV"

BEGIN_MESSAGE_MAP(CDVTransmitDlg, CWOXRuvi_BeautyDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDVTransmitDlg::CDVTransmitDlg(CWnd* parent, IWOXTransmitToDevice* transmitter, const char* file,
                               int standard, std::vector<DvPlaySegment> segments)
    : CWOXRuvi_BeautyDialog(IDD_DV_TRANSMIT, parent), m_transmitter(transmitter), m_file(file ? file : ""),
      m_segments(std::move(segments)), m_standard(standard) {
    RegisterTransmitTemplate();
    m_transmitter->AddRef();
    m_transmitter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&m_status));
    m_transmitter->Initialize(DWORD(standard));
}

CDVTransmitDlg::~CDVTransmitDlg() {
    StopThreads();
    m_transmitter->StopAndHalt();
    Drop(m_status);
    Drop(m_transmitter);
}

BOOL CDVTransmitDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (LoadDialogDescription("CTransmitDlg.ini", TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_STATIC_TITLE_CAPTION", "woxgui4_0_caption");
    SetTimer(kTimerFrames, 100, nullptr);
    SafeCheckDlgButton(this, IDC_DVTX_RECORD, m_recordOnDevice);
    ResetControls();
    int count = 0;
    m_transmitter->EnumDevices(&count);
    // Status type 15 takes the device's index in the record's kind word.
    if (!FillDvDeviceList(this, IDC_DVTX_DEVICE, m_status ? count : 0,
                          [this](int index, WOXVideoDevice* device) {
                              device->kind = DWORD(index);
                              return SUCCEEDED(m_status->GetStatus(device, nullptr, DVTX_STATUS_DEVICE));
                          }))
        return TRUE;
    SetWindowText(LoadResText(6501).c_str());
    SelectDevice();
    CenterWindow(AfxGetMainWnd());
    return TRUE;
}

void CDVTransmitDlg::ResetControls() {
    char text[32];
    std::snprintf(text, sizeof text, "%d", m_delay);
    SafeSetDlgItemText(this, IDC_DVTX_DELAY, text);
    SafeCheckDlgButton(this, IDC_DVTX_RECORD, m_recordOnDevice);
}

void CDVTransmitDlg::StopThreads() {
    if (m_reader.joinable() || m_sender.joinable())
        m_transmitter->StopTransfer();
    if (m_reader.joinable())
        m_reader.join();
    if (m_sender.joinable())
        m_sender.join();
}

void CDVTransmitDlg::SelectDevice() {
    uint8_t running = 0;
    if (m_status && SUCCEEDED(m_status->GetStatus(&running, nullptr, DVTX_STATUS_RUNNING)) && running &&
        (m_reader.joinable() || m_sender.joinable()))
        StopThreads();
    CWnd* combo = GetDlgItem(IDC_DVTX_DEVICE);
    const int index = combo ? int(combo->SendMessage(CB_GETCURSEL)) : -1;
    if (index < 0)
        return;
    StopThreads();
    m_transmitter->StopTransfer();
    WOXDeviceOpenRecord open{};
    open.size = 40;
    open.flags = WOX_OPEN_FROM_LIST;
    open.listIndex = DWORD(index);
    if (FAILED(m_transmitter->SelectDevice(&open))) {
        ShowMessageByID(3258, MB_OK | MB_ICONSTOP);
        return;
    }
    // The filler of the device's system streams until a sequence is loaded.
    const std::string path = DvTemplatePath((m_standard & 2) != 0);
    IWOXStatus* status = m_status;
    m_reader = std::thread([status, path] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        status->SetStatus(path.c_str(), 4, DVTX_SET_READER);
        CoUninitialize();
    });
    m_sender = std::thread([status] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        status->SetStatus(nullptr, 0, DVTX_SET_SENDER);
        CoUninitialize();
    });
}

void CDVTransmitDlg::Transmit() {
    CString delayText;
    SafeGetWindowText(GetDlgItem(IDC_DVTX_DELAY), delayText);
    const uint8_t record = SafeIsDlgButtonChecked(this, IDC_DVTX_RECORD) ? 1 : 0;
    const int32_t delay = std::atoi(delayText.GetString());
    if (FAILED(m_status->SetStatus(&record, 1, DVTX_SET_RECORD))) {
        SafeSetDlgItemText(this, IDC_DVTX_STATUS, LoadResText(9254).c_str());
        ResetControls();
        return;
    }
    m_recordOnDevice = record != 0;
    if (FAILED(m_status->SetStatus(&delay, 4, DVTX_SET_DELAY))) {
        SafeSetDlgItemText(this, IDC_DVTX_STATUS, LoadResText(9253).c_str());
        ResetControls();
        return;
    }
    m_delay = delay;
    const bool loaded =
        !m_file.empty() ? SUCCEEDED(m_status->SetStatus(m_file.c_str(), 4, DVTX_SET_FILE))
                        : !m_segments.empty() &&
                              SUCCEEDED(m_status->SetStatus(&m_segments, sizeof(void*), DVTX_SET_SEGMENTS));
    if (!loaded) {
        SafeSetDlgItemText(this, IDC_DVTX_STATUS, LoadResText(9255).c_str());
        ShowMessageByID(5983, MB_OK | MB_ICONSTOP);
        ResetControls();
        return;
    }
    m_status->GetStatus(&m_total, nullptr, DVTX_STATUS_TOTAL_FRAMES);
    GlobalLogPrintfOwnLevel("DV transfer of %s: %lld frames",
                            m_file.empty() ? m_segments.front().path.c_str() : m_file.c_str(),
                            static_cast<long long>(m_total));
}

BOOL CDVTransmitDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == CBN_SELCHANGE && id == IDC_DVTX_DEVICE) {
        SelectDevice();
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (id) {
        case IDC_DVTX_SEND:
            Transmit();
            return TRUE;
        case IDC_DVTX_CANCEL:
            m_transmitter->TransportCommand(40);
            m_total = 0;
            return TRUE;
        case IDC_DVTX_RESTART:
            SelectDevice();
            return TRUE;
        default:
            break;
        }
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

void CDVTransmitDlg::OnTimer(UINT_PTR id) {
    if (id != kTimerFrames || !m_status) {
        CWOXRuvi_BeautyDialog::OnTimer(id);
        return;
    }
    int64_t read = 0;
    m_status->GetStatus(&read, nullptr, DVTX_STATUS_FRAMES_READ);
    char text[128];
    std::snprintf(text, sizeof text, "%s %lld", LoadResText(118).c_str(), static_cast<long long>(read));
    if (m_total > 0 && read >= m_total) {
        GlobalLogPrintfOwnLevel("DV transfer: %lld frames sent", static_cast<long long>(read));
        m_total = 0;
    }
    SafeSetDlgItemText(this, IDC_DVTX_STATUS, text);
}

void CDVTransmitDlg::OnDestroy() {
    KillTimer(kTimerFrames);
    CWOXRuvi_BeautyDialog::OnDestroy();
}

void CDVTransmitDlg::OnOK() {
    StopThreads();
    CWOXRuvi_BeautyDialog::OnOK();
}

namespace {

void RunTransmitDialog(const char* file, int standard, std::vector<DvPlaySegment> segments) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    auto* transmitter = new CWOXTransmiter;
    transmitter->AddRef();
    {
        CDVTransmitDlg dialog(AfxGetMainWnd(), transmitter, file, standard, std::move(segments));
        dialog.DoModal();
    }
    transmitter->Release();
    if (SUCCEEDED(com))
        CoUninitialize();
}

} // namespace

int TransmitDvFileToDevice(ProjektInfo*) {
    const int standard = GetDefaultVideoStandard() == 1 ? 2 : 1;
    // The box starts in the export folder (the file box opens only with a start folder).
    char file[MAX_PATH] = {}, folder[MAX_PATH] = {};
    if (FAILED(GetConfiguredDirectory(7, nullptr, folder, sizeof folder, 0)))
        folder[0] = 0;
    if (!RunFileDialogID(file, 2715, folder, nullptr, 259, 0) || !file[0])
        return 0;
    RunTransmitDialog(file, standard, {});
    return 1;
}

HRESULT TransmitExportToDevice(const ExportJobParams*, const std::vector<std::string>& files) {
    if (files.empty())
        return E_FAIL;
    // The written movie's own standard (525 lines at 30000/1001 frames per second).
    const std::unique_ptr<dshow::DvFrameFile> first = dshow::DvFrameFile::Open(files.front().c_str());
    if (!first) {
        GlobalLogPrintf(1, "DV transfer: %s is no DV file", files.front().c_str());
        ShowMessageByID(5983, MB_OK | MB_ICONSTOP);
        return E_FAIL;
    }
    const int standard = first->Height() == 480 ? 2 : 1;
    if (!AskQuestionByID(126, 2719, 1506))
        return S_FALSE;
    std::vector<DvPlaySegment> segments;
    for (const std::string& file : files)
        segments.push_back(DvPlaySegment{file, 0, 0});
    RunTransmitDialog(nullptr, standard, std::move(segments));
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// The play-out choice

namespace {

constexpr struct {
    int mode;
    int button;
    UINT description;
    UINT command;
} kPlayoutModes[] = {
    {1, 1019, 1789, 33394}, {2, 1020, 1790, 0}, {4, 1021, 1791, 33343}, {8, 1023, 1934, 34170}};
constexpr const char* kPlayoutSection = "AudioVideo Playout";

void RegisterPlayoutTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_PLAYOUT_CHOICE)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 260;
    t.cy = 130;
    t.caption = "Reproduction audio/vidéo en mode plein écran";
    const char* texts[] = {"Lecture en plein écran", "Rendu et lecture en plein écran (Ctrl + Q)",
                           "Lecture en vidéo numérique (DV)", "Chargement de fichier DV"};
    for (int i = 0; i < 4; ++i)
        t.AddItem("Button", texts[i], BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE | (i == 0 ? WS_GROUP : 0),
                  kPlayoutModes[i].button, 7, short(7 + 14 * i), 240, 12);
    t.AddItem("Static", "", kText, IDC_PLAYOUT_DESCRIPTION, 7, 66, 246, 36);
    t.AddItem("Button", "OK", kButton | BS_DEFPUSHBUTTON, IDOK, 140, 108, 55, 14);
    t.AddItem("Button", "Annuler", kButton, IDCANCEL, 198, 108, 55, 14);
    win32::RegisterDialogTemplate(IDD_PLAYOUT_CHOICE, t);
}

} // namespace

UINT PlayoutModeCommand(int mode) {
    for (const auto& m : kPlayoutModes)
        if (m.mode == mode)
            return m.command;
    return 0;
}

int PlayoutModeOfButton(int id) {
    for (const auto& m : kPlayoutModes)
        if (m.button == id)
            return m.mode;
    return 0;
}

CPlayoutDec::CPlayoutDec(CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_PLAYOUT_CHOICE, parent),
      m_mode(CAppServices::ReadSettingInt(kPlayoutSection, "Mode", 2)) {
    RegisterPlayoutTemplate();
    if (!PlayoutModeCommand(m_mode) && m_mode != 2)
        m_mode = 2;
}

BOOL CPlayoutDec::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (LoadDialogDescription("CPlayoutDec.ini", TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    for (int id : {6433, 6434, 6497, 6498, 5078, 5079})
        SafeEnableDlgItem(this, id, FALSE);
    ShowMode();
    CenterWindow(AfxGetMainWnd());
    return TRUE;
}

void CPlayoutDec::ShowMode() {
    for (const auto& m : kPlayoutModes) {
        SafeCheckDlgButton(this, m.button, m.mode == m_mode);
        if (m.mode == m_mode)
            SafeSetDlgItemText(this, IDC_PLAYOUT_DESCRIPTION, LoadResText(m.description).c_str());
    }
}

BOOL CPlayoutDec::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED)
        if (const int mode = PlayoutModeOfButton(LOWORD(wParam))) {
            m_mode = mode;
            ShowMode();
            return TRUE;
        }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

void CPlayoutDec::OnOK() {
    CAppServices::WriteSettingInt(kPlayoutSection, "Mode", m_mode);
    CWOXRuvi_BeautyDialog::OnOK();
}

int ShowPlayoutChoice() {
    CPlayoutDec dialog(AfxGetMainWnd());
    if (dialog.DoModal() != IDOK)
        return 0;
    if (const UINT command = PlayoutModeCommand(dialog.Mode()))
        if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
            ::SendMessageA(main->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return 1;
}
