#include "television/VideoRecorder.h"

#include "audio/samples/SbGlobals.h"
#include "capture/DSCaptureCtrl.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/ServiceSeams.h"
#include "dialogs/FlexReq.h"
#include "dialogs/RequesterHost.h"
#include "dialogs/SkinnedRequesters.h"
#include "layout/LayoutAccess.h"
#include "layout/ScreenLayoutManager.h"
#include "preview/DockedMonitor.h"
#include "core/TextHelpers.h"
#include "model/SearchServices.h"
#include "project/ProjectFileHelpers.h"
#include "RuViCore/CoreFile.h"
#include "shell/MainFrameCommands.h"
#include "shell/ProgramSettings.h"
#include "television/DvbCaptureController.h"
#include "television/RecorderResourceModule.h"
#include "television/TelevisionRecorderServices.h"
#include "television/TimerRecordings.h"

#include <afxwin.h>
#include <win32/mmsystem.h>
#include <win32/wallclock.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

IMPLEMENT_DYNAMIC(CRecorder, CGraphics)

namespace {

bool g_startMode = false; // "-rec"/"-mc": the program runs as recorder; GUI thread only

constexpr DWORD kRecorderPreviewMode = 193; // the capture engine's preview graph
constexpr UINT kDiskFullText = 3302, kDeviceLostText = 3330, kNoDeviceQuestion = 4282, kCloseQuestion = 2776;

const char* Text(UINT id, const char* fallback) {
    const char* t = LoadResStringDefault(id, fallback);
    return t && *t ? t : fallback;
}

int64_t Now() {
    return win32::WallClockUnix();
}

// The wall clock in milliseconds since 1970: the supervision's ticks fall between seconds.
int64_t NowMs() {
    const FILETIME ft = win32::WallClockFileTime();
    const int64_t t = (int64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return (t - 116444736000000000LL) / 10000;
}

uint32_t VidRecFlags() {
    return static_cast<uint32_t>(ProgramValues.pv_VidRecFlags);
}

int64_t FileBytes(const char* path) {
    struct stat st {};
    return path && *path && ::stat(path, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

void SetRecorderState(int32_t mode) {
    if (SampleBase)
        SampleBase->sb_nVideoRecorderState = mode;
}

// The DVB channel of a timer entry's key (service id in the low 24 bits): its place in the
// controller's channel order, -1 when the controller has no such channel.
int FindDvbChannel(CDVBCaptureController* dvb, int32_t key) {
    if (!dvb)
        return -1;
    const DvbChannelData& d = dvb->Channels();
    for (size_t i = 0; i < d.order.size(); ++i) {
        DVB_PROGRAM* p = nullptr;
        if (dvb->GetProgramAt(&p, static_cast<int>(i)) && p && (p->serviceId & 0xFFFFFF) == (key & 0xFFFFFF))
            return static_cast<int>(i);
    }
    return -1;
}

// The current channel's place in the channel order, -1 when none is current.
int CurrentDvbChannel(CDVBCaptureController* dvb) {
    const DvbChannelData& d = dvb->Channels();
    for (size_t i = 0; i < d.order.size(); ++i)
        if (d.order[i].transponder == d.currentTransponder && d.order[i].program == d.currentProgram)
            return static_cast<int>(i);
    return -1;
}

} // namespace

// ---- The object ----

CRecorder::CRecorder() : m_SavedSettings(GetDefaultVideoStandard()) {
    m_ModeStartTime = Now();
    SetCurrentFileName("");
}

CRecorder::~CRecorder() {
    FreeTimerTake();
}

void CRecorder::RegisterRecorderTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_VIDEO_RECORDER)))
        return;
    constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    t.caption = "Magnétoscope";
    t.cx = 372;
    t.cy = 290;
    t.AddItem("WoxVideoMonitorArea", "", WS_VISIBLE, IDC_VIDEO_MONITOR_AREA, 4, 2, 364, 230);
    t.AddItem("Static", "...", WS_VISIBLE, IDC_RECORDER_CHANNEL, 4, 238, 160, 12);
    t.AddItem("Button", "Enregistrer", kPush, IDC_RECORDER_RECORD, 4, 254, 70, 14);
    t.AddItem("Button", "Timeshift", kPush, IDC_RECORDER_TIMESHIFT, 80, 254, 70, 14);
    t.AddItem("Button", "Timer", kPush, IDC_RECORDER_TIMER_LIST, 156, 254, 70, 14);
    t.AddItem("Static", "", WS_VISIBLE, IDC_RECORDER_STATUS, 4, 274, 364, 12);
    win32::RegisterDialogTemplate(IDD_VIDEO_RECORDER, t);
}

bool CRecorder::IsDigitalSource() {
    return dynamic_cast<CDVBCaptureController*>(Controller()) != nullptr || HasTuner() != FALSE;
}

int32_t CRecorder::RecordMode() const {
    return SampleBase ? SampleBase->sb_nVideoRecorderState : kRecorderOff;
}

void CRecorder::UpdateCaption() {
    if (GetSafeHwnd())
        ::SetWindowTextA(m_hWnd, "ORVEL Magnétoscope");
}

BOOL CRecorder::OnInitDialog() {
    CRemoteControlDialog<CGraphics>::OnInitDialog();
    // The borders around the picture leave the recorder's controls below it.
    SetBorders(MonitorBorders{6, 3, 6, 64});
    SetNormalBorders(MonitorBorders{6, 3, 6, 64});
    SetRecordMode(kRecorderLiveAnalog, 0, 1, 1);
    PrepareNextTimerRecording();
    RefreshControls();
    return TRUE;
}

void CRecorder::PostNcDestroy() {
    CGraphics::PostNcDestroy();
}

void CRecorder::ShowStatus(const char* text) {
    m_statusText = text ? text : "";
    if (GetSafeHwnd())
        ::SetDlgItemTextA(m_hWnd, IDC_RECORDER_STATUS, m_statusText);
}

void CRecorder::RefreshControls() {
    if (!GetSafeHwnd())
        return;
    const bool recording = IsCaptureRunning();
    const int32_t mode = RecordMode();
    ::SetDlgItemTextA(m_hWnd, IDC_RECORDER_RECORD,
                      recording && mode != kRecorderTimeshift ? "Arrêter" : "Enregistrer");
    ::SetDlgItemTextA(m_hWnd, IDC_RECORDER_TIMESHIFT,
                      recording && mode == kRecorderTimeshift ? "Arrêter" : "Timeshift");
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_RECORDER_RECORD), Controller() != nullptr);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_RECORDER_TIMESHIFT),
                   Controller() != nullptr && (!recording || mode == kRecorderTimeshift));
    CString channel = "...";
    if (auto* dvb = dynamic_cast<CDVBCaptureController*>(Controller())) {
        const DvbChannelData& d = dvb->Channels();
        if (DVB_PROGRAM* p = nullptr; dvb->GetProgramByIndex(&p, d.currentTransponder, d.currentProgram) && p)
            channel = p->name;
    }
    ::SetDlgItemTextA(m_hWnd, IDC_RECORDER_CHANNEL, channel);
}

// ---- Record modes ----

void CRecorder::CountMinutesOfMode(int32_t oldMode, int32_t newMode) {
    const int64_t now = Now();
    const ModeMinutes m = CountModeMinutes(oldMode, newMode, now - m_ModeStartTime, IsDigitalSource());
    if (m.minutes > 0) {
        GlobalLogPrintf(1, "recorder: %d minutes under %s", m.minutes, m.usageKey);
        if (Controller() && *m.deviceKey) {
            const char* section = CaptureSettings().videoDriver;
            CAppServices::WriteSettingInt(section, m.deviceKey,
                                          CAppServices::ReadSettingInt(section, m.deviceKey, 0) + m.minutes);
        }
    }
    m_ModeStartTime = now;
}

void CRecorder::SetRecordMode(int32_t mode, int32_t keepPreview, int32_t rebuildNavigation,
                              int32_t /*refresh*/) {
    const int32_t current = RecordMode();
    if (mode != current && mode >= kRecorderOff && mode <= kRecorderMediaCentre) {
        CountMinutesOfMode(current, mode);
        SetRecorderState(mode);
        switch (mode) {
        case kRecorderLiveAnalog:
        case kRecorderLiveDigital:
        case kRecorderPlayback:
            StartPreviewMode(keepPreview);
            break;
        case kRecorderRecordAnalog:
        case kRecorderRecordDigital:
            SetRecorderState(StoredRecorderMode(mode, IsDigitalSource()));
            break;
        default:
            break;
        }
    }
    if (rebuildNavigation)
        RebuildNavigationMap();
    RefreshControls();
}

void CRecorder::StartPreviewMode(int32_t keepRunning) {
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    const int32_t mode = RecordMode();
    if (IsLiveRecorderMode(mode) || mode == kRecorderRecordAnalog) {
        if (keepRunning && Controller())
            return;
        CloseCaptureDevice();
        HWND area = GetPreviewMonitor() ? GetPreviewMonitor()->GetSafeHwnd() : nullptr;
        RECT r{};
        if (area)
            ::GetClientRect(area, &r);
        SetVideoWindow(area, r);
        if (!EnsureDevice())
            return;
        if (IsDigitalSource())
            SetRecorderState(kRecorderLiveDigital);
        CCaptureEngine::StartPreview(kRecorderPreviewMode);
        // The device's current channel; without one the first of its channel order.
        if (auto* dvb = dynamic_cast<CDVBCaptureController*>(Controller()))
            if (!dvb->Channels().order.empty())
                dvb->SetTunerChannel(std::max(0, CurrentDvbChannel(dvb)));
    } else if (mode == kRecorderPlayback) {
        CloseCaptureDevice();
    }
}

bool CRecorder::EnsureDevice() {
    if (Controller())
        return true;
    return SUCCEEDED(OpenDevice(FALSE)) && Controller();
}

// ---- Capture start and stop ----

int CRecorder::HasEnoughRecordedData() {
    if (auto* dvb = dynamic_cast<CDVBCaptureController*>(Controller()))
        return dvb->HasRecordedData();
    return Controller() ? (FileBytes(Controller()->GetOutputFileName()) > 0 ? 1 : 0) : 0;
}

void CRecorder::StartCapture(int32_t timeshift) {
    HRESULT started = E_FAIL;
    {
        std::lock_guard<std::recursive_mutex> hold(m_Lock);
        m_dwStopRequestTick = 0;
        m_bStartFailed = m_bTimeshiftStopPending = m_bTimeshiftFailed = false;
        m_bDiskNoticeShown = false;
        m_bTakeWasTimer = m_timerTake != nullptr;
        if (m_timerTake && !m_timerTake->file.IsEmpty())
            SetCurrentFileName(m_timerTake->file);
        else if (CurrentFileName().IsEmpty())
            SetCurrentFileName(GetCaptureFolderPath("") + "Enregistrement.MPG");
        const uint32_t flags = CaptureStartFlags(
            timeshift != 0, CAppServices::ReadSettingInt("Special", "DontShowVideoPreviewVCR", 0),
            CaptureSettings().flags);
        char clock[64];
        const std::time_t now = static_cast<std::time_t>(Now());
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(clock, sizeof clock, "%A-%B-%d-%Y", &local);
        GlobalLogPrintf(1, "****************************** Capture Start (%s)\n", clock);
        started = StartRecording(flags & 0xFF);
        if (SUCCEEDED(started)) {
            m_dwCaptureStartTick = timeGetTime();
            SetRecordMode(timeshift ? kRecorderTimeshift : kRecorderRecordAnalog, 0, 1, 1);
            if (!timeshift) {
                int32_t kind = 0;
                if (auto* dvb = dynamic_cast<CDVBCaptureController*>(Controller()))
                    dvb->GetTunerKind(&kind);
                const char* key = RecordUsageKey(IsDigitalSource(), kind, false, 0);
                if (*key)
                    GlobalLogPrintf(1, "recorder: usage %s", key);
            }
        }
    }
    if (FAILED(started)) {
        // The mode stays; a prepared timer take stays for the next try.
        GlobalLogPrintf(3, "recorder: the capture did not start (%08X)", static_cast<unsigned>(started));
        m_bStartFailed = true;
        ShowStatus(Text(kDeviceLostText,
                        "Aucun dispositif d'enregistrement disponible.\nVeuillez vérifier la connexion !"));
    }
    SetTimer(kRecorderSupervisionTimer, 300, nullptr);
    RefreshControls();
}

int CRecorder::StopCapture(int32_t /*immediate*/) {
    if (!IsCaptureRunning() && !m_bTimeshiftStopPending)
        return 0;
    {
        std::lock_guard<std::recursive_mutex> hold(m_Lock);
        KillTimer(kRecorderSupervisionTimer);
        CString file;
        if (Controller())
            file = Controller()->GetOutputFileName();
        StopRecordingEx(FALSE);
        if (!file.IsEmpty())
            m_lastRecordingFile = file;
        char clock[64];
        const std::time_t now = static_cast<std::time_t>(Now());
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(clock, sizeof clock, "%H:%M:%S - %A-%B-%d-%Y", &local);
        GlobalLogPrintf(1, "****************************** Capture Stop (%s)\n", clock);
        SetRecordMode(kRecorderLiveAnalog, 0, 1, 1);
    }
    FinishCapture();
    return 0;
}

void CRecorder::FinishCapture() {
    m_dwStopRequestTick = 0;
    m_bTimeshiftStopPending = m_bTimeshiftFailed = false;
    CString done;
    done.Format("Enregistré: %s", static_cast<const char*>(m_lastRecordingFile));
    ShowStatus(done);
    if (m_bTakeWasTimer && m_timerTake)
        RemoveCurrentTimerRecording();
    else if (m_timerTake)
        SetTimer(kRecorderSupervisionTimer, 300, nullptr);
    m_bTakeWasTimer = false;
    m_bStartFailed = false;
    RefreshControls();
}

// ---- Timer recordings ----

void CRecorder::FreeTimerTake() {
    m_timerTake.reset();
}

int CRecorder::PrepareNextTimerRecording() {
    if (GetSafeHwnd())
        KillTimer(kRecorderSupervisionTimer);
    CTimerRecordList* list = TimerRecordings();
    struct_ExtendedRecordList* entry = list ? list->GetFirstEntry() : nullptr;
    // An entry that ends before it starts is never recorded.
    while (entry && entry->startTime && entry->endTime &&
           entry->endTime->GetTime() <= entry->startTime->GetTime()) {
        GlobalLogPrintf(2, "recorder: timer entry \"%s\" ends before it starts, dropped",
                        static_cast<const char*>(entry->title));
        list->RemoveEntry(entry);
        entry = list->GetFirstEntry();
    }
    if (entry && (!m_timerTake || !IsCaptureRunning() || m_bTimeshiftStopPending)) {
        auto take = std::make_unique<PreparedTake>();
        take->file = entry->recordFile;
        if (entry->startTime) {
            take->times.hasStart = true;
            take->times.start = int64_t(entry->startTime->GetTime()) * 1000;
        }
        if (entry->endTime) {
            take->times.hasEnd = true;
            take->times.end = int64_t(entry->endTime->GetTime()) * 1000;
        }
        take->channelKey = entry->channelKey;
        if (entry->videoDevice)
            take->videoDriver = *entry->videoDevice;
        if (entry->audioDevice)
            take->audioDriver = *entry->audioDevice;
        take->timeshift = (entry->recordFlags & 1) != 0;
        m_timerTake = std::move(take);
        char clock[32];
        const std::time_t start = static_cast<std::time_t>(m_timerTake->times.start / 1000);
        std::tm local{};
        localtime_r(&start, &local);
        std::strftime(clock, sizeof clock, "%H %M %S", &local);
        GlobalLogPrintf(1, "****************************** Next Record - %s\n", clock);
    } else if (!entry && m_timerTake && !IsCaptureRunning()) {
        FreeTimerTake();
        return 1;
    }
    if (GetSafeHwnd())
        SetTimer(kRecorderSupervisionTimer, 300, nullptr);
    return 1;
}

void CRecorder::RemoveCurrentTimerRecording() {
    if (m_timerTake && m_timerTake->times.hasEnd)
        if (CTimerRecordList* list = TimerRecordings())
            for (int i = 0; i < list->Count(); ++i) {
                struct_ExtendedRecordList* e = list->At(i);
                if (e && e->startTime && e->endTime &&
                    int64_t(e->startTime->GetTime()) * 1000 == m_timerTake->times.start &&
                    int64_t(e->endTime->GetTime()) * 1000 == m_timerTake->times.end) {
                    list->OnRecordingDone(e->startTime.get(), e->endTime.get());
                    break;
                }
            }
    FreeTimerTake();
    m_nFastRecordMinutes = 0;
    PrepareNextTimerRecording();
}

void CRecorder::StartTimerCapture() {
    if (!m_timerTake)
        return;
    // Another device for this entry: the recorder opens it first.
    if (!m_timerTake->videoDriver.IsEmpty() && m_timerTake->videoDriver != CaptureSettings().videoDriver) {
        CAppServices::WriteSettingString(Section(), "VideoDriver", m_timerTake->videoDriver);
        if (!m_timerTake->audioDriver.IsEmpty())
            CAppServices::WriteSettingString(Section(), "AudioDriver", m_timerTake->audioDriver);
        CloseCaptureDevice();
        SetRecordMode(kRecorderOff, 0, 0, 0);
        SetRecordMode(kRecorderLiveAnalog, 0, 1, 1);
    }
    StartCapture(m_timerTake->timeshift ? 1 : 0);
}

void CRecorder::SupervisionTick() {
    if (!m_timerTake)
        return;
    const int64_t now = NowMs();
    const bool runs = IsCaptureRunning();
    const SupervisionStep step = DecideSupervision(m_timerTake->times, now, runs, m_bTimeshiftStopPending,
                                                   m_nFastRecordMinutes, IsDigitalSource());
    if (step.stop) {
        if (runs) {
            StopCapture(0);
        } else {
            // The take's time passed without a recording: the entry goes, the next is prepared.
            GlobalLogPrintf(2, "recorder: timer recording passed without a capture");
            m_bTakeWasTimer = true;
            RemoveCurrentTimerRecording();
        }
        return;
    }
    if (!step.prepare)
        return;
    KillTimer(kRecorderSupervisionTimer);
    if (m_bTimeshiftStopPending)
        return;
    if (!EnsureDevice()) {
        SetRecordMode(kRecorderLiveAnalog, 0, 1, 1);
        if (!Controller()) {
            CFlexReq question(this, 2);
            question.SetTextID(kNoDeviceQuestion);
            question.SetButtonText(0, "Réessayer");
            question.SetButtonText(1, "Fermer");
            if (question.DoModal() == 0) {
                SetTimer(kRecorderSupervisionTimer, 300, nullptr);
            } else {
                m_bTakeWasTimer = true;
                RemoveCurrentTimerRecording();
                ::PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
            }
            return;
        }
    }
    if (auto* dvb = dynamic_cast<CDVBCaptureController*>(Controller());
        dvb && m_timerTake->channelKey != -1) {
        const int index = FindDvbChannel(dvb, m_timerTake->channelKey);
        if (index < 0) {
            // A channel the device does not know: the user is told, the entry goes, the next one
            // is prepared.
            GlobalLogPrintf(3, "recorder: the channel %X of a timer recording is not in the channel list",
                            static_cast<unsigned>(m_timerTake->channelKey));
            ShowMessageByID(4282, MB_OK | MB_ICONEXCLAMATION);
            m_bTakeWasTimer = true;
            RemoveCurrentTimerRecording();
            return;
        }
        if (CurrentDvbChannel(dvb) != index)
            dvb->SetTunerChannel(index);
    }
    if (step.start)
        StartTimerCapture();
    if (GetSafeHwnd() && m_timerTake)
        SetTimer(kRecorderSupervisionTimer, 300, nullptr);
}

// ---- The timer loop ----

bool CRecorder::CaptureOnSystemDrive() const {
    // The system drive is the file system that holds the program.
    struct stat capture {
    }, program{};
    const CString folder =
        GetCaptureFolderPath(CurrentFileName().IsEmpty() ? "" : static_cast<const char*>(CurrentFileName()));
    char programFolder[MAX_PATH] = "";
    GetProgramFilePath(programFolder, "", sizeof programFolder);
    return ::stat(folder, &capture) == 0 && ::stat(programFolder, &program) == 0 &&
           capture.st_dev == program.st_dev;
}

int64_t CRecorder::RecordingSeconds() {
    if (!IsCaptureRunning())
        return 0;
    const int64_t duration = int64_t(timeGetTime() - m_dwCaptureStartTick) * 10000;
    TimerTakeTimes take;
    if (m_bTakeWasTimer && m_timerTake) {
        take = m_timerTake->times;
        take.start /= 1000;
        take.end /= 1000;
    }
    return RecordedSeconds(take, Now(), IsDigitalSource(), duration);
}

void CRecorder::RecordingProgress() {
    if (!IsCaptureRunning() || !Controller())
        return;
    RecordingProgressInput in;
    RecordItem* item = CurrentRecordItem();
    RecordItemBaseInfo* info = nullptr;
    if (item)
        item->GetBaseInfoPtr(&info);
    const CString file = Controller()->GetOutputFileName();
    in.freeAtStart = info ? static_cast<int64_t>(info->freeBytes) : 0;
    in.written = FileBytes(file);
    in.onSystemDrive = CaptureOnSystemDrive();
    in.recordedSeconds = RecordingSeconds();
    RecordingProgressOutcome out = DecideRecordingProgress(in, -1);
    if (out.measureAgain) {
        char folder[MAX_PATH] = "";
        std::snprintf(folder, sizeof folder, "%s", static_cast<const char*>(file));
        if (char* slash = std::strrchr(folder, '/'))
            slash[1] = 0;
        out = DecideRecordingProgress(in, GetDiskFreeBytes(folder));
    }
    if (out.stopForDisk) {
        StopCapture(0);
        if (!(VidRecFlags() & kVidRecDirectToDisc) && !m_bDiskNoticeShown) {
            m_bDiskNoticeShown = true;
            GlobalLogPrintf(2, "recorder: the disk is full, the recording stopped");
            ShowMessageByID(kDiskFullText, MB_OK | MB_ICONEXCLAMATION);
        }
        return;
    }
    if (out.stopForLength) {
        // Six hours: the recording stops and the user is told why.
        GlobalLogPrintf(2, "recorder: the recording reached six hours and stopped");
        StopCapture(0);
        ShowStatus("Enregistrement arrêté après 6 heures.");
        return;
    }
    const int64_t s = in.recordedSeconds;
    CString text;
    text.Format("Enregistré: %lldh %lldmin %lldsec (%lldMo)", static_cast<long long>(s / 3600 % 24),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60),
                static_cast<long long>(in.written / 1048576));
    ShowStatus(text);
}

void CRecorder::OnRecorderTimer(UINT id) {
    switch (id) {
    case kRecorderTunerWaitTimer:
        KillTimer(id);
        return;
    case kRecorderTimeshiftStopTimer:
        KillTimer(id);
        StopCapture(0);
        return;
    case kRecorderSupervisionTimer:
        SupervisionTick();
        RecordingProgress();
        return;
    default:
        return;
    }
}

LRESULT CRecorder::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        OnRecorderTimer(static_cast<UINT>(wParam));
        return 0;
    case WM_RECORDER_GRAPH_EVENT:
        // The device went: the recording made so far is kept, the preview starts again.
        if (Controller() && Controller()->HandleGraphEvents() == 1) {
            ShowMessageByID(kDeviceLostText, MB_OK | MB_ICONEXCLAMATION);
            StopCapture(1);
            StartPreviewMode(0);
        }
        return 0;
    case WM_CLOSE:
        // Alt+F4 and the caption's close arrive inside the dialog's own system-command handling:
        // the recorder is deleted when it closes, so the close runs from the queue.
        PostCloseRequest();
        return 0;
    case WM_RECORDER_CLOSE_REQUEST:
        m_bClosePosted = false;
        RequestClose(); // the recorder may be gone now
        return 0;
    default:
        break;
    }
    return CRemoteControlDialog<CGraphics>::WindowProc(message, wParam, lParam);
}

BOOL CRecorder::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case IDC_RECORDER_RECORD:
        if (IsCaptureRunning())
            StopCapture(1);
        else
            StartCapture(0);
        return TRUE;
    case IDC_RECORDER_TIMESHIFT:
        if (IsCaptureRunning())
            StopCapture(1);
        else
            StartCapture(1);
        return TRUE;
    case IDC_RECORDER_TIMER_LIST:
        if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
            ::PostMessageA(main->m_hWnd, WM_COMMAND, MAKEWPARAM(34379, 0), 0);
        return TRUE;
    case IDCANCEL:
        PostCloseRequest();
        return TRUE;
    default:
        break;
    }
    return CRemoteControlDialog<CGraphics>::OnCommand(wParam, lParam);
}

// ---- Closing ----

int CRecorder::Shutdown() {
    if (IsCaptureRunning())
        StopCapture(1);
    // A timer recording about to start keeps the recorder open unless the user drops it.
    if (m_timerTake && m_timerTake->times.hasStart && !IsCaptureRunning() &&
        m_timerTake->times.start > NowMs() && m_timerTake->times.start < NowMs() + 60000) {
        CFlexReq question(this, 2);
        question.SetTextID(kCloseQuestion);
        question.SetButtonText(0, "Ne pas fermer");
        question.SetButtonText(1, "Supprimer l'enregistrement");
        if (question.DoModal() != 1)
            return 0;
        m_bTakeWasTimer = true;
        RemoveCurrentTimerRecording();
        FreeTimerTake();
    }
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (GetSafeHwnd()) {
        KillTimer(kRecorderSupervisionTimer);
        KillTimer(kRecorderTimeshiftStopTimer);
    }
    SetRecordMode(kRecorderOff, 0, 0, 0);
    SetCurrentFileName("");
    CloseCaptureDevice();
    return 1;
}

void CRecorder::PostCloseRequest() {
    if (m_bClosing || m_bClosePosted || !GetSafeHwnd())
        return;
    m_bClosePosted = ::PostMessageA(m_hWnd, WM_RECORDER_CLOSE_REQUEST, 0, 0) != FALSE;
}

void CRecorder::RequestClose() {
    if (m_bClosing)
        return;
    CloseRecorder(g_startMode ? 1 : 0);
}

// ---- Program-wide ----

CRecorder* GetActiveRecorderObject() {
    return dynamic_cast<CRecorder*>(GetGraphicsWindow());
}

bool IsRecorderObjectActive() {
    return GetActiveRecorderObject() != nullptr;
}

void SetRecorderStartMode(bool on) {
    g_startMode = on;
}

void OpenRecorder() {
    if (GetActiveRecorderObject())
        return;
    CloseGraphicsWindow();
    if (GetGraphicsWindow())
        return;
    auto* recorder = new (std::nothrow) CRecorder;
    if (!recorder)
        return;
    CRecorder::RegisterRecorderTemplate();
    if (!recorder->CreateModeless(IDD_VIDEO_RECORDER, nullptr) || !recorder->GetSafeHwnd()) {
        GlobalLogPrintf(3, "recorder: its window could not be made");
        delete recorder;
        return;
    }
    recorder->ModifyStyle(0, WS_CLIPCHILDREN);
    recorder->ShowWindow(SW_SHOW);
    recorder->SetFocus();
    // The first opening asks the tutorial question once; without its video nothing is asked.
    if (!(VidRecFlags() & kVidRecTutorialAsked))
        ProgramValues.pv_VidRecFlags = static_cast<int32_t>(VidRecFlags() | kVidRecTutorialAsked);
}

void CloseRecorder(int closeProgram) {
    CRecorder* recorder = GetActiveRecorderObject();
    if (!recorder)
        return;
    const bool endsProgram = RecorderCloseEndsProgram(
        closeProgram != 0, g_startMode, CAppServices::ReadSettingInt("VideoCapture", "CaptureOptionFlags", 5),
        (VidRecFlags() & kVidRecDirectToDisc) != 0);
    if (!recorder->Shutdown())
        return;
    recorder->MarkClosing();
    CloseGraphicsWindow();
    FreeResourceModule();
    // The video monitor comes back in the recorder's place.
    if (!endsProgram && AfxGetMainWnd() && CTheNewZavirGraphics::OpenGraphics(true) &&
        GetScreenLayoutManager())
        // The layout docks the new monitor where the old one stood.
        ApplyLayoutState(GetActiveLayoutWindows(), GetActiveLayoutOptions(), LAYOUT_APPLY_FORCE, 0, 0);
    if (endsProgram)
        if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
            ::PostMessageA(main->m_hWnd, WM_CLOSE, 0, 0);
}

// ---- Connections ----

namespace {

void RunRecorderToggle(UINT) {
    if (IsRecorderObjectActive())
        CloseRecorder(0);
    else
        OpenRecorder();
}

const TMainFrameOwnerCommands kRecorderToggle{ID_VIDEO_RECORDER_TOGGLE, ID_VIDEO_RECORDER_TOGGLE,
                                              &RunRecorderToggle, nullptr, nullptr};

CWnd* ActiveRecorderWindow() {
    return GetActiveRecorderObject();
}

bool RecorderIsActive() {
    return IsRecorderObjectActive();
}

void OpenRecorderForTimer(const struct_ExtendedRecordList*) {
    OpenRecorder();
}

} // namespace

void RegisterVideoRecorder() {
    AddMainFrameOwnerCommands(&kRecorderToggle);
    SetActiveRecorderQuery(&ActiveRecorderWindow);
    SetRecorderActiveQuery(&RecorderIsActive);
    SetTimerRecorderOpener(&OpenRecorderForTimer);
    static TelevisionRecorderServices services;
    services = TelevisionRecorder();
    services.captureEngine = []() -> CCaptureEngine* { return GetActiveRecorderObject(); };
    services.setRecorderMode = [](int mode, int) {
        if (CRecorder* r = GetActiveRecorderObject())
            r->SetRecordMode(mode, 0, 1, 1);
    };
    // The channel list opens over the recorder's window.
    services.recorderWindow = []() -> CWnd* { return GetActiveRecorderObject(); };
    SetTelevisionRecorderServices(&services);
}
